/*
 * Builds one projectile from the car's matrix and speed, then starts a trail effect at the same
 * point. The rocket model and its named attributes are checked first, so a missing one ends the
 * call before anything is made. The trail comes last, once the projectile exists, and a trail that
 * fails to start does not change the result.
 */
#include "vehicles/arcade_rocket.h"

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_node_names.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"

namespace {
constexpr float kLaunchAhead = 2.0f;
constexpr float kLaunchRise = 0.11f;
constexpr const char* kTrail = "MissileTrail";
}  // namespace

bool LaunchArcadeRocket(CVehicle* car, CEntity* owner) {
  if (!car || MI_brocket < 0) return false;
  ProjectileButes* butes = FindProjectileButes(gNodeName_ArcadeRaceRocket);
  if (!butes) return false;
  const CVector forward = car->GetMatrix().forward;
  const CVector at = car->GetPosition() + kLaunchAhead * forward;
  // With a forward of (0, 1, 0) this starts as (0, 1, 0.11), a little over one unit long because
  // it is not normalised again.
  CVector velocity = forward + CVector(0.0f, 0.0f, kLaunchRise);
  // Reversing, the rocket keeps its own speed.
  if (DotProduct(car->moveSpeed, forward) > 0.0f) {
    velocity.x += car->moveSpeed.x;
    velocity.y += car->moveSpeed.y;
  }
  const CVector none;
  if (!CProjectileSlots::AddProjectile(owner, MI_brocket, at, velocity, butes, 0.0f, 0.0f, 0, 0,
                                       none, none, nullptr, false))
    return false;
  // The trail burns on from the launch point once its proxy goes.
  EffectProxySetLocation trail;
  const EffectId id = g_effectDefinitionManager.FindDefinition(kTrail);
  g_effectManager.CreateEffect(&id, &trail, 0);
  if (trail.GetHandle()) {
    trail.SetPosition(at);
    trail.SetDirection(velocity);
    g_effectManager.DetachProxy(&trail);
  }
  return true;
}

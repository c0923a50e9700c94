#include "app/demo_throw.h"

#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "camera/fight_camera.h"
#include "frontend/front_end.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "weapons/crosshair_system.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "weapons/targeting_system.h"
#include "weapons/weapon.h"

namespace {

// The steps off the dormitory's wall, south, at a stroll, before the lock: the follow camera
// finds room behind the player.
constexpr uint32_t kWalkOffFrames = 30;
const CVector kWalkOffDirection(0.0f, -1.0f, 0.0f);
constexpr float kWalkOffPace = 0.01f;
// The pad's target input: the lock button.
constexpr int32_t kLockInput = 10;
// The throw leaves this many frames into the phase, once the lock has held.
constexpr uint32_t kThrowFrame = 45;
// Then the fight camera frames the player and the locked ped, and the follow camera takes over
// again before the row ends.
constexpr uint32_t kFightCameraFrame = 110;
constexpr uint32_t kFollowAgainFrame = 140;
// Steps of flight to the aim point.
constexpr float kFlightSteps = 20.0f;
// Half the side of the landing slab laid under the target.
constexpr float kLandingHalfSize = 10.0f;

struct ThrowState {
  uint32_t locks = 0;
  uint32_t thrown = 0;
  bool wasLocked = false;
  // The demo civilian (0 or 1) the throw stood in the world's sector lists, where a projectile's
  // sweep meets peds; -1 for none. Kept by number: the civilian may be gone by the row's end.
  int32_t placedCivilian = -1;
  // Where the player stood as the row began.
  CVector start;
  // And where the camera stood.
  CVector camera;
  // The ball in the player's hand.
  CWeapon weapon;
};
ThrowState g_throw;

// What the fire tracks do with the held weapon: its hand-over effect goes
// with the shot, its ammunition model flies, and the weapon leaves the hand.
CProjectile* ReleaseHeldWeapon(CWeapon& w, CEntity* owner, const CVector& at,
                               const CVector& velocity) {
  if (w.ammoModel < 0) return nullptr;
  w.TakeHandOverEffect();
  CProjectile* p =
      CProjectileSlots::AddProjectile(owner, w.ammoModel, at, velocity, nullptr, 10.0f, 0.0f, 0, 0,
                                      CVector(), CVector(), nullptr, false);
  w.ReleaseFromHolder();
  return p;
}

// The demo steps its own peds outside the world's lists. A projectile meets only what stands in
// the sectors it sweeps, so the target stands there while the ball flies, kept off the world's
// moving list: the demo goes on stepping it, and its collision pass keeps its sector links.
void StandTargetInWorld(CEntity* target) {
  for (int32_t i = 0; i < 2; ++i) {
    CPed* ped = DemoCivilian(i);
    if (!ped || ped->AsEntity() != target || ped->IsInSectors()) continue;
    CWorld::Add(ped);
    ped->RemoveFromMovingList();
    g_throw.placedCivilian = i;
    return;
  }
}

void TakeTargetOutOfWorld() {
  CPed* ped = g_throw.placedCivilian >= 0 ? DemoCivilian(g_throw.placedCivilian) : nullptr;
  g_throw.placedCivilian = -1;
  if (!ped || !ped->IsInSectors()) return;
  CWorld::Remove(ped);
  // The world's scan decided whether it was seen while it stood in the sectors; out of them
  // nothing does, and a ped left marked off screen loses its posed body.
  ped->SetFlag(kEfOffScreen, false);
}

const DemoPhaseRow* ThrowRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoThrow) return &rows[i];
  return nullptr;
}

}  // namespace

void StepDemoThrow() {
  const DemoPhaseRow* row = ThrowRow();
  CEntity* player = CWorld::FindPlayerPed();
  TargetingSystem* t = player ? TargetingSystemOf(player) : nullptr;
  if (!row || !t) return;
  auto* ped = static_cast<CPed*>(player);
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  const bool last = f + 1 >= row->frames;
  if (f == 0) {
    g_throw.start = player->GetPosition();
    g_throw.camera = TheCamera.GetCameraTransform().position;
    // The ammunition track names what the held weapon throws.
    g_throw.weapon.ammoModel = CModelInfo::GetModelIndexByName("demo_ball");
    // What a throwable weapon's tree gives the targeting (its weapon info).
    TargetWeaponInfo w;
    w.coneHalfAngle = 1.0471976f;  // 120 degrees across
    w.coneYawRatio = 1.0f;
    w.aimConeHalfAngle = 0.2617994f;
    w.distanceWeight = 1.0f;
    w.yawWeight = 1.0f;
    w.range = 40.0f;
    w.nearConeHalfAngle = 1.5f;
    w.nearConeYawRatio = 1.0f;
    w.nearRange = 2.0f;
    t->SetWeaponInfo(w);
  }
  if (f < kWalkOffFrames) {
    HoldDemoWalkStick(kWalkOffDirection, kWalkOffPace);
  } else {
    ReleaseDemoWalkStick();
    // The player turns to its target, or before the lock to the first civilian.
    CEntity* towards = t->GetTarget();
    if (!towards)
      if (CPed* civilian = DemoCivilian(0)) towards = civilian->AsEntity();
    if (towards && !last) {
      const CVector d = towards->GetPosition() - player->GetPosition();
      if (d.x != 0.0f || d.y != 0.0f) {
        PedActionRequests* r = ped->Requests();
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        r->FaceDirection[0] = r->IntentionDirection[0] = d.x / len;
        r->FaceDirection[1] = r->IntentionDirection[1] = d.y / len;
        r->FaceDirection[2] = r->IntentionDirection[2] = 0.0f;
      }
    }
  }
  // The lock button (the pad's target input) is held from the walk's end until the row's last
  // frame lets it go; the targeting and the follow camera read it.
  const bool hold = f >= kWalkOffFrames && !last;
  const auto lockMask = static_cast<uint16_t>(CControllerSettings::s_padMasks[kLockInput] & 0xFFFF);
  HoldDemoWalkButtons(hold ? lockMask : 0);
  const bool locked = t->GetTarget() != nullptr;
  if (locked && !g_throw.wasLocked) {
    ++g_throw.locks;
    // The follow camera swings behind the player, facing the locked ped: its crosshair shows.
    const CVector d = t->GetTarget()->GetPosition() - player->GetPosition();
    TheCamera.ResetWithDirection(d.x, d.y, 0.0f);
  }
  g_throw.wasLocked = locked;
  if (f == kFightCameraFrame && locked)
    TheCamera.SetDesiredController(kCameraSlotFight, 0, true, nullptr, 0);
  if (f == kFollowAgainFrame)
    TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
  if (last) {
    // The player is put back by the wall, turned to the first civilian, and the camera where the
    // row found it, so the rows after start where they expect.
    ped->Teleport(g_throw.start.x, g_throw.start.y, g_throw.start.z);
    if (CPed* civilian = DemoCivilian(0)) {
      const CVector d = civilian->GetPosition() - g_throw.start;
      ped->SetHeadingNow(std::atan2(-d.x, d.y));
    }
    TheCamera.ResetToPosition(g_throw.camera.x, g_throw.camera.y, g_throw.camera.z, false);
    TakeTargetOutOfWorld();
  }
  if (f != kThrowFrame || !locked) return;
  // The release of the held weapon: a ball lobbed to land on the aim point.
  const CVector from = player->GetPosition() + CVector(0.0f, 0.0f, 1.5f);
  const CVector to = t->GetTargetAimPoint(t->GetTarget(), false);
  const CVector d = to - from;
  // Under the target the yard has nothing a projectile strikes: a slab there
  // gives the ball a floor to land on rather than a fall below sea level,
  // where it would count as in water.
  const CVector& at = t->GetTarget()->GetPosition();
  float ground = DemoGroundBelow(at);
  PlaceDemoGroundSlab(MakeDemoGroundSlab("demo_throw_ground", kLandingHalfSize, kLandingHalfSize),
                      at.x, at.y, ground);
  StandTargetInWorld(t->GetTarget());
  CProjectile* p = ReleaseHeldWeapon(g_throw.weapon, player, from, d * (1.0f / kFlightSteps));
  if (!p) return;
  // The lob from the ball's own step and gravity: each frame it moves by its
  // speed times the step and loses gravity times the step in height speed.
  const float dt = CFrameTimer::m_timeStep * p->stepScale;
  if (dt > 0.0f) {
    const float fall = p->GetGravity() * dt;
    p->moveSpeed = CVector(d.x / (kFlightSteps * dt), d.y / (kFlightSteps * dt),
                           d.z / (kFlightSteps * dt) + 0.5f * fall * (kFlightSteps + 1.0f));
  }
  // The ball is built in memory, with no item in the streaming image: the
  // streaming scene must ask no model for it.
  constexpr int32_t kEfNoModelRequests = 38;
  p->SetFlag(kEfNoModelRequests, true);
  ++g_throw.thrown;
}

DemoThrowSummary DemoThrowCounts() {
  DemoThrowSummary s;
  s.locks = g_throw.locks;
  s.thrown = g_throw.thrown;
  s.hits = CProjectileSlots::s_pedHits;
  s.crosshair = CrosshairSystem::State().framesDrawn;
  return s;
}

void ResetDemoThrowState() {
  TakeTargetOutOfWorld();
  g_throw.locks = g_throw.thrown = 0;
  g_throw.wasLocked = false;
  g_throw.weapon.ammoModel = -1;
}

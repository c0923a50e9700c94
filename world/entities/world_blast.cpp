// Blasts that damage and push what lies around an explosion, and the
// placing of cone and lamp dummies on the ground after a level loads.
#include <algorithm>
#include <cmath>

#include "world/collision/col_model.h"
#include "world/collision/collision_tests.h"
#include "world/entities/world_collision.h"
#include "world/entities/dummy.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"

namespace {

// Applies an explosion to the world and, separately, stands cone and lamp dummies on the ground.
// ApplyBlast turns the blast circle into a range of sectors and hands their vehicle, ped and
// object lists to ApplyBlastToList, which filters each entity, works out its distance, then
// damages and pushes it. Peds are measured through NearestOpenBodyPart, whose line tests let
// buildings and vehicles give cover; other entities are measured by their collision box.
// PlaceDummiesOnGround feeds pool slots to PlaceDummyOnGround, which takes its height from the
// ground query.
bool IsModel(const CEntity* e, int32_t mi) { return mi >= 0 && e->modelIndex == mi; }

void Damage(CEntity* target, float amount, CEntity* source, int32_t weapon, int32_t part) {
  EntityDamage hit;
  hit.amount = amount;
  hit.attacker = source;
  hit.weapon = weapon;
  hit.bodyPart = part;
  target->ApplyDamage(hit);
}

// The ped's nearest body part that the blast reaches unhidden; -1: none.
int32_t NearestOpenBodyPart(CEntity* ped, const CVector& centre, float radius, CVector& direction,
                            float& distance) {
  int32_t winner = -1;
  float best = 10000000.0f;
  // Each FindFirstLineHit call leaves the global test option at 0, so the caller's value is kept
  // here and put back after the loop.
  const uint8_t option = CWorld::ms_collisionTestOption;
  for (int32_t part = 0; part < 6; ++part) {
    CSphere s;
    if (!svc::Peds().BodyPartSphere(ped, part, s)) continue;
    const float d = (s.centre - centre).Magnitude();
    // Both tests come before the line test, so a part that is out of reach or farther than the
    // current winner costs no sector walk. A hidden part leaves `best` alone: with one hidden at 2
    // units and one open at 3, the open one wins.
    if (!(d < s.radius + radius) || !(d < best)) continue;
    CColContact contact;
    CEntity* blocker = nullptr;
    if (CWorld::FindFirstLineHit(centre, s.centre, contact, blocker,
                                 kWorldListBuildings | kWorldListVehicles, false, 0))
      continue;
    best = d;
    winner = part;
    direction = s.centre - centre;
  }
  CWorld::ms_collisionTestOption = option;
  // With no winner this is still the huge start value and `direction` is unwritten, so callers
  // must check for -1 first.
  distance = best;
  return winner;
}

}  // namespace

bool CWorld::ApplyBlast(int32_t weaponModel, const CVector& centre, float radius, float innerRadius,
                        float force, float damage, CEntity* source, bool hitSource) {
  // The radius is a divisor in the damage falloff, so zero, negative and non-finite values stop
  // here.
  if (!std::isfinite(radius) || !(radius > 0.0f)) return false;
  SectorRange range;
  if (!GetSectorRange(
          CRect(centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius), range))
    return false;
  // These three weapon models leave vehicles and objects untouched. The sign test keeps a negative
  // model from matching a model index that is itself negative.
  const bool pedsOnly =
      weaponModel >= 0 &&
      (weaponModel == MI_stinkbomb || weaponModel == MI_fire_inv || weaponModel == MI_bagmrbls);
  bool result = false;
  // No query stamp: an entity linked into several sectors is blasted once
  // per sector.
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* s = GetSector(x, y);
      if (!pedsOnly)
        result |= ApplyBlastToList(weaponModel, s->lists[kSectorListVehicles], centre, radius,
                                   innerRadius, force, damage, source, hitSource);
      result |= ApplyBlastToList(weaponModel, s->lists[kSectorListPeds], centre, radius,
                                 innerRadius, force, damage, source, hitSource);
      if (!pedsOnly)
        result |= ApplyBlastToList(weaponModel, s->lists[kSectorListObjects], centre, radius,
                                   innerRadius, force, damage, source, hitSource);
    }
  return result;
}

// Returns true only if a ped that is neither dog nor rat was hit and is not dead afterwards; hits
// on vehicles and objects do not count. Two falloffs are used: f1 stays at 1 out to half the
// radius and then drops to 0 at the edge, while f2 follows the inner radius.
bool CWorld::ApplyBlastToList(int32_t weaponModel, PtrNode* list, const CVector& centre,
                              float radius, float innerRadius, float force, float damage,
                              CEntity* source, bool hitSource) {
  bool result = false;
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (!e || !e->IsCollidable()) continue;
    if (e == source && !hitSource) continue;
    const bool physical = e->GetFlag(kEfPhysical);
    CVector direction;
    float distance = 0.0f;
    float referenceZ = 0.0f;
    int32_t bodyPart = -1;
    if (e->IsPed() && physical) {
      if (svc::Peds().IsBlastExempt(e)) continue;
      CVector bc;
      e->ComputeBoundCentre(bc);
      // A cheap sphere check that spares distant peds up to six line tests.
      if (!((bc - centre).Magnitude() < e->GetBoundRadius() + radius)) continue;
      bodyPart = NearestOpenBodyPart(e, centre, radius, direction, distance);
      if (bodyPart < 0) continue;
      referenceZ = e->GetPosition().z + 0.6f * e->GetHeight();
    } else {
      CColModel* m = e->GetColModel();
      if (!m) continue;
      CSphere local;
      // The blast centre is moved into model space so that it can be tested against the unrotated
      // bounding box.
      local.Set(radius, InverseTransformPoint(e->GetMatrix(), centre));
      if (!SphereOverlapsBox(local, m->boundingMin, m->boundingMax)) continue;
      // An entity without physics has nothing to push: it takes the full damage with no falloff
      // and is finished.
      if (!physical) {
        Damage(e, damage, nullptr, weaponModel, -1);
        continue;
      }
      CVector bc;
      e->ComputeBoundCentre(bc);
      direction = bc - centre;
      distance = direction.Magnitude();
      referenceZ = bc.z;
    }
    // Held to [0, 1]: a body admitted by its box beyond the radius takes no
    // negative damage.
    const float f1 = std::clamp(2.0f * (radius - distance) / radius, 0.0f, 1.0f);
    if (e->GetFlag(kEfBlastProof)) continue;
    if (e->IsPed() && svc::Peds().RiddenVehicleClass(e) == 0) continue;
    // A static object is damaged first and goes on to the push only if that left it no longer
    // static. Other static entities are woken here, and physical ones join the moving list.
    if (IsEntityStatic(e)) {
      if (e->IsObject()) {
        Damage(e, f1 * damage, nullptr, weaponModel, -1);
      } else {
        e->SetIsStatic(false);
        if (physical) static_cast<CPhysical*>(e)->AddToMovingList();
      }
      if (IsEntityStatic(e)) continue;
    }
    if (!physical) continue;
    auto* p = static_cast<CPhysical*>(e);
    // Push strength is full inside the inner radius and falls in a straight line to 0 at the outer
    // one: radius 10, inner radius 2 and distance 6 give 0.5. If the inner radius is not the
    // smaller, anything outside it gets 0, which also avoids a division by zero.
    float f2 = 1.0f;
    if (!(distance < innerRadius))
      f2 = radius > innerRadius
               ? std::clamp(1.0f - (distance - innerRadius) / (radius - innerRadius), 0.0f, 1.0f)
               : 0.0f;
    CVector dir = direction;
    dir.Normalise();
    CVector impulse = dir * (f2 * force * (p->mass / 1000.0f));
    // Bodies below the blast are not driven downwards, and the player's lift is capped at 1.
    impulse.z = std::max(impulse.z, 0.0f);
    if (e == FindPlayerPed()) impulse.z = std::min(impulse.z, 1.0f);
    p->ApplyImpulse(impulse);
    if (!e->GetFlag(kEfPedNoRest)) {
      const float r = e->GetBoundRadius();
      // The lever arm is the blast's height relative to the body, held within its bound radius:
      // centre 1, reference 3 and radius 1.5 give -1.5.
      const float h = std::clamp(centre.z - referenceZ, -r, r);
      p->ApplyTurnImpulse(impulse, CVector(0.0f, 0.0f, h));
    }
    if (e->IsVehicle()) {
      svc::Vehicles().InflictDamage(e, source, -4, f1 * damage * 0.2f, centre);
    } else if (e->IsPed()) {
      svc::Peds().SetKnockBack(e, -impulse.x, -impulse.y);
      // Ped damage follows f2, the push falloff, where vehicles and objects use f1. The death
      // check comes after it, so a ped found dead by then does not set the result.
      Damage(e, damage * f2, source, weaponModel, bodyPart);
      const bool dogOrRat = IsModel(e, MI_Rat_Ped) || svc::Peds().IsDogPed(e);
      if (!dogOrRat && !svc::Peds().IsPedDead(e)) result = true;
    } else if (e->IsObject()) {
      Damage(e, f1 * damage, nullptr, weaponModel, -1);
    }
  }
  return result;
}

void CWorld::PlaceDummiesOnGround() {
  CPool* pool = CPools::GetDummyPool();
  if (!pool) return;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
    if (void* slot = pool->GetAt(i)) PlaceDummyOnGround(static_cast<CDummy*>(slot));
}

void CWorld::PlaceDummyOnGround(CDummy* dummy) {
  if (!dummy) return;
  const bool cone = IsModel(dummy, MI_trafficcone);
  const bool lamp = IsModel(dummy, MI_street_lamp);
  if (!cone && !lamp) return;
  CColModel* m = dummy->GetColModel();
  if (!m) return;
  // The ground probe starts at least 2 units above the dummy's position, even for a low model.
  const float height = std::max(m->boundingMax.z - m->boundingMin.z, 2.0f);
  CVector probe = dummy->GetPosition();
  // A lamp is probed beneath its lowest collision sphere, which need not lie under the model's
  // origin. Spheres at a local height of 100 or more are ignored.
  if (lamp && m->data) {
    const CColSphere* lowest = nullptr;
    for (int32_t i = 0; i < m->data->numSpheres; ++i) {
      const CColSphere& s = m->data->spheres[i];
      if (s.centre.z < 100.0f && (!lowest || s.centre.z < lowest->centre.z)) lowest = &s;
    }
    if (lowest) {
      const CVector p = TransformPoint(dummy->GetMatrix(), lowest->centre);
      probe.x = p.x;
      probe.y = p.y;
    }
  }
  bool found = false;
  const float ground = GetGroundHeightBelow(probe.x, probe.y, dummy->GetPosition().z + height,
                                            &found, kWorldListBuildings);
  CVector at = dummy->GetPosition();
  // Lifts the origin so that the box's bottom touches the ground: ground 10 and a box minimum of
  // -0.5 give 10.5.
  at.z = ground - m->boundingMin.z;
  dummy->SetPositionXYZ(at.x, at.y, at.z);
  dummy->UpdateRwFrame();
  dummy->MarkRwFrameDirty();
}

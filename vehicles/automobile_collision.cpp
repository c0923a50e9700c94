// The car's collision pass: it moves by its speeds, turning about a gripping axle, resolves its
// contacts, and finds the ground under its wheels for the next physics step.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "vehicles/automobile.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/door_manager.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"

namespace {
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeFairground = 10;
}  // namespace

// The midpoint of the axle's two line tops, pushed out from the model's origin by 1.15: tops at y
// 1.4 give 1.61. A mower's scale of 0 gives the car's own position, so it turns about its origin.
CVector CAutomobile::AxlePoint(bool front, const CMatrix& m) const {
  const int32_t a = front ? kCarWheelLeftFront : kCarWheelLeftRear;
  const int32_t b = front ? kCarWheelRightFront : kCarWheelRightRear;
  const float scale = GetVehicleType() == kTypeMower ? 0.0f : 1.15f;
  return TransformPoint(m, 0.5f * scale * (lineStart[a] + lineStart[b]));
}

// Both wheels must have had ground and be neither spinning nor skidding; a locked wheel still
// counts as holding.
bool CAutomobile::AxleGrips(bool front) const {
  const int32_t a = front ? kCarWheelLeftFront : kCarWheelLeftRear;
  const int32_t b = front ? kCarWheelRightFront : kCarWheelRightRear;
  auto holds = [this](int32_t w) {
    return previousCompression[w] < 1.0f &&
           (tyreState[w] == kTyreGripping || tyreState[w] == kTyreLocked);
  };
  return holds(a) && holds(b);
}

void CAutomobile::UndoMove(const CMatrix& start) {
  SetMatrix(start, true);
  SetMoveSpeed(CVector());
  autopilot.SetSpeed(0.0f);
  // The sector lists were already updated for the moved position, so they are updated again for
  // the old one.
  UpdateSectorLists();
}

void CAutomobile::ProcessCollision(int32_t /*pass*/) {
  distanceMoved = 0.0f;
  // The partner is let go once its count runs out, on the early return as well as at the end.
  if (collisionPartner && partnerRepeats > 0) --partnerRepeats;
  if (!GetFlag(kEfCollidable) || GetFlag(kEfStatic) || !HasMatrix()) {
    if (partnerRepeats <= 0) SetEntitySafeReference(&collisionPartner, nullptr);
    return;
  }
  CMatrix start = GetMatrix();
  const uint8_t status = GetStatus();
  bool solidDoors = false;
  if (status == kStatusAIRoads) {
    SetFlag(kEfNoRest, false);
    SetFlag(kEfCollisionDone, true);
    if (autopilot.order == kOrderPathOnce || autopilot.order == kOrderPathLoop)
      autopilot.FollowPathSimple(this);
    else
      autopilot.FollowRoadSimple(this);
    UpdateSectorLists();
    if (ProcessPedCollisions(&start) || CheckBlockedByVehicle(nullptr)) UndoMove(start);
  } else if (status == kStatusAbandoned) {
    moveSpeed = CVector();
    turnSpeed = CVector();
  } else {
    const int32_t type = GetVehicleType();
    // The player's kart and mower meet the managed doors solid.
    const CPed* driver = GetDriver();
    solidDoors = driver && driver->IsPlayer() && (type == kTypeGoKart || type == kTypeMower);
    // Made solid for this car's pass and undone on the last line. A return added in between would
    // leave the doors solid for everything after.
    if (solidDoors) CDoorManager::SetSolidDoorsCollidable(true);
    ApplyMoveSpeed();
    // The axle points are taken between the move and the turn, then again after the turn. The
    // difference is how far turning about the origin carried each axle.
    const CVector frontMoved = AxlePoint(true, GetMatrix());
    const CVector rearMoved = AxlePoint(false, GetMatrix());
    ApplyTurnSpeed();
    if (matrix) matrix->matrix.Orthonormalise();
    const CVector frontAfter = AxlePoint(true, GetMatrix());
    const CVector rearAfter = AxlePoint(false, GetMatrix());
    const bool frontGrips = AxleGrips(true);
    const bool rearGrips = AxleGrips(false);
    int32_t pivot = 0;  // 1 front, 2 rear
    // A gripping rear axle is the usual pivot. The front takes over when it grips and the rear
    // does not, or when both grip under braking above 0.1 at a speed above 0.1. With neither
    // gripping the car turns about its origin.
    if (rearGrips && !(frontGrips && brakePedal > 0.1f && moveSpeed.MagnitudeSqr() > 0.01f))
      pivot = 2;
    else if (frontGrips)
      pivot = 1;
    CVector offset;
    if (pivot != 0) {
      // The gripping axle stays where the move put it and the car turns about it.
      const CVector before = pivot == 1 ? frontMoved : rearMoved;
      const CVector after = pivot == 1 ? frontAfter : rearAfter;
      // If the turn carried the axle 0.05 to the left, the whole car shifts 0.05 to the right. The
      // offset is measured after that shift and goes to the response as the arm from the car's
      // position to the pivot.
      GetPosition() += before - after;
      offset = (pivot == 1 ? AxlePoint(true, GetMatrix()) : AxlePoint(false, GetMatrix())) -
               GetPosition();
    }
    float height = 0.2f;
    if (type == kTypeGoKart) height = GetMatrix().up.z >= 0.2f ? 0.0f : 0.1f;
    const uint32_t flags = type == kTypeFairground ? 7u : 0u;

    sWheelTests = false;
    CColContact hit;
    float heightChange = 0.0f;
    const int32_t response =
        ProcessCollisionResponse(start, height, &heightChange, &hit, flags, false, &offset);
    // Pitch and roll rates from the response are dropped before the settling pass, leaving these
    // two kinds only their yaw.
    if (type == kTypeFairground || type == kTypeMower) turnSpeed.x = turnSpeed.y = 0.0f;
    sWheelTests = true;
    ProcessSimpleCollision(start, heightChange, &hit, flags, IsSeatOccupied(0));
    UpdateRwFrame();
    SetFlag(kEfNoRest, false);
    SetFlag(kEfCollisionDone, true);
    distanceMoved = (GetPosition() - start.position).Magnitude();
    const float dt = CFrameTimer::m_timeStep;
    if (IsSeatOccupied(0) && (response == 1 || response == 2) && dt > 0.0f) {
      CEntity* e = hit.entity;
      // A destructible that the car is strong enough to smash does not cut its speed. Otherwise a
      // car that got only 0.3 along x in a time step of 1.5 is left with 0.2.
      if (!(e && e->IsDestructible() && GetSmashStrength() > e->GetDestructionThreshold())) {
        // The car keeps only the motion it really made.
        moveSpeed.x = (GetPosition().x - start.position.x) / dt;
        moveSpeed.y = (GetPosition().y - start.position.y) / dt;
      }
    }
    UpdateSectorLists();
    // An AI car that strikes a ped or meets a vehicle goes back and waits; any other car
    // knocks the peds down and drives on, but a mower stops.
    if (status == kStatusAISteered && hasSuspensionLines && type != kTypeGoKart &&
        type != kTypeFairground && type != kTypeMower) {
      if (ProcessPedCollisions(&start) || CheckBlockedByVehicle(&hit)) UndoMove(start);
    } else if (ProcessPedCollisions(&start) && type == kTypeMower) {
      UndoMove(start);
    }
  }
  if (partnerRepeats <= 0) SetEntitySafeReference(&collisionPartner, nullptr);
  if (solidDoors) CDoorManager::SetSolidDoorsCollidable(false);
}

int32_t CAutomobile::ProcessEntityCollision(const CMatrix& before, CEntity* other,
                                            CColContact& contact, bool pushUpOnly) {
  if (GetStatus() != kStatusAIRoads) flags2 |= kVehFlags2Touched;
  if (other->GetType() == kEntityTypeAccessory) return 0;
  if (other->IsPed()) {
    const CPed* p = static_cast<const CPed*>(other);
    if (p->vehicle && p->seated) return 0;
    if (p->vehicle == this) return 0;
  }
  CColModel* own = GetColModel();
  if (!own || !own->data) return 0;
  CColModel* theirs = other->GetColModel();
  if (!theirs) return 0;
  const CMatrix& at = other->GetMatrix();
  // The wheel lines go before the body test, which returns early when the bodies do not meet, as
  // is usual for a car held up on its suspension. Peds do not count as ground.
  if (sWheelTests && !other->IsPed()) CollideWheelLines(other, *theirs, at);
  const CMatrix now = GetMatrix();
  if (!CollideColModels(before, now, *own, at, at, *theirs, &contact, CollideColModelsOptions{},
                        nullptr))
    return 0;

  // Strength is squared speed times 1000, summed over both vehicles: speeds of 0.3 and 0.1 give 90
  // + 10 = 100.
  float s = moveSpeed.MagnitudeSqr() * 1000.0f;
  auto record = [](CPhysical* p, uint16_t piece, float strength, CEntity* by, const CVector& n) {
    // Only a stronger impact replaces the one on record, so on a tie the earlier one stays.
    if (strength <= p->lastImpactImpulse) return;
    p->lastImpactImpulse = strength;
    p->lastImpactPiece = piece;
    SetEntitySafeReference(&p->lastImpactEntity, by);
    p->lastImpactDirection = n;
  };
  if (other->IsVehicle()) {
    auto* v = static_cast<CPhysical*>(other);
    s += v->moveSpeed.MagnitudeSqr() * 1000.0f;
    record(v, contact.pieceB, s, this, contact.normal);
  }
  record(this, contact.pieceA, s, other, contact.normal);

  const int32_t k = collisionCount;
  ResolveCollisionWith(other, contact, 0.0f);
  // The contact's depth is used as the share of this move made before touching, and D is the whole
  // move.
  float t = contact.depth;
  CVector& position = GetPosition();
  const CVector D = position - before.position;
  // Only the height is drawn back; the sideways move stands and the contact is not counted.
  if (pushUpOnly) {
    t -= 0.005f;
    position.z = before.position.z + t * (position.z - before.position.z);
  } else {
    ++collisionCount;
    // The first contact lets the car slide along the surface. With D (1, 1, 0), t 0.505 and a
    // normal of (-1, 0, 0), half the move is kept and the rest, (0.5, 0.5, 0), becomes (-0.05,
    // 0.5, 0): no push into the wall and 0.05 clear of it. The car ends at (0.45, 1, 0) from its
    // start. A vertical normal is kept out because it has no horizontal part to normalise.
    if (k == 0 && std::fabs(contact.normal.z) < 0.999999f) {
      const float a = std::max(0.0f, t - 0.005f);
      CVector n(contact.normal.x, contact.normal.y, 0.0f);
      n.Normalise();
      CVector r = D - D * a;
      r += n * (-DotProduct(r, n) + 0.05f);
      position = before.position + D * a + r;
      t = a;
    } else {
      // Later contacts back the car off further each time: the second takes 0.2 from t, the third
      // 0.3. A t below 0 puts the car behind its starting point.
      t -= 0.1f * static_cast<float>(collisionCount);
      position = before.position + D * t;
    }
  }
  // The caller gets the share actually used, not the one the test found.
  contact.depth = t;
  if (matrix) matrix->matrix.Orthonormalise();
  if (other->IsBuilding() || (other->IsObject() && other->GetFlag(kEfFixed))) touchingFixed = 1;
  return 1;
}

void CAutomobile::CollideWheelLines(CEntity* other, const CColModel& model, const CMatrix& at) {
  if (!hasSuspensionLines) return;
  // The values from before this entity let the last loop tell which wheels it gave nearer ground;
  // the other wheels keep what an earlier entity left.
  float noted[4];
  for (int32_t i = 0; i < 4; ++i) noted[i] = compression[i];
  const CMatrix& m = GetMatrix();
  for (int32_t i = 0; i < 4; ++i) {
    const CColLine line(TransformPoint(m, lineStart[i]), TransformPoint(m, lineEnd[i]));
    CColContact c;
    float ratio = compression[i];
    ++sLineTests;
    if (!ProcessLineOfSightModel(line, at, model, c, ratio, 0, false)) continue;
    compression[i] = ratio;
    wheelContact[i] = c;
  }
  // With either flag set, the compressions and contacts found above still stand, but the ground
  // entity, its offset and the surface are left alone.
  if ((physFlagsA & 0x80) || (physFlagsB & 0x04)) return;
  for (int32_t i = 0; i < 4; ++i) {
    if (!(compression[i] < 1.0f && compression[i] < noted[i])) continue;
    if (other->IsVehicle() || other->IsObject()) {
      SetEntitySafeReference(&groundEntity[i], other);
      // The offset is along world axes, not turned into the entity's own frame.
      groundContactOffset[i] = wheelContact[i].point - other->GetPosition();
    }
    // One value serves the whole car, so the last wheel in order that came nearer decides it.
    surface = wheelContact[i].surfaceB;
  }
}

// The two collision passes cars and bikes share: a response pass that pushes the vehicle off what
// it ran into, and a simple pass that settles its height; each retries while it still collides.
#include <cfloat>
#include <cmath>

#include "peds/ped.h"
#include "services/gameplay_service.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/entities/safe_ref.h"

namespace {

constexpr int32_t kCollisionRounds = 4;
constexpr int32_t kTypePoliceBike = 3;
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeArcadeCar = 10;
constexpr int32_t kSeasonWinter = 2;
// An up vector this flat means a lean of about 89 degrees or more.
constexpr float kTippedUpZ = 0.02f;

bool IsCarOfType(const CEntity* e, int32_t type) {
  if (!e || !e->IsVehicle()) return false;
  const auto* v = static_cast<const CVehicle*>(e);
  return v->vehicleKind == kVehicleKindCar && v->GetVehicleType() == type;
}

}  // namespace

// Cars answer false before the cast, which is valid only for a bike.
bool CVehicle::IsSupportedOrTipped() const {
  if (vehicleKind != kVehicleKindBike) return false;
  return static_cast<const CBike*>(this)->supported || GetMatrix().up.z < kTippedUpZ;
}

void CVehicle::StaticResponseFactors(int32_t kind, int32_t type, bool supportedOrTipped, float c,
                                     bool winter, float& linear, float& turn) {
  linear = turn = 1.0f;
  if (kind == kVehicleKindCar) {
    if (type == kTypeGoKart) {
      linear = 0.1f;
      turn = 3.0f;
    }
    return;
  }
  if (supportedOrTipped) return;
  // An upright bike slides along what it grazes rather than bouncing off it.
  linear = 0.12f - 0.05f * (1.0f - c);
  // Head-on (c = 1) gives linear 0.12 and turn 4; a wall alongside (c = 0) gives 0.07 and 13, or
  // 7.8 in winter.
  turn = (1.0f - c) * 9.0f + 4.0f;
  if (winter) turn *= 0.6f;
}

void CVehicle::RecordImpact(float impulse, const CColContact& contact) {
  const CMatrix& m = GetMatrix();
  const CVector push = contact.normal * impulse;
  lastCollision = CVector(push.Dot(m.right), push.Dot(m.forward), push.Dot(m.up));
  collided = 1;
  // The fields above describe the latest impact, while those below keep the strongest one, so a
  // weaker or equal impulse stops here.
  if (impulse <= lastImpactImpulse) return;
  lastImpactImpulse = impulse;
  lastImpactPiece = contact.pieceB;
  SetEntitySafeReference(&lastImpactEntity, contact.entity);
  lastImpactDirection = contact.normal;
}

bool CVehicle::FindNearestContact(const CMatrix& before, bool allLists, bool listOption,
                                  CColContact& best) {
  collisionCount = 0;
  AdvanceQueryStamp();
  // The same contact object is reused from round to round: the largest depth lets a new contact
  // replace it, and the released entity makes null mean that nothing was hit.
  best.depth = FLT_MAX;
  best.ReleaseEntity();
  for (EntryInfoNode* node = sectorNodes; node; node = node->next)
    if (node->sector) ProcessCollisionSector(before, node->sector, best, listOption, allLists);
  return best.entity != nullptr;
}

// Resolves one contact by what was hit: two karts, another vehicle that can be pushed, or
// something treated as fixed. The early returns leave the speeds alone and record no impact:
// police bikes and arcade cars as the vehicle itself, objects weak enough to be smashed, and peds.
void CVehicle::RespondToContact(const CColContact& contact, CVector* point) {
  CEntity* e = contact.entity;
  const int32_t type = GetVehicleType();
  if (vehicleKind == kVehicleKindBike && type == kTypePoliceBike) return;
  if (vehicleKind == kVehicleKindCar && type == kTypeArcadeCar) return;
  if (e && e->IsDestructible() && GetSmashStrength() > e->GetDestructionThreshold()) return;
  if (e && e->IsPed()) return;
  float impulse = 0.0f;
  float other = 0.0f;
  const bool kart = vehicleKind == kVehicleKindCar && type == kTypeGoKart;
  if (kart && IsCarOfType(e, kTypeGoKart)) {
    ApplyCollisionImpulseWith(static_cast<CPhysical*>(e), contact, impulse, other, false, 1.0f,
                              0.7f);
  } else if (e && e->IsVehicle() && e->GetStatus() != kStatusAIRoads &&
             static_cast<CVehicle*>(e)->GetVehicleType() != kTypePoliceBike) {
    ApplyCollisionImpulseWith(static_cast<CPhysical*>(e), contact, impulse, other, false, 1.0f,
                              1.0f);
  } else {
    const bool supportedOrTipped = IsSupportedOrTipped();
    const float c = std::fabs(DotProduct(GetMatrix().forward, contact.normal));
    float linear = 1.0f;
    float turn = 1.0f;
    StaticResponseFactors(vehicleKind, type, supportedOrTipped, c,
                          svc::Gameplay().Season() == kSeasonWinter, linear, turn);
    CVector offset;
    // The caller's point is updated as well as read: its z becomes the contact's height relative
    // to the vehicle, except for a supported or tipped bike, which keeps the z it was given.
    if (point) {
      if (vehicleKind == kVehicleKindCar || !supportedOrTipped)
        point->z = contact.point.z - GetPosition().z;
      offset = *point;
    }
    ApplyCollisionImpulse(contact, impulse, linear, turn, offset);
  }
  RecordImpact(impulse, contact);
  // The player's bike ramming a car hurts it.
  CPed* rider = GetDriver();
  if (vehicleKind == kVehicleKindBike && rider && rider->IsPlayer() && e && e->IsVehicle() &&
      static_cast<CVehicle*>(e)->vehicleKind == kVehicleKindCar)
    static_cast<CVehicle*>(e)->InflictDamage(this, -1, impulse / 9.0f, 0.0f, 0.0f, 0.0f, &contact,
                                             false);
}

int32_t CVehicle::ProcessCollisionResponse(const CMatrix& matrix, float heightOffset,
                                           float* heightChange, CColContact* out, uint32_t flags,
                                           bool listOption, CVector* point) {
  CVector& position = GetPosition();
  // Takes out the height change so that the sideways move is tested alone. From z 10 to 10.5 with
  // an offset of 0.2, the change is 0.3 and the vehicle is tested at 10.2; the simple pass adds
  // the 0.3 and reaches 10.5 again.
  const float change = position.z - matrix.position.z - heightOffset;
  if (heightChange) *heightChange = change;
  position.z = matrix.position.z + heightOffset;
  CColContact best;
  int32_t hits = 0;
  for (int32_t round = 0; round < kCollisionRounds; ++round) {
    if (!FindNearestContact(matrix, false, listOption, best)) break;
    ++hits;
    if (out) *out = best;
    if (collisionPartner && best.entity == collisionPartner) ++partnerRepeats;
    // Only the first contact changes the speeds; later rounds just search again and count, so one
    // pass cannot stack up several responses.
    if (round != 0) continue;
    // Saved before the response so that the flags can put back single components afterwards.
    const CVector move = moveSpeed;
    const CVector turn = turnSpeed;
    RespondToContact(best, point);
    if (flags & kCollisionKeepTurnXY) {
      turnSpeed.x = turn.x;
      turnSpeed.y = turn.y;
    }
    if (flags & kCollisionKeepMoveZ) moveSpeed.z = move.z;
  }
  // A round without a contact ends the loop, so four hits mean that the last round still collided.
  // Two hits and then a miss return 1 and keep the new position.
  if (hits == kCollisionRounds) {
    SetMatrix(matrix, false);
    if (vehicleKind == kVehicleKindBike && best.entity && best.entity->IsPed()) {
      // Still inside a ped: lift off it rather than stay stuck.
      float impulse = 0.0f;
      ApplyCollisionImpulse(best, impulse, best.depth, 1.0f, CVector());
      ApplyImpulse(CVector(0.0f, 0.0f, 5.0f));
    }
    return 2;
  }
  return hits > 0 ? 1 : 0;
}

int32_t CVehicle::ProcessSimpleCollision(CMatrix& matrix, float heightOffset, CColContact* out,
                                         uint32_t flags, bool listOption) {
  // Copied before the height is added, because this is the place the vehicle returns to if all
  // four rounds collide. The caller's matrix is overwritten, unlike in the response pass.
  matrix = GetMatrix();
  SetFlag(kEfCollided, false);
  GetPosition().z += heightOffset;
  const int32_t type = GetVehicleType();
  CColContact best;
  int32_t hits = 0;
  for (int32_t round = 0; round < kCollisionRounds; ++round) {
    if (!FindNearestContact(matrix, true, listOption, best)) break;
    ++hits;
    if (out) *out = best;
    if (collisionPartner && best.entity == collisionPartner) ++partnerRepeats;
    if (round != 0) continue;
    const CVector move = moveSpeed;
    const CVector turn = turnSpeed;
    float linear = 1.0f;
    // The linear factor depends on the vehicle, not on what it hit: 2.5 for a supported or tipped
    // bike, 0.015 for an upright one, 0.05 for mowers and karts, and 1 for other cars.
    if (vehicleKind == kVehicleKindBike)
      linear = IsSupportedOrTipped() ? 2.5f : 0.015f;
    else if (type == kTypeMower || type == kTypeGoKart)
      linear = 0.05f;
    float impulse = 0.0f;
    // Peds and smashable objects get this response too, since the exceptions in RespondToContact
    // are not applied here.
    ApplyCollisionImpulse(best, impulse, linear, 1.0f, CVector());
    RecordImpact(impulse, best);
    if (flags & kCollisionKeepTurnXY) {
      turnSpeed.x = turn.x;
      turnSpeed.y = turn.y;
    }
    if (flags & kCollisionKeepMoveZ) moveSpeed.z = move.z;
  }
  if (hits == kCollisionRounds) {
    SetMatrix(matrix, false);
    return 2;
  }
  return hits > 0 ? 1 : 0;
}

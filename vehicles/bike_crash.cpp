// What happens to a bike when it touches something: the pass that moves it, the crash rules that
// throw its rider, and what it does to a ped it strikes.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "peds/ped_damage.h"
#include "vehicles/bike.h"
#include "services/audio_service.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/door_manager.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace {
constexpr int32_t kTypePoliceBike = 3;
// The speech event of a ped a vehicle strikes.
constexpr int32_t kSpeechStruckByVehicle = 30;
constexpr uint32_t kPedStrikeInterval = 1000;
}  // namespace

bool CBike::sWheelTests = true;
uint32_t CBike::sLastImpactSoundTime = 0;
uint32_t CBike::sLastPedStrikeTime = 0;

// The anchor is a point in the bike's middle plane, at 60 percent of the suspension line top's y
// and z. Put through the matrix from before and the matrix from after a move, the same model point
// shows how far that wheel was carried.
CVector CBike::WheelAnchor(int32_t wheel, const CMatrix& m) const {
  return TransformPoint(m, CVector(0.0f, 0.6f * lineTopY[wheel], 0.6f * lineTopZ[wheel]));
}

// A wheel holds when its line had found ground in the previous compression (below 1) and its tyre
// grips or is locked. Wheelspin and sliding do not count, so such a wheel is free to drift
// sideways.
bool CBike::WheelHolds(int32_t wheel) const {
  return previousCompression[wheel] < 1.0f &&
         (gripState[wheel] == kGripGripping || gripState[wheel] == kGripLocked);
}

namespace {
void SetDoorCollision(bool forPlayer, bool on) {
  if (forPlayer)
    CDoorManager::SetSolidDoorsCollidable(on);
  else
    CDoorManager::SetPassDoorsPassable(on);
}
}  // namespace

void CBike::ProcessCollision(int32_t /*pass*/) {
  if (collisionPartner && partnerRepeats > 0) --partnerRepeats;
  if (GetFlag(kEfStatic) || !HasMatrix() || (bikeFlags & kBikePadlocked)) {
    distanceMoved = 0.0f;
  } else if (GetStatus() == kStatusAIRoads) {
    // In this status the bike is neither moved nor tested against anything here. The flags and
    // sector lists are still brought up to date, and a zero distance is recorded.
    SetFlag(kEfNoRest, false);
    SetFlag(kEfCollisionDone, true);
    UpdateSectorLists();
    distanceMoved = 0.0f;
  } else {
    // Doors stand solid for the player and a riderless bike, and open for an AI rider.
    const CPed* r = GetDriver();
    // The door settings belong to the door manager, not to this bike, so the same choice must be
    // switched on before the move and off after it. It is stored because the move can throw the
    // rider, and asking again could then undo the wrong setting.
    const bool playerDoors = !r || r->IsPlayer();
    SetDoorCollision(playerDoors, true);
    MoveAndCollide();
    if (partnerRepeats <= 0) SetEntitySafeReference(&collisionPartner, nullptr);
    SetDoorCollision(playerDoors, false);
    return;
  }
  if (partnerRepeats <= 0) SetEntitySafeReference(&collisionPartner, nullptr);
}

void CBike::MoveAndCollide() {
  // A copy, because the moves below change the live matrix. Both collision passes and the anchors
  // need the pose from before the step.
  CMatrix old = GetMatrix();
  const CVector before = old.position;
  const CVector anchorsBefore[2] = {WheelAnchor(0, old), WheelAnchor(1, old)};
  ApplyMoveSpeed();
  ApplyTurnSpeed();
  if (matrix) matrix->matrix.Orthonormalise();
  const CVector anchorsAfter[2] = {WheelAnchor(0, GetMatrix()), WheelAnchor(1, GetMatrix())};
  // The holding wheel does not slide sideways through the turn.
  int32_t anchor = -1;
  // The rear wheel is the usual pivot. The front one takes over when both hold, the bike is really
  // moving, and it is in a slide or braking harder than 0.1.
  if (WheelHolds(1)) {
    anchor = 1;
    if (WheelHolds(0) && (slideAmount > 0.0f || brakePedal > 0.1f) && moveSpeed.Magnitude() > 0.01f)
      anchor = 0;
  } else if (WheelHolds(0)) {
    anchor = 0;
  }
  CVector offset;
  if (anchor >= 0) {
    // Only the anchor's sideways slip is taken back: taking back all of its move held a
    // gripping wheel where it stood, so the bike moved only on frames its wheels bounced.
    const CVector& side = GetMatrix().right;
    // Say the anchor moved 0.3 forward and 0.05 to the right: the bike is shifted 0.05 to the left
    // and keeps the 0.3.
    GetPosition() -= DotProduct(anchorsAfter[anchor] - anchorsBefore[anchor], side) * side;
    offset = anchorsAfter[anchor] - GetPosition();
  }
  LimitSpeed();
  ProcessGroundProbe();
  // Copied before the response pass, so the impact reaction judges the speed of the approach and
  // not what the contact left of it.
  const CVector speedAfterProbe = moveSpeed;
  CPed* r = GetDriver();
  float h = std::fabs(DotProduct(moveSpeed, GetMatrix().forward)) * 0.02f;
  if (!r) h += 0.1f;
  activeSpheres = IsSeatOccupied(0) ? 8 : 5;

  // The switch is shared by all bikes. While it is off, ProcessEntityCollision leaves the
  // compressions and wheel contacts alone; it must be on again before the settling pass, or the
  // wheels would find no ground.
  sWheelTests = false;
  CColContact hit;
  float heightChange = 0.0f;
  const int32_t response = ProcessCollisionResponse(old, h, &heightChange, &hit, 0, true, &offset);
  if (response != 0) {
    CheckTippedOver(hit);
    ProcessImpactReaction(speedAfterProbe, hit, true);
  }
  sWheelTests = true;
  CColContact settle;
  if (ProcessSimpleCollision(old, heightChange, &settle, 0, true) == 1) CheckTippedOver(settle);

  UpdateRwFrame();
  SetFlag(kEfNoRest, false);
  SetFlag(kEfCollisionDone, true);
  // Measured from the position before the move, so it includes the anchor correction, the ground
  // probe's lift and whatever the two passes changed.
  distanceMoved = (GetPosition() - before).Magnitude();
  UpdateSectorLists();
  const float dt = CFrameTimer::m_timeStep;
  // After a hit under a driver, the horizontal speed becomes what the bike really covered: 0.5
  // along x in a step of 2 gives 0.25. The vertical speed is left alone. An object weak enough to
  // be smashed does not slow the bike this way, and a zero time step is kept out of the division.
  if (r && response != 0 && dt > 0.0f) {
    CEntity* e = hit.entity;
    if (!(e && e->IsDestructible() && GetSmashStrength() > e->GetDestructionThreshold())) {
      moveSpeed.x = (GetPosition().x - before.x) / dt;
      moveSpeed.y = (GetPosition().y - before.y) / dt;
    }
  }
  // A riderless bike resting against a building loses speed and spin by 0.8 to the power of the
  // step, so 0.8 after a step of 1 and 0.64 after 2. The power makes the decay independent of how
  // time is cut into steps.
  if (!r && settle.entity && settle.entity->IsBuilding()) {
    const float k = std::pow(0.8f, dt);
    moveSpeed = moveSpeed * k;
    turnSpeed = turnSpeed * k;
  }
}

void CBike::ProcessGroundProbe() {
  supported = 0;
  const CMatrix& m = GetMatrix();
  if (m.up.z < 0.0f) return;
  CVector centre[2];
  const CColModel* col = GetColModel();
  // Spheres 0 and 2 stand for the front and rear wheel, hence the need for at least three. Without
  // them the same two are worked out from the wheel positions.
  if (col && col->data && col->data->numSpheres >= 3) {
    centre[0] = col->data->spheres[0].centre;
    centre[1] = col->data->spheres[2].centre;
  } else {
    CSphere s[8];
    ComputePoseSpheres(wheelModelPosition[0], wheelModelPosition[1], wheelSize, s);
    centre[0] = s[0].centre;
    centre[1] = s[2].centre;
  }
  const float dt = CFrameTimer::m_timeStep;
  const float k = wheelSize > 0.7f ? 0.525f : 0.495f;
  float lift[2] = {};
  CColContact ground[2];
  for (int32_t i = 0; i < 2; ++i) {
    const CVector c = TransformPoint(m, centre[i]) - 0.1f * m.up;
    // The line starts above the wheel by the height covered in this step plus 0.1, so ground that
    // a fast fall has already carried the wheel through still lies below the start.
    const CVector top = c + CVector(0.0f, 0.0f, std::fabs(moveSpeed.z) * dt + 0.1f);
    CEntity* e = nullptr;
    if (!CWorld::TestVerticalLine(top, c.z - 3.0f, ground[i], e, 0x19, nullptr)) continue;
    // The wheel's lowest point shrinks with the lean: a wheel of size 0.6 reaches 0.297 below its
    // centre when upright, and half that at an up.z of 0.5. Ground above this point is the lift
    // needed; a line that finds nothing leaves the lift at 0.
    const float bottom = c.z - m.up.z * wheelSize * k;
    lift[i] = std::max(ground[i].point.z - bottom, 0.0f);
  }
  if (lift[0] <= 0.001f && lift[1] <= 0.001f) return;
  // Both compressions at exactly 1 mean that neither suspension line had found ground, though the
  // probe did. The branch does not return: the bike is still lifted below.
  if (previousCompression[0] == 1.0f && previousCompression[1] == 1.0f && !inDeepWater &&
      m.up.z < 0.1f) {
    // Lying over with both wheels dug in: slow it and nudge it upright.
    moveSpeed = moveSpeed * std::pow(0.96f, dt);
    for (float& spin : wheelSpin) spin *= std::pow(0.5f, dt);
    const float speed = moveSpeed.Magnitude();
    const float s = (DotProduct(m.up, moveSpeed) > 0.0f || speed < 0.08f) ? 1.0f : -1.0f;
    // The push fades as speed rises and is gone at 0.35. At a speed of 0.1 the first factor is
    // 0.5, which gives 0.0032 times the mass for each unit of time.
    const CVector push =
        m.up * (std::max(0.7f - 2.0f * speed, 0.0f) * 0.8f * s * mass * 0.008f * dt);
    const int32_t w = lift[0] > 0.001f ? 0 : 1;
    const CVector com = TransformDirection(m, centreOfMass);
    ApplyTurnImpulse(push, w == 0 ? com - m.forward : com + m.forward);
    CheckTippedOver(ground[w]);
    supported = 1;
  }
  CVector n[2];
  for (int32_t i = 0; i < 2; ++i) {
    n[i] = ground[i].normal;
    // Only slopes between about 22 and 45 degrees push along their own normal and add a little
    // lift, 0.076 for a normal with z 0.8. Flatter or steeper ground lifts straight up.
    if (n[i].z > 0.93f || n[i].z < 0.707f) {
      n[i] = CVector(0.0f, 0.0f, 1.0f);
    } else {
      lift[i] = std::max(lift[i] + (1.0f - n[i].z) * 0.38f, 0.0f);
    }
  }
  const float a = std::fabs(lift[0] * n[0].z);
  const float b = std::fabs(lift[1] * n[1].z);
  if (a + b <= 0.0f) return;
  // Each lift is weighted by its own share, so the deeper wheel dominates without the two adding
  // up. On flat ground lifts of 0.1 and 0.3 raise the bike by 0.025 + 0.225 = 0.25.
  GetPosition() += n[0] * (lift[0] * a / (a + b)) + n[1] * (lift[1] * b / (a + b));
}

// Returns 1 when a contact was resolved and 0 when the entity is ignored or not touched. Ignored
// are accessories, the rat ped, peds that cannot collide, the bike's own seated or action-held
// ped, and a collision partner whose repeats have not run out.
int32_t CBike::ProcessEntityCollision(const CMatrix& before, CEntity* other, CColContact& contact,
                                      bool flag) {
  if (GetStatus() != kStatusAIRoads) flags2 |= kVehFlags2Touched;
  if (other->GetType() == kEntityTypeAccessory) return 0;
  if (other->IsPed()) {
    const CPed* p = static_cast<const CPed*>(other);
    if (p->modelIndex >= 0 && p->modelIndex == MI_Rat_Ped) return 0;
    if (!p->GetFlag(kEfCollidable)) return 0;
    if (p->vehicle == this && (p->seated || GetStatus() == kStatusHeldByAction)) return 0;
    if (other == collisionPartner && partnerRepeats > 0) return 0;
  }
  CColModel* theirs = other->GetColModel();
  if (!theirs) return 0;
  const CMatrix& at = other->GetMatrix();
  // The wheel lines are tested before the bodies, so a wheel can find ground on an entity that the
  // bike's own spheres never touch. Peds do not count as ground.
  if (sWheelTests && !other->IsPed()) CollideWheelLines(other, *theirs, at);
  CColModel* own = GetColModel();
  if (!own) return 0;
  const CMatrix now = GetMatrix();
  if (!CollideColModels(before, now, *own, at, at, *theirs, &contact, CollideColModelsOptions{},
                        nullptr))
    return 0;
  // Read before this contact is counted, because the first counted contact is handled differently
  // from later ones.
  const bool hadCollisions = collisionCount > 0;
  ResolveCollisionWith(other, contact, 0.0f);
  float d = contact.depth;
  CVector& position = GetPosition();
  // The depth is used as the fraction of the move that was free. With the flag set only the height
  // is cut back to that fraction, less 0.005 to stay just short of the surface; x and y keep their
  // full move.
  if (flag) {
    d = std::max(d - 0.005f, 0.0f);
    contact.depth = d;
    position.z = before.position.z + d * (position.z - before.position.z);
  } else if (d > 0.0f) {
    ++collisionCount;
    const CVector D = position - before.position;
    if (!hadCollisions && std::fabs(contact.normal.z) < 0.999999f) {
      const float C = std::max(d - 0.005f, 0.0f);
      CVector n(contact.normal.x, contact.normal.y, 0.0f);
      n.Normalise();
      // The first contact takes back only the blocked part of the move along the flattened normal,
      // plus 0.05, so the bike slides along a wall. With 0.2 moved into the wall and C at 0.4, it
      // is pushed out by 0.05 + 0.6 * 0.2 = 0.17. A nearly vertical normal has no usable flat
      // direction and goes to the other branch.
      position += n * (0.05f - (1.0f - C) * DotProduct(D, n));
      d = std::max(d - 0.005f, 0.0f);
    } else {
      // Further contacts shorten the whole move, more with each one: as the second contact, a
      // depth of 0.5 becomes 0.3 and the bike stands at 30 percent of its way. This stops it from
      // being pushed back and forth between surfaces.
      d = std::max(d - 0.1f * static_cast<float>(collisionCount), 0.0f);
      position = before.position + D * d;
    }
    contact.depth = d;
  }
  if (matrix) matrix->matrix.Orthonormalise();
  if (other->IsBuilding() || (other->IsObject() && other->GetFlag(kEfFixed))) touchingFixed = 1;
  PlayImpactSound(other, contact);
  return 1;
}

void CBike::CollideWheelLines(CEntity* other, const CColModel& model, const CMatrix& at) {
  // Kept to tell below which wheels this entity gave a nearer hit than whatever was tested before
  // it.
  const float remembered[2] = {compression[0], compression[1]};
  const CMatrix& m = GetMatrix();
  for (int32_t i = 0; i < 2; ++i) {
    const CColLine line(TransformPoint(m, CVector(0.0f, lineTopY[i], lineTopZ[i])),
                        TransformPoint(m, CVector(0.0f, lineTopY[i], lineBottomZ[i])));
    CColContact c;
    float ratio = compression[i];
    if (!ProcessLineOfSightModel(line, at, model, c, ratio, 0, false)) continue;
    // The ratio runs from 0 at the line's top to 1 at its bottom, so a smaller value is a more
    // compressed wheel, and 1 means no ground.
    compression[i] = ratio;
    wheelContact[i] = c;
  }
  // With either flag set the compression and contact found above stay, but no ground entity or
  // surface is recorded.
  if (physFlagsA & 0x80) return;
  if (physFlagsB & 0x04) return;
  for (int32_t i = 0; i < 2; ++i) {
    if (!(compression[i] < 1.0f && compression[i] < remembered[i])) continue;
    // Only things that can move are remembered as ground, with the contact's offset from their
    // position. When both wheels qualify, the rear one is handled last and its surface stays.
    if (other->IsVehicle() || other->IsObject()) {
      SetEntitySafeReference(&groundEntity[i], other);
      groundEntityOffset[i] = wheelContact[i].point - other->GetPosition();
    }
    surface = wheelContact[i].surfaceB;
  }
}

void CBike::PlayImpactSound(const CEntity* other, const CColContact& contact) {
  const float v = distanceMoved;
  if (v <= 0.03f) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The quarter second is shared by all bikes. The unsigned subtraction stays right when the clock
  // wraps round.
  const bool recent = now - sLastImpactSoundTime < 250;
  if (rider) {
    if (other->IsPed() || recent) return;
    const uint8_t s = contact.surfaceB;
    // These three surfaces make no sound under a rider, yet they restart the interval and so hold
    // back the next impact sound too.
    if (s == 8 || s == 35 || s == 56) {
      sLastImpactSoundTime = now;
      return;
    }
    svc::Audio().PlaySoundAt(v <= 0.5f ? "Bike_Hit" : "Bike_Crash", GetPosition());
  } else {
    if (recent) return;
    svc::Audio().PlaySoundAt("Bike_Crash", GetPosition());
  }
  sLastImpactSoundTime = now;
}

void CBike::ProcessCrashTest() {
  if (mass <= 0.0f) return;
  // The impulse is scaled by mass, so a light bike throws its rider sooner. At mass 200 an impulse
  // of 50 gives 200, or 130 for the player; hit level and head-on the weight is 0.6, and 78 is
  // over the limit of 50. An impulse of 20 gives 31.2 and the player stays on.
  float x = lastImpactImpulse * 800.0f / mass;
  if (GetStatus() == kStatusPlayer)
    x *= 0.65f;
  else if (createdBy == kCreatedByMission)
    x *= 0.4f;
  if (!(flags1 & kVehFlags1CanBeDamaged)) return;
  if ((bikeFlags & kBikeOnStand) && lastImpactImpulse > 13.0f)
    bikeFlags &= static_cast<uint8_t>(~kBikeOnStand);
  CPed* r = GetDriver();
  if (!r || !r->IsInThisVehicle(this) || x <= 10.0f) return;
  const CMatrix& m = GetMatrix();
  const CVector& n = lastImpactDirection;
  const float a = std::fabs(DotProduct(n, m.forward));
  // Counts only when the impact runs along the bike and is also nearly vertical, as when it lands
  // on its nose or tail. At 0.9 the factor f rises from 0.6 to 6.27.
  const float g = (a > 0.85f && n.z >= 0.85f) ? n.z : 0.0f;
  const float f = a > 0.85f ? 7.0f * g * g + 0.6f : 0.6f;
  const float u = DotProduct(n, m.up);
  // A push against the bike's up direction weighs 1.5, one along it only 0.05, so ordinary
  // landings on the wheels hardly count.
  const float weight = f * a + 0.45f * std::fabs(DotProduct(n, m.right)) +
                       0.05f * std::max(u, 0.0f) - 1.5f * std::min(u, 0.0f);
  if (x * weight > 50.0f) {
    CColContact c;
    c.point = GetPosition() - CVector(0.0f, 0.0f, 1.0f);
    KnockOffRider(-5, c, r);
  }
}

void CBike::CheckTippedOver(const CColContact& contact) {
  CPed* r = GetDriver();
  if (!r) return;
  // Speed buys tolerance: at rest the rider falls at an up.z of 0.1, at a speed of 0.5 only at
  // -0.15, and never before -0.3 however fast the bike goes.
  if (GetMatrix().up.z <= 0.1f - std::min(moveSpeed.MagnitudeSqr(), 0.4f))
    KnockOffRider(-3, contact, r);
}

// The reason travels as the weapon number: -3 for tipping over, -5 for the crash test, -6 for a
// crash. Only -5 looks at the last impact entity and takes a car's own damage value. True means
// the damage was handed to the ped, not that he has left the seat.
bool CBike::KnockOffRider(int32_t reason, const CColContact& contact, CPed* ped) {
  if (GetVehicleType() == kTypePoliceBike || !ped) return false;
  PedHitArgs hit;
  hit.damage = 0.01f;
  hit.weapon = reason;
  hit.point = &contact.point;
  if (reason == -5 && lastImpactEntity && lastImpactEntity->IsVehicle()) {
    const CVehicle* car = static_cast<const CVehicle*>(lastImpactEntity);
    if (car->vehicleKind == kVehicleKindCar && car->handling) hit.damage = car->handling->value33;
  }
  if (reason == -6) hit.nodeName = "bikecrash";
  ped->ApplyDamage(hit);
  return true;
}

void CBike::KnockOffRiderByCrash(const CColContact& contact) {
  if (CPed* r = GetDriver()) KnockOffRider(-6, contact, r);
}

// Finds the other rider whether the contact was with his bike or with the ped himself.
void CBike::KnockOffRiderOfHitEntity(const CColContact& contact) {
  CEntity* e = contact.entity;
  if (!e) return;
  if (e->IsVehicle() && static_cast<CVehicle*>(e)->vehicleKind == kVehicleKindBike) {
    CBike* other = static_cast<CBike*>(e);
    if (CPed* r = other->GetDriver()) other->KnockOffRider(-6, contact, r);
  } else if (e->IsPed()) {
    CEntity* v = static_cast<CPed*>(e)->vehicle;
    if (v && v->IsVehicle() && static_cast<CVehicle*>(v)->vehicleKind == kVehicleKindBike)
      static_cast<CBike*>(v)->KnockOffRiderByCrash(contact);
  }
}

void CBike::ProcessImpactReaction(const CVector& velocity, const CColContact& c, bool ownPass) {
  CEntity* e = c.entity;
  if (!e) return;
  if (e->IsDestructible() && GetSmashStrength() > e->GetDestructionThreshold()) return;
  CVector r = velocity;
  if (e->IsVehicle() || e->IsPed() || e->IsA(CPhysical::TypeId()))
    r -= static_cast<CPhysical*>(e)->moveSpeed;
  // The speed relative to the struck entity along the contact normal; negative while the two are
  // closing.
  const float t = DotProduct(r, c.normal);
  const float S = gBikeButes.ShoveSpeed;
  CPed* p = e->IsPed() ? static_cast<CPed*>(e) : nullptr;
  CPed* rider = GetDriver();
  const bool playerRides = rider && GetStatus() == kStatusPlayer;
  const auto runOver = [&](float amount) {
    if (p->IsHitTreePlaying()) return;
    PedHitArgs hit;
    hit.damage = amount;
    hit.attacker = rider;
    hit.weapon = -5;
    hit.point = &c.point;
    CVector fwd;
    p->GetForward(fwd);
    hit.nodeName =
        DotProduct(c.point - p->GetPosition(), fwd) > 0.0f ? "carrunover" : "bikerunover";
    p->ApplyDamage(hit);
  };
  // The bike's own ped is left out even when he is not counted as inside a vehicle.
  const bool pedFree = p && !p->IsInVehicle() && !(p->vehicle == this);
  bool struck = false;
  if (t < -S) {
    if (ownPass || playerRides) {
      if (!p) KnockOffRiderByCrash(c);
      KnockOffRiderOfHitEntity(c);
    }
    if (pedFree) {
      runOver(20.0f);
      struck = true;
    }
  } else {
    const bool moving = moveSpeed.Magnitude() > 0.001f || std::fabs(gasPedal) > 0.001f;
    // With ShoveSpeed at 0.2, a closing speed above 0.2 was dealt with above. Here the player's
    // bike runs a ped over for 12 above 0.14 and merely shoves him below that. Other bikes do
    // nothing until 0.18, so they never shove.
    if (pedFree && moving && (t < -0.9f * S || (playerRides && t < 0.0f))) {
      struck = true;
      if (t < -0.7f * S) {
        runOver(12.0f);
      } else if (!p->IsHitTreePlaying()) {
        const CVector& pp = p->GetPosition();
        // The push leads from a point ahead of the bike, a fifth of the distance to the ped,
        // towards the ped. One standing off to the side is thereby pushed further sideways than a
        // line from the bike's centre would push him.
        const CVector push =
            pp - (GetPosition() + (0.2f * (pp - GetPosition()).Magnitude()) * GetMatrix().forward);
        PedHitArgs hit;
        hit.attacker = rider;
        hit.weapon = -5;
        hit.push = &push;
        hit.nodeName = "BUMPSHOVE";
        p->ApplyDamage(hit);
      }
    }
  }
  if (struck) SoundPedStrike(p);
  if (playerRides) {
    // The rumble grows with the square of the speed; its integer wraps as the pad's byte does.
    const int8_t level =
        static_cast<int8_t>(static_cast<int32_t>(200.0f * moveSpeed.MagnitudeSqr()));
    StartPadVibration(0, 75, static_cast<int16_t>(25 * level), true);
  }
}

void CBike::SoundPedStrike(CPed* struck) {
  // One cry and one knock a second for all bikes, however many peds they strike.
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Zero stands for no strike yet, so the first one is heard even within the first second of the
  // clock.
  if (sLastPedStrikeTime != 0 && now - sLastPedStrikeTime < kPedStrikeInterval) return;
  sLastPedStrikeTime = now;
  svc::Audio().PlaySoundAt("Bike_Hit", GetPosition());
  cSNDSpeechManager::Get().RequestSpeechEvent(struck, nullptr, kSpeechStruckByVehicle);
}

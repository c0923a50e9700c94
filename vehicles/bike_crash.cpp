// What happens to a bike when it touches something: the pass that moves it, the crash rules that
// throw its rider, and what it does to a ped it strikes.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_damage.h"
#include "vehicles/bike.h"
#include "world/entities/safe_ref.h"

namespace {
constexpr int32_t kTypePoliceBike = 3;
}  // namespace

void CBike::ProcessCollision(int32_t /*pass*/) {
  if (collisionPartner && partnerRepeats > 0) --partnerRepeats;
  if (GetFlag(kEfStatic) || (bikeFlags & kBikePadlocked)) {
    distanceMoved = 0.0f;
  } else if (GetStatus() == kStatusAIRoads) {
    UpdateSectorLists();
    distanceMoved = 0.0f;
  } else {
    const CVector before = GetPosition();
    ApplyMoveSpeed();
    ApplyTurnSpeed();
    LimitSpeed();
    distanceMoved = (GetPosition() - before).Magnitude();
    UpdateSectorLists();
  }
  if (partnerRepeats <= 0) SetEntitySafeReference(&collisionPartner, nullptr);
}

void CBike::ProcessCrashTest() {
  if (mass <= 0.0f) return;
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
  const float g = (a > 0.85f && n.z >= 0.85f) ? n.z : 0.0f;
  const float f = a > 0.85f ? 7.0f * g * g + 0.6f : 0.6f;
  const float u = DotProduct(n, m.up);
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
  if (GetMatrix().up.z <= 0.1f - std::min(moveSpeed.MagnitudeSqr(), 0.4f))
    KnockOffRider(-3, contact, r);
}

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
  const float t = DotProduct(r, c.normal);
  const float S = gBikeButes.ShoveSpeed;
  CPed* p = e->IsPed() ? static_cast<CPed*>(e) : nullptr;
  CPed* rider = GetDriver();
  const bool playerRides = rider && GetStatus() == kStatusPlayer;
  const auto runOver = [&](float amount) {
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
  const bool pedFree = p && !p->IsInVehicle() && !(p->vehicle == this);
  if (t < -S) {
    if (ownPass || playerRides) {
      if (!p) KnockOffRiderByCrash(c);
      KnockOffRiderOfHitEntity(c);
    }
    if (pedFree) runOver(20.0f);
    return;
  }
  const bool moving = moveSpeed.Magnitude() > 0.001f || std::fabs(gasPedal) > 0.001f;
  if (pedFree && moving && (t < -0.9f * S || (playerRides && t < 0.0f))) {
    if (t < -0.7f * S) {
      runOver(12.0f);
    } else {
      const CVector& pp = p->GetPosition();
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

#include "acttree/controller/ranged_combat_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/projectile_facts.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"

namespace {
using cond::PositionOf;
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kCrouchFlag = 2;  // selects the crouching collision model
constexpr uint32_t kFleeFlags = 20;
constexpr float kFleeSpeed = 1.5f;
constexpr float kFleeArrival = 1.0f;
constexpr float kFleeFar = 20.0f;
// A delay from a file is cut at a day, so the next event cannot wrap.
constexpr double kMaxDelayMs = 86400000.0;

float DrawFraction() { return static_cast<float>(plat::CRand()) / 32767.0f; }

// Seconds times the factor in whole milliseconds; negative or NaN is 0.
uint32_t DelayMs(float seconds, float factor) {
  const double ms = static_cast<double>(seconds) * 1000.0 * factor;
  if (!(ms > 0.0)) return 0;
  return static_cast<uint32_t>(ms < kMaxDelayMs ? ms : kMaxDelayMs);
}

bool Plays(CPed* ped, const char* name) {
  ActionController* c = ped ? svc::Peds().PedController(ped, 0) : nullptr;
  return c && c->IsPlaying(ComputeNameHash(name), true, true);
}

void Press(CPed* ped, int32_t slot, int32_t kind) {
  if (PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr)
    r->SetActionRequest(slot, kind, 0.0f);
}

void SetCrouch(CPed* ped, bool on) {
  if (PedConditionFacts* f = cond::FactsOf(ped)) f->PedFlags[kCrouchFlag] = on ? 1 : 0;
}

void Store(ObjectImage& i, size_t off, const CVector& v) {
  const auto o = static_cast<uint32_t>(off);
  i.Set<float>(o, v.x);
  i.Set<float>(o + 4, v.y);
  i.Set<float>(o + 8, v.z);
}

CVector Load(const ObjectImage& i, size_t off) {
  const auto o = static_cast<uint32_t>(off);
  return CVector(i.Get<float>(o), i.Get<float>(o + 4), i.Get<float>(o + 8));
}
}  // namespace

int32_t HalfRateChargeModel() { return -1; }

// --- RangedWeaponFire ---------------------------------------------------------------------

using FireImg = RangedWeaponFireTrackImage;

RangedWeaponFireTrack::RangedWeaponFireTrack() : PedDecisionTrack(sizeof(FireImg), 1) {
  Image().Set<int32_t>(offsetof(FireImg, shots), 1);
  Image().Set<int32_t>(offsetof(FireImg, fireSlot), kDefaultFireSlot);
}

bool RangedWeaponFireTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  ObjectImage& i = Image();
  const uint32_t now = cond::NowMs();
  const float f = i.Get<uint8_t>(offsetof(FireImg, randomFirst)) ? DrawFraction() : 1.0f;
  i.Set<uint32_t>(offsetof(FireImg, nextEventMs),
                  now + DelayMs(i.Get<float>(offsetof(FireImg, firstDelay)), f));
  i.Set<uint8_t>(offsetof(FireImg, holding), 0);
  i.Set<uint8_t>(offsetof(FireImg, released), 0);
  i.Set<int32_t>(offsetof(FireImg, shotsLeft), i.Get<int32_t>(offsetof(FireImg, shots)));
  CPed* ped = Ped();
  i.Set<uint8_t>(offsetof(FireImg, savedStationary), ped ? svc::Peds().StationaryFlag(ped) : 0);
  if (ped && svc::Peds().PedVehicle(ped)) svc::Peds().SetStationary(ped, true);
  return true;
}

bool RangedWeaponFireTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped || Plays(ped, "HitTree")) return false;
  ObjectImage& i = Image();
  const int32_t slot = i.Get<int32_t>(offsetof(FireImg, fireSlot));
  const uint32_t now = cond::NowMs();
  const uint32_t next = i.Get<uint32_t>(offsetof(FireImg, nextEventMs));
  CPed* target = cond::PedOf(svc::Peds().TargetEntity(ped));
  const bool threatened = target && svc::AI().IsThreatenedBy(ped, target);
  const bool holding = i.Get<uint8_t>(offsetof(FireImg, holding)) != 0;
  if (now >= next && !holding) {
    Press(ped, slot, kHeld);
    i.Set<uint8_t>(offsetof(FireImg, holding), 1);
    i.Set<uint8_t>(offsetof(FireImg, released), 0);
    const float f = i.Get<uint8_t>(offsetof(FireImg, randomHold)) ? DrawFraction() : 1.0f;
    i.Set<uint32_t>(offsetof(FireImg, nextEventMs),
                    now + DelayMs(i.Get<float>(offsetof(FireImg, holdTime)), f));
    return true;
  }
  // Only a held button is let go: between shots there is nothing to release.
  int32_t left = i.Get<int32_t>(offsetof(FireImg, shotsLeft));
  if (holding && left > 0 && !i.Get<uint8_t>(offsetof(FireImg, released)) &&
      (now > next || threatened)) {
    Press(ped, slot, kReleased);
    svc::Peds().SetLastAttackTime(ped, now);
    i.Set<int32_t>(offsetof(FireImg, shotsLeft), --left);
    i.Set<uint8_t>(offsetof(FireImg, released), 1);
    if (left > 0) {
      i.Set<uint8_t>(offsetof(FireImg, holding), 0);
      i.Set<uint8_t>(offsetof(FireImg, released), 0);
    }
    const float f = i.Get<uint8_t>(offsetof(FireImg, randomPause)) ? DrawFraction() : 1.0f;
    i.Set<uint32_t>(offsetof(FireImg, nextEventMs),
                    now + DelayMs(i.Get<float>(offsetof(FireImg, pause)), f));
    return true;
  }
  return now <= next;
}

bool RangedWeaponFireTrack::End() {
  if (CPed* ped = Ped()) {
    Press(ped, Image().Get<int32_t>(offsetof(FireImg, fireSlot)), kReleased);
    svc::Peds().SetStationary(ped, Image().Get<uint8_t>(offsetof(FireImg, savedStationary)) != 0);
  }
  return true;
}

// --- EvadeGrenade --------------------------------------------------------------------------

using GrenadeImg = EvadeGrenadeTrackImage;

EvadeGrenadeTrack::EvadeGrenadeTrack() : PedDecisionTrack(sizeof(GrenadeImg), 1) {
  Image().Set<uint8_t>(offsetof(GrenadeImg, crouchWhenStuck), 1);
}

bool EvadeGrenadeTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  // A replayed node looks afresh.
  Image().Set<uint8_t>(offsetof(GrenadeImg, known), 0);
  m_timer.Reset();
  Image().Set<uint8_t>(offsetof(GrenadeImg, firstUpdate), 1);
  Image().Set<float>(offsetof(GrenadeImg, extraFlee), DrawFraction() * 1.5f + 0.5f);
  return true;
}

bool EvadeGrenadeTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  ObjectImage& i = Image();
  const bool first = i.Get<uint8_t>(offsetof(GrenadeImg, firstUpdate)) != 0;
  ConditionProjectileFacts found;
  if (first && svc::Weapons().DetectGrenade(ped, &found)) {
    Store(i, offsetof(GrenadeImg, position), found.position);
    i.Set<float>(offsetof(GrenadeImg, blastRadius), found.blastRadius);
    i.Set<uint8_t>(offsetof(GrenadeImg, known), 1);
    m_timer.StartRandomSeconds(0.1f, 0.3f);
  }
  const bool known = i.Get<uint8_t>(offsetof(GrenadeImg, known)) != 0;
  bool moved = false;
  if (known) {
    const CVector at = Load(i, offsetof(GrenadeImg, position));
    const float near = i.Get<float>(offsetof(GrenadeImg, extraFlee)) +
                       i.Get<float>(offsetof(GrenadeImg, blastRadius));
    moved = svc::Peds().MoveAwayFrom(ped, at, first, kFleeFlags, kFleeSpeed, kFleeArrival, near,
                                     kFleeFar);
  }
  i.Set<uint8_t>(offsetof(GrenadeImg, firstUpdate), 0);
  if (i.Get<uint8_t>(offsetof(GrenadeImg, crouchWhenStuck))) SetCrouch(ped, known && !moved);
  return m_timer.IsRunning();
}

bool EvadeGrenadeTrack::End() {
  if (CPed* ped = Ped(); ped && Image().Get<uint8_t>(offsetof(GrenadeImg, crouchWhenStuck)))
    SetCrouch(ped, false);
  return true;
}

// --- EvadeProjectile -----------------------------------------------------------------------

using DodgeImg = EvadeProjectileTrackImage;

EvadeProjectileTrack::EvadeProjectileTrack() : PedDecisionTrack(sizeof(DodgeImg), 1) {
  Image().Set<uint8_t>(offsetof(DodgeImg, crouchWhenStuck), 1);
}

bool EvadeProjectileTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint8_t>(offsetof(DodgeImg, known), 0);
  m_timer.Reset();
  Image().Set<uint8_t>(offsetof(DodgeImg, firstUpdate), 1);
  Image().Set<float>(offsetof(DodgeImg, drawn), DrawFraction() * 1.5f + 0.5f);
  return true;
}

bool EvadeProjectileTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  ObjectImage& i = Image();
  const CVector me = PositionOf(cond::EntityOf(ped));
  ConditionProjectileFacts found;
  if (svc::Weapons().FindIncomingProjectile(ped, &found)) {
    const CVector dir = cond::Unit2D(found.velocity);
    if (dir.MagnitudeSqr() > 0.0f) {
      Store(i, offsetof(DodgeImg, position), found.position);
      Store(i, offsetof(DodgeImg, direction), dir);
      const CVector toMe = me - found.position;
      Store(i, offsetof(DodgeImg, nearest),
            found.position + dir * (toMe.x * dir.x + toMe.y * dir.y));
      i.Set<uint8_t>(offsetof(DodgeImg, known), 1);
      m_timer.StartRandomSeconds(0.5f, 1.0f);
    }
  }
  const bool known = i.Get<uint8_t>(offsetof(DodgeImg, known)) != 0;
  bool dodging = false;
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (known && r && cond::Distance2D(me, Load(i, offsetof(DodgeImg, nearest))) <= kDodgeReach) {
    const CVector d = Load(i, offsetof(DodgeImg, direction));
    CVector side(-d.y, d.x, 0.0f);
    const CVector fromShot = me - Load(i, offsetof(DodgeImg, position));
    if (fromShot.x * side.x + fromShot.y * side.y < 0.0f) side = side * -1.0f;
    r->IntentionDirection[0] = side.x;
    r->IntentionDirection[1] = side.y;
    r->IntentionDirection[2] = 0.0f;
    r->IntentionSpeed = 1.0f;
    dodging = true;
  } else {
    svc::Peds().StopMoving(ped);
  }
  i.Set<uint8_t>(offsetof(DodgeImg, firstUpdate), 0);
  if (i.Get<uint8_t>(offsetof(DodgeImg, crouchWhenStuck))) SetCrouch(ped, known && !dodging);
  return m_timer.IsRunning();
}

bool EvadeProjectileTrack::End() {
  if (CPed* ped = Ped(); ped && Image().Get<uint8_t>(offsetof(DodgeImg, crouchWhenStuck)))
    SetCrouch(ped, false);
  return true;
}

// --- EquipRangedWeapon, WeaponIncrementCharge ----------------------------------------------

EquipRangedWeaponTrack::EquipRangedWeaponTrack() : PedDecisionTrack(sizeof(ContextTrackImage), 0) {}

bool EquipRangedWeaponTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  if (CPed* ped = Ped()) svc::AI().ChooseRangedWeapon(ped);
  return false;
}

WeaponIncrementChargeTrack::WeaponIncrementChargeTrack()
    : PedDecisionTrack(sizeof(ContextTrackImage), 0) {}

bool WeaponIncrementChargeTrack::Update(float dt) {
  CPed* ped = Ped();
  HeldWeaponFacts held;
  if (!ped || !std::isfinite(dt) || dt <= 0.0f || !svc::Weapons().HeldWeapon(ped, &held))
    return true;
  const float rate = held.model == HalfRateChargeModel() ? 0.5f : 1.0f;
  svc::Weapons().SetHeldWeaponCharge(ped, held.charge + dt * rate);
  return true;
}

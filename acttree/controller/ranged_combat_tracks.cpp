/*
 * Runs ped behaviours for ranged fights: timed bursts of fire, fighting from cover, dodging
 * grenades and shots, choosing a weapon and building up its charge. The longer-running tracks keep
 * settings and progress in a byte image addressed by field offset, with timers beside it, and
 * their Start resets the progress so that a node can be replayed. They act through button
 * requests, crouch and strafe settings and movement orders. The cover track is a state machine:
 * Refresh rereads the situation, GivesUp may abandon it, and SetSubState performs whatever
 * entering a state requires. It also counts itself on its threat, and that count must be given
 * back.
 */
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
constexpr int32_t kPressed = 1;
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kCrouchFlag = 2;  // selects the crouching collision model
constexpr uint32_t kFleeFlags = 20;
constexpr float kFleeSpeed = 1.5f;
constexpr float kFleeArrival = 1.0f;
constexpr float kFleeFar = 20.0f;
// A delay from a file is cut at a day, so the next event cannot wrap.
constexpr double kMaxDelayMs = 86400000.0;

// A draw of 0 gives 0 and one of 32767 gives 1, so both ends can occur.
float DrawFraction() { return static_cast<float>(plat::CRand()) / 32767.0f; }

// Seconds times the factor in whole milliseconds; negative or NaN is 0.
uint32_t DelayMs(float seconds, float factor) {
  const double ms = static_cast<double>(seconds) * 1000.0 * factor;
  // Written as "not greater" because every ordered comparison with NaN is false, which sends NaN
  // here too. For ordinary input, 1.5 seconds with a factor of 0.5 gives 750.
  if (!(ms > 0.0)) return 0;
  return static_cast<uint32_t>(ms < kMaxDelayMs ? ms : kMaxDelayMs);
}

// A missing ped or controller counts as not playing.
bool Plays(CPed* ped, const char* name) {
  ActionController* c = ped ? svc::Peds().PedController(ped, 0) : nullptr;
  return c && c->IsPlaying(ComputeNameHash(name), true, true);
}

// Sends any of the three request kinds, so it is also how a button is let go. Without a ped or its
// requests it does nothing.
void Press(CPed* ped, int32_t slot, int32_t kind) {
  if (PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr)
    r->SetActionRequest(slot, kind, 0.0f);
}

void SetCrouch(CPed* ped, bool on) {
  if (PedConditionFacts* f = cond::FactsOf(ped)) f->PedFlags[kCrouchFlag] = on ? 1 : 0;
}

// Lays the vector out as three consecutive floats, 4 bytes apart, and Load must read the same
// layout.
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

// Turns the first delay into an absolute time and refills the shot count, so a replay begins a
// full burst. With a random first delay, 2 seconds and a draw of 0.25 wait 500 ms.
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
  // Saved before the flag is forced on for a ped in a vehicle, so that End can put the old value
  // back.
  i.Set<uint8_t>(offsetof(FireImg, savedStationary), ped ? svc::Peds().StationaryFlag(ped) : 0);
  if (ped && svc::Peds().PedVehicle(ped)) svc::Peds().SetStationary(ped, true);
  return true;
}

// Cycles through hold, release and pause. One stored time, nextEventMs, serves all three in turn:
// when to press, when to let go, and when the pause is over. The holding and released flags tell
// which of them it currently means.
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
  // Returns at once after pressing, so press and release never fall in the same update.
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
  // The button is let go when the hold time has passed, or earlier if the target threatens the
  // ped.
  if (holding && left > 0 && !i.Get<uint8_t>(offsetof(FireImg, released)) &&
      (now > next || threatened)) {
    Press(ped, slot, kReleased);
    svc::Peds().SetLastAttackTime(ped, now);
    i.Set<int32_t>(offsetof(FireImg, shotsLeft), --left);
    i.Set<uint8_t>(offsetof(FireImg, released), 1);
    // With shots left, both flags are cleared and the next event presses again. After the last
    // shot they stay set, so neither branch can run and the track only waits out the final pause.
    if (left > 0) {
      i.Set<uint8_t>(offsetof(FireImg, holding), 0);
      i.Set<uint8_t>(offsetof(FireImg, released), 0);
    }
    const float f = i.Get<uint8_t>(offsetof(FireImg, randomPause)) ? DrawFraction() : 1.0f;
    i.Set<uint32_t>(offsetof(FireImg, nextEventMs),
                    now + DelayMs(i.Get<float>(offsetof(FireImg, pause)), f));
    return true;
  }
  // With nothing to press or release, the track lasts until the stored time has passed.
  return now <= next;
}

// The release is sent whatever the phase, because a hit can end the track in mid-hold and would
// otherwise leave the button down.
bool RangedWeaponFireTrack::End() {
  if (CPed* ped = Ped()) {
    Press(ped, Image().Get<int32_t>(offsetof(FireImg, fireSlot)), kReleased);
    svc::Peds().SetStationary(ped, Image().Get<uint8_t>(offsetof(FireImg, savedStationary)) != 0);
  }
  return true;
}

// --- ProjectileCover ----------------------------------------------------------------------

using CoverImg = ProjectileCoverTrackImage;

namespace {
// The ranged fire button, let go as the ped moves to cover or leaves it.
constexpr int32_t kRangedFireSlot = 8;
constexpr float kFiringReached = 0.5f;
constexpr uint32_t kCoverMoveFlags = 0x11C;
constexpr float kCoverSpeed = 0.7f;
constexpr float kCoverArrival = 0.5f;
constexpr float kStrafeNearCover = 1.5f;
// Wider than the 0.5 at which cover counts as reached, so a ped nudged to 0.7 stays hidden instead
// of flipping between hiding and walking.
constexpr float kLeftCover = 1.0f;
constexpr float kStepOutSpeed = 1.0f;
// Tighter than kFiringReached, so the ped passes the 0.5 test before this movement order would
// count as complete.
constexpr float kStepOutArrival = 0.25f;
constexpr float kFocusRise = 1.5f;
constexpr int32_t kAttackLineOption = 0;

CVector FromFloats(const float* f) { return CVector(f[0], f[1], f[2]); }
void ToFloats(float* f, const CVector& v) {
  f[0] = v.x;
  f[1] = v.y;
  f[2] = v.z;
}

// Leaves an idle button alone, so no release request is made without a press or hold before it.
void ReleaseIfActive(CPed* ped, int32_t slot) {
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  const ActionRequestSlot* s = r ? r->GetActionRequest(slot) : nullptr;
  if (s && (s->flags & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)))
    r->SetActionRequest(slot, kReleased, 0.0f);
}

void Pose(CPed* ped, bool strafe, bool crouch) {
  svc::Peds().SetStrafing(ped, strafe);
  SetCrouch(ped, crouch);
}
}  // namespace

ProjectileCoverTrack::ProjectileCoverTrack() : PedDecisionTrack(sizeof(CoverImg), 1) {
  Image().Set<int32_t>(offsetof(CoverImg, fireSlot), kDefaultFireSlot);
}

// Gives the count back even if the track is destroyed without End having run.
ProjectileCoverTrack::~ProjectileCoverTrack() { ReleaseThreat(); }

int32_t ProjectileCoverTrack::State() const {
  return Image().Get<int32_t>(offsetof(CoverImg, subState));
}

// Undoes the single +1 made in Refresh. Clearing the reference makes a repeated call harmless,
// which matters because Start, End and the destructor all call this.
void ProjectileCoverTrack::ReleaseThreat() {
  if (CPed* old = cond::PedOf(m_threatRef.Get())) svc::AI().AddCoverTaker(old, -1);
  m_threatRef.Set(nullptr);
}

// Drops a point that is no longer listed before using it. A new search is made when there is no
// point or the 5 to 10 second timer has expired. If the search finds nothing, a point still listed
// is kept.
bool ProjectileCoverTrack::PickCoverPoint(CPed* ped) {
  if (m_point && !svc::AI().IsCoverListed(m_point)) m_point = nullptr;
  if (!m_point || m_repick.HasExpired()) {
    if (const void* found = svc::AI().FindCoverFor(ped)) {
      m_point = found;
      m_repick.StartRandomSeconds(5.0f, 10.0f);
    }
  }
  return m_point && svc::AI().UseCoverPoint(m_point, ped, &m_cover);
}

// Brings the threat, cover facts and derived flags up to date. It has to succeed before any state
// logic runs, since that logic reads m_threat and m_cover; false means there is no usable cover
// order.
bool ProjectileCoverTrack::Refresh() {
  CPed* ped = Ped();
  if (!ped) return false;
  svc::Peds().AcquireTarget(ped);
  m_threat = svc::Peds().TargetEntity(ped);
  // When the target changes, the old threat's count is given back before the new one is counted. A
  // threat that is not a ped is not remembered, so there is nothing to give back for it.
  if (m_threat != m_threatRef.Get()) {
    ReleaseThreat();
    if (CPed* t = cond::PedOf(m_threat)) {
      svc::AI().AddCoverTaker(t, 1);
      m_threatRef.Set(m_threat);
    }
  }
  ObjectImage& img = Image();
  const CVector me = PositionOf(cond::EntityOf(ped));
  // Fighting in place makes the ped's own position both cover and firing point, so the distance
  // tests for arriving pass at once.
  if (img.Get<uint8_t>(offsetof(CoverImg, inPlace))) {
    m_cover = CoverFacts();
    svc::AI().DefaultCoverSettings(&m_cover);
    ToFloats(m_cover.cover, me);
    ToFloats(m_cover.firing, me);
  } else {
    switch (svc::AI().CurrentCoverOrder(ped, &m_cover)) {
      case CoverOrderSource::kPointList:
        break;
      case CoverOrderSource::kCoverPoint:
        if (!PickCoverPoint(ped)) return false;
        break;
      default:
        return false;
    }
  }
  img.Set<int32_t>(offsetof(CoverImg, coverKind), m_cover.kind);
  const CVector cover = FromFloats(m_cover.cover);
  const CVector firing = FromFloats(m_cover.firing);
  Store(img, offsetof(CoverImg, coverAt), cover);
  Store(img, offsetof(CoverImg, firingAt), firing);
  const CVector focus = firing + CVector(0.0f, 0.0f, kFocusRise);
  svc::AI().SetCoverFocusPoint(ped, &focus);
  const bool noHiding = m_cover.minHide <= 0.0f && m_cover.maxHide <= 0.0f;
  // Measured from the cover point, not from the ped, so a threat beside the cover counts even
  // while the ped is still on its way.
  const bool threatClose =
      m_threat && cond::Distance3D(PositionOf(m_threat), cover) <= m_cover.threatRadius;
  // Set when hiding makes no sense. It cuts short both the hiding and the firing state.
  img.Set<uint8_t>(offsetof(CoverImg, leaveAtOnce), noHiding || threatClose ? 1 : 0);
  if (svc::Weapons().IsArmed(ped))
    img.Set<uint8_t>(offsetof(CoverImg, armedRanged), svc::Weapons().WeaponRange(ped) != 0.0f);
  svc::Peds().ClaimSpot(ped, firing);
  return true;
}

// Enters a state, restarts its timer and sends its button request. States with nothing to wait for
// are passed through within the same call: with a threat, no hiding time and a cover kind other
// than 1, kHide leads through kStepOut to kAimDelay.
void ProjectileCoverTrack::SetSubState(int32_t state) {
  ObjectImage& img = Image();
  CPed* ped = Ped();
  const int32_t fire = img.Get<int32_t>(offsetof(CoverImg, fireSlot));
  const bool armed = img.Get<uint8_t>(offsetof(CoverImg, armedRanged)) != 0;
  const bool leave = img.Get<uint8_t>(offsetof(CoverImg, leaveAtOnce)) != 0;
  const bool noHiding = m_cover.minHide <= 0.0f && m_cover.maxHide <= 0.0f;
  // Every chain of passes settles within a few steps; the bound only guards it.
  for (int32_t step = 0; step < 8; ++step) {
    img.Set<int32_t>(offsetof(CoverImg, subState), state);
    // Stops the previous state's timer, so its remaining time cannot end the new state.
    m_stateTimer.Reset();
    switch (state) {
      case kHide:
        // Without a threat the ped stays hidden. This also ends the chain when kStepOut sends it
        // back here for lack of a target.
        if (!m_threat || (!leave && !noHiding)) {
          m_stateTimer.StartRandomSeconds(m_cover.minHide, m_cover.maxHide);
          return;
        }
        state = kStepOut;
        continue;
      case kStepOut:
        if (!m_threat) {
          state = kHide;
          continue;
        }
        // Kind 1 has to walk to the firing point, so the state waits for Update to see it arrive.
        // Other kinds go on to aim from where they are.
        if (m_cover.kind == 1) return;
        state = kAimDelay;
        continue;
      case kAimDelay:
        m_stateTimer.StartSeconds(m_cover.aimDelay);
        return;
      case kAim:
        m_stateTimer.StartRandomSeconds(0.5f, 1.5f);
        if (armed) Press(ped, fire, kHeld);
        return;
      case kFire:
        m_stateTimer.StartSeconds(m_cover.fireTime);
        // An armed ranged ped has held the button since kAim and shoots by letting go; otherwise a
        // plain press is sent.
        Press(ped, fire, armed ? kReleased : kPressed);
        return;
      default:
        return;
    }
  }
}

bool ProjectileCoverTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  m_point = nullptr;
  m_repick.Reset();
  ReleaseThreat();
  // Refresh may fail after it has already counted the threat, so the count is given back before
  // reporting failure.
  if (!Refresh()) {
    ReleaseThreat();
    return false;
  }
  Pose(Ped(), false, false);
  SetSubState(kGoToCover);
  return true;
}

// Decides whether to leave cover and attack. A ranged weapon is chosen first if none is held, then
// the question is asked again because that choice may have changed the answer. With a threat
// radius of 3 and a threat at 5, a ped with a ranged weapon stays, while one without leaves unless
// noMelee is set.
bool ProjectileCoverTrack::GivesUp(CPed* ped) {
  if (!m_threat) return false;
  if (!svc::AI().HoldsRangedWeapon(ped)) svc::AI().ChooseRangedWeapon(ped);
  if (m_cover.noMelee) return false;
  const float d = cond::Distance3D(PositionOf(m_threat), PositionOf(cond::EntityOf(ped)));
  if (svc::AI().HoldsRangedWeapon(ped) && d > m_cover.threatRadius) return false;
  Pose(ped, false, false);
  ReleaseIfActive(ped, kRangedFireSlot);
  if (m_threat->IsPed()) svc::AI().LeaveCoverToAttack(ped, m_threat);
  return true;
}

// Refresh comes first because both GivesUp and the states use what it reads. The switch then tests
// the current state's exit condition and otherwise keeps up its pose, movement or held button.
bool ProjectileCoverTrack::Update(float) {
  if (!Refresh()) return false;
  CPed* ped = Ped();
  if (GivesUp(ped)) return false;
  const CVector me = PositionOf(cond::EntityOf(ped));
  if (m_threat) svc::Peds().SetMotionDirections(ped, cond::Unit2D(PositionOf(m_threat) - me));
  ObjectImage& img = Image();
  const CVector cover = FromFloats(m_cover.cover);
  const CVector firing = FromFloats(m_cover.firing);
  const bool leave = img.Get<uint8_t>(offsetof(CoverImg, leaveAtOnce)) != 0;
  bool moving = false;
  switch (State()) {
    case kGoToCover: {
      const float x = cond::Distance2D(me, cover);
      if (x <= kCoverArrival) {
        svc::Peds().SetStrafing(ped, false);
        SetSubState(kHide);
        break;
      }
      // Far from cover the ped moves normally; it strafes only over the last 1.5 units.
      Pose(ped, x < kStrafeNearCover, false);
      moving = svc::Peds().MoveTo(ped, cover, kCoverMoveFlags, kCoverSpeed, kCoverArrival);
      ReleaseIfActive(ped, kRangedFireSlot);
      break;
    }
    case kHide:
      if (cond::Distance2D(me, cover) > kLeftCover) {
        SetSubState(kGoToCover);
      } else if (m_threat && leave) {
        SetSubState(kStepOut);
      } else if (m_threat && m_stateTimer.HasExpired()) {
        // A blocked line of attack enters kHide again, which draws a new hiding time before the
        // next attempt.
        SetSubState(svc::AI().IsLineOfAttackClearFrom(ped, firing, m_threat, kAttackLineOption)
                        ? kStepOut
                        : kHide);
      } else {
        Pose(ped, true, m_cover.kind == 0);
      }
      break;
    case kStepOut:
      if (cond::Distance2D(me, firing) <= kFiringReached) {
        SetSubState(kAimDelay);
        break;
      }
      Pose(ped, true, false);
      moving = svc::Peds().MoveTo(ped, firing, kCoverMoveFlags, kStepOutSpeed, kStepOutArrival);
      break;
    case kAimDelay:
      if (m_stateTimer.HasExpired())
        SetSubState(kAim);
      else
        Pose(ped, true, false);
      break;
    case kAim:
      if (m_stateTimer.HasExpired()) {
        SetSubState(kFire);
      } else {
        Pose(ped, true, false);
        // The hold is requested again on each update spent aiming, not just on entering the state.
        if (img.Get<uint8_t>(offsetof(CoverImg, armedRanged)))
          Press(ped, img.Get<int32_t>(offsetof(CoverImg, fireSlot)), kHeld);
      }
      break;
    case kFire:
      // Going to kGoToCover rather than kHide makes a ped that stepped out walk back first; one
      // still within reach of cover hides on the next update.
      if (m_stateTimer.IsRunning() && !leave)
        Pose(ped, true, false);
      else
        SetSubState(kGoToCover);
      break;
    default:
      SetSubState(kGoToCover);
      break;
  }
  img.Set<uint8_t>(offsetof(CoverImg, moving), moving ? 1 : 0);
  return true;
}

// Clears the pose and focus point that the updates kept setting, then gives back the count on the
// threat.
bool ProjectileCoverTrack::End() {
  if (CPed* ped = Ped()) {
    Pose(ped, false, false);
    svc::AI().SetCoverFocusPoint(ped, nullptr);
  }
  ReleaseThreat();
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
  // Extra distance between 0.5 and 2 units: a draw of 0.4 gives 1.1.
  Image().Set<float>(offsetof(GrenadeImg, extraFlee), DrawFraction() * 1.5f + 0.5f);
  return true;
}

// Looks for a grenade on the first update only and then flees from the stored position. If none is
// found, the timer never starts and the track ends after that one update.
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
    // The distance to get clear of is the blast radius plus the drawn extra: a radius of 5 and an
    // extra of 1.1 give 6.1.
    const float near = i.Get<float>(offsetof(GrenadeImg, extraFlee)) +
                       i.Get<float>(offsetof(GrenadeImg, blastRadius));
    moved = svc::Peds().MoveAwayFrom(ped, at, first, kFleeFlags, kFleeSpeed, kFleeArrival, near,
                                     kFleeFar);
  }
  i.Set<uint8_t>(offsetof(GrenadeImg, firstUpdate), 0);
  // Crouching is the fallback for a known grenade when no move away could be made. The flag is
  // written each time, so the ped stands again once it can move.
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

// Searches on each update, unlike the grenade track, and each usable sighting restarts the timer.
// Between sightings the last stored path is used until the timer runs out.
bool EvadeProjectileTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  ObjectImage& i = Image();
  const CVector me = PositionOf(cond::EntityOf(ped));
  ConditionProjectileFacts found;
  if (svc::Weapons().FindIncomingProjectile(ped, &found)) {
    const CVector dir = cond::Unit2D(found.velocity);
    // A projectile with no horizontal direction gives no path to step away from, so it is ignored.
    if (dir.MagnitudeSqr() > 0.0f) {
      Store(i, offsetof(DodgeImg, position), found.position);
      Store(i, offsetof(DodgeImg, direction), dir);
      // Projects the ped onto the shot's path. A shot at (0,0) heading (1,0) with the ped at (5,2)
      // gives a dot product of 5, so the nearest point is (5,0), 2 units away.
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
    // The perpendicular (-y, x) is flipped if it points across the path, so the ped moves further
    // to the side it is already on. For heading (1,0), a ped at (5,2) goes (0,1) and one at (5,-2)
    // goes (0,-1).
    CVector side(-d.y, d.x, 0.0f);
    const CVector fromShot = me - Load(i, offsetof(DodgeImg, position));
    if (fromShot.x * side.x + fromShot.y * side.y < 0.0f) side = side * -1.0f;
    r->IntentionDirection[0] = side.x;
    r->IntentionDirection[1] = side.y;
    r->IntentionDirection[2] = 0.0f;
    r->IntentionSpeed = 1.0f;
    dodging = true;
  } else {
    // Also taken when nothing is known, so an earlier dodge does not carry on by itself.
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

// All the work is done here, and returning false signals that no updates are wanted.
bool EquipRangedWeaponTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  if (CPed* ped = Ped()) svc::AI().ChooseRangedWeapon(ped);
  return false;
}

WeaponIncrementChargeTrack::WeaponIncrementChargeTrack()
    : PedDecisionTrack(sizeof(ContextTrackImage), 0) {}

// Adds elapsed time to the held weapon's charge. A step that is zero, negative or not finite is
// ignored, since a NaN added once would stay in the charge.
bool WeaponIncrementChargeTrack::Update(float dt) {
  CPed* ped = Ped();
  HeldWeaponFacts held;
  if (!ped || !std::isfinite(dt) || dt <= 0.0f || !svc::Weapons().HeldWeapon(ped, &held))
    return true;
  const float rate = held.model == HalfRateChargeModel() ? 0.5f : 1.0f;
  // At the half rate a step of 0.02 adds 0.01. No upper limit is applied here.
  svc::Weapons().SetHeldWeaponCharge(ped, held.charge + dt * rate);
  return true;
}

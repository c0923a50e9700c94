/*
 * Turns a ped and chooses its target, one small track per decision. Start stores the context, and
 * the updates reach the ped through it, so Start has to run first; the two attack rights tracks
 * instead do everything in Start from its argument. Most facing tracks work out a direction and
 * hand it to FaceDirection, which writes the ped's action requests rather than moving the ped
 * itself. The target tracks read one ped's target, leader, focus or senses and write the outcome
 * through the ped and AI services. An update returns true to go on and false once its work is done
 * or can't be done.
 */
#include "acttree/controller/target_facing_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/general_maths.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/pools.h"
#include "world/entities/entity.h"

namespace {
using cond::PositionOf;
using cond::Unit2D;
constexpr float kPlayerTurnSpeedLimit = 0.3f;
constexpr int32_t kPlayerFaction = 13;

// A dot of 0.8 is an angle of about 37 degrees.
constexpr float kDiveFacedDot = 0.8f;
constexpr int32_t kSideEntry = 3;
constexpr float kEntryToleranceRad = 0.0872665f;
constexpr float kLookHeight = 1.5f;
constexpr int32_t kFaceEntityObjective = 4;
constexpr float kObjectiveToleranceRad = 0.3490659f;

// Accepts a null ped, so callers can pass on a missing leader or context ped and test only the
// result.
CPed* TargetPedOf(CPed* ped) { return ped ? cond::PedOf(svc::Peds().TargetEntity(ped)) : nullptr; }
}  // namespace

// --- The base -------------------------------------------------------------------------

PedDecisionTrack::PedDecisionTrack(uint32_t size, uint8_t keepAlive) : Track(size) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, keepAlive);
}

bool PedDecisionTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Null before Start has stored a context and when the context has no ped, so callers check it at
// each use.
CPed* PedDecisionTrack::Ped() const { return m_context ? m_context->Ped : nullptr; }

CVector FaceDirectionTrack::HorizontalForward() const {
  CEntity* e = cond::EntityOf(Ped());
  CVector f;
  if (e) e->GetForward(f);
  f.z = 0.0f;
  // A forward with no flat part can't be normalised and stays zero. Its dot with any direction is
  // then 0, which the thresholds used here read as not facing.
  if (f.MagnitudeSqr() > 0.0f) f.Normalise();
  return f;
}

void FaceDirectionTrack::FaceDirection(const CVector& d, float minDot) {
  CPed* ped = Ped();
  CEntity* e = cond::EntityOf(ped);
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!e || !r) return;
  CVector forward;
  e->GetForward(forward);
  // The full forward is used here, height included. With kFacingDot the ped counts as facing
  // within about 3.6 degrees, and the requests are then left as they were.
  if (DotProduct(forward, d) > minDot) return;
  r->IntentionSpeed = 0.0f;
  const CVector desired(r->IntentionDirection[0], r->IntentionDirection[1],
                        r->IntentionDirection[2]);
  // The intended direction is rewritten only when it is more than about 2.6 degrees off, so small
  // shifts of a moving target don't disturb it. The facing below is written each time.
  if (DotProduct(d, desired) < 0.999f) {
    r->IntentionDirection[0] = d.x;
    r->IntentionDirection[1] = d.y;
    r->IntentionDirection[2] = d.z;
  }
  r->FaceDirection[0] = d.x;
  r->FaceDirection[1] = d.y;
  r->FaceDirection[2] = d.z;
}

// --- Facing -----------------------------------------------------------------------------

FaceTargetTrack::FaceTargetTrack() : FaceDirectionTrack(sizeof(FaceTargetTrackImage), 1) {
  Image().Set<float>(offsetof(FaceTargetTrackImage, tolerance), 20.0f);
  Image().Set<uint8_t>(offsetof(FaceTargetTrackImage, playerNoTurn), 1);
}

bool FaceTargetTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  const ObjectImage& img = Image();
  const int32_t kind = img.Get<int32_t>(offsetof(FaceTargetTrackImage, targetKind));
  // Kind 0 means the ped's current target; other kinds are looked up by the ped service.
  CEntity* e = kind == 0 ? svc::Peds().TargetEntity(ped) : svc::Peds().EntityOfKind(ped, kind);
  if (cond::FactionOf(ped) == kPlayerFaction &&
      img.Get<uint8_t>(offsetof(FaceTargetTrackImage, playerNoTurn))) {
    PedActionRequests* r = svc::Peds().ActionRequests(ped);
    // A player-faction ped already moving faster than the limit isn't turned, as FaceDirection
    // would zero its speed. The track goes on, and because this test precedes the one for a
    // missing entity, it does so even with nothing to face.
    if (r && r->IntentionSpeed > kPlayerTurnSpeedLimit) return true;
  }
  if (!e) return img.Get<uint8_t>(offsetof(FaceTargetTrackImage, keepRunning)) != 0;
  const float offset = img.Get<float>(offsetof(FaceTargetTrackImage, headingOffset));
  // The offset is in degrees and is added to the heading towards the entity: 0 faces it and 180
  // turns the back to it. The sum is wrapped because it can pass the end of the angle range.
  const float h = WrapAngle(GetHeadingFromOrigin(PositionOf(e) - PositionOf(cond::EntityOf(ped))) +
                            offset * kPi / 180.0f);
  const CVector d = HeadingToForward(h);
  if (img.Get<uint8_t>(offsetof(FaceTargetTrackImage, stopWhenFacing))) {
    const float tol = img.Get<float>(offsetof(FaceTargetTrackImage, tolerance));
    // The tolerance becomes a dot threshold: the default 20 degrees gives 1 - sin(20) = about
    // 0.658. The test comes before FaceDirection, so the update that ends the track writes no new
    // request.
    if (DotProduct(HorizontalForward(), d) > 1.0f - std::sin(tol * kPi / 180.0f)) return false;
  }
  FaceDirection(d, kFacingDot);
  return true;
}

FaceHitDirectionTrack::FaceHitDirectionTrack() : FaceDirectionTrack(sizeof(ContextTrackImage), 1) {}

bool FaceHitDirectionTrack::Update(float) {
  const PedActionState* hit = m_context ? m_context->ActionState : nullptr;
  // Without a hit state, or with its flag byte at zero, there is no direction to use and the track
  // ends.
  if (!hit || hit->flagByte == 0) return false;
  const float* s = hit->HitSourcePosition();
  FaceDirection(CVector(-s[0], -s[1], -s[2]), kFacingDot);
  return true;
}

FaceStimulusTrack::FaceStimulusTrack() : FaceDirectionTrack(sizeof(ContextTrackImage), 1) {}

bool FaceStimulusTrack::Update(float) {
  CPed* ped = Ped();
  CVector at;
  if (!ped || !svc::AI().CurrentStimulusPlace(ped, nullptr, &at)) return false;
  const CVector d = Unit2D(at - PositionOf(cond::EntityOf(ped)));
  // A ped standing on the very spot has no direction to turn to; it keeps its requests and the
  // track waits.
  if (d.MagnitudeSqr() > 0.0f) FaceDirection(d, kFacingDot);
  return true;
}

FaceDiveEntityTrack::FaceDiveEntityTrack() : FaceDirectionTrack(sizeof(ContextTrackImage), 1) {}

bool FaceDiveEntityTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* source = ped ? svc::Peds().DamageSourceEntity(ped) : nullptr;
  if (!source) return false;
  const CVector d = Unit2D(PositionOf(source) - PositionOf(cond::EntityOf(ped)));
  if (d.MagnitudeSqr() > 0.0f) FaceDirection(d, kFacingDot);
  // This measures the forward the ped has now, not the one just requested, so the track lasts
  // until the turn has really happened. A zero direction gives a dot of 0 and keeps it running.
  return DotProduct(HorizontalForward(), d) < kDiveFacedDot;
}

FaceVehicleForEntryTrack::FaceVehicleForEntryTrack()
    : PedDecisionTrack(sizeof(FaceVehicleForEntryTrackImage), 1) {}

bool FaceVehicleForEntryTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* me = cond::EntityOf(ped);
  CEntity* car = ped ? svc::Peds().TargetVehicle(ped) : nullptr;
  // Only vehicles of class 0 are handled; another class ends the track before the ped is turned.
  if (!me || !car || svc::Vehicles().VehicleClass(car) != 0) return false;
  const ObjectImage& img = Image();
  const int32_t seat = img.Get<int32_t>(offsetof(FaceVehicleForEntryTrackImage, seat));
  const bool stop = img.Get<uint8_t>(offsetof(FaceVehicleForEntryTrackImage, stopWhenFacing)) != 0;
  float target = car->GetHeading();
  bool faced = false;
  if (svc::Vehicles().SeatEntryKind(car, seat) == kSideEntry) {
    // For a side entry the ped stands at a right angle to the car: seat 2 takes a quarter turn off
    // the car's heading and the other seats add one. Other entry kinds use the car's heading as it
    // is.
    target += seat == 2 ? -kPi * 0.5f : kPi * 0.5f;
    // The difference is held unwrapped, as a turn of 5 degrees.
    faced = std::fabs(me->GetHeading() - target) < kEntryToleranceRad;
  } else {
    CVector carForward, pedForward;
    car->GetForward(carForward);
    me->GetForward(pedForward);
    carForward.z = pedForward.z = 0.0f;
    if (carForward.MagnitudeSqr() > 0.0f) carForward.Normalise();
    if (pedForward.MagnitudeSqr() > 0.0f) pedForward.Normalise();
    faced = DotProduct(carForward, pedForward) > 1.0f - std::cos(kEntryToleranceRad);
  }
  // `faced` was judged before this write, so a turn made here counts only from the next update.
  // The heading is also set on the update that ends the track.
  svc::Peds().SetHeadingNow(me, target);
  return !(stop && faced);
}

LookAroundTrack::LookAroundTrack() : FaceDirectionTrack(sizeof(LookAroundTrackImage), 1) {}

bool LookAroundTrack::Update(float dt) {
  // The glances in order: ahead, then 40 degrees to one side, 15 to the other, 15 and 40, with the
  // sign choosing the side.
  static constexpr float kAngles[5] = {0.0f, -0.6981317f, 0.2617994f, -0.2617994f, 0.6981317f};
  static const struct Turn {
    float c[5], s[5];
    Turn() {
      for (int i = 0; i < 5; ++i) {
        c[i] = std::cos(kAngles[i]);
        s[i] = std::sin(kAngles[i]);
      }
    }
  } turn;
  CPed* ped = Ped();
  if (!ped) return false;
  const size_t at = offsetof(LookAroundTrackImage, elapsed);
  float elapsed = Image().Get<float>(at);
  // A dt that isn't finite is skipped, since adding it would spoil the stored sum for good.
  if (std::isfinite(dt)) elapsed += dt;
  Image().Set<float>(at, elapsed);
  // A negative or huge sum still lands in the table.
  const double whole = std::fmod(std::trunc(static_cast<double>(elapsed)), 5.0);
  // Elapsed 12.4 truncates to 12 and gives index 2. A sum of -1.5 truncates to -1, and adding 5
  // before the second remainder gives 4 instead of a negative index. A result that isn't finite
  // falls back to looking ahead.
  const int i = std::isfinite(whole) ? (static_cast<int>(whole) + 5) % 5 : 0;
  const CVector f = HorizontalForward();
  // Rotates the flat forward about the vertical axis. A forward of (0, 1) with the -40 degree
  // entry becomes about (0.64, 0.77).
  const CVector d(f.x * turn.c[i] - f.y * turn.s[i], f.y * turn.c[i] + f.x * turn.s[i], 0.0f);
  // The point lies at the ped's vision range along the glance, raised by kLookHeight above its
  // position.
  const CVector look = PositionOf(cond::EntityOf(ped)) + d * svc::Peds().VisionRange(ped) +
                       CVector(0.0f, 0.0f, kLookHeight);
  svc::Peds().SetLookAtPoint(ped, look);
  return true;
}

bool LookAroundTrack::End() {
  // The last glance point would otherwise stay set after the track is over.
  if (CPed* ped = Ped()) svc::Peds().SetLookAtPoint(ped, CVector());
  return true;
}

FaceObjectiveTrack::FaceObjectiveTrack() : FaceDirectionTrack(sizeof(ContextTrackImage), 1) {}

bool FaceObjectiveTrack::Update(float) {
  CPed* ped = Ped();
  int32_t kind = -1;
  float heading = 0.0f;
  bool doneWhenFacing = false;
  if (!ped || !svc::AI().FacingObjective(ped, &kind, &heading, &doneWhenFacing)) return false;
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (!r) return false;
  const CVector d = HeadingToForward(heading);
  // Written directly instead of through FaceDirection, so the requests are renewed each update
  // even when the ped already faces the right way.
  r->IntentionDirection[0] = r->FaceDirection[0] = d.x;
  r->IntentionDirection[1] = r->FaceDirection[1] = d.y;
  r->IntentionDirection[2] = r->FaceDirection[2] = d.z;
  r->IntentionSpeed = 0.0f;
  // An objective of this kind that isn't marked as done when facing keeps the track going and is
  // not removed here. Other kinds go on to the test below whatever that mark says.
  if (kind == kFaceEntityObjective && !doneWhenFacing) return true;
  // The threshold is 1 - sin(20 degrees), about 0.658. The objective is removed only once the ped
  // has reached it, so a track cut short leaves it in place.
  if (DotProduct(HorizontalForward(), d) > 1.0f - std::sin(kObjectiveToleranceRad)) {
    svc::AI().RemoveCurrentObjective(ped);
    return false;
  }
  return true;
}

// --- Targets ----------------------------------------------------------------------------

SetTargetTrack::SetTargetTrack() : PedDecisionTrack(sizeof(ContextTrackImage), 1) {}

bool SetTargetTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  // The sensed entity goes to both calls as it is, null included, so attacker and lock are given
  // the same value. Returning false makes this a single step.
  CEntity* e = svc::AI().SensedEntity(ped);
  svc::AI().SetAttacker(ped, e);
  svc::Peds().LockTarget(ped, e);
  return false;
}

TargetPlayerTrack::TargetPlayerTrack() : PedDecisionTrack(sizeof(ContextTrackImage), 0) {}

bool TargetPlayerTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  // Sets the target at once instead of waiting for the first update, which needs the context
  // stored just above. The result is ignored: with a dead player Start still succeeds and the next
  // update ends the track.
  Update(0.0f);
  return true;
}

bool TargetPlayerTrack::Update(float) {
  CPed* ped = Ped();
  CPed* player = svc::Peds().PlayerPed();
  if (!ped || !player || svc::Peds().IsDead(player)) return false;
  // Renewed on each update. When the player dies or is gone the track ends without clearing the
  // target.
  svc::Peds().SetPedTarget(ped, cond::EntityOf(player), 0);
  return true;
}

TargetNearestCarTrack::TargetNearestCarTrack() : PedDecisionTrack(sizeof(ContextTrackImage), 0) {}

bool TargetNearestCarTrack::Update(float) {
  CPed* ped = Ped();
  CPool* pool = CPools::GetVehiclePool();
  if (!ped || !pool) return false;
  const CVector me = PositionOf(cond::EntityOf(ped));
  CEntity* best = nullptr;
  // The largest float, so the first car found beats it.
  float bestD = 3.4028235e38f;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* v = static_cast<CEntity*>(pool->GetAt(i));
    if (!v || svc::Vehicles().VehicleClass(v) != 0) continue;
    const CVector o = v->GetPosition();
    // Squared distance on the ground plane, which ranks cars the same without a root: a car 3
    // across and 4 along scores 25. Height is ignored.
    const float d = (o.x - me.x) * (o.x - me.x) + (o.y - me.y) * (o.y - me.y);
    // The strict comparison lets the car in the lower pool slot win a tie.
    if (d < bestD) {
      bestD = d;
      best = v;
    }
  }
  if (!best) return false;
  svc::Peds().SetPedTarget(ped, best, 0);
  return true;
}

GiveTargetToFocusTrack::GiveTargetToFocusTrack() : PedDecisionTrack(sizeof(ContextTrackImage), 1) {}

bool GiveTargetToFocusTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  CPed* t = TargetPedOf(ped);
  CPed* f = cond::PedOf(svc::AI().Focus(ped));
  // The focus may be the target itself; passing it on would make that ped target itself.
  if (t && f && t != f) {
    CEntity* te = cond::EntityOf(t);
    svc::AI().SetSensedEntity(f, te);
    svc::Peds().SetPedTarget(f, te, 0);
    svc::Peds().LockTarget(f, te);
  }
  return false;
}

SetMyTargetToMyLeadersTargetTrack::SetMyTargetToMyLeadersTargetTrack()
    : PedDecisionTrack(sizeof(ContextTrackImage), 1) {}

bool SetMyTargetToMyLeadersTargetTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  CPed* ped = Ped();
  CPed* leader = ped ? svc::AI().AllyLeader(ped) : nullptr;
  // Without a leader the ped keeps its own target. With a leader who has none, the null is passed
  // on.
  if (!leader) return true;
  CEntity* t = svc::Peds().TargetEntity(leader);
  svc::Peds().SetPedTarget(ped, t, 0);
  // The target may be something other than a ped, such as a car, but only a ped is given as the
  // sensed entity; otherwise that is set to null.
  svc::AI().SetSensedEntity(ped, cond::PedOf(t) ? t : nullptr);
  return true;
}

AttackMyLeadersTargetTrack::AttackMyLeadersTargetTrack()
    : PedDecisionTrack(sizeof(AttackMyLeadersTargetTrackImage), 0) {
  Image().Set<uint8_t>(offsetof(AttackMyLeadersTargetTrackImage, unused), 1);
  Image().Set<uint8_t>(offsetof(AttackMyLeadersTargetTrackImage, urgent), 1);
  Image().Set<uint8_t>(offsetof(AttackMyLeadersTargetTrackImage, append), 1);
}

bool AttackMyLeadersTargetTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  CPed* ped = Ped();
  CPed* leader = ped ? svc::AI().AllyLeader(ped) : nullptr;
  CPed* t = TargetPedOf(leader);
  // Covers a missing leader as well as a leader whose target isn't a ped; nothing is queued, and
  // Start still succeeds.
  if (!t) return true;
  const ObjectImage& img = Image();
  const bool urgent = img.Get<uint8_t>(offsetof(AttackMyLeadersTargetTrackImage, urgent)) != 0;
  svc::AI().QueueAttackPedObjective(
      ped, cond::EntityOf(t), urgent ? 2 : 3,
      img.Get<uint8_t>(offsetof(AttackMyLeadersTargetTrackImage, append)) != 0);
  return true;
}

TargetAttackRightsAcquireTrack::TargetAttackRightsAcquireTrack() : Track(sizeof(BareTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool TargetAttackRightsAcquireTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  // The rights belong to the target, so it comes first and the ped that receives them second. The
  // release track must use the same order to give back the same pair.
  if (CPed* t = TargetPedOf(ped)) svc::AI().GrantAttackRights(t, ped);
  // The work is complete here, so returning false leaves nothing for the updates to do.
  return false;
}

TargetAttackRightsReleaseTrack::TargetAttackRightsReleaseTrack() : Track(sizeof(BareTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool TargetAttackRightsReleaseTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  if (CPed* t = TargetPedOf(ped)) svc::AI().ReleaseAttackRights(t, ped);
  return false;
}

SetTargetSemaphoreTrack::SetTargetSemaphoreTrack()
    : PedDecisionTrack(sizeof(SetTargetSemaphoreTrackImage), 0) {
  Image().Set<float>(offsetof(SetTargetSemaphoreTrackImage, holdSeconds), 1.0f);
}

void SetTargetSemaphoreTrack::Hold() {
  CPed* ped = Ped();
  // The target is looked up anew on each call, so after a change of target the next call sets the
  // semaphore on the new one. Each call passes the full hold time, not what remains of it.
  if (CPed* t = TargetPedOf(ped))
    svc::AI().SetTargetSemaphore(
        t, ped, Image().Get<float>(offsetof(SetTargetSemaphoreTrackImage, holdSeconds)));
}

bool SetTargetSemaphoreTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  // Needs the context stored by the base Start; without it there is no ped and nothing would be
  // held until the first update.
  Hold();
  return true;
}

bool SetTargetSemaphoreTrack::Update(float) {
  Hold();
  // The track doesn't end itself, even while the ped has no target, so a target gained later is
  // still held.
  return true;
}

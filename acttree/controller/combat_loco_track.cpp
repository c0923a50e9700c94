/*
 * Steers a ped in combat round its opponent. Each Update finds the opponent, claims a combat zone,
 * derives a distance band from it, lets Decide choose a destination and move kind, and has
 * IssueMove turn these into a movement order. These steps share the track's image and must run in
 * that order, as each reads what the earlier ones stored. Costlier choices wait for a due frame
 * slice, unless the force byte asks for one on the next update. Decide's states run from choosing
 * a spot through walking to it and waiting there, with interception for an opponent that is far
 * off or out of sight.
 */
#include "acttree/controller/combat_loco_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"

namespace {
using cond::PositionOf;
using cond::Unit2D;
using Img = CombatLocoTrackImage;
constexpr uint32_t kDecisionInterval = 8;
constexpr float kRushHeight = 2.0f;
constexpr float kAssistFrontDistance = 1.3f;
constexpr float kRunSpeed = 1.5f;
constexpr float kEmotionMargin = 0.5f;
constexpr float kChaseSlack = 2.0f;
constexpr int32_t kUnseenLimitMs = 1000;
constexpr int32_t kNoShotLimitMs = 3000;
constexpr int32_t kAtSpotMs = 300;
constexpr int32_t kWalkGiveUpMs = 10000;
constexpr int32_t kVehicleWaitMs = 1500;
constexpr float kVehicleNear = 1.6f;
// Larger than the 0.2 radius given to the mover, so a walk is counted as finished before the mover
// itself stops.
constexpr float kArrived = 0.3f;
constexpr float kSpotDrift = 0.5f;
constexpr float kArrivalRadius = 0.2f;
constexpr float kSlowOpponent = 0.055f;
constexpr float kWalkingAboutSpeed = 0.45f;
constexpr float kQuarterTurn = 0.7853982f;
constexpr float kFlankOffset = 0.3926991f;
constexpr float kShotSpread = 2.0943952f;
constexpr uint32_t kMoveFlags = 0x2241C;
// Differs from kMoveFlags only by the bit 0x40000.
constexpr uint32_t kInterceptFlags = 0x6241C;
constexpr int32_t kLineOfAttackOption = 3;
constexpr int32_t kStrafingFlag = 11;
// The engagement boundaries' attribute offsets and the set's own defaults.
constexpr int32_t kBoundaryOffset = 40;
constexpr float kBoundaryDefaults[5] = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};

float Dist2D(const CVector& a, const CVector& b) { return cond::Distance2D(a, b); }

// Headings as the peds keep them: 0 along +y, turning towards -x.
float HeadingOf(const CVector& d) { return std::atan2(-d.x, d.y); }
CVector ForwardOf(float heading) { return CVector(-std::sin(heading), std::cos(heading), 0.0f); }

// The index must be 0 to 4. The ped's own attribute is used if it can be read, otherwise the
// default.
float Boundary(CPed* ped, int32_t i) {
  float v = 0.0f;
  return svc::AI().AIButes(ped, kBoundaryOffset + 4 * i, &v) ? v : kBoundaryDefaults[i];
}

// The cast holds only for peds, vehicles and objects; other entities, and null, count as standing
// still.
float SpeedOf(CEntity* e) {
  if (!e || !(e->IsPed() || e->IsVehicle() || e->IsObject())) return 0.0f;
  return static_cast<CPhysical*>(e)->moveSpeed.Magnitude();
}

bool InVehicle(CPed* ped) { return svc::Peds().RiddenVehicle(ped) != nullptr; }

// Kinds that turn the ped to its opponent while it moves.
bool FacesOpponent(int32_t kind) {
  return kind != CombatLocoTrack::kRushUp && kind != CombatLocoTrack::kShotSpot &&
         kind != CombatLocoTrack::kIntercept;
}
}  // namespace

// Takes a squared distance. At 4 units, 16/64 gives 0.2 + 1.3 * 0.25 = 0.525; from 8 units on, the
// speed stays at 1.5.
float CombatLocoTrack::SpeedByDistance(float d2) {
  return 0.2f + 1.3f * std::min(std::max(d2 / 64.0f, 0.0f), 1.0f);
}

// Rises steeply from 0.5 at or inside b1 to 1.5 once d2 is 25 above it. With d2 = 3.5 and b1 = 1,
// x is 0.1 and the speed about 1.07.
float CombatLocoTrack::SpeedByApproach(float d2, float b1) {
  const float x = std::min(std::max((d2 - b1) * 0.04f, 0.0f), 1.0f);
  return kRunSpeed - std::pow(1.0f - x, 8.0f);
}

CombatLocoTrack::CombatLocoTrack() : PedDecisionTrack(sizeof(Img), 1) {}

CVector CombatLocoTrack::Vec(size_t off) const {
  return CVector(Get<float>(off), Get<float>(off + 4), Get<float>(off + 8));
}

void CombatLocoTrack::PutVec(size_t off, const CVector& v) {
  Put<float>(off, v.x);
  Put<float>(off + 4, v.y);
  Put<float>(off + 8, v.z);
}

CVector CombatLocoTrack::Me() const { return PositionOf(cond::EntityOf(Ped())); }

bool CombatLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Put<float>(offsetof(Img, margin), 0.0f);
  Put<int32_t>(offsetof(Img, moveKind), 0);
  Put<int32_t>(offsetof(Img, subState), kChoose);
  Put<uint8_t>(offsetof(Img, ranged), 0);
  for (size_t off : {offsetof(Img, walkMs), offsetof(Img, atSpotMs), offsetof(Img, unseenMs),
                     offsetof(Img, noShotMs)})
    Put<int32_t>(off, 0);
  // Set before the first calls below, so that the place and range are worked out at once and not
  // on the first due slice. No move is ordered until Update runs.
  Put<uint8_t>(offsetof(Img, due), 1);
  Put<uint8_t>(offsetof(Img, force), 0);
  if (AcquireOpponent() && ClaimPlace()) {
    EngagementRange();
    Decide(0.0f);
  }
  return true;
}

bool CombatLocoTrack::Update(float dt) {
  CPed* ped = Ped();
  CEntity* me = cond::EntityOf(ped);
  if (!me) return false;
  bool due = me->IsFrameSliceDue(kDecisionInterval);
  // The force byte works once: it makes this update due and is cleared, so a state that needs
  // another due pass must set it again.
  if (Get<uint8_t>(offsetof(Img, force))) {
    due = true;
    Put<uint8_t>(offsetof(Img, force), 0);
  }
  Put<uint8_t>(offsetof(Img, due), due ? 1 : 0);
  if (!AcquireOpponent() || !ClaimPlace()) return false;
  EngagementRange();
  Decide(dt);
  IssueMove();
  return true;
}

bool CombatLocoTrack::End() {
  if (CPed* ped = Ped()) {
    svc::Peds().SetStrafing(ped, false);
    svc::AI().LeaveCombat(ped);
  }
  m_opponent = nullptr;
  return true;
}

// Runs anew on each update, so m_opponent is set only after a true result and the later steps rely
// on that. A dead opponent, or the ped itself, is refused.
bool CombatLocoTrack::AcquireOpponent() {
  CPed* ped = Ped();
  m_opponent = nullptr;
  if (!ped) return false;
  CPed* opponent = nullptr;
  if (Get<uint8_t>(offsetof(Img, opponentIsPlayer))) {
    opponent = svc::Peds().PlayerPed();
    if (opponent) svc::Peds().SetPedTarget(ped, cond::EntityOf(opponent), 0);
  } else {
    opponent = cond::PedOf(svc::AI().Threat(ped));
  }
  if (!opponent || opponent == ped || svc::Peds().IsDead(opponent)) return false;
  m_opponent = opponent;
  PutVec(offsetof(Img, opponentAt), PositionOf(cond::EntityOf(opponent)));
  return true;
}

// Between due updates the earlier claim stands and the result is true. Melee peds try zones 0, 1
// and 2 in turn and take the first that admits them; ranged peds ask for zone 2 alone.
bool CombatLocoTrack::ClaimPlace() {
  if (!Get<uint8_t>(offsetof(Img, due))) return true;
  CPed* ped = Ped();
  const bool ranged = svc::AI().HoldsRangedWeapon(ped);
  Put<uint8_t>(offsetof(Img, ranged), ranged ? 1 : 0);
  if (ranged) {
    const float range = svc::Weapons().WeaponRange(ped);
    // A range of zero keeps the reach stored earlier.
    if (range != 0.0f)
      Put<float>(offsetof(Img, rangedReach), std::min(svc::Peds().VisionRange(ped), range));
    return svc::AI().JoinCombatZone(ped, m_opponent, 2);
  }
  for (int32_t zone = 0; zone < 3; ++zone)
    if (svc::AI().JoinCombatZone(ped, m_opponent, zone)) return true;
  return false;
}

// The zone selects two neighbouring boundaries: by default zone 0 gives 0.5 to 1.0, zone 2 gives
// 2.0 to 3.5, and a value outside 0 to 2 gives 3.5 to 5.0. A ranged ped starts where its zone ends
// and goes out to its weapon's reach. Emotions 4 to 6 shift both limits out by 0.5.
void CombatLocoTrack::EngagementRange() {
  if (!Get<uint8_t>(offsetof(Img, due))) return;
  CPed* ped = Ped();
  const int32_t level = svc::AI().CombatZone(ped);
  const int32_t lo = level >= 0 && level <= 2 ? level : 3;
  float minimum = Boundary(ped, lo);
  float maximum = Boundary(ped, lo + 1);
  if (Get<uint8_t>(offsetof(Img, ranged))) {
    minimum = maximum;
    maximum = Get<float>(offsetof(Img, rangedReach));
  }
  int32_t emotion = 0;
  const bool riled =
      svc::AI().EmotionTowards(ped, m_opponent, &emotion) && emotion >= 4 && emotion <= 6;
  const float margin = riled ? kEmotionMargin : 0.0f;
  Put<float>(offsetof(Img, margin), margin);
  Put<float>(offsetof(Img, rangeMin), minimum + margin);
  Put<float>(offsetof(Img, rangeMax), maximum + margin);
}

// The offset from the opponent is stored beside the point, so IssueMove can carry the spot along
// as the opponent moves.
void CombatLocoTrack::SetDestination(const CVector& point, int32_t kind) {
  PutVec(offsetof(Img, destination), point);
  PutVec(offsetof(Img, fromOpponent), point - Vec(offsetof(Img, opponentAt)));
  Put<int32_t>(offsetof(Img, moveKind), kind);
  svc::Peds().ClaimSpot(Ped(), point);
}

// The point must lie inside the tether and have a clear line of attack. A melee ped also needs a
// straight walk between opponent and point; a ranged one can do without it.
bool CombatLocoTrack::SpotClear(const CVector& point) {
  CPed* ped = Ped();
  if (!svc::AI().TetherContains(ped, point)) return false;
  if (!svc::AI().IsLineOfAttackClearFrom(ped, point, cond::EntityOf(m_opponent),
                                         kLineOfAttackOption))
    return false;
  return Get<uint8_t>(offsetof(Img, ranged)) ||
         svc::AI().StraightWalkClear(ped, Vec(offsetof(Img, opponentAt)), point);
}

bool CombatLocoTrack::OffsetSpot(const CVector& offset, int32_t kind) {
  const CVector point = Vec(offsetof(Img, opponentAt)) + offset;
  if (!SpotClear(point)) return false;
  SetDestination(point, kind);
  return true;
}

// Keeps the ped's bearing from the opponent and changes only its distance. With a band of 1 to 2,
// a ped 3 away is sent to 2, and one already inside the band keeps its place. A ranged ped uses 80
// percent of its maximum, so it doesn't settle at the very edge of its reach; for it the call
// always succeeds.
bool CombatLocoTrack::KeepAtRange() {
  const bool ranged = Get<uint8_t>(offsetof(Img, ranged)) != 0;
  const CVector opp = Vec(offsetof(Img, opponentAt));
  CVector v = Me() - opp;
  const float minimum = Get<float>(offsetof(Img, rangeMin));
  const float outer = Get<float>(offsetof(Img, rangeMax)) * (ranged ? 0.8f : 1.0f);
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len < minimum)
    v = Unit2D(v) * minimum;
  else if (len > outer)
    v = Unit2D(v) * outer;
  const CVector point = opp + v;
  if (!ranged && !svc::AI().StraightWalkClear(Ped(), opp, point)) return false;
  SetDestination(point, kAtRange);
  return true;
}

// Stores no destination. The move kind stays as it was until the interception state runs on a
// later update.
void CombatLocoTrack::StartIntercepting() {
  Put<int32_t>(offsetof(Img, subState), kIntercepting);
  Put<uint8_t>(offsetof(Img, due), 1);
  Put<uint8_t>(offsetof(Img, force), 1);
  Put<float>(offsetof(Img, interceptSpread), RandomFloatInRange(-kQuarterTurn, kQuarterTurn));
}

// Aims ahead of the opponent along its heading, bent towards the side this ped is on. The sideways
// offset is held to half a unit, so the bend is at most 0.9 radians.
CVector CombatLocoTrack::InterceptionPoint() {
  CEntity* opp = cond::EntityOf(m_opponent);
  const CVector at = Vec(offsetof(Img, opponentAt));
  CVector f;
  opp->GetForward(f);
  const CVector r = Unit2D(CVector(f.y, -f.x, 0.0f));
  const CVector rel = Me() - (at + f);
  const float s = std::clamp(rel.x * r.x + rel.y * r.y + rel.z * r.z, -0.5f, 0.5f);
  // Headings grow towards the left, so a ped on the right (positive s) lowers the heading and
  // turns the point to its side.
  const float heading = HeadingOf(f) - 2.0f * s * 0.9f;
  float k = CFrameTimer::m_timeStep * SpeedOf(opp);
  const float d2 = (Me() - at).MagnitudeSqr();
  // Close in, the lead shrinks with the squared distance: at 5 it is halved, and at the opponent
  // it is zero.
  if (d2 < 10.0f) k *= d2 / 10.0f;
  return at + ForwardOf(heading) * k;
}

// Overrides come first, in order of priority: holding position, a large height difference, a
// tandem helper, a tandem partner. Then come the tests that start an interception, then a ranged
// ped's search for a clear shot, and last the state itself. The early returns leave the timers as
// they are.
void CombatLocoTrack::Decide(float) {
  CPed* ped = Ped();
  CEntity* opp = cond::EntityOf(m_opponent);
  const CVector me = Me();
  const CVector at = Vec(offsetof(Img, opponentAt));
  const bool due = Get<uint8_t>(offsetof(Img, due)) != 0;
  const bool ranged = Get<uint8_t>(offsetof(Img, ranged)) != 0;
  const float minimum = Get<float>(offsetof(Img, rangeMin));
  const float maximum = Get<float>(offsetof(Img, rangeMax));
  const int32_t stepMs = GetTimeStepInMs();
  // Returns the machine to choosing and forces a due pass, so normal behaviour resumes promptly
  // once the override ends.
  auto settle = [this](const CVector& p, int32_t kind) {
    SetDestination(p, kind);
    Put<int32_t>(offsetof(Img, subState), kChoose);
    Put<uint8_t>(offsetof(Img, force), 1);
  };
  if (Get<uint8_t>(offsetof(Img, holdPosition)) || svc::Peds().StationaryFlag(ped))
    return settle(me, kHold);
  if (std::fabs(at.z - me.z) > kRushHeight) return settle(at, kRushUp);
  if (svc::AI().TandemHelper(ped)) return settle(me, kFaceHelper);
  if (svc::AI().TandemPartner(ped)) {
    CVector f;
    opp->GetForward(f);
    // The place in front of the opponent is tried only on a due update. If it isn't clear, or no
    // check is due, the ped heads for the opponent itself.
    if (!(due && OffsetSpot(f * kAssistFrontDistance, kAssistFront))) SetDestination(at, kAssist);
    Put<int32_t>(offsetof(Img, subState), kChoose);
    Put<uint8_t>(offsetof(Img, force), 1);
    return;
  }

  int32_t sub = Get<int32_t>(offsetof(Img, subState));
  // The two units of slack keep the states from flickering: with a maximum of 2, interception
  // starts beyond 4 and can end only at 2 or less.
  if (sub != kIntercepting && Dist2D(me, at) > maximum + kChaseSlack) return StartIntercepting();
  // A single sighting resets the count; more than 1000 ms unseen starts an interception.
  int32_t unseen = svc::AI().CanSee(ped, opp) ? 0 : Get<int32_t>(offsetof(Img, unseenMs)) + stepMs;
  if (unseen > kUnseenLimitMs) {
    Put<int32_t>(offsetof(Img, unseenMs), 0);
    return StartIntercepting();
  }
  Put<int32_t>(offsetof(Img, unseenMs), unseen);
  if (ranged && due) {
    const bool clear = SpotClear(me);
    Put<uint8_t>(offsetof(Img, shotClear), clear ? 1 : 0);
    // Only due updates are counted, each with its own time step, so the limit measures less than
    // the full time passed.
    int32_t noShot = clear ? 0 : Get<int32_t>(offsetof(Img, noShotMs)) + stepMs;
    if (noShot > kNoShotLimitMs) {
      const float r = RandomFloatInRange(minimum, maximum * 0.8f);
      // Looks up to 120 degrees either side of the present bearing. If the spot fails, the count
      // stays over the limit and another is drawn on the next due update.
      const float h = HeadingOf(me - at) + RandomFloatInRange(-kShotSpread, kShotSpread);
      if (OffsetSpot(ForwardOf(h) * r, kShotSpot)) {
        noShot = 0;
        Put<int32_t>(offsetof(Img, walkMs), 0);
        Put<int32_t>(offsetof(Img, subState), kWalk);
        Put<uint8_t>(offsetof(Img, force), 1);
        // The local copy changes too, so the switch below already runs the walking state for the
        // new spot.
        sub = kWalk;
      }
    }
    Put<int32_t>(offsetof(Img, noShotMs), noShot);
  }

  switch (sub) {
    case kChoose: {
      bool ok = false;
      if (due) {
        if (ranged) {
          ok = KeepAtRange();
        } else {
          const float r = RandomFloatInRange(minimum, maximum);
          float h;
          if (CEntity* car = svc::Peds().RiddenVehicle(m_opponent)) {
            CVector right, fwd, up;
            cond::AxesOf(car, &right, &fwd, &up);
            const CVector toMe = me - at;
            // Turns the car's side axis towards this ped, so the spot is on the side it already
            // stands on.
            if (right.x * toMe.x + right.y * toMe.y < 0.0f) right = right * -1.0f;
            h = HeadingOf(right) + kFlankOffset;
          } else {
            const float x = RandomFloatInRange(-kQuarterTurn, kQuarterTurn);
            // Pushes the random angle away from zero by 22.5 degrees, so the new spot is always
            // between 22.5 and 67.5 degrees round from the present bearing.
            h = HeadingOf(me - at) + (x >= 0.0f ? x + kFlankOffset : x - kFlankOffset);
          }
          ok = OffsetSpot(ForwardOf(h) * r, kFlank) || KeepAtRange();
        }
      }
      if (ok) {
        Put<int32_t>(offsetof(Img, walkMs), 0);
        Put<int32_t>(offsetof(Img, subState), kWalk);
        Put<uint8_t>(offsetof(Img, force), 1);
      } else if (Dist2D(me, at) < minimum) {
        SetDestination(me, kTooClose);
      } else {
        SetDestination(at, kApproach);
      }
      break;
    }
    case kWalk: {
      const int32_t walked = Get<int32_t>(offsetof(Img, walkMs)) + stepMs;
      Put<int32_t>(offsetof(Img, walkMs), walked);
      const CVector dest = Vec(offsetof(Img, destination));
      const float left = Dist2D(me, dest);
      if (left <= kArrived) {
        Put<int32_t>(offsetof(Img, atSpotMs), 0);
        Put<int32_t>(offsetof(Img, subState), kAtSpot);
        Put<uint8_t>(offsetof(Img, force), 1);
      } else if (InVehicle(m_opponent) || (walked > kVehicleWaitMs && left <= kVehicleNear) ||
                 walked > kWalkGiveUpMs) {
        Put<int32_t>(offsetof(Img, subState), kChoose);
        Put<uint8_t>(offsetof(Img, force), 1);
      }
      break;
    }
    case kAtSpot:
      if (ranged) {
        if (due) KeepAtRange();
        break;
      }
      {
        const int32_t waited = Get<int32_t>(offsetof(Img, atSpotMs)) + stepMs;
        if (waited <= kAtSpotMs) {
          Put<int32_t>(offsetof(Img, atSpotMs), waited);
        } else if (plat::CRand() & 1) {
          Put<int32_t>(offsetof(Img, subState), kChoose);
          Put<uint8_t>(offsetof(Img, force), 1);
        } else {
          Put<int32_t>(offsetof(Img, atSpotMs), 0);
        }
      }
      break;
    default: {
      const float step = CFrameTimer::m_timeStep;
      // The time step must be above zero before it divides the speed.
      const bool slow = step > 0.0f && SpeedOf(opp) / step < kSlowOpponent;
      PedActionRequests* r = svc::Peds().ActionRequests(m_opponent);
      const bool walkingAbout =
          r && r->IntentionSpeed >= kWalkingAboutSpeed && !cond::PedFlag(m_opponent, kStrafingFlag);
      // Interception ends only within the maximum range, with the opponent seen or in a vehicle,
      // and either slow or not walking about. Strafing doesn't count as walking about.
      if (Dist2D(me, at) <= maximum && (svc::AI().CanSee(ped, opp) || InVehicle(m_opponent)) &&
          (slow || !walkingAbout)) {
        Put<int32_t>(offsetof(Img, subState), kChoose);
        Put<uint8_t>(offsetof(Img, force), 1);
        break;
      }
      CVector point = InterceptionPoint();
      // If the opponent can't walk straight to the predicted point, its present position is used.
      if (!svc::AI().StraightWalkClear(m_opponent, at, point)) point = at;
      SetDestination(point, kIntercept);
      break;
    }
  }
}

void CombatLocoTrack::IssueMove() {
  CPed* ped = Ped();
  const int32_t kind = Get<int32_t>(offsetof(Img, moveKind));
  const CVector me = Me();
  const CVector at = Vec(offsetof(Img, opponentAt));
  if (Get<uint8_t>(offsetof(Img, due))) {
    // Moves the spot with the opponent on due updates. A ped already within 0.5 of the shifted
    // spot keeps its old destination, so small movements of the opponent don't make it shuffle.
    const CVector moved = at + Vec(offsetof(Img, fromOpponent));
    if (Dist2D(me, moved) > kSpotDrift) PutVec(offsetof(Img, destination), moved);
  }
  const CVector dest = Vec(offsetof(Img, destination));
  float speed = kRunSpeed;
  // Holding kinds stand still. Shots and range keeping slow down with the distance left to the
  // spot, interception with the distance to the opponent; the other kinds run.
  if (kind == kHold || kind == kFaceHelper)
    speed = 0.0f;
  else if (kind == kShotSpot || kind == kAtRange)
    speed = SpeedByDistance((dest - me).MagnitudeSqr());
  else if (kind == kIntercept)
    speed = SpeedByApproach((at - me).MagnitudeSqr(), Boundary(ped, 1));
  const bool intercepting = Get<int32_t>(offsetof(Img, subState)) == kIntercepting;
  // The order names no entity: the mover would walk to a named one instead of the spot.
  svc::Peds().MoveTo(ped, dest, intercepting ? kInterceptFlags : kMoveFlags, speed, kArrivalRadius);
  const bool facing = FacesOpponent(kind);
  svc::Peds().SetStrafing(ped, facing);
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (!r) return;
  // The helper is asked for again, as it may be gone by now; in that case the ped faces its
  // opponent instead.
  CPed* helper = kind == kFaceHelper ? svc::AI().TandemHelper(ped) : nullptr;
  if (helper) {
    const CVector d = Unit2D(PositionOf(cond::EntityOf(helper)) - me);
    r->IntentionDirection[0] = r->FaceDirection[0] = d.x;
    r->IntentionDirection[1] = r->FaceDirection[1] = d.y;
    r->IntentionDirection[2] = r->FaceDirection[2] = d.z;
  } else if (facing) {
    const CVector d = Unit2D(at - me);
    r->FaceDirection[0] = d.x;
    r->FaceDirection[1] = d.y;
    r->FaceDirection[2] = d.z;
  }
}

/*
 * Turns an AI ped's target, threat or guarded entity into at most one movement order per update,
 * plus facing requests and the strafing flag. Tuning values and the memory of the last update live
 * in the track's own record, reached through Image() by field offset. Start clears that memory,
 * Update issues the order through the ped service, and End drops strafing that Update may have
 * left on. An Update without its ped or the entity it follows returns false. The chase and guard
 * tracks size their next order by how the last one went, so those fields must be read before they
 * are rewritten.
 */
#include "acttree/controller/target_loco_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/general_maths.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"

namespace {
using cond::PositionOf;
using cond::Unit2D;
constexpr float kSocialDistance = 5.0f;
constexpr float kKissDistance = 2.6f;
constexpr float kDistanceSlack = 0.8f;
constexpr uint32_t kApproachFlags = 0x18;
constexpr uint32_t kHoldFlags = 0x10;
constexpr float kBearingStep = 0.35f;
constexpr uint32_t kSightOption = 1;
constexpr uint32_t kPursuitFlags = 0x2001C;
constexpr uint32_t kChaseFlags = 0x1C;
constexpr float kChaseArrival = 0.8f;
constexpr float kTetherMargin = -0.3f;
constexpr uint32_t kGuardFlags = 0x11C;
constexpr int32_t kStrafingFlag = 11;

void SetFace(PedActionRequests* r, const CVector& d) {
  r->FaceDirection[0] = d.x;
  r->FaceDirection[1] = d.y;
  r->FaceDirection[2] = d.z;
}

void SetMove(PedActionRequests* r, const CVector& d) {
  r->IntentionDirection[0] = d.x;
  r->IntentionDirection[1] = d.y;
  r->IntentionDirection[2] = d.z;
}
}  // namespace

// --- KeepDistanceLoco ---------------------------------------------------------------------

KeepDistanceLocoTrack::KeepDistanceLocoTrack()
    : PedDecisionTrack(sizeof(KeepDistanceLocoTrackImage), 1) {
  Image().Set<float>(offsetof(KeepDistanceLocoTrackImage, nearDistance), 3.0f);
  Image().Set<float>(offsetof(KeepDistanceLocoTrackImage, farDistance), 6.0f);
}

bool KeepDistanceLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, lastOrderOk), 0);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, cleared), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// Places a point k units from the target on the ped's own side and orders the ped there. The same
// k then serves as the order's radius and as the limit inside which the ped holds and strafes.
bool KeepDistanceLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!target || !r) return false;
  CPed* player = svc::Peds().PlayerPed();
  float base = kSocialDistance;
  if (player && svc::AI().SocialPartner(ped) == cond::EntityOf(player) &&
      svc::AI().IsReadyToBeKissed(ped))
    base = kKissDistance;
  const float k = (base + kDistanceSlack) * 0.5f;
  const CVector me = PositionOf(cond::EntityOf(ped));
  const CVector t = PositionOf(target);
  CVector away = me - t;
  // A ped exactly on the target has no direction to normalise; away stays zero and the point falls
  // on the target itself.
  if (away.MagnitudeSqr() > 0.0f) away.Normalise();
  const CVector dest = t + away * k;
  const float dx = me.x - dest.x, dy = me.y - dest.y;
  // Compares squares to spare a root: positive means the ped is more than k from the point,
  // measured flat. With k 2.9 and the target 7 away the gap is 4.1, so 16.81 - 8.41 is positive
  // and the ped approaches; at 5 away the gap is 2.1, the result is -4, and it holds.
  const float v = dx * dx + dy * dy - k * k;
  const bool ok = svc::Peds().MoveTo(ped, dest, v > 0.0f ? kApproachFlags : kHoldFlags, 1.0f, k);
  Image().Set<uint8_t>(offsetof(KeepDistanceLocoTrackImage, lastOrderOk), ok ? 1 : 0);
  const bool strafing = v <= 0.0f && ok;
  svc::Peds().SetStrafing(ped, strafing);
  const CVector toTarget = Unit2D(t - me);
  if (!ok) {
    SetFace(r, toTarget);
    SetMove(r, toTarget);
    r->IntentionSpeed = 0.0f;
  } else if (strafing) {
    SetFace(r, toTarget);
  }
  return true;
}

bool KeepDistanceLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// --- CircleAroundTargetLoco ----------------------------------------------------------------

CircleAroundTargetLocoTrack::CircleAroundTargetLocoTrack()
    : PedDecisionTrack(sizeof(CircleAroundTargetLocoTrackImage), 1) {
  Image().Set<float>(offsetof(CircleAroundTargetLocoTrackImage, radius), 5.0f);
  Image().Set<float>(offsetof(CircleAroundTargetLocoTrackImage, speed), 1.5f);
  Image().Set<uint8_t>(offsetof(CircleAroundTargetLocoTrackImage, clockwise), 1);
}

// Aims one step further round the circle than the ped's present bearing, so the ped keeps circling
// without a stored angle. Bearings run from +y towards +x, hence atan2 takes x first. A ped due +y
// of the target with radius 5 and a step of 0.35 gets a point about 1.71 along x and 4.70 along y
// from the target.
bool CircleAroundTargetLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  if (!target) return false;
  const ObjectImage& img = Image();
  const float step = img.Get<uint8_t>(offsetof(CircleAroundTargetLocoTrackImage, clockwise))
                         ? kBearingStep
                         : -kBearingStep;
  const float radius = img.Get<float>(offsetof(CircleAroundTargetLocoTrackImage, radius));
  const CVector p = PositionOf(cond::EntityOf(ped));
  const CVector t = PositionOf(target);
  float b = std::atan2(p.x - t.x, p.y - t.y) + step;
  CVector q = t + CVector(std::sin(b), std::cos(b), 0.0f) * radius;
  // A dead end keeps the last point tried rather than turning for ever.
  for (int32_t turn = 0; turn < kMaxTurns && !CWorld::IsLineOfSightClear(p, q, kSightOption);
       ++turn) {
    // Swings the aim point round the ped, not round the target, and keeps its flat distance. The
    // offset has no z, so from the first turn on the point lies at the ped's own height.
    const CVector d = q - p;
    b = std::atan2(d.x, d.y) + step;
    q = p + CVector(std::sin(b), std::cos(b), 0.0f) * std::sqrt(d.x * d.x + d.y * d.y);
  }
  return svc::Peds().MoveToBeside(ped, q, kApproachFlags,
                                  img.Get<float>(offsetof(CircleAroundTargetLocoTrackImage, speed)),
                                  0.0f, target);
}

// --- PursuitLoco ----------------------------------------------------------------------------

using PursuitImg = PursuitLocoTrackImage;

PursuitLocoTrack::PursuitLocoTrack() : PedDecisionTrack(sizeof(PursuitImg), 1) {
  Image().Set<float>(offsetof(PursuitImg, speed), 1.1f);
  Image().Set<float>(offsetof(PursuitImg, arrivalRadius), 0.6f);
}

bool PursuitLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  ObjectImage& img = Image();
  img.Set<float>(offsetof(PursuitImg, cleared44), 0.0f);
  img.Set<uint8_t>(offsetof(PursuitImg, cleared48), 0);
  for (int i = 0; i < 3; ++i) img.Set<float>(offsetof(PursuitImg, cleared52) + 4 * i, 0.0f);
  img.Set<float>(offsetof(PursuitImg, cleared64), 0.0f);
  img.Set<uint32_t>(offsetof(PursuitImg, startMs), cond::NowMs());
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// Follows the AI's threat, which must be a living ped other than this one. The result of the move
// order is the return value, so a refused order ends the pursuit at once.
bool PursuitLocoTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  const ObjectImage& img = Image();
  if (img.Get<uint8_t>(offsetof(PursuitImg, pursuePlayer)))
    if (CPed* player = svc::Peds().PlayerPed())
      svc::Peds().SetPedTarget(ped, cond::EntityOf(player), 0);
  CEntity* threat = svc::AI().Threat(ped);
  CPed* pursued = cond::PedOf(threat);
  if (!pursued || pursued == ped || svc::Peds().IsDead(pursued)) return false;
  const bool ok = svc::Peds().MoveToEntity(ped, threat, kPursuitFlags,
                                           img.Get<float>(offsetof(PursuitImg, speed)),
                                           img.Get<float>(offsetof(PursuitImg, arrivalRadius)));
  if (svc::Peds().StationaryFlag(ped))
    if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = 0.0f;
  return ok;
}

bool PursuitLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// --- ChaseLoco ------------------------------------------------------------------------------

using ChaseImg = ChaseLocoTrackImage;

ChaseLocoTrack::ChaseLocoTrack() : PedDecisionTrack(sizeof(ChaseImg), 1) {
  Image().Set<float>(offsetof(ChaseImg, stopWhileStopped), 1.0f);
  Image().Set<float>(offsetof(ChaseImg, stopWhileChasing), 1.0f);
  Image().Set<uint8_t>(offsetof(ChaseImg, strafeWhenStill), 1);
}

bool ChaseLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint8_t>(offsetof(ChaseImg, stopped), 0);
  Image().Set<uint8_t>(offsetof(ChaseImg, lastOrderOk), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// Switches between stopped and chasing, each with its own stop distance. A stopWhileStopped above
// stopWhileChasing gives a dead band: with 3 and 1 a chaser closes to 1, then stays until the
// target is more than 3 away. The constructor sets both to 1, which gives no band.
bool ChaseLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!target || !r) return false;
  ObjectImage& img = Image();
  const CVector me = PositionOf(cond::EntityOf(ped));
  const CVector t = PositionOf(target);
  const float d = cond::Distance3D(me, t);
  const bool wasStopped = img.Get<uint8_t>(offsetof(ChaseImg, stopped)) != 0;
  const float stop = img.Get<float>(wasStopped ? offsetof(ChaseImg, stopWhileStopped)
                                               : offsetof(ChaseImg, stopWhileChasing));
  bool moved = false;
  if (d > stop) {
    img.Set<uint8_t>(offsetof(ChaseImg, stopped), 0);
    if (svc::AI().TetherContains(ped, t)) {
      // Speed grows by 0.01 per unit beyond the stop distance, from 1.5 up to 3.0. With stop 1 and
      // the target 51 away it is 2.0; the cap is reached 150 units past the stop distance.
      const float speed = Clamp((d - stop) * 0.01f + 1.5f, 1.5f, 3.0f);
      moved = svc::Peds().MoveToEntity(ped, target, kChaseFlags, speed, kChaseArrival);
    } else {
      // The target stands outside the tether, so the ped goes for the target's position pulled
      // back to it. lastOrderOk still holds the last update's result here: a failed or skipped
      // order doubles the radius to 2.0. At 2.5 units from the point a radius of 1.0 gives speed
      // 0.75, and inside the radius the speed is 0.
      CVector p = t;
      svc::AI().ClampToTether(ped, &p, kTetherMargin);
      const float radius = img.Get<uint8_t>(offsetof(ChaseImg, lastOrderOk)) ? 1.0f : 2.0f;
      const float speed = Clamp((cond::Distance3D(me, p) - radius) * 0.5f, 0.0f, 1.0f);
      moved = svc::Peds().MoveTo(ped, p, kChaseFlags, speed, radius);
    }
  } else {
    img.Set<uint8_t>(offsetof(ChaseImg, stopped), 1);
  }
  bool strafing = cond::PedFlag(ped, kStrafingFlag);
  if (img.Get<uint8_t>(offsetof(ChaseImg, strafeWhenStill))) {
    strafing = !moved;
    svc::Peds().SetStrafing(ped, strafing);
  }
  img.Set<uint8_t>(offsetof(ChaseImg, lastOrderOk), moved ? 1 : 0);
  if (!strafing && moved) return true;
  const CVector toTarget = Unit2D(t - me);
  SetFace(r, toTarget);
  if (!moved) SetMove(r, toTarget);
  return true;
}

bool ChaseLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// --- GuardLoco ------------------------------------------------------------------------------

using GuardImg = GuardLocoTrackImage;

GuardLocoTrack::GuardLocoTrack() : PedDecisionTrack(sizeof(GuardImg), 1) {
  ObjectImage& img = Image();
  img.Set<float>(offsetof(GuardImg, innerRadius), 1.0f);
  img.Set<float>(offsetof(GuardImg, outerRadius), 7.0f);
  img.Set<float>(offsetof(GuardImg, shortOfIntruder), 0.6f);
  img.Set<float>(offsetof(GuardImg, arrivalDistance), 1.0f);
  img.Set<float>(offsetof(GuardImg, orderRadius), 0.15f);
  img.Set<float>(offsetof(GuardImg, speedScale), 1.25f);
}

bool GuardLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  Image().Set<uint8_t>(offsetof(GuardImg, lastOrderOk), 0);
  Image().Set<uint8_t>(offsetof(GuardImg, atPost), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// Picks a point on the line from the guarded entity to the target, fits it to the guard's ring,
// and sends the ped there. Without a target the ped's own position is fitted instead, so a ped 9
// units out with an outer radius of 7 walks back to 7.
bool GuardLocoTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* guarded = ped ? svc::AI().GuardTarget(ped) : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!guarded || !r) return false;
  ObjectImage& img = Image();
  const CVector g = PositionOf(guarded);
  const CVector me = PositionOf(cond::EntityOf(ped));
  CVector dest = me;
  // Both values lean on the last update. A failed order widens the order radius by half, 0.15 to
  // 0.225, and a ped already at its post must be 2.0 away instead of 1.0 before it sets off again,
  // which stops it from shuffling at the edge.
  const float orderRadius = img.Get<float>(offsetof(GuardImg, orderRadius)) *
                            (img.Get<uint8_t>(offsetof(GuardImg, lastOrderOk)) ? 1.0f : 1.5f);
  const float arrival = img.Get<float>(offsetof(GuardImg, arrivalDistance)) *
                        (img.Get<uint8_t>(offsetof(GuardImg, atPost)) ? 2.0f : 1.0f);
  float outer = img.Get<float>(offsetof(GuardImg, outerRadius));
  svc::Peds().SetStrafing(ped, false);
  CEntity* target = svc::Peds().TargetEntity(ped);
  if (target) {
    svc::AI().RequestAttackSlot(ped);
    dest = PositionOf(target);
    // The ring ends short of the intruder: at 5 units from the post the outer radius becomes 4.4,
    // while an intruder at 12 leaves it at 7.
    outer = std::min(
        outer, cond::Distance2D(g, dest) - img.Get<float>(offsetof(GuardImg, shortOfIntruder)));
  }
  // An intruder on the post itself would give a ring of negative radius, behind the post.
  outer = std::max(outer, 0.0f);
  dest.z = g.z;
  const float inner = img.Get<float>(offsetof(GuardImg, innerRadius));
  const float fromPost = cond::Distance2D(g, dest);
  // The inner radius is tested first, so a point inside it goes outwards even when the outer
  // radius has been cut to less. An intruder 0.4 from the post gives an outer radius of 0, yet the
  // point goes out to 1.0.
  if (fromPost < inner)
    dest = g + Unit2D(dest - g) * inner;
  else if (fromPost > outer)
    dest = g + Unit2D(dest - g) * outer;
  const float away = cond::Distance2D(me, dest);
  const float speed =
      Clamp(away * 0.5f, 0.2f, 1.0f) * img.Get<float>(offsetof(GuardImg, speedScale));
  const bool ok = svc::Peds().MoveTo(ped, dest, kGuardFlags, speed, orderRadius);
  img.Set<uint8_t>(offsetof(GuardImg, lastOrderOk), ok ? 1 : 0);
  if (ok && away >= arrival) {
    img.Set<uint8_t>(offsetof(GuardImg, atPost), 0);
    return true;
  }
  // A refused order also counts as being at the post, so the ped strafes and faces the target.
  img.Set<uint8_t>(offsetof(GuardImg, atPost), 1);
  svc::Peds().SetStrafing(ped, true);
  if (target) SetFace(r, Unit2D(PositionOf(target) - me));
  return true;
}

bool GuardLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// --- WaitForTargetLoco ----------------------------------------------------------------------

namespace {
using WaitImg = WaitForTargetLocoTrackImage;
constexpr float kWaitSpeed = 1.5f;
constexpr float kWaitArrival = 0.3f;
constexpr uint32_t kSpotFlags = 0x2261C;
constexpr float kLevelDifference = 1.0f;
constexpr float kWalkingAboutSpeed = 0.45f;
constexpr float kWidestFlank = 2.356f;
constexpr int32_t kLineOfAttackOption = 3;
constexpr uint32_t kSpotLineLists = 9;
constexpr uint32_t kGroundLists = 1;
constexpr float kProbeTurn = 0.7853982f;
constexpr int32_t kRingProbes = 4;
constexpr float kRandomProbeNearest = 1.0f;
constexpr float kRandomProbeRise = 1.0f;
constexpr float kOnSpot = 0.5f;

float CRandIn(float lo, float hi) {
  return lo + static_cast<float>(plat::CRand()) / plat::kCRandMax * (hi - lo);
}

CVector GetVec(const ObjectImage& img, size_t at) {
  return CVector(img.Get<float>(at), img.Get<float>(at + 4), img.Get<float>(at + 8));
}

void PutVec(ObjectImage& img, size_t at, const CVector& v) {
  img.Set<float>(at, v.x);
  img.Set<float>(at + 4, v.y);
  img.Set<float>(at + 8, v.z);
}
}  // namespace

WaitForTargetLocoTrack::WaitForTargetLocoTrack() : PedDecisionTrack(sizeof(WaitImg), 1) {}

bool WaitForTargetLocoTrack::Start(ActionContext* context) {
  PedDecisionTrack::Start(context);
  ObjectImage& img = Image();
  img.Set<float>(offsetof(WaitImg, searchRadius), 0.0f);
  img.Set<float>(offsetof(WaitImg, searchStep), CRandIn(1.0f, 3.0f));
  img.Set<uint8_t>(offsetof(WaitImg, spotChosen), 0);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

bool WaitForTargetLocoTrack::End() {
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

// Tells whether the ped could attack the threat from the spot, running tests in turn and leaving
// at the first failure. The threat's position comes from the record, so Update must store threatAt
// before it calls here. testLine adds a trace from the ped to the spot, asked for on new probes
// but not on a spot already chosen.
bool WaitForTargetLocoTrack::SpotFits(CPed* ped, CPed* threat, const CVector& spot, bool testLine) {
  const CVector me = PositionOf(cond::EntityOf(ped));
  const CVector at = GetVec(Image(), offsetof(WaitImg, threatAt));
  // A threat walking about would soon pass a spot ahead of it.
  if (PedActionRequests* r = svc::Peds().ActionRequests(threat)) {
    const CVector heading(r->IntentionDirection[0], r->IntentionDirection[1],
                          r->IntentionDirection[2]);
    if (r->IntentionSpeed >= kWalkingAboutSpeed && !cond::PedFlag(threat, kStrafingFlag) &&
        DotProduct(heading, spot - at) > 0.0f)
      return false;
  }
  if (!svc::AI().TetherContains(ped, spot)) return false;
  // Angle at the threat between the ped and the spot. More than 2.356 rad, about 135 degrees,
  // would send the ped round to the far side of the threat.
  const float toSpot = GetHeadingFromOrigin(spot - at);
  const float toPed = GetHeadingFromOrigin(me - at);
  if (std::fabs(AngleDifference(toPed, toSpot)) > kWidestFlank) return false;
  if (!svc::AI().IsLineOfAttackClearFrom(ped, spot, cond::EntityOf(threat), kLineOfAttackOption))
    return false;
  if (testLine) {
    CColContact contact;
    CEntity* hit = nullptr;
    if (CWorld::FindFirstLineHit(me, spot, contact, hit, kSpotLineLists, false, 0)) return false;
  }
  return true;
}

void WaitForTargetLocoTrack::ChooseSpot(const CVector& spot) {
  Image().Set<uint8_t>(offsetof(WaitImg, spotChosen), 1);
  PutVec(Image(), offsetof(WaitImg, spot), spot);
}

// Sets the waiting stance first, facing the threat and strafing, so the early returns below leave
// the ped in it. A ped with a ranged weapon and a threat more than 1 unit above or below then
// walks to a chosen spot or searches for one. A spot found in this update is only stored; the
// order to walk there comes on the next update, once it has passed SpotFits again.
bool WaitForTargetLocoTrack::Update(float) {
  CPed* ped = Ped();
  CPed* threat = ped ? cond::PedOf(svc::AI().Threat(ped)) : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!threat || threat == ped || !r || svc::Peds().IsDead(threat)) return false;
  ObjectImage& img = Image();
  const CVector at = PositionOf(cond::EntityOf(threat));
  PutVec(img, offsetof(WaitImg, threatAt), at);
  const CVector me = PositionOf(cond::EntityOf(ped));
  const CVector dir = Unit2D(at - me);
  svc::Peds().SetStrafing(ped, true);
  SetMove(r, dir);
  SetFace(r, dir);

  if (svc::AI().TetherMovesToCentre(ped) && !svc::AI().TetherContains(ped, me)) {
    CVector back = me;
    svc::AI().ClampToTether(ped, &back, kTetherMargin);
    svc::Peds().MoveTo(ped, back, 0, kWaitSpeed, kWaitArrival);
    return true;
  }
  if (!svc::AI().HasRangedWeapon(ped)) return true;
  if (std::fabs(me.z - at.z) <= kLevelDifference) return true;

  bool ordered = false, orderOk = false;
  if (img.Get<uint8_t>(offsetof(WaitImg, spotChosen))) {
    const CVector spot = GetVec(img, offsetof(WaitImg, spot));
    if (SpotFits(ped, threat, spot, false)) {
      ordered = true;
      orderOk = svc::Peds().MoveTo(ped, spot, kSpotFlags, kWaitSpeed, kWaitArrival);
    } else {
      // A spot that no longer fits is dropped and the rings start again from the threat, in this
      // same update since ordered is still false.
      img.Set<uint8_t>(offsetof(WaitImg, spotChosen), 0);
      img.Set<float>(offsetof(WaitImg, searchRadius), 0.0f);
    }
  }
  if (!ordered) {
    float reach = kMeleeReach;
    if (svc::Weapons().IsArmed(ped)) reach = svc::Weapons().WeaponRange(ped);
    float radius = img.Get<float>(offsetof(WaitImg, searchRadius));
    const float step = img.Get<float>(offsetof(WaitImg, searchStep));
    bool found = false;
    // Probes spread like a spiral, as the radius grows with each i while the bearing swings 45
    // degrees further to both sides of the ped's direction. With a step of 2: 2 units straight
    // towards the ped, 4 at 45 degrees, 6 at 90, 8 at 135. The radius is stored, so the next
    // update goes on at 10. The reach is tested only before the loop, so the last probes can lie
    // beyond it.
    if (radius < reach) {
      const float a0 = GetHeadingFromOrigin(Unit2D(me - at));
      for (int32_t i = 0; i < kRingProbes && !found; ++i) {
        radius += step;
        for (const float side : {1.0f, -1.0f}) {
          CVector q = at + HeadingToForward(a0 + side * i * kProbeTurn) * radius;
          q.z = CWorld::GetGroundHeight(q.x, q.y, kGroundLists);
          if (SpotFits(ped, threat, q, true)) {
            ChooseSpot(q);
            found = true;
            break;
          }
        }
      }
      img.Set<float>(offsetof(WaitImg, searchRadius), radius);
    }
    // Rings past the reach give way to random probes; a ring's find is kept.
    if (!found && radius >= reach) {
      // One probe per update. The distance is not drawn below 1, even with a shorter reach, and a
      // miss returns with the waiting stance still in force.
      const float bearing = CRandIn(0.0f, 2.0f * kPi);
      const float distance = CRandIn(kRandomProbeNearest, std::max(reach, kRandomProbeNearest));
      CVector q = at + HeadingToForward(bearing) * distance;
      q.z = me.z + kRandomProbeRise;
      if (!SpotFits(ped, threat, q, true)) return true;
      ChooseSpot(q);
      img.Set<float>(offsetof(WaitImg, searchRadius), 0.0f);
      img.Set<float>(offsetof(WaitImg, searchStep), CRandIn(1.0f, 3.0f));
    }
  }
  if (ordered && orderOk && img.Get<uint8_t>(offsetof(WaitImg, spotChosen)))
    svc::Peds().ClaimSpot(ped, GetVec(img, offsetof(WaitImg, spot)));
  CVector onSpot;
  if (svc::Peds().PedSpotOf(ped, &onSpot) && cond::Distance2D(me, onSpot) <= kOnSpot)
    svc::Peds().ClearAttackedFlag(ped);
  const bool strafing = !(ordered && orderOk) || svc::Peds().AlwaysStrafe(ped);
  svc::Peds().SetStrafing(ped, strafing);
  if (strafing) SetFace(r, dir);
  return true;
}

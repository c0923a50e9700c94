/*
 * Lets action nodes change a ped's objectives, move the ped toward its current move objective, and
 * claim or give up a prop. Start stores the context and any later Update or End takes the ped from
 * it, so Start has to run first. Options are read from the track's image by the offsets of its
 * image struct, so the constructor must size the image for that same struct. The move track works
 * over many frames and asks for the current move objective afresh on each Update, so it follows a
 * changed target. Without a ped the objective and prop calls are skipped.
 */
#include "acttree/controller/objective_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/vector.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {
constexpr float kAddedWanderSpeed = 0.3f;
constexpr uint32_t kMoveFlags = 0x1C;
constexpr uint32_t kExtraMoveFlag = 0x20000;

// Accepts a null context, so one pointer test in the callers covers both a missing context and a
// missing ped.
CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

// Tracks whose only parameter is keep-node-alive start with it set.
void KeepNodeAlive(Track& t) { t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1); }

// Reads by raw offset, so it may be used just on tracks built with an ObjectiveKindTrackImage.
int32_t KindParam(const Track& t) {
  return t.Image().Get<int32_t>(offsetof(ObjectiveKindTrackImage, kind));
}
}  // namespace

AddWanderObjectiveTrack::AddWanderObjectiveTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool AddWanderObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().QueueWanderObjective(ped, kAddedWanderSpeed, true);
  return true;
}

FleeObjectiveTrack::FleeObjectiveTrack() : ContextTrack(sizeof(FleeObjectiveTrackImage)) {
  KeepNodeAlive(*this);
}
bool FleeObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  CEntity* from = nullptr;
  if (Image().Get<uint8_t>(offsetof(FleeObjectiveTrackImage, fleeProjectile))) {
    // The AI state keeps no projectile of its own yet: nothing to flee.
    from = nullptr;
  } else {
    // The attacker recorded in the action state wins; the AI service's attacker is the fallback
    // when there is no state or it names nobody.
    from = context->ActionState ? context->ActionState->Attacker : nullptr;
    if (!from) from = svc::AI().Attacker(ped);
  }
  if (!from) return true;
  const bool append = Image().Get<uint8_t>(offsetof(FleeObjectiveTrackImage, append)) != 0;
  // The image stores append but the service takes the opposite sense, so an append of 1 is passed
  // as false.
  svc::AI().QueueFleeObjective(ped, from, !append);
  return true;
}

ClearObjectivesTrack::ClearObjectivesTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool ClearObjectivesTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().ClearObjectives(ped);
  return true;
}

bool ClearCurrentObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The work waits for Update. The kind goes straight to the service with no look at which objective
// is current, unlike RemoveObjectiveTrack.
bool ClearCurrentObjectiveTrack::Update(float) {
  if (CPed* ped = PedOf(m_context)) svc::AI().RemoveObjectivesOfKind(ped, KindParam(*this));
  return false;
}

RemoveObjectiveTrack::RemoveObjectiveTrack() : ContextTrack(sizeof(ObjectiveKindTrackImage)) {
  KeepNodeAlive(*this);
}
bool RemoveObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  int32_t kind = -1;
  // The tests run left to right, so kind is compared only after CurrentObjective has succeeded. A
  // current objective of another kind is left alone.
  if (ped && svc::AI().CurrentObjective(ped, &kind, nullptr) && kind == KindParam(*this))
    svc::AI().RemoveCurrentObjective(ped);
  return true;
}

bool MoveObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
namespace {
constexpr float kDefaultReachedDistance = 3.0f;
// The band before the target in which a bike slows down, beyond the reached distance.
constexpr float kBikeSlowBand = 3.0f;
constexpr float kBikeCreepSpeed = 0.05f;
constexpr uint32_t kRideFlags = 16, kRideNearEndFlags = 20;
constexpr float kRideArrival = 0.3f;

// The road-steering state in the track's working bytes: the target it steers
// for and whether the ride is near its end.
struct RoadSteering {
  float target[3];
  uint32_t nearEnd;
};
// RideTo writes this struct over the image's working bytes, so a size mismatch would spill into a
// neighbouring field or leave old bytes behind.
static_assert(sizeof(RoadSteering) == sizeof(MoveObjectiveTrackImage::roadSteering));
}  // namespace

// A rider steers for the target and slows in the band before it. There is
// no road network to follow yet, so the steer point is the target and every
// point passes the road test.
bool MoveObjectiveTrack::RideTo(CPed* ped) {
  MoveObjectiveFacts move;
  if (!svc::AI().CurrentMoveObjective(ped, &move)) return false;
  PedService& peds = svc::Peds();
  CEntity* body = peds.PedEntity(ped);
  if (!body) return false;
  float a = kDefaultReachedDistance;
  // The default is set again on failure, so the distance holds even if the call wrote to it before
  // failing.
  if (!peds.PathNodeReachedDistance(ped, &a)) a = kDefaultReachedDistance;
  const CVector target(move.target[0], move.target[1], move.target[2]);
  const CVector at = body->GetPosition();
  // The band and the arrival both in plain distances: slow from a + 3 down, arrived inside a.
  const float d = std::hypot(target.x - at.x, target.y - at.y);
  RoadSteering road{{target.x, target.y, target.z}, d < a + kBikeSlowBand ? 1u : 0u};
  Image().Set<RoadSteering>(offsetof(MoveObjectiveTrackImage, roadSteering), road);
  float speed = move.speed;
  // Speed falls linearly through the band. With a = 3 and a move speed of 10, d = 4.5 gives 10 *
  // 1.5 / 3 + 0.05 = 5.05. The creep term keeps the bike rolling near d = a, where the first part
  // drops to zero.
  if (road.nearEnd) speed = speed * (d - a) / kBikeSlowBand + kBikeCreepSpeed;
  const CVector steer(road.target[0], road.target[1], road.target[2]);
  peds.MoveTo(ped, steer, road.nearEnd ? kRideNearEndFlags : kRideFlags, speed, kRideArrival);
  // Tested after MoveTo, so StopMoving has the last word on the arrival frame.
  if (d < a) {
    svc::AI().RemoveCurrentObjective(ped);
    peds.StopMoving(ped);
    return false;
  }
  return true;
}

bool MoveObjectiveTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  // Bike riders take their own path with its own arrival test. On foot, arrival and failure both
  // show up as a false from MoveTo, which drops the objective.
  if (svc::Peds().RidesBike(ped)) return RideTo(ped);
  MoveObjectiveFacts move;
  if (!svc::AI().CurrentMoveObjective(ped, &move)) return false;
  const uint32_t flags = move.extraMove ? kMoveFlags | kExtraMoveFlag : kMoveFlags;
  const CVector target(move.target[0], move.target[1], move.target[2]);
  if (svc::Peds().MoveTo(ped, target, flags, move.speed, move.arrivalRadius)) return true;
  svc::AI().RemoveCurrentObjective(ped);
  return false;
}

AttackObjectiveTrack::AttackObjectiveTrack() : ContextTrack(sizeof(AttackObjectiveTrackImage)) {
  KeepNodeAlive(*this);
  Image().Set<uint8_t>(offsetof(AttackObjectiveTrackImage, inferredFlags), 1);
}
bool AttackObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// Options are read here and not in Start. Returning false ends the work after one queued
// objective.
bool AttackObjectiveTrack::Update(float) {
  using Img = AttackObjectiveTrackImage;
  if (CPed* ped = PedOf(m_context))
    svc::AI().QueueAttackObjective(ped, Image().Get<uint8_t>(offsetof(Img, attackPlayer)) != 0,
                                   Image().Get<uint8_t>(offsetof(Img, attackOption)),
                                   Image().Get<uint8_t>(offsetof(Img, inferredFlags)) != 0,
                                   Image().Get<uint8_t>(offsetof(Img, append)) != 0);
  return false;
}

AttackPropObjectiveTrack::AttackPropObjectiveTrack()
    : ContextTrack(sizeof(AttackPropObjectiveTrackImage)) {
  KeepNodeAlive(*this);
}
bool AttackPropObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool AttackPropObjectiveTrack::Update(float) {
  if (CPed* ped = PedOf(m_context))
    svc::AI().QueueBreakPropObjective(
        ped, Image().Get<uint8_t>(offsetof(AttackPropObjectiveTrackImage, skipReach)) != 0);
  return false;
}

AttackVehicleObjectiveTrack::AttackVehicleObjectiveTrack()
    : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool AttackVehicleObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool AttackVehicleObjectiveTrack::Update(float) {
  if (CPed* ped = PedOf(m_context)) svc::AI().QueueAttackVehicleObjective(ped);
  return false;
}

PropSetUsageStateTrack::PropSetUsageStateTrack()
    : ContextTrack(sizeof(PropSetUsageStateTrackImage)) {
  KeepNodeAlive(*this);
  Image().Set<uint8_t>(offsetof(PropSetUsageStateTrackImage, passedOn), 1);
}

bool PropSetUsageStateTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* target = ped ? svc::Peds().TargetProp(ped) : nullptr;
  // IsPropAnim must pass before the cast to CPropAnim below.
  if (!target || !target->IsPropAnim()) return false;
  CEntity* self = svc::Peds().PedEntity(ped);
  static_cast<CPropAnim*>(target)->Use(
      self, Image().Get<int32_t>(offsetof(PropSetUsageStateTrackImage, state)),
      svc::Peds().IsPlayerPed(self));
  return false;
}

PropReleaseUsageStateTrack::PropReleaseUsageStateTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}

bool PropReleaseUsageStateTrack::Start(ActionContext* context) {
  m_context = context;
  return false;
}

// There is nothing to do per frame; the prop stays in use until End releases it.
bool PropReleaseUsageStateTrack::Update(float) { return true; }

bool PropReleaseUsageStateTrack::End() {
  if (CPed* ped = PedOf(m_context)) svc::Peds().ReleaseUsedProp(ped);
  return false;
}

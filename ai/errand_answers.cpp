// The AI's answers to the tracks through which peds carry out their orders:
// the attack orders they queue and the follow-path order they walk.
#include <cstddef>

#include "ai/ai_provider.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "ai/objectives/ball_objectives.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/jump_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_combat.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_targets.h"
#include "services/script_service.h"
#include "world/entities/world.h"

namespace {
constexpr float kDefaultPathSpeed = 0.3f;

// The follow-path order, else the flee-on-path-on-bike one.
FollowPathObjective* PathOrderOf(CPed* ped) {
  // The order is looked for in the whole queue, so it need not be the current one. Both kinds are
  // read as FollowPathObjective, and a null passes through the cast as null.
  PedAI* ai = GetPedAI(ped);
  if (!ai) return nullptr;
  Objective* o = ai->queue.FindFollowPathObjective();
  if (!o) o = ai->queue.FindObjectiveOfKind(kObjectiveFleeOnPathOnBike);
  return static_cast<FollowPathObjective*>(o);
}

const Path* PathAt(int32_t path) {
  PathManager* m = PathManager::Get();
  // Path numbers start at 1; zero and negative numbers name no path.
  return m && path > 0 ? m->GetPath(path) : nullptr;
}

const PathPoint* PointAt(int32_t path, int32_t index) {
  const Path* p = PathAt(path);
  return p && index >= 0 && index < p->GetNumPoints() ? p->GetPoint(index) : nullptr;
}

constexpr int32_t kBreakPropLevel = 3;
constexpr float kReachClearance = 0.3f;
constexpr float kLocateDepth = 50.0f;
constexpr float kLocateHeight = 3.5f;

// True for `append` puts the order behind those already queued; false puts it before them.
bool Queue(PedAI* ai, Objective* o, bool append) {
  return append ? ai->queue.AddObjective(o) : ai->queue.AddObjectiveAtFront(o);
}

// Whether the ped can walk straight to `p` from where its navigator has it.
bool ReachableOnFoot(CPed* ped, const CVector& p) {
  // Excluders are asked first, so they refuse a point even where no mesh is registered.
  if (CExcluderManager::IsExcluded(ped->AsEntity(), p, false)) return false;
  // With no mesh there is nothing to test the walk against, and the point counts as reachable.
  if (CWalkableMeshQueryService::RegisteredCount() == 0) return true;
  const PedNavigator* nav = FindPedNavigator(ped);
  if (!nav || !IsLocationValid(nav->currentLocation)) return false;
  WalkableLocation at;
  // Only whether the point can be placed on the mesh matters; the location found in `at` is not
  // used further.
  if (!CWalkableMeshQueryService::LocateOnWalkableMesh(p, at, kLocateDepth, nullptr, nullptr,
                                                       kLocateHeight))
    return false;
  // The clearance has to be a named object: it must last through the walk test in the return, and
  // a temporary would end on this line.
  const ScopedWalkClearance keep(kReachClearance);
  return ::CanWalkStraight(ped->GetPosition(), p, nullptr, nav->surfaceClass, nav->walkFlags);
}
}  // namespace

bool AIProvider::QueueAttackObjective(CPed* ped, bool onPlayer, int32_t option, bool inferFlags,
                                      bool append) {
  PedAI* ai = GetPedAI(ped);
  if (!ai || ped->GetPedFlag(kPedFlagIgnoresAttacks)) return false;
  // The target is the player's ped, or else whatever the AI currently senses; with neither,
  // nothing is queued and the ped's attack option stays unchanged.
  CEntity* target = onPlayer ? CWorld::FindPlayerPed() : ai->state.GetSensedEntity();
  if (!target) return false;
  ped->SetPedFlag(kPedFlagAttackOption, option);
  // Without inference the value is 3. With it, a mission ped or one of an authority faction gets 1
  // and any other ped 0. It goes where LeaveCoverToAttack passes its attack level.
  int32_t flags = 3;
  if (inferFlags)
    flags = ped->createdBy == kPedCreatedMission || IsAuthorityType(ped->facts.Faction) ? 1 : 0;
  return Queue(ai, new AttackPedObjective(ped, target, flags), append);
}

bool AIProvider::QueueAttackPedObjective(CPed* ped, CEntity* target, int32_t flags, bool append) {
  PedAI* ai = GetPedAI(ped);
  // A ped is never given an order to attack itself.
  if (!ai || !target || target == ped->AsEntity()) return false;
  return Queue(ai, new AttackPedObjective(ped, target, flags), append);
}

bool AIProvider::QueueBreakPropObjective(CPed* ped, bool skipReach) {
  PedAI* ai = GetPedAI(ped);
  CEntity* prop = ped ? ped->propTarget.Get() : nullptr;
  if (!ai || !prop || !prop->IsDestructible()) return false;
  if (!skipReach) {
    CVector p;
    // The walk is tested to the point of the prop's bounds nearest the ped, as the prop's own
    // position may lie inside it, out of reach.
    prop->GetNearestBoundPoint(p, ped->GetPosition());
    if (!ReachableOnFoot(ped, p)) return false;
  }
  auto* o = new BreakPropObjective(ped, prop, kBreakPropLevel, CVector());
  // The order carries the choice along, so that a prop queued without the reach test is marked as
  // such.
  o->noReachTest = skipReach ? 1 : 0;
  return Queue(ai, o, true);
}

uint32_t EndTimeAfter(int32_t durationMs) {
  // A negative duration means no end. At game time 10000 a duration of 5000 gives 15000.
  return durationMs < 0 ? kNoEndTime
                        : CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(durationMs);
}

BallObjective::BallObjective(CPed* owner, int32_t kind, CEntity* partnerEntity, int32_t durationMs)
    : Objective(owner, kind), endTime(EndTimeAfter(durationMs)) {
  partner.Set(partnerEntity);
}

bool BallObjective::TimeRunOut() const {
  // The comparison is strict: an order ending at 15000 still runs at 15000 and is over from 15001.
  // The no-end value has to be ruled out first, as it is not a time.
  return endTime != kNoEndTime && CFrameTimer::m_gameTimeMs > endTime;
}

SlingerObjective::SlingerObjective(CPed* owner, int32_t durationMs)
    : Objective(owner, kObjectiveSlinger), endTime(EndTimeAfter(durationMs)) {}

bool SlingerObjective::IsComplete() {
  return endTime != kNoEndTime && CFrameTimer::m_gameTimeMs > endTime;
}

bool AIProvider::QueueBallObjective(CPed* ped, int32_t kind, CEntity* partner, int32_t durationMs) {
  PedAI* ai = GetPedAI(ped);
  // Any other kind is refused, because TargetObjectiveEntity and FinishBallPass cast by kind to
  // BallObjective.
  if (!ai || !partner ||
      (kind != kObjectivePlayCatch && kind != kObjectivePassBall && kind != kObjectiveReceiveBall))
    return false;
  return Queue(ai, new BallObjective(ped, kind, partner, durationMs), true);
}

bool AIProvider::QueueSlingerObjective(CPed* ped, int32_t durationMs) {
  PedAI* ai = GetPedAI(ped);
  if (!ai) return false;
  // A ped keeps one such order: a second call resets the end time of the queued one instead of
  // adding another. Queued at 1000 for 5000 ms it ends at 6000; asked again at 4000 it ends at
  // 9000.
  if (Objective* o = ai->queue.FindObjectiveOfKind(kObjectiveSlinger)) {
    static_cast<SlingerObjective*>(o)->endTime = EndTimeAfter(durationMs);
    return true;
  }
  return Queue(ai, new SlingerObjective(ped, durationMs), true);
}

void AIProvider::FinishBallPass(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o) return;
  CEntity* partner = nullptr;
  if (o->kind == kObjectivePlayCatch || o->kind == kObjectivePassBall) {
    auto* ball = static_cast<BallObjective*>(o);
    // The partner is read before the order can be removed below.
    partner = ball->partner.Get();
    // A game of catch goes on until its time runs out; a pass is one throw.
    if (o->kind == kObjectivePassBall || ball->TimeRunOut()) ai->queue.RemoveObjective(o);
  }
  // Kept in the AI state so that BallPartner can still answer once the pass order is gone. A
  // current order that is no catch or pass clears it; with no current order the function has
  // already returned and the old partner stays.
  ai->state.ballPartner.Set(partner);
}

CEntity* AIProvider::BallPartner(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? ai->state.ballPartner.Get() : nullptr;
}

bool AttackVehicleObjective::IsComplete() {
  const CEntity* v = vehicle.Get();
  // Only a destroyed vehicle completes the order; a reference that has become null does not.
  return v && v->IsDestroyed();
}

bool AIProvider::QueueAttackVehicleObjective(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  CEntity* v = ped ? ped->targetVehicle : nullptr;
  if (!ai || !v || !v->IsVehicle()) return false;
  return Queue(ai, new AttackVehicleObjective(ped, v), true);
}

bool AIProvider::FollowPathOrder(CPed* ped, FollowPathFacts* out) {
  FollowPathObjective* o = PathOrderOf(ped);
  if (!o || !out) return false;
  out->kind = o->kind;
  out->path = o->pathIndex;
  out->point = o->nodeIndex;
  for (int i = 0; i < 3; ++i) out->words[i] = o->values[i];
  out->mode = o->mode;
  out->step = o->step;
  out->resumeMs = static_cast<uint32_t>(o->last);
  PedAI* ai = GetPedAI(ped);
  const Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // The speed comes from the current objective, not from `o`. When the path order waits behind
  // another, or is the flee-on-bike kind, the default of 0.3 is used. ResolveMoveSpeed then has
  // the last word.
  const float speed = current && current->kind == kObjectiveFollowPath
                          ? static_cast<const FollowPathObjective*>(current)->speed
                          : kDefaultPathSpeed;
  out->speed = ped->ResolveMoveSpeed(speed);
  return true;
}

// Writes back what FollowPathOrder handed out, except the kind and the speed, which the walker
// cannot change. The order is looked up again, so one removed in the meantime is simply skipped.
void AIProvider::StoreFollowPathOrder(CPed* ped, const FollowPathFacts& place) {
  FollowPathObjective* o = PathOrderOf(ped);
  if (!o) return;
  o->pathIndex = place.path;
  o->nodeIndex = place.point;
  for (int i = 0; i < 3; ++i) o->values[i] = place.words[i];
  o->mode = place.mode;
  o->step = place.step;
  // The order keeps this time signed and the facts keep it unsigned; the two casts undo each
  // other.
  o->last = static_cast<int32_t>(place.resumeMs);
}

bool AIProvider::PathWaypoint(int32_t path, int32_t index, PathWaypointFacts* out) {
  const PathPoint* p = PointAt(path, index);
  if (!p || !out) return false;
  out->position[0] = p->position.x;
  out->position[1] = p->position.y;
  out->position[2] = p->position.z;
  out->heading = p->yawPitchRoll.x;
  out->waitSeconds = p->waitTime;
  // A waypoint without an action list counts as having none, so a caller looping up to this count
  // never asks PathWaypointAction for a missing one.
  out->actionCount = p->actions ? p->actions->count : 0;
  return true;
}

bool AIProvider::PathWaypointAction(int32_t path, int32_t index, int32_t action, int32_t* kind,
                                    float* heading, float* seconds) {
  const PathPoint* p = PointAt(path, index);
  // The action must lie within the waypoint's list; on false none of the outputs is written. Each
  // output may be null when the caller has no use for it.
  if (!p || !p->actions || action < 0 || action >= p->actions->count) return false;
  const PathAction& a = p->actions->items[action];
  if (kind) *kind = a.actionType;
  if (heading) *heading = a.orientation.x;
  if (seconds) *seconds = a.waitTime;
  return true;
}

void AIProvider::PathWaypointEvent(CPed* ped, int32_t event, int32_t path, int32_t point,
                                   int32_t action) {
  // Counted before the order is looked up, so a point reached counts even when no callback is set.
  if (event == 0) ++pathPointsReached_;
  // The order's reached, left and action callbacks, in that order; each only when set.
  FollowPathObjective* o = event >= 0 && event < 3 ? PathOrderOf(ped) : nullptr;
  // An event outside 0 to 2 leaves `o` null, which keeps the index into the callbacks in range.
  if (!o || !o->callbacks[event].callback) return;
  const int32_t numbers[3] = {path, point, action};
  // Only the action event passes the action's number: path 4, point 2, action 1 goes out as 4, 2
  // for events 0 and 1, and as 4, 2, 1 for event 2.
  svc::Script().CallObjectiveCallbackNumbers(o->callbacks[event], ped, numbers, event == 2 ? 3 : 2);
}

namespace {
// A reference to nothing, or to an entity that is no ped, gives null, so the cast is made only on
// a ped.
CPed* PedIn(const SafeEntityRef& ref) {
  CEntity* e = ref.Get();
  return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr;
}
}  // namespace

CPed* AIProvider::TandemHelper(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c ? PedIn(c->tandemHelper) : nullptr;
}
CPed* AIProvider::TandemPartner(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c ? PedIn(c->tandemPartner) : nullptr;
}
// A null helper lets go of the partner's helper.
void AIProvider::SetTandem(CPed* helper, CPed* partner) {
  // The link has two sides: the partner's record names the helper and the helper's names the
  // partner. Letting go with a null helper clears the partner's side alone; ClearTandemPartner
  // clears the other.
  CPedCombat* p = GetPedCombat(partner);
  if (!p) return;
  if (!helper) {
    p->tandemHelper.Set(nullptr);
    return;
  }
  CPedCombat* h = GetPedCombat(helper);
  // Both records are at hand before either is written, so a failed call leaves no half-made link.
  // A ped cannot be its own helper.
  if (!h || helper == partner) return;
  h->tandemPartner.Set(partner);
  p->tandemHelper.Set(helper);
}
void AIProvider::ClearTandemPartner(CPed* ped) {
  if (CPedCombat* c = GetPedCombat(ped)) c->tandemPartner.Set(nullptr);
}

namespace {
void Store(float (&out)[3], const CVector& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
}  // namespace

bool AIProvider::CurrentJumpOrder(CPed* ped, JumpOrderFacts* out) {
  PedAI* ai = GetPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || !out) return false;
  *out = JumpOrderFacts{};
  // Set before the kind is tested, so a caller that gets false for another sort of order can still
  // read which kind it is.
  out->kind = o->kind;
  if (o->kind == kObjectiveJump) {
    const auto* jump = static_cast<const JumpObjective*>(o);
    Store(out->takeOff, jump->position);
    out->heading = jump->heading;
    out->speed = jump->speed;
    out->hasLanding = jump->followerJump != 0;
    Store(out->landing, jump->landing);
    // The landing is tested only for a jump that has one; otherwise both answers keep their
    // defaults.
    if (out->hasLanding) {
      out->landingReached = CanReachByWalking(ped->GetPosition(), jump->position, jump->landing);
      out->landingBlocked = IsSegmentBlockedByNearbyPed(ped, jump->position, jump->landing);
    }
    return true;
  }
  if (o->kind == kObjectiveClimbLadder) {
    const auto* ladder = static_cast<const ClimbLadderObjective*>(o);
    Store(out->takeOff, ladder->position);
    out->heading = ladder->heading;
    // A ladder has only a place and a heading; speed and landing keep their defaults.
    return true;
  }
  return false;
}

namespace {
// Deep enough to find the mesh under a point given at a ped's height.
constexpr float kWalkablePointDepth = 3.5f;
}  // namespace

bool AIProvider::TetherContains(CPed* ped, const CVector& point) {
  // An untethered ped may go anywhere.
  return !ped || ped->tether.Contains(point, 0.0f);
}

bool AIProvider::TetherMovesToCentre(CPed* ped) {
  // Without a primary area there is no centre to move to, whatever the flag says.
  return ped && ped->tether.primary.kind != TetherArea::kNone && ped->tether.moveToCentre != 0;
}

bool AIProvider::IsWalkablePoint(const CVector& point) {
  return CWalkableMeshQueryService::IsOnWalkableMesh(point, kWalkablePointDepth, false, nullptr);
}

bool AIProvider::NewestStimulusFrom(const CEntity* source, int32_t type, CVector* at) {
  const CStimulus* s = source ? CBroadcastStimulusManager::FindStimulus(source, type, -1) : nullptr;
  // On false `*at` is left as it was.
  if (!s || !at) return false;
  *at = s->position;
  return true;
}

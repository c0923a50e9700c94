/*
 * Passes requests about peds and the world on to the records kept per ped (AI state, objective
 * queue, sight, combat, emotions, allies) and to the managers for population, paths, docks and
 * stimuli. A Find lookup returns a record that already exists, while a Get lookup may make one, so
 * which of the two a method uses is part of its behaviour. ProcessStimuli sets the ped's current
 * stimulus, which later calls read back, and objectives are told apart by kind before they are
 * cast to their class. Path nodes leave here as untyped handles or as indices, with -1 for no
 * node.
 */
#include "ai/ai_provider.h"

#include "acttree/nodes/butes_tree.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "acttree/conditions/ai_condition_hooks.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/dock_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/path_network.h"
#include "ai/paths/player_noise.h"
#include "ai/population/cover_manager.h"
#include "ai/population/ped_group.h"
#include "app/core/pool.h"
#include "ai/population/ped_ally.h"
#include "ai/population/area_transition_followers.h"
#include "ai/population/patrol_manager.h"
#include "ai/population/population_manager.h"
#include "ai/population/spawner_manager.h"
#include "gameplay/punishment_system.h"
#include "world/region/triggers.h"
#include "acttree/controller/wander_tracks.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_greet.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/school_rule_facts.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/vehicle.h"
#include "app/core/frame_timer.h"

#include <cstring>

// Excluder zones collect their triggers as the world makes and drops them.
void AIProvider::TriggerCreated(Trigger* trigger) {
  // The excluder manager is told first and of each trigger; the population manager hears only of
  // triggers that carry population data.
  CExcluderManager::AddTrigger(trigger);
  if (trigger && trigger->populationData)
    CPopulationManager::AddTrigger(trigger,
                                   static_cast<CAreaPopulationInfo*>(trigger->populationData));
}
// The population data must still be attached when this runs: it is the sole sign that the
// population manager has to drop the trigger as well.
void AIProvider::TriggerDestroyed(const Trigger* trigger) {
  CExcluderManager::RemoveTrigger(trigger);
  if (trigger && trigger->populationData) CPopulationManager::RemoveTrigger(trigger);
}
IArchivable* AIProvider::ReadTriggerPopulation(Archive& archive) {
  return ReadTriggerPopulationData(archive);
}
// The cast is unchecked, so sets must really be a CAreaPopulationInfo, the type TriggerCreated
// also takes this data to be.
void AIProvider::FreeTriggerPopulation(IArchivable* sets) {
  FreeAreaPopulationInfo(static_cast<CAreaPopulationInfo*>(sets));
}

void AIProvider::AddStimulus(int32_t type, CPed* source, CPed* target) {
  CBroadcastStimulusManager::AddStimulus(type, source, target, nullptr, -1.0f, -1.0f);
}

// No place is given: a null position is passed, where AddStimulusAt passes the address of one.
void AIProvider::BroadcastStimulus(CEntity* source, int32_t type, CEntity* target) {
  CBroadcastStimulusManager::AddStimulus(type, source, target, nullptr, -1.0f, -1.0f);
}
void AIProvider::AddStimulusAt(int32_t type, CEntity* source, CEntity* target, const CVector& at) {
  CBroadcastStimulusManager::AddStimulus(type, source, target, &at, -1.0f, -1.0f);
}
void AIProvider::RemoveStimuliOfPed(CPed* ped) {
  CBroadcastStimulusManager::RemoveStimuliOfPed(ped);
}
// Marks the stimulus record itself; which stimulus is current for the ped does not change here.
void AIProvider::MarkCurrentStimulusHandled(CPed* ped) {
  if (CStimulus* s = GetPedCurrentStimulus(ped)) s->handled = 1;
}
void AIProvider::LowerTypeAttitude(int32_t fromType, int32_t toType) {
  CAttitudeManager::Deteriorate(fromType, toType);
}
float AIProvider::PlayerNoise() { return GetPlayerNoise(); }

// Writes the hit into the victim's AI state, then lets the ally records of both sides react.
// Without an AI record it returns early, and the ally records are not told either.
void AIProvider::NoteHit(CPed* ped, CPed* attacker) {
  PedAI* ai = GetPedAI(ped);
  if (!ai) return;
  // The time is written even when the attacker is null, so a hit without a known source still
  // counts as a recent hit.
  ai->state.lastHitTime = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  ai->state.AddRecentAttacker(attacker ? attacker->AsEntity() : nullptr);
  // A follower hit by its top leader, or a leader hitting a follower's friend.
  if (CPedAllyInfo* allies = FindPedAllyInfo(ped); allies && attacker)
    allies->OnHitBy(attacker->AsEntity());
  if (CPedAllyInfo* leader = FindPedAllyInfo(attacker)) leader->OnLeaderHit(ped);
}

// A kind other than idle gives a wander objective, and speed matters only for that one. The new
// objective is handed to the queue, and no pointer to it is kept here.
void AIProvider::SetDefaultObjective(CPed* ped, int32_t kind, float speed) {
  PedAI* ai = GetPedAI(ped);
  if (!ai) return;
  if (kind == kObjectiveIdle)
    ai->queue.SetDefaultObjective(new IdleObjective(ped));
  else
    ai->queue.SetDefaultObjective(new WanderObjective(ped, speed));
}

void AIProvider::ResetAIState(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->state.Reset();
}

// Only the planner's yes or no comes back, nothing of the route. The flags are cut to their low 8
// bits, so 0x1FF would arrive as 0xFF.
bool AIProvider::CanReach(const CVector& from, const CVector& to, int32_t flags, float tolerance) {
  return RoutePlanner::PlanRouteBetweenPoints(from, to, static_cast<uint8_t>(flags), nullptr,
                                              tolerance);
}

// A ped's control step: the sight cache ages, the best stimulus is taken, the
// AI state and the objective queue step. A cheap ped skips the sight cache, the AI state, the
// queue's clean-up and the emotions; its allies and combat still step.
void AIProvider::StepRecords(CPed* ped) {
  // The null and cheap tests come before the lookup, so stepping a cheap ped does not make an AI
  // record for it.
  if (PedAI* ai = ped && !ped->cheap ? GetPedAI(ped) : nullptr) ai->vision.AgeCache();
  if (CPedAllyInfo* allies = FindPedAllyInfo(ped)) allies->Update();
}
// The search result replaces the earlier stimulus, so this has to run before the code that reads
// the current stimulus in the same step, or that code still acts on the old one.
void AIProvider::ProcessStimuli(CPed* ped) {
  SetPedCurrentStimulus(ped, CBroadcastStimulusManager::FindBestStimulusForPed(ped));
}
void AIProvider::EmotionsPreStep(CPed* ped) {
  // The Find lookup leaves a ped without an emotions record as it is: being stepped is no reason
  // to get one.
  if (social::CPedEmotions* e = ped && !ped->cheap ? social::FindPedEmotions(ped) : nullptr) {
    e->Update();
    e->UpdateSocialAnims();
  }
}
// The result is null when the ped has no emotions record, so callers must test it.
PedSocialFacts* AIProvider::SocialFactsOf(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e ? e->Facts() : nullptr;
}
bool AIProvider::UpdateSocializing(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->UpdateSocializing();
}
bool AIProvider::CompleteSocialAction(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->CompleteSocialAction();
}
// The record used is the player's; the partner is only named to it.
void AIProvider::BeginPlayerSocializing(CPed* player, CPed* partner) {
  if (social::CPedEmotions* e = social::GetPedEmotions(player)) e->BeginPlayerSocializing(partner);
}
void AIProvider::RecruitAlly(CPed* recruiter, CPed* ped, bool forced) {
  if (CPedAllyInfo* a = GetPedAllyInfo(recruiter)) a->RecruitAlly(ped, forced);
}
void AIProvider::DismissAllAllies(CPed* ped) {
  if (CPedAllyInfo* a = FindPedAllyInfo(ped)) a->DismissAllAllies();
}
bool AIProvider::FollowsPlayer(const CPed* other) {
  const CPedAllyInfo* a = FindPedAllyInfo(other);
  return a && a->HasPlayerLeader();
}
// The chain is searched from a's record. A ped is not in a chain with itself, so equal arguments
// give false before the search.
bool AIProvider::InAllyChain(const CPed* a, const CPed* b) {
  const CPedAllyInfo* info = FindPedAllyInfo(a);
  return info && b && a != b && info->IsInChain(b);
}
bool AIProvider::HasLeader(CPed* ped) {
  const CPedAllyInfo* a = FindPedAllyInfo(ped);
  return a && a->HasLeader();
}
void AIProvider::DismissAllies() {
  if (CPedAllyInfo* a = FindPedAllyInfo(FindPlayerPed())) a->DismissAllAllies();
}
void AIProvider::LeaveLeader(CPed* ped) {
  if (CPedAllyInfo* a = FindPedAllyInfo(ped)) a->LeaveLeader();
}
// The behaviour is set only while the ped has a leader, and otherwise the call does nothing.
// AllyState reads under the same condition, and morale is handled in the same way.
void AIProvider::SetAllyState(CPed* ped, int32_t state) {
  if (CPedAllyInfo* a = FindPedAllyInfo(ped); a && a->HasLeader()) a->behaviour = state;
}
void AIProvider::SetAllyMorale(CPed* ped, int32_t morale) {
  if (CPedAllyInfo* a = FindPedAllyInfo(ped); a && a->HasLeader()) a->morale = morale;
}
bool AIProvider::ShouldSocialize(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->ShouldSocialize();
}
int32_t AIProvider::GreetRequestSlot(CPed* ped) { return social::GreetRequestSlot(ped); }
void AIProvider::PlayerGreet(CPed* player, CPed* partner) {
  if (social::CPedEmotions* e = social::GetPedEmotions(player)) e->PlayerGreet(partner);
}

void AIProvider::SetPlayerSocialSwitch(CPed* ped, int32_t entry, bool disable, bool on) {
  if (social::CPedEmotions* e = social::GetPedEmotions(ped))
    e->SetPlayerActionSwitch(entry, disable, on);
}
// Asked as a ped gets into a vehicle: a ped without a record has no exchange to end.
void AIProvider::EndAmbientPairSocializing(CPed* ped) {
  if (social::CPedEmotions* e = social::FindPedEmotions(ped)) e->EndAmbientPairSocializing();
}
bool AIProvider::SocialPromptFacts(SocialPromptPlayerFacts* player,
                                   SocialPromptTargetFacts* target) {
  return social::FillSocialPromptFacts(player, target);
}
bool AIProvider::CheckSocialActionInterrupted(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->IsSocialActionInterrupted();
}
bool AIProvider::IsReadyToBeKissed(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->IsReadyToBeKissed();
}
// Asked as peds step aside: a ped without a record yet is not made one here.
bool AIProvider::ReadyToBeKissed(CPed* ped) {
  social::CPedEmotions* e = social::FindPedEmotions(ped);
  return e && e->IsReadyToBeKissed();
}
bool AIProvider::ShouldAllowApology(CPed* ped) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  return e && e->ShouldAllowApology();
}
// The target is reported only while an exchange is running; one still held in the record outside
// an exchange gives null.
CEntity* AIProvider::SocialPartner(const CPed* ped) {
  const social::CPedEmotions* e = social::FindPedEmotions(ped);
  return e && e->IsSocializing() ? e->socialTarget.Get() : nullptr;
}
void AIProvider::SetEmotionTowards(CPed* ped, CPed* target, int32_t emotion, bool lock,
                                   bool keepLock) {
  if (social::CPedEmotions* e = social::GetPedEmotions(ped))
    e->SetEmotionTowards(target, emotion, lock, keepLock);
}
void AIProvider::SetWantsToSocializeWith(CPed* ped, CPed* target, bool endCurrent,
                                         int32_t pendingAction, bool hostileAnswer) {
  if (social::CPedEmotions* e = social::GetPedEmotions(ped))
    e->SetWantsToSocializeWith(target, endCurrent, pendingAction, hostileAnswer);
}
// Overwrites the record's responseTime, in milliseconds, and does not add to what was left of it.
void AIProvider::SetSocialWaitTime(CPed* ped, int32_t ms) {
  if (social::CPedEmotions* e = social::GetPedEmotions(ped)) e->responseTime = ms;
}
void AIProvider::StopSocializing(CPed* ped) {
  if (social::CPedEmotions* e = social::FindPedEmotions(ped)) e->StopSocializing();
}
void AIProvider::IncKissCount(CPed* ped) {
  if (social::CPedEmotions* e = social::GetPedEmotions(ped)) ++e->kissCount;
}
// The return value tells whether the ped has an emotions record, not what it feels. On false the
// emotion is left untouched, and a null pointer for it turns the call into a plain test.
bool AIProvider::EmotionTowards(CPed* ped, CPed* other, int32_t* emotion) {
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  if (!e) return false;
  if (emotion) *emotion = e->GetEmotionTowards(other);
  return true;
}
void AIProvider::StepAIState(CPed* ped) {
  // The cheap flag is tested after the lookup, unlike in StepRecords: a cheap ped still needs its
  // record here, because the combat part steps for it too.
  if (PedAI* ai = GetPedAI(ped)) {
    if (!ped->cheap) ai->state.Update();
    ai->combat.Update();
  }
}
// Clears finished objectives out of the queue; nothing here advances the current one.
void AIProvider::StepObjectives(CPed* ped) {
  if (PedAI* ai = ped && !ped->cheap ? GetPedAI(ped) : nullptr) ai->queue.RemoveCompleted();
}

// A ped's movement order: the navigator steers it, excluder zones bar points,
// and the objective it follows gives it precedence.
bool AIProvider::SteerAlongRoute(CPed* ped, bool& ok) {
  // The two answers are separate: the method returns true whatever happens, and ok carries the
  // result of the steering. A caller that tests only the return value would miss a failed order.
  ok = NavigateOrder(ped);
  return true;
}
// Uses the Find lookup, so a ped without a navigator has no partial route and gets no navigator by
// being asked.
bool AIProvider::IsRoutePartial(CPed* ped) {
  const PedNavigator* nav = FindPedNavigator(ped);
  return nav && nav->route.state == kRoutePartial;
}
bool AIProvider::IsExcludedFrom(CPed* ped, const CVector& point) {
  return ped && CExcluderManager::IsExcluded(ped->AsEntity(), point, false);
}
int32_t AIProvider::MovePrecedence(CPed* ped) {
  // The give-way precedence of a ped following a path.
  constexpr int32_t kFollowPathPrecedence = 120;
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // Only the current objective counts. A path-following objective further back in the queue gives
  // 0, as does a ped without an AI record or without objectives.
  return o && o->kind == kObjectiveFollowPath ? kFollowPathPrecedence : 0;
}

bool AIProvider::PickupObjective(CPed* ped, int32_t* pickupId) {
  // The Find lookup is enough here: a ped without an AI record has no queue, and so no pickup
  // order to report.
  PedAI* ai = ped ? FindPedAI(ped) : nullptr;
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || o->kind != kObjectivePickup) return false;
  // The leading colons are needed, since inside this class the plain name means the method and not
  // the objective class.
  if (pickupId) *pickupId = static_cast<const ::PickupObjective*>(o)->pickup;
  return true;
}

bool AIProvider::TakeProjectileDestination(CPed* ped, CVector* at) {
  PedAI* ai = ped ? FindPedAI(ped) : nullptr;
  if (!ai || !ai->state.HasProjectileDestination()) return false;
  // The entry is taken off before the output pointer is looked at, so a call with a null pointer
  // uses it up as well. There is no way to peek through this method.
  const CVector first = ai->state.PopProjectileDestination();
  if (at) *at = first;
  return true;
}

void AIProvider::EnterObstacleList(CEntity* entity) { QueueEntityObstacle(entity); }
void AIProvider::LeaveObstacleList(CEntity* entity) { RemoveEntityObstacle(entity); }
void AIProvider::UnregisterWalkable(CColModel* model) {
  CWalkableMeshQueryService::UnregisterWalkableMesh(model);
}

// The collision models ask of the walkable meshes:
void AIProvider::RegisterWalkable(CColModel* model) {
  CWalkableMeshQueryService::RegisterWalkableMesh(model);
}

CColModel* AIProvider::FindWalkable(uint16_t key) {
  return CWalkableMeshQueryService::FindWalkableMeshById(key);
}

bool AIProvider::CanSee(CPed* ped, CEntity* other) {
  PedAI* ai = GetPedAI(ped);
  return ai && ai->vision.CanSee(other);
}
bool AIProvider::InVisionCone(CPed* ped, CEntity* other) {
  PedAI* ai = GetPedAI(ped);
  return ai && ai->vision.IsEntityInViewCone(other);
}
// Asks the AI state and not the vision object that CanSee and InVisionCone use, so the answers can
// differ for the same entity.
bool AIProvider::CanSeeTracked(CPed* ped, CEntity* other) {
  PedAI* ai = GetPedAI(ped);
  return ai && ai->state.IsNearbyAndVisible(other);
}
// Reads the AI state's list of attackers, which NoteHit feeds. RecentAttacker asks the ped itself
// and Threat reads the AI state's target, so the three may name different entities.
CEntity* AIProvider::Attacker(CPed* ped) {
  PedAI* ai = FindPedAI(ped);
  return ai ? ai->state.NewestAttacker() : nullptr;
}
CEntity* AIProvider::Focus(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? ai->state.GetFocus() : nullptr;
}
void AIProvider::SetFocus(CPed* ped, CEntity* e) {
  if (PedAI* ai = GetPedAI(ped)) ai->state.SetFocus(e);
}
CEntity* AIProvider::SensedEntity(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? ai->state.GetSensedEntity() : nullptr;
}
void AIProvider::SetSensedEntity(CPed* ped, CEntity* e) {
  if (PedAI* ai = GetPedAI(ped)) ai->state.SetSensedEntity(e);
}
// Copies the current stimulus into plain facts for the conditions. A dead or expired stimulus
// still returns true, with the matching flag set, so callers must look at the flags as well.
bool AIProvider::CurrentStimulus(CPed* ped, uint32_t nowMs, ConditionStimulusFacts* out) {
  const CStimulus* s = GetPedCurrentStimulus(ped);
  // The type's table entry supplies the duration, so a stimulus whose type has no entry cannot be
  // judged for expiry and gives false.
  const StimulusTypeEntry* type = s ? CBroadcastStimulusManager::GetTypeEntry(s->type) : nullptr;
  if (!s || !type || !out) return false;
  out->type = s->type;
  out->source = s->GetSourcePed();
  out->target = s->GetTargetPed();
  out->createdMs = s->timeStamp;
  out->repeatCount = s->repeatCount;
  out->disabled = s->dead != 0;
  // The duration is in seconds and the stamps are in milliseconds. A stimulus made at 5000 with a
  // duration of 2.5 ends at 7500: at 7500 it still holds, at 7501 it is expired.
  out->expired = s->timeStamp + static_cast<uint32_t>(type->duration * 1000.0f) < nowMs;
  return true;
}
// Searches the queue for the kind, where HasAttackObjective and CurrentObjective look at the
// current objective alone.
bool AIProvider::HasObjectiveOfKind(CPed* ped, int32_t kind) {
  PedAI* ai = GetPedAI(ped);
  return ai && ai->queue.FindObjectiveOfKind(kind) != nullptr;
}
namespace {
// The entity an objective names, for the conditions.
CEntity* ObjectiveEntity(const Objective* o) {
  // The kind stands in for a type check, so each kind must belong to the class it is cast to here.
  // The objective must not be null. A kind that is not listed gives null; fleeing is one of them,
  // and FleeObjectiveEntity answers for it.
  if (o->kind == kObjectiveAttackPed)
    return static_cast<const AttackPedObjective*>(o)->target.Get();
  if (o->kind == kObjectiveBreakProp) return static_cast<const BreakPropObjective*>(o)->prop.Get();
  if (o->kind == kObjectiveEnterVehicle)
    return static_cast<const EnterVehicleObjective*>(o)->vehicle.Get();
  if (o->kind == kObjectiveAttackVehicle)
    return static_cast<const AttackVehicleObjective*>(o)->vehicle.Get();
  if (o->kind == kObjectiveUseProp) return static_cast<const UsePropObjective*>(o)->prop.Get();
  return nullptr;
}
}  // namespace
// True with a null entity is a normal answer: there is an objective, but ObjectiveEntity knows no
// entity for its kind. Both outputs may be null when the caller does not need them.
bool AIProvider::CurrentObjective(CPed* ped, int32_t* kind, CEntity** entity) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o) return false;
  if (kind) *kind = o->kind;
  if (entity) *entity = ObjectiveEntity(o);
  return true;
}
bool AIProvider::BreakPropOffset(CPed* ped, CVector* offset) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // The offset pointer is required here; a null one gives false even when the ped has a break
  // order.
  if (!o || o->kind != kObjectiveBreakProp || !offset) return false;
  *offset = static_cast<const BreakPropObjective*>(o)->offset;
  return true;
}
bool AIProvider::HasAttackObjective(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveAttackPed;
}

// The objective tracks ask, of the objective queue:
void AIProvider::RemoveCurrentObjective(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->queue.RemoveCurrent();
}
bool AIProvider::CurrentMoveObjective(CPed* ped, MoveObjectiveFacts* out) {
  PedAI* ai = GetPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || !out) return false;
  // These three kinds share the ArrivalObjective base, which is what makes the cast below valid. A
  // further kind let through here must derive from it too.
  if (o->kind != kObjectiveMoveToPos && o->kind != kObjectiveMoveToEntity &&
      o->kind != kObjectiveMoveToStimulus)
    return false;
  const auto* move = static_cast<const ArrivalObjective*>(o);
  const CVector at = move->GetTargetPosition();
  out->kind = o->kind;
  out->target[0] = at.x;
  out->target[1] = at.y;
  out->target[2] = at.z;
  // The objective's speed goes through the ped's own ResolveMoveSpeed, so this may differ from the
  // figure that was queued. WanderObjectiveSpeed hands out its stored speed unresolved.
  out->speed = ped->ResolveMoveSpeed(move->speed);
  out->arrivalRadius = move->arrivalRadius;
  out->extraMove = move->extraMoveFlag != 0;
  return true;
}
bool AIProvider::WanderObjectiveSpeed(CPed* ped, float* speed) {
  PedAI* ai = GetPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || o->kind != kObjectiveWander) return false;
  if (speed) *speed = static_cast<const WanderObjective*>(o)->speed;
  return true;
}
// The answer is false when the ped has no AI record or when the queue turns the objective down;
// the caller cannot tell the two apart.
bool AIProvider::QueueWanderObjective(CPed* ped, float speed, bool atFront) {
  PedAI* ai = GetPedAI(ped);
  // Tested before the objective is made, so a ped without a record leaves nothing allocated.
  if (!ai) return false;
  auto* o = new WanderObjective(ped, speed);
  return atFront ? ai->queue.AddObjectiveAtFront(o) : ai->queue.AddObjective(o);
}
bool AIProvider::QueueFleeObjective(CPed* ped, CEntity* from, bool atFront) {
  PedAI* ai = GetPedAI(ped);
  // A flee objective needs an entity to run from, so a null one is refused before anything is
  // made.
  if (!ai || !from) return false;
  auto* o = new FleeObjective(ped, from);
  return atFront ? ai->queue.AddObjectiveAtFront(o) : ai->queue.AddObjective(o);
}
bool AIProvider::QueueExitVehicleObjective(CPed* driver) {
  PedAI* ai = GetPedAI(driver);
  // The objective is created only once the record is known to exist, since the right side of the
  // test is not evaluated otherwise.
  return ai && ai->queue.AddObjectiveAtFront(new ExitVehicleObjective(driver));
}
void AIProvider::ClearObjectives(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->queue.Clear();
}
void AIProvider::RemoveObjectivesOfKind(CPed* ped, int32_t kind) {
  if (PedAI* ai = GetPedAI(ped)) ai->queue.RemoveAllOfKind(kind);
}
bool AIProvider::QueueMoveObjective(CPed* ped, const CVector& at, float speed, float radius) {
  PedAI* ai = GetPedAI(ped);
  return ai && ai->queue.AddObjectiveAtFront(
                   new MoveToPosObjective(ped, at, speed, radius, false, false));
}
// Sends the ped to its current stimulus, replacing a move to an earlier stimulus. Without a
// current stimulus nothing changes in the queue.
bool AIProvider::QueueMoveToStimulusObjective(CPed* ped, float speed, bool respect) {
  PedAI* ai = GetPedAI(ped);
  const CStimulus* s = GetPedCurrentStimulus(ped);
  if (!ai || !s) return false;
  Objective* current = ai->queue.GetCurrentObjective();
  // Only the current objective can be replaced. A move to a stimulus that waits further back in
  // the queue is not looked for.
  auto* old = current && current->kind == kObjectiveMoveToStimulus
                  ? static_cast<MoveToStimulusObjective*>(current)
                  : nullptr;
  const StimulusTypeEntry* was =
      old ? CBroadcastStimulusManager::GetTypeEntry(old->stimulusId) : nullptr;
  // With respect set, a running move keeps its place against a weaker stimulus: old priority 5
  // against new 3 returns false, while 5 against 5 goes on and replaces it. An old type without a
  // table entry counts as priority 0.
  if (old && respect && (was ? was->priority : 0) > s->GetPriority()) return false;
  // The old move leaves before the new one enters, so the two do not stand one behind the other.
  // Treat old as gone after this line, since the queue has dropped it.
  if (old) ai->queue.RemoveCurrent();
  auto* o = new MoveToStimulusObjective(ped, *s);
  // The constructor takes the ped and the stimulus alone, so the caller's speed has to be set
  // before the queue gets the objective.
  o->speed = speed;
  return ai->queue.AddObjectiveAtFront(o);
}
CEntity* AIProvider::FleeObjectiveEntity(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveFlee ? static_cast<const FleeObjective*>(o)->entity.Get()
                                        : nullptr;
}
// Gives the source as a plain entity, where CurrentStimulusPeds gives peds. The place is the one
// stored in the stimulus, which need not be where the source stands now.
bool AIProvider::CurrentStimulusPlace(CPed* ped, CEntity** entity, CVector* at) {
  const CStimulus* s = GetPedCurrentStimulus(ped);
  if (!s) return false;
  if (entity) *entity = s->source.Get();
  if (at) *at = s->position;
  return true;
}
bool AIProvider::FacingObjective(CPed* ped, int32_t* kind, float* heading, bool* doneWhenFacing) {
  PedAI* ai = GetPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // The type test lets through the whole family of face objectives, so the kind is reported for
  // callers that need to tell them apart.
  if (!o || !o->IsA(FaceObjective::GetTypeId())) return false;
  const auto* face = static_cast<const FaceObjective*>(o);
  if (kind) *kind = o->kind;
  if (heading) *heading = face->GetTargetHeading();
  // The flag belongs to FaceEntityObjective, so the kind is tested before the cast; the other face
  // objectives report false.
  if (doneWhenFacing)
    *doneWhenFacing = o->kind == kObjectiveFaceEntity &&
                      static_cast<const FaceEntityObjective*>(o)->doneWhenFacing != 0;
  return true;
}

// Targeting asks, of the ped's attitudes:
int32_t AIProvider::OwnAttitude(const CPed* ped, int32_t type) {
  // The lookup takes a ped that is not const, hence the cast. This asks about one ped, while
  // TableAttitude answers for a whole type.
  return GetPedAttitudeToType(const_cast<CPed*>(ped), type);
}
void AIProvider::SetOwnAttitude(CPed* ped, int32_t type, int32_t attitude) {
  SetPedAttitudeToType(ped, type, attitude);
}
void AIProvider::ResetOwnAttitudes(CPed* ped) { ResetPedAttitudes(ped); }
int32_t AIProvider::TableAttitude(int32_t fromType, int32_t toType) {
  // Before the attitude table exists, each pair of types counts as dispassionate, so callers get a
  // usable attitude and need no failure path.
  return CAttitudeManager::Exists() ? CAttitudeManager::GetAttitude(fromType, toType)
                                    : kAttitudeDispassionate;
}

// Without a mesh under it a ped's place is unknown, which counts as valid
// and walkable: the tracks then go by the path network alone.
bool AIProvider::LocationValid(CPed* ped, bool relocate) {
  PedNavigator* nav = ped ? FindPedNavigator(ped) : nullptr;
  // A missing navigator is treated like a missing mesh: nothing is known against the ped's place,
  // so it counts as valid.
  if (!nav || CWalkableMeshQueryService::RegisteredCount() == 0) return true;
  if (IsLocationValid(nav->currentLocation)) return true;
  // The stored location is invalid at this point. With relocate set, the navigator looks for the
  // place again and its success is the answer; without it, the question changes nothing and gives
  // false.
  return relocate && nav->UpdatePedLocation();
}

bool AIProvider::CanWalkStraight(CPed* ped, const CVector& from, const CVector& to,
                                 float clearance) {
  if (CWalkableMeshQueryService::RegisteredCount() == 0) return true;
  const PedNavigator* nav = ped ? FindPedNavigator(ped) : nullptr;
  // The clearance holds for as long as this object lives, which is until the method returns. Left
  // unnamed, it would end with its own statement, before the walk test runs.
  const ScopedWalkClearance keep(clearance);
  // The leading colons choose the free function over this method of the same name. A ped without a
  // navigator walks with surface class 0 and no walk flags.
  return ::CanWalkStraight(from, to, nullptr, nav ? nav->surfaceClass : 0,
                           nav ? nav->walkFlags : 0);
}

// The network's nodes are the tracks' node handles.
namespace {
// The cast is unchecked, so pass only handles that this class gave out, or null, which stays null.
const CPathNode* AsNode(const void* node) { return static_cast<const CPathNode*>(node); }
}  // namespace

bool AIProvider::PathNode(const void* node, PathNodeView& out) {
  const CPathNode* n = AsNode(node);
  if (!n) return false;
  out.position = n->GetPosition();
  out.width = static_cast<float>(n->width);
  out.flags = n->flags1;
  out.road = n->IsRoadNode();
  return true;
}

const void* AIProvider::FindNearestPathNode(const CVector& at, bool sidewalk, float range,
                                            const CVector* heading, float cone) {
  // Grid 1 holds the sidewalk nodes and grid 0 the road nodes, the same numbers the other node
  // searches here pass.
  const int32_t grid = sidewalk ? 1 : 0;
  // A heading switches to the search for nodes ahead; the cone has no effect without one.
  if (heading)
    return CPathNetwork::FindNearestNodeAhead(nullptr, at, *heading, cone, grid, range, false,
                                              false, false);
  return CPathNetwork::FindNearestNode(nullptr, at.x, at.y, at.z, grid, range, false, false, false);
}

int32_t AIProvider::PathNodeLinkCount(const void* node) {
  return node ? AsNode(node)->GetLinkCount() : 0;
}

// The index is not checked here; callers keep it from 0 to PathNodeLinkCount minus 1.
const void* AIProvider::PathNodeLink(const void* node, int32_t i) {
  return node ? AsNode(node)->GetNeighbour(i) : nullptr;
}

namespace {
// One count shared by the peds. It grows in ChooseNextPathNode and runs on until
// ResetWanderNodeArrivals sets it back to 0.
int32_t g_wanderArrivals = 0;
}  // namespace

int32_t WanderNodeArrivals() { return g_wanderArrivals; }
void ResetWanderNodeArrivals() { g_wanderArrivals = 0; }

// Picks the node after this one. The count goes up before the choice is made, so an arrival counts
// even if no way on is found; a call without a ped is a mere query and is not counted.
const void* AIProvider::ChooseNextPathNode(CPed* ped, const void* node, const void* previous) {
  if (!node) return nullptr;
  // A ped choosing its way on from a sidewalk node has arrived there.
  if (ped && !AsNode(node)->IsRoadNode()) ++g_wanderArrivals;
  // The handles are const but ChooseNextNode is not, so the const is cast away for this call. A
  // null previous node is passed on as null.
  return const_cast<CPathNode*>(AsNode(node))
      ->ChooseNextNode(AsNode(previous), ped ? ped->AsEntity() : nullptr);
}

bool AIProvider::LaneOffset(const void* from, const void* to, CVector& out) {
  const CPathNode* a = AsNode(from);
  // A negative link id means the two nodes are not neighbours. A lane offset belongs to a link, so
  // there is none to give, and out stays as it was.
  if (!a || !to || a->FindLinkIdTo(AsNode(to)->GetIndex()) < 0) return false;
  out = CRoadLinkInfo::GetLaneOffset(a, AsNode(to));
  return true;
}

// The range of nearly a million units puts no practical limit on the search. When no node is found
// the output is left untouched, so test the result before reading it.
bool AIProvider::FindNearestPedNode(const CVector& from, CVector& node) {
  const CPathNode* n = CPathNetwork::FindNearestNode(nullptr, from.x, from.y, from.z, 1,
                                                     999999.875f, true, true, false);
  if (n) node = n->GetPosition();
  return n != nullptr;
}

// The same search as for peds, on grid 0, the roads.
bool AIProvider::FindNearestRoadNode(const CVector& from, CVector& node) {
  const CPathNode* n = CPathNetwork::FindNearestNode(nullptr, from.x, from.y, from.z, 0,
                                                     999999.875f, true, true, false);
  if (n) node = n->GetPosition();
  return n != nullptr;
}

// Only road nodes answer: the autopilot never drives on a sidewalk.
bool AIProvider::RoadNodeRecord(int32_t node, RoadNodeFacts& out) {
  const CPathNode* n = CPathNetwork::Node(node);
  if (!n || !n->IsRoadNode()) return false;
  const CVector p = n->GetPosition();
  out.x = p.x;
  out.y = p.y;
  out.z = p.z;
  out.flags = n->flags1;
  out.speed = static_cast<uint8_t>(n->GetSpeed());
  out.density = static_cast<uint8_t>(n->GetDensity());
  // The record takes at most 16 links. A node with 20 reports 16, and the loop below fills entries
  // 0 to 15.
  out.linkCount = std::min(n->GetLinkCount(), 16);
  for (int32_t i = 0; i < out.linkCount; ++i) {
    // The two arrays run in step: entry i of both describes the same link of the node.
    out.neighbours[i] = n->GetNeighbourIndex(i);
    out.links[i] = n->GetLinkId(i);
  }
  return true;
}

// The point and the fraction are handed straight to the search, so they are to be read only when
// the method returns true.
bool AIProvider::FindTrafficSpawnPoint(const CVector& centre, const CVector& view, float radius,
                                       float cone, int32_t& a, int32_t& b, CVector& point,
                                       float& fraction) {
  CPathNode* na = nullptr;
  CPathNode* nb = nullptr;
  if (!CPathNetwork::FindRoadSpawnPoint(centre, view, radius, cone, true, &point, &na, &nb,
                                        &fraction, false, false) ||
      !na || !nb)
    return false;
  // The nodes lie in one array that starts at node 0, so subtracting pointers gives the index: a
  // node 12 places after the first gives 12.
  a = static_cast<int32_t>(na - CPathNetwork::Node(0));
  b = static_cast<int32_t>(nb - CPathNetwork::Node(0));
  return true;
}

bool AIProvider::RoadLinkRecord(int32_t link, RoadLinkFacts& out) {
  const CRoadLinkInfo* l = CPathNetwork::RoadLink(link);
  if (!l) return false;
  out.midX = l->midX;
  out.midY = l->midY;
  out.lowerNode = l->lowerNode;
  out.dirX = l->dirX;
  out.dirY = l->dirY;
  out.lanes = l->lanes;
  // The link's width is what callers get as the median.
  out.median = l->width;
  return true;
}

// Searches the road grid for a node that suits the vehicle's direction. Only x and y of the
// forward vector are used, and -1 means no node was found.
int32_t AIProvider::FindRoadNodeForVehicle(const CVector& at, const CVector& forward) {
  const CPathNode* n =
      CPathNetwork::FindNearestNodeFacing(at.x, at.y, at.z, 0, forward.x, forward.y);
  return n ? n->GetIndex() : -1;
}

namespace {
// The size of the local node lists in PlanRoadRoute and TrimRoadRouteStart; both cut longer
// requests to it.
constexpr int32_t kRoadRouteMaxNodes = 32;
}  // namespace

int32_t AIProvider::PlanRoadRoute(const CVector& from, int32_t fromNode, const CVector& to,
                                  int32_t toNode, float maxDistance, CEntity* driver,
                                  int32_t* outNodes, int32_t maxNodes) {
  if (!outNodes || maxNodes <= 0) return 0;
  CPathNode* list[kRoadRouteMaxNodes] = {};
  int16_t count = 0;
  float cost = 0.0f;
  // The limit passed is the smaller of the caller's room and the local list: room for 50 asks for
  // 32 nodes, room for 10 asks for 10. The search needs the cost argument, but the cost is not
  // handed on.
  CPathNetwork::FindRoute(0, from, fromNode, to, toNode, maxDistance, driver, list, &count,
                          static_cast<int16_t>(std::min(maxNodes, kRoadRouteMaxNodes)), &cost);
  // The count comes back from the search. Clamping it to the same limit keeps the loop inside both
  // the local list and the caller's array.
  const int32_t n = std::clamp<int32_t>(count, 0, std::min(maxNodes, kRoadRouteMaxNodes));
  // An empty entry becomes -1 and is not skipped, so the positions in the route stay as planned.
  for (int32_t i = 0; i < n; ++i) outNodes[i] = list[i] ? list[i]->GetIndex() : -1;
  return n;
}

int32_t AIProvider::TrimRoadRouteStart(float x, float y, int32_t* nodes, int32_t count) {
  // A route of fewer than two nodes has no start to trim, so its count goes back unchanged.
  if (!nodes || count < 2) return count;
  CPathNode* list[kRoadRouteMaxNodes] = {};
  // Only the first 32 indices are copied: for a route of 40, the nodes after the 32nd take no part
  // in the trimming or in the count returned.
  const int32_t n = std::min(count, kRoadRouteMaxNodes);
  for (int32_t i = 0; i < n; ++i) list[i] = CPathNetwork::Node(nodes[i]);
  int16_t left = static_cast<int16_t>(n);
  CPathNetwork::TrimRouteStart(x, y, list, &left);
  // The remaining nodes are read back from the front of the list. Entries of the caller's array
  // past the returned count keep their old values and must not be used.
  for (int32_t i = 0; i < left; ++i) nodes[i] = list[i] ? list[i]->GetIndex() : -1;
  return left;
}

bool AIProvider::VehicleOnMarkedRoadLink(uint8_t status, int32_t current, int32_t next,
                                         int32_t previous) {
  // The network is given the nodes as current, next, previous, which is not the order of travel.
  const int32_t nodes[3] = {current, next, previous};
  // The status moves up three bits, so 2 becomes 16. The cast keeps one byte, which leaves room
  // for the low five bits of the status: 31 becomes 248, but 32 would become 0.
  return CPathNetwork::IsVehicleOnHeldLink(static_cast<uint8_t>(status << 3), nodes);
}

// The population's live counts follow every counted ped.
void AIProvider::PopulationPedCreated(int32_t model, bool counted) {
  CPopulationManager::OnPedCreated(model, counted);
}
void AIProvider::PopulationPedDestroyed(int32_t model, bool counted) {
  CPopulationManager::OnPedDestroyed(model, counted);
}
// The ped itself is not altered; it is only reported to the population as newly created and
// counted. MakeMissionPed reports the opposite, so each should be called once per change, or the
// counts drift.
bool AIProvider::MakePedAmbient(CPed* ped, bool) {
  if (!ped || !CPopulationManager::Exists()) return false;
  CPopulationManager::OnPedCreated(ped->modelIndex, true);
  return true;
}
void AIProvider::MakeMissionPed(CPed* ped) {
  if (ped) CPopulationManager::OnPedDestroyed(ped->modelIndex, true);
}
bool AIProvider::PopulationExists() { return CPopulationManager::Exists(); }
int32_t AIProvider::CountAmbientPeds() { return CPopulationManager::CountAmbientPeds(); }
void AIProvider::DisablePedType(int32_t pedType, bool disable) {
  CPopulationManager::DisableFaction(pedType, disable);
}
void AIProvider::ClearDisabledPedTypes() { CPopulationManager::ClearDisabledFactions(); }
bool AIProvider::HasRoomForMorePeds() { return CPopulationManager::HasRoomForMorePeds(); }
int32_t AIProvider::RandomPopulationModel(int32_t faction, int32_t gender, int32_t statsType) {
  const CPedModelsInfo* list = CPopulationManager::FactionList(faction);
  // Without a list for the faction the answer is -1, so callers must test for a negative model.
  return list ? list->ChoosePedModel(gender, statsType, false) : -1;
}
bool AIProvider::PopulationSpawnPosition(const CVector& near, CVector& out) {
  // Both closing distances are 0 here, where ResponderSpawnPoint passes a lower and an upper
  // limit.
  return CPopulationManager::FindSpawnPoint(near, out, true, nullptr, 0.0f, 0.0f);
}
CPed* AIProvider::CreateAmbientPed(int32_t model, const CVector& at) {
  return CPopulationManager::CreateAmbientPed(model, at, kPedCreatedAmbient, nullptr);
}
void AIProvider::CullForRoom() { CPopulationManager::NeedsCull(); }
void AIProvider::CullOnePed(bool force) { CPopulationManager::CullOnePed(force); }
bool AIProvider::FindSpawnPoint(const CVector& centre, CVector& out) {
  return CPopulationManager::FindSpawnPoint(centre, out, true, nullptr, 0.0f, 0.0f);
}
bool AIProvider::IsSpotSuitable(const CVector& point, bool forRemoval, bool useMinimum,
                                float minimum) {
  return CPopulationManager::IsSpotSuitable(point, forRemoval, useMinimum, minimum);
}
bool AIProvider::IsBeingRemoved(const CPed* ped) { return CPopulationManager::IsBeingRemoved(ped); }
void AIProvider::ClearPopulation() { CPopulationManager::ConvertAllObjectsToDummies(); }
CPed* AIProvider::AllyLeader(CPed* ped) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  return info ? info->Leader() : nullptr;
}
CPed* AIProvider::TopLeader(CPed* ped) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  return info ? info->GetTopLeader() : nullptr;
}
CPed* AIProvider::AllyFollower(CPed* ped) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  return info ? info->Ally() : nullptr;
}
// Having a leader is not enough: autoEngage must be set as well, so a follower without it is not
// reported as recruited.
bool AIProvider::RecruitedAlly(CPed* ped) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  return info && info->HasLeader() && info->autoEngage != 0;
}
bool AIProvider::AllyState(CPed* ped, int32_t* state) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  if (!info || !info->HasLeader()) return false;
  if (state) *state = info->behaviour;
  return true;
}
bool AIProvider::AllyMorale(CPed* ped, int32_t* morale) {
  const CPedAllyInfo* info = FindPedAllyInfo(ped);
  if (!info || !info->HasLeader()) return false;
  if (morale) *morale = info->morale;
  return true;
}
bool AIProvider::HasDock(CPed* ped) {
  PedAI* ai = FindPedAI(ped);
  if (!ai || !ai->currentDock) return false;
  // The ped holds a bare pointer, and the dock may have been removed since. The manager is asked
  // whether the location still lives before anything is read through it.
  if (CDockManager::IsLiveLocation(ai->currentDock)) return true;
  // Forgetting the dead dock makes later calls stop at the null test above. So this question can
  // change the ped's record.
  ai->currentDock = nullptr;
  return false;
}
// Only looks for a dock and does not assign it; the handle goes to AssignDock for that. The
// percentage is written only when a dock is returned.
void* AIProvider::FindDock(CPed* ped, int32_t* usePercent) {
  CDockLocation* location = CDockManager::FindDockLocationForPed(ped);
  // A location whose docker cannot be found is no use to the caller and counts as no dock.
  const CDocker* docker = location ? CDockManager::FindDock(location->docker) : nullptr;
  if (!docker) return nullptr;
  if (usePercent) *usePercent = docker->chanceToDock;
  return location;
}
void AIProvider::AssignDock(CPed* ped, void* dock) {
  auto* location = static_cast<CDockLocation*>(dock);
  // A dock may have gone between being found and being assigned. In that case the ped ends up with
  // no dock, and the one it held before is dropped as well.
  if (PedAI* ai = GetPedAI(ped))
    ai->currentDock = CDockManager::IsLiveLocation(location) ? location : nullptr;
}
void* AIProvider::NearestFleeDock(CPed* ped, float* distance) {
  return CDockManager::FindNearestDockLocation(ped, distance);
}
bool AIProvider::PedDock(CPed* ped, PedDockFacts* out) {
  if (!out || !HasDock(ped)) return false;
  // HasDock has just shown that both the AI record and its dock exist, which is why neither is
  // tested again here. The test must stay in front of this line.
  const CDockLocation* location = FindPedAI(ped)->currentDock;
  CDocker* docker = CDockManager::FindDock(location->docker);
  if (!docker) return false;
  *out = PedDockFacts{};
  // The position is filled in either way; hasPoint tells the caller whether the location has a
  // point list behind it.
  const CVector at = location->GetPosition();
  out->point[0] = at.x;
  out->point[1] = at.y;
  out->point[2] = at.z;
  out->hasPoint = location->pointList >= 0;
  out->door = location->GetProp();
  // The hours are read first: they refresh the closing-soon bit.
  out->open = docker->IsActive();
  out->closingSoon = (docker->flags & CDocker::kFlagEndingSoon) != 0;
  out->runPercentage = docker->runPercentage;
  return true;
}
void AIProvider::RemoveAmbientPeds(float radius) {
  CPopulationManager::RemovePedsInRadius(CVector(0.0f, 0.0f, 0.0f), radius);
}
void AIProvider::RevertAmbientVehicles() {
  if (CAmbientVehicles* traffic = CAmbientVehicles::Get()) traffic->RevertToDefaultVehicles();
}
void AIProvider::ResetPopulation() { CPopulationManager::ClearOverride(); }

// A placement path's name key and bytes, then its points: a position, the
// yaw, pitch and roll, and a wait time with the point's id.
void AIProvider::AddPath(int32_t ipl, HashID key, uint8_t a, uint8_t b) {
  // The owner number must be 0 to 254: 255 would fit the byte but is refused. DeletePaths uses the
  // same bounds, so what can be added here can also be unloaded.
  if (PathManager* m = PathManager::Get(); m && ipl >= 0 && ipl < 255)
    m->AddPlacementPath(static_cast<uint8_t>(ipl), key, a, b);
}

void AIProvider::AddPathPoint(const uint32_t (&first)[3], const uint32_t (&second)[3],
                              const uint32_t (&third)[3]) {
  // The call does not name a path, so the points have to follow the AddPath they belong to, in
  // order.
  PathManager* m = PathManager::Get();
  if (!m) return;
  float f[3], s[3];
  // The words hold the bits of floats, so they are copied and not converted: 0x3F800000 must
  // become 1.0, where a conversion would give 1065353216.
  std::memcpy(f, first, sizeof f);
  std::memcpy(s, second, sizeof s);
  PathPoint point;
  point.position = CVector(f[0], f[1], f[2]);
  point.yawPitchRoll = CVector(s[0], s[1], s[2]);
  std::memcpy(&point.waitTime, &third[0], sizeof point.waitTime);
  // The third group is mixed: its first word is the bits of a float, while this one is a plain
  // integer and is converted as such.
  point.unid = static_cast<int32_t>(third[1]);
  m->AddPlacementPoint(point);
}

void AIProvider::DeletePaths(int32_t ipl) {
  if (PathManager* m = PathManager::Get(); m && ipl >= 0 && ipl < 255)
    m->UnloadPlacementPaths(static_cast<uint8_t>(ipl));
}

bool AIProvider::LoadAreaPaths(Archive& archive, int32_t count) {
  PathManager* m = PathManager::Get();
  // Nothing is read from the archive in this case, so it still stands before the paths when false
  // comes back.
  if (!m) return false;
  m->LoadPaths(archive, count);
  return true;
}

void AIProvider::UnloadAreaPaths(uint8_t tag, bool allOwners) {
  if (PathManager* m = PathManager::Get()) m->UnloadAreaPaths(tag, allOwners);
}

bool AIProvider::PathExists(int32_t path) {
  PathManager* m = PathManager::Get();
  // Path numbers start at 1; zero and negative numbers are refused before the lookup.
  return m && path > 0 && m->GetPath(path) != nullptr;
}

int32_t AIProvider::FindPathIndex(const char* name) {
  PathManager* m = PathManager::Get();
  const int32_t index = m ? m->FindPathIndexByName(name) : -1;
  // An index of 0 is reported as not found, in line with PathExists, which accepts positive
  // numbers only.
  return index > 0 ? index : -1;
}

// The script's spawners, docks and patrols go with it.
void AIProvider::RemoveScriptAreaObjects(int32_t scriptId) {
  CSpawnerList::RemoveScriptSpawners(scriptId);
  CDockManager::RemoveDockersOfOwner(scriptId);
  CPatrolPathManager::RemovePathsOfOwner(scriptId);
}

// A new period: points of interest of the old one let their groups go, the new one's gather.
void AIProvider::RefreshPointsOfInterest() { CPopulationManager::ProcessPOIs(); }

void AIProvider::PlayerChangedArea(int32_t area, const CVector& from) {
  CAreaTransitionFollowers::OnAreaChange(area, from);
}

void AIProvider::RecordDoorFollower(CEntity* ped, CEntity* door) {
  if (ped && ped->IsPed()) CPopulationManager::RecordDoorFollower(static_cast<CPed*>(ped), door);
}

// The scene streams in round the player, whose position the population reads itself.
void AIProvider::PopulationLoadScene(const CVector&) { CPopulationManager::PrepareForSceneLoad(); }

bool AIProvider::PedProductionStopped() { return CPopulationManager::IsPedProductionStopped(); }

bool AIProvider::ArmorBonusHealth(CPed* ped, float* health) {
  // The output pointer is tested before the lookup, so a call that has nowhere to put the answer
  // does not touch the emotions.
  social::CPedEmotions* e = ped && health ? social::GetPedEmotions(ped) : nullptr;
  if (!e) return false;
  *health = e->GetArmorBonusHealth();
  return true;
}

bool AIProvider::TrafficDriversAllowed() { return CPopulationManager::CanCreatePed(); }

int32_t AIProvider::RequestTrafficVehicleModel(int32_t candidate) {
  return CPopulationManager::RequestVehicleModel(candidate);
}

int32_t AIProvider::ChooseDriverModel(int32_t faction, int32_t modelClass) {
  return CPopulationManager::ChooseDriverModel(faction, modelClass, kAnyBodySize);
}

CPed* AIProvider::CreateTrafficDriver(int32_t faction, int32_t model) {
  return CPopulationManager::CreatePedOfFaction(faction, model);
}

CPed* AIProvider::CreateBikeRider(const CVector& at, int32_t bikeModel) {
  return CPopulationManager::CreateDriver(at, bikeModel);
}

bool AIProvider::IsDriverEngaged(CPed* driver) {
  // Chasing or fleeing the player: the vehicle waits for its driver.
  PedAI* ai = GetPedAI(driver);
  const CPed* player = FindPlayerPed();
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || !player) return false;
  // Only an order aimed at the player counts. A driver attacking or fleeing someone else is not
  // engaged in this sense.
  if (o->kind == kObjectiveAttackPed)
    return static_cast<const AttackPedObjective*>(o)->target.Get() == player;
  if (o->kind == kObjectiveFlee)
    return static_cast<const FleeObjective*>(o)->entity.Get() == player;
  return false;
}

void AIProvider::TellDriverToLeaveVehicle(CPed* driver, CEntity*) {
  QueueExitVehicleObjective(driver);
}

float AIProvider::BikeTrafficMultiplier() {
  // The only float of the set that defaults to 1 and no other reader claims.
  float v = 1.0f;
  // AIButes does not use its ped, so null will do. A multiplier of 1 leaves the traffic as it is
  // when the default set is absent or does not reach this offset.
  return AIButes(nullptr, kBikeTrafficMultiplierOffset, &v) ? v : 1.0f;
}

float AIProvider::PopulationCreationRadius() {
  return CPopulationManager::Exists() ? CPopulationManager::Distance(kSpawnMaxInView) : 0.0f;
}

// An unknown path gives -1, which keeps it apart from a path that has 0 points.
int32_t AIProvider::ManagedPathPointCount(int32_t path) {
  PathManager* m = PathManager::Get();
  const Path* p = m && path > 0 ? m->GetPath(path) : nullptr;
  return p ? p->GetNumPoints() : -1;
}

bool AIProvider::ManagedPathPoint(int32_t path, int32_t index, CVector& out) {
  PathManager* m = PathManager::Get();
  const Path* p = m && path > 0 ? m->GetPath(path) : nullptr;
  // The index is left to the path to judge; a null point is the sign that there is none at that
  // place.
  const PathPoint* point = p ? p->GetPoint(index) : nullptr;
  if (!point) return false;
  out = point->position;
  return true;
}

void AIProvider::ProcessPaths() { PathFollowManager::Get().Update(); }

bool AIProvider::HasPedGroup(CPed* ped) { return FindPedGroupOf(ped) != nullptr; }

int32_t AIProvider::GroupMemberCount(CPed* ped) {
  const CPedGroup* g = FindPedGroupOf(ped);
  return g ? g->CountMembers() : 0;
}

// This is the bound for the slot number given to GroupMember, not the number of members.
// GroupMemberCount is counted separately, so test each slot's ped for null.
int32_t AIProvider::GroupSlotsInUse(CPed* ped) {
  const CPedGroup* g = FindPedGroupOf(ped);
  return g ? static_cast<int32_t>(g->slotCount) : 0;
}

CPed* AIProvider::GroupMember(CPed* ped, int32_t slot) {
  const CPedGroup* g = FindPedGroupOf(ped);
  return g ? g->GetSlot(slot) : nullptr;
}

int32_t AIProvider::CountPOIGroupMembers(const CPOIGroup* group) {
  CPool* pool = POIGroupPool();
  // The pool test compares the address with the pool, so a pointer to something else is refused
  // before it is read.
  return group && pool->Contains(group) ? group->CountMembers() : 0;
}

// The group goes back to its pool with the point of interest it gathered at.
void AIProvider::ReleasePOIGroup(CPOIGroup* group, CPOI* poi) {
  CPool* pool = POIGroupPool();
  if (!group || !pool->Contains(group)) return;
  // The population forgets the group while it is still whole; after the delete below, its entry
  // would point at a freed slot.
  CPopulationManager::RemovePOIGroup(group);
  // A link to this point of interest is cut before the delete, so the group's destructor does not
  // find it.
  if (group->poi == poi) group->poi = nullptr;
  delete group;
}

// --- The combat record -------------------------------------------------------------------

int32_t AIProvider::CombatZone(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c ? c->joinedZone : CPedCombat::kNoZone;
}

bool AIProvider::IsInCombat(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->IsInFight();
}

bool AIProvider::IsFighting(CPed* ped) { return IsInCombat(ped); }

bool AIProvider::IsTargetOutOfReach(CPed* ped, CPed* target, float reach, float height) {
  CPedCombat* c = GetPedCombat(ped);
  return c && target && c->IsTargetOutOfReach(target, reach, height);
}

bool AIProvider::IsInAttackCone(CPed* ped, CPed* attacker) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->InAttackCone(attacker);
}

bool AIProvider::IsLineOfFireClear(CPed* ped, CEntity* target, int32_t flags) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->IsLineOfFireClearFromPed(target, flags);
}

// Takes the starting point from the caller, so a ped can try a spot it does not stand on.
// IsLineOfFireClear tests from the ped itself.
bool AIProvider::IsLineOfAttackClearFrom(CPed* ped, const CVector& from, CEntity* target,
                                         int32_t flags) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->IsLineOfFireClear(from, target, flags);
}

bool AIProvider::HoldsRangedWeapon(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->HasUsableRangedWeaponInHand();
}

bool AIProvider::HasRangedWeapon(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->HasRangedWeapon();
}

bool AIProvider::IsThreatenedBy(CPed* ped, CPed* other) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->IsThreatenedBy(other);
}

bool AIProvider::ChooseRangedWeapon(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->ChooseRangedWeapon();
}

CEntity* AIProvider::Threat(const CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  return ai ? ai->state.GetTarget() : nullptr;
}

void AIProvider::SetThreat(CPed* ped, CEntity* threat) {
  // Clearing makes no records, and the player's own target lives with its targeting.
  PedAI* ai = threat && ped && !ped->IsPlayer() ? GetPedAI(ped) : FindPedAI(ped);
  // Finding no record is normal here: there was no threat to clear, or the ped is the player and
  // has none. A player that does have a record still gets the target written.
  if (!ai) return;
  ai->state.SetTarget(threat);
}

// This attacker is the one the ped itself keeps, not the AI state's list. The time is written only
// together with an attacker.
CEntity* AIProvider::RecentAttacker(CPed* ped, float* seconds) {
  CEntity* a = ped ? ped->GetLastAttacker() : nullptr;
  if (a && seconds) *seconds = ped->GetLastAttackerTime();
  return a;
}

// The attacker the ped already fights back is the one it remembers.
bool AIProvider::IsRememberedAttacker(CPed* ped, CEntity* attacker) {
  // A null attacker is refused first. Threat gives null for a ped without one, so the comparison
  // alone would call null a remembered attacker.
  return attacker && Threat(ped) == attacker;
}

// The attacker goes into the same place as the threat and replaces it. The list of recent
// attackers is not touched.
void AIProvider::SetAttacker(CPed* ped, CEntity* attacker) { SetThreat(ped, attacker); }

void AIProvider::ClearRecentAttackers(CPed* ped) {
  if (PedAI* ai = FindPedAI(ped)) ai->state.ClearRecentAttackers();
}

// Only a current attack or break order aimed at the entity goes.
bool AIProvider::DropAttackObjective(CPed* ped, CEntity* on) {
  PedAI* ai = on ? FindPedAI(ped) : nullptr;
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // The kinds are tested as well as the entity, because ObjectiveEntity also answers for entering
  // a vehicle or using a prop, and those orders must stay in the queue.
  if (!o || (o->kind != kObjectiveAttackPed && o->kind != kObjectiveBreakProp) ||
      ObjectiveEntity(o) != on)
    return false;
  ai->queue.RemoveCurrent();
  return true;
}

void AIProvider::PrepareHumiliationByPlayer(CPed* ped) {
  if (social::CPedEmotions* e = social::FindPedEmotions(ped)) e->PrepareHumiliationByPlayer();
}

int32_t AIProvider::ProjectileCoverCount(CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  return ai ? ai->combat.coverTakerCount : 0;
}

// A guarded ped that died is let go.
CEntity* AIProvider::GuardTarget(CPed* ped) {
  CEntity* e = ped ? ped->guardTarget.Get() : nullptr;
  // Asking also clears the stored target once the guarded ped is dead. A guarded entity that is
  // not a ped is returned without such a test.
  if (e && e->IsPed() && static_cast<CPed*>(e)->isDead) {
    ped->guardTarget.Set(nullptr);
    return nullptr;
  }
  return e;
}

void AIProvider::ClampToTether(CPed* ped, CVector* point, float margin) {
  if (ped && point) ped->tether.ClampToPrimary(*point, margin);
}

void AIProvider::LeaveCombat(CPed* ped) {
  // Gives up the ped's place among the attackers and its claim. The ped's target is not changed
  // here.
  if (CPedCombat* c = GetPedCombat(ped)) {
    c->UnregisterFromTargetAttackers();
    c->ReleaseTargetClaim();
  }
}

bool AIProvider::CurrentStimulusPeds(CPed* ped, int32_t* type, CPed** source, CPed** target) {
  const CStimulus* s = GetPedCurrentStimulus(ped);
  // The three outputs are required together. The type table is not consulted, so unlike
  // CurrentStimulus this says nothing about expiry.
  if (!s || !type || !source || !target) return false;
  *type = s->type;
  *source = s->GetSourcePed();
  *target = s->GetTargetPed();
  return true;
}

// Every ped reads the default set: nothing selects another yet.
bool AIProvider::AIButes(CPed*, int32_t offset, float* value) {
  Butes* b = GetDefaultButes(ButesType::AIButes);
  // The offset counts bytes, and the four bytes from it must lie inside the image. Negative
  // offsets are refused before the cast, which would turn -4 into 4294967292. On failure the value
  // is left alone, so callers can preset a default.
  if (!b || !value || offset < 0 || !b->Image().Holds(static_cast<uint32_t>(offset), 4))
    return false;
  *value = b->Image().Get<float>(static_cast<uint32_t>(offset));
  return true;
}

bool AIProvider::HasFightToken(CPed* target, CPed* ped) {
  // The record asked is the target's: the one being fought keeps the tokens, and its attackers
  // hold them. The semaphore, token and claim methods below follow the same pattern.
  CPedCombat* c = GetPedCombat(target);
  return c && ped && c->HoldsToken(ped);
}

bool AIProvider::SemaphoreFreeFor(CPed* target, CPed* ped) {
  CPedCombat* c = GetPedCombat(target);
  return c && c->CheckSemaphore(ped);
}

bool AIProvider::JoinCombatZone(CPed* ped, CPed* opponent, int32_t zone) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->JoinCombatZone(opponent, zone, false);
}

// Finds the ped a place around its current target. The target must be a ped, and not the ped
// itself.
bool AIProvider::RequestAttackSlot(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  CEntity* t = ped ? ped->GetTarget() : nullptr;
  CPed* target = t && t->IsPed() ? static_cast<CPed*>(t) : nullptr;
  if (!c || !target || target == ped) return false;
  const CVector d = target->GetPosition() - ped->GetPosition();
  // Only the flat distance counts and height is left out: 3 along x and 4 along y give 5, however
  // far above the target stands.
  const float reach = std::sqrt(d.x * d.x + d.y * d.y);
  // Zones are tried from 0 upwards, passing over those too small for the distance. With radii of 2
  // and 6 and a distance of 5, zone 0 is skipped and zone 1 is tried. If a zone does not accept
  // the ped, the next one that is wide enough gets its turn.
  for (int32_t zone = 0; zone < CPedCombat::kZoneCount; ++zone)
    if (CombatZoneRadius(zone) >= reach && c->JoinCombatZone(target, zone, false)) return true;
  return false;
}

bool AIProvider::ZoneLimits(float* shortLimit, float* mediumLimit) {
  // Zone 0 gives the short limit and zone 1 the medium one, the same radii RequestAttackSlot
  // measures against.
  if (shortLimit) *shortLimit = CombatZoneRadius(0);
  if (mediumLimit) *mediumLimit = CombatZoneRadius(1);
  return true;
}

bool AIProvider::AttackRightsTaken(CPed* ped) {
  CPedCombat* c = GetPedCombat(ped);
  return c && c->HasAttackClaim();
}

// The old target forgets the ped: its places, tokens and claim; the ped's own
// semaphore on the old target goes too.
void AIProvider::LeaveAttackers(CPed* ped, CEntity* oldTarget) {
  // The old target is passed in, so this still works on it when the ped has already turned to
  // another one.
  if (CPedCombat* c = GetPedCombat(ped)) c->LeaveTarget(oldTarget);
}

void AIProvider::ReleaseFightTokensHeldBy(CPed* target, CPed* ped) {
  if (CPedCombat* c = GetPedCombat(target)) c->ReleaseFightToken(ped);
}

void AIProvider::EnableFightTokens(CPed* ped) {
  if (CPedCombat* c = GetPedCombat(ped)) c->EnableFightTokens();
}

void AIProvider::DisableFightTokens(CPed* ped, int32_t ms) {
  if (CPedCombat* c = GetPedCombat(ped)) c->DisableFightTokens(ms);
}

void AIProvider::GrantAttackRights(CPed* target, CPed* ped) {
  if (CPedCombat* c = GetPedCombat(target)) c->AcquireAttackClaim(ped);
}

void AIProvider::ReleaseAttackRights(CPed* target, CPed* ped) {
  if (CPedCombat* c = GetPedCombat(target)) c->ReleaseAttackClaim(ped);
}

// The time here is in seconds, while DisableFightTokens takes milliseconds.
void AIProvider::SetTargetSemaphore(CPed* target, CPed* ped, float seconds) {
  if (CPedCombat* c = GetPedCombat(target)) c->SetSemaphore(ped, seconds);
}

void AIProvider::RemoveCoverPoints(int32_t scriptId) { CCoverManager::RemoveScriptCover(scriptId); }

// The school rules ask, of a stimulus and the restricted zones.
bool AIProvider::SchoolStimulus(CStimulus* s, SchoolStimulusFacts* out) {
  if (!s || !out) return false;
  *out = SchoolStimulusFacts{};
  // The facts were cleared just above, so a field that is not set below keeps its empty value and
  // nothing is left from an earlier stimulus.
  out->type = s->type;
  out->source = s->source.Get();
  out->target = s->target.Get();
  out->sourcePed = s->GetSourcePed();
  out->targetPed = s->GetTargetPed();
  out->sourceIsVehicle = out->source && out->source->IsVehicle();
  out->targetIsVehicle = out->target && out->target->IsVehicle();
  // The cast relies on the vehicle test two lines up. For other sources the driver stays empty.
  if (out->sourceIsVehicle) out->sourceDriver = static_cast<CVehicle*>(out->source)->GetDriver();
  // Without a target the model is -1, so it cannot be mistaken for model 0.
  out->targetModel = out->target ? out->target->modelIndex : -1;
  out->witnessed = s->perceivedByAuthority != 0;
  out->punished = s->punished != 0;
  return true;
}

void AIProvider::MarkStimulusPunished(CStimulus* s) {
  // The mark stays on the stimulus, and SchoolStimulus reports it on later reads.
  if (s) s->punished = 1;
}

void AIProvider::RemoveStimuliOf(CEntity* entity) {
  // Only a ped that LivePed accepts is passed on; for other entities the call does nothing.
  if (CPed* ped = entity && entity->IsPed() ? LivePed(entity) : nullptr)
    CBroadcastStimulusManager::RemoveStimuliOfPed(ped);
}

bool AIProvider::InRestrictedZone(CPed* ped, const CVector& point) {
  return ped && CExcluderManager::IsInRestrictedZone(ped->AsEntity(), point);
}

int32_t AIProvider::PunishmentAlertLevel() { return CPunishmentSystem::AlertLevel(1); }

int32_t AIProvider::FactionPedCount(int32_t faction) {
  return CPopulationManager::Exists() ? CPopulationManager::GetFactionCount(faction) : 0;
}

bool AIProvider::ResponderSpawnPoint(const CVector& player, CVector& out) {
  if (!CPopulationManager::Exists()) return false;
  const float lo = CPopulationManager::Distance(kSpawnMinInView);
  // The upper limit stays one unit inside the farthest spawn distance: with 30 and 40 the search
  // runs from 30 to 39.
  const float hi = CPopulationManager::Distance(kSpawnMaxInView) - 1.0f;
  // If the limits leave no room, as 39.5 and 40 would (39.5 against 39), no search is made and the
  // answer is false.
  return hi > lo && CPopulationManager::FindSpawnPoint(player, out, true, nullptr, lo, hi);
}

CPed* AIProvider::CreateResponder(int32_t faction, const CVector& at) {
  if (!CPopulationManager::Exists()) return nullptr;
  const int32_t model = CPopulationManager::ChooseModelForFaction(faction);
  // A negative model means the faction had none to offer, so no ped is made and callers must
  // expect null.
  return model < 0 ? nullptr
                   : CPopulationManager::CreateAmbientPed(model, at, kPedCreatedAmbient, nullptr);
}

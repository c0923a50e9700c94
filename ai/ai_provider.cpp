#include "ai/ai_provider.h"

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"

// Excluder zones collect their triggers as the world makes and drops them.
void AIProvider::TriggerCreated(Trigger* trigger) { CExcluderManager::AddTrigger(trigger); }
void AIProvider::TriggerDestroyed(const Trigger* trigger) {
  CExcluderManager::RemoveTrigger(trigger);
}

void AIProvider::AddStimulus(int32_t type, CPed* source, CPed* target) {
  CBroadcastStimulusManager::AddStimulus(type, source, target, nullptr, -1.0f, -1.0f);
}

// A ped's control step: the sight cache ages, the best stimulus is taken, the
// AI state and the objective queue step.
void AIProvider::StepRecords(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->vision.AgeCache();
}
void AIProvider::ProcessStimuli(CPed* ped) {
  SetPedCurrentStimulus(ped, CBroadcastStimulusManager::FindBestStimulusForPed(ped));
}
void AIProvider::StepAIState(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->state.Update();
}
void AIProvider::StepObjectives(CPed* ped) {
  if (PedAI* ai = GetPedAI(ped)) ai->queue.RemoveCompleted();
}

// A ped's movement order: the navigator steers it, excluder zones bar points,
// and the objective it follows gives it precedence.
bool AIProvider::SteerAlongRoute(CPed* ped, bool& ok) {
  ok = NavigateOrder(ped);
  return true;
}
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
  return o && o->kind == kObjectiveFollowPath ? kFollowPathPrecedence : 0;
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

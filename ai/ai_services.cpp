/*
 * Takes the AI's process-wide state down and folds it into one hash, by calling each manager in
 * turn. ResetAiState runs in a fixed order that begins with the spawners. HashAiState threads a
 * single value through the managers' own hashes and then mixes in plain counts, so the result
 * depends on the order of the steps as well as on the state. The small functions before them
 * record their call, and two of them pass it on to the area-transition followers.
 */
#include "ai/ai_services.h"

#include "ai/ai_provider.h"
#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/dock_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/population/area_transition_followers.h"
#include "ai/population/patrol_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_ally.h"
#include "ai/population/ped_group.h"
#include "ai/population/population_manager.h"
#include "ai/population/spawner_manager.h"
#include "ai/social/ped_emotions.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "world/region/triggers.h"

void ResetFiveSlotPedManager() { plat::RecordCall("ResetFiveSlotPedManager"); }
void UpdateTrackedEntities() {
  plat::RecordCall("UpdateTrackedEntities");
  CAreaTransitionFollowers::Update();
}
void ReleaseTrackedEntities() {
  plat::RecordCall("ReleaseTrackedEntities");
  CAreaTransitionFollowers::Reset();
}

void ResetAiState() {
  // Spawners go first: a spawner lets go of the peds it still holds.
  CSpawnerList::Shutdown();
  CAreaTransitionFollowers::Forget();
  ResetPopulationState();
  ReleaseStimulusManager();
  ReleaseAttitudes();
  CExcluderManager::Clear();
  ReleaseAllPedAI();
  ReleaseAllPedAllyInfo();
  ResetWanderNodeArrivals();
  social::ReleaseAllPedEmotions();
  ReleaseAllPedNavigators();
  ResetSteeringSideChoices();
  ClearAllObstacles();
  CWalkableMeshQueryService::Reset();
  PathFollowManager::Get().Reset();
  ReleasePOIGroups();
  CPatrolPathManager::Shutdown();
  PathManager::Delete();
  CDockManager::Shutdown();
}

uint64_t HashAiState(uint64_t h) {
  h = HashStimulusState(h);
  h = HashAttitudeState(h);
  h = CPopulationManager::Hash(h);
  h = HashPathState(h);
  h = CDockManager::Hash(h);
  h = CPatrolPathManager::Hash(h);
  h = CSpawnerList::Hash(h);
  // A filled slot mixes in its number plus one, so that slot 0 also changes bits: peds in slots 0
  // and 2 mix in 1 and 3. Which ped fills the slot does not count.
  for (int32_t i = 0; i < CAreaTransitionFollowers::kSlotCount; ++i)
    if (CAreaTransitionFollowers::Slot(i).ped.Get())
      h = (h ^ static_cast<uint64_t>(1 + i)) * 1099511628211ull;
  // The shift binds before the OR, so both counts enter in one step: 3 records and 2 groups give 3
  // | 512 = 515.
  h ^= static_cast<uint64_t>(PathFollowManager::Get().GetRecordCount()) |
       static_cast<uint64_t>(CountPOIGroups()) << 8;
  h *= 1099511628211ull;
  h ^= static_cast<uint64_t>(CountPedAI());
  // The multiply between two counts keeps them from cancelling: without it, 5 AI records and 5
  // objectives would XOR away to nothing.
  h *= 1099511628211ull;
  h ^= static_cast<uint64_t>(LiveObjectiveCount());
  h *= 1099511628211ull;
  h ^= static_cast<uint64_t>(CWalkableMeshQueryService::RegisteredCount()) |
       (static_cast<uint64_t>(ObstacleCount()) << 8);
  h *= 1099511628211ull;
  return h;
}

#include "ai/ai_services.h"

#include "platform/call_record.h"

namespace {
bool g_pathManagerExists = false;
}

int CPopulationManager::s_lastUpdateFlag = -1;

void CPopulationManager::Update(bool quickStreaming) {
  plat::RecordCall("CPopulationManager::Update");
  s_lastUpdateFlag = quickStreaming ? 1 : 0;
}

void PathManager::Create() {
  plat::RecordCall("PathManager::Create");
  g_pathManagerExists = true;
}
bool PathManager::Exists() { return g_pathManagerExists; }
void PathManager::Delete() {
  plat::RecordCall("PathManager::Delete");
  g_pathManagerExists = false;
}
void CPathNetwork::LoadGrids(const char*) { plat::RecordCall("CPathNetwork::LoadGrids"); }
void CPathNetwork::ResetState() { plat::RecordCall("CPathNetwork::ResetState"); }
void CPathNetwork::ResetNodeFlags() { plat::RecordCall("CPathNetwork::ResetNodeFlags"); }
void CExcluderManager::Load() { plat::RecordCall("CExcluderManager::Load"); }
void CAttitudeManager::Initialise() { plat::RecordCall("CAttitudeManager::Initialise"); }
void CAttitudeManager::Update() { plat::RecordCall("CAttitudeManager::Update"); }
void CPopulationManager::Initialise() { plat::RecordCall("CPopulationManager::Initialise"); }
void CPopulationManager::Reset() { plat::RecordCall("CPopulationManager::Reset"); }
void CCoverManager::Init() { plat::RecordCall("CCoverManager::Init"); }
void CCoverManager::Update() { plat::RecordCall("CCoverManager::Update"); }
void CDockManager::Initialise() { plat::RecordCall("CDockManager::Initialise"); }
void RoutePlanner::Update() { plat::RecordCall("RoutePlanner::Update"); }
void RoutePlanner::UpdateRequests() { plat::RecordCall("RoutePlanner::UpdateRequests"); }
void RoutePlanner::Clear() { plat::RecordCall("RoutePlanner::Clear"); }
void CWalkableMeshQueryService::Initialize() {
  plat::RecordCall("CWalkableMeshQueryService::Initialize");
}
void ReleaseExcluders() { plat::RecordCall("ReleaseExcluders"); }
void ReleaseAttitudes() { plat::RecordCall("ReleaseAttitudes"); }
void ShutdownPopulation() { plat::RecordCall("ShutdownPopulation"); }
void RecreateDockManager() { plat::RecordCall("RecreateDockManager"); }
void CreateAreaPopulationPool() { plat::RecordCall("CreateAreaPopulationPool"); }
void CreatePatrolManager() { plat::RecordCall("CreatePatrolManager"); }
void ResetPatrolManager() { plat::RecordCall("ResetPatrolManager"); }
void ReleasePatrolManager() { plat::RecordCall("ReleasePatrolManager"); }
void UpdatePatrols() { plat::RecordCall("UpdatePatrols"); }
void CreateSpawnerManager() { plat::RecordCall("CreateSpawnerManager"); }
void RecreateSpawnerManager() { plat::RecordCall("RecreateSpawnerManager"); }
void ReleaseSpawnerManager() { plat::RecordCall("ReleaseSpawnerManager"); }
void UpdateSpawners() { plat::RecordCall("UpdateSpawners"); }
void CreateStimulusManager() { plat::RecordCall("CreateStimulusManager"); }
void ResetStimuli() { plat::RecordCall("ResetStimuli"); }
void ReleaseStimulusManager() { plat::RecordCall("ReleaseStimulusManager"); }
void UpdateStimuli() { plat::RecordCall("UpdateStimuli"); }
void UpdateStimulusTimers() { plat::RecordCall("UpdateStimulusTimers"); }
void ResetFiveSlotPedManager() { plat::RecordCall("ResetFiveSlotPedManager"); }
void UpdateTrackedEntities() { plat::RecordCall("UpdateTrackedEntities"); }
void ReleaseTrackedEntities() { plat::RecordCall("ReleaseTrackedEntities"); }
void ReleaseCoverData() { plat::RecordCall("ReleaseCoverData"); }

void ResetAiState() { CPopulationManager::s_lastUpdateFlag = -1; }

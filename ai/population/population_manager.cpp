#include "ai/population/population_manager.h"

#include "platform/call_record.h"

int CPopulationManager::s_lastUpdateFlag = -1;

void CPopulationManager::Update(bool quickStreaming) {
  plat::RecordCall("CPopulationManager::Update");
  s_lastUpdateFlag = quickStreaming ? 1 : 0;
}
void CPopulationManager::Initialise() { plat::RecordCall("CPopulationManager::Initialise"); }
void CPopulationManager::Reset() { plat::RecordCall("CPopulationManager::Reset"); }
void ShutdownPopulation() { plat::RecordCall("ShutdownPopulation"); }
void CreateAreaPopulationPool() { plat::RecordCall("CreateAreaPopulationPool"); }

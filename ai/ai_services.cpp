#include "ai/ai_services.h"

#include "ai/population/population_manager.h"
#include "platform/call_record.h"

void ResetFiveSlotPedManager() { plat::RecordCall("ResetFiveSlotPedManager"); }
void UpdateTrackedEntities() { plat::RecordCall("UpdateTrackedEntities"); }
void ReleaseTrackedEntities() { plat::RecordCall("ReleaseTrackedEntities"); }

void ResetAiState() { CPopulationManager::s_lastUpdateFlag = -1; }

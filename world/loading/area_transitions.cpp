#include "world/loading/area_transitions.h"

#include "platform/call_record.h"

void AreaTransitionManager::Reset() { plat::RecordCall("AreaTransitionManager::Reset"); }
void AreaTransitionManager::Update() { plat::RecordCall("AreaTransitionManager::Update"); }
bool AreaTransitionManager::IsTransitionInProgress() { return false; }

#include "ai/population/cover_manager.h"

#include "platform/call_record.h"

void CCoverManager::Init() { plat::RecordCall("CCoverManager::Init"); }
void CCoverManager::Update() { plat::RecordCall("CCoverManager::Update"); }
void ReleaseCoverData() { plat::RecordCall("ReleaseCoverData"); }

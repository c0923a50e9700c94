#include "ai/paths/attitude_manager.h"

#include "platform/call_record.h"

void CAttitudeManager::Initialise() { plat::RecordCall("CAttitudeManager::Initialise"); }
void CAttitudeManager::Update() { plat::RecordCall("CAttitudeManager::Update"); }
void ReleaseAttitudes() { plat::RecordCall("ReleaseAttitudes"); }

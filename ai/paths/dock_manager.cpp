#include "ai/paths/dock_manager.h"

#include "platform/call_record.h"

void CDockManager::Initialise() { plat::RecordCall("CDockManager::Initialise"); }
void RecreateDockManager() { plat::RecordCall("RecreateDockManager"); }

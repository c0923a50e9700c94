#include "vehicles/handling_manager.h"

#include "platform/call_record.h"

void HandlingManager::Initialise() { plat::RecordCall("HandlingManager::Initialise"); }

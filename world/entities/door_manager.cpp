#include "world/entities/door_manager.h"

#include "platform/call_record.h"

void CDoorManager::Reset() { plat::RecordCall("CDoorManager::Reset"); }

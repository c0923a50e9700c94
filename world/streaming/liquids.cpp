/*
 * Load records that it was called and ignores the file name.
 */
#include "world/streaming/liquids.h"

#include "platform/call_record.h"

void CLiquidManager::Load(const char*) { plat::RecordCall("CLiquidManager::Load"); }

/*
 * Each call only leaves its name in the call record; no data is touched.
 */
#include "world/streaming/dat_manager.h"

#include "platform/call_record.h"

void DATManager::Initialise() { plat::RecordCall("DATManager::Initialise"); }
void DATManager::RemoveAll() { plat::RecordCall("DATManager::RemoveAll"); }
void DATManager::Shutdown() { plat::RecordCall("DATManager::Shutdown"); }

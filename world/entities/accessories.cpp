#include "world/entities/accessories.h"

#include "platform/call_record.h"

void CAccessoryManager::LoadPairs(const char*) { plat::RecordCall("CAccessoryManager::LoadPairs"); }
void CAccessoryManager::Initialise() { plat::RecordCall("CAccessoryManager::Initialise"); }
void CAccessoryManager::Update() { plat::RecordCall("CAccessoryManager::Update"); }
void CAccessoryManager::ShutDown() { plat::RecordCall("CAccessoryManager::ShutDown"); }

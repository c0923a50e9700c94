#include "peds/clothing_manager.h"

#include "platform/call_record.h"

void CClothingManager::Reset() { plat::RecordCall("CClothingManager::Reset"); }
void CClothingManager::Update() { plat::RecordCall("CClothingManager::Update"); }
void ShutdownClothing() { plat::RecordCall("ShutdownClothing"); }

#include "vehicles/garage_manager.h"

#include "platform/call_record.h"

void CGarageManager::Update() { plat::RecordCall("CGarageManager::Update"); }
void ResetGarages() { plat::RecordCall("ResetGarages"); }

#include "hud/hud_manager.h"

#include "platform/call_record.h"

void HUDManager::Initialise() { plat::RecordCall("HUDManager::Initialise"); }
void HUDManager::Draw() { plat::RecordCall("HUDManager::Draw"); }
void HUDManager::DrawFrame() { plat::RecordCall("HUDManager::DrawFrame"); }

#include "app/game_logic.h"

#include "platform/call_record.h"

CGameLogic g_GameLogic;
void CGameLogic::Init() { plat::RecordCall("CGameLogic::Init"); }
void CGameLogic::Update() { plat::RecordCall("CGameLogic::Update"); }

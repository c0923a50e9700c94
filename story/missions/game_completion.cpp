#include "story/missions/game_completion.h"

#include "platform/call_record.h"

void CGameCompletionMgr::Initialise() { plat::RecordCall("CGameCompletionMgr::Initialise"); }
void ReleaseCompletionRecords() { plat::RecordCall("ReleaseCompletionRecords"); }

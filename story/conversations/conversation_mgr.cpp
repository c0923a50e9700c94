#include "story/conversations/conversation_mgr.h"

#include "platform/call_record.h"

bool CConversationMgr::s_active = false;
bool CConversationMgr::s_movePeds = true;

void CConversationMgr::End() {
  if (!s_active) return;
  plat::RecordCall("CConversationMgr::End");
  s_active = false;
  // Every end puts the placement of participants back on.
  s_movePeds = true;
}

void ResetConversationMgrState() {
  CConversationMgr::s_active = false;
  CConversationMgr::s_movePeds = true;
}

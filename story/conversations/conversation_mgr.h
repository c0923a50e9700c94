// Stands in for the conversation manager until it is built: keeps whether a
// conversation runs and the move-peds flag; nothing starts one yet, so the
// clock and the mission slots see none unless a test sets it.
#pragma once

class CConversationMgr {
 public:
  static bool IsActive() { return s_active; }
  // Ends the active conversation; nothing when none runs.
  static void End();
  static void SetMovePeds(bool on) { s_movePeds = on; }

  static bool s_active;
  static bool s_movePeds;
};

// No conversation; peds are moved.
void ResetConversationMgrState();

#pragma once
// Services of the script subsystem that start-up, the frame, restart and
// shutdown call.
#include <cstdint>

class CScriptMgr {
 public:
  static void Initialise();
  static void Update(bool);
  static void Shutdown();
};

void ClearNISFlag();
void ReleaseScriptEventTables(int);

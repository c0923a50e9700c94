#pragma once
// The engine's application framework services the shell uses: the command
// line, the media path and the window procedure.
#include <cstdint>
#include <string>

#include "platform/window.h"

class NiApplication {
 public:
  static void SetCommandLine(const char* commandLine);
  static void ParseCommandLine();
  static void SetMediaPath(const char* folder);
  // The data root followed by the name in one static 260-byte buffer, with
  // "/" turned into "\" and doubled backslashes collapsed after the first two
  // characters. Valid until the next call.
  static const char* MakeMediaPath(const char* relative);
  static const std::string& GetCommandLine();
};

void RestoreCursor();
int64_t EngineWindowProc(const plat::Message& msg);
void ResetEngineApplicationState();

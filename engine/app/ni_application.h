// Stands in for the engine's application framework until it is built:
// records each call; the command line, the media path (by the engine's
// rules) and the window procedure work.
#pragma once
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

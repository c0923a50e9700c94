#include "engine/app/ni_application.h"

#include <cstring>

#include "platform/call_record.h"
#include "platform/log.h"

namespace {
constexpr size_t kPathSize = 260;
const char kDefaultMediaPath[] = "./../../Data/";
std::string g_commandLine;
std::string g_mediaPath = kDefaultMediaPath;
char g_pathBuffer[kPathSize];
}  // namespace

void NiApplication::SetCommandLine(const char* commandLine) {
  plat::RecordCall("NiApplication::SetCommandLine");
  g_commandLine = commandLine ? commandLine : "";
}

void NiApplication::ParseCommandLine() { plat::RecordCall("NiApplication::ParseCommandLine"); }

void NiApplication::SetMediaPath(const char* folder) {
  plat::RecordCall("NiApplication::SetMediaPath");
  g_mediaPath = folder ? folder : "";
}

const char* NiApplication::MakeMediaPath(const char* relative) {
  std::string joined = g_mediaPath + (relative ? relative : "");
  if (joined.size() >= kPathSize) {
    plat::Log("media path: '%s' longer than %zu characters, cut", joined.c_str(), kPathSize - 1);
    joined.resize(kPathSize - 1);
  }
  size_t out = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    char c = joined[i] == '/' ? '\\' : joined[i];
    if (c == '\\' && out >= 2 && g_pathBuffer[out - 1] == '\\') continue;
    g_pathBuffer[out++] = c;
  }
  g_pathBuffer[out] = 0;
  return g_pathBuffer;
}

const std::string& NiApplication::GetCommandLine() { return g_commandLine; }

void RestoreCursor() { plat::RecordCall("RestoreCursor"); }

int64_t EngineWindowProc(const plat::Message&) { return 0; }

void ResetEngineApplicationState() {
  g_commandLine.clear();
  g_mediaPath = kDefaultMediaPath;
  g_pathBuffer[0] = 0;
}

// Program entry: joins the arguments into one command line, runs the game
// and prints the one-line summary of a headless run.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/state_hash.h"
#include "app/win_main.h"
#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint32_t kDefaultFrames = 300;

uint32_t ReadFrameCount() {
  const char* text = std::getenv("GAME_FRAMES");
  if (!text || !*text) return kDefaultFrames;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != 0 || text[0] == '-' || v == 0 || v > 100000000ull) {
    plat::Log("GAME_FRAMES='%s' is not a frame count from 1 to 100000000; using %u", text,
              kDefaultFrames);
    return kDefaultFrames;
  }
  return static_cast<uint32_t>(v);
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    const bool quote = std::strpbrk(argv[i], " \t") != nullptr || argv[i][0] == 0;
    if (quote) line += '"';
    line += argv[i];
    if (quote) line += '"';
  }
  return line;
}
}  // namespace

int main(int argc, char** argv) {
  // Only the count and hash of the recorded calls: a long run must not grow.
  plat::SetCallNamesKept(false);
  SetHeadlessFrameLimit(ReadFrameCount());
  std::string joined = JoinArguments(argc, argv);
  std::vector<char> commandLine(joined.begin(), joined.end());
  commandLine.push_back(0);
  WinMain(1, 0, commandLine.data(), 1);
  std::printf("zgame: frames=%" PRIu32 " loaded=%" PRIu32 " state=%016" PRIx64 "\n",
              HeadlessFramesRun(), CStreaming::GetItemsConvertedCount(), ComputeGameStateHash());
  std::fflush(stdout);
  return 0;
}

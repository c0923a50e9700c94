// The audio configuration readers over arbitrary text: the input is split at
// its first two form feeds into a bank registry, an area or trigger table
// and a mission or weather table; every lookup then stays in range.
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/bank_manager.h"
#include "platform/log.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {
struct FuzzShell : ShellService {
  const char* AreaName(int32_t code) override {
    static const char* const kNames[] = {"main", "school", "Shops"};
    return code >= 0 && code < 3 ? kNames[code] : "INVALID";
  }
};
struct FuzzStory : StoryService {
  int32_t FindMission(HashID key) override { return static_cast<int32_t>(key % 4) - 1; }
};
bool Setup() {
  plat::SetLogMuted(true);
  static FuzzShell shell;
  static FuzzStory story;
  static ScopedService<ShellService> shellGuard{&shell};
  static ScopedService<StoryService> storyGuard{&story};
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t a = text.find('\f');
  const size_t b = a == std::string::npos ? a : text.find('\f', a + 1);
  const std::string info = text.substr(0, a);
  const std::string tables = a == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
  const std::string more = b == std::string::npos ? "" : text.substr(b + 1);
  cSNDBankManager m;
  m.ReadBankInfo(info.data(), static_cast<uint32_t>(info.size()));
  m.ReadAreaBanks(tables.data(), static_cast<uint32_t>(tables.size()));
  m.ReadTriggerBanks(tables.data(), static_cast<uint32_t>(tables.size()));
  m.ReadMissionBanks(more.data(), static_cast<uint32_t>(more.size()));
  m.ReadWeatherBanks(more.data(), static_cast<uint32_t>(more.size()));
  const int32_t count = m.BankCount();
  for (int32_t g = 0; g < m.LodGroupCount(); ++g)
    for (int k = 0; k < kLodGroupSize; ++k)
      if (m.LodGroup(g)[k] >= count) __builtin_trap();
  for (int32_t area = 0; area < kAreaCodes; ++area)
    for (const TriggerBankEntry& e : m.TriggerBanks(area))
      if (e.bank < 0 || e.bank >= count) __builtin_trap();
  for (int32_t mission = -1; mission < 3; ++mission)
    if (const MissionBanks* mb = m.FindMissionBanks(mission))
      if (mb->loadCount > kMissionBankLimit || mb->unloadCount > kMissionBankLimit)
        __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    const BankRecord* r = m.Bank(i);
    if (std::strlen(r->name) >= sizeof r->name) __builtin_trap();
    (void)m.IsBankLoaded(i);
    (void)m.IsAreaBank(i % (kAreaCodes + 1), i);
  }
  m.Reset();
  return 0;
}

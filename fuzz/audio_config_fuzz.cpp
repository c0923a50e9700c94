// The audio configuration readers over arbitrary text: the input is split at
// its first two form feeds into a bank registry, an area or trigger table
// and a mission or weather table; every lookup then stays in range. The
// world's sound files (trigger emitters, area and trigger ambience, reverb)
// read the whole input, and what they keep stays within its tables.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "audio/ambience_manager.h"
#include "audio/bank_manager.h"
#include "audio/emitter_queue.h"
#include "audio/reverb_manager.h"
#include "platform/log.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {
// Feeds one input to the sound bank, emitter, ambience and reverb readers and traps when a stored
// value falls outside its table. Area names and mission keys are resolved through two stub
// services, which Setup installs once before the first reader runs. The bank manager is built
// afresh for each input and sees the text in three parts, while the other readers take it whole
// and keep their objects between inputs.
struct FuzzShell : ShellService {
  const char* AreaName(int32_t code) override {
    static const char* const kNames[] = {"main", "school", "Shops"};
    return code >= 0 && code < 3 ? kNames[code] : "INVALID";
  }
};
struct FuzzStory : StoryService {
  // A key of 8 gives -1 and a key of 7 gives 2, so missions cover both the refused answer and the
  // small range that the entry point looks up.
  int32_t FindMission(HashID key) override { return static_cast<int32_t>(key % 4) - 1; }
};
bool Setup() {
  plat::SetLogMuted(true);
  static FuzzShell shell;
  static FuzzStory story;
  // The services and their guards are static so that they stay installed after Setup returns; as
  // plain locals they would be gone before the first read.
  static ScopedService<ShellService> shellGuard{&shell};
  static ScopedService<StoryService> storyGuard{&story};
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  // Inputs above 262144 bytes are skipped.
  if (size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t a = text.find('\f');
  // With no first form feed, b takes npos as well, which leaves both later parts empty.
  const size_t b = a == std::string::npos ? a : text.find('\f', a + 1);
  const std::string info = text.substr(0, a);
  // For AB, feed, CD, feed, EF the feeds sit at 2 and 5, so this takes two characters from 3,
  // which is CD. Without a second feed the length wraps to a huge number and substr stops at the
  // end of the text.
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
  // Covers -1 to 2, the answers FindMission gives for non-negative keys.
  for (int32_t mission = -1; mission < 3; ++mission)
    if (const MissionBanks* mb = m.FindMissionBanks(mission))
      if (mb->loadCount > kMissionBankLimit || mb->unloadCount > kMissionBankLimit)
        __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    const BankRecord* r = m.Bank(i);
    // The terminator must lie inside the array, so a name that fills it completely also traps.
    if (std::strlen(r->name) >= sizeof r->name) __builtin_trap();
    (void)m.IsBankLoaded(i);
    (void)m.IsAreaBank(i % (kAreaCodes + 1), i);
  }
  m.Reset();

  const uint32_t n = static_cast<uint32_t>(text.size());
  const int32_t emitters = Emitters().ReadTriggerEmitters(text.data(), n);
  if (emitters < 0 || emitters > kTriggerEmitterEntries) __builtin_trap();
  for (int32_t i = 0; i < emitters; ++i)
    if (Emitters().TriggerEmitter(i).area < 0 || Emitters().TriggerEmitter(i).area >= kAreaCodes)
      __builtin_trap();
  // Built once and reused, so the readers also run over whatever state the previous input left
  // behind.
  static const auto ambience = std::make_unique<cSNDAmbienceManager>();
  ambience->ReadAreaAmbience(text.data(), n);
  const int32_t triggers = ambience->ReadTriggerAmbience(text.data(), n);
  if (triggers < 0 || triggers > kTriggerAmbiences) __builtin_trap();
  for (int32_t a = 0; a < kAmbienceAreas; ++a)
    for (int32_t i = 0; i < kAmbiencesPerArea; ++i) {
      const AmbienceEntry& e = ambience->AreaEntry(a, i);
      // Only entries in use must hold a valid time; an empty one may contain anything.
      if (!e.Empty() && (e.startHour > 23 || e.endHour > 23 || e.endMinute > 59)) __builtin_trap();
    }
  static const auto reverb = std::make_unique<ReverbManager>();
  reverb->ReadConfiguration(text.data(), n);
  for (int32_t a = 0; a < kAreaCodes; ++a)
    for (const ReverbEntry& e : reverb->AreaEntries(a))
      if (e.preset < -1 || e.preset >= kReverbPresets || e.startHour > 23 || e.endHour > 23)
        __builtin_trap();
  return 0;
}

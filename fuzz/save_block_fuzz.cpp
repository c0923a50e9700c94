// The save block's checks and distribution over arbitrary bytes, padded or
// cut to one block: a block that loads composes again into one that passes
// its own checks, and a refused block restores nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "minigames/framework/high_scores.h"
#include "platform/log.h"
#include "story/save/save_block.h"
#include "story/save/upgrades_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), ResetAllGameState(), true);
  (void)ready;
  std::vector<uint8_t> block(kSaveBlockSize, 0);
  std::memcpy(block.data(), data, size < kSaveBlockSize ? size : kSaveBlockSize);
  bool valid = false;
  bool mismatch = false;
  std::vector<uint8_t> copy = block;
  ValidateSaveBlock(copy.data(), &valid, &mismatch);
  CGameClock::s_hours = 30;  // no block leaves this value behind
  if (DistributeSaveBlock(block.data())) {
    if (!valid || mismatch || CGameClock::s_hours >= 24) __builtin_trap();
    std::vector<uint8_t> again(kSaveBlockSize);
    ComposeSaveBlock(again.data());
    if (!CheckSaveSections(again.data())) __builtin_trap();
    // The upgrade flags come back as 0 or 1, unlocked where the input was not 0.
    const uint32_t flags = kSaveSectionLayouts[kSaveUpgrades].offset + 12;
    for (int32_t i = 0; i < kUpgradeCount; ++i)
      if (again[flags + i] != (block[flags + i] != 0 ? 1 : 0)) __builtin_trap();
  } else if (CGameClock::s_hours != 30) {
    __builtin_trap();
  }
  // The high scores straight from their section: a table taken writes back as it reads.
  std::vector<uint8_t> section(data, data + (size < kSaveBlockSize ? size : kSaveBlockSize));
  section.resize(kSaveBlockSize, 0);
  if (ReadMinigameSaveData(section.data() + kSaveSectionLayouts[kSaveMinigames].offset)) {
    std::vector<uint8_t> a(kHighScoreSectionSize), b(kHighScoreSectionSize);
    WriteMinigameSaveData(a.data());
    if (!ReadMinigameSaveData(a.data())) __builtin_trap();
    WriteMinigameSaveData(b.data());
    if (a != b) __builtin_trap();
  }
  return 0;
}

// The upgrade flags' save section over arbitrary bytes, padded or cut to its
// 148: a refused section leaves the flags as they were, an accepted one sets
// each flag where its byte is not 0, and the section written back holds the
// same header, flags of 0 or 1 and the zero run.
#include <cstdint>
#include <cstring>

#include "platform/log.h"
#include "story/save/upgrades_save.h"

namespace {
constexpr size_t kSectionSize = 148;
constexpr size_t kFlagsAt = 12;

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), true);
  (void)ready;
  uint8_t section[kSectionSize] = {};
  std::memcpy(section, data, size < kSectionSize ? size : kSectionSize);
  bool sound = U32(section) == 1 && U32(section + 4) == kSectionSize && U32(section + 8) == 72;
  for (size_t i = kFlagsAt + kUpgradeCount; i < kSectionSize; ++i) sound = sound && section[i] == 0;

  // A pattern no section of the input's kind would leave behind by chance.
  for (int32_t i = 0; i < kUpgradeCount; ++i) CUpgradeFlags::Set(i, i % 3 == 1);
  ReadUpgradesSaveData(section);
  for (int32_t i = 0; i < kUpgradeCount; ++i) {
    const bool want = sound ? section[kFlagsAt + i] != 0 : i % 3 == 1;
    if (CUpgradeFlags::Get(i) != want) __builtin_trap();
  }
  if (CUpgradeFlags::Get(-1) || CUpgradeFlags::Get(kUpgradeCount)) __builtin_trap();

  uint8_t again[kSectionSize] = {};
  WriteUpgradesSaveData(again);
  if (U32(again) != 1 || U32(again + 4) != kSectionSize || U32(again + 8) != 72) __builtin_trap();
  for (int32_t i = 0; i < kUpgradeCount; ++i)
    if (again[kFlagsAt + i] != (CUpgradeFlags::Get(i) ? 1 : 0)) __builtin_trap();
  for (size_t i = kFlagsAt + kUpgradeCount; i < kSectionSize; ++i)
    if (again[i] != 0) __builtin_trap();
  return 0;
}

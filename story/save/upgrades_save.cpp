/*
 * Holds the unlock flags in one static table and copies them to and from a fixed little-endian
 * save section. Out-of-range indexes read as false and are ignored on set.
 */
#include "story/save/upgrades_save.h"

#include "story/save/save_block.h"

namespace {

uint8_t g_flags[kUpgradeCount] = {};

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t kVersion = 1;
constexpr uint32_t kSize = 148;
constexpr int32_t kReservedWords = 16;
constexpr int32_t kFlagsAt = 12;
// The flags fill bytes 12 to 83, so the reserved run starts at 84; its 16 words end at 148,
// matching kSize.
constexpr int32_t kReservedAt = kFlagsAt + kUpgradeCount;

}  // namespace

bool CUpgradeFlags::Get(int32_t index) {
  return index >= 0 && index < kUpgradeCount && g_flags[index] != 0;
}

void CUpgradeFlags::Set(int32_t index, bool unlocked) {
  if (index >= 0 && index < kUpgradeCount) g_flags[index] = unlocked ? 1 : 0;
}

void CUpgradeFlags::Clear() {
  for (uint8_t& f : g_flags) f = 0;
}

// Bytes from kReservedAt on are not written, so the caller must supply them in the state the
// reader's zero-word check accepts.
void WriteUpgradesSaveData(uint8_t* section) {
  PutU32(section, kVersion);
  PutU32(section + 4, kSize);
  PutU32(section + 8, kUpgradeCount);
  for (int32_t i = 0; i < kUpgradeCount; ++i) section[kFlagsAt + i] = g_flags[i] ? 1 : 0;
}

void ReadUpgradesSaveData(const uint8_t* section) {
  if (!CheckSaveValue(GetU32(section), kVersion) || !CheckSaveValue(GetU32(section + 4), kSize) ||
      !CheckSaveValue(GetU32(section + 8), kUpgradeCount) ||
      !CheckSaveZeroWords("UpgradesSaveData", section + kReservedAt, kReservedWords))
    return;
  // Any non-zero byte reads as unlocked, so a later write is always 0 or 1.
  for (int32_t i = 0; i < kUpgradeCount; ++i) g_flags[i] = section[kFlagsAt + i] != 0 ? 1 : 0;
}

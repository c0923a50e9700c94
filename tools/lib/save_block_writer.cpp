/*
 * Lays out a save block of fixed length: a hash, version and size words, then sections at fixed
 * offsets. WriteSaveBlock starts from zeros, stores the headers and fields, copies in the sections
 * that other writers build, and hashes the result last. PatchSaveWord changes one word of a
 * finished block and can bring the hash up to date.
 */
#include "tools/lib/save_block_writer.h"

#include <cstring>

namespace {
constexpr size_t kBlockSize = 22260;

// Overwrites four bytes in place and checks no bounds, so the caller must keep the offset within
// the block.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, at, v);
}
void Header(std::vector<uint8_t>& b, size_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    Put32(b, at, w);
    at += 4;
  }
}
// The bytes must fit the space before the next section, since nothing here limits the copy.
void Splice(std::vector<uint8_t>& b, size_t at, const std::vector<uint8_t>& bytes) {
  std::memcpy(b.data() + at, bytes.data(), bytes.size());
}
}  // namespace

// Works from the end: bytes 1, 2 give 2, then 2 * 16 + 1 = 33. No bytes give 0.
uint32_t SaveBlockHash(const uint8_t* bytes, size_t count) {
  uint32_t h = 0;
  while (count > 0) {
    h = h * 16 + bytes[--count];
    const uint32_t g = h & 0x0F000000u;
    // Folds bits 24 to 27 into the lowest four and clears them: 0x01234560 becomes 0x00234561.
    if (g) h ^= g ^ (g >> 24);
  }
  return h;
}

std::vector<uint8_t> WriteSaveBlock(const SaveBlockImage& im) {
  // The length is fixed; the image's size field sets only the word at 8.
  std::vector<uint8_t> b(kBlockSize, 0);
  Put32(b, 4, im.version);
  Put32(b, 8, im.size);
  // General game state at 12.
  Header(b, 12, {im.gameStateVersion, 364, 10, 15, 4});
  PutF(b, 12 + 20, im.health);
  PutF(b, 12 + 24, im.maxHealth);
  Put32(b, 12 + 44, static_cast<uint32_t>(im.money));
  for (int i = 0; i < 3; ++i) PutF(b, 12 + 48 + 4 * i, im.position[i]);
  PutF(b, 12 + 60, im.heading);
  for (int i = 0; i < 3; ++i) PutF(b, 12 + 64 + 4 * i, im.camera[i]);
  Put32(b, 12 + 76, im.clockHours);
  Put32(b, 12 + 80, im.clockMinutes);
  b[12 + 84] = im.clockSeconds;
  Put32(b, 12 + 88, static_cast<uint32_t>(im.clockDays));
  b[12 + 105] = im.chapter;
  Put32(b, 12 + 240, static_cast<uint32_t>(im.currentDay));
  // The second header word is the section's length: 376 + 324 = 700, where the next one starts.
  Header(b, 376, {1, 324, 30});
  size_t pairs = 0;
  for (; pairs < im.weapons.size() && pairs < 30; ++pairs) {
    Put32(b, 376 + 12 + 8 * pairs, static_cast<uint32_t>(im.weapons[pairs].first));
    Put32(b, 376 + 16 + 8 * pairs, static_cast<uint32_t>(im.weapons[pairs].second));
  }
  // The end mark goes after the last pair stored: with two weapons it lies at 376 + 12 + 16 = 404.
  // Thirty pairs still leave room for it.
  Put32(b, 376 + 12 + 8 * pairs, 0xFFFFFFFFu);
  Header(b, 700, {1, 188, 29});
  for (int i = 0; i < 29; ++i) Put32(b, 700 + 12 + 4 * i, static_cast<uint32_t>(im.scriptData[i]));
  Header(b, 888, {1, 396, 80});
  Header(b, 1284, {1, 40, 2});
  Put32(b, 1284 + 12, static_cast<uint32_t>(im.garageModels[0]));
  Put32(b, 1284 + 16, static_cast<uint32_t>(im.garageModels[1]));
  Put32(b, 1284 + 20, im.garageRestore);
  // Missions at 1,324: records of six bytes from 16, the name hash at 12.
  Header(b, 1324, {1, 3204, 510});
  // The hash covers all 510 slots, with zeros for keys not given, so both the order and the
  // position of the keys matter.
  std::vector<uint8_t> keys(2040, 0);
  for (size_t i = 0; i < im.missionKeys.size() && i < 510; ++i)
    for (int k = 0; k < 4; ++k)
      keys[4 * i + k] = static_cast<uint8_t>(im.missionKeys[i] >> (8 * k));
  Put32(b, 1324 + 12, SaveBlockHash(keys.data(), keys.size()));
  for (size_t i = 0; i < im.missions.size() && i < 510; ++i) {
    // Six bytes a record: two little-endian counts, the flags and a byte left zero. Record 2
    // starts at 1,352.
    const size_t at = 1324 + 16 + 6 * i;
    b[at] = static_cast<uint8_t>(im.missions[i].attempts);
    b[at + 1] = static_cast<uint8_t>(im.missions[i].attempts >> 8);
    b[at + 2] = static_cast<uint8_t>(im.missions[i].passes);
    b[at + 3] = static_cast<uint8_t>(im.missions[i].passes >> 8);
    b[at + 4] = im.missions[i].flags;
  }
  Splice(b, 4528, WriteClothingSaveSection(im.clothing));
  Header(b, 12092, {1, 1468, 260, 38});
  Header(b, 13560, {1, 540, 200});
  Splice(b, 14100, WriteDoorSaveSection(im.doors));
  Splice(b, 17444, WriteUpgradesSaveSection(im.upgrades));
  Header(b, 17592, {2, 192});
  for (size_t i = 0; i < im.preferences.size() && i < 56; ++i) b[17592 + 8 + i] = im.preferences[i];
  Splice(b, 17784, EncodeMinigameSaveData(im.highScores));
  Header(b, 18788, {1, 120, 40});
  const size_t posted = im.bulletinNew.size() < 40 ? im.bulletinNew.size() : 40;
  for (size_t i = 0; i < posted; ++i) b[18788 + 12 + i] = im.bulletinNew[i];
  Put32(b, 18788 + 52, static_cast<uint32_t>(posted));
  // Works on a copy so that the locker section carries the block's chapter, whatever the caller
  // put in its own.
  LockerSaveImage lockers = im.lockers;
  lockers.chapter = im.chapter;
  Splice(b, 18908, WriteLockerSaveSection(lockers));
  Header(b, 19724, {1, 412, 50});
  for (size_t i = 0; i < im.errands.size() && i < 50; ++i) {
    const size_t at = 19724 + 12 + 4 * i;
    b[at] = static_cast<uint8_t>(im.errands[i].first);
    b[at + 1] = static_cast<uint8_t>(im.errands[i].first >> 8);
    b[at + 2] = static_cast<uint8_t>(im.errands[i].second);
    b[at + 3] = static_cast<uint8_t>(im.errands[i].second >> 8);
  }
  // Version 1 declares 19 entries and other versions 21; the 21 bytes are stored either way.
  Header(b, 20136, {im.miniObjectiveVersion, 76, im.miniObjectiveVersion == 1 ? 19u : 21u});
  for (int i = 0; i < 21; ++i) b[20136 + 12 + i] = im.miniObjectives[i];
  // Has to come last, because the hash covers everything after its own word.
  Put32(b, 0, SaveBlockHash(b.data() + 4, kBlockSize - 4));
  return b;
}

void PatchSaveWord(std::vector<uint8_t>& block, size_t offset, uint32_t value, bool rehash) {
  // A word that would run past the end is dropped without a sign to the caller.
  if (offset + 4 > block.size()) return;
  Put32(block, offset, value);
  // Without rehash the old hash stays. With it, a value stored at offset 0 is replaced by the new
  // hash.
  if (rehash && block.size() >= 4)
    Put32(block, 0, SaveBlockHash(block.data() + 4, block.size() - 4));
}

/*
 * Holds the list of unlockable names and values read from a text file, and records what the player
 * has unlocked. The list only says which names may be unlocked and what they are worth; the
 * unlocked state itself sits in numbered sets kept by the ped service, reached through a fixed
 * name order. Create has to run before names can match, as an absent table behaves like an empty
 * one. Dropping the table leaves the service's sets as they are.
 */
#include "gameplay/unlocks.h"

#include <climits>
#include <cstring>
#include <vector>

#include "app/core/file_buffer.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "services/ped_service.h"

namespace {

constexpr MemoryTag kUnlocksMemoryTag = 52;

// The position of a name is the set number given to the ped service, so reordering or inserting
// names would redirect existing values. kUnlockUpgradeHealth, kUnlockYearbookFirst and
// kUnlockGirlfriendFlags number the same sets and must agree with it.
constexpr const char* kSetNames[kUnlockSetCount] = {"NUM_TIME_SLEPT_ON_STREET",
                                                    "CARNIVAL_TICKET_BOUGHT",
                                                    "SprayItHistory",
                                                    "NumTimesBusted",
                                                    "WeaponTaken",
                                                    "AmmoAmountTaken",
                                                    "ClassSkipped1",
                                                    "ClassSkipped2",
                                                    "ClassSkipped3",
                                                    "ClassSkipped4",
                                                    "ClassSkipped5",
                                                    "CarnPosterCar",
                                                    "CarnPosterBand",
                                                    "CarnVespa",
                                                    "PunishmentMission",
                                                    "HalloweenObjsCreated",
                                                    "DormVentDestroyed",
                                                    "ChristmasObjsCreated",
                                                    "UpgradeHealth",
                                                    "UpgradeCamera",
                                                    "YrBookPicFlags1",
                                                    "YrBookPicFlags2",
                                                    "YrBookPicFlags3",
                                                    "RichAreaRaceEntered",
                                                    "PreviousNumTimesBusted",
                                                    "ChemistrySet",
                                                    "PlayerWentToBed",
                                                    "GirlfriendFlags",
                                                    "LAST_STORY_MISSION_COMPLETED"};

struct Table {
  // Tells a table read from an empty or missing file from one never created.
  bool exists = false;
  std::vector<UnlockEntry> entries;
};
Table g_table;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only the first character is tested, so a '#' after leading blanks does not make a comment.
bool Counts(const char* line) { return line && line[0] != '\0' && line[0] != '#'; }

// The decimal number at `p` (sign, then digits), held to 32 bits; 0 when
// there is none.
int32_t ParseValue(const char* p) {
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Held at one past the largest value, so long digit runs cannot overflow and -2147483648 still
    // comes out exactly. The positive 2147483648 is brought down to 2147483647 after the sign is
    // applied.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

void ParseEntry(const char* line, UnlockEntry& e) {
  size_t n = 0;
  while (line[n] != '\0' && !IsBlank(line[n])) ++n;
  // n keeps the full length of the name while kept is what fits, so the value is still found after
  // a name that was cut.
  size_t kept = n;
  if (kept > static_cast<size_t>(kUnlockNameLength)) {
    kept = kUnlockNameLength;
    plat::Log("%s: name '%.*s...' is longer than %d characters; cut", kUnlockFile,
              kUnlockNameLength, line, kUnlockNameLength);
  }
  std::memcpy(e.name, line, kept);
  // Needs room for kUnlockNameLength characters plus this terminator in the entry.
  e.name[kept] = '\0';
  const char* p = line + n;
  while (IsBlank(*p)) ++p;
  e.value = ParseValue(p);
}

// Walks the data lines of the text, calling `f` with each.
template <class F>
void EachLine(const char* text, uint32_t size, F f) {
  uint32_t at = 0;
  while (at < size) {
    uint32_t used = 0;
    const char* line = ReadDataLineFromBuffer(text + at, size - at, &used);
    // A read that consumes nothing would repeat for ever, so it ends the walk.
    if (!line || used == 0) break;
    at += used;
    f(line);
  }
}

// Names from commands are as long as scripts make them; one over the entry's
// length matches no entry.
bool CommandNameFits(const char* name) {
  if (!name) return false;
  // Refused rather than cut, because a cut name could match an entry it was not meant for. A null
  // name is refused without a log line.
  if (std::strlen(name) <= static_cast<size_t>(kUnlockNameLength)) return true;
  plat::Log("unlocks: name '%.*s...' is longer than %d characters; refused", kUnlockNameLength,
            name, kUnlockNameLength);
  return false;
}

}  // namespace

void CUnlocks::Create() {
  // A second call keeps the table already there; Destroy must come first for the file to be read
  // again.
  if (g_table.exists) return;
  ScopedMemoryTag tag(kUnlocksMemoryTag);
  CFileBuffer file;
  if (file.LoadFile(kUnlockFile))
    ReadTable(reinterpret_cast<const char*>(file.data), file.size);
  else
    ReadTable("", 0);
}

void CUnlocks::Destroy() { g_table = Table{}; }

bool CUnlocks::Exists() { return g_table.exists; }

void CUnlocks::ReadTable(const char* text, uint32_t size) {
  g_table = Table{};
  g_table.exists = true;
  // Two passes over the text: the first counts the data lines so the entries are allocated once,
  // the second fills them. Both must use the same Counts test to stay in step.
  int32_t count = 0;
  EachLine(text, size, [&](const char* line) { count += Counts(line) ? 1 : 0; });
  g_table.entries.assign(static_cast<size_t>(count), UnlockEntry{});
  size_t i = 0;
  EachLine(text, size, [&](const char* line) {
    if (Counts(line) && i < g_table.entries.size()) ParseEntry(line, g_table.entries[i++]);
  });
}

int32_t CUnlocks::EntryCount() { return static_cast<int32_t>(g_table.entries.size()); }

const UnlockEntry* CUnlocks::Entry(int32_t index) {
  if (index < 0 || index >= EntryCount()) return nullptr;
  // The pointer holds only until the table is next read or destroyed.
  return &g_table.entries[static_cast<size_t>(index)];
}

int32_t CUnlocks::NameIndex(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kUnlockSetCount; ++i)
    if (std::strcmp(kSetNames[i], name) == 0) return i;
  return -1;
}

const char* CUnlocks::SetName(int32_t index) {
  return index >= 0 && index < kUnlockSetCount ? kSetNames[index] : nullptr;
}

void CUnlocks::UnlockUpgrade(const char* name) {
  if (!CommandNameFits(name)) return;
  const int32_t index = NameIndex(name);
  if (index < 0) return;
  // The name must be one of the fixed sets and also appear in the file. The loop does not stop at
  // a match, so two UpgradeHealth rows of 10 and 15 add 25 to the maximum health, and a further
  // call adds it again.
  for (const UnlockEntry& e : g_table.entries) {
    if (std::strcmp(e.name, name) != 0) continue;
    svc::Peds().SetUnlockSet(index, 1);
    if (index == kUnlockUpgradeHealth) svc::Peds().AddPlayerMaxHealth(static_cast<float>(e.value));
  }
}

bool CUnlocks::HasUpgrade(const char* name) {
  if (!CommandNameFits(name)) return false;
  for (const UnlockEntry& e : g_table.entries) {
    if (std::strcmp(e.name, name) != 0) continue;
    // A name outside the 29 stands for no value: it is not unlocked.
    const int32_t index = NameIndex(name);
    return index >= 0 && svc::Peds().UnlockSet(index) != 0;
  }
  return false;
}

bool CUnlocks::UnlockYearbookPhoto(uint32_t bits1, uint32_t bits2, uint32_t bits3) {
  const uint32_t bits[3] = {bits1, bits2, bits3};
  // Only the first non-zero word is handled: with 0, 5 and 8 the second set gains the bits of 5
  // and the 8 is not looked at.
  for (int32_t i = 0; i < 3; ++i) {
    if (bits[i] == 0) continue;
    const int32_t set = kUnlockYearbookFirst + i;
    const uint32_t now = static_cast<uint32_t>(svc::Peds().UnlockSet(set));
    // Merging with OR keeps the photos already unlocked. The result is true even if the bits were
    // set before.
    svc::Peds().SetUnlockSet(set, static_cast<int32_t>(now | bits[i]));
    return true;
  }
  return false;
}

bool CUnlocks::RegisterGirlfriend(uint32_t bits) {
  // Zero carries no flag, so nothing is written and the caller gets false.
  if (bits == 0) return false;
  const uint32_t now = static_cast<uint32_t>(svc::Peds().UnlockSet(kUnlockGirlfriendFlags));
  svc::Peds().SetUnlockSet(kUnlockGirlfriendFlags, static_cast<int32_t>(now | bits));
  return true;
}

uint64_t CUnlocks::HashState(uint64_t hash) {
  const auto mix = [&hash](uint32_t v) {
    // Feeds the value in byte by byte, lowest first, so the hash does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(g_table.exists ? 1u : 0u);
  for (const UnlockEntry& e : g_table.entries) {
    // The cast to an unsigned byte keeps characters above 127 from being sign-extended, which
    // would make the hash depend on whether char is signed.
    for (const char* c = e.name; *c; ++c) mix(static_cast<uint8_t>(*c));
    mix(static_cast<uint32_t>(e.value));
  }
  return hash;
}

void ResetUnlocksState() { g_table = Table{}; }

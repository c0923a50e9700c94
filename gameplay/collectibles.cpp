/*
 * Keeps one fixed-capacity list of collectibles in which an item's index is its handle until the
 * list is cleared. Reinitialise empties the list, and ReadList passes the names in the data file
 * to AddCollectible, which stores a hash of the name and, for the four placed kinds, a position
 * found by the number in the name. Collecting goes through SetCollected, which sets the flag first
 * and then tells the script callback. Saves hold flags by index without names, so the list must be
 * read before ReadSaveData, and in the order it had when saved.
 */
#include "gameplay/collectibles.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/enum_names.h"
#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "platform/log.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "world/models/model_indices.h"

namespace {

struct KindInfo {
  const char* name;
  const char* format;  // the word and the number at the end of a name
  int32_t tableSize;
  const char* hudText;
  int32_t sprite;
  int32_t legend;
};
// Rows stand in CollectibleKind order because the kind is the array index. A null format belongs
// to a kind with no position table, a null hudText to one with no message, and a legend of -1 to
// one with no legend entry.
const KindInfo kKinds[kCollectibleKinds] = {
    {"Gnome", "%5s%2d", 26, "COL_GNOMES", 38, 8},
    {"Radio", "%5s%2d", 7, "COL_RADIO", 35, 5},
    {"RubberBand", "%7s%2d", 76, "COL_RUBBAND", 36, 6},
    {"GG_Card", "%8s%2d", 41, "COL_GG_CARD", 37, 7},
    {"Pumpkin", nullptr, 0, "COL_PUMPKIN", -1, -1},
    {"Tombstone", nullptr, 0, "COL_TOMBSTONE", -1, -1},
    {"Artifact", nullptr, 0, nullptr, -1, -1},
};

// The fixed places of the placed kinds, by the number in the name. Entry 0
// is the origin; only the first place of each table is known data here, the
// rest stand at the origin until the world's own list is supplied.
struct PositionTables {
  // The sizes must equal the tableSize values in kKinds, since AddCollectible checks a number
  // against tableSize and then indexes these arrays: 76 for rubber bands, 41 for cards, 7 for
  // radios and 26 for gnomes.
  CVector a[76], b[41], c[7], d[26];
  PositionTables() {
    a[1] = CVector(533.04f, 512.56f, 19.62f);
    b[1] = CVector(165.81f, -77.42f, 14.82f);
    c[1] = CVector(648.74f, 83.65f, 8.57f);
    d[1] = CVector(604.1f, -115.38f, 5.9f);
  }
  const CVector* Table(int32_t kind) const {
    switch (kind) {
      case kCollectibleGnome:
        return d;
      case kCollectibleRadio:
        return c;
      case kCollectibleRubberBand:
        return a;
      case kCollectibleCard:
        return b;
      default:
        return nullptr;
    }
  }
};

// The name itself is not kept, only its hash. An object handle of -1 means no object has been tied
// to the item yet.
struct Record {
  int32_t kind = 0;
  uint32_t nameKey = 0;
  int32_t objectHandle = -1;
  CVector position;
};

// The arrays are parallel: one index picks the same item in the flags, records and blips. Entries
// from total upwards are not part of the list.
struct State {
  bool collected[kCollectibleCapacity] = {};
  bool available[kCollectibleCapacity] = {};
  Record records[kCollectibleCapacity];
  uint16_t countOfKind[kCollectibleKinds] = {};
  int16_t total = 0;
  int32_t blips[kCollectibleCapacity] = {};
  int32_t callback = -1;
};

const PositionTables g_positions;
State g;

// Guards the accessors that take an index, so a stale or negative one gets a neutral answer and
// never reaches the arrays.
bool InList(int32_t index) { return index >= 0 && index < g.total; }
bool ValidKind(int32_t kind) { return kind >= 0 && kind < kCollectibleKinds; }

// The handle goes back to -1 after the release, so a second call does nothing and the script side
// is not asked to release the same callback twice.
void ReleaseCallback() {
  if (g.callback >= 0) svc::Script().ReleaseCollectedCallback(g.callback);
  g.callback = -1;
}

// Leaves the callback and the blip handles as they are.
void ClearList() {
  std::memset(g.collected, 0, sizeof g.collected);
  std::memset(g.available, 0, sizeof g.available);
  for (Record& r : g.records) r = Record{};
  std::memset(g.countOfKind, 0, sizeof g.countOfKind);
  g.total = 0;
}

int32_t KindByName(const char* word) { return EnumIndexOfName(EnumTable::kCollectibleKinds, word); }

// The first blank-separated word of a data line, cut to the buffer.
bool FirstWord(const char* line, char* word, size_t size) {
  // The test n + 1 < size keeps one byte for the terminator. A line that is empty or starts with a
  // blank gives an empty word and false.
  size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && n + 1 < size) {
    word[n] = line[n];
    ++n;
  }
  word[n] = '\0';
  return n > 0;
}

// Writes the low byte first whatever the host's byte order, so 540 (0x21C) is stored as 1C 02 00
// 00. GetU32 is the exact inverse.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// If the file can't be loaded the list stays empty. The callback is released in either case.
void CCollectiblesMgr::Reinitialise() {
  ClearList();
  CFileBuffer file;
  if (file.LoadFile(kCollectiblesFile))
    ReadList(reinterpret_cast<const char*>(file.data), file.size);
  ReleaseCallback();
}

// Works as a two-state reader. Between blocks, the first word of a line names a kind and opens its
// block; inside a block, the first word of each line is an item's name, until a line "end" in any
// letter case closes it.
void CCollectiblesMgr::ReadList(const char* text, uint32_t size) {
  uint32_t at = 0;
  int32_t kind = -1;  // -1 between blocks
  char word[kDataLineSize + 1];
  while (at < size) {
    uint32_t used = 0;
    const char* line = ReadDataLineFromBuffer(text + at, size - at, &used);
    // A reader that consumes nothing would leave the position unchanged, so stopping here prevents
    // an endless loop.
    if (!line || used == 0) break;
    at += used;
    if (kind < 0) {
      if (line[0] == '\0' || line[0] == '#') continue;
      if (FirstWord(line, word, sizeof word)) kind = KindByName(word);
      continue;
    }
    if (!FirstWord(line, word, sizeof word)) continue;
    if (strcasecmp(line, "end") == 0) {
      kind = -1;
      continue;
    }
    AddCollectible(kind, word);
  }
}

// With a length of 0 every index fails InList and every search finds nothing; the records and the
// per-kind counts keep their contents.
void CCollectiblesMgr::Shutdown() { g.total = 0; }

// Appends an item as available and not collected and returns its index, or -1 for a bad kind, a
// null name or a full list.
int32_t CCollectiblesMgr::AddCollectible(int32_t kind, const char* name) {
  if (!ValidKind(kind) || !name) return -1;
  if (g.total >= kCollectibleCapacity) {
    plat::Log("CCollectiblesMgr: more than %d collectibles; '%s' ignored", kCollectibleCapacity,
              name);
    return -1;
  }
  const int32_t index = g.total;
  g.collected[index] = false;
  g.available[index] = true;
  Record& r = g.records[index];
  r = Record{};
  r.kind = kind;
  r.nameKey = ComputeNameHash(name);
  if (const CVector* table = g_positions.Table(kind)) {
    char head[16];
    // The width in the format splits the letters from the digits: "%5s%2d" turns "Radio05" into
    // "Radio" and 5. A name that doesn't fit the format, or a number outside the table, leaves the
    // item at the record's default position.
    int number = -1;
    if (std::sscanf(name, kKinds[kind].format, head, &number) == 2 && number >= 0 &&
        number < kKinds[kind].tableSize)
      r.position = table[number];
  }
  ++g.countOfKind[kind];
  ++g.total;
  return index;
}

// Returns the lowest index with this key, so with duplicate names the later ones can't be reached
// this way.
int32_t CCollectiblesMgr::FindByName(uint32_t nameKey) {
  for (int32_t i = 0; i < g.total; ++i)
    if (g.records[i].nameKey == nameKey) return i;
  return -1;
}

CVector CCollectiblesMgr::GetPosition(int32_t index) {
  return InList(index) ? g.records[index].position : CVector();
}
bool CCollectiblesMgr::IsCollected(int32_t index) { return InList(index) && g.collected[index]; }
bool CCollectiblesMgr::IsAvailable(int32_t index) { return InList(index) && g.available[index]; }
int32_t CCollectiblesMgr::KindOf(int32_t index) {
  return InList(index) ? g.records[index].kind : -1;
}
bool CCollectiblesMgr::IsGnome(int32_t index) { return KindOf(index) == kCollectibleGnome; }
bool CCollectiblesMgr::IsPumpkin(int32_t index) { return KindOf(index) == kCollectiblePumpkin; }
bool CCollectiblesMgr::IsTombstone(int32_t index) { return KindOf(index) == kCollectibleTombstone; }
int32_t CCollectiblesMgr::GetObjectHandle(int32_t index) {
  return InList(index) ? g.records[index].objectHandle : -1;
}
void CCollectiblesMgr::SetObjectHandle(int32_t index, int32_t handle) {
  if (InList(index)) g.records[index].objectHandle = handle;
}
int32_t CCollectiblesMgr::GetTotalOfType(int32_t kind) {
  return ValidKind(kind) ? g.countOfKind[kind] : 0;
}
int32_t CCollectiblesMgr::CountCollectedOfType(int32_t kind) {
  int32_t n = 0;
  for (int32_t i = 0; i < g.total; ++i)
    if (g.records[i].kind == kind && g.collected[i]) ++n;
  return n;
}
int32_t CCollectiblesMgr::Total() { return g.total; }
int32_t CCollectiblesMgr::GetBlip(int32_t index) { return InList(index) ? g.blips[index] : 0; }

void CCollectiblesMgr::SetTypeAvailable(int32_t kind, bool flag) {
  for (int32_t i = 0; i < g.total; ++i)
    if (g.records[i].kind == kind) g.available[i] = flag;
}

// Clearing a flag is silent. Setting one runs the effects below even if it was already set, so a
// caller that wants them once must test first, as CollectByObjectId does.
void CCollectiblesMgr::SetCollected(int32_t index, bool flag) {
  if (!InList(index)) return;
  g.collected[index] = flag;
  if (!flag) return;
  const Record& r = g.records[index];
  // The flag is already set, so the count includes this item: with 75 bands in the list,
  // collecting the last one compares 75 with 75 and passes.
  if (r.kind == kCollectibleRubberBand &&
      CountCollectedOfType(kCollectibleRubberBand) >= GetTotalOfType(kCollectibleRubberBand))
    svc::Peds().SetRubberBandBallFlag();
  if (g.callback >= 0) {
    // The script receives these six values by position, so their order must not change.
    const int32_t values[6] = {r.kind,
                               CountCollectedOfType(r.kind),
                               GetTotalOfType(r.kind),
                               static_cast<int32_t>(r.nameKey),
                               r.objectHandle,
                               index};
    svc::Script().CallCollectedCallback(g.callback, values);
  }
}

// An unknown object or an item already collected is ignored, so a repeated report gives neither a
// second callback nor a second message.
void CCollectiblesMgr::CollectByObjectId(uint32_t objectId) {
  const int32_t index = FindByObjectId(objectId);
  if (index < 0 || g.collected[index]) return;
  SetCollected(index, true);
  ShowCollectedMessage(index);
}

// Goes through SetCollected, so setting the flag calls the script once for each item of the kind.
// No HUD message is shown.
void CCollectiblesMgr::SetAllOfTypeCollected(int32_t kind, bool flag) {
  for (int32_t i = 0; i < g.total; ++i)
    if (g.records[i].kind == kind) SetCollected(i, flag);
}

void CCollectiblesMgr::ShowCollectedMessage(int32_t index) {
  const int32_t kind = KindOf(index);
  if (kind < 0 || !kKinds[kind].hudText) return;
  svc::Hud().PrintSmallScriptText(kKinds[kind].hudText, 2.0f, CountCollectedOfType(kind),
                                  GetTotalOfType(kind));
}

// Collected items are passed over. A blip handle of 0 stands for no blip.
void CCollectiblesMgr::SetMapEnabled(int32_t kind, bool on) {
  if (!ValidKind(kind)) return;
  for (int32_t i = 0; i < g.total; ++i) {
    if (g.records[i].kind != kind || g.collected[i]) continue;
    if (on) {
      g.blips[i] = svc::Hud().AddCollectibleBlip(g.records[i].objectHandle, g.records[i].nameKey,
                                                 kKinds[kind].sprite);
      if (g.blips[i] != 0) svc::Hud().SetBlipSize(g.blips[i], 5.0f);
    } else if (g.blips[i] != 0) {
      svc::Hud().RemoveBlip(g.blips[i]);
    }
  }
  // The legend entry comes on either way.
  if (kKinds[kind].legend >= 0) svc::Hud().SetLegendEntry(kKinds[kind].legend, true);
}

// Artifacts and unknown kinds have no model here and give -1.
int32_t CCollectiblesMgr::GetModelForType(int32_t kind) {
  switch (kind) {
    case kCollectibleGnome:
      return MI_DPE_GnomeA;
    case kCollectibleRadio:
      return MI_Radio;
    case kCollectibleRubberBand:
      return MI_RubBand;
    case kCollectibleCard:
      return MI_GeekCard;
    case kCollectiblePumpkin:
      return MI_dpe_pumpkin;
    case kCollectibleTombstone:
      return MI_DPE_StyroTomb;
    default:
      return -1;
  }
}

// The old callback is released before the new one replaces it, or its handle would be lost. A
// negative value just removes the callback.
void CCollectiblesMgr::SetCollectedCallback(int32_t callback) {
  ReleaseCallback();
  g.callback = callback;
}

// The section is 12 header bytes, 200 pairs of flag bytes (12 + 400 = 412) and 32 reserved words
// (412 + 128 = 540). The memset supplies the zeros that ReadSaveData demands in the reserved
// words.
void CCollectiblesMgr::WriteSaveData(uint8_t* section) {
  std::memset(section, 0, kCollectiblesSectionSize);
  PutU32(section, 1);
  PutU32(section + 4, kCollectiblesSectionSize);
  PutU32(section + 8, kCollectibleCapacity);
  for (int32_t i = 0; i < kCollectibleCapacity; ++i) {
    section[12 + 2 * i] = g.collected[i] ? 1 : 0;
    section[13 + 2 * i] = g.available[i] ? 1 : 0;
  }
}

// All checks come before the first flag is written, so a refused section leaves the state
// untouched. Restoring writes the flags directly and does not call the script.
bool CCollectiblesMgr::ReadSaveData(const uint8_t* section) {
  if (GetU32(section) != 1 || GetU32(section + 4) != kCollectiblesSectionSize ||
      GetU32(section + 8) != kCollectibleCapacity)
    return false;
  for (int i = 0; i < 32; ++i)
    if (GetU32(section + 412 + 4 * i) != 0) {
      plat::Log("CollectiblesSaveData: reserved word %d is not zero; nothing restored", i);
      return false;
    }
  for (int32_t i = 0; i < kCollectibleCapacity; ++i) {
    g.collected[i] = section[12 + 2 * i] != 0;
    g.available[i] = section[13 + 2 * i] != 0;
  }
  return true;
}

// Mixes the items in list order, so the same items in another order give another hash. Collected
// counts 1 and available 2, so an item with both adds 3. Positions, object handles, blips and the
// callback are left out.
uint64_t CCollectiblesMgr::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  mix(static_cast<uint64_t>(g.total));
  for (int32_t i = 0; i < g.total; ++i) {
    mix(g.records[i].nameKey);
    mix((g.collected[i] ? 1u : 0u) | (g.available[i] ? 2u : 0u));
  }
  return h;
}

// The callback is released while its handle is still stored, and the blip handles are cleared here
// because ClearList leaves them.
void ResetCollectiblesState() {
  ReleaseCallback();
  ClearList();
  std::memset(g.blips, 0, sizeof g.blips);
}

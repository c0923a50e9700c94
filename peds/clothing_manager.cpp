/*
 * Reads the clothing catalogue from text into one table per slot plus one for hair, and looks
 * pieces up there by name hash. ClothingLineReader cuts the text into words, and ParseCatalogue
 * turns accepted lines into items and counts the collectable ones. InitialiseClothing creates the
 * one global manager and must run before lookups can find a piece. A model rebuild is requested
 * through a flag, which UpdateClothing acts on later.
 */
#include "peds/clothing_manager.h"

#include <cstring>
#include <string>

#include "app/core/file_buffer.h"
#include "platform/log.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/hud_service.h"

namespace {

constexpr const char* kCatalogueFile = "Config\\Dat\\Cloths.dat";

// A word's place is its slot number, which also indexes worn pieces, outfit pieces and save
// records, so the order must not change.
constexpr const char* kSlotWords[kClothingSlotCount] = {"HEAD",        "TORSO", "LEFT_WRIST",
                                                        "RIGHT_WRIST", "LEGS",  "FEET"};
constexpr const char* kPartNames[kClothingSlotCount] = {"head",   "torso", "lwrist",
                                                        "rwrist", "legs",  "feet"};
// The order gives the style numbers, which are also the columns of the opinion table.
constexpr const char* kStyleWords[kClothingStyleCount] = {
    "CASUAL", "STREET",  "UNIFORM", "NERD",   "PREP",  "GREASER",
    "JOCK",   "DROPOUT", "GIMMICK", "MASCOT", "TATTOO"};
constexpr const char* kOpinionWords[] = {"LIKE", "NEUTRAL", "DISLIKE"};
struct FlagWord {
  const char* word;
  uint8_t flag;
};
constexpr FlagWord kFlagWords[] = {
    {"SHORTSLEEVE", kClothingShortSleeve}, {"LONGSLEEVE", kClothingLongSleeve},
    {"UNGIVEABLE", kClothingUngiveable},   {"SPECIALKISS", kClothingSpecialKiss},
    {"BAREARM", kClothingBareArm},         {"INITIALCLOTHING", kClothingInitial},
};

// Owned here: made by InitialiseClothing, null again after ShutdownClothing.
CClothingManager* g_manager = nullptr;
bool g_rebuildRequested = false;
bool g_storeOpen = false;
int32_t g_collectable = 0;
int32_t g_initial = 0;

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  // True when both words end together; LIKE against LIKELY fails here.
  return *a == *b;
}

// A blank inside a line: what the file's blanks became, and the other
// characters that end a word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\v' || c == '\f' || c == '\0';
}

// Decimal with an optional sign, up to the first other character, as the
// signed byte it is stored in.
int8_t WarmthOf(const char* word) {
  const bool negative = *word == '-';
  if (*word == '-' || *word == '+') ++word;
  uint32_t v = 0;
  for (; *word >= '0' && *word <= '9'; ++word) v = v * 10u + static_cast<uint32_t>(*word - '0');
  if (negative) v = 0u - v;
  return static_cast<int8_t>(static_cast<uint8_t>(v & 0xffu));
}

HashID HairKey() {
  static const HashID key = ComputeNameHash("hair");
  return key;
}
HashID NoneKey() {
  static const HashID key = ComputeNameHash("none");
  return key;
}

}  // namespace

// The key of the name with CS_ in front. "hair" and "none" keep their plain key, so FindItem can
// use one key for both fields.
uint32_t ClothingCutsceneKey(const char* name) {
  const HashID key = ComputeNameHash(name);
  if (key == 0 || key == HairKey() || key == NoneKey()) return key;
  return ComputeNameHash(("CS_" + std::string(name)).c_str());
}

void CClothingItem::Set(const char* name, uint8_t pieceSlot, int8_t pieceStyle, int8_t pieceWarmth,
                        uint8_t pieceFlags) {
  nameKey = ComputeNameHash(name);
  cutsceneKey = ClothingCutsceneKey(name);
  slot = pieceSlot;
  style = pieceStyle;
  warmth = pieceWarmth;
  flags = pieceFlags;
}

void CClothingItem::Clear() {
  nameKey = 0;
  cutsceneKey = 0;
  slot = kClothingNoSlot;
  style = -1;
  flags = 0;
}

// Case matters here and for the style words, unlike the flag and opinion words.
int32_t GetClothingSlotFromName(const char* word) {
  for (int32_t i = 0; i < kClothingSlotCount; ++i)
    if (std::strcmp(word, kSlotWords[i]) == 0) return i;
  return -1;
}

const char* GetClothingSlotName(int32_t slot) {
  return slot >= 0 && slot < kClothingSlotCount ? kSlotWords[slot] : nullptr;
}

const char* GetClothingPartName(int32_t slot) {
  return slot >= 0 && slot < kClothingSlotCount ? kPartNames[slot] : nullptr;
}

int32_t GetClothingStyleFromWord(const char* word) {
  for (int32_t i = 0; i < kClothingStyleCount; ++i)
    if (std::strcmp(word, kStyleWords[i]) == 0) return i;
  return -1;
}

int32_t GetClothingOpinionFromWord(const char* word) {
  for (int32_t i = 0; i < 3; ++i)
    if (SameIgnoringCase(word, kOpinionWords[i])) return i;
  return -1;
}

uint8_t GetClothingFlagFromWord(const char* word) {
  for (const FlagWord& f : kFlagWords)
    if (SameIgnoringCase(word, f.word)) return f.flag;
  return 0;
}

// Null text gets size 0, so the first Next returns false.
ClothingLineReader::ClothingLineReader(const char* text, uint32_t size)
    : text_(text), size_(text ? (size < kClothingFileMax ? size : kClothingFileMax) : 0) {}

// Moves to the next line that is neither blank nor a # comment. True does not mean usable: a line
// that is too long, or has too long a word, comes back with Refused set and no words, so the
// caller can count it.
bool ClothingLineReader::Next() {
  while (at_ < size_) {
    uint32_t end = at_;
    while (end < size_ && text_[end] != '\n') ++end;
    const uint32_t begin = at_;
    // Advanced before the line is judged, so the `continue` below cannot meet the same line again.
    // A last line without a newline ends at size_.
    at_ = end < size_ ? end + 1 : end;
    // Compared as unsigned; where char is signed, bytes from 128 up would otherwise count as
    // blanks.
    uint32_t p = begin;
    while (p < end && static_cast<uint8_t>(text_[p]) <= 32) ++p;
    if (p == end || text_[p] == '#') continue;
    refused_ = end - begin > kMaxLine;
    count_ = 0;
    while (!refused_ && p < end) {
      while (p < end && IsBlank(text_[p])) ++p;
      if (p == end) break;
      uint32_t q = p;
      while (q < end && !IsBlank(text_[q])) ++q;
      // A word of exactly kClothingWordMax characters still passes.
      if (q - p > static_cast<uint32_t>(kClothingWordMax)) {
        refused_ = true;
        break;
      }
      // Words past kMaxWords are left out without refusing the line, though their length is still
      // checked.
      if (count_ < kMaxWords) {
        std::memcpy(words_[count_], text_ + p, q - p);
        words_[count_][q - p] = '\0';
        ++count_;
      }
      p = q;
    }
    // Drops the words stored before the one that was too long.
    if (refused_) count_ = 0;
    return true;
  }
  return false;
}

CClothingManager::CClothingManager() = default;

CClothingManager::~CClothingManager() { FreeCatalogue(); }

// Leaves null pointers behind, so it can run twice, as it does when ShutdownClothing calls it
// before the destructor.
void CClothingManager::FreeCatalogue() {
  if (tables_)
    for (int32_t t = 0; t < kClothingTableCount; ++t) delete[] tables_[t];
  delete[] tables_;
  delete[] counts_;
  tables_ = nullptr;
  counts_ = nullptr;
}

// An oversized file still counts as read; ClothingLineReader makes the cut.
bool ReadClothingFile(const char* name, CFileBuffer& file) {
  if (!file.LoadFile(name)) {
    plat::Log("clothing: cannot read %s", name);
    return false;
  }
  if (file.size > kClothingFileMax)
    plat::Log("clothing: %s is larger than its load buffer; only its first %u bytes are read", name,
              kClothingFileMax);
  return true;
}

void CClothingManager::LoadCatalogue() {
  CFileBuffer file;
  const bool read = ReadClothingFile(kCatalogueFile, file);
  // After a failed read the null text still builds the tables, but empty.
  ParseCatalogue(read ? reinterpret_cast<const char*>(file.data) : nullptr, file.size);
}

// Replaces the whole catalogue. A line holds name, slot, style, warmth and up to three flag words:
// "cap HEAD NERD 5 INITIALCLOTHING" adds a head piece of warmth 5 and raises both counts by one.
void CClothingManager::ParseCatalogue(const char* text, uint32_t size) {
  FreeCatalogue();
  tables_ = new CClothingItem*[kClothingTableCount];
  counts_ = new int16_t[kClothingTableCount];
  for (int32_t t = 0; t < kClothingTableCount; ++t) {
    tables_[t] = new CClothingItem[static_cast<size_t>(kClothingTableCapacity[t])];
    counts_[t] = 0;
  }
  g_collectable = 0;
  g_initial = 0;
  int32_t refused = 0, dropped = 0;
  ClothingLineReader lines(text, size);
  while (lines.Next()) {
    // HAIR is not a slot word, so it is tested first and sent to its own table.
    const int32_t slot = std::strcmp(lines.Word(1), "HAIR") == 0
                             ? kClothingHairTable
                             : GetClothingSlotFromName(lines.Word(1));
    if (lines.Refused() || lines.WordCount() < 4 || slot < 0) {
      ++refused;
      continue;
    }
    if (counts_[slot] >= kClothingTableCapacity[slot]) {
      ++dropped;
      continue;
    }
    uint8_t flags = 0;
    for (int32_t i = 4; i < 7 && i < lines.WordCount(); ++i)
      flags = static_cast<uint8_t>(flags | GetClothingFlagFromWord(lines.Word(i)));
    // An unknown style is kept as -1 and does not refuse the line.
    const int32_t style = GetClothingStyleFromWord(lines.Word(2));
    tables_[slot][counts_[slot]++].Set(lines.Word(0),
                                       static_cast<uint8_t>(slot == kClothingHairTable ? 0 : slot),
                                       static_cast<int8_t>(style), WarmthOf(lines.Word(3)), flags);
    // Hair and ungiveable pieces stay out of both counts.
    if (slot != kClothingHairTable && (flags & kClothingUngiveable) == 0) {
      ++g_collectable;
      if (flags & kClothingInitial) ++g_initial;
    }
  }
  if (refused > 0)
    plat::Log("clothing: %d catalogue lines refused (unknown slot, missing fields or too long)",
              refused);
  if (dropped > 0) plat::Log("clothing: %d pieces dropped, their tables are full", dropped);
}

// The table comes first. "none" and "hair" need no catalogue line: an item without style or warmth
// is made for the slot asked for. Other unknown keys give a default item.
CClothingItem CClothingManager::FindItem(HashID key, int32_t slot) const {
  CClothingItem found;
  if (slot < 0 || slot >= kClothingSlotCount) return found;
  for (int32_t i = 0; i < GetCount(slot); ++i)
    if (tables_[slot][i].nameKey == key) return tables_[slot][i];
  if (key == NoneKey() || key == HairKey()) {
    found.nameKey = key;
    found.cutsceneKey = key;
    found.slot = static_cast<uint8_t>(slot);
    found.style = -1;
    found.warmth = 0;
    found.flags = kClothingInitial;
  }
  return found;
}

CClothingItem CClothingManager::FindHair(HashID key) const {
  for (int32_t i = 0; i < GetCount(kClothingHairTable); ++i)
    if (tables_[kClothingHairTable][i].nameKey == key) return tables_[kClothingHairTable][i];
  return CClothingItem{};
}

// Gives 0 while no catalogue is loaded, which keeps FindItem and FindHair away from null tables.
int16_t CClothingManager::GetCount(int32_t table) const {
  return counts_ && table >= 0 && table < kClothingTableCount ? counts_[table] : 0;
}

const CClothingItem* CClothingManager::GetTable(int32_t table) const {
  return tables_ && table >= 0 && table < kClothingTableCount ? tables_[table] : nullptr;
}

// Also serves as a reload. The old manager is deleted, so a pointer from GetClothingManager must
// not be kept across this call. The shop screens are renewed once the new tables are filled.
void InitialiseClothing() {
  delete g_manager;
  g_manager = new CClothingManager;
  g_manager->LoadCatalogue();
  svc::Hud().RenewShopScreens();
}

void ShutdownClothing() {
  if (!g_manager) return;
  g_manager->FreeCatalogue();
  delete g_manager;
  g_manager = nullptr;
}

CClothingManager* GetClothingManager() { return g_manager; }

// Several requests between two calls cost one build. Without a manager the request waits; with a
// manager but no player ped it is dropped.
void UpdateClothing() {
  if (!g_manager || !g_rebuildRequested) return;
  if (CPlayerPed* player = CPlayerSlot::Get().ped) g_manager->BuildPedModel(player);
  g_rebuildRequested = false;
}

void RequestClothingRebuild() { g_rebuildRequested = true; }
bool ClothingRebuildRequested() { return g_rebuildRequested; }

void SetClothingStoreOpen(bool open) { g_storeOpen = open; }
bool IsClothingStoreOpen() { return g_storeOpen; }

int32_t GetClothingCollectableCount() { return g_collectable; }
int32_t GetClothingInitialCount() { return g_initial; }

// Does not touch the manager; CClothingInventory::ResetState shuts that down before calling this.
void ResetClothingCatalogueState() {
  g_rebuildRequested = false;
  g_storeOpen = false;
  g_collectable = 0;
  g_initial = 0;
}

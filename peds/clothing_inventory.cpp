/*
 * Keeps the wardrobe in one global object and turns it into a save section and back. Pieces are
 * known by name hash and slot; wearing one copies the full item from the CClothingManager
 * catalogue into worn, after which RecountWornValues renews the warmth sum and the visible tattoo
 * count. Initialise must run before outfits are defined, as it empties them and sets up the custom
 * one. The iterators work from cursors in the object, which the caller sets first. Load checks the
 * header and the reserved words before it writes a field.
 */
#include "peds/clothing_inventory.h"

#include <array>
#include <cstring>
#include <iterator>

#include "app/core/file_buffer.h"
#include "peds/player_model_builder.h"
#include "platform/log.h"
#include "services/hud_service.h"

namespace {

constexpr const char* kOpinionFile = "Config\\Dat\\clthopin.dat";

// The save section's layout.
constexpr uint32_t kHeader[6] = {kClothingSaveVersion, kClothingSaveSize, kClothingSlotCount,
                                 kOwnedClothingMax,    kOutfitCount,      kTattooMax};
// Six header words of 4 bytes end at 24, and six worn items of 12 bytes end at 96.
constexpr size_t kWornAt = 24;
constexpr size_t kOwnedAt = 96;
// 375 owned entries of 8 bytes take 3,000 bytes from 96.
constexpr size_t kOwnedCountAt = 3096;
constexpr size_t kHairAt = 3100;
constexpr size_t kOutfitsAt = 3112;
// 35 outfits of 84 bytes take 2,940 bytes from 3112.
constexpr size_t kCurrentOutfitAt = 6052;
constexpr size_t kTattoosAt = 6056;
// 40 tattoos of 12 bytes take 480 bytes from 6056.
constexpr size_t kTattooCountAt = 6536;
constexpr size_t kReservedAt = 6540;
constexpr int32_t kReservedWords = 256;
static_assert(kReservedAt + 4 * kReservedWords == kClothingSaveSize, "the section is 7,564 bytes");

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01. GetU32
// reads it back the same way.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A 12-byte record; a change here needs the same change in GetItem and in the strides of Save and
// Load.
void PutItem(uint8_t* p, const CClothingItem& item) {
  PutU32(p, item.nameKey);
  PutU32(p + 4, item.cutsceneKey);
  p[8] = item.slot;
  p[9] = static_cast<uint8_t>(item.style);
  p[10] = static_cast<uint8_t>(item.warmth);
  p[11] = item.flags;
}
CClothingItem GetItem(const uint8_t* p) {
  CClothingItem item;
  item.nameKey = GetU32(p);
  item.cutsceneKey = GetU32(p + 4);
  item.slot = p[8];
  // The cast through int8_t brings a style of -1, stored as 255, back as -1.
  item.style = static_cast<int8_t>(p[9]);
  item.warmth = static_cast<int8_t>(p[10]);
  item.flags = p[11];
  return item;
}

HashID KeyOf(const char* name) { return ComputeNameHash(name); }

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kClothingSlotCount; }

}  // namespace

const char* TattooArmTextKey(int32_t arm) {
  return arm == 0 ? "CLT_L_ARM" : arm == 1 ? "CLT_R_ARM" : "INVALID";
}

void COwnedClothing::Init(HashID key, uint8_t pieceSlot) {
  nameKey = key;
  slot = pieceSlot;
}

void COwnedClothing::Set(const char* name, uint8_t pieceSlot) { Init(KeyOf(name), pieceSlot); }

void COwnedClothing::Clear() { Init(0, kClothingNoSlot); }

// Counts head, torso, legs and feet; the wrists have no say. The five neutral styles are pooled,
// then the other five challenge the leader in turn. Two casual and two jock pieces give jock, as 2
// >= 2; two casual, one nerd and one prep give casual.
int32_t GetDominantClothingStyle(const CClothingItem (&set)[kClothingSlotCount]) {
  int32_t counts[kClothingStyleCount] = {};
  for (int32_t slot : {kClothingHead, kClothingTorso, kClothingLegs, kClothingFeet}) {
    const int32_t style = set[slot].style;
    // A piece without a style has -1 and is not counted; the test also keeps the index inside
    // counts.
    if (style >= 0 && style < kClothingStyleCount) ++counts[style];
  }
  int32_t best = kClothingStyleCasual;
  int32_t bestCount = counts[kClothingStyleCasual] + counts[kClothingStyleStreet] +
                      counts[kClothingStyleUniform] + counts[kClothingStyleGimmick] +
                      counts[kClothingStyleMascot];
  // With >= a later style takes a tie from an earlier one, so the order of this list is part of
  // the result.
  for (int32_t style : {kClothingStyleNerd, kClothingStylePrep, kClothingStyleGreaser,
                        kClothingStyleJock, kClothingStyleDropout})
    if (counts[style] >= bestCount) {
      best = style;
      bestCount = counts[style];
    }
  return best;
}

CClothingInventory::CClothingInventory() = default;

// Built at the first call. ResetState assigns over the object and does not replace it, so
// references to it stay valid.
CClothingInventory& CClothingInventory::Get() {
  static CClothingInventory wardrobe;
  return wardrobe;
}

void CClothingInventory::ResetOutfits() {
  for (CClothingOutfit& o : outfits) o = CClothingOutfit{};
}

void CClothingInventory::Initialise() {
  // Emptied with their warmth too: a cleared record keeps its warmth, which
  // would count again in the next warmth sum of a new game.
  for (CClothingItem& w : worn) w = CClothingItem{};
  for (COwnedClothing& o : owned) o.Clear();
  ownedCount = 0;
  for (CTattooEntry& t : tattoos) t = CTattooEntry{};
  tattooCount = 0;
  ResetOutfits();
  currentOutfit = -1;
  // Must follow ResetOutfits, which would wipe it. Being defined, it is passed over when
  // DefineOutfit looks for a free place.
  CClothingOutfit& custom = outfits[kCustomOutfit];
  custom.nameKey = KeyOf("Custom Outfit");
  custom.textKey = KeyOf("CLT_CUS_OFIT");
  // The plain assignment drops the default kOutfitFixedPieces bit, so Backup records what is
  // really worn with this outfit and not the outfit's own pieces.
  custom.flags = kOutfitDefined | kOutfitCustom | kOutfitOwned;
  hair.Clear();
  // These entries let OwnsPiece find the bare choices: an outfit with "none" on a wrist does not
  // fail OwnsWholeOutfit for that place.
  owned[0].Set("hair", kClothingHead);
  owned[1].Set("none", kClothingLeftWrist);
  owned[2].Set("none", kClothingRightWrist);
  ownedCount = 3;
  std::memset(locks, 0, sizeof locks);
  locks[kClothingLockExitButton] = 1;
  savedHealthRegenCap = -1.0f;
  tanktopKey = KeyOf("tanktop");
  skinbaseKey = KeyOf("skinbase");
  // At -1 the iterators return null until a caller sets a start index.
  ownedCursor = outfitCursor = tattooCursor = -1;
  LoadOpinionTable();
  warmthSum = 0;
  visibleTattoos = 0;
}

void CClothingInventory::LoadOpinionTable() {
  CFileBuffer file;
  if (ReadClothingFile(kOpinionFile, file))
    ParseOpinionTable(reinterpret_cast<const char*>(file.data), file.size);
}

// The row number is the faction and a word's place in the line is the style number. Factions the
// text has no row for keep the opinions they had.
void CClothingInventory::ParseOpinionTable(const char* text, uint32_t size) {
  ClothingLineReader lines(text, size);
  int32_t row = 0, dropped = 0;
  while (lines.Next()) {
    // A refused line takes no row, so the next accepted line fills that row.
    if (lines.Refused()) continue;
    if (row >= kOpinionFactions) {
      ++dropped;
      continue;
    }
    // A short line leaves its remaining styles at -1, the same value an unknown word gives.
    for (int32_t s = 0; s < kClothingStyleCount; ++s)
      opinions[row][s] = s < lines.WordCount() ? GetClothingOpinionFromWord(lines.Word(s)) : -1;
    ++row;
  }
  if (dropped > 0)
    plat::Log("clothing: %s holds %d rows past the %d factions; they are dropped", kOpinionFile,
              dropped, kOpinionFactions);
}

int32_t CClothingInventory::WornPieceCount() const {
  int32_t n = 0;
  for (const CClothingItem& piece : worn) n += piece.slot != kClothingNoSlot;
  return n;
}

int32_t CClothingInventory::Opinion(int32_t faction, int32_t style) const {
  if (faction < 0 || faction >= kOpinionFactions || style < 0 || style >= kClothingStyleCount)
    return -1;
  return opinions[faction][style];
}

// A full list or a piece already owned ends the call without a notice. Refusing duplicates here is
// what lets RemovePiece stop at its first match.
void CClothingInventory::GivePiece(const COwnedClothing& piece, bool notify) {
  if (ownedCount >= kOwnedClothingMax || OwnsPiece(piece)) return;
  owned[ownedCount++] = piece;
  if (notify) svc::Hud().ShowClothingNotice(piece.slot, piece.nameKey);
}

void CClothingInventory::RemovePiece(const COwnedClothing& piece) {
  for (uint32_t i = 0; i < ownedCount; ++i) {
    if (owned[i].nameKey != piece.nameKey || owned[i].slot != piece.slot) continue;
    // Closing the gap keeps the order of the rest: removing place 0 of 3 moves 1 to 0 and 2 to 1,
    // and place 2 is then cleared.
    for (uint32_t j = i + 1; j < ownedCount; ++j) owned[j - 1] = owned[j];
    // The freed place is cleared because Save writes the unused places too.
    owned[--ownedCount].Clear();
    return;
  }
}

bool CClothingInventory::OwnsPiece(const COwnedClothing& piece) const {
  for (uint32_t i = 0; i < ownedCount; ++i)
    if (owned[i].nameKey == piece.nameKey && owned[i].slot == piece.slot) return true;
  return false;
}

// A key that FindItem does not know puts a default item in the slot. currentOutfit is left as it
// was.
void CClothingInventory::WearPiece(const COwnedClothing& piece) {
  const CClothingManager* catalogue = GetClothingManager();
  if (!catalogue || !IsSlot(piece.slot)) return;
  worn[piece.slot] = catalogue->FindItem(piece.nameKey, piece.slot);
  RecountWornValues();
}

// Hair is kept apart from worn, so its warmth and flags have no part in RecountWornValues and no
// recount is needed.
void CClothingInventory::SetHair(HashID key) {
  if (const CClothingManager* catalogue = GetClothingManager()) hair = catalogue->FindHair(key);
}

// Fills the first place not yet defined. With the custom outfit in place 34, that leaves 34
// places, and a further call changes nothing. The catalogue must be loaded first, because the
// pieces are resolved to full items here and not when they are worn.
void CClothingInventory::DefineOutfit(const char* name, HashID textKey,
                                      const char* const (&pieces)[kClothingSlotCount],
                                      bool costume) {
  const CClothingManager* catalogue = GetClothingManager();
  if (!catalogue) return;
  for (CClothingOutfit& o : outfits) {
    if (o.flags & kOutfitDefined) continue;
    o.nameKey = KeyOf(name);
    o.textKey = textKey;
    o.flags =
        static_cast<uint8_t>((o.flags & ~(kOutfitCostume | kOutfitCustom | kOutfitOwned)) |
                             kOutfitDefined | kOutfitFixedPieces | (costume ? kOutfitCostume : 0));
    for (int32_t i = 0; i < kClothingSlotCount; ++i)
      o.pieces[i] = catalogue->FindItem(KeyOf(pieces[i]), i);
    return;
  }
}

// Searches from the front, so the lower place wins if two outfits share a key. Without a match
// `index` is not written.
CClothingOutfit* CClothingInventory::FindOutfit(HashID key, int32_t* index) {
  for (int32_t i = 0; i < kOutfitCount; ++i)
    if (outfits[i].nameKey == key) {
      if (index) *index = i;
      return &outfits[i];
    }
  return nullptr;
}

// Ownership is not tested here. With `keepUnmarked` the pieces go on but currentOutfit becomes -1,
// so IsWearingOutfit answers false.
void CClothingInventory::WearOutfit(HashID key, bool keepUnmarked) {
  int32_t index = -1;
  const CClothingOutfit* o = FindOutfit(key, &index);
  if (!o) return;
  for (int32_t i = 0; i < kClothingSlotCount; ++i) worn[i] = o->pieces[i];
  RecountWornValues();
  currentOutfit = keepUnmarked ? -1 : index;
}

void CClothingInventory::GiveOutfitPieces(const CClothingOutfit& outfit, bool notify) {
  for (int32_t i = 0; i < kClothingSlotCount; ++i) {
    const CClothingItem& piece = outfit.pieces[i];
    // An owned entry holds just key and slot; style, warmth and flags come from the catalogue when
    // the piece is worn.
    COwnedClothing entry;
    entry.Init(piece.nameKey, piece.slot);
    if (OwnsPiece(entry)) continue;
    if ((outfit.flags & kOutfitCostume) && i != 0) continue;
    if (piece.flags & kClothingUngiveable) continue;
    GivePiece(entry, notify);
  }
}

void CClothingInventory::GiveOutfit(HashID key, bool markOwned, bool notify) {
  CClothingOutfit* o = FindOutfit(key);
  if (!o) return;
  // With this bit set OwnsWholeOutfit is true at once, even if a full list refuses some of the
  // pieces.
  if (markOwned) o->flags |= kOutfitOwned;
  GiveOutfitPieces(*o, notify);
}

// The pieces tested are the ones that giving the outfit would give: a
// costume's head piece alone, otherwise every named piece but the ungiveable.
bool CClothingInventory::OwnsWholeOutfit(const CClothingOutfit& outfit) const {
  if (outfit.flags & kOutfitOwned) return true;
  for (int32_t i = 0; i < kClothingSlotCount; ++i) {
    const CClothingItem& piece = outfit.pieces[i];
    // A place without a piece cannot be missing, so it does not count against the outfit.
    if (piece.nameKey == 0 || (piece.flags & kClothingUngiveable)) continue;
    if ((outfit.flags & kOutfitCostume) && i != 0) continue;
    COwnedClothing entry;
    entry.Init(piece.nameKey, piece.slot);
    if (!OwnsPiece(entry)) return false;
  }
  return true;
}

// The range test comes first because currentOutfit is -1 when no outfit is marked.
HashID CClothingInventory::CurrentOutfitKey() const {
  return IsWearingAnyOutfit() ? outfits[currentOutfit].nameKey : 0;
}

bool CClothingInventory::IsWearingOutfit(HashID key) const {
  return IsWearingAnyOutfit() && outfits[currentOutfit].nameKey == key;
}

// Goes by the marked outfit and not by the pieces worn.
bool CClothingInventory::IsWearingNinjaOutfit() const {
  return IsWearingAnyOutfit() &&
         (IsWearingOutfit(KeyOf("Ninja_BLK")) || IsWearingOutfit(KeyOf("Ninja_WHT")) ||
          IsWearingOutfit(KeyOf("Ninja_RED")));
}

bool CClothingInventory::IsWearingOrderlyOutfit() const {
  return IsWearingAnyOutfit() && IsWearingOutfit(KeyOf("Orderly"));
}

// Copies the worn pieces over the outfit's and keeps its keys. The costume bit follows the outfit
// marked as worn; with none marked, the target keeps its own bit.
void CClothingInventory::StoreWornAsOutfit(int32_t index) {
  if (index < 0 || index >= kOutfitCount) return;
  CClothingOutfit& o = outfits[index];
  for (int32_t i = 0; i < kClothingSlotCount; ++i) o.pieces[i] = worn[i];
  if (IsWearingAnyOutfit())
    o.flags = static_cast<uint8_t>((o.flags & ~kOutfitCostume) |
                                   (outfits[currentOutfit].flags & kOutfitCostume));
}

float CClothingInventory::GetHeadHeightFactor() const {
  struct Factor {
    const char* name;
    float factor;
  };
  static constexpr Factor kFactors[] = {
      {"SP_Fries_H", 1.7f},  {"SP_Duncehat", 1.7f},  {"C_StrangeHat", 1.35f},
      {"SP_Gnome_H", 1.35f}, {"C_CanadaHat", 1.35f}, {"SP_Mascot_H", 1.2f},
      {"SP_DM_H", 1.2f},     {"SP_PirateHat", 1.2f},
  };
  // The cameras ask every frame: hash the names once.
  static const std::array<HashID, std::size(kFactors)> kKeys = [] {
    std::array<HashID, std::size(kFactors)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = KeyOf(kFactors[i].name);
    return keys;
  }();
  // kKeys has the order of kFactors, so the index of the matching key is also the index of its
  // factor.
  for (size_t i = 0; i < kKeys.size(); ++i)
    if (worn[kClothingHead].nameKey == kKeys[i]) return kFactors[i].factor;
  return 1.0f;
}

// A tattoo past the fortieth is ignored. visibleTattoos takes a new one in at the next
// RecountWornValues.
void CClothingInventory::AddTattoo(const CTattooEntry& tattoo) {
  if (tattooCount < kTattooMax) tattoos[tattooCount++] = tattoo;
}

// Resumes at ownedCursor and leaves it one past the match. With owned slots 0, 2, 3 and a search
// for 2 from cursor 0, the first call returns place 1 and sets the cursor to 2; the second finds
// nothing, sets it to -1 and returns null.
const COwnedClothing* CClothingInventory::NextOwnedInSlot(int32_t slot, int32_t* index) {
  if (ownedCursor < 0) return nullptr;
  for (uint32_t i = static_cast<uint32_t>(ownedCursor); i < ownedCount; ++i)
    if (owned[i].slot == slot) {
      ownedCursor = static_cast<int32_t>(i) + 1;
      if (index) *index = static_cast<int32_t>(i);
      return &owned[i];
    }
  ownedCursor = -1;
  return nullptr;
}

// Shared walk of the four outfit iterators; an outfit matches when it has all the `needed` bits.
// Going back, a match at place 0 leaves the cursor at -1, which ends the walk. Going forward, a
// match at 34 leaves 35, and the loop does not run again. As the cursor is shared, two walks
// cannot be interleaved.
CClothingOutfit* CClothingInventory::StepOutfit(int32_t step, uint8_t needed, int32_t* index) {
  if (outfitCursor < 0) return nullptr;
  for (int32_t i = outfitCursor; i >= 0 && i < kOutfitCount; i += step)
    if ((outfits[i].flags & needed) == needed) {
      outfitCursor = i + step;
      if (index) *index = i;
      return &outfits[i];
    }
  outfitCursor = -1;
  return nullptr;
}

CClothingOutfit* CClothingInventory::NextOutfit(int32_t* index) {
  return StepOutfit(1, kOutfitDefined, index);
}
CClothingOutfit* CClothingInventory::PrevOutfit(int32_t* index) {
  return StepOutfit(-1, kOutfitDefined, index);
}
CClothingOutfit* CClothingInventory::NextOwnedOutfit(int32_t* index) {
  return StepOutfit(1, kOutfitDefined | kOutfitOwned, index);
}
CClothingOutfit* CClothingInventory::PrevOwnedOutfit(int32_t* index) {
  return StepOutfit(-1, kOutfitDefined | kOutfitOwned, index);
}

const CTattooEntry* CClothingInventory::NextTattoo(int32_t* index) {
  if (tattooCursor < 0 || static_cast<uint32_t>(tattooCursor) >= tattooCount) {
    tattooCursor = -1;
    return nullptr;
  }
  if (index) *index = tattooCursor;
  return &tattoos[tattooCursor++];
}

// When a defined outfit with fixed pieces is marked, its own pieces replace the worn ones in the
// copy, so a piece changed on top of it is not recorded.
void CClothingInventory::Backup(CClothingBackup& backup) const {
  for (int32_t i = 0; i < kClothingSlotCount; ++i) backup.worn[i] = worn[i];
  backup.outfit = currentOutfit;
  constexpr uint8_t kFixed = kOutfitDefined | kOutfitFixedPieces;
  if (currentOutfit >= 0 && currentOutfit < kOutfitCount &&
      (outfits[currentOutfit].flags & kFixed) == kFixed)
    for (int32_t i = 0; i < kClothingSlotCount; ++i)
      backup.worn[i] = outfits[currentOutfit].pieces[i];
  backup.hair = hair;
}

// A fixed outfit is put on from its present definition and not from the copy; a backup without an
// outfit uses its copied pieces. The recount ends the call because the backup holds no warmth sum
// or tattoo count.
void CClothingInventory::Restore(const CClothingBackup& backup) {
  currentOutfit = backup.outfit;
  constexpr uint8_t kFixed = kOutfitDefined | kOutfitFixedPieces;
  if (backup.outfit < 0) {
    currentOutfit = -1;
    for (int32_t i = 0; i < kClothingSlotCount; ++i) worn[i] = backup.worn[i];
  } else if (backup.outfit < kOutfitCount && (outfits[backup.outfit].flags & kFixed) == kFixed) {
    for (int32_t i = 0; i < kClothingSlotCount; ++i) worn[i] = outfits[backup.outfit].pieces[i];
  } else if (backup.outfit >= kOutfitCount) {
    currentOutfit = -1;
  }
  hair = backup.hair;
  RecountWornValues();
}

// "OUTFIT" is not a slot word, so the slot lookup gives -1 for it and it is tested apart. Slots
// use locks 0 to 5, the outfit 6.
void CClothingInventory::SetLock(const char* word, bool value) {
  const int32_t slot = GetClothingSlotFromName(word);
  const int32_t at = std::strcmp(word, "OUTFIT") == 0 ? kClothingLockOutfit : slot;
  if (at >= 0) locks[at] = value ? 1 : 0;
}

void CClothingInventory::SetStoreLock(const char* word, bool value) {
  const int32_t slot = GetClothingSlotFromName(word);
  const int32_t at = std::strcmp(word, "OUTFIT") == 0 ? kClothingLockOutfit : slot;
  // The store locks repeat that order from 7: LEGS is slot 4 and goes to 11, OUTFIT is 6 and goes
  // to 13.
  if (at >= 0) locks[kClothingStoreLockFirst + at] = value ? 1 : 0;
}

// Must run after a change to worn or to the tattoos. The flags of the pieces are merged, so one
// long-sleeved piece hides every tattoo, and one short-sleeved piece hides those on the shoulder.
void CClothingInventory::RecountWornValues() {
  int32_t warmth = 0;
  uint8_t flags = 0;
  for (const CClothingItem& w : worn) {
    warmth += w.warmth;
    flags = static_cast<uint8_t>(flags | w.flags);
  }
  warmthSum = warmth;
  // Set before the early return, so long sleeves leave 0 and not the old count.
  visibleTattoos = 0;
  if (flags & kClothingLongSleeve) return;
  for (uint32_t i = 0; i < tattooCount && i < kTattooMax; ++i)
    if (!((flags & kClothingShortSleeve) && tattoos[i].position == 2)) ++visibleTattoos;
}

// The caller must pass 7,564 zeroed bytes: the reserved words are not written here, and Load
// refuses a section in which one is not zero.
void CClothingInventory::Save(uint8_t* section) const {
  for (int32_t i = 0; i < 6; ++i) PutU32(section + 4 * i, kHeader[i]);
  for (int32_t i = 0; i < kClothingSlotCount; ++i) PutItem(section + kWornAt + 12 * i, worn[i]);
  // All 375 places are written, used or not, so the offsets after them stay fixed.
  for (int32_t i = 0; i < kOwnedClothingMax; ++i) {
    uint8_t* p = section + kOwnedAt + 8 * i;
    PutU32(p, owned[i].nameKey);
    p[4] = owned[i].slot;
    p[5] = p[6] = p[7] = 0;
  }
  PutU32(section + kOwnedCountAt, ownedCount);
  PutItem(section + kHairAt, hair);
  for (int32_t i = 0; i < kOutfitCount; ++i) {
    uint8_t* p = section + kOutfitsAt + 84 * i;
    const CClothingOutfit& o = outfits[i];
    PutU32(p, o.nameKey);
    PutU32(p + 4, o.textKey);
    for (int32_t j = 0; j < kClothingSlotCount; ++j) PutItem(p + 8 + 12 * j, o.pieces[j]);
    // The five low bits come from the outfit; the upper three keep what the buffer held.
    p[80] = static_cast<uint8_t>((p[80] & ~kOutfitSavedBits) | (o.flags & kOutfitSavedBits));
    p[81] = p[82] = p[83] = 0;
  }
  // An index of -1 is stored as 0xFFFFFFFF, and the cast in Load turns it back into -1.
  PutU32(section + kCurrentOutfitAt, static_cast<uint32_t>(currentOutfit));
  for (int32_t i = 0; i < kTattooMax; ++i) {
    uint8_t* p = section + kTattoosAt + 12 * i;
    PutU32(p, tattoos[i].nameKey);
    PutU32(p + 4, static_cast<uint32_t>(tattoos[i].arm));
    PutU32(p + 8, static_cast<uint32_t>(tattoos[i].position));
  }
  PutU32(section + kTattooCountAt, tattooCount);
}

// Locks, cursors and opinions are not in the section and keep their present values.
bool CClothingInventory::Load(const uint8_t* section) {
  for (int32_t i = 0; i < 6; ++i)
    if (GetU32(section + 4 * i) != kHeader[i]) {
      plat::Log("ClothingSaveData: header word %d is %u, not %u; the wardrobe is unchanged", i,
                GetU32(section + 4 * i), kHeader[i]);
      return false;
    }
  for (int32_t i = 0; i < kReservedWords; ++i)
    if (GetU32(section + kReservedAt + 4 * i) != 0) {
      plat::Log("ClothingSaveData: reserved word %d is not zero; the wardrobe is unchanged", i);
      return false;
    }
  // Counts past the lists' room and an outfit index outside the outfits
  // would send later reads past the arrays.
  uint32_t ownedN = GetU32(section + kOwnedCountAt);
  uint32_t tattooN = GetU32(section + kTattooCountAt);
  int32_t outfit = static_cast<int32_t>(GetU32(section + kCurrentOutfitAt));
  if (ownedN > kOwnedClothingMax || tattooN > kTattooMax || outfit < -1 || outfit >= kOutfitCount) {
    plat::Log(
        "ClothingSaveData: owned count %u, tattoo count %u or outfit %d out of range; clamped",
        ownedN, tattooN, outfit);
    // A count of 400 owned pieces becomes 375; a bad outfit index becomes -1, no outfit marked.
    if (ownedN > kOwnedClothingMax) ownedN = kOwnedClothingMax;
    if (tattooN > kTattooMax) tattooN = kTattooMax;
    if (outfit < -1 || outfit >= kOutfitCount) outfit = -1;
  }
  for (int32_t i = 0; i < kClothingSlotCount; ++i) worn[i] = GetItem(section + kWornAt + 12 * i);
  for (int32_t i = 0; i < kOwnedClothingMax; ++i) {
    const uint8_t* p = section + kOwnedAt + 8 * i;
    owned[i].Init(GetU32(p), p[4]);
  }
  ownedCount = ownedN;
  hair = GetItem(section + kHairAt);
  for (int32_t i = 0; i < kOutfitCount; ++i) {
    const uint8_t* p = section + kOutfitsAt + 84 * i;
    CClothingOutfit& o = outfits[i];
    o.nameKey = GetU32(p);
    o.textKey = GetU32(p + 4);
    for (int32_t j = 0; j < kClothingSlotCount; ++j) o.pieces[j] = GetItem(p + 8 + 12 * j);
    o.flags = static_cast<uint8_t>((o.flags & ~kOutfitSavedBits) | (p[80] & kOutfitSavedBits));
  }
  currentOutfit = outfit;
  for (int32_t i = 0; i < kTattooMax; ++i) {
    const uint8_t* p = section + kTattoosAt + 12 * i;
    tattoos[i].nameKey = GetU32(p);
    tattoos[i].arm = static_cast<int32_t>(GetU32(p + 4));
    tattoos[i].position = static_cast<int32_t>(GetU32(p + 8));
  }
  tattooCount = tattooN;
  // The warmth sum and visible tattoo count are not saved. They are worked out here, after the
  // pieces, the tattoos and tattooCount are in place.
  RecountWornValues();
  return true;
}

void CClothingInventory::ResetState() {
  ShutdownClothing();
  ResetPlayerModelBuilds();
  ResetClothingCatalogueState();
  // A newly built object has no starting pieces and no custom outfit; those come when Initialise
  // runs.
  Get() = CClothingInventory{};
}

// Takes the running hash and returns it extended, going through the save form so that padding
// bytes in the objects have no effect.
uint64_t CClothingInventory::HashState(uint64_t h) {
  const CClothingInventory& w = Get();
  // Zeroed because Save leaves the reserved bytes and some flag bits alone; leftovers on the stack
  // would change the hash from run to run.
  uint8_t section[kClothingSaveSize] = {};
  w.Save(section);
  // One FNV-1a step: xor the byte in, then multiply by the 64-bit FNV prime.
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (uint8_t b : section) mix(b);
  for (uint8_t b : w.locks) mix(b);
  for (int32_t v : {w.warmthSum, w.visibleTattoos, PlayerModelBuilds()})
    for (int32_t k = 0; k < 4; ++k) mix(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  return h;
}

// Empties the wardrobe; the loaded catalogue stays.
void CClothingManager::Reset() { CClothingInventory::Get().Initialise(); }

void CClothingManager::Update() { UpdateClothing(); }

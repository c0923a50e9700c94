#pragma once
// The wardrobe: what the player wears and owns, the outfits, the tattoos, the
// shop screens' lock flags and the factions' opinions of each style. One
// global object for the whole run; its save section is "ClothingSaveData".
#include <cstdint>

#include "peds/clothing_manager.h"

constexpr int32_t kOwnedClothingMax = 375;
constexpr int32_t kOutfitCount = 35;
constexpr int32_t kCustomOutfit = 34;
constexpr int32_t kTattooMax = 40;
constexpr int32_t kOpinionFactions = 15;
constexpr int32_t kClothingLockCount = 15;
constexpr int32_t kClothingLockOutfit = 6;
constexpr int32_t kClothingStoreLockFirst = 7;
constexpr int32_t kClothingStoreLockOutfit = 13;
constexpr int32_t kClothingLockExitButton = 14;

// Outfit flag bits.
constexpr uint8_t kOutfitDefined = 1;
constexpr uint8_t kOutfitCostume = 2;
constexpr uint8_t kOutfitCustom = 4;
constexpr uint8_t kOutfitOwned = 8;
constexpr uint8_t kOutfitFixedPieces = 16;
constexpr uint8_t kOutfitSavedBits = 0x1f;

constexpr uint32_t kClothingSaveVersion = 2;
constexpr uint32_t kClothingSaveSize = 7564;

struct COwnedClothing {
  uint32_t nameKey = 0;
  uint8_t slot = kClothingNoSlot;
  uint8_t pad[3] = {};

  void Init(HashID key, uint8_t pieceSlot);
  void Set(const char* name, uint8_t pieceSlot);
  void Clear();
};
static_assert(sizeof(COwnedClothing) == 8, "an owned entry is 8 bytes");

struct CClothingOutfit {
  uint32_t nameKey = 0;
  uint32_t textKey = 0;
  CClothingItem pieces[kClothingSlotCount];
  uint8_t flags = kOutfitFixedPieces;
  uint8_t pad[3] = {};
};
static_assert(sizeof(CClothingOutfit) == 84, "an outfit is 84 bytes");

struct CTattooEntry {
  uint32_t nameKey = 0;
  int32_t arm = -1;       // 0 left, 1 right
  int32_t position = -1;  // 0 lower arm, 1 upper arm, 2 shoulder
};
static_assert(sizeof(CTattooEntry) == 12, "a tattoo entry is 12 bytes");

// The text key of an arm: "CLT_L_ARM", "CLT_R_ARM" or "INVALID".
const char* TattooArmTextKey(int32_t arm);

struct CClothingBackup {
  CClothingItem worn[kClothingSlotCount];
  int32_t outfit = -1;
  CClothingItem hair;
};

// The style that rules a six-piece set: 0 (the neutral styles together), 3,
// 4, 5, 6 or 7; ties go to the later style.
int32_t GetDominantClothingStyle(const CClothingItem (&set)[kClothingSlotCount]);

class CClothingInventory {
 public:
  CClothingInventory();
  static CClothingInventory& Get();

  void Initialise();
  // Reads "Config\\Dat\\clthopin.dat"; a missing file keeps the table.
  void LoadOpinionTable();
  // The same over text in memory; rows past the fifteenth are dropped.
  void ParseOpinionTable(const char* text, uint32_t size);

  void GivePiece(const COwnedClothing& piece, bool notify);
  void RemovePiece(const COwnedClothing& piece);
  bool OwnsPiece(const COwnedClothing& piece) const;
  // Needs the catalogue; a slot outside 0-5 does nothing.
  void WearPiece(const COwnedClothing& piece);
  void SetHair(HashID key);

  void DefineOutfit(const char* name, HashID textKey,
                    const char* const (&pieces)[kClothingSlotCount], bool costume);
  // Null when absent; `index` gets its place.
  CClothingOutfit* FindOutfit(HashID key, int32_t* index = nullptr);
  void WearOutfit(HashID key, bool keepUnmarked);
  void GiveOutfitPieces(const CClothingOutfit& outfit, bool notify);
  // `ClothingGivePlayerOutfit`: marks it owned first when asked.
  void GiveOutfit(HashID key, bool markOwned, bool notify);
  bool OwnsWholeOutfit(const CClothingOutfit& outfit) const;
  bool IsWearingOutfit(HashID key) const;
  bool IsWearingAnyOutfit() const { return currentOutfit >= 0 && currentOutfit < kOutfitCount; }
  HashID CurrentOutfitKey() const;
  bool IsWearingNinjaOutfit() const;
  bool IsWearingOrderlyOutfit() const;
  void StoreWornAsOutfit(int32_t index);
  float GetHeadHeightFactor() const;

  void AddTattoo(const CTattooEntry& tattoo);

  // Iterations: set the cursor to the start index, then call until null.
  const COwnedClothing* NextOwnedInSlot(int32_t slot, int32_t* index = nullptr);
  CClothingOutfit* NextOutfit(int32_t* index = nullptr);
  CClothingOutfit* PrevOutfit(int32_t* index = nullptr);
  CClothingOutfit* NextOwnedOutfit(int32_t* index = nullptr);
  CClothingOutfit* PrevOwnedOutfit(int32_t* index = nullptr);
  const CTattooEntry* NextTattoo(int32_t* index = nullptr);

  void Backup(CClothingBackup& backup) const;
  void Restore(const CClothingBackup& backup);

  // `ClothingLock` and `ClothingStoreLock`: "OUTFIT" or a slot word; any
  // other word changes nothing.
  void SetLock(const char* word, bool value);
  void SetStoreLock(const char* word, bool value);
  void SetExitButton(bool value) { locks[kClothingLockExitButton] = value ? 1 : 0; }

  void RecountWornValues();

  // The save section's 7,564 bytes. Load leaves the wardrobe unchanged
  // unless the header and the reserved run are sound.
  void Save(uint8_t* section) const;
  bool Load(const uint8_t* section);

  // The game state list: a wardrobe as at program start with no catalogue,
  // and a hash of every saved field, the locks and the derived counts.
  static void ResetState();
  static uint64_t HashState(uint64_t h);

  // The faction's opinion of a style; -1 outside the table.
  int32_t Opinion(int32_t faction, int32_t style) const;
  // The slots a piece is worn in (hair is not a piece).
  int32_t WornPieceCount() const;

  CClothingItem worn[kClothingSlotCount];
  COwnedClothing owned[kOwnedClothingMax];
  uint32_t ownedCount = 0;
  CClothingItem hair;
  CClothingOutfit outfits[kOutfitCount];
  int32_t currentOutfit = -1;
  CTattooEntry tattoos[kTattooMax];
  uint32_t tattooCount = 0;
  int32_t ownedCursor = -1;
  int32_t outfitCursor = -1;
  int32_t tattooCursor = -1;
  int32_t warmthSum = 0;
  int32_t visibleTattoos = 0;
  int32_t opinions[kOpinionFactions][kClothingStyleCount] = {};
  uint8_t locks[kClothingLockCount] = {};
  float savedHealthRegenCap = -1.0f;
  // Taken for the model builder.
  HashID tanktopKey = 0;
  HashID skinbaseKey = 0;

 private:
  CClothingOutfit* StepOutfit(int32_t step, uint8_t needed, int32_t* index);
  void ResetOutfits();
};

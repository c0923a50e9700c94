#pragma once
// The clothing catalogue: every piece that exists, read from Cloths.dat into
// six body-slot tables and the hair table. It is loaded only while something
// needs it and freed again.
#include <cstdint>

#include "app/core/name_hash.h"

enum ClothingSlot : int32_t {
  kClothingHead = 0,
  kClothingTorso = 1,
  kClothingLeftWrist = 2,
  kClothingRightWrist = 3,
  kClothingLegs = 4,
  kClothingFeet = 5,
};
constexpr int32_t kClothingSlotCount = 6;
constexpr int32_t kClothingHairTable = 6;
constexpr int32_t kClothingTableCount = 7;
constexpr uint8_t kClothingNoSlot = 255;

// Styles 0-10; tattoos count as the last.
constexpr int32_t kClothingStyleCasual = 0;
constexpr int32_t kClothingStyleStreet = 1;
constexpr int32_t kClothingStyleUniform = 2;
constexpr int32_t kClothingStyleNerd = 3;
constexpr int32_t kClothingStylePrep = 4;
constexpr int32_t kClothingStyleGreaser = 5;
constexpr int32_t kClothingStyleJock = 6;
constexpr int32_t kClothingStyleDropout = 7;
constexpr int32_t kClothingStyleGimmick = 8;
constexpr int32_t kClothingStyleMascot = 9;
constexpr int32_t kClothingStyleTattoo = 10;
constexpr int32_t kClothingStyleCount = 11;

constexpr int32_t kClothingOpinionLike = 0;
constexpr int32_t kClothingOpinionNeutral = 1;
constexpr int32_t kClothingOpinionDislike = 2;

// ClothingItemFlags.
constexpr uint8_t kClothingShortSleeve = 1;
constexpr uint8_t kClothingLongSleeve = 2;
constexpr uint8_t kClothingUngiveable = 4;
constexpr uint8_t kClothingSpecialKiss = 8;
constexpr uint8_t kClothingBareArm = 16;
constexpr uint8_t kClothingInitial = 32;

// The table capacities, in pieces, by table (six slots, then hair).
constexpr int16_t kClothingTableCapacity[kClothingTableCount] = {100, 130, 35, 35, 75, 75, 80};

// Longest word of the clothing files and their load buffer.
constexpr int32_t kClothingWordMax = 31;
constexpr uint32_t kClothingFileMax = 0x1c000;

// 12 bytes, the same in outfits, the save section and the catalogue.
struct CClothingItem {
  uint32_t nameKey = 0;
  uint32_t cutsceneKey = 0;  // "CS_" + name; "hair" and "none" keep their own key
  uint8_t slot = kClothingNoSlot;
  int8_t style = -1;
  int8_t warmth = 0;
  uint8_t flags = 0;

  void Set(const char* name, uint8_t pieceSlot, int8_t pieceStyle, int8_t pieceWarmth,
           uint8_t pieceFlags);
  // Warmth is left as it was.
  void Clear();
  bool operator==(const CClothingItem&) const = default;
};
static_assert(sizeof(CClothingItem) == 12, "a clothing item is 12 bytes");

// The cutscene key of a piece's name key and name.
uint32_t ClothingCutsceneKey(const char* name);

// Slot words (case-sensitive): 0-5, -1 for any other word (also "HAIR").
int32_t GetClothingSlotFromName(const char* word);
const char* GetClothingSlotName(int32_t slot);  // null outside 0-5
// The model part name of a slot ("head", "torso", ...); null outside 0-5.
const char* GetClothingPartName(int32_t slot);
// Style words (case-sensitive): 0-10, -1 for any other.
int32_t GetClothingStyleFromWord(const char* word);
// LIKE, NEUTRAL, DISLIKE without regard to case: 0-2, -1 for any other.
int32_t GetClothingOpinionFromWord(const char* word);
// A flag word without regard to case; 0 for an unknown word.
uint8_t GetClothingFlagFromWord(const char* word);

class CFileBuffer;
class CEntity;
// Reads a clothing file whole; says so when it is missing (false) or larger
// than the load buffer (only the buffer's worth is read).
bool ReadClothingFile(const char* name, CFileBuffer& file);

// The clothing files' lines: a line ends at a line feed or the end of the
// data; tab, carriage return and comma are blanks; leading characters up to
// 32 are skipped; empty lines and "#" lines are passed over. A line over 255
// characters or with a word over 31 is refused whole.
class ClothingLineReader {
 public:
  static constexpr int32_t kMaxWords = 12;  // later words are dropped
  static constexpr uint32_t kMaxLine = 255;

  ClothingLineReader(const char* text, uint32_t size);
  // The next line that is not passed over; false at the end of the data.
  bool Next();
  bool Refused() const { return refused_; }
  int32_t WordCount() const { return count_; }
  const char* Word(int32_t i) const { return i >= 0 && i < count_ ? words_[i] : ""; }

 private:
  const char* text_;
  uint32_t size_;
  uint32_t at_ = 0;
  bool refused_ = false;
  int32_t count_ = 0;
  char words_[kMaxWords][kClothingWordMax + 1] = {};
};

class CClothingManager {
 public:
  CClothingManager();
  ~CClothingManager();
  CClothingManager(const CClothingManager&) = delete;
  CClothingManager& operator=(const CClothingManager&) = delete;

  // Reads "Config\\Dat\\Cloths.dat" into fresh tables.
  void LoadCatalogue();
  // The same over text in memory (at most the load buffer's size is read).
  void ParseCatalogue(const char* text, uint32_t size);
  void FreeCatalogue();

  // A copy of the piece; "none" and "hair" are made up when the table lacks
  // them; an empty record otherwise and for a slot outside 0-5.
  CClothingItem FindItem(HashID key, int32_t slot) const;
  CClothingItem FindHair(HashID key) const;

  int16_t GetCount(int32_t table) const;
  // Null outside the tables or while they are freed.
  const CClothingItem* GetTable(int32_t table) const;

  // Builds the model for a ped (the player) from the worn pieces and
  // installs it; false without a ped model to build on.
  bool BuildPedModel(CEntity* entity);
  // Repaints the torso of the object that plays the player in cutscenes
  // from its cutscene pieces, its geometry kept (render-target textures are
  // lost with a display change); false when nothing was painted.
  bool BuildCutscenePlayerModel(CEntity* object);

  // The game's shell steps: a new game's or a restart's wardrobe, and the
  // frame's clothing update.
  static void Reset();
  static void Update();

 private:
  CClothingItem** tables_ = nullptr;
  int16_t* counts_ = nullptr;
};

// Makes a fresh catalogue (deleting any previous one) and loads it.
void InitialiseClothing();
// Frees the catalogue and clears the global.
void ShutdownClothing();
CClothingManager* GetClothingManager();
// Rebuilds the player's model when the catalogue is loaded and a rebuild was
// asked for.
void UpdateClothing();
void RequestClothingRebuild();
bool ClothingRebuildRequested();
// Set while the clothing store's screen is up.
void SetClothingStoreOpen(bool open);
bool IsClothingStoreOpen();

// The counts the last catalogue load stored for the completion record: pieces
// that are not hair and not UNGIVEABLE, and how many of those are
// INITIALCLOTHING.
int32_t GetClothingCollectableCount();
int32_t GetClothingInitialCount();
// The rebuild request, the store flag and both counts as at program start.
void ResetClothingCatalogueState();

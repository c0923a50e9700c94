#pragma once
// The save block: one fixed 22,260-byte little-endian image of the game,
// composed from every contributing subsystem, checked and handed back section
// by section after a load. Every section sits at a fixed offset, starts with
// its version, size and counts, and ends with reserved words that must be 0.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

constexpr size_t kSaveBlockSize = 22260;
constexpr uint32_t kSaveBlockVersion = 21;
constexpr size_t kSaveTailAt = 20212;
constexpr int32_t kSaveTailWords = 512;
constexpr int32_t kSaveScriptValues = 29;
constexpr int32_t kSaveGrades = 10;
constexpr int32_t kSaveFactions = 15;
constexpr int32_t kSaveDamagePairs = 4;
constexpr int32_t kSaveErrandCount = 50;
constexpr int32_t kSaveMiniObjectiveCount = 21;
constexpr int32_t kSaveMissionCapacity = 510;

// The sections in block order.
enum SaveSection : int32_t {
  kSaveGameState,
  kSaveWeapons,
  kSaveScriptData,
  kSaveItems,
  kSaveGarages,
  kSaveMissions,
  kSaveClothing,
  kSaveStats,
  kSaveCollectibles,
  kSaveDoors,
  kSaveUpgrades,
  kSavePreferences,
  kSaveMinigames,
  kSaveBulletinBoard,
  kSavePropStates,
  kSaveErrands,
  kSaveMiniObjectiveFlags,
  kSaveSectionCount
};

struct SaveSectionLayout {
  const char* name;  // what its reader names in its log line
  uint32_t offset;
  uint32_t size;
  uint32_t header[6];  // version, size, then the counts
  int32_t headerWords;
  uint32_t reservedAt;  // block offset of the reserved run
  int32_t reservedWords;
};
extern const SaveSectionLayout kSaveSectionLayouts[kSaveSectionCount];

// What the game-state section keeps of the player and the player slot. The
// peds fill it through SaveBlockPlayerHooks; until then it stays zero.
struct SavedPlayerState {
  float health = 0.0f;
  float maxHealth = 0.0f;
  int32_t punishmentPoints = 0;
  float specialMeter = 0.0f;
  int32_t specialLevel = 0;  // 0..5
  float specialRate = 0.0f;
  int32_t money = 0;
  CVector position{};
  float heading = 0.0f;  // radians
  uint8_t physicalState = 0;
  uint8_t chapter = 0;
  uint8_t classResultFlags = 0;
  uint8_t photoLevel1 = 0;
  uint8_t photoLevel2 = 0;
  uint8_t photoColour = 0;
  uint8_t cheatUsed = 0;
  int32_t grades[kSaveGrades] = {};
  int32_t factionRespect[kSaveFactions] = {};
  float damageGiven[kSaveDamagePairs] = {};
  float damageTaken[kSaveDamagePairs] = {};
  uint16_t errandAttempts[kSaveErrandCount] = {};
  uint16_t errandCompletions[kSaveErrandCount] = {};
  uint8_t miniObjectives[kSaveMiniObjectiveCount] = {};
};

// Where the game was saved, for the scripts that move the player after a load.
struct SavedPositionInfo {
  uint8_t shouldMovePlayer = 0;
  int32_t moveReason = 0;  // 1: a loaded game
  CVector position{};
  float heading = 0.0f;
  CVector cameraPosition{};
  int32_t areaCode = 0;
};

// What the save block asks of the player's owners. Empty hooks: nothing saved,
// nothing restored, no save point in use, area code 0.
struct SaveBlockPlayerHooks {
  void (*gather)(SavedPlayerState* out) = nullptr;
  void (*restore)(const SavedPlayerState& state) = nullptr;
  // The handle of the prop the player saves at; 0 when none.
  uintptr_t (*currentSavePoint)() = nullptr;
  // The first radar area 2..63 holding the point; 0 for area 31 or none.
  int32_t (*areaCodeAt)(const CVector& point) = nullptr;
};
void SetSaveBlockPlayerHooks(const SaveBlockPlayerHooks& hooks);
const SaveBlockPlayerHooks& GetSaveBlockPlayerHooks();

// What a distribution asks of the game once every section is restored.
// Empty hooks: nothing.
struct SaveBlockGameHooks {
  // The player's model built again from the restored clothing.
  void (*rebuildPlayerModel)() = nullptr;
  void (*refreshFrontEndItems)() = nullptr;
  void (*refreshRadarMapMode)(int32_t chapter) = nullptr;
  // The first script's "F_HandleLoadGame" when it is loaded, one step of the
  // script manager and a full garbage collection.
  void (*handleLoadGame)() = nullptr;
};
void SetSaveBlockGameHooks(const SaveBlockGameHooks& hooks);
const SaveBlockGameHooks& GetSaveBlockGameHooks();

uint32_t ComputeSaveHash(const uint8_t* bytes, size_t count);
uint32_t ComputeMissionNameHash();
bool CheckSaveValue(uint32_t stored, uint32_t expected);
bool CheckSaveZeroWords(const char* sectionName, const uint8_t* words, int32_t count);

// Fills the caller's block; returns its hash.
uint32_t ComposeSaveBlock(uint8_t* block);
void UpgradeSaveBlock(uint8_t* block);
bool CheckSaveSections(const uint8_t* block);
void ValidateSaveBlock(uint8_t* block, bool* valid, bool* hashMismatch);
// False (and nothing restored) for a block that fails the checks.
bool DistributeSaveBlock(uint8_t* block);

void WriteGameStateSection(uint8_t* block);
void ReadGameStateSection(const uint8_t* block);
void ReadScriptDataSection(const uint8_t* block);
void WritePreferencesSection(uint8_t* block);
void ReadPreferencesSection(const uint8_t* block);
void WriteErrandSection(uint8_t* block);
void ReadErrandSection(const uint8_t* block);
void WriteMiniObjectiveSection(uint8_t* block);
void ReadMiniObjectiveSection(const uint8_t* block);

// The save points scripts register for the props the player saves at.
struct SavePointEntry {
  uintptr_t handle;
  CVector position;
  CVector cameraPosition;
  float heading;
  int32_t value;
};
class CSavePointTable {
 public:
  static constexpr int32_t kCapacity = 10;
  // Ignored when the handle is present or the table is full.
  static void Add(uintptr_t handle, const CVector& position, float heading, int32_t value,
                  const CVector& cameraPosition);
  static bool Has(uintptr_t handle);
  static CVector GetPosition(uintptr_t handle);
  static CVector GetCameraPosition(uintptr_t handle);
  static float GetHeading(uintptr_t handle);
  static void Clear();
};

// The script command: the heading in degrees.
void AreaSetSavePointLocation(uintptr_t handle, float x, float y, float z, float headingDegrees,
                              int32_t value, float cameraX, float cameraY, float cameraZ);

const SavedPositionInfo& GetSavedPositionInfo();
// The script command SystemResetShouldMovePlayer.
void ResetShouldMovePlayer();
// The save points, the saved-position record and the hooks back to start-up.
void ResetSaveBlockState();

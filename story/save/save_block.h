#pragma once
// The save block: one fixed 22,260-byte little-endian image of the game,
// composed from every contributing subsystem, checked and handed back section
// by section after a load. Every section sits at a fixed offset, starts with
// its version, size and counts, and ends with reserved words that must be 0.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"
#include "peds/saved_player_state.h"

constexpr size_t kSaveBlockSize = 22260;
constexpr uint32_t kSaveBlockVersion = 21;
constexpr size_t kSaveTailAt = 20212;
constexpr int32_t kSaveTailWords = 512;
constexpr int32_t kSaveScriptValues = 29;
constexpr int32_t kSaveMissionCapacity = 510;

// The save image as one object: what is composed, written as a slot file and
// read back whole.
struct CSaveGameBlock {
  uint8_t bytes[kSaveBlockSize];
  uint8_t* data() { return bytes; }
  const uint8_t* data() const { return bytes; }
  static constexpr size_t size() { return kSaveBlockSize; }
};
static_assert(sizeof(CSaveGameBlock) == kSaveBlockSize);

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

// Where the game was saved, for the scripts that move the player after a load.
struct SavedPositionInfo {
  uint8_t shouldMovePlayer = 0;
  int32_t moveReason = 0;  // 1: a loaded game
  CVector position{};
  float heading = 0.0f;
  CVector cameraPosition{};
  int32_t areaCode = 0;
  // The restart manager's last respawn argument; a passed mission clears it.
  uint8_t savedFlag = 0;
};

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
void SetSavedPositionFlag(bool on);
// The save points, the saved-position record and the upgrade flags back to
// start-up.
void ResetSaveBlockState();

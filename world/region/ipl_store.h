#pragma once
// The IPL store: 100 slots, one per item placement file of the world (slot 0
// is "generic"). Each slot is a streamed item (id 23,280 + slot). Its first
// load only measures it (its bounds and area) and keeps its bytes; later
// loads place its content from the kept bytes, sliced by time; removing it
// deletes every entity and piece of world data its loaders made. Slots are
// found by position through a quadtree over -900..900. Main thread only.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/rect.h"
#include "app/core/vector.h"
#include "world/region/ipl_file.h"

constexpr int32_t kIplStoreSlots = 100;
constexpr int32_t kIplNameLength = 32;
constexpr float kIplQuadTreeHalfSize = 900.0f;
constexpr int32_t kIplQuadTreeLevels = 3;
constexpr int32_t kIplQuadTreeNodes = 256;

// Entity ranges of a slot, by pool.
enum IplRange : int32_t {
  kIplRangeBuildings = 0,
  kIplRangeDummies = 1,
  kIplRangePropAnims = 2,
  kIplRangeObjects = 3,
  kIplRangeProjectiles = 4,
};
constexpr int32_t kIplRangeCount = 5;
constexpr int16_t kIplRangeEmptyMin = 0x7fff;
constexpr int16_t kIplRangeEmptyMax = static_cast<int16_t>(0x8000);

struct CIplSlot {
  CRect bounds;  // first: the quadtree reads it
  char name[kIplNameLength];
  HashID nameKey;
  int32_t area;  // -1 until measured
  uint8_t* keptData;
  uint32_t keptSize;
  int16_t ranges[kIplRangeCount][2];  // (min, max) pool index
  int16_t spareWord;
  uint8_t loaded;
  uint8_t required;
  uint8_t frozen;
  uint8_t keepFrozen;
  uint8_t spare[2];
  uint8_t boundsKnown;
  uint8_t forceWholeLoad;
  uint8_t inQuadTree;
  IplLoadContext context;
};

struct IplStoreStats {
  uint32_t placed = 0;   // slot loads completed
  uint32_t removed = 0;  // slot removals
  uint32_t measured = 0;
};

class CIplStoreI {
 public:
  static void Initialise();
  static void Shutdown();
  // Every slot, the kept bytes, the quadtree and the figures gone.
  static void ResetState();

  static int32_t AddIplSlot(const char* name);  // -1 when all slots are taken
  static int32_t FindIplSlot(const char* name);
  static int32_t FindIplSlotByKey(HashID key);
  static const char* GetIplName(int32_t index);  // "" for a bad slot
  static CIplSlot* GetSlot(int32_t index);       // null for a bad or free slot

  // Streaming's converter passes the file's bytes; the store passes none to
  // place a slot from its kept bytes. False while a sliced load goes on, or
  // when there is nothing to load.
  static bool LoadIpl(int32_t index, const uint8_t* data, uint32_t size, bool whole);
  static void RemoveIpl(int32_t index);
  // The bounds reader of the start-up pass: measures a slot once.
  static bool MeasureIpl(int32_t index, const uint8_t* data, uint32_t size);

  static void EnsureIplsAreInMemory(const CVector& position, bool unload);
  static void Update(const CVector& position);
  static void RemoveUnrequiredIpls();
  static void RemoveUnrequiredIplData();
  static void ReloadLoadedIpls();

  // Test and summary figures.
  // The store file: one line a slot in use (its name, area, bounds and
  // state) in "IplStore.txt", written whole. False when it could not be.
  static bool SaveStoreFile();

  static IplStoreStats GetStats();
  static bool IsLocked();
  static void SetLocked(bool locked);
  static uint64_t HashState(uint64_t seed);
};

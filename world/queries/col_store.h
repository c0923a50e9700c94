#pragma once
// The collision store: one slot per streamed collision file (streaming ids
// 22,200 + slot), with the areas that use it, the rectangle its entities
// cover, the model range it defines and a resident copy of its bytes. Once a
// file has been read its bytes stay; its models are built from them and
// dropped again as the player moves, without further reads. Slot 0 is
// "generic" and is never loaded or unloaded here. Main thread only.
#include <cstdint>

#include "app/core/rect.h"
#include "app/core/vector.h"

class CEntity;
struct PtrNode;

constexpr int32_t kColStoreSlots = 500;
constexpr int32_t kColExclusionsMax = 10;
constexpr float kColSlotMargin = 50.0f;
constexpr const char* kColAreasFile = "Coll\\ColAreas.cfg";
constexpr uint32_t kColAreasLineMax = 256;

struct CColSlot {
  uint32_t areaMask[2];  // bit n = area n, low word first
  CRect rect;
  uint32_t nameKey;
  uint8_t* residentData;  // owned, memory tag 24
  uint32_t residentSize;
  int16_t firstModel;  // last < first: range not yet known
  int16_t lastModel;
  uint8_t loaded;
  uint8_t required;
  uint8_t spare[2];
};

// Entities collected from sector lists by rectangle.
struct ColEntityQuery {
  CRect rect;
  uint8_t flags = 0;  // kColQuerySkipSkippable
  bool (*accept)(CEntity* entity, void* user) = nullptr;
  void* user = nullptr;
  CEntity** items = nullptr;  // grown by doubling; the caller frees it (delete[])
  int32_t capacity = 0;
  int32_t count = 0;
};
constexpr uint8_t kColQuerySkipSkippable = 0x80;

struct ColStoreStats {
  uint32_t built = 0;    // slots built from their resident bytes
  uint32_t dropped = 0;  // slots unloaded when no longer wanted
};

class CColStore {
 public:
  static void Initialise();
  static void Shutdown();

  static int32_t AddColSlot(const char* name);  // -1 when the pool is full
  static int32_t FindColSlot(const char* name);
  static bool IsSlotInUse(int32_t slot);
  // Null for a slot out of range or free.
  static const CColSlot* GetSlot(int32_t slot);
  static const char* GetSlotName(int32_t slot);  // "" for a bad slot
  static void AddAreaToSlot(int32_t slot, int32_t area);
  static CRect GetBoundingRect(int32_t slot);
  static void IncludeRect(int32_t slot, const CRect& rect);
  static void IncludeModelIndex(int32_t slot, int32_t modelIndex);
  static int32_t GetFirstModelIndex(int32_t slot);
  static int32_t GetLastModelIndex(int32_t slot);
  static bool IsSlotLoaded(int32_t slot);
  static void SetSlotRequired(int32_t slot, bool value);
  static bool HasResidentData(int32_t slot);
  static bool IsEntityCollisionInSlot(int32_t slot, CEntity* entity);
  // Adds the list's entities not yet met by the current query stamp whose
  // bound rectangle overlaps the query's (edges included) and that the
  // callback accepts.
  static void QueryEntitiesInList(ColEntityQuery& query, PtrNode* list);

  static bool LoadCol(int32_t slot, const uint8_t* buffer, uint32_t size);
  static void RemoveCol(int32_t slot);
  static void LoadCollisionAround(float x, float y, float z);
  static void EnsureCollisionIsInMemory(const CVector& position);
  static void LoadAllCollision();
  static void RemoveAllCollision();
  static void GenerateAllBoundingBoxes();
  static bool IsGenerating();
  // What LoadCollisionAround has done since the last ResetState (Shutdown
  // keeps the figures for the run's summary).
  // The store file: one line a slot in use (its name, rectangle, model
  // range and state) in "ColStore.txt", written whole. False when it could
  // not be.
  static bool SaveStoreFile();

  static ColStoreStats GetStats();

  static void LoadColAreas();
  static void ReadColAreas(const uint8_t* data, uint32_t size);

  // What the collision file reader asks while it reads a slot's file.
  // Before the store has started (or after its reset) the reader is told so
  // in one log line and reads on without it: its notices go nowhere and a
  // reload's model range is the whole table.
  static bool IsReadyForReader(int32_t slot);
  // The slot's model range for a reload; false when the slot has none yet.
  static bool GetReloadModelRange(int32_t slot, int32_t& first, int32_t& last);

  static bool IsCollisionLoadedAt(const CVector& point);
  static bool IsCollisionLoadedAtExcluding(const CVector& point);
  static bool GetSingleAreaAt(const CVector& point, int32_t& area);

  // Every slot and the resident copies gone; the pool not yet made.
  static void ResetState();
  // Slots in use, their loaded bytes and areas, for the run's state hash.
  static uint64_t HashState(uint64_t seed);
};

// False (logged) when the list is full.
bool AddCollisionExclusion(const char* name);
void ClearCollisionExclusions();
int32_t GetCollisionExclusionCount();

#pragma once
// Door state that outlives the door props: the door table keyed by the
// trigger's name key, the peds pushing doors this frame, the doors whose
// collision is switched around the ped and vehicle collision steps, and a
// small cache of door usage points. The doors are prop-anims; anything else
// answers as a door that is neither locked nor open. Also the per-chapter locker table. Both
// tables are saved as fixed-size sections of the save block.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CMatrix;
class CPropAnim;
struct PlayerRailState;
struct RailPlayer;

// Door state bits of the door table.
constexpr uint32_t kDoorStateLocked = 1u << 0;
constexpr uint32_t kDoorStateLockedToPeds = 1u << 1;
constexpr uint32_t kDoorStateOpen = 1u << 2;

constexpr int32_t kDoorTableCapacity = 400;
constexpr int32_t kDoorUserPairCapacity = 30;
constexpr int32_t kDoorListCapacity = 30;
constexpr int32_t kDoorUsagePointCount = 10;
constexpr int32_t kLockerTableCapacity = 75;

// Save sections: byte images, little-endian, exact sizes.
constexpr uint32_t kDoorSaveVersion = 2;
constexpr uint32_t kDoorSaveSize = 3344;
constexpr int32_t kDoorSaveReservedWords = 32;
constexpr uint32_t kLockerSaveVersion = 1;
constexpr uint32_t kLockerSaveSize = 816;
constexpr int32_t kLockerSaveReservedWords = 50;

struct DoorUserPair {
  CEntity* ped = nullptr;   // safe reference
  CEntity* door = nullptr;  // safe reference
  float push = 0.0f;
  uint32_t spare = 0;
};

struct DoorTableEntry {
  uint32_t key = 0;
  uint32_t state = 0;
};

struct DoorUsagePoint {
  CEntity* prop = nullptr;  // safe reference
  uint8_t pointIndex = 0;
  float centreX = 0.0f;
  float centreY = 0.0f;
  float halfLength = 0.0f;
  float corners[8] = {};  // x, y of the four corners
  int32_t lastUseFrame = 0;
};

class CDoorManager {
 public:
  // Door table.
  static bool IsDoorLocked(uint32_t key);
  static bool IsDoorLockedToPeds(uint32_t key);
  static bool IsDoorOpen(uint32_t key);
  static void SetDoorLocked(uint32_t key, bool on);
  static void SetDoorLockedToPeds(uint32_t key, bool on);
  static void SetDoorOpen(uint32_t key, bool on);
  static void GetDoorState(uint32_t key, bool defaultLocked, bool* locked, bool* lockedToPeds,
                           bool* open);
  static void Reset();

  // Door users.
  static bool AddDoorUser(CEntity* ped, CEntity* door);
  static bool IsUserPair(const CEntity* ped, const CEntity* door);
  static void AddSolidDoor(CEntity* door);
  static void AddPassDoor(CEntity* door);
  static void SetSolidDoorsCollidable(bool on);
  static void SetPassDoorsPassable(bool on);
  static void TidyUserLists();
  static void Process();

  // Usage points; `frame` is the current frame number.
  static const DoorUsagePoint* GetUsagePoint(CEntity* prop, int32_t index, int32_t frame);

  // Save section "DoorSaveData": `size` is the room the section has.
  static bool WriteSaveData(uint8_t* section, size_t size);
  static bool ReadSaveData(const uint8_t* section, size_t size);

  // Inspection.
  static int32_t GetDoorCount();
  static const DoorTableEntry* GetDoorEntry(int32_t i);
  static int32_t GetUserPairCount();
  static const DoorUserPair* GetUserPair(int32_t i);
  static int32_t GetSolidCount();
  static CEntity* GetSolidDoor(int32_t i);
  static int32_t GetPassCount();
  static CEntity* GetPassDoor(int32_t i);

  // Forgets everything without touching entities (process-wide reset).
  static void ResetState();
  static uint64_t HashState(uint64_t h);
};

// False only when the ped's objective is an attack whose target lies on the
// ped's own side of the door's forward axis.
bool DoorIsObjectiveTargetBeyond(const CEntity* door, CEntity* ped);

// Which lockers were opened in the current chapter.
class CLockerStates {
 public:
  static void Clear();
  // The locker's opened flag from the table, when its key has an entry.
  static void Apply(uint32_t key, bool* opened);
  // Appends {key, 1} and sets the opened flag when the key is new and the
  // table has room.
  static void MarkOpened(uint32_t key, bool* opened);
  static bool IsOpened(uint32_t key);
  static int32_t GetCount();

  // Save section "SaveData"; `chapter` is the current chapter.
  static bool WriteSaveData(uint8_t* section, size_t size, uint32_t chapter);
  static bool ReadSaveData(const uint8_t* section, size_t size, uint32_t chapter);

  static void ResetState() { Clear(); }
};

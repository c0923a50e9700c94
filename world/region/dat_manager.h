#pragma once
// World data files: text archives of perimeters with their triggers, paths,
// point lists and points of interest, packed in "Dat\Trigger.IMG". The
// manager owns the fixed pools of those records and loads or unloads one
// file at a time; every record keeps the tag of its file and the script that
// was current when it loaded, so a file's records go as a group.
//
// Slot 0 of the trigger, perimeter and point-list pools holds a placeholder
// made at start-up; unloads never take it, so it survives restarts.
#include <cstdint>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/pool.h"

class Archive;
class CPool;

// A chain of pool slots: one entry per slot, the next slot's index, -2 at the
// chain's end, -1 for a slot in no chain.
struct DatLinkArray {
  std::vector<int16_t> next;
  int32_t lastAppended = -1;

  void Create(int32_t capacity) {
    next.assign(static_cast<size_t>(capacity), -1);
    lastAppended = -1;
  }
  int32_t Capacity() const { return static_cast<int32_t>(next.size()); }
  // Puts `slot` at the end of the chain starting at `first` (0xFFFF: empty).
  void Append(uint16_t& first, int32_t slot);
  // Gives every slot of the chain back to `pool`; the chain is left empty.
  void FreeChain(CPool* pool, uint16_t& first);
};

// The id of the script that runs now, which owns what the data files load; -2 when none runs.
int32_t CurrentDatOwner();

class DATManager {
 public:
  static constexpr int32_t kTriggerPoolSize = 800;
  static constexpr int32_t kPerimeterPoolSize = 350;
  static constexpr int32_t kPointListPoolSize = 800;
  static constexpr int32_t kPointPoolSize = 1550;
  static constexpr int32_t kPerimeterPointPoolSize = 2350;
  static constexpr int32_t kLoadedFileCapacity = 100;
  static constexpr int32_t kDirectoryEntries = 415;

  static void Initialise();
  // The index of the file in the loaded-file list; -1 (logged) when the list
  // is full.
  static int32_t LoadDat(const char* fileName, uint8_t tag);
  static void UnloadDat(uint8_t tag);
  static void RemoveAll();
  static void Shutdown();
  static void RefreshAreas();
  static bool IsInitialised();

  static CPool* TriggerPool();
  static CPool* PerimeterPool();
  static CPool* PointListPool();
  static CPool* PointPool();
  static CPool* PerimeterPointPool();
  // The run-time points of interest (20); null before Initialise.
  static CPool* DynamicPOIPool();
  static DatLinkArray& PointLinks();
  static DatLinkArray& PerimeterPointLinks();

  static uint8_t GetCurrentTag();
  static int32_t GetLoadedFileCount();
};

// Back to before Initialise (tests, restart of the process state).
void ResetDatManagerState();

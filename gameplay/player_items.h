#pragma once
// The player's item counts, one per model of the item range, and their
// section of the save block (888 bytes in, 396 long): version 1, size, 80
// counts, 16 reserved words. A save always carries 80 counts; a load keeps as
// many as the range has. Main thread only.
#include <cstdint>

constexpr uint32_t kPlayerItemsSectionVersion = 1;
constexpr uint32_t kPlayerItemsSectionSize = 396;
constexpr int32_t kPlayerItemsSavedCounts = 80;
constexpr int32_t kPlayerItemsReservedWords = 16;
// The most models an item range may span.
constexpr int32_t kPlayerItemsCapacity = 256;
constexpr const char* kPlayerItemsSectionName = "ItemsSaveData";

class CPlayerItems {
 public:
  // The item range: model indices first to last, both included. An empty or
  // reversed range, or one past the capacity, is cut to what fits.
  static void SetItemRange(int32_t firstModel, int32_t lastModel);
  static int32_t FirstItemModel();
  static int32_t ItemRangeCount();
  static bool IsItemModel(int32_t model);
  // 0 outside the range.
  static uint32_t GetCount(int32_t model);
  // Ignored outside the range.
  static void SetCount(int32_t model, uint32_t count);
  // Every count of the range back to 0.
  static void ClearItemCounts();

  // The counting rules scripts, rewards, gifts and pick-ups use. `item` below
  // 80 is a slot; 80 or more is a model, slot 0 when outside the range's 80.
  // Counts keep to 0 and the model's maximum carried; the HUD inventory is
  // told of each change. Returns the new count.
  static int32_t AddItem(int32_t item, int32_t amount, bool notify, bool force);
  static void SetItemCount(int32_t item, int32_t count);
  static int32_t GetItemCount(int32_t item);
  static void RemoveOneItem(int32_t item);
  static bool HasItem(int32_t item);
  // The first owned item's slot whose type is `type`; -1 when none.
  static int32_t FindItemOfType(int32_t type);
  static uint64_t HashState(uint64_t hash);
};

// Writes the whole section (always 80 counts) at `section`.
void WritePlayerItemsSaveSection(uint8_t* section);
// Zeroes the range's counts, then restores them from a sound section; false
// (with one log line) for a section whose header or reserved words are wrong.
bool ReadPlayerItemsSaveSection(const uint8_t* section);

// The range and the counts back to program start.
void ResetPlayerItemsState();

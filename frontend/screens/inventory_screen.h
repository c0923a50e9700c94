#pragma once
// What the player carries: a bar of four groups (weapons, gifts, mission
// objects, collectibles) over a strip of icons; choosing a group lets the
// strip's selection move and shows the item's name and counts.
#include <cstdint>

#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

enum InventoryGroup : int32_t {
  kInventoryWeapons = 0,
  kInventoryGifts = 1,
  kInventoryMissionObjects = 2,
  kInventoryCollectibles = 3,
};
// The most items a group lists.
constexpr int32_t kInventoryItemCapacity = 96;

// One entry of a group's strip.
struct InventoryEntry {
  int32_t model = -1;      // weapons, gifts, mission objects
  int32_t itemIndex = -1;  // gifts, mission objects: the item store's index
  int32_t kind = -1;       // collectibles
};
// The group's entries in order; returns the count (at most `capacity`).
int32_t CollectInventoryEntries(int32_t group, InventoryEntry* out, int32_t capacity);
// A carried item's attribute kind: 1 a carried weapon, 3 a gift.
int32_t InventoryObjectKind(int32_t model);

class FEInventory final : public FrontEndScreen {
 public:
  void Load(Archive& archive) override;
  void Open() override;
  bool Update() override;
  void Render() override;
  // The selected group's entries and count, taken again.
  void Recount();
  // The strip's selection one step left (-1) or right (+1), never past its
  // ends; the strip follows. True when it moved.
  bool StepSelection(int32_t step);

  FESelectionListWindowT<4> categories;
  float displayX = 0.0f, displayY = 0.0f, displayWidth = 0.0f, displayHeight = 0.0f;
  float iconWidth = 0.0f, iconHeight = 0.0f;
  int32_t perRow = 1;
  int32_t rows = 1;
  int32_t selected = 0;
  int32_t itemCount = 0;
  uint8_t firstVisible = 0;
  int32_t mode = 0;  // 0 groups, 1 items
  float leftArrowX = 0.0f, leftArrowY = 0.0f, rightArrowX = 0.0f, rightArrowY = 0.0f;
  float arrowWidth = 0.0f, arrowHeight = 0.0f;
  FEPosInfo noItemsPos;
  FEPosInfo headingPos;
  FETextStyle headingStyle;
  InventoryEntry entries[kInventoryItemCapacity];
};

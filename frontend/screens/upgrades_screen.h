#pragma once
// The upgrades screen's model: the 72 upgrade keys and 11 heading keys, the
// unlock flags worked out from missions and class grades when it opens, and
// the rows of its two categories (fighting moves, class rewards).
#include <cstdint>

#include "app/core/name_hash.h"
#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

constexpr int32_t kUpgradeHeadingCount = 11;
constexpr int32_t kUpgradeRowCapacity = 64;

enum UpgradeCategory : int32_t { kUpgradeFighting = 0, kUpgradeClasses = 1 };

// The upgrade's text key; "INVALID" outside the table.
const char* GetUpgradeName(int32_t index);
// -1 for a name outside the table (or null).
int32_t FindUpgrade(const char* name);
// Null outside the 11 headings.
const char* GetUpgradeHeadingName(int32_t heading);

// Fighting missions complete plus the gym grade thresholds passed, 0..11.
int32_t CountFightingUpgrades();
// Sets flags 0..10 and 22..66 from the missions and the class grades; the
// others keep their loaded values.
void ComputeUpgradeFlags();

class FEUpgrades final : public FrontEndScreen {
 public:
  class CUpgradeItem final : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    uint8_t kind = 0;  // 0 heading, 1 entry
    HashID text = 0;   // the heading's or upgrade's key, or "LOCKED"
    const FEUpgrades* owner = nullptr;
  };

  FEUpgrades();
  ~FEUpgrades() override;
  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  // The rows of the bar's category, the first selectable one selected.
  void RebuildRows();

  FETextStyle headingStyle;
  FETextStyle dataStyle;
  int32_t headingAt[kUpgradeHeadingCount];
  FESelectionListWindowT<2> categories;
  FEScrollingSelectionListWindowT<kUpgradeRowCapacity> list;
  CUpgradeItem* rows = nullptr;  // only while open
  int32_t rowCount = 0;
};
using CUpgradeItem = FEUpgrades::CUpgradeItem;

// Builds the category's rows from each heading's upgrade position (from the
// layout); returns the row count. *selection is the first selectable row.
int32_t BuildUpgradeRows(int32_t category, const int32_t headingAt[kUpgradeHeadingCount],
                         CUpgradeItem* rows, int32_t capacity, int32_t* selection);

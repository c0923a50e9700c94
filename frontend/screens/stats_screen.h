#pragma once
// The statistics: a bar of the table's categories and, under it, the chosen
// category's sub-headings and values in one scrolling column.
#include <cstdint>
#include <memory>

#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

constexpr int32_t kStatsCategoryCapacity = 12;
constexpr int32_t kStatsRowCapacity = 165;
// The statistic shown only to a player with a pad's sticks.
constexpr int32_t kStatsPadOnlyStat = 49;

class FEStats final : public FrontEndScreen {
 public:
  class CStatItem final : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    const FEStats* screen = nullptr;
    int32_t entry = -1;  // the statistics table's entry
    char value[32] = {};
  };

  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  // The rows of the selected category, from the table.
  void BuildRows();

  FETextStyle headingStyle;
  FETextStyle statStyle;
  FESelectionListWindowT<kStatsCategoryCapacity> categories;
  int32_t categoryEntries[kStatsCategoryCapacity] = {};
  FEScrollingSelectionListWindowT<kStatsRowCapacity> list;
  std::unique_ptr<CStatItem[]> rows;
  int32_t rowCount = 0;
};

// Whether the pad-only statistic is shown: the primary pad is an XInput pad,
// or the active map's stick entries hold joystick codes.
bool StatsShowPadStatistic();

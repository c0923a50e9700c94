#pragma once
// The two list controls menu screens embed: a short row or column of text
// keys with a highlighted entry and paging arrows, and a clipped, smoothly
// scrolling column of drawable rows. Both read their geometry from the
// screen's section of the front-end layout file and draw in the 640 x 480
// virtual screen. The size templates only add the inline entry array.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/text_archive.h"
#include "frontend/font.h"
#include "frontend/front_end_layout.h"

enum FESelectionListOrientation : int32_t { kListHorizontal = 0, kListVertical = 1 };
enum FESeparatorType : int32_t { kSeparatorColon = 0, kSeparatorZelkoCrest = 1 };

class FESelectionListWindow {
 public:
  // Stores the buffer and its capacity; every other field clear, the item
  // style left-justified, size 3, colour 2, italic.
  FESelectionListWindow(HashID* items, uint8_t capacity);
  virtual ~FESelectionListWindow() = default;
  FESelectionListWindow(const FESelectionListWindow&) = delete;
  FESelectionListWindow& operator=(const FESelectionListWindow&) = delete;

  // A missing key leaves the value as it was.
  void Load(Archive& archive);
  // Every key read as the prefix followed by the key.
  void LoadWithPrefix(Archive& archive, const char* prefix);
  void Clear();
  void ResetSelection();
  // The new item's index; -1 (nothing stored) when the list is full.
  int AddItem(HashID key);
  int AddItemByName(const char* name);
  void SelectNext();
  void SelectPrevious();
  void SetSelected(int index);
  int GetSelected() const { return selected; }
  // 0 outside the list.
  HashID GetItemKey(int index) const;
  int GetCount() const { return count; }
  // Where a horizontal row starts (its centre less half its width); a
  // vertical list starts at its position.
  void GetStartPosition(float* x, float* y) const;
  void Render();

  FEPosInfo position;
  int32_t orientation = kListHorizontal;
  FETextStyle itemStyle;
  int32_t highlightedColour = 0;
  int32_t greyedColour = 0;
  FEPosInfo upOrLeftArrow;
  FEPosInfo downOrRightArrow;
  float arrowWidth = 0.0f;
  float arrowHeight = 0.0f;
  int8_t numItemsDisplayed = 0;
  float separatorSpace = 0.0f;
  int32_t separatorType = kSeparatorColon;
  HashID* items = nullptr;
  int8_t selected = 0;
  uint8_t capacity = 0;
  uint8_t count = 0;
  uint8_t firstVisible = 0;
  uint8_t emphasised = 0;  // only the start menu's list
  uint8_t greyed = 0;      // the screen's list is not the live one

 private:
  void LoadKeys(Archive& archive, const char* prefix);
  // The visible items' widths with the separators between them.
  float TotalWidth(float separatorWidth) const;
};

template <int N>
class FESelectionListWindowT : public FESelectionListWindow {
  static_assert(N > 0 && N < 128, "the selection is a signed byte");

 public:
  FESelectionListWindowT() : FESelectionListWindow(entries_, N) {}

 private:
  HashID entries_[N] = {};
};

class FEScrollingSelectionListWindow {
 public:
  // The base of every drawable row.
  class CItem {
   public:
    virtual ~CItem() = default;
    // The row drawn at x within width; only top and bottom matter here.
    virtual void GetExtent(TextBox* rect, float x, float width) = 0;
    virtual void Draw(float x, float y, float width, float windowHeight, bool selected) = 0;
    uint8_t selectable = 1;
  };

  FEScrollingSelectionListWindow(CItem** items, int capacity);
  virtual ~FEScrollingSelectionListWindow() = default;
  FEScrollingSelectionListWindow(const FEScrollingSelectionListWindow&) = delete;
  FEScrollingSelectionListWindow& operator=(const FEScrollingSelectionListWindow&) = delete;

  // The entry at an index; null outside the items added.
  virtual CItem* GetItem(int index);
  virtual const CItem* GetItem(int index) const;

  void Load(Archive& archive);
  void Reset();
  void ResetScroll();
  // The window does not own the item. False (nothing added) when full or null.
  bool AddItem(CItem* item);
  // The new selection, -1 when no item is selectable.
  int SelectNext();
  int SelectPrevious();
  // Each frame the player holds down or up: true while there is room to
  // scroll further that way.
  bool ScrollDown();
  bool ScrollUp();
  void Render(float dx, float dy, bool forceFirstItem);

  // Sum of the row heights plus 99, measured when unknown.
  void MeasureContent();
  void UpdateScroll();
  void ScrollToSelection();
  // The lowest offset: the window's height less the content's.
  float ScrollLimit() const { return listHeight - contentHeight; }
  int GetSelected() const { return selected; }
  int GetCount() const { return count; }

  int32_t count = 0;
  int32_t selectableCount = 0;
  int32_t selected = -1;
  float listX = 0.0f, listY = 0.0f, listWidth = 0.0f, listHeight = 0.0f;
  FEPosInfo upArrow;
  FEPosInfo downArrow;
  float arrowWidth = 0.0f;
  float arrowHeight = 0.0f;
  float contentHeight = -1.0f;
  float lastUpdateMs = 0.0f;
  uint8_t jumpActive = 0;
  float offset = 0.0f;  // never positive: 0 shows the top
  float jumpStart = 0.0f;
  float jumpTarget = 0.0f;
  float jumpProgress = 0.0f;
  float scrollThreshold = 0.0f;
  float velocity = 0.0f;  // -1..1, negative towards the top
  uint8_t scrollInputHeld = 0;

 private:
  float RowHeight(int index);
  float ElapsedMs() const;
  // The factor on held scrolling: 7 while the wheel drives that direction.
  float WheelFactor(int padButton, int wheelCode) const;
  CItem** items_ = nullptr;
  int capacity_ = 0;
};

template <int N>
class FEScrollingSelectionListWindowT : public FEScrollingSelectionListWindow {
 public:
  FEScrollingSelectionListWindowT() : FEScrollingSelectionListWindow(entries_, N) {}

 private:
  CItem* entries_[N] = {};
};

// The pad steps the screens share. Back leaves the open screen, with the
// navigation sound; true when it did.
bool LeaveScreenOnBack();
// Right and left, when their repeat is due, move a category bar; true when
// its selection changed (the repeat then starts again).
bool StepCategoryBar(FESelectionListWindow& bar);
// Up and down held scroll the list, with the navigation sound while it moves.
void ScrollListByPad(FEScrollingSelectionListWindow& list);

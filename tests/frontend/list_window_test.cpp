/*
 * Tests two kinds of menu list: a fixed-capacity selection list whose items are hash keys, and a
 * scrolling window whose rows measure and draw themselves. The selection tests fill a list, set
 * its start fields, take one step or one render and compare the resulting index, key or icon
 * requests. The scrolling tests run on the global game clock: a frame moves the clock, passes the
 * held input to the window and then renders, after which offset and velocity are read. As clock
 * and game state are global, the fixture sets both before each test.
 */
#include "frontend/list_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "services/hud_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/text_archive_writer.h"

namespace {

// Game time starts at zero, so the milliseconds a test adds are the whole clock.
class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CPreferences::SetDefaults();
    CFrameTimer::m_gameTimeMs = 0;
  }
  void TearDown() override { ResetAllGameState(); }
};

// Remembers which button icons the lists ask for.
struct IconLog : HudService {
  // Kept in the order of the requests, so a comparison checks the order as well as the set of
  // icons.
  std::vector<int> buttons;
  // Returns null: the request alone is what the tests check, so no texture has to exist.
  const NiTexture* ButtonIcon(int32_t button) override {
    buttons.push_back(button);
    return nullptr;
  }
};

// `shown` is the window size and `startFirst` the index at its top before the step; `selected` and
// `first` are the values expected after it.
struct SelectionCase {
  const char* name;
  int count, shown, startSelected, startFirst;
  bool forward;
  int selected, first;
};

class SelectionStepTest : public ListWindowTest,
                          public ::testing::WithParamInterface<SelectionCase> {};

// Example: with 5 items, 3 shown and first 0, the window covers 0 to 2. Stepping from 2 selects 3,
// which lies outside, so first becomes 3 - 3 + 1 = 1 and the new selection is the bottom row.
TEST_P(SelectionStepTest, MovesTheSelectionAndTheFirstVisibleIndex) {
  const SelectionCase& c = GetParam();
  FESelectionListWindowT<8> list;
  list.numItemsDisplayed = int8_t(c.shown);
  for (int i = 0; i < c.count; ++i) list.AddItem(HashID(100 + i));
  list.SetSelected(c.startSelected);
  // Written after SetSelected, so the case's own value is in force when the step runs.
  list.firstVisible = uint8_t(c.startFirst);
  if (c.forward)
    list.SelectNext();
  else
    list.SelectPrevious();
  EXPECT_EQ(list.GetSelected(), c.selected);
  EXPECT_EQ(list.firstVisible, c.first);
}

// Wrapping back in a list of 5 with 3 shown selects 4 and puts first at 5 - 3 = 2. With 2 items
// the same sum would give -1, so the short list checks that first stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionStepTest,
    ::testing::Values(SelectionCase{"ForwardPastTheWindowPages", 5, 3, 2, 0, true, 3, 1},
                      SelectionCase{"ForwardInsideTheWindowStays", 5, 3, 1, 0, true, 2, 0},
                      SelectionCase{"ForwardFromTheLastWrapsToTheTop", 5, 3, 4, 2, true, 0, 0},
                      SelectionCase{"BackFromTheFirstWrapsToTheEnd", 5, 3, 0, 0, false, 4, 2},
                      SelectionCase{"BackAboveTheWindowPages", 5, 3, 1, 1, false, 0, 0},
                      SelectionCase{"ShortListWrapsBackWithFirstAtZero", 2, 3, 0, 0, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding returns the new item's index, or -1 once the list is full. The refused third item leaves
// no trace: its index still reads as key 0.
TEST_F(ListWindowTest, AListTakesNoMoreThanItsCapacityAndClearsBackToTheStart) {
  FESelectionListWindowT<2> list;
  EXPECT_EQ(list.AddItemByName("FEO_AUD"), 0);
  EXPECT_EQ(list.AddItemByName("FEO_DIS"), 1);
  EXPECT_EQ(list.AddItemByName("FEO_MSC"), -1);
  EXPECT_EQ(list.GetItemKey(1), ComputeNameHash("FEO_DIS"));
  EXPECT_EQ(list.GetItemKey(2), 0u);
  // Selection and `greyed` are made non-zero first, so the zeros after Clear show a real reset.
  list.SetSelected(1);
  list.greyed = 1;
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetSelected(), 0);
  EXPECT_EQ(list.greyed, 0);
}

// Each key is the prefix followed by the setting's own name, so one archive can describe several
// lists. A setting whose key is absent keeps the value it had from construction.
TEST_F(ListWindowTest, LoadReadsThePrefixedKeysAndKeepsWhatIsMissing) {
  TextArchiveWriter w;
  w.String("TitleSelListPosInfo", "CENTRE 10 -20")
      .String("TitleSelListOrientation", "VERTICAL")
      .String("TitleItemHighlightedColour", "Yellow")
      .Float("TitleArrowWidth", 16.0f)
      .Int("TitleNumItemsDisplayed", 3)
      .String("TitleSeparatorType", "ZelkoCrest");
  TextFileArchive archive(w.Text().data(), uint32_t(w.Text().size()));
  FESelectionListWindowT<3> list;
  list.LoadWithPrefix(archive, "Title");
  EXPECT_FLOAT_EQ(list.position.x, 10.0f);
  EXPECT_FLOAT_EQ(list.position.y, -20.0f);
  EXPECT_EQ(list.orientation, kListVertical);
  EXPECT_EQ(list.highlightedColour, kFeYellow);
  EXPECT_FLOAT_EQ(list.arrowWidth, 16.0f);
  // No TitleArrowHeight was written, so this is the untouched value.
  EXPECT_FLOAT_EQ(list.arrowHeight, 0.0f);
  EXPECT_EQ(list.numItemsDisplayed, 3);
  EXPECT_EQ(list.separatorType, kSeparatorZelkoCrest);
  // The item style stays as constructed.
  EXPECT_EQ(list.itemStyle.size, 3);
  EXPECT_EQ(list.itemStyle.colour, kFeGreyedOut);
  EXPECT_EQ(list.itemStyle.flags[0], 1);
}

// `icons` holds the expected button numbers in the order they are requested.
struct ArrowCase {
  const char* name;
  int orientation, first;
  std::vector<int> icons;
};

class SelectionArrowTest : public ListWindowTest,
                           public ::testing::WithParamInterface<ArrowCase> {};

// With 5 items and 3 shown, first runs from 0 to 2. At 0 only the forward arrow is asked for, at 1
// both, and at 2 only the backward one, since 2 + 3 reaches the end. Orientation picks the pair: 2
// and 3 when vertical, 0 and 1 when horizontal.
TEST_P(SelectionArrowTest, ArrowsShowOnlyWhereThereIsMore) {
  IconLog icons;
  // Declared after the log it points to, so it is destroyed first.
  ScopedService<HudService> hud{&icons};
  FESelectionListWindowT<5> list;
  list.orientation = GetParam().orientation;
  list.numItemsDisplayed = 3;
  for (int i = 0; i < 5; ++i) list.AddItem(HashID(1 + i));
  list.firstVisible = uint8_t(GetParam().first);
  list.Render();
  EXPECT_EQ(icons.buttons, GetParam().icons);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionArrowTest,
    ::testing::Values(ArrowCase{"VerticalAtTheTop", kListVertical, 0, {3}},
                      ArrowCase{"VerticalInTheMiddle", kListVertical, 1, {2, 3}},
                      ArrowCase{"VerticalAtTheEnd", kListVertical, 2, {2}},
                      ArrowCase{"HorizontalAtTheStart", kListHorizontal, 0, {1}},
                      ArrowCase{"HorizontalAtTheEnd", kListHorizontal, 2, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A row of a fixed height that notes where it was drawn.
struct Row : FEScrollingSelectionListWindow::CItem {
  explicit Row(float h, bool canSelect = true) : height(h) { selectable = canSelect ? 1 : 0; }
  // Measures from zero whatever position is passed in, so bottom minus top is the row height. The
  // left and right sides are not set.
  void GetExtent(TextBox* rect, float, float) override {
    rect->top = 0.0f;
    rect->bottom = height;
  }
  // Adds one entry per call, so an empty `drawnAt` means the row was never drawn.
  void Draw(float, float y, float, float, bool isSelected) override {
    drawnAt.push_back(y);
    if (isSelected) ++selectedDraws;
  }
  float height;
  std::vector<float> drawnAt;
  int selectedDraws = 0;
};

class ScrollingTest : public ListWindowTest {
 protected:
  // The window is given pointers into `rows`, so the space is reserved and all rows are built
  // before the first is added; a vector that grew later would move them. For the same reason call
  // this once per test.
  void Fill(int n, float height) {
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) rows.emplace_back(height);
    for (Row& r : rows) window.AddItem(&r);
  }
  // One frame of `ms` with the scroll input held (+1 down, -1 up) or not.
  void Frame(uint32_t ms, int hold) {
    // The clock moves before the input and the render, so both see the new time.
    CFrameTimer::m_gameTimeMs += ms;
    if (hold > 0) window.ScrollDown();
    if (hold < 0) window.ScrollUp();
    window.Render(0.0f, 0.0f, false);
  }
  FEScrollingSelectionListWindowT<32> window;
  std::vector<Row> rows;
};

// Three rows of 20 plus 99 make 159. The limit is the window height less the content, 100 - 159 =
// -59, the lowest offset allowed.
TEST_F(ScrollingTest, ContentHeightIsTheRowsPlusNinetyNine) {
  window.listHeight = 100.0f;
  Fill(3, 20.0f);
  window.MeasureContent();
  EXPECT_FLOAT_EQ(window.contentHeight, 159.0f);
  EXPECT_FLOAT_EQ(window.ScrollLimit(), -59.0f);
}

// Offset goes negative as the content moves up, while velocity is positive for scrolling down.
// Fifty frames of 20 ms make the second of holding, and 25 more make the half second in which the
// speed must die away.
TEST_F(ScrollingTest, HoldingDownForASecondReachesFullSpeedAndReleaseStopsWithinHalfOne) {
  window.listHeight = 100.0f;
  Fill(30, 20.0f);
  Frame(20, 0);
  for (int i = 0; i < 50; ++i) Frame(20, +1);
  EXPECT_NEAR(window.velocity, 1.0f, 1e-4f);
  EXPECT_LT(window.offset, 0.0f);
  for (int i = 0; i < 25; ++i) Frame(20, 0);
  EXPECT_LE(std::fabs(window.velocity), 0.00001f);
  const float stopped = window.offset;
  // One more idle frame must not move the content: the leftover speed has to count as standing
  // still.
  Frame(20, 0);
  EXPECT_FLOAT_EQ(window.offset, stopped);
  // Held up long enough, it comes back to the top and no further.
  for (int i = 0; i < 400; ++i) Frame(20, -1);
  EXPECT_FLOAT_EQ(window.offset, 0.0f);
  EXPECT_FALSE(window.ScrollUp());
}

// Five rows give 5 * 20 + 99 = 199, less than the 400 available, so there is no range to scroll
// and ScrollDown reports false.
TEST_F(ScrollingTest, ContentThatFitsNeitherScrollsNorShowsArrows) {
  IconLog icons;
  ScopedService<HudService> hud{&icons};
  window.listHeight = 400.0f;
  Fill(5, 20.0f);
  Frame(20, 0);
  for (int i = 0; i < 30; ++i) Frame(20, +1);
  EXPECT_FLOAT_EQ(window.offset, 0.0f);
  EXPECT_FALSE(window.ScrollDown());
  EXPECT_TRUE(icons.buttons.empty());
}

TEST_F(ScrollingTest, ARowBelowTheBandScrollsUpByItsOvershootOverTwoHundredMs) {
  window.listY = 50.0f;
  window.listHeight = 100.0f;
  window.scrollThreshold = 0.1f;  // bands at 60 and 140
  Fill(10, 20.0f);
  Frame(20, 0);
  // Rows 0-3 end at 130; row 4 ends at 150, 10 past the bottom band.
  for (int i = 0; i < 4; ++i) window.SelectNext();
  EXPECT_EQ(window.GetSelected(), 4);
  EXPECT_TRUE(window.jumpActive);
  EXPECT_FLOAT_EQ(window.jumpTarget, -10.0f);
  // 100 ms is part way through the jump, so only bounds are checked. Another 120 ms makes 220,
  // past the 200 ms, and the offset must land exactly on the target.
  Frame(100, 0);
  EXPECT_GT(window.offset, -10.0f);
  EXPECT_LT(window.offset, 0.0f);
  Frame(120, 0);
  EXPECT_FALSE(window.jumpActive);
  EXPECT_FLOAT_EQ(window.offset, -10.0f);
  // From the top row backwards to the last: never below the limit.
  while (window.GetSelected() != 0) window.SelectPrevious();
  EXPECT_FLOAT_EQ(window.jumpTarget, 0.0f);
  Frame(300, 0);
  window.scrollThreshold = 1.5f;  // every row is past the bands
  // Wraps from row 0 to row 9. The limit is 100 - (10 * 20 + 99) = -199, and the target is held
  // there however far the row lies past its band.
  window.SelectPrevious();
  EXPECT_EQ(window.GetSelected(), 9);
  EXPECT_FLOAT_EQ(window.jumpTarget, window.ScrollLimit());
}

// A row must fit completely: row 2 would span 40 to 60 in a window of 50 and is left out. With the
// offset at -5, row 0 sticks out at the top and is drawn only because the last argument of Render
// forces it.
TEST_F(ScrollingTest, RowsOutsideTheWindowAreNotDrawnUnlessTheFirstIsForced) {
  window.listY = 0.0f;
  window.listHeight = 50.0f;
  Fill(4, 20.0f);
  window.Render(0.0f, 0.0f, false);
  EXPECT_EQ(rows[0].drawnAt, std::vector<float>{0.0f});
  EXPECT_EQ(rows[1].drawnAt, std::vector<float>{20.0f});
  EXPECT_TRUE(rows[2].drawnAt.empty());
  EXPECT_EQ(rows[0].selectedDraws, 1);
  window.offset = -5.0f;
  window.Render(0.0f, 0.0f, true);
  EXPECT_EQ(rows[0].drawnAt.size(), 2u);
  EXPECT_FLOAT_EQ(rows[1].drawnAt.back(), 15.0f);
}

// Adding rows puts the selection on the first selectable one, here index 1. Steps go 1, 3 and
// round to 1 again, passing over 0 and 2. With no selectable row the selection is -1, and both
// steps return that instead of searching forever.
TEST_F(ScrollingTest, UnselectableRowsAreSkippedAndNoneSelectableRefusesToMove) {
  Row a(10.0f, false), b(10.0f), c(10.0f, false), d(10.0f);
  for (Row* r : {&a, &b, &c, &d}) window.AddItem(r);
  EXPECT_EQ(window.GetSelected(), 1);
  EXPECT_EQ(window.SelectNext(), 3);
  EXPECT_EQ(window.SelectNext(), 1);
  EXPECT_EQ(window.SelectPrevious(), 3);
  window.Reset();
  Row e(10.0f, false);
  window.AddItem(&e);
  EXPECT_EQ(window.SelectNext(), -1);
  EXPECT_EQ(window.SelectPrevious(), -1);
  EXPECT_EQ(window.GetSelected(), -1);
}

// AddItem reports a refusal with false and leaves the count alone; asking for an index past the
// count gives null.
TEST_F(ScrollingTest, AFullWindowRefusesMoreRows) {
  FEScrollingSelectionListWindowT<2> small;
  Row a(1.0f), b(1.0f), c(1.0f);
  EXPECT_TRUE(small.AddItem(&a));
  EXPECT_TRUE(small.AddItem(&b));
  EXPECT_FALSE(small.AddItem(&c));
  EXPECT_FALSE(small.AddItem(nullptr));
  EXPECT_EQ(small.GetCount(), 2);
  EXPECT_EQ(small.GetItem(2), nullptr);
}

}  // namespace

// The UI manager: units and pixels, the font by screen size, hotkeys, the
// focus walk over groups and their title buttons, and the split of a mouse
// drag between the UI and navigation. Rectangles worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ui/ni_ui_group.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "tests/engine/app/ui/ui_test_scene.h"

namespace in = plat::input;

namespace {

// ---------------------------------------------------------------- units

struct UnitCase {
  const char* name;
  NiUIRect ui;
  NiUIPixelRect pixels;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class UIUnits : public UIScene, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UIUnits, UIRectanglesBecomePixelsAndBack) {
  Start(640, 480);
  const UnitCase& c = GetParam();
  const NiUIRect s = manager_->UIToScreen(c.ui);
  // The UI rectangle is the whole screen: screen units equal UI units.
  EXPECT_FLOAT_EQ(s.left, c.ui.left);
  EXPECT_FLOAT_EQ(s.bottom, c.ui.bottom);
  const NiUIPixelRect p = manager_->UIToPixels(c.ui);
  EXPECT_EQ(p.left, c.pixels.left);
  EXPECT_EQ(p.right, c.pixels.right);
  EXPECT_EQ(p.top, c.pixels.top);
  EXPECT_EQ(p.bottom, c.pixels.bottom);
  float w = 0, h = 0;
  manager_->PixelsToUI(float(p.right - p.left), float(p.bottom - p.top), w, h);
  EXPECT_NEAR(w, c.ui.right - c.ui.left, 1.0f / 640);
  EXPECT_NEAR(h, c.ui.bottom - c.ui.top, 1.0f / 480);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, UIUnits,
    ::testing::Values(UnitCase{"Whole", {0, 1, 0, 1}, {0, 640, 0, 480}},
                      UnitCase{"Quarter", {0.25f, 0.5f, 0.25f, 0.5f}, {160, 320, 120, 240}},
                      // The bottom is 1 - (1 - 0.2) = 0.19999999 of 480: 95.99999, a
                      // whole pixel lost to float rounding only, so kept.
                      UnitCase{"FloatNoise", {0.3f, 0.5f, 0.1f, 0.2f}, {192, 320, 48, 96}},
                      UnitCase{"Truncated", {0.3f, 0.5f, 0.1f, 0.2011f}, {192, 320, 48, 96}},
                      UnitCase{"Empty", {0.5f, 0.5f, 0.5f, 0.5f}, {320, 320, 240, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIScene, TheScreenHeightChoosesTheFont) {
  // The demo fonts' cells: low 12, medium 16, high 24.
  const struct {
    uint32_t w, h, cell;
  } cases[] = {{800, 600, 12}, {1024, 768, 16}, {1280, 1024, 24}};
  for (const auto& c : cases) {
    Start(c.w, c.h);
    ASSERT_TRUE(manager_->GetFont());
    EXPECT_EQ(manager_->GetFont()->GetCharHeight(), c.cell) << c.h;
    EXPECT_FLOAT_EQ(manager_->GetCharacterHeight(), float(c.cell) / float(c.h)) << c.h;
    NiUIManager::Shutdown();
    input_ = nullptr;
    renderer_ = nullptr;
    plat::SetDataRoot(dataRootBefore_);
  }
}

TEST_F(UIScene, InitializeRefusesAMappedInputSystemAndAMissingSkin) {
  Start(640, 480);
  EXPECT_FALSE(manager_->Initialize(nullptr, "UISkinFull.dds", nullptr));
  EXPECT_FALSE(manager_->Initialize(input_, nullptr, nullptr));
  EXPECT_FALSE(manager_->Initialize(input_, "missing.dds", nullptr));
  NiUIManager::Create();  // one exists: nothing new
  EXPECT_EQ(NiUIManager::Get(), manager_);
}

// ---------------------------------------------------------------- hotkeys

struct Counter {
  std::vector<uint8_t> seen;
  void Take(uint8_t flags) { seen.push_back(flags); }
};

TEST_F(UIScene, AKeyAndModifierAreBoundOnce) {
  Start(640, 480);
  Counter a, b;
  NiUIMemberSlot1<Counter, uint8_t> slotA(&a, &Counter::Take), slotB(&b, &Counter::Take);
  EXPECT_TRUE(manager_->AddKeyboardHotkey(44, &slotA, 7, 0));
  EXPECT_FALSE(manager_->AddKeyboardHotkey(44, &slotB, 7, 0));
  EXPECT_TRUE(manager_->AddKeyboardHotkey(44, &slotB, 7, 1));
  // A slot not on the record leaves it; the connected one removes it.
  EXPECT_EQ(manager_->RemoveKeyboardHotkey(44, &slotB, 0),
            manager_->RemoveKeyboardHotkey(44, &slotB, 0));
  in::SetKey(44, true);
  Frame();
  Frame();
  in::SetKey(44, false);
  Frame();
  EXPECT_EQ(a.seen, (std::vector<uint8_t>{3, 1, 4}));
  EXPECT_TRUE(b.seen.empty());
  EXPECT_GE(manager_->RemoveKeyboardHotkey(44, &slotA, 0), 0);
  EXPECT_LT(manager_->RemoveKeyboardHotkey(44, &slotA, 0), 0);
  // No gamepad here: its bindings are refused.
  EXPECT_FALSE(manager_->AddGamepadHotkey(3, &slotA, 7, 0));
  EXPECT_FALSE(manager_->AddGamepadStick(0, &slotA));
}

// ---------------------------------------------------------------- focus walk

// A group of the given title; expanded ones get a label (refusing focus)
// and an image button (taking it).
NiUIGroup* MakeGroup(NiUIManager* manager, float y, bool expanded, NiUIImageButton** button) {
  auto* group = new NiUIGroup("G", 0.05f, expanded);
  group->SetOffset(0.0f, y);
  group->SetSize(0.4f, 0.2f);
  group->AddChild(new NiUILabel("l", NiColorA{0, 0, 0, 1}, NiColorA{1, 1, 1, 1}));
  *button = new NiUIImageButton;
  group->AddChild(*button);
  manager->AddGroup(group);
  return group;
}

TEST_F(UIScene, TabWalksTheGroupsAndTheirTitleButtons) {
  Start(640, 480);
  NiUIImageButton *buttonA, *buttonB;
  NiUIGroup* a = MakeGroup(manager_, 0.1f, true, &buttonA);
  NiUIGroup* b = MakeGroup(manager_, 0.5f, false, &buttonB);
  ASSERT_EQ(manager_->GetGroup(0), a);
  ASSERT_EQ(manager_->GetGroup(1), b);
  // The first group added took the focus: its title button.
  EXPECT_EQ(manager_->GetFocusedGroupIndex(), 0);
  EXPECT_EQ(a->GetFocusedChildIndex(), NiUIGroup::kTitleButton);
  EXPECT_EQ(b->GetFocusedChildIndex(), NiUIGroup::kNoFocus);
  // (focused group, its focused child) after each Tab.
  const std::vector<std::pair<int32_t, int32_t>> walk = {{0, 1}, {1, -1}, {0, -1}, {0, 1}};
  for (size_t i = 0; i < walk.size(); ++i) {
    in::SetKey(15, true);
    Frame();
    in::SetKey(15, false);
    Frame();
    const int32_t g = manager_->GetFocusedGroupIndex();
    EXPECT_EQ(g, walk[i].first) << i;
    ASSERT_GE(g, 0);
    EXPECT_EQ(manager_->GetGroup(uint32_t(g))->GetFocusedChildIndex(), walk[i].second) << i;
  }
  EXPECT_TRUE(buttonA->IsFocused());
  // Ctrl+Tab walks back: past A's label to its title button, B's title
  // button, then into A again from its last child.
  const std::vector<std::pair<int32_t, int32_t>> back = {{0, -1}, {1, -1}, {0, 1}};
  in::SetKey(29, true);  // left Ctrl
  for (size_t i = 0; i < back.size(); ++i) {
    in::SetKey(15, true);
    Frame();
    in::SetKey(15, false);
    Frame();
    const int32_t g = manager_->GetFocusedGroupIndex();
    EXPECT_EQ(g, back[i].first) << i;
    ASSERT_GE(g, 0);
    EXPECT_EQ(manager_->GetGroup(uint32_t(g))->GetFocusedChildIndex(), back[i].second) << i;
  }
  in::SetKey(29, false);
  Frame();
}

TEST_F(UIScene, GroupsAreKeptTopToBottomThenLeftToRight) {
  Start(640, 480);
  const float places[][2] = {{0.0f, 0.5f}, {0.3f, 0.1f}, {0.1f, 0.1f}};
  std::vector<NiUIGroup*> made;
  for (const auto& p : places) {
    auto* g = new NiUIGroup("G", 0.05f, true);
    g->SetOffset(p[0], p[1]);
    manager_->AddGroup(g);
    manager_->AddGroup(g);  // a second add changes nothing
    made.push_back(g);
  }
  ASSERT_EQ(manager_->GetGroupCount(), 3u);
  EXPECT_EQ(manager_->GetGroup(0), made[2]);
  EXPECT_EQ(manager_->GetGroup(1), made[1]);
  EXPECT_EQ(manager_->GetGroup(2), made[0]);
  // The focused index stays where it was: the first place.
  EXPECT_EQ(manager_->GetFocusedGroupIndex(), 0);
  EXPECT_EQ(manager_->SetFocusedGroup(2), made[0]);
  EXPECT_EQ(manager_->SetFocusedGroup(7), nullptr);
  EXPECT_EQ(manager_->GetFocusedGroupIndex(), -1);
}

TEST_F(UIScene, TabWithBothCtrlKeysMatchesNeitherBinding) {
  Start(640, 480);
  NiUIImageButton* button;
  MakeGroup(manager_, 0.1f, true, &button);
  NiUIGroup* group = manager_->GetGroup(0);
  in::SetKey(29, true);
  in::SetKey(0x9D, true);  // right Ctrl
  Frame();
  in::SetKey(15, true);
  Frame();
  EXPECT_EQ(group->GetFocusedChildIndex(), NiUIGroup::kTitleButton);
}

class RefusingGroup : public NiUIGroup {
 public:
  RefusingGroup() : NiUIGroup("R", 0.05f, true) {}
  bool FocusNextChild() override { return false; }
};

TEST_F(UIScene, WhenNoGroupTakesTheFocusNoneIsFocused) {
  Start(640, 480);
  for (int i = 0; i < 3; ++i) manager_->AddGroup(new RefusingGroup);
  manager_->FocusNext(0);
  EXPECT_EQ(manager_->GetFocusedGroupIndex(), -1);
}

class RecordingGroup : public NiUIGroup {
 public:
  RecordingGroup() : NiUIGroup("R", 0.05f, true) {}
  void Activate(uint8_t flags) override { seen.push_back(flags); }
  std::vector<uint8_t> seen;
};

TEST_F(UIScene, PadButtonNineActivatesTheFocusedGroupPressHeldReleased) {
  Start(640, 480, 0, true);
  EXPECT_TRUE(manager_->HasGamepad());
  auto* group = new RecordingGroup;
  manager_->AddGroup(group);
  plat::input::GamepadState down;
  down.buttons = 0x1000;  // the platform's bottom face button: pad button 9
  in::SetGamepadState(0, down);
  Frame();
  Frame();
  Frame();
  in::SetGamepadState(0, plat::input::GamepadState{});
  Frame();
  EXPECT_EQ(group->seen, (std::vector<uint8_t>{3, 1, 1, 4}));
  // Hidden, the UI activates nothing.
  manager_->SetVisible(false);
  in::SetGamepadState(0, down);
  Frame();
  EXPECT_EQ(group->seen.size(), 4u);
}

// ---------------------------------------------------------------- the mouse

int32_t g_cursorX = 0, g_cursorY = 0;
bool TestCursor(NiRefObject*, int32_t& x, int32_t& y) {
  x = g_cursorX;
  y = g_cursorY;
  return true;
}

class UIMouse : public UIScene {
 protected:
  void StartWithGroup() {
    Start(640, 480);
    NiUIManager::SetCursorPositionFunction(&TestCursor);
    NiPointer<NiRefObject> cursor = new NiUIHotkey;  // any object stands for the cursor
    ASSERT_TRUE(manager_->Initialize(input_, "UISkinFull.dds", cursor));
    group_ = new NiUIGroup("Output Log", 0.1f, true);
    group_->SetOffset(0.0f, 0.0f);
    group_->SetSize(0.5f, 0.5f);
    manager_->AddGroup(group_);
    manager_->PrepareRenderGroups();
    group_->UpdateLayout();
    ASSERT_TRUE(manager_->AddMouseDragSlot(&dragSlot_));
    EXPECT_FALSE(manager_->AddMouseDragSlot(&dragSlot_));
  }
  void Move(int32_t x, int32_t y) {
    g_cursorX = x;
    g_cursorY = y;
  }
  NiUIGroup* group_ = nullptr;
  Counter drag_;
  NiUIMemberSlot1<Counter, uint8_t> dragSlot_{&drag_, &Counter::Take};
};

TEST_F(UIMouse, APressOutsideEveryGroupDragsTheNavigationToTheEnd) {
  StartWithGroup();
  Move(600, 400);
  in::SetMouseButton(0, true);
  Frame();
  Move(10, 10);  // over the group now: the drag stays with navigation
  Frame();
  Frame();
  in::SetMouseButton(0, false);
  Frame();
  EXPECT_EQ(drag_.seen, (std::vector<uint8_t>{3, 1, 1, 4}));
  EXPECT_FALSE(manager_->DragGoesToNavigation());
  EXPECT_TRUE(manager_->IsInputEnabled());
  EXPECT_TRUE(group_->IsExpanded());
}

TEST_F(UIMouse, APressOnTheTitleButtonCollapsesAndExpandsTheGroup) {
  StartWithGroup();
  // The button sits at the right of the title bar: 0.9 to 1.0 of the inner width.
  const NiUIPixelRect b = group_->GetTitleButton()->GetPixelRect();
  Move((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  Frame();
  EXPECT_TRUE(manager_->IsCursorOverGroup());
  EXPECT_EQ(group_->GetFocusedChildIndex(), NiUIGroup::kTitleButton);
  in::SetMouseButton(0, true);
  Frame();
  in::SetMouseButton(0, false);
  Frame();
  EXPECT_TRUE(drag_.seen.empty());
  EXPECT_FALSE(group_->IsExpanded());
  // Collapsed, the group is as high as its title.
  EXPECT_EQ(group_->GetPixelRect().bottom, int32_t(0.1f * 480));
  in::SetMouseButton(0, true);
  Frame();
  in::SetMouseButton(0, false);
  Frame();
  EXPECT_TRUE(group_->IsExpanded());
  EXPECT_EQ(group_->GetPixelRect().bottom, 240);
}

TEST_F(UIMouse, AHiddenUIPassesNoClickToItsGroups) {
  StartWithGroup();
  manager_->SetVisible(false);
  const NiUIPixelRect b = group_->GetTitleButton()->GetPixelRect();
  Move((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  Frame();  // the hover test runs after the buttons: a frame over it first
  in::SetMouseButton(0, true);
  Frame();
  in::SetMouseButton(0, false);
  Frame();
  EXPECT_TRUE(group_->IsExpanded());
  EXPECT_TRUE(drag_.seen.empty());
  // A release while hidden leaves input off.
  EXPECT_FALSE(manager_->IsInputEnabled());
}

TEST_F(UIScene, TheRenderClickDrawsEveryGroupOnlyWhileVisible) {
  Start(640, 480);
  auto* group = new NiUIGroup("G", 0.1f, true);
  group->SetSize(0.5f, 0.5f);
  manager_->AddGroup(group);
  manager_->PrepareRenderGroups();
  group->UpdateLayout();
  auto* headless = static_cast<NiHeadlessRenderer*>(renderer_.Get());
  NiUIManagerRenderClickPtr click = new NiUIManagerRenderClick;
  EXPECT_STREQ(click->GetClassRecord()->GetName(), "NiUIManagerRenderClick");
  headless->ResetDrawCount();
  click->PerformRendering(1);
  EXPECT_EQ(headless->GetDrawCount(), 1u);
  EXPECT_EQ(click->GetNumObjectsDrawn(), 1u);
  manager_->SetVisible(false);
  click->PerformRendering(2);
  EXPECT_EQ(headless->GetDrawCount(), 1u);
}

}  // namespace

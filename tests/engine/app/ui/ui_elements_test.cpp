// UI elements on the demo skin: the nine-part frame, pictures fitted and
// inset, a label's wrapping, clipping and alignment, visibility passed down
// and geometry written only when something changes. Worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ui/ni_ui_group.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "tests/engine/app/ui/ui_test_scene.h"

namespace {

// ---------------------------------------------------------------- the frame

// (x, y, width, height) of a polygon, and its texture (left, top, right, bottom).
struct Part {
  float x, y, w, h, tl, tt, tr, tb;
};

TEST_F(UIScene, TheGroupFrameIsNinePartsOfTheSkinPicture) {
  Start(640, 480);
  auto* group = new NiUIGroup("G", 0.1f, true);
  group->SetSize(0.5f, 0.5f);
  manager_->AddGroup(group);
  manager_->PrepareRenderGroups();
  group->UpdateLayout();
  NiScreenElements* geometry = group->GetScreenGeometry();
  ASSERT_TRUE(geometry);
  EXPECT_EQ(group->GetFirstPolygon(), 0);
  // Nine for the frame, one for the title button, one for the title label.
  EXPECT_EQ(geometry->GetScreenData()->GetPolygonCount(), 11);
  // UI_GROUP is the 32 x 32 cell at (128, 128) of the 256-texel skin with an
  // 8-texel frame: 8 / 640 = 0.0125 and 8 / 480 = 1 / 60 of the screen.
  const float a = 0.0125f, b = 1.0f / 60.0f;
  const float T0 = 0.5f, I0 = 0.53125f, I1 = 0.59375f, T1 = 0.625f;
  const Part parts[9] = {
      {0, 0, a, b, T0, T0, I0, I0},
      {a, 0, 0.5f - 2 * a, b, I0, T0, I1, I0},
      {0.5f - a, 0, a, b, I1, T0, T1, I0},
      {0, b, a, 0.5f - 2 * b, T0, I0, I0, I1},
      {a, b, 0.5f - 2 * a, 0.5f - 2 * b, I0, I0, I1, I1},
      {0.5f - a, b, a, 0.5f - 2 * b, I1, I0, T1, I1},
      {0, 0.5f - b, a, b, T0, I1, I0, T1},
      {a, 0.5f - b, 0.5f - 2 * a, b, I0, I1, I1, T1},
      {0.5f - a, 0.5f - b, a, b, I1, I1, T1, T1},
  };
  const NiScreenElementsData* data = geometry->GetScreenData();
  for (int p = 0; p < 9; ++p) {
    const NiPoint3* v = data->GetPolygonVertices(p);
    const NiPoint2* t = data->GetPolygonTextures(p, 0);
    ASSERT_TRUE(v && t) << p;
    EXPECT_NEAR(v[0].x, parts[p].x, 1e-6) << p;
    EXPECT_NEAR(v[0].y, parts[p].y, 1e-6) << p;
    EXPECT_NEAR(v[2].x - v[0].x, parts[p].w, 1e-6) << p;
    EXPECT_NEAR(v[2].y - v[0].y, parts[p].h, 1e-6) << p;
    EXPECT_FLOAT_EQ(t[0].x, parts[p].tl) << p;
    EXPECT_FLOAT_EQ(t[0].y, parts[p].tt) << p;
    EXPECT_FLOAT_EQ(t[2].x, parts[p].tr) << p;
    EXPECT_FLOAT_EQ(t[2].y, parts[p].tb) << p;
    EXPECT_FLOAT_EQ(data->GetPolygonColors(p)[0].a, 1.0f) << p;
  }
  // The title bar inside the frame: the label 0.9 of the inner width, the
  // button the rest, both as high as the title less the frame twice.
  float x, y;
  group->GetTitleButton()->GetOffset(x, y);
  EXPECT_NEAR(x, a + 0.9f * (0.5f - 2 * a), 1e-6);
  EXPECT_NEAR(y, b, 1e-6);
  EXPECT_NEAR(group->GetTitleLabel()->GetHeight(), 0.1f - 2 * b, 1e-6);
  // Hidden, all nine collapse to nothing.
  group->SetVisible(false);
  for (int p = 0; p < 9; ++p) {
    const NiPoint3* v = data->GetPolygonVertices(p);
    EXPECT_EQ(v[2].x - v[0].x, 0.0f) << p;
  }
}

TEST_F(UIScene, APictureIsFittedKeepingItsShapeAndAFrameInsetToTheCentre) {
  Start(640, 480);
  // The demo pictures are 32 x 32 texels, one texel a pixel.
  const struct {
    float w, h, left, top;  // the rectangle, and the picture's inset from it
  } fits[] = {{64, 16, 24, 0}, {64, 64, 16, 16}, {32, 32, 0, 0}};
  for (const auto& f : fits) {
    const NiUIRect r = Pixels(100, 100, f.w, f.h);
    const NiUIRect got = FitPicture(NiUISkin::UI_LABEL, r);
    EXPECT_NEAR(got.left * 640, 100 + f.left, 1e-3) << f.w;
    EXPECT_NEAR(got.right * 640, 100 + f.w - f.left, 1e-3) << f.w;
    EXPECT_NEAR(got.top * 480, 100 + f.top, 1e-3) << f.w;
    EXPECT_NEAR(got.bottom * 480, 100 + f.h - f.top, 1e-3) << f.w;
  }
  // Borders of 8 pixels: 40 wide leaves 24; 10 wide leaves nothing, at the centre.
  const NiUIRect wide = InsetByBorders(Pixels(100, 100, 40, 40), NiUISkin::UI_GROUP);
  EXPECT_NEAR(wide.left * 640, 108, 1e-3);
  EXPECT_NEAR(wide.right * 640, 132, 1e-3);
  const NiUIRect narrow = InsetByBorders(Pixels(100, 100, 10, 40), NiUISkin::UI_GROUP);
  EXPECT_NEAR(narrow.left * 640, 105, 1e-3);
  EXPECT_NEAR(narrow.right * 640, 105, 1e-3);
  EXPECT_NEAR(narrow.top * 480, 108, 1e-3);
}

// ---------------------------------------------------------------- labels

struct WrapCase {
  const char* name;
  float width, height;  // pixels
  const char* text;
  const char* shown;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class LabelWrap : public UIScene, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LabelWrap, TextIsWrappedThenClipped) {
  // Every glyph 10 pixels wide and 16 high.
  Start(512, 512, 10);
  const WrapCase& c = GetParam();
  NiUILabelPtr label = new NiUILabel(c.text, NiColorA{0, 0, 0, 1}, NiColorA{1, 1, 1, 1});
  label->SetSize(c.width / 512, c.height / 512);
  label->UpdateLayout();
  ASSERT_TRUE(label->GetFontString());
  EXPECT_STREQ(label->GetFontString()->GetText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LabelWrap,
    ::testing::Values(
        // The running width reaches 100 at the tenth character: the last blank breaks.
        WrapCase{"AtTheLastBlank", 100, 160, "abc def ghi", "abc def\nghi"},
        WrapCase{"BeforeTheOverflowingCharacter", 100, 160, "abcdefghijkl", "abcdefghi\njkl"},
        WrapCase{"ExactFitIsKept", 100, 160, "abcdefghij", "abcdefghij"},
        WrapCase{"LinesWrapEachAlone", 100, 160, "abcdefghijkl\nab", "abcdefghi\njkl\nab"},
        WrapCase{"TabsAreFourBlanks", 100, 160, "a\tb", "a    b"},
        WrapCase{"TabsWrapAsBlanks", 100, 160, "abc\tdefgh", "abc   \ndefgh"},
        WrapCase{"AGlyphWiderThanTheLabelGoes", 8, 160, "ab", ""},
        WrapCase{"LinesPastTheBottomAreDropped", 100, 32, "abc def ghi jkl mno",
                 "abc def\nghi jkl"},
        WrapCase{"TooShortForOneLine", 100, 8, "abc", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlignCase {
  const char* name;
  uint8_t vertical, horizontal;
  int32_t x, y;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class LabelAlign : public UIScene, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LabelAlign, TheTextSitsInItsRectangle) {
  Start(512, 512, 10);
  const AlignCase& c = GetParam();
  NiUILabelPtr label = new NiUILabel("abc", NiColorA{0, 0, 0, 1}, NiColorA{1, 1, 1, 1});
  label->SetOffset(64.0f / 512, 32.0f / 512);
  label->SetSize(200.0f / 512, 64.0f / 512);
  label->m_ucVerticalAlignment = c.vertical;
  label->m_ucHorizontalAlignment = c.horizontal;
  label->UpdateLayout();
  // "abc" is 30 x 16 in a 200 x 64 rectangle at (64, 32).
  EXPECT_EQ(label->GetFontString()->GetX(), c.x);
  EXPECT_EQ(label->GetFontString()->GetY(), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LabelAlign,
    ::testing::Values(AlignCase{"TopLeft", NiUILabel::TOP, NiUILabel::LEFT, 64, 32},
                      AlignCase{"TopRight", NiUILabel::TOP, NiUILabel::RIGHT, 234, 32},
                      AlignCase{"TopCentre", NiUILabel::TOP, NiUILabel::HORIZ_CENTER, 149, 32},
                      AlignCase{"BottomLeft", NiUILabel::BOTTOM, NiUILabel::LEFT, 64, 80},
                      AlignCase{"CentreCentre", NiUILabel::VERT_CENTER, NiUILabel::HORIZ_CENTER,
                                149, 56}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- visibility

struct Journal {
  std::vector<std::string>* lines;
  std::string name;
  void Hidden() { lines->push_back(name); }
};

TEST_F(UIScene, HidingAGroupHidesEveryElementInnermostFirst) {
  Start(640, 480);
  auto* group = new NiUIGroup("G", 0.1f, true);
  NiUILabelPtr label = new NiUILabel("l", NiColorA{0, 0, 0, 1}, NiColorA{1, 1, 1, 1});
  group->AddChild(label);
  std::vector<std::string> order;
  Journal journals[4] = {
      {&order, "label"}, {&order, "button"}, {&order, "title"}, {&order, "group"}};
  NiUIBaseElement* elements[4] = {label, group->GetTitleButton(), group->GetTitleLabel(), group};
  std::vector<std::unique_ptr<NiUIMemberSlot0<Journal>>> slots;
  for (int i = 0; i < 4; ++i) {
    slots.push_back(std::make_unique<NiUIMemberSlot0<Journal>>(&journals[i], &Journal::Hidden));
    elements[i]->HiddenSignal().Connect(slots.back().get());
  }
  manager_->AddGroup(group);
  group->SetVisible(false);
  EXPECT_EQ(order, (std::vector<std::string>{"label", "button", "title", "group"}));
  EXPECT_FALSE(label->IsVisible());
}

TEST_F(UIScene, GeometryIsWrittenOnlyWhenAnElementChanges) {
  Start(640, 480);
  auto* group = new NiUIGroup("Output Log", 0.1f, true);
  group->SetSize(0.5f, 0.5f);
  NiUILabelPtr label = new NiUILabel("one", NiColorA{0, 0, 0, 1}, NiColorA{1, 1, 1, 1});
  label->SetOffset(0.05f, 0.15f);
  label->SetSize(0.4f, 0.2f);
  group->AddChild(label);
  manager_->AddGroup(group);
  manager_->PrepareRenderGroups();
  group->UpdateLayout();
  const uint64_t laidOut = GetUIPolygonWriteCount();
  NiUIManagerRenderClickPtr click = new NiUIManagerRenderClick;
  for (int i = 0; i < 10; ++i) {
    Frame();
    click->PerformRendering(uint32_t(i));
  }
  EXPECT_EQ(GetUIPolygonWriteCount(), laidOut);
  ASSERT_TRUE(label->GetFontString());
  const uint32_t fills = label->GetFontString()->GetFillCount();
  // New text changes the glyphs, not the quads.
  label->m_kText = "two";
  label->LayoutContents();
  click->PerformRendering(11);
  click->PerformRendering(12);
  EXPECT_EQ(GetUIPolygonWriteCount(), laidOut);
  EXPECT_EQ(label->GetFontString()->GetFillCount(), fills + 1);
  // Collapsing rewrites the frame and hides the label's quad.
  group->SetExpanded(false);
  EXPECT_GT(GetUIPolygonWriteCount(), laidOut);
  EXPECT_FALSE(label->IsVisible());
}

TEST_F(UIScene, AnImageButtonTogglesOnAPressAndShowsItsPicture) {
  Start(640, 480);
  auto* group = new NiUIGroup("G", 0.1f, false);
  group->SetSize(0.5f, 0.5f);
  manager_->AddGroup(group);
  manager_->PrepareRenderGroups();
  group->UpdateLayout();
  NiUIImageButton* button = group->GetTitleButton();
  EXPECT_FALSE(button->GetState());
  button->Activate(NiUIInputFlag::kHeld);
  EXPECT_FALSE(group->IsExpanded());
  // The group focused puts the focus, and the highlight, on its title button.
  group->SetFocus(true);
  EXPECT_EQ(button->GetHighlighted(), 1);
  group->Activate(NiUIInputFlag::kPressed | NiUIInputFlag::kHeld);
  EXPECT_TRUE(button->GetState());
  EXPECT_TRUE(group->IsExpanded());
  // Shown as UI_MIN_HIGH (39): cell (7 x 32, 4 x 32) of the skin.
  const NiPoint2* t =
      group->GetScreenGeometry()->GetScreenData()->GetPolygonTextures(button->GetFirstPolygon(), 0);
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t[0].x, 224.0f / 256);
  EXPECT_FLOAT_EQ(t[0].y, 128.0f / 256);
}

}  // namespace

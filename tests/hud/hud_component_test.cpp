/*
 * Exercises the HUD component base through a counting subclass, and the kind table through the
 * factory. The tests show, draw, lock and hide a component using the base's own calls, then read
 * its public fields and the subclass's counters to see which hooks ran. Drawing depends on
 * process-wide state (the frame clock, the language, the 2D scale and the font's global scale), so
 * the fixture resets that state before each test and again after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/font.h"
#include "hud/hud_component.h"
#include "hud/hud_radar.h"
#include "tests/support/case_names.h"

namespace {

// Counts what the base calls.
class Probe final : public HUDComponent {
 public:
  void Render() override {
    ++renders;
    // Sampled inside Render because Draw restores the scale before it returns; a test reading it
    // afterwards would only see the restored value.
    scaleSeen = CTextFont::GetGlobalScale();
  }
  void Open() override { ++opens; }
  void Close() override { ++closes; }
  int renders = 0, opens = 0, closes = 0;
  float scaleSeen = 0.0f;
};

class HudComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CPreferences::SetDefaults();
  }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(HudComponentTest, TheKindTableNamesEveryKindAndTheFactoryMakesIt) {
  struct Row {
    int kind;
    const char* name;
  };
  // Taken straight from the kind table.
  const Row golden[] = {{0, "Detention"},    {1, "BigText_ForScript"},
                        {9, "Generic_Text"}, {19, "Tattoo"},
                        {22, "Dodgeball"},   {36, "Social_Burn"},
                        {41, "2DSigns"},     {42, "Text"},
                        {43, "Screen_Fade"}, {47, "Tasks"},
                        {48, "INVALID"},     {-1, "INVALID"}};
  // 48 is one past the last kind and -1 lies below the first. Both give the string "INVALID", not
  // null, so callers can print any result.
  for (const Row& r : golden) EXPECT_STREQ(GetHUDComponentKindName(r.kind), r.name) << r.kind;
  std::set<std::string> names;
  // The radar has a type number of its own; a class none of them is has another.
  const TypeId radar = HUDRadar::GetRadarTypeId();
  static TypeIdSlot foreignSlot;
  const TypeId foreign = foreignSlot.Get();
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    HUDComponent* c = CreateHUDComponent(kind);
    ASSERT_NE(c, nullptr) << kind;
    EXPECT_TRUE(c->IsA(HUDComponent::GetTypeId()));
    EXPECT_FALSE(c->IsA(foreign));
    EXPECT_EQ(c->IsA(radar), kind == kHudRadar) << kind;
    EXPECT_EQ(c->drawMode, 1);
    EXPECT_FLOAT_EQ(c->scale, 1.0f);
    names.insert(GetHUDComponentKindName(kind));
    // The factory hands ownership to the caller, who deletes through the base pointer.
    delete c;
  }
  // The set drops duplicates, so 48 entries from 48 kinds means no two kinds share a name.
  EXPECT_EQ(names.size(), 48u);
  EXPECT_EQ(CreateHUDComponent(48), nullptr);
  EXPECT_EQ(CreateHUDComponent(-1), nullptr);
}

TEST_F(HudComponentTest, ShowWithValueSkipsOneFrameWithoutOpening) {
  Probe p;
  p.ShowWithValue(0);
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.opens, 0);
  p.Draw();
  EXPECT_EQ(p.renders, 0);
  // The skipped frame itself moves the mode from 0 to 1, which is why the next Draw renders
  // without another call.
  EXPECT_EQ(p.drawMode, 1);
  p.Draw();
  EXPECT_EQ(p.renders, 1);
  p.ShowWithValue(5);  // no such mode: nothing drawn
  p.Draw();
  EXPECT_EQ(p.renders, 1);
}

TEST_F(HudComponentTest, SetVisibleOpensAndClosesOnChangesOnly) {
  Probe p;
  p.SetVisible(true);
  EXPECT_EQ(p.opens, 1);
  p.flashing = true;
  p.drawMode = 2;
  // Showing a visible component again does not call Open, yet it still puts drawMode back from 2
  // to 1. A flash already running is left alone.
  p.SetVisible(true);
  EXPECT_EQ(p.opens, 1);
  EXPECT_EQ(p.closes, 0);
  EXPECT_EQ(p.drawMode, 1);
  EXPECT_TRUE(p.flashing);
  p.SetVisible(false);
  EXPECT_EQ(p.closes, 1);
  EXPECT_FALSE(p.flashing);
  p.locked = true;
  p.flashStart = 7;
  // The component is already hidden here, so Reset clears the lock and the flash start without a
  // second Close.
  p.Reset();
  EXPECT_FALSE(p.locked);
  EXPECT_EQ(p.flashStart, 0u);
  EXPECT_EQ(p.closes, 1);
}

struct FlashCase {
  const char* name;
  uint32_t sinceStart;
  bool drawn;
  bool stillFlashing;
};
// One sample for each quarter of the second, then its end. With quarters of 250 ms, 300 falls in
// the second one (250 to 499) and is drawn, while 600 falls in the third and is not. At 1000 the
// component is drawn and the flag is cleared in the same Draw.
const FlashCase kFlash[] = {
    {"first_quarter_hidden", 100, false, true}, {"second_quarter_shown", 300, true, true},
    {"third_quarter_hidden", 600, false, true}, {"fourth_quarter_shown", 900, true, true},
    {"over_after_a_second", 1000, true, false},
};
class HudFlashTest : public HudComponentTest, public ::testing::WithParamInterface<FlashCase> {};
TEST_P(HudFlashTest, AFlashBlinksForOneSecond) {
  Probe p;
  p.SetVisible(true);
  p.flashing = true;
  p.flashStart = 5000;
  // Starting at 5000 instead of 0 shows that elapsed time counts, not the clock itself: the first
  // case draws at 5100, which is 100 ms into the flash.
  CFrameTimer::m_gameTimeMs = 5000 + GetParam().sinceStart;
  p.Draw();
  EXPECT_EQ(p.renders, GetParam().drawn ? 1 : 0);
  EXPECT_EQ(p.flashing, GetParam().stillFlashing);
}
INSTANTIATE_TEST_SUITE_P(Phases, HudFlashTest, ::testing::ValuesIn(kFlash), CaseName());

TEST_F(HudComponentTest, JapaneseDrawsAtNinetyPercentAndPutsTheScaleBack) {
  CPreferences::s_record.textLanguage = kLanguageJapanese;
  CTextFont::SetGlobalScale(1.0f);
  Probe p;
  p.SetVisible(true);
  p.Draw();
  EXPECT_FLOAT_EQ(p.scaleSeen, 0.9f);
  EXPECT_FLOAT_EQ(CTextFont::GetGlobalScale(), 1.0f);
  // A locked component does not render, and this path must leave the global scale at 1.0 as well.
  p.locked = true;
  p.Draw();
  EXPECT_FLOAT_EQ(CTextFont::GetGlobalScale(), 1.0f);
  EXPECT_EQ(p.renders, 1);
}

TEST_F(HudComponentTest, AnchorsPlacePointsAndRectangles) {
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  CPreferences::s_scale2D[kScale2DY] = 1.0f;
  Probe p;
  p.SetAnchors("Right", "Bottom");
  EXPECT_EQ(p.anchorH, kHudAnchorRight);
  EXPECT_EQ(p.anchorV, kHudAnchorBottom);
  // Offsets are scaled, then added to the anchored edge: x is 639 - 40 * 0.75 = 609 and y is 479 -
  // 20 * 1.0 = 459.
  const HUDPoint pt = p.ConvertPoint(-40.0f, -20.0f);
  EXPECT_FLOAT_EQ(pt.x, 639.0f - 30.0f);
  EXPECT_FLOAT_EQ(pt.y, 459.0f);
  HUDRect r = p.ConvertRect(-10.0f, -5.0f, 100.0f, 50.0f);
  EXPECT_FLOAT_EQ(r.width, 75.0f);
  // A right anchor places the rectangle's right edge, so the scaled width comes off too: 639 - 7.5
  // - 75 = 556.5.
  EXPECT_FLOAT_EQ(r.left, 639.0f - 7.5f - 75.0f);
  EXPECT_FLOAT_EQ(r.top, 479.0f - 5.0f - 50.0f);
  p.SetAnchors("Center", "Center");
  r = p.ConvertRect(0.0f, 0.0f, 100.0f, 50.0f);
  // A centre anchor takes off half the scaled size: 320 - 75 / 2 = 282.5.
  EXPECT_FLOAT_EQ(r.left, 320.0f - 37.5f);
  EXPECT_FLOAT_EQ(r.top, 240.0f - 25.0f);
  // Names are exact: an unknown one leaves the rectangle off screen.
  p.SetAnchors("left", "Middle");
  EXPECT_EQ(p.anchorH, -1);
  EXPECT_EQ(p.anchorV, -1);
  // A point with an unknown anchor is still scaled, measured from zero: 10 * 0.75 = 7.5. Only
  // rectangles get the far-away values.
  EXPECT_FLOAT_EQ(p.ConvertPoint(10.0f, 10.0f).x, 7.5f);
  r = p.ConvertRect(0.0f, 0.0f, 10.0f, 10.0f);
  EXPECT_FLOAT_EQ(r.left, 1000000.0f);
  EXPECT_FLOAT_EQ(r.top, -1000000.0f);
  EXPECT_EQ(HUDComponent::GetJustificationIndex("Center"), 2);
  EXPECT_EQ(HUDComponent::GetJustificationIndex("Full"), 3);
  EXPECT_EQ(HUDComponent::GetJustificationIndex("Centre"), -1);
}

TEST_F(HudComponentTest, TextJustifyFollowsTheHorizontalAnchor) {
  Probe p;
  p.SetAnchors("Right", "Top");
  // With a right anchor the argument becomes the right wrap edge as well as setting the
  // justification.
  p.ApplyTextJustify(120);
  EXPECT_EQ(CTextFont::State().justify, kJustifyRight);
  EXPECT_FLOAT_EQ(CTextFont::State().wrapRightX, 120.0f);
  p.SetAnchors("Center", "Top");
  p.ApplyTextJustify(0);
  EXPECT_EQ(CTextFont::State().justify, kJustifyCentre);
}

}  // namespace

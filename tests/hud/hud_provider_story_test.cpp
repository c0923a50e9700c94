// The HUD's answers to the story: a dialogue line's subtitle and its end,
// the track text, the title, the fade, the mission icons and the tagging
// measure the parametric track reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "camera/camera_manager.h"
#include "frontend/message_lines.h"
#include "hud/hud_provider.h"
#include "hud/hud_radar.h"
#include "hud/hud_tagging_meter.h"
#include "tests/hud/hud_fixture.h"

namespace {

class HudStoryTest : public hudfixture::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // Set after the base set-up, which restores the default preferences and would overwrite it.
    CPreferences::s_record.subtitles = 1;
  }
  HudProvider hud;
};

TEST_F(HudStoryTest, ADialogueLinesSubtitleKeepsItsBoxAndGoesWhenTheBoxIsHidden) {
  // The four numbers reach the message line's area in this order; the first and last are checked
  // below.
  const int32_t box[4] = {70, 350, 540, 93};
  const float textAt[2] = {0.8f, 1.0f};
  const uint8_t rgba[4] = {225, 225, 225, 90};
  hud.ShowSubtitle("HELLO", 2000, box, textAt, rgba);
  const CMessageLine& line = CMessageLines::Line();
  EXPECT_EQ(line.area[0], 70);
  EXPECT_EQ(line.area[3], 93);
  EXPECT_EQ(line.duration, 2000u);
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"Hi");

  hud.HideSubtitleBox();
  // The first frame's glyphs are still recorded and would hide whether the next frame draws
  // anything.
  ClearInterimDrawList();
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty()) << "the ended line's subtitle is gone at once";
  EXPECT_FALSE(CMessageLines::IsShowing());

  // The duration is unsigned, so -5 has to become 0 before it is stored; converted directly, it
  // would wrap to a huge number of milliseconds.
  hud.ShowSubtitle("WORD", -5, box, textAt, rgba);
  EXPECT_EQ(CMessageLines::Line().duration, 0u) << "a negative length lasts until replaced";
  hud.ShowSubtitle(nullptr, 2000, box, textAt, rgba);
  EXPECT_STREQ(CMessageLines::Line().key, "WORD") << "no key, no change";
}

struct TrackTextCase {
  bool style2, right;
  int16_t justify;
  uint8_t flags;
};

TEST_F(HudStoryTest, TrackTextIsRedInSizeFourWithItsStyleAndSide) {
  // The two switches act separately: style2 decides the proportional flag and right decides the
  // justification. Each case turns on one of them.
  const TrackTextCase cases[] = {
      {true, false, kJustifyLeft, kTextProportional},
      {false, true, kJustifyRight, 0},
  };
  for (const TrackTextCase& c : cases) {
    ClearInterimDrawList();
    // Font 9 is not among the loaded fonts, so the state keeps font 0.
    hud.DrawTrackText("HELLO", 9, 100, 200, c.style2, c.right);
    const TextState& s = CTextFont::State();
    EXPECT_EQ(s.colour, (CColourRGBA{200, 0, 0, 255}));
    EXPECT_EQ(s.justify, c.justify);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.font, 0) << "a font that is not there is not chosen";
    // DrawTrackText only queues the text; glyphs are recorded when the queue is drawn.
    CTextFont::DrawQueuedText();
    // Searches for the text instead of comparing the whole string, since the shadow pass records
    // the same characters again.
    EXPECT_NE(Drawn().find(u"Hi"), std::u16string::npos) << "the key's text, with its shadow";
  }
}

TEST_F(HudStoryTest, TheFadeAmountIsTheCamerasFadeWithinAByte) {
  // NaN fails every ordered comparison, so a range check can let it through. It has to come out as
  // 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float cases[][2] = {
      {-5.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, {300.0f, 255.0f}, {nan, 0.0f}};
  for (const auto& c : cases) {
    TheCamera.fadeAlpha = c[0];
    EXPECT_EQ(hud.FadeAmount(), c[1]) << c[0];
  }
}

TEST_F(HudStoryTest, AMissionTitleIsTheTextLayersTitle) {
  hud.ShowMissionTitle("HELLO", 5.0f, 2.0f);
  EXPECT_EQ(CTextFont::GetTitleTimeLeft(), 5.0f);
}

TEST_F(HudStoryTest, AMissionsIconIsThatOfTheBlipTaggedWithIt) {
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  ASSERT_NE(radar, nullptr);
  const BlipHandle other = radar->AddBlipForCoord(4, CVector(1, 2, 3), 0, 1, 8, false);
  // The fifth argument is the icon that MissionRadarIcon returns: 12 for this blip and 8 for the
  // other. Both share the first argument, so the tag alone tells them apart.
  const BlipHandle mine = radar->AddBlipForCoord(4, CVector(4, 5, 6), 0, 1, 12, false);
  radar->SetBlipTag(other, 3);
  radar->SetBlipTag(mine, 7);
  EXPECT_EQ(hud.MissionRadarIcon(7), 12);
  EXPECT_EQ(hud.MissionRadarIcon(3), 8);
  EXPECT_EQ(hud.MissionRadarIcon(5), -1);
  // This blip never gets a tag, and asking for mission 0 must not match it.
  radar->AddBlipForCoord(4, CVector(7, 8, 9), 0, 1, 20, false);
  EXPECT_EQ(hud.MissionRadarIcon(0), -1) << "an untagged blip belongs to no mission";
  EXPECT_EQ(hud.MissionRadarIcon(-1), -1);
  // Once the blip is removed its tag no longer matches, so the mission goes back to having no
  // icon.
  radar->RemoveBlip(mine);
  EXPECT_EQ(hud.MissionRadarIcon(7), -1);
}

TEST_F(HudStoryTest, TheTaggingMeasureIsThePaintedShareNowAndAsTheLastFrameBegan) {
  float now = -1.0f, before = -1.0f;
  EXPECT_FALSE(hud.TaggingDrawingMeasure(&now, &before)) << "no tag is drawn";
  auto& meter = *HUDManager::Get<HUDTaggingMeter>(kHudTaggingMeter);
  meter.position = {320.0f, 240.0f};
  meter.SetVisible(true);
  meter.StartTag(0);
  // The first Render happens before anything is painted, which fixes the earlier measure at 0.
  meter.Render();
  meter.stroke = 1;
  // Progress is set by hand after the frame, so the current share moves while the earlier one
  // still holds the value from when the last frame began.
  meter.progress = 0.5f;
  const float share = meter.GetTagProgress();
  ASSERT_GT(share, 0.0f);
  ASSERT_TRUE(hud.TaggingDrawingMeasure(&now, &before));
  EXPECT_EQ(now, share);
  EXPECT_EQ(before, 0.0f);
  // The next Render takes the current share as its starting value, so the earlier measure catches
  // up.
  meter.Render();
  ASSERT_TRUE(hud.TaggingDrawingMeasure(&now, &before));
  EXPECT_EQ(before, share);
  // A missing output pointer makes the call fail even while a tag is being drawn.
  EXPECT_FALSE(hud.TaggingDrawingMeasure(nullptr, &before));
}

}  // namespace

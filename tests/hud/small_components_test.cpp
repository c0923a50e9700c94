/*
 * Exercises three small HUD pieces: a thrown newspaper, the monitor overlay and the struggle
 * button. The paper and the button are local objects with fields set by hand, while the monitor
 * mostly comes from HUDManager, because showing it also changes other components. SetVisible
 * drives the monitor and button checks: showing takes up textures and a lock, and hiding has to
 * give them back or reset the fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "hud/hud_small_components.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

class SmallComponentsTest : public hudfixture::HudTest {};

TEST_F(SmallComponentsTest, APaperThrowLandsAndAFlightThatCannotMoveEndsAtOnce) {
  HUDNewspaper paper;
  EXPECT_EQ(paper.maxPapers, 10);
  EXPECT_EQ(paper.delivered, 0);
  paper.paper = {0.0f, 100.0f, 20.0f, 20.0f};
  paper.delivery = {100.0f, 100.0f, 40.0f, 40.0f};
  paper.flightX = 0.0f;
  paper.flightSpeed = 30;
  paper.spin = 200;
  paper.throwing = true;
  int frames = 0;
  // The limit of 100 turns a flight that never lands into a failed count instead of an endless
  // loop.
  while (paper.throwing && frames < 100) {
    paper.Render();
    ++frames;
  }
  EXPECT_EQ(frames, 5) << "four steps of 30 pass 100, the fifth lands";
  EXPECT_EQ(paper.angle, 0.0f);
  // Without speed the paper could never reach the delivery box, so a single Render has to end the
  // throw.
  paper.flightSpeed = 0;
  paper.throwing = true;
  paper.Render();
  EXPECT_FALSE(paper.throwing);
}

TEST_F(SmallComponentsTest, TheMonitorHidesTheHudAndGivesItBack) {
  auto* monitor = HUDManager::Get<HUDMonitor>(kHudMonitor);
  ASSERT_NE(monitor, nullptr);
  const int before = HUDManager::CountVisibleComponents();
  monitor->SetVisible(true);
  EXPECT_TRUE(monitor->active);
  EXPECT_TRUE(monitor->IsVisible());
  EXPECT_TRUE(HUDManager::GetComponent(kHudRadar)->IsVisible());
  EXPECT_TRUE(HUDManager::GetComponent(kHudText)->locked);
  monitor->SetVisible(false);
  EXPECT_FALSE(monitor->active);
  EXPECT_EQ(HUDManager::CountVisibleComponents(), before);
  EXPECT_FALSE(HUDManager::GetComponent(kHudText)->locked);
}

TEST_F(SmallComponentsTest, TheMonitorHoldsItsFrameAndNoiseOnlyWhileOn) {
  // The dictionary must be on disk before the monitor is shown, since showing it is what loads the
  // frame.
  ASSERT_TRUE(WriteTextureDictionary("TXD/HudMontr.nft", {{"monitor", 32, 24}}));
  auto* monitor = HUDManager::Get<HUDMonitor>(kHudMonitor);
  ASSERT_NE(monitor, nullptr);
  EXPECT_FALSE(monitor->noiseTexture);
  monitor->SetVisible(true);
  ASSERT_TRUE(monitor->monitorTexture) << "the frame from its dictionary";
  ASSERT_GE(monitor->monitorSlot, 0);
  ASSERT_TRUE(monitor->noiseTexture);
  // The noise: greys, the even rows' alpha 31-46 and the odd rows' 0-15.
  const uint8_t* p = monitor->noisePixels->GetPixels(0);
  // The pointer runs on from one row to the next, so the rows are read as packed, four bytes to a
  // pixel.
  for (uint32_t y = 0; y < HUDMonitor::kNoiseSide; ++y)
    for (uint32_t x = 0; x < HUDMonitor::kNoiseSide; ++x, p += 4) {
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
      if (y % 2 == 0) {
        ASSERT_GE(p[3], 31);
        ASSERT_LE(p[3], 46);
      } else {
        ASSERT_LE(p[3], 15);
      }
    }
  // Each frame makes the noise again, the frame under it or over it.
  for (bool first : {false, true}) {
    HUDMonitor::s_frameFirst = first;
    const uint32_t revision = monitor->noisePixels->GetRevisionID();
    monitor->Render();
    EXPECT_GT(monitor->noisePixels->GetRevisionID(), revision);
  }
  // The flag is static and outlives this monitor, so it is set to false for the tests that follow.
  HUDMonitor::s_frameFirst = false;
  monitor->SetVisible(false);
  EXPECT_FALSE(monitor->monitorTexture);
  EXPECT_FALSE(monitor->noiseTexture);
  EXPECT_EQ(monitor->monitorSlot, -1);
}

TEST_F(SmallComponentsTest, MonitorLinesRefuseBadArguments) {
  HUDMonitor monitor;
  monitor.SetText(-1, "HELLO");
  monitor.SetText(5, "HELLO");
  monitor.SetText(4, std::string(40, 'K').c_str());
  EXPECT_EQ(std::string(monitor.lines[4].key).size(), 16u);
  monitor.SetText(0, nullptr);
  EXPECT_EQ(monitor.lines[0].key[0], 0);
  monitor.SetGreyed(1 << 30, true);
  auto* shown = HUDManager::Get<HUDMonitor>(kHudMonitor);
  shown->SetText(2, "HELLO");
  shown->SetVisible(true);
  HUDManager::Draw();
  EXPECT_STREQ(shown->lines[2].key, "HELLO");
  shown->SetVisible(false);
}

TEST_F(SmallComponentsTest, TheStruggleButtonPulsesAndHidingResetsIt) {
  HUDStruggleButton button;
  EXPECT_STREQ(button.textKey, "NONE");
  EXPECT_EQ(button.action, 7);
  button.autoPulse = false;
  EXPECT_FLOAT_EQ(button.PulseEase(), 0.0f) << "at rest with autoPulse off";
  // Turning animate off pins the ease at 1, even though autoPulse is still off and gave 0 a moment
  // ago.
  button.animate = false;
  EXPECT_FLOAT_EQ(button.PulseEase(), 1.0f);
  button.SetVisible(true);
  button.SetText("TALK");
  button.displayMode = 1;
  button.SetVisible(false);
  EXPECT_STREQ(button.textKey, "NONE");
  EXPECT_EQ(button.displayMode, 0);
  EXPECT_TRUE(button.autoPulse);
}

}  // namespace

/*
 * Checks that display choices read from the settings store are offered correctly, and that a
 * queued choice is written back only when it is applied. The fixture gives each test an empty
 * store and reset game state, so a missing key means nothing was written. One test follows an
 * accepted change from queue to store and back; the other feeds in rejected values and looks for
 * any trace of them.
 */
#include "app/core/display_choices.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "platform/settings.h"
#include "platform/settings_control.h"

namespace {

class DisplayChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Memory-only mode goes on before this clear and off after the one in TearDown, so both clears
    // run inside it.
    plat::settings::SetMemoryOnly(true);
    plat::settings::Clear();
    ResetAllGameState();
  }
  void TearDown() override {
    ResetAllGameState();
    plat::settings::Clear();
    plat::settings::SetMemoryOnly(false);
  }
};

TEST_F(DisplayChoicesTest, TheCurrentModeIsOfferedAndAQueuedChangeReachesTheStoreOnce) {
  // Stored before the first display call, because the level at start does not follow later writes.
  plat::settings::SetInt("user/Display/Shadows", 2);
  DisplayChoices c;
  ASSERT_TRUE(display::GetChoices(&c));
  EXPECT_EQ(c.modes[0][0], 640);
  EXPECT_EQ(c.modes[0][1], 480);
  bool listed = false;
  for (int32_t i = 0; i < c.modeCount; ++i)
    listed |= c.modes[i][0] == c.current.width && c.modes[i][1] == c.current.height;
  EXPECT_TRUE(listed);
  EXPECT_EQ(c.antiAliasLevels[0], 1);
  EXPECT_EQ(c.current.shadowLevel, 2);
  EXPECT_EQ(c.shadowLevelAtStart, 2);

  EXPECT_FALSE(display::ApplyPendingChange());
  display::Queue(DisplayChoice{1024, 768, 4, 1, 2, 0});
  EXPECT_TRUE(display::IsChangePending());
  EXPECT_TRUE(display::ApplyPendingChange());
  EXPECT_FALSE(display::IsChangePending());
  EXPECT_EQ(plat::settings::GetInt("user/Display/Width"), 1024);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Height"), 768);
  EXPECT_EQ(plat::settings::GetInt("user/Display/AntiAlias"), 4);
  EXPECT_EQ(plat::settings::GetInt("user/Display/VSync"), 1);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Windowed"), 0);
  ASSERT_TRUE(display::GetChoices(&c));
  EXPECT_EQ(c.current.width, 1024);
  EXPECT_EQ(c.current.vsync, 1);
  EXPECT_EQ(c.current.antiAlias, 4);
}

TEST_F(DisplayChoicesTest, ImpossibleModesAndShadowLevelsChangeNothing) {
  // Each entry has one bad field: zero width, negative height, width 99999, or anti-alias 0.
  for (const DisplayChoice& bad :
       {DisplayChoice{0, 600, 1, 0, 0, 1}, DisplayChoice{800, -1, 1, 0, 0, 1},
        DisplayChoice{99999, 600, 1, 0, 0, 1}, DisplayChoice{800, 600, 0, 0, 0, 1}}) {
    display::Queue(bad);
    EXPECT_FALSE(display::ApplyPendingChange());
    EXPECT_FALSE(display::IsChangePending());
  }
  EXPECT_FALSE(plat::settings::GetInt("user/Display/Width").has_value());
  // With the key still absent, clamping 4 to 3 or -1 to 0 would also fail the check below.
  display::SetShadowLevel(4);
  display::SetShadowLevel(-1);
  EXPECT_FALSE(plat::settings::GetInt("user/Display/Shadows").has_value());
  display::SetShadowLevel(3);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Shadows"), 3);
  DisplayChoices c;
  display::GetChoices(&c);
  EXPECT_EQ(c.shadowLevelAtStart, 0);  // read before the change
}

}  // namespace

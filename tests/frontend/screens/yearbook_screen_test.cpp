/*
 * Tests the yearbook, whose 61 entries are stored as single bits in the player's unlock sets 20 to
 * 22. The first tests check the mapping from entry to bit and the rules for unlocking and for a
 * full book, and the last one pages through the open screen with the pad. Opening the screen
 * writes to the unlock sets as well, so a test that needs certain bits sets them beforehand.
 */
#include "frontend/screens/yearbook_screen.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"
#include "peds/player_slot.h"
#include "tools/lib/text_archive_writer.h"

namespace {

class YearbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override {
    // Runs for tests that never opened the screen too, so Close has to cope with that. It comes
    // before the reset, while the state the screen used is still in place.
    screen.Close();
    ResetAllGameState();
  }
  // One frame with a pad button going down, after the repeat delay.
  void Press(int button) {
    CFrameTimer::m_gameTimeMs += 500;
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    screen.Update();
    g_pads[0].current.actions[button] = 0.0f;
    ReadMenuInput();
  }
  FEYearBook screen;
};

TEST(YearbookMasksTest, EachEntryHasOneBitInTheFirstTwoWords) {
  struct Case {
    int32_t entry;
    uint32_t m0, m1;
  };
  // Entry e sits at bit e % 32 of word e / 32: 32 is bit 0 of the second word and 60 is bit 28.
  // From 61 on, and below 0, no bit is set.
  const Case cases[] = {{0, 1u, 0},        {27, 1u << 27, 0}, {31, 1u << 31, 0}, {32, 0, 1u},
                        {60, 0, 1u << 28}, {61, 0, 0},        {-1, 0, 0},        {1000, 0, 0}};
  for (const Case& c : cases) {
    // The words start at 9 so that an output left unwritten shows up as a failure.
    uint32_t m[3] = {9, 9, 9};
    GetYearbookEntryMasks(c.entry, &m[0], &m[1], &m[2]);
    EXPECT_EQ(m[0], c.m0) << c.entry;
    EXPECT_EQ(m[1], c.m1) << c.entry;
    EXPECT_EQ(m[2], 0u) << c.entry;
  }
  EXPECT_EQ(GetYearbookName(61), nullptr);
  EXPECT_FALSE(IsYearbookPed(-1));
  uint32_t m[3] = {9, 9, 9};
  GetYearbookMasks(123456, &m[0], &m[1], &m[2]);
  EXPECT_EQ(m[0] | m[1] | m[2], 0u);
}

TEST_F(YearbookTest, OpeningAlwaysUnlocksEntry27AndKeepsTheOthers) {
  CPlayerSlot::SetUnlockSet(20, 1 << 3);
  CPlayerSlot::SetUnlockSet(21, 1 << 4);
  screen.Open();
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(20), (1 << 3) | (1 << 27));
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(21), 1 << 4);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(22), 0);
  EXPECT_TRUE(IsYearbookEntryUnlocked(27));
  // Bit 4 of set 21 is entry 32 + 4 = 36. Entry 4 would be the same bit in set 20, so it stays
  // locked.
  EXPECT_TRUE(IsYearbookEntryUnlocked(36));
  EXPECT_FALSE(IsYearbookEntryUnlocked(4));
  screen.Render();  // no dictionary: every cell shows nothing, nothing breaks
}

TEST_F(YearbookTest, AnUnlockTakesTheFirstNonZeroMaskAndFullNeedsAll61) {
  EXPECT_FALSE(UnlockYearbookPhoto(0, 0, 0));
  EXPECT_TRUE(UnlockYearbookPhoto(0, 4, 1));  // only the second word changes
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(20), 0);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(21), 4);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(22), 0);
  EXPECT_FALSE(IsYearbookFull());
  CPlayerSlot::SetUnlockSet(20, -1);
  // All 32 bits of the first set and the low 29 of the second make 61 entries.
  CPlayerSlot::SetUnlockSet(21, (1 << 29) - 1);
  EXPECT_TRUE(IsYearbookFull());
  CPlayerSlot::SetUnlockSet(22, 1);
  // A full book needs an exact match: one stray bit in the third set is enough to fail it.
  EXPECT_FALSE(IsYearbookFull());
}

TEST_F(YearbookTest, PagesStepByTwelveAndStopAtTheLastOne) {
  TextArchiveWriter w;
  w.String("TextStyle", "Center Small 0 0 0 White");
  TextFileArchive archive(w.Text().data(), uint32_t(w.Text().size()));
  screen.Load(archive);
  // The archive says White, but the screen ends up with black text whatever colour was loaded
  // here.
  EXPECT_EQ(screen.textStyle.colour, kFeBlack);
  screen.Open();
  EXPECT_FALSE(screen.ShowsLeftArrow());
  Press(kPadDpadLeft);
  EXPECT_EQ(screen.pageStart, 0);
  // Five full pages start at 0, 12, 24, 36 and 48 and cover entries 0 to 59, so one more step is
  // still possible from 48.
  for (int32_t expected : {12, 24, 36, 48}) {
    Press(kPadDpadRight);
    EXPECT_EQ(screen.pageStart, expected);
    EXPECT_TRUE(screen.ShowsRightArrow());
  }
  Press(kPadDpadRight);
  EXPECT_EQ(screen.pageStart, 60);  // one entry on the last page
  EXPECT_FALSE(screen.ShowsRightArrow());
  Press(kPadDpadRight);
  // Another step would start at 72, beyond the last entry, so the page stays where it is.
  EXPECT_EQ(screen.pageStart, 60);
  Press(kPadDpadLeft);
  EXPECT_EQ(screen.pageStart, 48);
  CurrentFrontEnd().screenOpen = 1;
  Press(kPadB);
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 0);
}

}  // namespace

/*
 * Tests the high-score tables, five entries for each of ten games, and the save section that holds
 * them. Scores go in through InsertHighScore and are read back entry by entry; an insertion under
 * the player's own initials also updates a statistic and can complete a mini objective. The save
 * tests compare the written section with a separate encoder and with bytes worked out by hand,
 * then check that a damaged section is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameplay/stats.h"
#include "minigames/framework/high_scores.h"
#include "peds/player_slot.h"
#include "tests/minigames/minigame_fixture.h"
#include "tools/lib/minigame_save_writer.h"

namespace {

class HighScoreTest : public MinigameTest {};

uint32_t Score(int game, int position) {
  uint32_t s = 0;
  GetHighScoreEntry(game, position, &s, nullptr);
  return s;
}
std::u16string Initials(int game, int position) {
  // Three letters and a terminator; the zero fill gives an empty string if nothing is written.
  char16_t i[4] = {};
  GetHighScoreEntry(game, position, nullptr, i);
  return i;
}

TEST_F(HighScoreTest, DefaultTable) {
  EXPECT_EQ(Score(0, 0), 1010u);
  EXPECT_EQ(Score(2, 0), 69900u);
  EXPECT_EQ(Score(2, 4), 1000u);
  EXPECT_EQ(Score(9, 2), 1u);
  EXPECT_EQ(Initials(3, 0).size(), 3u);
}

TEST_F(HighScoreTest, InsertionCases) {
  char16_t zed[4];
  WidenInitials("ZED", zed);
  struct Case {
    int game;
    uint32_t score;
    // The position taken, or -1 when the score doesn't enter the table.
    int want;
  };
  const Case cases[] = {
      {0, 1010, 0},         // a tie goes above
      {1, 29, -1},          // below all five
      {2, 0xFFFFFFFFu, 0},  // a negative script score is above everything
      {3, 1, 2},            // equal to entry 2 goes above it
  };
  for (const Case& c : cases) {
    // Read before the insertion, as the old top must move down to position 1. In the tie at 1010
    // both scores are equal, so only the initials show which one went above.
    const uint32_t oldTop = Score(c.game, 0);
    EXPECT_EQ(InsertHighScore(c.game, c.score, zed), c.want) << c.game;
    if (c.want == 0) {
      EXPECT_EQ(Score(c.game, 1), oldTop);
      EXPECT_EQ(Initials(c.game, 0), u"ZED");
    }
  }
  EXPECT_EQ(Score(1, 4), 30u);  // unchanged
  EXPECT_FALSE(IsHighScore(1, 29));
  // The last entry of game 1 is 30, and a tie with it still counts.
  EXPECT_TRUE(IsHighScore(1, 30));
  EXPECT_EQ(InsertHighScore(10, 5, zed), -1);
  EXPECT_EQ(InsertHighScore(-1, 5, zed), -1);
}

TEST_F(HighScoreTest, FourLettersKeepThree) {
  char16_t four[4];
  WidenInitials("ABCD", four);
  EXPECT_EQ(InsertHighScore(4, 100, four), 0);
  EXPECT_EQ(Initials(4, 0), u"ABC");
  char16_t abc[4];
  WidenInitials("ABC", abc);
  EXPECT_TRUE(HasTopScore(4, abc));
}

TEST_F(HighScoreTest, PlayersScoresRaiseTheirStatisticEvenBelowTheTable) {
  char16_t bob[4];
  GetPlayerInitials(bob);
  ASSERT_EQ(std::u16string(bob), u"BOB");
  // 12 is below the table's last score of 30, so no entry is made, yet the statistic takes it.
  EXPECT_EQ(InsertHighScore(1, 12, bob), -1);
  EXPECT_EQ(CStats::GetStatInt(221), 12);
  InsertHighScore(5, 4000, bob);
  EXPECT_EQ(CStats::GetStatInt(218), 4000);
}

TEST_F(HighScoreTest, MiniObjectiveCompletesOnTheInsertionThatMakesTheSet) {
  char16_t bob[4];
  GetPlayerInitials(bob);
  InsertHighScore(2, 99999, bob);
  InsertHighScore(5, 9999, bob);  // game 5 stands in for game 0
  // Two top scores of the three aren't enough; the check happens inside InsertHighScore, with no
  // further call.
  EXPECT_FALSE(CPlayerSlot::IsMiniObjectiveComplete(0));
  InsertHighScore(1, 999, bob);
  EXPECT_TRUE(CPlayerSlot::IsMiniObjectiveComplete(0));
}

TEST_F(HighScoreTest, SectionMatchesHandWrittenDefaultBytes) {
  uint8_t section[kHighScoreSectionSize];
  // The fill makes any byte that the writer leaves untouched show up in the comparison.
  std::memset(section, 0xAB, sizeof section);
  WriteMinigameSaveData(section);
  const std::vector<uint8_t> want = EncodeMinigameSaveData(DefaultHighScoreSpec());
  ASSERT_EQ(want.size(), size_t(kHighScoreSectionSize));
  EXPECT_EQ(std::memcmp(section, want.data(), want.size()), 0);
  // By hand: the header, game 0 entry 0's first letter and score, game 2 entry 0's score.
  const uint8_t header[20] = {1, 0, 0, 0, 0xEC, 3, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(section, header, 20), 0);
  EXPECT_EQ(section[20], 'J');
  EXPECT_EQ(section[26], 0);
  // The initials take 10 x 5 x 8 = 400 bytes from offset 20, so the scores start at 420, low byte
  // first.
  EXPECT_EQ(section[420] | section[421] << 8, 1010);
  // Game 2 entry 0 is score number 2 x 5 = 10 in the list, at four bytes each: offset 460.
  const int g2 = 420 + 4 * 10;
  EXPECT_EQ(section[g2] | section[g2 + 1] << 8 | section[g2 + 2] << 16, 69900);
  // The scores end at 420 + 10 x 5 x 4 = 620; the rest must be zero, and the reader insists on it.
  for (int i = 620; i < kHighScoreSectionSize; ++i) ASSERT_EQ(section[i], 0) << i;
}

TEST_F(HighScoreTest, ReadTakesOnlyASoundSection) {
  HighScoreSpec spec = DefaultHighScoreSpec();
  spec.scores[3][0] = 77;
  spec.initials[3][0] = "QQQ";
  std::vector<uint8_t> bytes = EncodeMinigameSaveData(spec);
  EXPECT_TRUE(ReadMinigameSaveData(bytes.data()));
  EXPECT_EQ(Score(3, 0), 77u);
  EXPECT_EQ(Initials(3, 0), u"QQQ");
  const int badAt[] = {0, 4, 8, 12, 16, 620, 1000};
  for (int at : badAt) {
    std::vector<uint8_t> bad = EncodeMinigameSaveData(DefaultHighScoreSpec());
    bad[at] ^= 1;
    EXPECT_FALSE(ReadMinigameSaveData(bad.data())) << at;
    // The damaged section carries the default scores, so a 77 still in place shows that nothing
    // was taken from it.
    EXPECT_EQ(Score(3, 0), 77u);
  }
}

}  // namespace

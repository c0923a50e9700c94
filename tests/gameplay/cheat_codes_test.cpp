/*
 * Checks cheat entry from the button chords to the effect: matching a ring of recent chords
 * against the stored sequences, reading and writing the unlock list, and running cheats against
 * fake services. The matching tests build a ring by hand and ask only for the comparison, so they
 * need no services. The run tests put fakes for the player, the missions and the text in place and
 * read the result back from them. Cheat state and game time are static, so the run fixture resets
 * the one and restores the other around each test.
 */
#include "gameplay/cheat_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/cheat_unlock_writer.h"

namespace {

constexpr int32_t kRing = 30;

// A ring whose last entries (oldest first) are the chords given.
std::vector<uint16_t> RingEndingWith(const std::vector<uint16_t>& oldestFirst, int32_t write) {
  // Slots not overwritten below keep this filler, so a ring holds a full 30 entries however short
  // the sequence.
  std::vector<uint16_t> ring(kRing, 0x4000);
  int32_t at = write;
  for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
    // The newest chord sits just before the write index, and older ones go backwards with a wrap.
    // Eight chords at write 3 fill slots 2, 1, 0 and then 29 down to 25; at write 0 the newest
    // lands in slot 29.
    at = at == 0 ? kRing - 1 : at - 1;
    ring[at] = *it;
  }
  return ring;
}

// The sequence's chords, oldest first, as a pad enters them.
std::vector<uint16_t> Entered(int32_t entry) {
  std::vector<uint16_t> chords;
  const uint16_t* s = CheatCodeManager::Sequence(entry);
  // A sequence is stored newest chord first, so inserting each one at the front turns it into the
  // order of entry.
  for (int i = 0; s[i] != kCheatSequenceEnd; ++i) chords.insert(chords.begin(), s[i]);
  return chords;
}

struct MatchCase {
  const char* name;
  int32_t entry;
  // The slot after the newest chord, as MatchesSequence expects it.
  int32_t write;
  bool interrupted;
  bool matches;
};

class CheatMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CheatMatchTest, TheLastChordsMustBeTheSequence) {
  const MatchCase& c = GetParam();
  std::vector<uint16_t> chords = Entered(c.entry);
  // The extra chord goes in after the oldest one. With the four chords of entry 1 the newest three
  // still match, and the comparison must fail on the fourth.
  if (c.interrupted) chords.insert(chords.begin() + 1, 0x0800);
  const std::vector<uint16_t> ring = RingEndingWith(chords, c.write);
  EXPECT_EQ(CheatCodeManager::MatchesSequence(ring.data(), kRing, c.write,
                                              CheatCodeManager::Sequence(c.entry)),
            c.matches);
}

INSTANTIATE_TEST_SUITE_P(Table, CheatMatchTest,
                         ::testing::Values(MatchCase{"two_chords", 0, 10, false, true},
                                           MatchCase{"across_the_wrap", 6, 3, false, true},
                                           MatchCase{"at_write_zero", 5, 0, false, true},
                                           MatchCase{"a_chord_between", 1, 12, true, false}),
                         CaseName());

TEST(CheatCodes, EightDistinctSequencesOfTheGivenLengths) {
  const int lengths[kCheatCount] = {2, 4, 4, 4, 4, 3, 8, 8};
  for (int e = 0; e < kCheatCount; ++e) {
    const uint16_t* s = CheatCodeManager::Sequence(e);
    int n = 0;
    while (s[n] != kCheatSequenceEnd) ++n;
    EXPECT_EQ(n, lengths[e]) << e;
    // The rest after the end mark is zero, so the whole arrays can be compared below without stray
    // values making two equal sequences look different.
    for (int i = n + 1; i < kCheatSequenceLength; ++i) EXPECT_EQ(s[i], 0) << e;
    for (int other = 0; other < e; ++other)
      EXPECT_NE(std::vector<uint16_t>(s, s + kCheatSequenceLength),
                std::vector<uint16_t>(CheatCodeManager::Sequence(other),
                                      CheatCodeManager::Sequence(other) + kCheatSequenceLength));
  }
}

// The unlock list as its reader sees it: names and their numbers.
std::vector<std::pair<std::string, int32_t>> ReadList(const std::string& text) {
  std::vector<std::pair<std::string, int32_t>> out;
  // The number passed counts names and not lines of text: the \"Level\" lines are skipped without
  // using one up, so 2_01 on the fifth line gets 2.
  CheatCodeManager::ReadUnlockList(text, [&out](std::string_view name, int32_t line) {
    out.emplace_back(std::string(name), line);
  });
  return out;
}

TEST(CheatCodes, TheWriterMatchesHandWrittenBytes) {
  const std::string text = WriteCheatUnlockList({{"1_01", "1_02"}, {"2_01"}});
  EXPECT_EQ(text, "Level\n1_01\n1_02\nLevel\n2_01\n");
  const auto read = ReadList(text);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], (std::pair<std::string, int32_t>{"1_01", 0}));
  EXPECT_EQ(read[2], (std::pair<std::string, int32_t>{"2_01", 2}));
}

TEST(CheatCodes, ALongLineGoesOnAsTheNextAndTheLastNeedsNoLineFeed) {
  // A line is cut at 255 characters. The 300 here give pieces of 255 and 45 that take the numbers
  // 0 and 1, which leaves 2 for the tail.
  const std::string longName(300, 'x');
  const auto read = ReadList(longName + "\nTail");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].first.size(), 255u);
  EXPECT_EQ(read[1].first.size(), 45u);
  EXPECT_EQ(read[2], (std::pair<std::string, int32_t>{"Tail", 2}));
  EXPECT_TRUE(ReadList("").empty());
}

struct CheatPlayer : PedService {
  float health = 90.0f, maxHealth = 100.0f;
  int32_t money = 0;
  bool PlayerHealth(float* h, float* m) override {
    *h = health;
    *m = maxHealth;
    return true;
  }
  void SetPlayerHealth(float h) override { health = h; }
  void AddPlayerMoney(int32_t m) override { money += m; }
};

struct CheatMissions : StoryService {
  std::vector<std::pair<int32_t, bool>> set;
  int32_t FindMission(HashID key) override {
    // Only this one name is known; the others get -1 as not found.
    return key == ComputeNameHash("GrapTestUnlock") ? 7 : -1;
  }
  void SetMissionCompleted(int32_t mission, bool completed) override {
    set.emplace_back(mission, completed);
  }
};

struct CheatText : HudService {
  const char16_t* LookupText(const char* key) override {
    return std::string(key) == "CHEAT1" ? u"Cheat!" : nullptr;
  }
};

class CheatRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheatCodeManager::ResetState();
    saved_ = CFrameTimer::m_gameTimeMs;
    // A message starts at this time. MessageShowing takes seconds, so 1000 ms here is 1.0 there.
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override {
    CheatCodeManager::ResetState();
    CFrameTimer::m_gameTimeMs = saved_;
  }
  // The fakes are declared before their guards: members are destroyed in reverse order, so each
  // guard lets go while its fake still exists.
  CheatPlayer player_;
  CheatMissions missions_;
  CheatText text_;
  ScopedService<PedService> pedGuard_{&player_};
  ScopedService<StoryService> storyGuard_{&missions_};
  ScopedService<HudService> hudGuard_{&text_};
  uint32_t saved_ = 0;
};

TEST_F(CheatRunTest, HealthTopsUpByAQuarterButNeverPastTheMaximum) {
  CheatCodeManager::RunCheat(5);
  // A quarter of the maximum is 25: 90 + 25 would be 115 and is held at 100, while 50 + 25 gives
  // 75 in full.
  EXPECT_FLOAT_EQ(player_.health, 100.0f);
  player_.health = 50.0f;
  CheatCodeManager::RunCheat(5);
  EXPECT_FLOAT_EQ(player_.health, 75.0f);
}

TEST_F(CheatRunTest, EveryCheatShowsTheMessageForHalfASecond) {
  CheatCodeManager::RunCheat(2);
  EXPECT_EQ(player_.money, 10000);
  EXPECT_EQ(std::u16string(CheatCodeManager::Message()), u"Cheat!");
  EXPECT_TRUE(CheatCodeManager::MessageShowing(1.499f));
  // Started at 1.0 s, the message is gone at exactly 1.5 s: the end of the half second is not part
  // of it.
  EXPECT_FALSE(CheatCodeManager::MessageShowing(1.5f));
}

TEST_F(CheatRunTest, TheWrestlingUnlockWith999LeavesTheTestMissionNotCompleted) {
  CheatCodeManager::UnlockWrestlingFromFile(999);
  ASSERT_FALSE(missions_.set.empty());
  EXPECT_EQ(missions_.set[0], (std::pair<int32_t, bool>{7, false}));
  // Cleared so that the first entry checked next comes from the second call, with 99, and not from
  // the first.
  missions_.set.clear();
  CheatCodeManager::UnlockWrestlingFromFile(99);
  EXPECT_EQ(missions_.set[0], (std::pair<int32_t, bool>{7, true}));
}

TEST_F(CheatRunTest, InitialiseClearsTheMarkAndTheMessage) {
  CheatCodeManager::MarkCheatUsed();
  CheatCodeManager::ShowMessage();
  CheatCodeManager::Initialise();
  EXPECT_FALSE(CheatCodeManager::CheatUsed());
  // 1.0 s is the very moment the message was started, so without Initialise it would still be
  // showing.
  EXPECT_FALSE(CheatCodeManager::MessageShowing(1.0f));
}

}  // namespace

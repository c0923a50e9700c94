/*
 * Feeds text to the CUnlocks table parser and checks what its unlock calls store through the ped
 * service. A fake service with 29 plain integers stands in for the real one, so a test reads a
 * table, unlocks something and then looks straight into the array. CUnlocks is reached through
 * static calls, which is why the fixture resets game state on both sides of a test. Some tables
 * are literals, which exercise the parser alone, and others come from WriteUnlockTable, whose
 * output is pinned by its own test.
 */
#include "gameplay/unlocks.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <string>

#include "app/game_state.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/unlock_table_writer.h"

namespace {

// An index outside 0 to 28 reads as -1 and a write there is dropped, so a wrong index cannot
// overwrite the rest of the fixture. Health starts at 100, which makes added amounts easy to read
// off.
class FakeSlot : public PedService {
 public:
  int32_t sets[29] = {};
  float maxHealth = 100.0f;
  int32_t UnlockSet(int32_t set) override { return set >= 0 && set < 29 ? sets[set] : -1; }
  void SetUnlockSet(int32_t set, int32_t value) override {
    if (set >= 0 && set < 29) sets[set] = value;
  }
  void AddPlayerMaxHealth(float amount) override { maxHealth += amount; }
};

class UnlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    guard.emplace(&slot);
  }
  void TearDown() override {
    guard.reset();
    ResetAllGameState();
  }
  // The length goes in without the terminator, so a last line with no line break has to end at the
  // size.
  void Read(const std::string& text) {
    CUnlocks::ReadTable(text.data(), static_cast<uint32_t>(text.size()));
  }
  FakeSlot slot;
  // Declared after slot, so the guard is destroyed first even if TearDown did not empty it. The
  // optional lets SetUp install the fake after the reset.
  std::optional<ScopedService<PedService>> guard;
};

TEST_F(UnlocksTest, TheWriterMatchesTextWrittenByHand) {
  EXPECT_EQ(WriteUnlockTable({{"UpgradeHealth", 25}, {"UpgradeCamera", -3}}),
            "# upgrade amount\r\nUpgradeHealth 25\r\nUpgradeCamera -3\r\n");
}

// Seven lines give three entries. A tab or a comma ends the name, words after the number are
// ignored, and a name with no number gets 0.
TEST_F(UnlocksTest, CommentsAndEmptyLinesMakeNoEntries) {
  Read(
      "# header\r\n\r\n   \nUpgradeHealth\t25\n  # indented comment\nUpgradeCamera,7 extra\n"
      "ChemistrySet");
  ASSERT_EQ(CUnlocks::EntryCount(), 3);
  EXPECT_STREQ(CUnlocks::Entry(0)->name, "UpgradeHealth");
  EXPECT_EQ(CUnlocks::Entry(0)->value, 25);
  EXPECT_STREQ(CUnlocks::Entry(1)->name, "UpgradeCamera");
  EXPECT_EQ(CUnlocks::Entry(1)->value, 7);
  EXPECT_STREQ(CUnlocks::Entry(2)->name, "ChemistrySet");
  EXPECT_EQ(CUnlocks::Entry(2)->value, 0);
  EXPECT_EQ(CUnlocks::Entry(3), nullptr);
}

// Numbers too big for 32 bits stop at the nearest limit instead of wrapping, and text that is no
// number counts as 0. The count stays 1 through the loop because a new read replaces the old
// table.
TEST_F(UnlocksTest, AValueIsTheNumberAfterTheFirstBlanks) {
  struct Case {
    const char* line;
    int32_t value;
  };
  const Case cases[] = {{"A 12", 12},
                        {"A -4", -4},
                        {"A x9", 0},
                        {"A", 0},
                        {"A 99999999999", INT32_MAX},
                        {"A -99999999999", INT32_MIN},
                        {"A 3 4", 3}};
  for (const Case& c : cases) {
    Read(c.line);
    ASSERT_EQ(CUnlocks::EntryCount(), 1) << c.line;
    EXPECT_EQ(CUnlocks::Entry(0)->value, c.value) << c.line;
  }
}

// The value is looked for after the whole 28-character word, so the five characters cut off are
// not mistaken for it.
TEST_F(UnlocksTest, ALongNameIsCutToTwentyThreeCharacters) {
  Read("UpgradeHealthAndThenSomeMore 5\n");
  ASSERT_EQ(CUnlocks::EntryCount(), 1);
  EXPECT_STREQ(CUnlocks::Entry(0)->name, "UpgradeHealthAndThenSom");
  EXPECT_EQ(CUnlocks::Entry(0)->value, 5);
}

// Two unlocks give 100 + 25 + 25 = 150, while the stored set is written as 1 and not counted up to
// 2. Having a table entry alone does not make HasUpgrade true.
TEST_F(UnlocksTest, TheHealthUpgradeAddsItsAmountEachTimeAndStaysOne) {
  Read(WriteUnlockTable({{"UpgradeHealth", 25}}));
  EXPECT_FALSE(CUnlocks::HasUpgrade("UpgradeHealth"));
  CUnlocks::UnlockUpgrade("UpgradeHealth");
  CUnlocks::UnlockUpgrade("UpgradeHealth");
  EXPECT_EQ(slot.maxHealth, 150.0f);
  EXPECT_EQ(slot.sets[18], 1);
  EXPECT_TRUE(CUnlocks::HasUpgrade("UpgradeHealth"));
}

// An unlock needs both a table entry and a name among the 29: the first name here lacks the entry,
// the second lacks the index.
TEST_F(UnlocksTest, NamesWithoutAnEntryOrOutsideTheTwentyNineAnswerFalse) {
  Read(WriteUnlockTable({{"UpgradeCamera", 1}, {"NotAValueName", 1}}));
  CUnlocks::UnlockUpgrade("ChemistrySet");  // no entry
  EXPECT_EQ(slot.sets[25], 0);
  EXPECT_FALSE(CUnlocks::HasUpgrade("ChemistrySet"));
  CUnlocks::UnlockUpgrade("NotAValueName");
  EXPECT_FALSE(CUnlocks::HasUpgrade("NotAValueName"));
  EXPECT_FALSE(CUnlocks::HasUpgrade("upgradecamera")) << "names match exactly";
  EXPECT_FALSE(CUnlocks::HasUpgrade(nullptr));
  CUnlocks::UnlockUpgrade("UpgradeCamera");
  EXPECT_TRUE(CUnlocks::HasUpgrade("UpgradeCamera"));
  // Index 19 belongs to UpgradeCamera, the one unlock that succeeded. The other sets must still be
  // 0, which shows that the refused calls wrote nothing.
  for (int i = 0; i < 29; ++i)
    if (i != 19) EXPECT_EQ(slot.sets[i], 0) << i;
}

// The round trip would fail for two sets sharing a name, since a name leads back to a single
// index.
TEST_F(UnlocksTest, EveryNameStandsForItsOwnValue) {
  for (int32_t i = 0; i < kUnlockSetCount; ++i)
    EXPECT_EQ(CUnlocks::NameIndex(CUnlocks::SetName(i)), i);
  EXPECT_STREQ(CUnlocks::SetName(0), "NUM_TIME_SLEPT_ON_STREET");
  EXPECT_STREQ(CUnlocks::SetName(28), "LAST_STORY_MISSION_COMPLETED");
  EXPECT_EQ(CUnlocks::SetName(29), nullptr);
  EXPECT_EQ(CUnlocks::NameIndex("Nope"), -1);
}

// The three words belong to sets 20, 21 and 22. Bits are merged into what is there, 2 | 4 = 6, and
// the later word 1 is ignored because the second was already non-zero.
TEST_F(UnlocksTest, AYearbookPhotoSetsOnlyTheFirstNonZeroWord) {
  slot.sets[21] = 2;
  EXPECT_TRUE(CUnlocks::UnlockYearbookPhoto(0, 4, 1));
  EXPECT_EQ(slot.sets[20], 0);
  EXPECT_EQ(slot.sets[21], 6);
  EXPECT_EQ(slot.sets[22], 0);
  EXPECT_FALSE(CUnlocks::UnlockYearbookPhoto(0, 0, 0));
  EXPECT_TRUE(CUnlocks::UnlockYearbookPhoto(0, 0, 0x80000000u));
  // The top bit makes the stored integer negative, hence the unsigned comparison.
  EXPECT_EQ(static_cast<uint32_t>(slot.sets[22]), 0x80000000u);
}

// The masks 1 and 8 share no bit, so set 27 ends as 9. A mask of 0 is refused with false.
TEST_F(UnlocksTest, AGirlfriendAddsHerBits) {
  EXPECT_FALSE(CUnlocks::RegisterGirlfriend(0));
  EXPECT_TRUE(CUnlocks::RegisterGirlfriend(1));
  EXPECT_TRUE(CUnlocks::RegisterGirlfriend(8));
  EXPECT_EQ(slot.sets[27], 9);
}

TEST_F(UnlocksTest, CreateReadsTheFileOnceAndDestroyForgetsIt) {
  EXPECT_FALSE(CUnlocks::Exists());
  CUnlocks::Create();
  EXPECT_TRUE(CUnlocks::Exists());
  Read("UpgradeCamera 1\n");
  CUnlocks::Create();
  EXPECT_EQ(CUnlocks::EntryCount(), 1) << "an existing table is kept";
  CUnlocks::Destroy();
  EXPECT_FALSE(CUnlocks::Exists());
  EXPECT_EQ(CUnlocks::EntryCount(), 0);
}

}  // namespace

/*
 * Checks the bulletin board's list order, mission gating, glow, texture key and save section. The
 * board's state is static and shared by all tests, so the fixture resets the game state around
 * each one and installs a fake story service that answers the mission lookups. Messages are added
 * in order and known by index; the display list, the glow and the saved marks all refer to those
 * indices.
 */
#include "gameplay/bulletin_board.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <map>
#include <vector>

#include "app/game_state.h"
#include "gameplay/gameplay_services.h"
#include "services/effect_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {

class FakeStory : public StoryService {
 public:
  // Two known missions; any other name is looked up as -1.
  std::map<HashID, int32_t> missions{{ComputeNameHash("1_01"), 0}, {ComputeNameHash("1_02"), 1}};
  std::map<int32_t, uint16_t> successes;
  int32_t FindMission(HashID key) override {
    auto it = missions.find(key);
    return it == missions.end() ? -1 : it->second;
  }
  // A mission that has not been given a count yet reads as 0 successes, that is, not passed.
  bool MissionStatus(int32_t mission, uint16_t* successCount, uint32_t* flags) override {
    *successCount = successes[mission];
    *flags = 0;
    return true;
  }
};

class BulletinBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    guard.emplace(&story);
  }
  void TearDown() override {
    // The service is taken out before the reset, the reverse of the order in SetUp.
    guard.reset();
    ResetAllGameState();
  }
  std::vector<int32_t> List(int32_t* start) {
    int32_t list[kBulletinCapacity];
    // A start value no list can have, so a count left unwritten would not pass for an empty list.
    int32_t count = -7;
    CBulletinBoard::GetDisplayList(list, &count, start);
    return std::vector<int32_t>(list, list + count);
  }
  FakeStory story;
  std::optional<ScopedService<StoryService>> guard;
};

TEST_F(BulletinBoardTest, AnEmptyBoardListsNothingAndStartsAtMinusOne) {
  int32_t start = 9;
  EXPECT_TRUE(List(&start).empty());
  EXPECT_EQ(start, -1);
}

// The start is a position in the list, not a message index. With messages 0 and 2 read the list is
// 0, 2, 1, and the first new message, 1, stands at position 2. With nothing new the sign starts at
// the last entry, also 2.
TEST_F(BulletinBoardTest, ReadMessagesComeFirstAndTheSignStartsAtTheFirstNewOne) {
  struct Case {
    const char* name;
    bool read[3];
    std::vector<int32_t> list;
    int32_t start;
  };
  const Case cases[] = {
      {"second new", {true, false, true}, {0, 2, 1}, 2},
      {"all read", {true, true, true}, {0, 1, 2}, 2},
      {"all new", {false, false, false}, {0, 1, 2}, 0},
      {"first new", {false, true, true}, {1, 2, 0}, 2},
  };
  for (const Case& c : cases) {
    ResetAllGameState();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CBulletinBoard::AddMessage("None", "BB_MSG"), i);
      CBulletinBoard::SetRead(i, c.read[i]);
    }
    int32_t start = -9;
    EXPECT_EQ(List(&start), c.list) << c.name;
    EXPECT_EQ(start, c.start) << c.name;
  }
}

// "None" and an unknown mission name both end as mission -1, and such a message is listed at once
// rather than hidden for good. A waiting message keeps its index, so the list skips from 0 to 2.
TEST_F(BulletinBoardTest, AMessageWaitsForItsMissionToBePassed) {
  CBulletinBoard::AddMessage("None", "BB_A");
  EXPECT_EQ(CBulletinBoard::AddMessage("1_02", "BB_B"), 1);
  CBulletinBoard::AddMessage("NoSuchMission", "BB_C");
  EXPECT_EQ(CBulletinBoard::GetMessageMission(1), 1);
  EXPECT_EQ(CBulletinBoard::GetMessageMission(2), -1);
  int32_t start = 0;
  EXPECT_EQ(List(&start), (std::vector<int32_t>{0, 2}));
  // The status is asked for on each listing, so passing the mission shows the message without
  // adding it again.
  story.successes[1] = 1;
  EXPECT_EQ(List(&start), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(CBulletinBoard::GetMessageText(1), ComputeNameHash("BB_B"));
  EXPECT_EQ(CBulletinBoard::GetMessageText(3), 0u);
}

// The board's check makes its glow pulse while a message the player can
// read is new, and stop once it is read or while its mission is not passed.
TEST_F(BulletinBoardTest, TheBoardsGlowPulsesWhileAReadableMessageIsNew) {
  struct GlowRecorder : EffectService {
    int32_t calls = 0;
    bool pulsing = false;
    void SetPulsingGlow(bool on) override {
      ++calls;
      pulsing = on;
    }
  } effects;
  ScopedService<EffectService> effectsGuard{&effects};
  UpdateBulletinBoard();
  // The glow is set on every update, also when it is off, so a pulse can't be left running.
  EXPECT_EQ(effects.calls, 1);
  EXPECT_FALSE(effects.pulsing) << "an empty board";
  CBulletinBoard::AddMessage("1_02", "BB_B");
  UpdateBulletinBoard();
  EXPECT_FALSE(effects.pulsing) << "its mission not passed";
  story.successes[1] = 1;
  UpdateBulletinBoard();
  EXPECT_TRUE(effects.pulsing);
  CBulletinBoard::SetRead(0, true);
  UpdateBulletinBoard();
  EXPECT_FALSE(effects.pulsing);
}

TEST_F(BulletinBoardTest, TheBoardHoldsFortyAndIgnoresMore) {
  // A null text still takes up a place.
  for (int i = 0; i < kBulletinCapacity; ++i) CBulletinBoard::AddMessage("None", nullptr);
  EXPECT_EQ(CBulletinBoard::AddMessage("None", "BB_X"), -1);
  EXPECT_EQ(CBulletinBoard::MessageCount(), 40);
  int32_t start = 0;
  EXPECT_EQ(List(&start).size(), 40u);
  CBulletinBoard::Clear();
  EXPECT_EQ(CBulletinBoard::MessageCount(), 0);
}

// Keyed as the texture store keys a dictionary, so the sign finds its slot: a last upper-case
// season letter is not part of the key.
TEST_F(BulletinBoardTest, TheTextureKeyComesFromItsName) {
  const struct {
    const char* name;
    HashID key;
  } cases[] = {{"bboard", ComputeNameHash("bboard")},
               {"BBoardW", ComputeNameHash("BBoard")},
               {"BBoardS", ComputeNameHash("BBoard")},
               {"bboardw", ComputeNameHash("bboardw")},
               {nullptr, 0u}};
  for (const auto& c : cases) {
    CBulletinBoard::SetupTexture(c.name);
    // The two upper-case season forms share one key, while a lower-case last letter stays part of
    // the name and a null name gives 0.
    EXPECT_EQ(CBulletinBoard::TextureKey(), c.key) << (c.name ? c.name : "null");
  }
}

// The section is 120 bytes, little-endian: version at 0, size at 4, capacity at 8, forty one-byte
// marks from 12 (1 means new), the count at 52 and reserved zeros from 56 to the end.
TEST_F(BulletinBoardTest, TheSectionMatchesBytesWrittenByHand) {
  for (int i = 0; i < 3; ++i) CBulletinBoard::AddMessage("None", "BB");
  CBulletinBoard::SetRead(1, true);
  std::vector<uint8_t> expected(120, 0);
  // version 1, size 120, capacity 40, marks 1 0 1, count 3.
  const uint8_t head[15] = {1, 0, 0, 0, 120, 0, 0, 0, 40, 0, 0, 0, 1, 0, 1};
  std::memcpy(expected.data(), head, sizeof head);
  expected[52] = 3;
  // Filled with a value not expected anywhere, so a byte the writer skips is noticed.
  std::vector<uint8_t> written(120, 0xEE);
  CBulletinBoard::WriteSaveData(written.data());
  EXPECT_EQ(written, expected);
}

TEST_F(BulletinBoardTest, ALoadRestoresTheMarksOfTheStoredCountOnly) {
  for (int i = 0; i < 5; ++i) CBulletinBoard::AddMessage("None", "BB");
  std::vector<uint8_t> section(120, 0);
  CBulletinBoard::WriteSaveData(section.data());
  // All five marks in the save say read, but with a count of 3 the last two must be ignored and
  // messages 3 and 4 stay new.
  section[52] = 3;
  for (int i = 0; i < 5; ++i) section[12 + i] = 0;  // all read in the save
  ASSERT_TRUE(CBulletinBoard::ReadSaveData(section.data()));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(CBulletinBoard::IsNew(i)) << i;
  EXPECT_TRUE(CBulletinBoard::IsNew(3));
  EXPECT_TRUE(CBulletinBoard::IsNew(4));
  EXPECT_EQ(CBulletinBoard::MessageCount(), 5) << "the count is the scripts' to rebuild";
}

TEST_F(BulletinBoardTest, ADamagedSectionLeavesEveryMark) {
  struct Row {
    const char* name;
    size_t at;
    uint8_t value;
  };
  const Row rows[] = {{"version", 0, 2},
                      {"size", 4, 121},
                      {"capacity", 8, 41},
                      {"first reserved", 56, 1},
                      {"last reserved", 119, 1}};
  for (int i = 0; i < 2; ++i) CBulletinBoard::AddMessage("None", "BB");
  for (const Row& r : rows) {
    std::vector<uint8_t> section(120, 0);
    CBulletinBoard::WriteSaveData(section.data());
    // The marks are set to read first, so a load that copied them before finding the damage would
    // be caught by the checks below.
    section[12] = 0;
    section[13] = 0;
    section[r.at] = r.value;
    // One wrong byte is enough to refuse the section, and the checks must come before anything is
    // written.
    EXPECT_FALSE(CBulletinBoard::ReadSaveData(section.data())) << r.name;
    EXPECT_TRUE(CBulletinBoard::IsNew(0)) << r.name;
    EXPECT_TRUE(CBulletinBoard::IsNew(1)) << r.name;
  }
}

TEST_F(BulletinBoardTest, AStoredCountAboveFortyIsHeldAtForty) {
  for (int i = 0; i < kBulletinCapacity; ++i) CBulletinBoard::AddMessage("None", "BB");
  std::vector<uint8_t> section(120, 0);
  CBulletinBoard::WriteSaveData(section.data());
  for (int i = 0; i < 40; ++i) section[12 + i] = 0;
  // Makes the count 0x7FFFFFFF once the four bytes are set; unless held at forty it would run past
  // the marks into the rest of the section and beyond.
  section[52] = 0xFF;
  section[53] = 0xFF;
  section[54] = 0xFF;
  section[55] = 0x7F;
  ASSERT_TRUE(CBulletinBoard::ReadSaveData(section.data()));
  EXPECT_FALSE(CBulletinBoard::IsNew(39));
  section[55] = 0xFF;  // -1
  // The first load marked everything read, so the marks are made new again to show that a count of
  // -1 is accepted but restores none.
  for (int i = 0; i < 40; ++i) CBulletinBoard::SetRead(i, false);
  ASSERT_TRUE(CBulletinBoard::ReadSaveData(section.data()));
  EXPECT_TRUE(CBulletinBoard::IsNew(0));
}

}  // namespace

/*
 * Drives the mission objective list through a fake HUD that notes what it is asked to show, and
 * checks order, limits, walks, reminders and text parameters. The manager and the game clock are
 * static, so SetUp resets the one and sets the other to 1000 ms before each test, and TearDown
 * undoes both. A test changes the list or moves the clock with At, then compares Listed, g_shown
 * or g_pushed with the expected strings.
 */
#include "story/missions/mission_objectives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "services/hud_service.h"
#include "tests/support/scoped_service.h"

namespace {

// These outlive each fixture, so SetUp has to clear them or one test would see the reminders of
// another.
bool g_messageUp = false;
std::vector<std::string> g_shown;
std::vector<std::string> g_pushed;

// The completion message as the test sets it; the reminders and text parameters noted.
struct FakeObjectiveHud : HudService {
  bool CompletionMessageShowing() override { return g_messageUp; }
  void PrintBigScriptText(const char* key, float seconds) override {
    // The cast drops the fraction of the seconds, so 4.0f is noted as "GO_HOME/4".
    g_shown.push_back(std::string(key) + "/" + std::to_string(static_cast<int>(seconds)));
  }
  void PushTextParamInt(int32_t v) override { g_pushed.push_back(std::to_string(v)); }
  // The "f" shows which overload was called; to_string writes six decimals, so 1.5f becomes
  // "f1.500000".
  void PushTextParamFloat(float v) override { g_pushed.push_back("f" + std::to_string(v)); }
  void PushTextParamKey(const char* k) override { g_pushed.push_back(k); }
};

class MissionObjectivesTest : public ::testing::Test {
 protected:
  FakeObjectiveHud hud_;
  // Declared after hud_, so it is destroyed first and does not outlive the fake it points to.
  ScopedService<HudService> hudGuard_{&hud_};

  void SetUp() override {
    savedGameMs_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 1000;
    g_messageUp = false;
    g_shown.clear();
    g_pushed.clear();
    CMissionObjectiveMgr::Reset();
  }
  void TearDown() override {
    CMissionObjectiveMgr::Reset();
    CFrameTimer::m_gameTimeMs = savedGameMs_;
  }
  // The game clock, put back after each test.
  uint32_t savedGameMs_ = 0;

  // Follows the next indices from Head until a negative one, so the result is the link order, not
  // the order of the entries in storage.
  static std::vector<std::string> Listed() {
    std::vector<std::string> keys;
    for (int32_t at = CMissionObjectiveMgr::Head(); at >= 0;
         at = CMissionObjectiveMgr::GetObjective(at)->next)
      keys.push_back(CMissionObjectiveMgr::GetObjective(at)->textKey);
    return keys;
  }
  // Jumps the clock and runs a single reminder step; the time skipped over triggers nothing by
  // itself.
  static void At(uint32_t ms) {
    CFrameTimer::m_gameTimeMs = ms;
    CMissionObjectiveMgr::ReminderStep();
  }
};

TEST_F(MissionObjectivesTest, NewestFirstAndRemovingTheMiddleKeepsTheOrder) {
  const int32_t a = CMissionObjectiveMgr::Add("OBJ_A", 0);
  const int32_t b = CMissionObjectiveMgr::Add("OBJ_B", 0);
  CMissionObjectiveMgr::Add("OBJ_C", 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"OBJ_C", "OBJ_B", "OBJ_A"}));
  CMissionObjectiveMgr::Remove(b);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"OBJ_C", "OBJ_A"}));
  EXPECT_EQ(CMissionObjectiveMgr::Count(), 2);
  EXPECT_FALSE(CMissionObjectiveMgr::IsListed(b));
  EXPECT_TRUE(CMissionObjectiveMgr::IsListed(a));
  // An index is reused after a remove, so one kept too long may name a different objective.
  EXPECT_EQ(CMissionObjectiveMgr::Add("OBJ_D", 0), b) << "the freed entry is used first";
  CMissionObjectiveMgr::Remove(b);
  CMissionObjectiveMgr::Remove(b);
  EXPECT_EQ(CMissionObjectiveMgr::Count(), 2) << "a second remove changes nothing";
}

TEST_F(MissionObjectivesTest, TheEleventhIsRefusedAndAMessageBlocksAdding) {
  for (int i = 0; i < kMissionObjectives; ++i)
    EXPECT_GE(CMissionObjectiveMgr::Add(("K" + std::to_string(i)).c_str(), 0), 0);
  EXPECT_EQ(CMissionObjectiveMgr::Add("K10", 0), -1);
  // Emptied first, so that the next -1 can only come from the message and not from a full list.
  CMissionObjectiveMgr::Reset();
  g_messageUp = true;
  EXPECT_EQ(CMissionObjectiveMgr::Add("K", 0), -1);
}

TEST_F(MissionObjectivesTest, OpenAndCompletedAreWalkedApart) {
  const int32_t a = CMissionObjectiveMgr::Add("A", 0);
  CMissionObjectiveMgr::Add("B", 0);
  const int32_t c = CMissionObjectiveMgr::Add("C", 0);
  CMissionObjectiveMgr::SetCompleted(a, true);
  CMissionObjectiveMgr::SetCompleted(c, true);
  std::vector<std::string> open, done;
  int32_t index = -1;
  CMissionObjectiveMgr::BeginIteration();
  while (CMissionObjective* o = CMissionObjectiveMgr::NextOpen(&index)) open.push_back(o->textKey);
  // The walk has run to its end, so it must be begun again before the completed entries can be
  // read.
  CMissionObjectiveMgr::BeginIteration();
  while (CMissionObjective* o = CMissionObjectiveMgr::NextCompleted(&index))
    done.push_back(o->textKey);
  EXPECT_EQ(open, (std::vector<std::string>{"B"}));
  EXPECT_EQ(done, (std::vector<std::string>{"C", "A"}));
  // B is still open, yet nothing is found: both walks share one position, which stays at the end
  // until the next BeginIteration.
  EXPECT_EQ(CMissionObjectiveMgr::NextOpen(&index), nullptr);
}

TEST_F(MissionObjectivesTest, TheReminderComesEveryThreeQuietMinutes) {
  CMissionObjectiveMgr::Add("GO_HOME", 0);
  // The add happened at 1000 ms and three minutes are 180000 ms, so this is the last millisecond
  // without a reminder.
  At(1000 + 179999);
  EXPECT_TRUE(g_shown.empty());
  At(1000 + 180000);
  EXPECT_EQ(g_shown, (std::vector<std::string>{"GO_HOME/4"}));
  At(1000 + 360000);
  EXPECT_EQ(g_shown.size(), 2u);
  // Made at 361000 ms, the change restarts the wait, so the step at 540999 ms is one millisecond
  // too early.
  CMissionObjectiveMgr::SetParamInt(0, 0, 5);
  At(1000 + 360000 + 179999);
  EXPECT_EQ(g_shown.size(), 2u) << "a change puts the reminder off";
  CMissionObjectiveMgr::SetReminderTime(-1);
  // At 901000 ms, 540000 ms after the change, a reminder would be long due if -1 had not turned
  // them off.
  At(1000 + 900000);
  EXPECT_EQ(g_shown.size(), 2u) << "reminders stop";
  CMissionObjectiveMgr::Add("NEXT", 0);
  At(CFrameTimer::m_gameTimeMs + 180000);
  EXPECT_EQ(g_shown.back(), "NEXT/4") << "until the next add";
}

TEST_F(MissionObjectivesTest, PrintingPushesTheUsedParametersInOrder) {
  const int32_t i = CMissionObjectiveMgr::Add("COUNT_X_OF_Y", 3);
  CMissionObjectiveMgr::SetParamInt(i, 0, 2);
  CMissionObjectiveMgr::SetParamText(i, 1, "ITEM_KEY");
  CMissionObjectiveMgr::SetParamFloat(i, 2, 1.5f);
  CMissionObjectiveMgr::SetParamInt(i, 3, 9);  // beyond the count: not printed
  CMissionObjectiveMgr::SetParamInt(i, 4, 9);  // no fifth parameter
  char text[64];
  CMissionObjectiveMgr::GetObjective(i)->PrintText(text, sizeof text);
  EXPECT_EQ(g_pushed, (std::vector<std::string>{"2", "ITEM_KEY", "f1.500000"}));
  EXPECT_STREQ(text, "COUNT_X_OF_Y") << "without the text system the key is shown";
  // Position 1 held a text; once it is a number the text pointer must be null, or the entry would
  // keep pointing to a copy it no longer owns.
  CMissionObjectiveMgr::SetParamInt(i, 1, 3);
  EXPECT_EQ(CMissionObjectiveMgr::GetObjective(i)->params[1].text, nullptr)
      << "a text parameter frees its copy when replaced";
}

}  // namespace

/*
 * Drives the button history through simulated pad frames and checks both of its jobs: keeping
 * lines of recent buttons, and judging a sequence of steps against what is pressed. A frame
 * advances the game clock, shifts the pad state and calls Render, which records presses, expires
 * old entries and judges the input. Sequence tests add their steps first and then call
 * IgnoreController(false) to let judging begin; results are read from the callback counters and
 * the current step. The last test compares the bytes of a written record and needs no HUD.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/binary_table.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "hud/hud_button_history.h"
#include "render/objects/txd_store.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

// Every action has a picture, 32 x 16.
NiTexture* SomeIcon(int) { return CTxdStore::GetFallbackTexture(); }

class ButtonHistoryTest : public hudfixture::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The icon source is a static pointer shared by all histories, so the old one is kept here and
    // put back in TearDown, also after a test that swaps in its own.
    kept_ = HUDButtonHistory::s_iconSource;
    HUDButtonHistory::s_iconSource = SomeIcon;
    CFrameTimer::m_gameTimeMs = 100000;
  }
  void TearDown() override {
    HUDButtonHistory::s_iconSource = kept_;
    HudTest::TearDown();
  }
  // One frame with the buttons held (and every other one up).
  void Frame(std::vector<int> held, uint32_t ms = 20) {
    CFrameTimer::m_gameTimeMs += ms;
    for (int b = 0; b < 16; ++b) {
      // The old state has to move to previous before current is overwritten, because a press is a
      // button that is up in previous and down in current. A button held over two frames is
      // therefore not pressed again.
      g_pads[0].previous.actions[b] = g_pads[0].current.actions[b];
      bool down = false;
      for (int h : held) down |= h == b;
      g_pads[0].current.actions[b] = down ? 1.0f : 0.0f;
    }
    history.Render();
  }
  std::vector<int32_t> Line(int line) {
    std::vector<int32_t> out;
    for (int i = 0; i < history.lines[line].capacity; ++i) {
      // Starting from -1 lets an empty place be told from a recorded action, since recorded
      // values, the separator among them, are 0 or more.
      int32_t a = -1;
      bool held = false;
      history.GetFromHistory(line, i, &a, &held);
      if (a >= 0) out.push_back(a);
    }
    return out;
  }
  HUDButtonHistory history;
  NiTexture* (*kept_)(int) = nullptr;
};

TEST_F(ButtonHistoryTest, ALineOfThreeKeepsTheLastThreeInOrderOfAdding) {
  history.SetNumButtonsDisplayed(0, 3);
  // The fourth button pushes out the oldest, 4, and leaves 5, 6 and 7.
  for (int a : {4, 5, 6, 7}) history.AddButton(0, a, false);
  EXPECT_EQ(Line(0), (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(ButtonHistoryTest, TwoButtonsInOneFrameAreRecordedWithTheSeparatorBetween) {
  Frame({});
  Frame({3, 5});
  EXPECT_EQ(Line(1), (std::vector<int32_t>{3, HUDButtonHistory::kSeparator, 5}));
  Frame({3, 5});
  EXPECT_EQ(Line(1).size(), 3u) << "held, not pressed again";
}

TEST_F(ButtonHistoryTest, EntriesExpireAfterTheLineDisplayTime) {
  history.SetTimeDisplayed(0, 1.0f);
  history.AddButton(0, 2, false);
  Frame({}, 500);
  EXPECT_EQ(Line(0).size(), 1u);
  // The entry is now 500 + 600 = 1100 ms old, past its 1000 ms; at 500 ms it was still there.
  Frame({}, 600);
  EXPECT_TRUE(Line(0).empty());
}

TEST_F(ButtonHistoryTest, ALineWithNoRoomOrAnActionWithoutAPictureTakesNothing) {
  history.SetNumButtonsDisplayed(0, 0);
  history.AddButton(0, 2, false);
  EXPECT_TRUE(Line(0).empty());
  HUDButtonHistory::s_iconSource = [](int) -> NiTexture* { return nullptr; };
  history.AddButton(1, 2, false);
  EXPECT_TRUE(Line(1).empty());
  // A huge request is cut to at most 64 places instead of being taken as it is.
  history.SetNumButtonsDisplayed(1, 1000000);
  EXPECT_LE(history.lines[1].capacity, 64);
}

TEST_F(ButtonHistoryTest, EachStepHasTheTimeOfStepHalfItsIndex) {
  history.AddStep(1, false, 500, -1, -1);
  history.AddStep(2, false, 1000, -1, -1);
  history.AddStep(3, false, 2000, -1, -1);
  std::vector<int32_t> times;
  // The halving is in integers: steps 0 and 1 both read the time of step 0 (500), and step 2 reads
  // that of step 1 (1000).
  for (int k = 0; k < 3; ++k) {
    history.currentStep = k;
    history.JudgeInput();
    times.push_back(history.stepTime);
  }
  EXPECT_EQ(times, (std::vector<int32_t>{500, 500, 1000}));
}

TEST_F(ButtonHistoryTest, ASequencePressedInOrderPassesAndIgnoresTheController) {
  history.AddStep(1, false, 1000, -1, -1);
  history.AddStep(2, false, 1000, -1, -1);
  history.IgnoreController(false);
  Frame({1});
  Frame({});
  EXPECT_EQ(history.currentStep, 1);
  EXPECT_EQ(history.callbacksMade[kButtonHistoryCorrect], 1);
  Frame({2});
  Frame({});
  EXPECT_EQ(history.callbacksMade[kButtonHistoryPassed], 1);
  // Passing turns the controller flag back on, so a finished sequence has to be started again with
  // IgnoreController(false).
  EXPECT_TRUE(history.controllerIgnored);
  EXPECT_EQ(history.callbacksMade[kButtonHistoryFailed], 0);
}

TEST_F(ButtonHistoryTest, AnUnusedButtonIsWrongAnIgnoredOneIsNot) {
  history.AddStep(1, false, 1000, -1, -1);
  history.AddStep(2, false, 1000, -1, -1);
  history.IgnoreAction(9);
  history.IgnoreController(false);
  Frame({9});
  EXPECT_FALSE(history.wrong);
  Frame({});
  Frame({4});
  EXPECT_TRUE(history.wrong);
  EXPECT_EQ(history.callbacksMade[kButtonHistoryFailed], 1);
  // The reported button is 1, the action step 0 was waiting for, and not the 4 that was pressed.
  EXPECT_EQ(history.reportedButton, 1);
}

TEST_F(ButtonHistoryTest, AfterAWrongInputJudgingResumesOnlyOnceAllIsReleased) {
  history.AddStep(1, false, 1000, -1, -1);
  history.IgnoreController(false);
  Frame({4});
  ASSERT_TRUE(history.wrong);
  // Button 1 is the right one, but 4 is still down from the mistake, so this press is not judged.
  // Only after the empty frame below does a new press of 1 count.
  Frame({4, 1});
  EXPECT_TRUE(history.wrong);
  EXPECT_EQ(history.currentStep, 0);
  Frame({});
  Frame({1});
  EXPECT_FALSE(history.wrong);
  EXPECT_EQ(history.steps[0].done, 1);
}

TEST_F(ButtonHistoryTest, AChargeStepIsDoneOnlyWhenReleasedInsideItsWindow) {
  struct Row {
    uint32_t heldMs;
    bool done;
  };
  for (const Row& r : {Row{300, false}, Row{600, true}, Row{1500, false}}) {
    history.ClearSequence();
    history.controllerIgnored = false;
    // The last two numbers are the charge window, 500 to 1000 ms, and -1 twice means no window.
    // The step's own 5000 ms is longer than the longest hold, so it can't decide the outcome.
    history.AddStep(1, false, 5000, 500, 1000);
    history.AddStep(2, false, 5000, -1, -1);
    history.IgnoreController(false);
    Frame({1});
    uint32_t held = 0;
    while (held < r.heldMs) {
      Frame({1}, 50);
      held += 50;
    }
    // The release frame adds just 1 ms, so the holds come to 301, 601 and 1501 ms: too short,
    // inside the window and too long.
    Frame({}, 1);
    EXPECT_EQ(history.currentStep == 1, r.done) << r.heldMs;
  }
}

TEST_F(ButtonHistoryTest, TheSequenceTimeLimitFailsWithTheTimeoutFlag) {
  // Steps of 60 s can't run out here, which leaves the limit of the whole sequence as the only
  // cause of the failure at 1100 ms.
  history.AddStep(1, false, 60000, -1, -1);
  history.AddStep(2, false, 60000, -1, -1);
  history.SetSequenceTime(1.0f);
  history.IgnoreController(false);
  Frame({}, 500);
  EXPECT_EQ(history.callbacksMade[kButtonHistoryFailed], 0);
  Frame({}, 600);
  EXPECT_EQ(history.callbacksMade[kButtonHistoryFailed], 1);
  // Converting an out-of-range float straight to an integer is undefined in C++, so the limit has
  // to be bounded first. Negative seconds are stored as -1.
  history.SetSequenceTime(1.0e30f);
  EXPECT_GT(history.sequenceTimeLimit, 0) << "a huge limit stays a number";
  history.SetSequenceTime(-2.0f);
  EXPECT_EQ(history.sequenceTimeLimit, -1);
}

TEST_F(ButtonHistoryTest, ATenthStepAndATenthIgnoredActionAreDropped) {
  for (int i = 0; i < 10; ++i) history.AddStep(i, false, 100, -1, -1);
  for (int i = 0; i < 10; ++i) history.IgnoreAction(i);
  EXPECT_EQ(history.stepCount, 9);
  EXPECT_EQ(history.ignoreCount, 9);
  // A full list answers false and leaves the stored steps alone, so callers can tell that a step
  // was dropped.
  EXPECT_FALSE(history.AddStep(5, false, 100, -1, -1));
}

TEST_F(ButtonHistoryTest, TheActionTreeInputCompletesTheStepItNames) {
  history.AddStep(3, false, 1000, -1, -1);
  history.AddStep(4, true, 1000, -1, -1);
  history.actionTreeInput = true;
  history.IgnoreController(false);
  history.RegisterActionTreeInput(3, 1);
  // No pad button is down in these frames, so the registered input alone completes the step, and
  // it does so when the frame is judged.
  Frame({});
  EXPECT_EQ(history.currentStep, 1);
  history.RegisterActionTreeInput(4, 1);
  Frame({});
  EXPECT_EQ(history.currentStep, 1) << "a hold step needs the value 3";
  history.RegisterActionTreeInput(4, 3);
  Frame({});
  EXPECT_EQ(history.callbacksMade[kButtonHistoryPassed], 1);
}

TEST(ButtonHistoryRecord, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  ButtonHistoryRecordSpec spec;
  spec.displaySeconds = 2.0f;
  spec.x = 320, spec.y = 400, spec.iconWidth = 24, spec.iconHeight = 24, spec.spacing = 4;
  // Numbers are little-endian: 320 is 0x0140 and becomes 40 01, 400 is 0x0190 and becomes 90 01.
  // Anchors take 8 bytes each, padded with zeros, which makes 32 bytes in all.
  const std::vector<uint8_t> want = {
      0x00, 0x00, 0x00, 0x40, 0x40, 0x01, 0x90, 0x01,  // 2.0 s, (320, 400)
      0x18, 0x00, 0x18, 0x00, 0x04, 0x00, 0x00, 0x00,  // 24 x 24, spacing 4
      'L',  'e',  'f',  't',  0,    0,    0,    0,     // horizontal anchor
      'T',  'o',  'p',  0,    0,    0,    0,    0};    // vertical anchor
  EXPECT_EQ(BuildButtonHistoryRecord(spec), want);
}

}  // namespace

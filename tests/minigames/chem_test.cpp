/*
 * Steps the chemistry minigame through frames of held buttons and checks how timed action windows
 * turn into hits, misses, a performance figure and an end state. The fixture creates and starts
 * the game before it sets the type; tests then add actions to a sequence and start it before
 * stepping. One test drives the stick tracker alone, with no game calls of its own.
 */
#include <gtest/gtest.h>

#include "minigames/classes/class_chem.h"
#include "minigames/framework/minigame_factory.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

class ChemTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameChem));
    c = static_cast<ClassChem*>(GetCurrentMinigame());
    StartCurrentMinigame();
    c->SetGameType("chem");
  }
  void TearDown() override {
    DestroyCurrentMinigame(false);
    MinigameTest::TearDown();
  }
  // Frames of 0.02 s with the buttons held.
  void Frames(int n, std::initializer_list<int> buttons = {}) {
    for (int i = 0; i < n; ++i) {
      Hold(buttons);
      c->Update();
    }
  }
  ClassChem* c = nullptr;
};

TEST_F(ChemTest, WindowsCountFromThePreviousWindowsEnd) {
  c->AddAction(0, 0, 1.0f, 0.5f);
  c->AddAction(0, 0, 1.0f, 0.5f);
  ASSERT_TRUE(c->StartSequence(0));
  Frames(62);  // 1.24 s
  EXPECT_EQ(c->currentAction, 0);
  int frames = 0;
  while (c->currentAction == 0 && frames < 100) {
    Frames(1);
    ++frames;
  }
  // The window runs from 1.0 s to 1.5 s, which is frame 75. After the 62 frames already run, 13
  // remain, and the bounds of 12 and 14 allow one frame of rounding.
  EXPECT_GE(frames, 12);  // the first window closes (missed) at 1.5 s
  EXPECT_LE(frames, 14);
  EXPECT_EQ(c->currentAction, 1);
  EXPECT_FLOAT_EQ(c->clock, 0.0f);
  EXPECT_TRUE(c->GetActionJustFailed(0));
  // Reading the failure clears it: the first call returns true and a second call straight after
  // returns false.
  EXPECT_FALSE(c->GetActionJustFailed(0));
}

TEST_F(ChemTest, MiddleHitThenMiss) {
  c->AddAction(0, 0, 1.0f, 0.4f);
  c->AddAction(0, 1, 1.0f, 0.4f);
  c->StartSequence(0);
  Frames(59);      // 1.18 s
  Frames(1, {7});  // 1.20 s: the middle of 1.0-1.4
  EXPECT_TRUE(c->GetActionJustStarted(0));
  // The expected value is how far into the window the press came: (1.2 - 1.0) / 0.4 = 0.5. The
  // -0.25 further down is what averaging that 0.5 with -1 for a miss gives.
  EXPECT_NEAR(c->performance, 0.5f, 1e-3f);
  Frames(1);
  EXPECT_TRUE(c->GetActionJustFinished(0));
  Frames(120);  // the second window passes untouched
  EXPECT_NEAR(c->performance, -0.25f, 1e-3f);
  EXPECT_FALSE(c->active);
  EXPECT_TRUE(c->success);  // success whatever the performance
}

TEST_F(ChemTest, EarlyPressesCostOnlyInChem) {
  for (const char* type : {"CHEM", "SHOP"}) {
    c->Start();
    c->SetGameType(type);
    c->AddAction(0, 0, 1.0f, 0.5f);
    c->StartSequence(0);
    Frames(5);
    Frames(1, {8});
    EXPECT_EQ(c->failReported, std::string(type) == "CHEM") << type;
    Release();
  }
}

TEST_F(ChemTest, AnotherPressUndoesACompletion) {
  c->AddAction(0, 0, 0.5f, 1.0f);
  c->StartSequence(0);
  // Frame 30 is 0.6 s, inside the window of 0.5 s to 1.5 s, and the later presses here all fall in
  // that same window.
  Frames(30);
  Frames(1, {7});
  Frames(1);
  EXPECT_TRUE(c->done);
  Frames(1, {8});
  EXPECT_FALSE(c->done);
  EXPECT_TRUE(c->failReported);
  Frames(1);
  Frames(1, {7});
  EXPECT_TRUE(c->justStarted);
}

TEST_F(ChemTest, RestIsHitOnItsFirstFrame) {
  c->AddAction(0, kChemRest, 0.1f, 1.0f);
  c->StartSequence(0);
  // The window opens at 0.1 s and frame 6 is 0.12 s, so a first-frame hit is at most 0.02 into a
  // window of length 1, below the 0.05 limit.
  Frames(6);
  EXPECT_TRUE(c->GetActionJustStarted(kChemRest));
  EXPECT_LT(c->performance, 0.05f);
  Frames(1);
  EXPECT_TRUE(c->done);
}

TEST_F(ChemTest, StickPushesOnlyInModeSix) {
  c->SetActiveActions(6);
  EXPECT_FALSE(c->IsActionInput(0));
  Hold({7});
  EXPECT_FALSE(c->IsAnyInput());
  Stick(17, 0.9f);
  Stick(16, 0.1f);
  EXPECT_TRUE(c->IsActionInput(14));
  EXPECT_FALSE(c->IsActionInput(15));
  Stick(16, 0.95f);  // the other axis is larger: this one reads 0
  EXPECT_FALSE(c->IsActionInput(14));
  EXPECT_TRUE(c->IsActionInput(16));
  Stick(16, 0.0f);
  Stick(17, 0.0f);
}

TEST_F(ChemTest, BadSequencesAndFullSequencesAreRefused) {
  EXPECT_FALSE(c->AddAction(5, 0, 1, 1));
  EXPECT_FALSE(c->AddAction(-1, 0, 1, 1));
  for (int i = 0; i < kChemActionsPerSequence; ++i) EXPECT_TRUE(c->AddAction(4, 0, 1, 1));
  EXPECT_FALSE(c->AddAction(4, 0, 1, 1));
  EXPECT_FALSE(c->StartSequence(7));
  c->End();
  EXPECT_FALSE(c->StartSequence(4));  // not started
}

TEST_F(ChemTest, EmptySequenceSucceedsOnItsFirstFrame) {
  c->StartSequence(2);
  Frames(1);
  EXPECT_TRUE(c->success);
  EXPECT_FALSE(c->active);
}

TEST_F(ChemTest, RotationsTrackRevolutions) {
  ChemStickTracker t;
  const float dt = 0.02f;
  // Fifty steps of 7.2 degrees make one full turn; the sample at i = 0 is the starting angle.
  for (int i = 0; i <= 50; ++i) {
    const float a = 2.0f * 3.14159265f * float(i) / 50.0f;
    t.Step(std::sin(a), std::cos(a), dt);
  }
  EXPECT_NEAR(t.revolutions, 1.0f, 0.02f);
  t.Step(0.0f, 0.0f, dt);
  EXPECT_FALSE(t.engaged);
  EXPECT_NEAR(t.revolutions, 1.0f, 0.02f);
}

}  // namespace

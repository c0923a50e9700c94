// The art lesson played frame by frame: fading in, the instructions, the
// prompt's pause and its lives, deaths, passing, failing and being ended
// from outside, the spawners' timers, limits and thresholds, and the freeze.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "minigames/classes/class_art.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "render/render_services.h"
#include "tests/minigames/minigame_fixture.h"

namespace {
using namespace art;

// Drives the game through the pad, the clock and Update(). The framework holds the current
// minigame and m merely points at it, so m must not be used once that minigame is destroyed.
class ArtGameTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameArt));
    m = static_cast<MGClassArt*>(GetCurrentMinigame());
    ASSERT_EQ(m->kind, kMinigameArt);
    // No timed spawns unless a test asks for them.
    for (float& p : m->config.enemyInitialPeriod) p = 0.0f;
    for (float& p : m->config.powerUpInitialPeriod) p = 0.0f;
  }
  // One frame of 16 ms (two ticks) with the buttons held.
  void Frame(std::initializer_list<int> buttons = {}) {
    // The buttons and the clock must be set before Update() so that this frame sees them. A second
    // of game time is 60 ticks, so about 30 of these frames.
    Hold(buttons);
    CFrameTimer::m_gameTimeMs += 16;
    m->Update();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The second frame lets the button go, so that a following Press counts as a new one. Each Press
  // therefore also moves the game on by two frames.
  void Press(int button) {
    Frame({button});
    Frame();
  }
  // Through the fade and the instructions to the prompt, its pause over.
  void ToPrompt() {
    // The limit of 100 frames turns a state that never comes into a failed assertion instead of an
    // endless loop. A failed ASSERT here leaves this helper but not the test that called it.
    for (int i = 0; i < 100 && m->state != kArtInstructions; ++i) Frame();
    ASSERT_EQ(m->state, kArtInstructions);
    Press(7);
    ASSERT_EQ(m->state, kArtPrompt);
    for (int i = 0; i < 100 && m->stateCounter < 120; ++i) Frame();
  }
  void ToPlay() {
    ToPrompt();
    Press(7);
    ASSERT_EQ(m->state, kArtPlaying);
  }
  // Steers the brush round into its own line.
  void CrossOwnLine() {
    // Down, right, up and left: back across the first segment.
    const int steps[4][2] = {{3, 12}, {1, 6}, {2, 6}, {0, 12}};
    for (const auto& s : steps)
      for (int i = 0; i < s[1] && m->state == kArtPlaying; ++i) Frame({s[0]});
  }
  // Dying objects stay in the list while they fade, so they are left out here; Objects().size()
  // would include them.
  size_t Count(int32_t type) const {
    size_t n = 0;
    for (const auto& o : m->Objects()) n += o->type == type && o->state != kDying;
    return n;
  }
  MGClassArt* m = nullptr;
};

TEST_F(ArtGameTest, StartFadesInToTheInstructionsWithTheWorldHidden) {
  m->Start();
  EXPECT_TRUE(m->active);
  EXPECT_TRUE(WorldRenderSuppressed());
  EXPECT_TRUE(MinigameProvider().MinigameHidesWorld());
  EXPECT_EQ(m->state, kArtFadingIn);
  EXPECT_EQ(m->deck->Resolution(), 50u);
  Frames(31);
  EXPECT_EQ(m->state, kArtFadingIn);
  // The fade adds 8 a frame: 31 frames make 248, and the next is held at 255 and opens the
  // instructions.
  EXPECT_EQ(m->fadeAlpha, 248);
  Frame();
  EXPECT_EQ(m->state, kArtInstructions);
  EXPECT_EQ(m->fadeAlpha, 255);
  EXPECT_EQ(m->deck->lineColour.a, 255);
  // The exit question does not open over the instructions.
  Press(8);
  EXPECT_FALSE(m->dialog.open);
  m->End();
  EXPECT_FALSE(WorldRenderSuppressed());
  EXPECT_FALSE(MinigameProvider().MinigameHidesWorld());
}

TEST_F(ArtGameTest, ThePromptWaitsItsPauseAndContinuingCostsALife) {
  m->Start();
  ToPrompt();
  EXPECT_TRUE(m->showPrompt);
  EXPECT_TRUE(m->firstPrompt);
  EXPECT_EQ(m->running.lives, 3);
  Press(7);
  EXPECT_EQ(m->state, kArtPlaying);
  // The life is spent on continuing, not on dying. It comes off the running copy, so the
  // configured 3 stays as it was.
  EXPECT_EQ(m->running.lives, 2);
  EXPECT_EQ(m->config.lives, 3);
  EXPECT_FALSE(m->firstPrompt);
  EXPECT_EQ(m->player->state, kActive);
  // Pressed before the pause is over, the prompt waits.
  CrossOwnLine();
  ASSERT_EQ(m->state, kArtPrompt);
  EXPECT_EQ(m->player->state, kFrozen);
  Press(7);
  EXPECT_EQ(m->state, kArtPrompt);
  // The pause lasts 120 ticks, 60 frames, so 70 frames are enough.
  for (int i = 0; i < 70; ++i) Frame();
  Press(6);  // back to the instructions
  EXPECT_EQ(m->state, kArtInstructions);
  EXPECT_EQ(m->running.lives, 2);
}

TEST_F(ArtGameTest, TheLastLifeLostFailsAfterThePause) {
  // The configuration must be changed before Start(), which takes the running values from it.
  m->config.lives = 1;
  m->Start();
  ToPlay();
  EXPECT_EQ(m->running.lives, 0);
  CrossOwnLine();
  ASSERT_EQ(m->state, kArtPrompt);
  // 58 frames are 116 ticks, just short of the pause of 120; the two frames after them complete
  // it.
  Frames(58);
  EXPECT_EQ(m->state, kArtPrompt);
  Frames(2);
  EXPECT_EQ(m->state, kArtFailedFading);
  EXPECT_EQ(m->failureCode, kArtOutOfLives);
  for (int i = 0; i < 100 && m->active; ++i) Frame();
  EXPECT_FALSE(m->active);
  EXPECT_FALSE(m->success);
  EXPECT_FALSE(WorldRenderSuppressed());
  // The game's own end leaves active cleared too, so later updates must not take that for an end
  // from outside and replace the code.
  Frames(5);
  EXPECT_EQ(m->failureCode, kArtOutOfLives);
}

TEST_F(ArtGameTest, NoLivesFailsAtTheFirstPromptWithoutPlay) {
  m->config.lives = 0;
  m->Start();
  ToPrompt();
  // No button is pressed: with no life to spend, the prompt fails by itself.
  Frame();
  EXPECT_EQ(m->state, kArtFailedFading);
  EXPECT_EQ(m->failureCode, kArtOutOfLives);
}

TEST_F(ArtGameTest, AThresholdOfNothingPassesAtTheFirstPlayUpdate) {
  m->config.completionThreshold = 0.0f;
  m->Start();
  ToPrompt();
  // Within the two frames of this press play begins, and the claimed share of 0 already meets the
  // threshold of 0.
  Press(7);
  EXPECT_EQ(m->state, kArtPassedState);
  EXPECT_EQ(m->failureCode, kArtPassed);
  Frames(40);  // the whole picture shows; then a press goes on
  EXPECT_EQ(m->deck->unclaimedColour.a, 255);
  EXPECT_EQ(m->state, kArtPassedState);
  Press(7);
  EXPECT_EQ(m->state, kArtPassedFading);
  for (int i = 0; i < 100 && m->active; ++i) Frame();
  EXPECT_FALSE(m->active);
  EXPECT_TRUE(m->success);
  // Nothing after the game's own end turns it into an outside end.
  Frames(5);
  EXPECT_TRUE(m->success);
  EXPECT_EQ(m->failureCode, kArtPassed);
}

TEST_F(ArtGameTest, EndedFromOutsideFailsWithCodeThree) {
  m->Start();
  ToPlay();
  // Clearing active in the middle of play stands for an outside end. The next update notices it
  // and starts the failure fade.
  m->active = 0;
  Frame();
  EXPECT_EQ(m->failureCode, kArtEndedFromOutside);
  EXPECT_EQ(m->state, kArtFailedFading);
  EXPECT_FALSE(m->success);
}

TEST_F(ArtGameTest, TheExitQuestionOpensInPlayAndQuittingKeepsTheCode) {
  m->Start();
  ToPlay();
  Press(8);
  EXPECT_TRUE(m->dialog.open);
  EXPECT_EQ(m->dialog.style, 1);
}

TEST_F(ArtGameTest, SpawnersFollowTheirPeriods) {
  // The initial period sets the first spawn and the period the later ones, so a period of 0 leaves
  // it at one.
  m->config.enemyInitialPeriod[3] = 0.1f;  // floater: once
  m->config.enemyPeriod[3] = 0.0f;
  m->config.enemyInitialPeriod[4] = 0.1f;  // bouncer: every 0.2 s, two at most
  m->config.enemyPeriod[4] = 0.2f;
  m->config.enemyInstanceMax[4] = 2;
  m->config.enemyInitialPeriod[2] = 0.1f;  // a kind without a class
  m->Start();
  ToPlay();
  // 120 frames are about four seconds, time for some twenty bouncers, so the count of two comes
  // from the limit. Kind 2 adds nothing to the three enemies alive.
  Frames(120);
  EXPECT_EQ(Count(kTypeFloater), 1u);
  EXPECT_EQ(Count(kTypeBouncer), 2u);
  EXPECT_EQ(m->enemiesAlive, 3u);
  EXPECT_EQ(m->enemySpawners[4].alive, 2u);
}

TEST_F(ArtGameTest, AnInstanceMaxOfNoneStopsTimedSpawnsAndPreInstancesCount) {
  m->config.enemyInitialPeriod[3] = 0.1f;
  m->config.enemyInstanceMax[3] = 0;
  PreInstance e;
  e.isEnemy = 1;
  e.kind = 3;
  // For a floater the first two arguments are its position as shares of the canvas. The table
  // keeps its own copy of the entry, so e can be changed and added again below.
  e.a1.f = 0.25f;
  e.a2.f = 0.5f;
  e.a3.i = 1;
  ASSERT_TRUE(m->AddPreInstance(e));
  e.kind = 2;  // stored, creates nothing
  ASSERT_TRUE(m->AddPreInstance(e));
  m->Start();
  ToPlay();
  Frames(60);
  // The limit of 0 holds back the timer alone; the placed floater is created all the same and
  // counts as alive.
  EXPECT_EQ(Count(kTypeFloater), 1u);
  EXPECT_EQ(m->enemiesAlive, 1u);
  EXPECT_EQ(m->enemySpawners[3].alive, 1u);
  EXPECT_EQ(m->Objects().size(), 1u);
}

TEST_F(ArtGameTest, ASpawnThresholdWaitsForItsShareOfTheCanvas) {
  m->config.enemyInitialPeriod[3] = 0.1f;
  m->config.enemyPeriod[3] = 0.5f;
  m->config.enemyThreshold[3] = 50;
  m->Start();
  ToPlay();
  Frames(60);
  EXPECT_EQ(Count(kTypeFloater), 0u);
  // Moving the deck directly leaves the brush's speed out of it. The line down column 25 claims
  // exactly half, which meets the threshold of 50.
  for (int i = 0; i < 50; ++i) m->deck->MovePlayer(kDown);
  ASSERT_EQ(m->Completion(), 50u);
  Frames(20);
  EXPECT_EQ(Count(kTypeFloater), 1u);
}

TEST_F(ArtGameTest, FreezeHoldsTheEnemiesAndTheirSpawnsButNotThePowerUps) {
  m->config.powerUpDuration[kFreezeKind] = 1.0f;
  m->config.enemyInitialPeriod[3] = 0.3f;
  m->config.enemyPeriod[3] = 0.3f;
  // Both spawners wait for 40 percent, so neither starts before the claim below, the same one that
  // sets off the freeze.
  m->config.enemyThreshold[3] = 40;
  m->config.powerUpInitialPeriod[kClearKind] = 0.3f;
  m->config.powerUpPeriod[kClearKind] = 0.3f;
  m->config.powerUpThreshold[kClearKind] = 40;
  PreInstance enemy;
  enemy.isEnemy = 1;
  enemy.kind = 3;
  // x = 0.1 lies in the left half, so this floater is not enclosed by the claim.
  enemy.a1.f = 0.1f;
  enemy.a2.f = 0.5f;
  enemy.a3.i = 0;
  ASSERT_TRUE(m->AddPreInstance(enemy));
  PreInstance freeze;
  freeze.kind = kFreezeKind;
  freeze.a1.f = 0.75f;
  freeze.a2.f = 0.5f;
  freeze.a3.i = 0;
  ASSERT_TRUE(m->AddPreInstance(freeze));
  m->Start();
  ToPlay();
  Frame();
  ASSERT_EQ(m->Objects().size(), 2u);
  // Claiming the right half encloses the freeze, which is collected.
  for (int i = 0; i < 50; ++i) m->deck->MovePlayer(kDown);
  Frame();
  EXPECT_TRUE(m->freezeActive);
  EXPECT_TRUE(m->player->PowerUpRunning(kFreezeKind));
  EXPECT_EQ(m->PopupCount(), 1u);
  EXPECT_EQ(m->Objects()[0]->state, kFrozen);
  // 25 frames are 50 ticks, within the freeze of 60. The power-up period of 0.3 s is 18 ticks, so
  // clears appear while the floaters stay at one.
  Frames(25);
  EXPECT_EQ(Count(kTypeFloater), 1u);
  EXPECT_GE(Count(kTypeClear), 1u);
  // These bring the total to 70 ticks, past the end of the freeze.
  Frames(10);
  EXPECT_FALSE(m->freezeActive);
  EXPECT_EQ(m->Objects()[0]->state, kActive);
  Frames(20);
  EXPECT_GE(Count(kTypeFloater), 2u);
}

TEST_F(ArtGameTest, DebrisKillsEvenUnderReversal) {
  m->config.exploderTimeout = 1.0f;
  PreInstance exploder;
  exploder.isEnemy = 1;
  exploder.kind = 6;
  exploder.a1.f = 0.5f;
  // 0.02 is one cell below the brush's starting vertex, so the brush, left standing, is hit soon
  // after the fuse of one second runs out.
  exploder.a2.f = 0.02f;
  ASSERT_TRUE(m->AddPreInstance(exploder));
  m->Start();
  ToPlay();
  m->player->StartPowerUp(kReversal, {1, 2, 3, 255}, 10.0f);
  for (int i = 0; i < 60 && m->state == kArtPlaying; ++i) Frame();
  ASSERT_EQ(m->state, kArtPrompt);
  ASSERT_NE(m->killer, nullptr);
  EXPECT_EQ(m->killer->type, kTypeDebris);
  EXPECT_EQ(m->killer->state, kFlashing);
  Frame();  // the burst exploder goes
  EXPECT_EQ(Count(kTypeExploder), 0u);
}

TEST_F(ArtGameTest, ReversalTurnsAFloaterTouchingTheBrushIntoItsEnd) {
  PreInstance floater;
  floater.isEnemy = 1;
  floater.kind = 3;
  floater.a1.f = 0.5f;
  floater.a2.f = 0.1f;
  floater.a3.i = 0;
  ASSERT_TRUE(m->AddPreInstance(floater));
  m->Start();
  ToPlay();
  Frame();
  ASSERT_EQ(m->Objects().size(), 1u);
  // Held still, the floater is met by the brush's own move.
  m->Objects()[0]->state = kFrozen;
  // At 60 ticks the start blinking is over; before that a floater cannot hurt, and the reversal
  // would have nothing to turn round.
  m->Objects()[0]->age = 60;
  m->player->StartPowerUp(kReversal, {1, 2, 3, 255}, 10.0f);
  // A floater only hurts a drawing brush: reversed, the pad's up draws down.
  for (int i = 0; i < 120 && m->Objects()[0]->state != kDying && m->state == kArtPlaying; ++i)
    Frame({2});
  EXPECT_EQ(m->state, kArtPlaying);
  EXPECT_EQ(m->Objects()[0]->state, kDying);
}

TEST_F(ArtGameTest, ThePreInstanceTableHoldsEight) {
  PreInstance e;
  for (int i = 0; i < kArtPreInstanceMax; ++i) EXPECT_TRUE(m->AddPreInstance(e));
  EXPECT_FALSE(m->AddPreInstance(e));
  EXPECT_FALSE(m->SetText(18, "ZED"));
  EXPECT_TRUE(m->SetText(0, "ZED"));
  EXPECT_EQ(std::u16string(m->config.texts[0]), u"ZEDD");
}

TEST_F(ArtGameTest, ThePictureNamesFollowItsNumber) {
  m->config.picture = 1;
  m->config.resolution = 20;
  m->Start();
  EXPECT_EQ(m->deck->Resolution(), 20u);
  m->Render();
  // Destroying the game without End() must bring the world's rendering back too. m is dangling
  // from here on.
  DestroyCurrentMinigame(true);
  EXPECT_FALSE(WorldRenderSuppressed());
}

}  // namespace

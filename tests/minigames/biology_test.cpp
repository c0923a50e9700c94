/*
 * Plays whole dissection lessons and checks stage order, layouts, input timing and line cutting.
 * Begin starts a lesson and gets it past its information screen. From there tests either run
 * frames through Update with held buttons, or set the tool and cursor themselves and call
 * StepStage, which skips picking tools by hand. PlayStage looks up the current stage's tool in the
 * programme and performs that stage, so tests chain it to reach a later one. The last group swaps
 * in hand-made lines and calls TryCut directly. Several tests change static preferences or the
 * time step and put them back, since those outlive the game object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "minigames/classes/class_biology.h"
#include "minigames/framework/minigame_factory.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

// Keeps the name of each 2D sound in order, so a test can ask afterwards how often one was played.
// It has to be installed as the audio service to hear anything.
class SoundLog : public AudioService {
 public:
  // A null name is logged as an empty string, because building a std::string from null is
  // undefined.
  void PlaySound2D(const char* name) override { played.emplace_back(name ? name : ""); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& p : played) n += p == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> played;
};

class BiologyTest : public MinigameTest {
 protected:
  // A lesson on `animal` under way, its information screen answered.
  static void Begin(ClassBiology& g, int32_t animal) {
    // The animal is chosen before Start, so that the stage count and first layout checked after
    // Begin belong to it.
    g.animal = animal;
    g.Start();
    // Plenty of time, so the countdown cannot end the lesson while a test plays through its
    // stages.
    g.timeLeft = 600.0f;
    // Nothing may be held beforehand, or button 7 would not count as a new press and the dialog
    // would stay open.
    Release();
    Hold({7});
    g.Update();
    Release();
    // A failed ASSERT here leaves only Begin, not the test that called it; the test then carries
    // on with the dialog still open.
    ASSERT_FALSE(g.dialog.open);
    g.hudEnabled = 1;
  }
  static void Frame(ClassBiology& g, std::initializer_list<int> buttons) {
    Hold(buttons);
    g.Update();
  }
  // Follows the uncut part of line 0 from the head, one dot a call.
  static void Cut(ClassBiology& g) {
    const int32_t stage = g.stage;
    g.tool = kBioScalpel;
    g.cursor = g.dots[0][0];
    g.StepStage();
    // The limit of 200 steps ends the loop if the head stops advancing, so a broken cut shows up
    // as a failed stage and not as a hang.
    for (int32_t i = 0; i < 200 && g.stage == stage && g.lineCount > 0 && !g.lineDone[0]; ++i) {
      const int32_t h = g.head[0], n = g.dotCount[0];
      const bool loop = g.lineKind[0] == 1;
      // Neighbours wrap round only on a loop. With 22 dots and the head at 21, next is 0 on a loop
      // and -1, meaning none, on an open line.
      const int32_t next = h + 1 < n ? h + 1 : (loop ? 0 : -1);
      const int32_t prev = h > 0 ? h - 1 : (loop ? n - 1 : -1);
      // Segment h joins dot h to the dot after it. If it is already cut, or there is no dot after,
      // the cut has to go the other way.
      if (next >= 0 && !g.segmentCut[0][h])
        g.cursor = g.dots[0][next];
      else if (prev >= 0)
        g.cursor = g.dots[0][prev];
      g.StepStage();
    }
  }
  // Plays the current stage with its own tool.
  static void PlayStage(ClassBiology& g) {
    BioStageStep step;
    ASSERT_TRUE(BioProgrammeStep(g.animal, g.stage, &step));
    const int32_t stage = g.stage;
    switch (step.tool) {
      case kBioPin:
        // The stage is checked on each pass because the last pin may complete it, after which
        // pinTargets describes another layout.
        for (int32_t i = 0; i < g.pinTargetCount && g.stage == stage; ++i) {
          // Placing a pin empties the hand, so the tool must be picked anew for each target.
          g.tool = kBioPin;
          g.cursor = g.pinTargets[i];
          g.StepStage();
        }
        break;
      case kBioMagnifier:
        g.tool = kBioMagnifier;
        g.cursor = g.magnifierTargets[0];
        g.StepStage();
        break;
      case kBioScalpel:
        Cut(g);
        break;
      case kBioForceps:
        for (int32_t i = 0, items = g.itemCount; i < items && g.stage == stage; ++i) {
          g.tool = kBioForceps;
          g.cursor = g.grabPoint[i];
          // The grabbing step is made without a direction, so that it cannot also count as the
          // first pull.
          g.direction = kBioNoDirection;
          g.StepStage();
          // A carried item is not pulled: it is dragged to (220, 80), where the dish takes it, and
          // the next item follows.
          if (g.pullDirection[i] == kBioCarried) {
            g.cursor = BioPoint{220.0f, 80.0f};
            g.StepStage();
            continue;
          }
          // A flap opens in two pulls, half and then full. Holding ends once it is open, which
          // ends the loop early for an item that needs fewer.
          for (int32_t pull = 0; pull < 2 && g.holding; ++pull) {
            g.direction = g.pullDirection[i];
            g.StepStage();
          }
        }
        break;
    }
  }
};

TEST_F(BiologyTest, EveryAnimalIsDissectedToTheEnd) {
  const int32_t counts[kBioAnimals] = {15, 18, 15, 17, 24, 15, 18, 17};
  for (int32_t animal = 0; animal < kBioAnimals; ++animal) {
    SCOPED_TRACE(animal);
    ClassBiology g;
    Begin(g, animal);
    EXPECT_EQ(g.stageCount, counts[animal]);
    EXPECT_EQ(BioStageCount(animal), counts[animal]);
    bool grossOut = false;
    for (int32_t s = 0; s < g.stageCount; ++s) {
      BioStageStep step;
      ASSERT_TRUE(BioProgrammeStep(animal, s, &step));
      grossOut = grossOut || step.grossOut;
    }
    // One past the last stage is refused, and a null step is accepted for such a query.
    EXPECT_FALSE(BioProgrammeStep(animal, g.stageCount, nullptr));
    // The alien's and the turtle's programmes never gross out.
    EXPECT_EQ(grossOut, animal != 6 && animal != 7);
    // The longest programme has 24 stages, so 40 rounds are enough for every animal and still
    // bound the loop.
    for (int32_t guard = 0; guard < 40 && g.active; ++guard) {
      const int32_t before = g.stage;
      PlayStage(g);
      // Each stage must advance by exactly one. The last one ends the game instead and leaves the
      // stage number where it is, hence the check for stageCount - 1 below.
      ASSERT_TRUE(g.stage == before + 1 || !g.active) << "stage " << before;
    }
    EXPECT_TRUE(g.success);
    EXPECT_FALSE(g.active);
    EXPECT_EQ(g.stage, g.stageCount - 1);
    EXPECT_EQ(g.grossOut, grossOut);
  }
}

TEST_F(BiologyTest, TheScreenCountsTheStageClockOnlyWhileDrawn) {
  // The test tree has no dissection pictures: every layout draws around them.
  ClassBiology g;
  Begin(g, 4);
  // The stage clock is advanced by Render, one time-step unit a call, so 26 drawings at a step of
  // 1 give 26. With the HUD off the same call adds nothing.
  for (int32_t i = 0; i < 26; ++i) g.Render();
  EXPECT_FLOAT_EQ(g.stageClock, 26.0f);
  g.hudEnabled = 0;
  g.Render();
  EXPECT_FLOAT_EQ(g.stageClock, 26.0f);
  g.hudEnabled = 1;
  while (g.active) {
    const int32_t stage = g.stage;
    PlayStage(g);
    ASSERT_TRUE(g.stage == stage + 1 || !g.active);
    g.Render();
    // Entering a stage resets the clock, and the single Render above brings it to 1. PlayStage
    // itself never draws.
    if (g.active) EXPECT_FLOAT_EQ(g.stageClock, 1.0f) << "the new stage's clock";
  }
}

// The screen draws Japanese letters at width 1 and leaves the factor as it
// found it, whatever the language.
TEST_F(BiologyTest, TheScreenPutsTheJapaneseWidthFactorBack) {
  ClassBiology g;
  Begin(g, 0);
  for (const int32_t language : {int32_t(kLanguageJapanese), 0}) {
    CPreferences::s_record.textLanguage = language;
    CTextFont::SetJapaneseWidthFactor(1.2f);
    g.Render();
    EXPECT_FLOAT_EQ(CTextFont::GetJapaneseWidthFactor(), 1.2f) << language;
  }
  // The record is static, so a language left here would reach the tests that run later.
  CPreferences::s_record.textLanguage = 0;
}

TEST_F(BiologyTest, TheBatPlaysTheFrogsProgrammeOnItsOwnPictures) {
  for (int32_t s = 0; s < 15; ++s) {
    BioStageStep frog, bat;
    ASSERT_TRUE(BioProgrammeStep(0, s, &frog));
    ASSERT_TRUE(BioProgrammeStep(5, s, &bat));
    EXPECT_EQ(frog.tool, bat.tool);
    EXPECT_EQ(frog.grossOut, bat.grossOut);
  }
  ClassBiology g;
  Begin(g, 5);
  EXPECT_EQ(g.textureCount, 14);
  EXPECT_STREQ(BioCaptionFormat(5), "MGBI_BAT_%d");
}

TEST_F(BiologyTest, TheFrogsLayoutsAreTheGivenOnes) {
  ClassBiology g;
  Begin(g, 0);
  ASSERT_EQ(g.pinTargetCount, 4);
  EXPECT_FLOAT_EQ(g.pinTargets[3].y, 122.5f);
  EXPECT_EQ(g.background, 0);
  PlayStage(g);  // the pins
  EXPECT_EQ(g.pinTargetCount, 0);
  ASSERT_EQ(g.stage, 1);
  EXPECT_EQ(g.background, 1);
  ASSERT_EQ(g.spriteCount, 2);
  EXPECT_EQ(g.spriteTexture[0], 6);
  EXPECT_EQ(g.dotCount[0], 10);
  EXPECT_FLOAT_EQ(g.dots[0][9].y, 147.034f);
  // Three stages take the lesson from 1 to 4; the assertion below catches a stage that did not
  // complete.
  PlayStage(g);
  PlayStage(g);
  PlayStage(g);
  ASSERT_EQ(g.stage, 4);  // the flaps: organs, then the flap pictures, six hidden
  ASSERT_EQ(g.spriteCount, 11);
  const int32_t textures[11] = {5, 4, 3, 6, 7, 8, 9, 10, 11, 12, 13};
  for (int32_t i = 0; i < 11; ++i) {
    EXPECT_EQ(g.spriteTexture[i], textures[i]) << i;
    EXPECT_EQ(g.spriteVisible[i], i < 5) << i;
  }
  // itemSprites holds indices into the sprite list, not texture numbers: sprite 9 shows texture
  // 12, and sprite 4 shows texture 7.
  EXPECT_EQ(g.itemSprites[0][3], 9);
  EXPECT_EQ(g.itemSprites[1][0], 4);
  EXPECT_EQ(g.pullDirection[0], kBioLeft);
  PlayStage(g);
  PlayStage(g);
  PlayStage(g);
  PlayStage(g);
  ASSERT_EQ(g.stage, 8);  // the heart to the dish
  EXPECT_EQ(g.itemSprites[0][0], 4);
  // This is the number that dishFillTexture holds once the heart has been dropped, as the test on
  // letting go checks.
  EXPECT_EQ(g.dishSprite[0], 3);
  EXPECT_TRUE(g.dishShown);
  EXPECT_FLOAT_EQ(g.dishFillScale, 0.505f);
  EXPECT_EQ(g.pinTargetCount, 2);
  EXPECT_TRUE(g.pinned[0]);
  PlayStage(g);
  ASSERT_EQ(g.stage, 9);
  EXPECT_EQ(g.spriteCount, 4);
  // A finished stage puts the tool back to the empty hand, so the next stage begins with a tool to
  // pick.
  EXPECT_EQ(g.tool, kBioHand);
  EXPECT_FALSE(g.dishShown);
  EXPECT_TRUE(g.grossOut);
}

TEST_F(BiologyTest, OnlyThePigKeepsItsFirstPinsAndTheAlienIdentifiesSilently) {
  for (int32_t animal : {4, 1}) {
    ClassBiology g;
    Begin(g, animal);
    PlayStage(g);
    EXPECT_EQ(g.pinTargetCount, animal == 4 ? 4 : 0);
  }
  for (int32_t animal : {7, 0}) {
    SoundLog audio;
    // Declared before the game, so the log is already in place at Start and is removed only after
    // the game has been destroyed.
    ScopedService<AudioService> guard{&audio};
    ClassBiology g;
    Begin(g, animal);
    for (int32_t i = 0; i < 12 && g.active; ++i) PlayStage(g);
    EXPECT_EQ(audio.Count("IDENTIFY") > 0, animal != 7);
    EXPECT_GT(audio.Count("PIN"), 0);
  }
}

TEST_F(BiologyTest, ThePigeonsDishSwapsAfterTheFirstTwoPebbles) {
  ClassBiology g;
  Begin(g, 3);
  while (g.active && g.stage < 14) PlayStage(g);
  ASSERT_EQ(g.stage, 14);
  PlayStage(g);
  EXPECT_TRUE(g.dishSwap);
  EXPECT_EQ(g.stage, 15);
  EXPECT_FALSE(g.dishFilled);  // the next pebble's layout empties it
  // The swap is started from a known place, the point where PlayStage drops carried items.
  g.dishPosition = BioPoint{220.0f, 80.0f};
  int32_t frames = 0;
  // The swap spreads over several UpdateDish calls; the limit of 100 keeps a swap that never
  // finishes from hanging the test.
  while (g.dishSwap && frames < 100) {
    g.UpdateDish();
    ++frames;
  }
  EXPECT_FALSE(g.dishSwap);
  EXPECT_TRUE(g.dishShown);
  EXPECT_GT(frames, 1);
  PlayStage(g);
  EXPECT_TRUE(g.dishSwap);
  EXPECT_EQ(g.stage, 16);
}

TEST_F(BiologyTest, AnAnchoredLoopNarrowsOnAWideScreen) {
  float width[2] = {};
  for (int32_t wide = 0; wide < 2; ++wide) {
    // The scale is set before the lesson starts, so that every layout on the way to stage 7 is
    // built with it. A loop 100 wide at scale 1 should come out 75 wide at 0.75.
    CPreferences::s_scale2D[kScale2DX] = wide ? 0.75f : 1.0f;
    ClassBiology g;
    Begin(g, 5);
    while (g.active && g.stage < 7) PlayStage(g);
    ASSERT_EQ(g.stage, 7);
    float lo = 1e9f, hi = -1e9f;
    for (int32_t d = 0; d < g.dotCount[0]; ++d) {
      lo = std::fmin(lo, g.dots[0][d].x);
      hi = std::fmax(hi, g.dots[0][d].x);
    }
    width[wide] = hi - lo;
  }
  // The scale is static too and must be 1 again for the other tests.
  CPreferences::s_scale2D[kScale2DX] = 1.0f;
  EXPECT_NEAR(width[1], width[0] * 0.75f, 0.5f);
}

TEST_F(BiologyTest, ToolsArePickedWithin25AndPinsWithin20) {
  ClassBiology g;
  Begin(g, 0);
  // The pin tool lies at (-220, -33). At 25.1 from it the press picks nothing; at exactly 25 it
  // does, so the limit is inclusive.
  g.cursor = BioPoint{-220.0f + 25.1f, -33.0f};
  Frame(g, {7});
  EXPECT_EQ(g.tool, kBioHand);
  Release();
  g.cursor = BioPoint{-220.0f + 25.0f, -33.0f};
  Frame(g, {7});
  EXPECT_EQ(g.tool, kBioPin);
  EXPECT_EQ(g.heldSprite, 2);
  // Two targets within 20 of one press are both pinned; the hand is empty after.
  g.pinTargets[0] = BioPoint{100.0f, 0.0f};
  g.pinTargets[1] = BioPoint{110.0f, 0.0f};
  // The cursor lies 5 from each of the two moved targets, so one step must pin both and not stop
  // at the nearest.
  g.cursor = BioPoint{105.0f, 0.0f};
  g.StepStage();
  EXPECT_TRUE(g.pinned[0]);
  EXPECT_TRUE(g.pinned[1]);
  EXPECT_FALSE(g.pinned[2]);
  EXPECT_EQ(g.tool, kBioHand);
  EXPECT_EQ(g.heldSprite, 0);
}

TEST_F(BiologyTest, DirectionsRepeatEvery300MsOnlyForSticksAndSideButtons) {
  ClassBiology g;
  Begin(g, 0);
  Stick(16, -1.0f);  // the left stick to the right
  int rights = 0;
  for (int i = 0; i < 30; ++i) {
    Frame(g, {});
    rights += g.direction == kBioRight ? 1 : 0;
  }
  Stick(16, 0.0f);
  EXPECT_EQ(rights, 2);  // frames 0 and 15: 600 ms
  Release();
  // Clears the repeat wait, so that nothing left from the stick run affects the count for the
  // button.
  g.inputRepeat = 0;
  int ups = 0;
  for (int i = 0; i < 30; ++i) {
    Frame(g, {2});
    ups += g.direction == kBioUp ? 1 : 0;
  }
  EXPECT_EQ(ups, 1);
  ups = 0;
  // The leading empty frame ends the hold from the loop above; without it the first {2} would be
  // no new press. The two presses are 40 ms apart, so the 300 ms wait does not apply to fresh
  // presses.
  for (std::initializer_list<int> b : {std::initializer_list<int>{}, {2}, {}, {2}}) {
    Frame(g, b);
    ups += g.direction == kBioUp ? 1 : 0;
  }
  EXPECT_EQ(ups, 2);
}

TEST_F(BiologyTest, TheCursorKeepsToTheScreen) {
  ClassBiology g;
  Begin(g, 0);
  // Buttons 1 and 3 push right and down, 0 and 2 left and up; y grows downwards. A hundred frames
  // carry the cursor to the corner, where it must stop.
  for (int i = 0; i < 100; ++i) Frame(g, {1, 3});
  EXPECT_FLOAT_EQ(g.cursor.x, 280.0f);
  EXPECT_FLOAT_EQ(g.cursor.y, 190.0f);
  for (int i = 0; i < 100; ++i) Frame(g, {0, 2});
  EXPECT_FLOAT_EQ(g.cursor.x, -280.0f);
  EXPECT_FLOAT_EQ(g.cursor.y, -190.0f);
}

TEST_F(BiologyTest, TheDishCoversItsShareOfTheWayByTheTimeStep) {
  // Both shares equal 0.3 raised to the time step: 0.3 for a step of 1, and its square root 0.5477
  // for 0.5. The way is 210 long, from x 430 to 220, so the first case moves 63 and ends at 367.
  const struct { float step, share; } cases[] = {{1.0f, 0.3f}, {0.5f, 0.5477f}};
  for (const auto& c : cases) {
    ClassBiology g;
    Begin(g, 0);
    CFrameTimer::m_timeStep = c.step;
    g.dishShown = true;
    g.dishPosition = BioPoint{430.0f, 200.0f};
    g.UpdateDish();
    EXPECT_NEAR((430.0f - g.dishPosition.x) / 210.0f, c.share, 1e-3f);
    CFrameTimer::m_timeStep = 1.0f;
  }
}

TEST_F(BiologyTest, TheTimerTurnsRedAtTheWarningAndTheTriggerFiresOnce) {
  ClassBiology g;
  Begin(g, 0);
  // Static, so that the lambdas can count without capturing anything. It keeps its value between
  // runs of the test, hence the reset below.
  static int calls = 0;
  calls = 0;
  g.SetTrigger(10.0f, MinigameCallback{[](void*) { ++calls; }, nullptr, nullptr});
  g.warnTime = 20.0f;
  // A frame takes 0.02 s: the first ends at 20.02, still above the warning, the second at 20.00,
  // where the colour changes.
  g.timeLeft = 20.02f + 0.02f;
  Frame(g, {});
  EXPECT_EQ(g.timerColour.r, 235);
  Frame(g, {});
  EXPECT_NEAR(g.timeLeft, 20.0f, 1e-3f);
  EXPECT_EQ(g.timerColour.r, 115);
  // The first frame crosses 10 and fires the trigger; the second runs below 10 and must not fire
  // it again.
  g.timeLeft = 10.01f;
  Frame(g, {});
  Frame(g, {});
  EXPECT_EQ(calls, 1);
  // A new trigger set below the time left waits for its own moment: the clock is still near 9.95,
  // so the count stays at 1.
  g.SetTrigger(9.0f, MinigameCallback{[](void*) { ++calls; }, nullptr, nullptr});
  Frame(g, {});
  EXPECT_EQ(calls, 1);
  g.timeLeft = 0.01f;
  Frame(g, {});
  EXPECT_FALSE(g.active);
  EXPECT_FALSE(g.success);
}

TEST_F(BiologyTest, TheProgressIsTheShareOfStagesDone) {
  ClassBiology g;
  Begin(g, 0);
  EXPECT_EQ(g.ProgressPercent(), 0);
  // 14 of 15 stages are done: 1400 / 15 is 93.3, reported as 93.
  g.stage = 14;
  EXPECT_EQ(g.ProgressPercent(), 93);
}

TEST_F(BiologyTest, LettingGoPutsAHeldFlapBackAndAHeldOrganDropsInTheDish) {
  ClassBiology g;
  Begin(g, 0);
  while (g.stage < 4) PlayStage(g);
  // A flap pulled once, the tool changed while it is held: held until let go.
  g.tool = kBioForceps;
  g.cursor = g.grabPoint[0];
  Frame(g, {7});
  ASSERT_TRUE(g.holding);
  g.direction = kBioLeft;
  g.StepStage();
  EXPECT_EQ(g.pullHalf[0], 1);
  // Changing the tool does not drop the flap; only a frame without button 7 does. The half pull is
  // then undone and the flap's first picture shown again.
  g.tool = kBioMagnifier;
  Frame(g, {7});
  EXPECT_TRUE(g.held[0]);
  Frame(g, {});
  EXPECT_FALSE(g.holding);
  EXPECT_FALSE(g.held[0]);
  EXPECT_EQ(g.pullHalf[0], 0);
  EXPECT_TRUE(g.spriteVisible[g.itemSprites[0][0]]);
  EXPECT_FALSE(g.spriteVisible[g.itemSprites[0][1]]);
  EXPECT_FALSE(g.spriteVisible[g.itemSprites[0][2]]);
  while (g.stage < 8) PlayStage(g);
  g.tool = kBioForceps;
  g.cursor = g.grabPoint[0];
  g.StepStage();
  ASSERT_TRUE(g.holding);
  // The dish takes an organ within 40 of (220, 80): at 40.5 it stays in the forceps, at 39.5 it
  // drops and completes the stage.
  g.cursor = BioPoint{220.0f + 40.5f, 80.0f};
  g.StepStage();
  EXPECT_TRUE(g.holding);
  g.cursor = BioPoint{220.0f + 39.5f, 80.0f};
  g.StepStage();
  EXPECT_TRUE(g.dishFilled);
  EXPECT_EQ(g.dishFillTexture, 3);
  EXPECT_EQ(g.stage, 9);
}

TEST_F(BiologyTest, QuittingAtTheExitQuestionEndsWithoutSuccess) {
  ClassBiology g;
  Begin(g, 0);
  Frame(g, {8});
  ASSERT_TRUE(g.dialog.open);
  EXPECT_EQ(g.dialog.style, 1);
  Release();
  // The question does not open on the quitting choice, so accepting at once would not quit. The
  // releases in between make each button a new press.
  Frame(g, {2});  // up to the upper choice, quit
  Release();
  Frame(g, {7});
  EXPECT_FALSE(g.active);
  EXPECT_FALSE(g.success);
}

// A hand-made line on the game for the cutting cases.
void SetLine(ClassBiology& g, int32_t kind, int32_t n, float spacing) {
  g.lineCount = 1;
  g.lineKind[0] = kind;
  g.dotCount[0] = n;
  for (int32_t d = 0; d < n; ++d) {
    if (kind == 0) {
      g.dots[0][d] = BioPoint{float(d) * spacing, 0.0f};
    } else {
      const float a = 6.2831853f * float(d) / float(n);
      // The radius makes the arc between neighbouring dots equal to the spacing: 22 dots at 35
      // give a circumference of 770 and a radius of about 122.5.
      const float r = spacing * float(n) / 6.2831853f;
      g.dots[0][d] = BioPoint{r * std::cos(a), r * std::sin(a)};
    }
  }
  // Marks left from the line laid out before would otherwise count as cuts in the new one.
  g.ClearCutLines();
  g.cutting = false;
}

// Drives TryCut alone on lines from SetLine, without answering the information screen. The game is
// deleted before the base fixture is torn down, as it was created after that was set up.
class CutTest : public BiologyTest {
 protected:
  void SetUp() override {
    BiologyTest::SetUp();
    g_ = new ClassBiology;
    g_->Start();
    g_->timeLeft = 600.0f;
  }
  void TearDown() override {
    delete g_;
    BiologyTest::TearDown();
  }
  // True means that every line is done, not merely that this move cut something.
  bool At(const BioPoint& p) {
    g_->cursor = p;
    return g_->TryCut();
  }
  ClassBiology* g_ = nullptr;
};

TEST_F(CutTest, LinesAreDoneWhenEverySegmentIsCut) {
  const struct { int32_t kind, n, segments; } cases[] = {{0, 10, 9}, {1, 22, 22}};
  for (const auto& c : cases) {
    ClassBiology& g = *g_;
    SetLine(g, c.kind, c.n, 35.0f);
    // The first touch only takes hold of the line and cuts nothing, so an open line of 10 dots
    // needs 9 more moves and a loop of 22 needs 22.
    EXPECT_FALSE(At(g.dots[0][0]));
    ASSERT_TRUE(g.cutting);
    int32_t steps = 0;
    bool done = false;
    for (int32_t d = 1; d <= c.segments && !done; ++d) {
      // On the loop the last move, 22 % 22, returns to dot 0 and cuts the closing segment.
      done = At(g.dots[0][d % c.n]);
      ++steps;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(steps, c.segments);
    EXPECT_TRUE(g.lineDone[0]);
    EXPECT_FALSE(g.cutting);
  }
}

TEST_F(CutTest, AnOpenLineCutFromItsLastDotRunsBackwards) {
  ClassBiology& g = *g_;
  SetLine(g, 0, 10, 35.0f);
  At(g.dots[0][9]);
  EXPECT_EQ(g.head[0], 9);
  At(g.dots[0][8]);
  EXPECT_EQ(g.lineDirection[0], -1);
  EXPECT_TRUE(g.segmentCut[0][8]);
  At(g.dots[0][9]);  // cannot turn back along a cut segment
  EXPECT_EQ(g.head[0], 8);
}

TEST_F(CutTest, LettingGoAndPressingAgainResumesAtAnEnd) {
  ClassBiology& g = *g_;
  SetLine(g, 0, 10, 35.0f);
  At(g.dots[0][0]);
  for (int32_t d = 1; d <= 4; ++d) At(g.dots[0][d]);
  g.ReleaseLine(0);
  EXPECT_FALSE(g.cutting);
  EXPECT_FALSE(g.reached[0][4]);  // the end of the cut part shows again
  EXPECT_TRUE(g.reached[0][2]);
  // The cursor is at x 169, only 6 from dot 5 at 175, yet the head resumes at dot 4: a cut is
  // taken up again at its ends, not at the nearest dot.
  At(BioPoint{g.dots[0][4].x + 29.0f, 0.0f});
  EXPECT_TRUE(g.cutting);
  EXPECT_EQ(g.head[0], 4);
  g.ReleaseLine(0);
  At(g.dots[0][9]);  // the far end starts from that end
  EXPECT_EQ(g.head[0], 9);
}

TEST_F(CutTest, StrayingSetsOneBadMoveUntilAStepSucceeds) {
  ClassBiology& g = *g_;
  SetLine(g, 0, 10, 35.0f);
  At(g.dots[0][0]);
  At(BioPoint{0.0f, 71.0f});
  EXPECT_TRUE(g.badMove);
  // The flag is cleared by hand to show that straying further does not raise it again. Only the
  // successful step to dot 1 re-arms it, and straying never lets go of the line.
  g.badMove = false;
  At(BioPoint{0.0f, 90.0f});
  EXPECT_FALSE(g.badMove);
  At(g.dots[0][1]);
  At(BioPoint{35.0f, 71.0f});
  EXPECT_TRUE(g.badMove);
  EXPECT_TRUE(g.cutting);
}

TEST_F(CutTest, WithOneSegmentLeftTheHeadIsNotReanchored) {
  ClassBiology& g = *g_;
  SetLine(g, 0, 4, 35.0f);
  At(g.dots[0][0]);
  At(g.dots[0][1]);
  At(g.dots[0][2]);
  ASSERT_EQ(g.head[0], 2);
  // Dot 3, a resume dot, lies within 30 of the cursor, but the head stays.
  At(BioPoint{g.dots[0][2].x + 12.0f, 0.0f});
  EXPECT_EQ(g.head[0], 2);
  EXPECT_TRUE(At(g.dots[0][3]));
}

TEST_F(CutTest, AStageWithoutLinesIsDoneAtOnce) {
  g_->lineCount = 0;
  EXPECT_TRUE(At(BioPoint{}));
}

}  // namespace

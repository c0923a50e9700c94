// The carnival stalls: the ball counts, the dunk tank's wandering cursor and
// its target, the striker's meter and prompt, the gallery's floating numbers
// and the inline icons the stalls lend the texts.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cmath>

#include "camera/camera_manager.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "frontend/font.h"
#include "minigames/fairground/ball_toss.h"
#include "minigames/fairground/dunk_tank.h"
#include "minigames/fairground/shooting_gallery.h"
#include "minigames/fairground/striker.h"
#include "minigames/framework/minigame_factory.h"
#include "script/carnival_commands.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

// Runs a stall as the current minigame and calls the script commands on it as plain C functions,
// so their results can be read straight off the Lua stack.
class CarnivalTest : public MinigameLuaTest {
 protected:
  template <typename T>
  T* Make(int32_t kind) {
    // The commands act on the current minigame, so the previous one is removed before another is
    // made. Pointers from an earlier Make are dead after this.
    DestroyCurrentMinigame(false);
    EXPECT_TRUE(CreateMinigameOfKind(kind));
    Minigame* m = GetCurrentMinigame();
    EXPECT_NE(m, nullptr);
    // Make returns a value, so it cannot use ASSERT, which needs a void function; the null is
    // handed to the caller.
    if (!m) return nullptr;
    m->Start();
    // The cast is unchecked: T must be the class that belongs to kind, or Minigame itself when
    // only the base is needed.
    return static_cast<T*>(m);
  }
  // The command's results, the last one first absent: -100.
  double Call(int (*command)(lua_State*), std::initializer_list<double> args = {}) {
    // Emptying the stack first puts the arguments at index 1 onwards. After a call without
    // arguments the results themselves start at index 1, which the target position tests rely on.
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int n = command(L);
    results_ = n;
    // Only the last result is returned, with booleans as 0 or 1. The value -100 keeps "no result"
    // distinct from an answer of 0.
    return n == 0                 ? -100.0
           : lua_isboolean(L, -1) ? double(lua_toboolean(L, -1))
                                  : lua_tonumber(L, -1);
  }
  // Result count of the latest Call, for commands that return several values.
  int results_ = 0;
};

struct CountCommands {
  int32_t kind;
  int (*set)(lua_State*);
  int (*inc)(lua_State*);
  int (*dec)(lua_State*);
  int (*get)(lua_State*);
};
// Both stalls have the same four commands, so one test body checks each row against its own kind.
const CountCommands kCountCommands[] = {
    {kMinigameBallToss, ScriptCmd_CarnivalBallTossSetCount, ScriptCmd_CarnivalBallTossIncCount,
     ScriptCmd_CarnivalBallTossDecCount, ScriptCmd_CarnivalBallTossGetCount},
    {kMinigameDunkTank, ScriptCmd_CarnivalDunkTankSetCount, ScriptCmd_CarnivalDunkTankIncCount,
     ScriptCmd_CarnivalDunkTankDecCount, ScriptCmd_CarnivalDunkTankGetCount}};

TEST_F(CarnivalTest, BallCountsIgnoreNegativesStopAtZeroAndBelongToTheirOwnKind) {
  for (const CountCommands& c : kCountCommands) {
    SCOPED_TRACE(c.kind);
    Make<Minigame>(c.kind);
    EXPECT_EQ(Call(c.get), 0.0);  // 0 at Start
    Call(c.dec);
    EXPECT_EQ(Call(c.get), 0.0);
    Call(c.set, {3});
    // The negative count must be ignored, not clamped to 0: the 3 stays. One up and two down then
    // leave 2.
    Call(c.set, {-1});
    EXPECT_EQ(Call(c.get), 3.0);
    Call(c.inc);
    Call(c.dec);
    Call(c.dec);
    EXPECT_EQ(Call(c.get), 2.0);
    Call(c.set);  // no argument: nothing
    EXPECT_EQ(Call(c.get), 2.0);
    // Another kind current: the commands touch nothing and answer 0.
    auto* striker = Make<CarnivalStriker>(kMinigameStriker);
    Call(c.set, {5});
    Call(c.inc);
    EXPECT_EQ(Call(c.get), 0.0);
    EXPECT_EQ(striker->kind, kMinigameStriker);
  }
}

TEST_F(CarnivalTest, BallIconsFollowTheCountAndTheTossShowsThemOnlyWithItsHud) {
  auto* toss = Make<CarnivalBaseballToss>(kMinigameBallToss);
  toss->ballCount = 3;
  toss->Render();
  EXPECT_EQ(toss->iconsDrawn, 0);  // HUD off
  toss->hudEnabled = 1;
  toss->Render();
  EXPECT_EQ(toss->iconsDrawn, 3);
  toss->ballCount = 0;
  toss->Render();
  EXPECT_EQ(toss->iconsDrawn, 0);
  toss->ballCount = 1000000;  // a script's count draws no more than fit
  toss->Render();
  // The count itself is not limited, only the number of icons drawn for it.
  EXPECT_LE(toss->iconsDrawn, 21);
  auto* tank = Make<CarnivalDunkTank>(kMinigameDunkTank);
  tank->ballCount = 2;
  tank->Render();
  EXPECT_EQ(tank->iconsDrawn, 2);  // always
  // Unlike the icons, the tank's cursor does depend on the HUD.
  EXPECT_EQ(tank->cursorDrawn, 0);
  tank->hudEnabled = 1;
  tank->ballCount = 0;
  tank->Render();
  EXPECT_EQ(tank->iconsDrawn, 0);
  EXPECT_EQ(tank->cursorDrawn, 1);
}

TEST_F(CarnivalTest, DunkTankCornerAimGivesItsWorldOffset) {
  auto* tank = Make<CarnivalDunkTank>(kMinigameDunkTank);
  tank->aim[0] = 70.0f;
  tank->aim[1] = 110.0f;
  Call(ScriptCmd_CarnivalDunkTankGetTargetPos);
  ASSERT_EQ(results_, 3);
  // Both axes use the same scale with the sign turned round: 0.6109 / 70 and 0.96 / 110 are both
  // about 0.00873.
  EXPECT_NEAR(lua_tonumber(L, 1), -0.6109, 1e-4);
  EXPECT_NEAR(lua_tonumber(L, 2), -0.96, 1e-4);
  EXPECT_EQ(lua_tonumber(L, 3), 0.0);
  // No dunk tank: the origin.
  Make<Minigame>(kMinigameStriker);
  Call(ScriptCmd_CarnivalDunkTankGetTargetPos);
  ASSERT_EQ(results_, 3);
  EXPECT_EQ(lua_tonumber(L, 1), 0.0);
  EXPECT_EQ(lua_tonumber(L, 2), 0.0);
}

TEST_F(CarnivalTest, DunkTankCursorAtRestSpeedsUpSlowlyAndBouncesInsideTheArea) {
  auto* tank = Make<CarnivalDunkTank>(kMinigameDunkTank);
  EXPECT_EQ(tank->aim[1], 110.0f);
  EXPECT_EQ(tank->drift[0], 2.0f);
  Release();
  tank->Update();
  EXPECT_NEAR(tank->drift[0], 2.05f, 1e-5);  // 0.05 a time-step unit along its way
  float lastSpeed = 2.05f;
  bool bouncedX = false;
  // Gaining 0.05 a frame, the speed goes from 2.05 to 6 in 79 frames, so 400 leave ample time for
  // the upper limit and for bounces.
  for (int frame = 0; frame < 400; ++frame) {
    const float before = tank->drift[0];
    tank->Update();
    const float speed = std::hypot(tank->drift[0], tank->drift[1]);
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 6.0f + 1e-4f);
    // A bounce turns the drift but must not slow it, so the speed may never fall from one frame to
    // the next.
    EXPECT_GE(speed, lastSpeed - 1e-4f);
    lastSpeed = speed;
    EXPECT_LE(std::fabs(tank->aim[0]), 70.0f);
    EXPECT_LE(std::fabs(tank->aim[1]), 110.0f);
    // With no stick held, a change from rightwards to leftwards drift can only come from the edge.
    if (before > 0.0f && tank->drift[0] < 0.0f) bouncedX = true;
  }
  EXPECT_NEAR(lastSpeed, 6.0f, 1e-4);
  EXPECT_TRUE(bouncedX);
  EXPECT_TRUE(tank->active);
}

TEST_F(CarnivalTest, DunkTankStickSteersAndAcceptBeatsBackInOneFrame) {
  auto* tank = Make<CarnivalDunkTank>(kMinigameDunkTank);
  Release();
  Stick(16, -1.0f);  // left stick: a negative horizontal value is rightwards
  tank->Update();
  // Full stick adds 0.5 to the drift in a frame, from 2 to 2.5, and the growth of 0.05 at rest is
  // not added on top.
  EXPECT_NEAR(tank->drift[0], 2.5f, 1e-5);
  Stick(16, 0.0f);
  Stick(18, -1.0f);  // the right stick when the left rests
  tank->Update();
  EXPECT_NEAR(tank->drift[0], 3.0f, 1e-5);
  Stick(18, 0.0f);
  // With accept and back pressed in the same frame, accept wins and the throw counts as a success.
  Hold({7, 8});
  tank->Update();
  EXPECT_FALSE(tank->active);
  EXPECT_TRUE(tank->success);
  tank->ballCount = 4;
  tank->hudEnabled = 1;
  // Aiming again revives the finished game and puts the cursor back at its start, but keeps the
  // ball count and the HUD as they were.
  Call(ScriptCmd_CarnivalDunkTankStartAiming);
  EXPECT_TRUE(tank->active);
  EXPECT_FALSE(tank->success);
  EXPECT_EQ(tank->aim[1], 110.0f);
  EXPECT_EQ(tank->ballCount, 4);
  EXPECT_EQ(tank->hudEnabled, 1);
  Release();
  Hold({8});
  tank->Update();
  EXPECT_FALSE(tank->active);
  EXPECT_FALSE(tank->success);
  tank->StartAiming();
  Release();
  // Button 12 accepts just as button 7 does.
  Hold({12});
  tank->Update();
  EXPECT_TRUE(tank->success);
}

class StrikerTest : public CarnivalTest {
 protected:
  void SetUp() override {
    CarnivalTest::SetUp();
    // The meter measures time between taps on the game clock, so the clock gets a known value
    // before the stall is made and the meter started.
    CFrameTimer::m_gameTimeMs = 10000;
    striker = Make<CarnivalStriker>(kMinigameStriker);
    Call(ScriptCmd_CarnivalStrikerMeterStart);
    Release();
  }
  // `frames` frames of 20 ms with a tap at the first.
  void TapThenWait(int frames) {
    for (int f = 0; f < frames; ++f) {
      CFrameTimer::m_gameTimeMs += 20;
      if (f == 0) {
        // The empty hold makes 7 a new press even when the frame before was a tap too, as in
        // repeated calls with one frame.
        Hold({});
        Hold({7});
      } else {
        Hold({});
      }
      striker->Update();
    }
  }
  CarnivalStriker* striker = nullptr;
};

TEST_F(StrikerTest, TappingTwiceASecondNeverFillsTheMeter) {
  EXPECT_EQ(Call(ScriptCmd_CarnivalStrikerMeterIsRunning), 1.0);
  TapThenWait(25);  // the first tap, 0.5 s after the start
  for (int tap = 0; tap < 20; ++tap) {
    const float before = striker->level;
    CFrameTimer::m_gameTimeMs += 20;
    Hold({7});
    striker->Update();
    // (1 - 0.49 / 1.99) x 0.315 gained, 0.03 lost this frame.
    EXPECT_NEAR(striker->level - before, std::min(0.2374f, 1.0f - before) - 0.03f, 0.002f);
    // Counting from 1 makes 25 frames with the tap frame, 500 ms in all, which keeps the interval
    // at 0.5 s for the next round.
    for (int f = 1; f < 25; ++f) {
      CFrameTimer::m_gameTimeMs += 20;
      Hold({});
      striker->Update();
    }
  }
  EXPECT_LT(striker->level, 1.0f);
  EXPECT_FALSE(striker->success);
}

TEST_F(StrikerTest, AFullMeterSucceedsReadsAHundredAndStops) {
  // Taps 20 ms apart are close to the shortest interval and gain almost the full amount each, so
  // ten are more than enough to fill the meter.
  for (int i = 0; i < 10 && striker->level < 1.0f; ++i) TapThenWait(1);
  EXPECT_EQ(striker->level, 1.0f);
  TapThenWait(1);
  EXPECT_TRUE(striker->success);
  EXPECT_EQ(Call(ScriptCmd_CarnivalStrikerMeterGetLevel), 100.0);
  EXPECT_TRUE(striker->stopped);
  EXPECT_EQ(Call(ScriptCmd_CarnivalStrikerMeterIsRunning), 0.0);
  const float frozen = striker->level;
  // Once stopped, neither a tap nor passing time may change the level.
  TapThenWait(5);
  EXPECT_EQ(striker->level, frozen);
}

TEST_F(StrikerTest, ParamsTakeFourOrFiveValuesAndEqualIntervalsRiseByRate) {
  Call(ScriptCmd_CarnivalStrikerMeterSetParams, {1.0, 6.0, 0.5, 1.0});
  EXPECT_EQ(striker->fallRate, 1.0f);
  EXPECT_EQ(striker->riseRate, 6.0f);
  EXPECT_EQ(striker->holdTime, 0.5f);
  EXPECT_EQ(striker->maxTapInterval, 1.0f);
  // With four values the shortest interval keeps its default of 0.01.
  EXPECT_EQ(striker->minTapInterval, 0.01f);
  Call(ScriptCmd_CarnivalStrikerMeterSetParams, {0.0, 6.0, 0.5, 1.0, 1.0});
  EXPECT_EQ(striker->minTapInterval, 1.0f);
  // min >= max: riseRate / 60 x dt, whatever the timing.
  CFrameTimer::m_timeStep = 2.0f;
  TapThenWait(1);
  // 6 / 60 x 2 is 0.2. The fall rate was set to 0 above, so nothing is taken off in the same
  // frame.
  EXPECT_NEAR(striker->level, 0.2f, 1e-6);
  lua_settop(L, 0);
  lua_pushnumber(L, NAN);
  ScriptCmd_CarnivalStrikerMeterSetParams(L);
  EXPECT_EQ(striker->fallRate, 0.0f);  // refused
}

TEST_F(StrikerTest, BackGivesUpAndThePromptShowsOnlyWhileTheMeterRunsWithItsHud) {
  striker->Render();
  EXPECT_FALSE(striker->promptDrawn);  // HUD off
  striker->hudEnabled = 1;
  striker->Render();
  EXPECT_TRUE(striker->promptDrawn);
  // Stopping and succeeding are tested apart, as either one alone must hide the prompt.
  striker->stopped = 1;
  striker->Render();
  EXPECT_FALSE(striker->promptDrawn);
  striker->stopped = 0;
  striker->success = 1;
  striker->Render();
  EXPECT_FALSE(striker->promptDrawn);
  striker->success = 0;
  // The pulse restarts every 0.3 s: swells to 1 at 0.06 s, relaxes to 0.
  striker->promptPulse = 0.0f;
  float peak = 0.0f;
  // Fifteen frames of 20 ms cover one pulse of 0.3 s exactly, so the next call already reads the
  // start of a new one.
  for (int f = 0; f < 15; ++f) peak = std::max(peak, striker->PromptPulse());
  EXPECT_NEAR(peak, 1.0f, 1e-4);
  EXPECT_NEAR(striker->PromptPulse(), 0.0f, 1e-6);  // restarted
  Hold({8});
  striker->Update();
  EXPECT_FALSE(striker->active);
}

TEST_F(CarnivalTest, GalleryShowsFiveNumbersAtOnceEachForTwoSeconds) {
  // The camera stands at the origin and looks along +y, so a number at y 10 is in view and one at
  // y -10 is behind it.
  TheCamera.SetLookAt(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 10.0f, 0.0f));
  auto* gallery = Make<CarnivalShooting>(kMinigameShoot);
  for (int i = 0; i < 6; ++i) Call(ScriptCmd_CarnivalShootAddNumber, {double(i + 1), 0, 10, 0});
  // There are five places for numbers. A sixth is dropped and does not push out an older one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gallery->numbers[i].value, i + 1);  // the sixth lost
  Call(ScriptCmd_CarnivalShootAddNumber, {7.0, 0.0, 10.0});                 // z missing: refused
  gallery->Render();
  EXPECT_EQ(gallery->numbersDrawn, 5);
  // Starts at 1 because the Render above has already aged the numbers by one frame; Render is what
  // runs their time down.
  int frames = 1;
  for (; frames < 200 && gallery->numbers[0].lifeLeft > 0.0f; ++frames) gallery->Render();
  EXPECT_NEAR(frames, 100, 1);  // two seconds of 20 ms frames
  gallery->Render();
  EXPECT_EQ(gallery->numbersDrawn, 0);
  // Behind the camera: ages, never drawn, frees after two seconds.
  gallery->AddNumber(3, 0.0f, -10.0f, 0.0f);
  // One frame more than the 100 that two seconds take, so the number has surely expired although
  // it was never drawn.
  for (int f = 0; f < 101; ++f) {
    gallery->Render();
    EXPECT_EQ(gallery->numbersDrawn, 0);
  }
  EXPECT_EQ(gallery->numbers[0].lifeLeft, 0.0f);
}

TEST_F(CarnivalTest, GalleryNumbersFadeInAndOutWithTheirSignsKeyAndColour) {
  EXPECT_EQ(ShootingNumberOpacity(0.0f), 0.0f);
  EXPECT_NEAR(ShootingNumberOpacity(0.2f), 1.0f, 1e-6);
  EXPECT_NEAR(ShootingNumberOpacity(1.0f), 0.0f, 1e-6);
  // Half way through the fade-in the opacity is 0.25, not 0.5: it rises as the square of the way,
  // 0.5 x 0.5.
  EXPECT_NEAR(ShootingNumberOpacity(0.1f), 0.25f, 1e-6);
  struct Case {
    int32_t value;
    const char* key;
    CColourRGBA colour;
  };
  const Case cases[] = {{0, "MGSG_NUMBER", {235, 235, 128, 255}},
                        {-5, "MGSG_NEGNUM", {115, 32, 32, 255}},
                        {12, "MGSG_POSNUM", {34, 93, 66, 255}}};
  // Each case gets a fresh colour, so a match proves that the call filled it in for that sign.
  for (const Case& c : cases) {
    CColourRGBA colour;
    EXPECT_STREQ(ShootingNumberKey(c.value, &colour), c.key);
    EXPECT_EQ(colour, c.colour) << c.value;
  }
}

// A stall with a hand-made table of three pictures.
class PictureStall final : public Minigame {
 public:
  PictureStall() {
    textures = new NiTexture*[3];
    textureCount = 3;
    for (int i = 0; i < 3; ++i) {
      pictures[i] = NiSourceTexture::Create(new NiPixelData(8, 8, NiPixelFormat::RGBA32, 0, 1));
      textures[i] = pictures[i];
    }
  }
  // Runs before the base destructor, which then finds no table and a count of 0 instead of an
  // array already deleted.
  ~PictureStall() override {
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
  }
  void Update() override {}
  void Render() override {}
  void Start() override {}
  void End() override {}
  NiTexturePtr pictures[3];
};

TEST_F(CarnivalTest, StallsTakeBackTheirInlineIconsButNotAnotherGamesOnes) {
  PictureStall stall;
  ASSERT_NE(stall.pictures[0], nullptr);
  LendCarnivalIcons(stall, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CTextFont::GetCustomGlyph(i), stall.pictures[i]);
  PictureStall later;
  CTextFont::SetCustomGlyph(1, later.pictures[1]);  // another game took icon 1
  // Taking back clears an icon only while it still shows this stall's own picture. Icons 0 and 2
  // go, but icon 1 now belongs to the later stall and stays.
  TakeBackCarnivalIcons(stall, 0);
  EXPECT_EQ(CTextFont::GetCustomGlyph(0), nullptr);
  EXPECT_EQ(CTextFont::GetCustomGlyph(1), later.pictures[1]);
  EXPECT_EQ(CTextFont::GetCustomGlyph(2), nullptr);
  // The font's icons outlive the test, so the remaining one is cleared before the later stall and
  // its pictures are destroyed.
  CTextFont::ClearCustomGlyph(1, later.pictures[1]);
}

}  // namespace

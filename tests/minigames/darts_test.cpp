// The darts aim: the board's scores by ring and sector, the reticle's drift
// and bounce, the throw and abandon buttons, the stuck darts' marks, popups
// and sounds, and the commands on and off a darts game.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <string>
#include <vector>

#include "minigames/fairground/darts.h"
#include "minigames/framework/minigame_factory.h"
#include "script/script_command_handlers.h"
#include "services/audio_service.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"
#include "world/collision/col_model.h"

namespace {

constexpr float kPi = 3.14159265f;

struct HeardSounds : AudioService {
  std::vector<std::string> names;
  void PlaySound2D(const char* name) override { names.push_back(name ? name : ""); }
};

class DartsTest : public MinigameLuaTest {
 protected:
  void SetUp() override {
    MinigameLuaTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameDarts));
    StartCurrentMinigame();
    game_ = CurrentDarts();
    ASSERT_NE(game_, nullptr);
  }
  // Calls the command directly on the test's state: the stack is emptied so the arguments sit at 1
  // upwards, and the returned count says how many results lie on top. Reading from -n to -1 keeps
  // them in order, with booleans as 0 or 1.
  std::vector<double> Call(int (*command)(lua_State*), std::vector<double> args = {}) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int n = command(L);
    std::vector<double> out;
    for (int i = n; i > 0; --i)
      out.push_back(lua_isboolean(L, -i) ? double(lua_toboolean(L, -i)) : lua_tonumber(L, -i));
    return out;
  }
  MGDarts* game_ = nullptr;
};

// A point `r` units from the centre, `clockwise` radians round from the top.
int32_t PointsAtPolar(float r, float clockwise) {
  // Board y grows downwards, so 0 radians gives (0, -r) at the top and pi / 2 gives (r, 0) at
  // three o'clock.
  return MGDarts::PointsAt(r * std::sin(clockwise), -r * std::cos(clockwise));
}

struct RingCase {
  const char* name;
  float r;
  int32_t points;
};
class DartsRings : public ::testing::TestWithParam<RingCase> {};

// The points lie straight up, in the 20 sector, so the rings show as 20, 60 and 40, while the
// bulls score 50 and 25 instead of a multiple of 20.
TEST_P(DartsRings, StraightUpScores) {
  EXPECT_EQ(MGDarts::PointsAt(0.0f, -GetParam().r), GetParam().points);
}
INSTANTIATE_TEST_SUITE_P(
    Board, DartsRings,
    ::testing::Values(RingCase{"centre", 0.0f, 50}, RingCase{"outer_bull", 10.0f, 25},
                      RingCase{"inner_single", 40.0f, 20}, RingCase{"treble", 70.0f, 60},
                      RingCase{"outer_single", 100.0f, 20}, RingCase{"double", 117.0f, 40},
                      RingCase{"off_the_board", 125.0f, 0}),
    [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

TEST(DartsBoard, SectorsRunClockwiseFromTwentyAtTheTop) {
  // Each sector spans pi / 10, or 18 degrees, and entry k is centred k sectors from the top: k = 5
  // is 90 degrees and scores 6, k = 10 is 180 degrees and scores 3.
  const int32_t order[20] = {20, 1, 18, 4, 13, 6, 10, 15, 2, 17, 3, 19, 7, 16, 8, 11, 14, 9, 12, 5};
  for (int k = 0; k < 20; ++k)
    EXPECT_EQ(PointsAtPolar(40.0f, float(k) * kPi / 10.0f), order[k]) << "sector " << k;
  // Either side of the boundary between 20 and 1, half a sector clockwise of the top.
  EXPECT_EQ(PointsAtPolar(40.0f, kPi / 20.0f - 1e-3f), 20);
  EXPECT_EQ(PointsAtPolar(40.0f, kPi / 20.0f + 1e-3f), 1);
  // Just left of the top, the wrap gives 20 again; the right side (x > 0) is clockwise.
  EXPECT_EQ(MGDarts::PointsAt(-0.01f, -40.0f), 20);
  EXPECT_EQ(MGDarts::PointsAt(40.0f, 0.0f), 6) << "three o'clock";
  EXPECT_EQ(MGDarts::PointsAt(0.0f, 40.0f), 3) << "the bottom";
}

TEST_F(DartsTest, StartAimsBelowTheCentreDriftingRight) {
  EXPECT_EQ(game_->active, 1);
  EXPECT_EQ(game_->hudEnabled, 0);
  EXPECT_EQ(game_->category, kMinigameOther);
  EXPECT_FLOAT_EQ(game_->aimPos[0], 0.0f);
  EXPECT_GT(game_->aimPos[1], 0.0f) << "y down: below the centre";
  EXPECT_FLOAT_EQ(game_->aimDrift[0], 0.5f);
  EXPECT_EQ(game_->dartNumber, 1);
}

TEST_F(DartsTest, LeftAloneTheReticleKeepsDriftingAndBouncesOffTheLimits) {
  Stick(16, 0.0f);
  Stick(17, 0.0f);
  float lastX = game_->aimPos[0];
  bool bounced = false;
  // At the slowest allowed speed of 0.5 a frame, a straight drift from 0 to the limit of 195 takes
  // 390 frames, so 400 leave room to see the turn.
  for (int f = 0; f < 400; ++f) {
    game_->Update();
    const float speed = std::hypot(game_->aimDrift[0], game_->aimDrift[1]);
    ASSERT_GE(speed, 0.5f - 1e-4f) << "frame " << f;
    ASSERT_LE(speed, 6.0f + 1e-4f) << "frame " << f;
    ASSERT_LE(std::fabs(game_->aimPos[0]), 195.0f);
    if (game_->aimPos[0] < lastX) bounced = true;
    lastX = game_->aimPos[0];
  }
  EXPECT_TRUE(bounced) << "the right limit sent it back";
  EXPECT_EQ(game_->active, 1) << "drifting never ends the aim";
}

TEST_F(DartsTest, TheStickPushesTheReticleAgainstItsAxes) {
  Stick(16, 1.0f);
  for (int f = 0; f < 10; ++f) game_->Update();
  EXPECT_LT(game_->aimPos[0], 0.0f) << "a positive horizontal value is left";
}

TEST_F(DartsTest, ThrowNeedsTheHudButAbandonDoesNot) {
  Hold({7});
  game_->Update();
  EXPECT_EQ(game_->active, 1) << "the HUD is off";
  Release();
  game_->hudEnabled = 1;
  Hold({7});
  game_->Update();
  EXPECT_EQ(game_->active, 0);
  EXPECT_EQ(game_->success, 1);
  // The dart goes where the reticle was before this frame's drift was added, so the throw position
  // is one drift step behind the aim.
  EXPECT_FLOAT_EQ(game_->throwPos[1], game_->aimPos[1] - game_->aimDrift[1]);
  Release();
  // The throw ended the aim, so it is started again; otherwise active would already be 0 and the
  // abandon check would prove nothing.
  game_->StartAiming();
  game_->hudEnabled = 0;
  Hold({9});
  game_->Update();
  EXPECT_EQ(game_->active, 0);
  EXPECT_EQ(game_->success, 0);
}

TEST_F(DartsTest, StuckDartsMarkTheBoardAndScoreUntilTen) {
  game_->aimPos[0] = 0.0f;
  game_->aimPos[1] = -70.0f;
  for (int i = 0; i < 11; ++i)
    game_->AddDartMark(CVector(1.0f, 2.0f, 3.0f), CVector(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(game_->markCount, MGDarts::kMaxMarks) << "the eleventh adds no mark";
  int popups = 0;
  // A slot whose time is 0 is free. Eleven darts ask for a popup and only the five slots get one,
  // each worth 60 for the treble at (0, -70).
  for (const DartPopup& p : game_->popups)
    if (p.time != 0.0f) {
      ++popups;
      EXPECT_EQ(p.points, 60);
      EXPECT_FLOAT_EQ(p.time, 2.0f);
    }
  EXPECT_EQ(popups, MGDarts::kPopups) << "five slots, the rest dropped";
  // In 0.02 in front of the surface; u = n x up, v = u x n.
  const DartMark& m = game_->marks[0];
  // With normal (0, -1, 0), u is (-1, 0, 0) and v is (0, 0, 1). The half-size is 0.1, so corner 1
  // has x = 1 - 0.1 and corner 2 has z = 3 - 0.1.
  EXPECT_NEAR(m.corners[0].y, 2.02f, 1e-5f);
  EXPECT_NEAR(m.corners[1].x, 0.9f, 1e-5f);
  EXPECT_NEAR(m.corners[2].z, 2.9f, 1e-5f);
  Call(ScriptCmd_MGDartsRemoveProjectiles);
  EXPECT_EQ(game_->markCount, 0);
}

TEST_F(DartsTest, TheLandingPlaysTheHitOrTheMissBySoundAndMarksOnlyADartsGame) {
  HeardSounds heard;
  ScopedService<AudioService> audio(&heard);
  MinigameProvider provider;
  CColContact contact;
  contact.point = CVector(0.0f, 0.0f, 1.0f);
  contact.normal = CVector(0.0f, 1.0f, 0.0f);
  // A radius of 141 still sounds as a hit, though PointsAt already gives 0 at 125: the edge that
  // decides the sound lies beyond the scoring rings.
  game_->throwPos[0] = 100.0f;
  game_->throwPos[1] = 100.0f;  // r 141: on the board
  provider.DartLanded(nullptr, contact);
  game_->throwPos[0] = 130.0f;
  game_->throwPos[1] = 110.0f;  // r 170.3: off it
  provider.DartLanded(nullptr, contact);
  EXPECT_EQ(heard.names, (std::vector<std::string>{"DartHit", "DartMiss"}));
  EXPECT_EQ(game_->markCount, 2);
  // game_ still points at the game destroyed here, so nothing after this line may go through it.
  DestroyCurrentMinigame(false);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameLock));
  provider.DartLanded(nullptr, contact);
  EXPECT_EQ(heard.names.size(), 2u) << "only a darts game hears it";
}

TEST_F(DartsTest, CommandsReadAndSteerTheAim) {
  // Reticle units divide by 688.259 to give world units, and y changes sign: 68.8259 becomes 0.1
  // and -137.6518 becomes 0.2.
  game_->aimPos[0] = 68.8259f;
  game_->aimPos[1] = -137.6518f;
  const std::vector<double> at = Call(ScriptCmd_MGDartsGetTargetPos);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 0.1, 1e-5);
  EXPECT_NEAR(at[1], 0.2, 1e-5) << "world y up";
  EXPECT_EQ(at[2], 0.0);
  game_->aimPos[0] = 0.0f;
  game_->aimPos[1] = -117.0f;
  EXPECT_EQ(Call(ScriptCmd_MGDartsGetTargetPoints), (std::vector<double>{40}));
  EXPECT_EQ(Call(ScriptCmd_MGDartsIsAiming), (std::vector<double>{1}));
  Call(ScriptCmd_MGDartsStopAiming);
  EXPECT_EQ(Call(ScriptCmd_MGDartsIsAiming), (std::vector<double>{0}));
  Call(ScriptCmd_MGDartsStartAiming);
  EXPECT_EQ(game_->active, 1);
  Call(ScriptCmd_MGDartsSetPoints, {19, 7});
  // Sectors run from 0 to 19. The writes to 20 and -1 are out of range, and entry 19 must keep its
  // 7.
  Call(ScriptCmd_MGDartsSetPoints, {20, 9});
  Call(ScriptCmd_MGDartsSetPoints, {-1, 9});
  EXPECT_EQ(game_->sectorPoints[19], 7);
  Call(ScriptCmd_MGDartsSetDart, {3, 2});
  Call(ScriptCmd_MGDartsSetGame, {4});
  EXPECT_EQ(game_->dartNumber, 3);
  EXPECT_EQ(game_->dartState, 2);
  EXPECT_EQ(game_->gameMode, 4);
}

TEST_F(DartsTest, OnAnotherKindTheCommandsDoNothing) {
  DestroyCurrentMinigame(false);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameKeepUps));
  StartCurrentMinigame();
  Minigame* other = GetCurrentMinigame();
  ASSERT_NE(other, nullptr);
  Call(ScriptCmd_MGDartsStopAiming);
  EXPECT_EQ(other->active, 1);
  // The readers still return their usual number of results, filled with zeros, so a script can
  // unpack them without checking the game first.
  EXPECT_EQ(Call(ScriptCmd_MGDartsIsAiming), (std::vector<double>{0}));
  EXPECT_EQ(Call(ScriptCmd_MGDartsGetTargetPoints), (std::vector<double>{0}));
  EXPECT_EQ(Call(ScriptCmd_MGDartsGetTargetPos), (std::vector<double>{0, 0, 0}));
}

TEST_F(DartsTest, PopupsRiseAndFadeOverTwoSeconds) {
  // Popup time runs down in Render. It starts at 2.0 s, so 99 frames of 0.02 s leave 0.02 s, and
  // the two further frames absorb rounding before the exact zero that marks a free slot.
  game_->AddPopup(25, CVector(), false);
  for (int f = 0; f < 99; ++f) game_->Render();
  EXPECT_GT(game_->popups[0].time, 0.0f);
  game_->Render();
  game_->Render();
  EXPECT_EQ(game_->popups[0].time, 0.0f) << "100 frames of 0.02 s, and never below 0";
}

}  // namespace

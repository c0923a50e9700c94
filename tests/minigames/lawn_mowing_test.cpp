// The lawn-mowing job: the grid over the lawn's grass, the minimum share,
// the end with the last cell, the mowing pass of the mower, the wear of
// knocks, the percentage and its commands.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cmath>
#include <cstring>

#include "camera/camera_manager.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "minigames/sports/lawn_mowing.h"
#include "script/carnival_commands.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/vehicles/test_vehicle.h"
#include "world/models/model_indices.h"

namespace {

// Grass (surface 3) on the first `g_grass` cells in column-major order of a
// 60 x 60 lawn from (0, 0) to (60, 60), at height 2; concrete elsewhere.
int32_t g_grass = 0;
bool Ground(float x, float y, float, float, float* z, uint8_t* surface) {
  const int32_t i = int32_t(x + 0.5f), j = int32_t(y + 0.5f);
  *z = 2.0f;
  *surface = i * 60 + j < g_grass ? 3 : 1;
  return true;
}

class LawnTest : public MinigameLuaTest {
 protected:
  void SetUp() override {
    MinigameLuaTest::SetUp();
    SetLawnGroundProbe(Ground);
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameLawnMowing));
    lawn = CurrentLawnMowing();
    ASSERT_NE(lawn, nullptr);
    lawn->Start();
  }
  void TearDown() override {
    SetLawnGroundProbe(nullptr);
    delete mower_;
    MI_Mower = -1;
    MinigameLuaTest::TearDown();
  }
  void Area(int32_t grass) {
    g_grass = grass;
    lua_settop(L, 0);
    for (double v : {0.0, 0.0, 60.0, 60.0}) lua_pushnumber(L, v);
    ScriptCmd_LawnMowingSetLawnArea(L);
  }
  void MinScore(int32_t percent) {
    lua_settop(L, 0);
    lua_pushnumber(L, percent);
    ScriptCmd_LawnMowingSetMinScore(L);
  }
  int32_t Percent() {
    lua_settop(L, 0);
    ScriptCmd_LawnMowingGetPercent(L);
    return int32_t(lua_tonumber(L, -1));
  }
  // Cuts the next standing cells by hand, as the mower would.
  void Cut(int32_t n) {
    for (int32_t k = 0; k < PLawnMowing::kCellCount && n > 0; ++k)
      if (lawn->cells[k].state == 1) {
        lawn->cells[k].state = 2;
        ++lawn->mowedCells;
        --n;
      }
  }
  CVehicle* Mower() {
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
    MI_Mower = 450;
    if (!CPools::IsInitialised()) CPools::Initialise();
    mower_ = new TestVehicle(kVehicleKindCar, &record_);
    if (mower_) mower_->modelIndex = int16_t(MI_Mower);
    return mower_;
  }
  PLawnMowing* lawn = nullptr;
  HandlingRecord record_;
  CVehicle* mower_ = nullptr;
};

TEST_F(LawnTest, TheGridRunsColumnMajorOverTheGrass) {
  Area(1000);
  EXPECT_EQ(lawn->totalCells, 1000);
  EXPECT_EQ(lawn->Cell(16, 39).state, 1);  // cell 999: column 16, row 39
  EXPECT_EQ(lawn->Cell(16, 40).state, 0);
  EXPECT_EQ(lawn->Cell(0, 59).state, 1);
  EXPECT_EQ(lawn->Cell(0, 59).groundZ, 2.0f);
  EXPECT_EQ(lawn->CellPoint(16, 39).x, 16.0f);
  EXPECT_EQ(lawn->CellPoint(16, 39).y, 39.0f);
}

TEST_F(LawnTest, WithoutAMinimumOnlyTheLastCellSucceedsAndEndsTheJob) {
  Area(1000);
  EXPECT_EQ(lawn->minCells, 32400);  // 3,240 taken as a percentage
  Cut(999);
  lawn->Update();
  EXPECT_FALSE(lawn->success);
  EXPECT_TRUE(lawn->active);
  Cut(1);
  lawn->Update();
  EXPECT_TRUE(lawn->success);
  EXPECT_FALSE(lawn->active);
}

TEST_F(LawnTest, NinetyPercentSucceedsAtTheNineHundredthCellAndGoesOn) {
  MinScore(90);
  Area(1000);
  EXPECT_EQ(lawn->minCells, 900);
  const CColourRGBA red{115, 32, 32, 255}, green{34, 93, 66, 255};
  Cut(899);
  lawn->Update();
  EXPECT_FALSE(lawn->success);
  EXPECT_EQ(lawn->ScoreColour(), red);
  Cut(1);
  lawn->Update();
  EXPECT_TRUE(lawn->success);
  EXPECT_TRUE(lawn->active);
  EXPECT_EQ(Percent(), 90);
  // The HUD number turns green one cell after success.
  EXPECT_EQ(lawn->ScoreColour(), red);
  Cut(1);
  EXPECT_EQ(lawn->ScoreColour(), green);
}

TEST_F(LawnTest, ALawnWithNoGrassEndsAtOnceAtAHundredPercent) {
  Area(0);
  EXPECT_EQ(lawn->totalCells, 0);
  EXPECT_EQ(Percent(), 100);
  lawn->RenderWorld();
  EXPECT_EQ(lawn->tuftsDrawn, 0);
  lawn->Update();
  EXPECT_TRUE(lawn->success);
  EXPECT_FALSE(lawn->active);
}

TEST_F(LawnTest, TheMowerCutsTheCellsWithinReachAndOnlyAMowerDoes) {
  Area(3600);
  CVehicle* mower = Mower();
  ASSERT_NE(mower, nullptr);
  mower->SetPosition(CVector(10.5f, 10.0f, 2.0f));
  ASSERT_EQ(mower->GetVehicleType(), PLawnMowing::kMowerType);
  lawn->MowingStep(mower);
  // Squared distance below 0.8: the two cells half a unit off.
  EXPECT_EQ(lawn->mowedCells, 2);
  EXPECT_EQ(lawn->Cell(10, 10).state, 2);
  EXPECT_EQ(lawn->Cell(11, 10).state, 2);
  EXPECT_EQ(lawn->Cell(10, 11).state, 1);
  lawn->MowingStep(mower);
  EXPECT_EQ(lawn->mowedCells, 2);  // nothing cut twice
  MI_Mower = 451;                  // not a mower any more
  mower->SetPosition(CVector(30.0f, 30.0f, 2.0f));
  lawn->MowingStep(mower);
  EXPECT_EQ(lawn->mowedCells, 2);
  // Every other tuft thins out past sqrt(300) from the camera.
  TheCamera.SetLookAt(CVector(0.0f, 0.0f, 2.0f), CVector(10.0f, 10.0f, 2.0f));
  int32_t expected = 0;
  for (int32_t i = 0; i < 60; ++i)
    for (int32_t j = 0; j < 60; ++j)
      if (lawn->Cell(i, j).state == 1 && (!((i ^ j) & 1) || i * i + j * j <= 300)) ++expected;
  lawn->RenderWorld();
  EXPECT_EQ(lawn->tuftsDrawn, expected);
  EXPECT_LT(expected, 3598);
  EXPECT_GE(lawn->batchesDrawn, 1);
}

TEST_F(LawnTest, KnocksAtSpeedWearTheMowerSmokeAndSlowItOnce) {
  Area(10);
  CVehicle* mower = Mower();
  ASSERT_NE(mower, nullptr);
  mower->moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  struct Knock {
    float forward;
    int32_t health;
  };
  const Knock knocks[] = {{-1.0f, 950}, {-6.0f, 850}, {3.0f, 800}};
  for (const Knock& k : knocks) {
    mower->lastCollision = CVector(0.0f, k.forward, 0.0f);
    mower->collided = 1;
    lawn->DamageStep(mower);
    EXPECT_EQ(lawn->mowerHealth, k.health);
    EXPECT_FALSE(mower->collided);
  }
  lawn->DamageStep(mower);  // no new knock
  EXPECT_EQ(lawn->mowerHealth, 800);
  mower->moveSpeed = CVector(0.0f, 0.03f, 0.0f);  // too slow to count
  mower->collided = 1;
  lawn->DamageStep(mower);
  EXPECT_EQ(lawn->mowerHealth, 800);
  lawn->mowerHealth = 599;
  lawn->DamageStep(mower);
  EXPECT_NEAR(lawn->smokeIntensity[0], 0.1f, 1e-6);
  lawn->DamageStep(mower);
  EXPECT_NEAR(lawn->smokeIntensity[0], 0.35f, 1e-6);
  EXPECT_FALSE(lawn->mowerSlowed);
  lawn->mowerHealth = 329;
  lawn->DamageStep(mower);
  lawn->DamageStep(mower);
  EXPECT_TRUE(lawn->mowerSlowed);
  EXPECT_NEAR(mower->stepScale, 0.6f, 1e-6);  // once
}

TEST_F(LawnTest, CommandsActOnlyOnTheLawnAndRefuseBadAreas) {
  lua_settop(L, 0);
  for (double v : {0.0, 0.0, double(NAN), 60.0}) lua_pushnumber(L, v);
  ScriptCmd_LawnMowingSetLawnArea(L);
  EXPECT_FALSE(lawn->lawnSet);
  MinScore(50);
  EXPECT_EQ(lawn->minCells, 50);
  DestroyCurrentMinigame(false);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameStriker));
  MinScore(10);
  Area(100);
  EXPECT_EQ(Percent(), 0);
}

}  // namespace

namespace {

// Interactive music reads the game's category and kind words, and the mower's
// munching sound how much it cuts: much while it cuts, none off the mower or
// once the game stops.
TEST_F(LawnTest, TheServiceAnswersTheWordsAndTheCutAmount) {
  MinigameProvider provider;
  EXPECT_EQ(provider.CurrentMinigameCategory(), kMinigameLawnMowingCategory);
  EXPECT_EQ(provider.CurrentMinigameSecondKind(), kMinigameLawnMowing);
  Area(3600);
  CVehicle* mower = Mower();
  ASSERT_NE(mower, nullptr);
  mower->SetPosition(CVector(10.5f, 10.0f, 2.0f));
  lawn->active = 1;
  lawn->MowingStep(mower);
  EXPECT_GT(provider.MowerCutAmount(), 0.2f);
  MI_Mower = 451;  // off the mower: nothing cut
  lawn->MowingStep(mower);
  EXPECT_EQ(provider.MowerCutAmount(), 0.0f);
  MI_Mower = 450;
  lawn->MowingStep(mower);
  lawn->active = 0;
  EXPECT_EQ(provider.MowerCutAmount(), 0.0f);
}

}  // namespace

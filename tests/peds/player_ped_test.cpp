#include "peds/player_ped.h"

#include <gtest/gtest.h>

#include <cmath>

#include "peds/player_slot.h"
#include "world/entities/pools.h"

namespace {

uint32_t g_now = 0;
bool g_holdsRefill = false;
float g_axes[32] = {};
bool g_overridden = false;
float g_cameraHeading = 0.0f;

class PlayerPedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    g_now = 1000;
    g_holdsRefill = false;
    for (float& a : g_axes) a = 0.0f;
    g_overridden = false;
    g_cameraHeading = 0.0f;
    PlayerPedHooks h;
    // Kind 3 is an item held 2 times, kind 4 a free item; weapon kinds name
    // their own number + 300 as the model.
    h.itemSlot = [](int32_t kind) { return kind == 3 ? 5 : kind == 4 ? 80 : -1; };
    h.itemCount = [](int32_t kind) { return kind == 3 ? 2 : 0; };
    h.weaponModelOfKind = [](int32_t kind) { return kind + 300; };
    h.holdsRefillItem = [](const CPed*) { return g_holdsRefill; };
    h.refillDelayMs = [] { return 4000u; };
    h.gameTimeMs = [] { return g_now; };
    h.padAxis = [](int32_t axis) { return g_axes[axis]; };
    h.axisOverridden = [](int32_t) { return g_overridden; };
    h.cameraHeading = [] { return g_cameraHeading; };
    SetPlayerPedHooks(h);
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    player = CPlayerPed::Create();
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    delete player;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    SetPlayerPedHooks(PlayerPedHooks{});
    CPools::ShutDown();
  }
  CPlayerPed* player = nullptr;
};

TEST_F(PlayerPedTest, CanPayForByKind) {
  struct Case {
    int32_t kind, amount, held, money;
    bool ok;
  };
  const Case cases[] = {
      {3, 2, -1, 0, true},     {3, 3, -1, 0, false},    // an item, by count
      {4, 99, -1, 0, true},                             // a free item
      {17, 0, 317, 0, true},   {17, 0, 320, 0, false},  // the weapon kind's model
      {19, 0, 320, 0, true},   {20, 0, 319, 0, false},  // 19 also takes 20's model
      {21, 0, -1, 0, false},                            // nothing held
      {22, 0, -1, 99, false},  {22, 0, -1, 100, true},  {23, 0, -1, 500, true},
      {24, 0, -1, 999, false}, {24, 0, -1, 1000, true}, {18, 0, 318, 5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    player->heldWeapon = c.held;
    CPlayerSlot::Get().money = c.money;
    EXPECT_EQ(player->CanPayFor(c.kind, c.amount), c.ok);
  }
}

TEST_F(PlayerPedTest, ItemTimerRunsOnceUntilTheItemIsBack) {
  g_holdsRefill = true;
  player->StartItemTimer();
  EXPECT_EQ(player->itemRefillPending, 0);  // still holds one
  g_holdsRefill = false;
  player->StartItemTimer();
  EXPECT_EQ(player->itemRefillPending, 1);
  EXPECT_EQ(player->itemRefillTime, 5000u);
  g_now = 2000;
  player->StartItemTimer();  // already pending: unchanged
  EXPECT_EQ(player->itemRefillTime, 5000u);
  struct Case {
    uint32_t now;
    float fraction;
  };
  const Case cases[] = {{1000, 1.0f}, {3000, 0.5f}, {5000, 0.0f}, {9000, 0.0f}};
  for (const Case& c : cases) {
    g_now = c.now;
    EXPECT_FLOAT_EQ(player->GetItemTimerFraction(), c.fraction);
  }
}

TEST_F(PlayerPedTest, LeftStickAroundTheCamera) {
  CVector d;
  EXPECT_EQ(GetLeftStickDirection(d), 0.0f);
  g_axes[19] = 0.5f;  // straight ahead, half way
  EXPECT_FLOAT_EQ(GetLeftStickDirection(d), 0.5f);
  EXPECT_NEAR(d.x, 0.0f, 1e-6f);
  EXPECT_NEAR(d.y, 1.0f, 1e-6f);
  g_cameraHeading = 1.5707964f;  // the camera looks along -x
  g_axes[18] = 1.0f;
  g_axes[19] = 1.0f;
  EXPECT_FLOAT_EQ(GetLeftStickDirection(d), 1.0f);  // clamped
  g_overridden = true;
  EXPECT_EQ(GetLeftStickDirection(d), 0.0f);
}

TEST_F(PlayerPedTest, ChasedByAPedInCombatOnThePlayer) {
  CPed* bully = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(bully, nullptr);
  EXPECT_FALSE(IsAnyPedChasingPlayer());  // no combat owner: nobody
  PlayerPedHooks h = GetPlayerPedHooks();
  h.inCombat = [](const CPed*) { return true; };
  SetPlayerPedHooks(h);
  EXPECT_FALSE(IsAnyPedChasingPlayer());  // not after the player
  bully->SetTarget(player);
  EXPECT_TRUE(IsAnyPedChasingPlayer());
  delete bully;
}

}  // namespace

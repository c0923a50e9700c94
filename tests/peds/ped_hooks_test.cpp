// The tables the peds fill for the world, the story and the audio.
#include <gtest/gtest.h>

#include <vector>

#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/support/scoped_hooks.h"
#include "world/entities/pools.h"

namespace {

class PedHooksTest : public ::testing::Test {
 protected:
  ScopedInstall<InstallPedHooks, ActionTreePedHooks, InputPlayerHooks, ModelPedHooks,
                AnimationTrackPedHooks, WorldPedHooks, GiftPedHooks, PersistentEntitiesHooks,
                FootstepAudioHooks, MotionPedHooks>
      hooks_;
  void SetUp() override { CPools::Initialise(); }
  void TearDown() override {
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    CPools::ShutDown();
  }
  CPed* Make() {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) made.push_back(p);
    return p;
  }
  std::vector<CPed*> made;
};

TEST_F(PedHooksTest, TheWorldFindsThePlayerOnlyWhenOneExists) {
  ASSERT_NE(GetWorldPedHooks().findPlayerPed, nullptr);
  EXPECT_EQ(GetWorldPedHooks().findPlayerPed(), nullptr);
  SetInterimPlayerExists(true);
  EXPECT_EQ(GetWorldPedHooks().findPlayerPed(), static_cast<CEntity*>(FindPlayerPed()));
  EXPECT_NE(GetWorldPedHooks().findPlayerPed(), nullptr);
}

TEST_F(PedHooksTest, HeldPedsStandStillAndGetTheirGravityBack) {
  CPed* falling = Make();
  CPed* floating = Make();
  ASSERT_TRUE(falling && floating);
  floating->physFlagsA = static_cast<uint8_t>(floating->physFlagsA & ~kPhysAGravity);
  falling->SetMoveSpeed(CVector{1.0f, 0.0f, -2.0f});
  const PersistentEntitiesHooks& h = GetPersistentEntitiesHooks();
  h.holdPeds(true);
  h.holdPeds(true);  // a second hold keeps what the first saved
  EXPECT_EQ(falling->physFlagsA & kPhysAGravity, 0);
  EXPECT_FLOAT_EQ(falling->moveSpeed.Magnitude(), 0.0f);
  h.holdPeds(false);
  EXPECT_NE(falling->physFlagsA & kPhysAGravity, 0);
  EXPECT_EQ(floating->physFlagsA & kPhysAGravity, 0);
  EXPECT_EQ(falling->heldForLoading, 0);
}

TEST_F(PedHooksTest, PersistentEntitiesAskThePlayersPosition) {
  CVector at{5.0f, 5.0f, 5.0f};
  EXPECT_FALSE(GetPersistentEntitiesHooks().playerPosition(&at));
  SetInterimPlayerExists(true);
  FindPlayerPed()->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(GetPersistentEntitiesHooks().playerPosition(&at));
  EXPECT_FLOAT_EQ(at.y, 2.0f);
}

TEST_F(PedHooksTest, GiftsReadTheModelAndFootstepsTheWater) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetGiftPedHooks().model(p), -1);
  EXPECT_FALSE(GetGiftPedHooks().isFemale(p));
  int32_t special = -1, material = -1;
  EXPECT_FALSE(GetFootstepAudioHooks().surfaceOf(p, &special, &material));
  p->inWater = 1;
  ASSERT_TRUE(GetFootstepAudioHooks().surfaceOf(p, &special, &material));
  EXPECT_EQ(special, 1);
}

}  // namespace

// A ped's held weapon entity: made on the first prop taken in hand, its
// model and hits, the hit count, letting go, a throw-off as a projectile of
// its own model and the entity freed with the ped.
#include "weapons/held_props.h"

#include <gtest/gtest.h>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_model.h"
#include "peds/ped.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "weapons/weapon_provider.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

class HeldPropTest : public WorldTest {
 protected:
  static constexpr int32_t kPedModel = 20, kBall = 30;
  void SetUp() override {
    WorldTest::SetUp();
    CStreaming::ResetState();
    CStreaming::AddIdRange(0, 100);
    CModelInfo::ms_weaponRange = {kBall, kBall};
    AddSphereModel(kPedModel, 0.5f);
    AddSphereModel(kBall, 0.2f);
    butes_.Image().Set<int32_t>(object_butes::kWeaponModelIndex, -1);
    CModelInfo::GetModelInfo(kBall)->objectButes = &butes_;
    CStreaming::GetInfo(kBall)->loadState = STREAMSTATE_LOADED;
    CProjectileSlots::ResetState();
    ped = new CPed(kPedModel, 0);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    svc::Weapons().ReleasePedWeapons(ped);
    delete ped;
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    ReleaseHeldWeapons();
    CModelInfo::GetModelInfo(kBall)->objectButes = nullptr;
    CStreaming::ResetState();
    CModelInfo::ms_weaponRange = {};
    WorldTest::TearDown();
  }
  ObjectButes butes_;
  AM_Model desc_;
  ScopedProvider<WeaponService, WeaponProvider> weapons_;
  CPed* ped = nullptr;
};

}  // namespace

TEST_F(HeldPropTest, HoldingMakesTheEntityWithTheModelAndItsHits) {
  WeaponService& w = svc::Weapons();
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), nullptr);
  EXPECT_EQ(w.HeldWeaponAnimModel(ped), nullptr);
  EXPECT_TRUE(w.HoldProp(ped, kBall, 3, PropSockets{}));
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->modelIndex, kBall);
  EXPECT_EQ(ped->heldWeapon, kBall);
  EXPECT_EQ(w.HeldWeaponHits(ped), 3);
  w.CountHeldWeaponHit(ped);
  EXPECT_EQ(w.HeldWeaponHits(ped), 4);
  w.ResetHeldWeapon(ped);
  EXPECT_EQ(ped->heldWeapon, -1);
  EXPECT_EQ(held->modelIndex, -1);
  EXPECT_EQ(w.HeldWeaponHits(ped), 0);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), held) << "the entity stays the ped's";
}

TEST_F(HeldPropTest, AnUnloadedModelLeavesTheHandEmpty) {
  CStreaming::GetInfo(kBall)->loadState = STREAMSTATE_NOTLOADED;
  EXPECT_FALSE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
  EXPECT_EQ(ped->heldWeapon, -1);
}

TEST_F(HeldPropTest, AThrowOffFliesAsTheHeldModelAndEmptiesTheHandWhenReset) {
  WeaponService& w = svc::Weapons();
  ScatterPropFacts facts;
  EXPECT_FALSE(w.ScatterCandidate(ped, true, 0, &facts));
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  HeldWeaponEntityOf(ped, false)->amModel.model = &desc_;  // a model with sockets
  HeldWeaponEntityOf(ped, false)->charge = -100.0f;
  ASSERT_TRUE(w.ScatterCandidate(ped, true, 0, &facts));
  EXPECT_EQ(facts.model, kBall);
  EXPECT_FLOAT_EQ(facts.charge, -100.0f);
  EXPECT_FALSE(w.ScatterCandidate(ped, false, 0, &facts)) << "nothing hangs on it";
  ProjectileLaunch launch;
  launch.position = CVector(1.0f, 2.0f, 3.0f);
  launch.velocity = CVector(0.1f, 0.0f, 0.0f);
  w.ScatterProp(ped, true, 0, true, launch);
  EXPECT_EQ(ped->heldWeapon, -1);
  int32_t flying = 0;
  for (int32_t i = 0; i < 32; ++i)
    if (const CProjectileSlot* s = CProjectileSlots::GetInfo(i); s && s->active) {
      ++flying;
      EXPECT_EQ(s->model, kBall);
      EXPECT_EQ(s->owner, ped);
    }
  EXPECT_EQ(flying, 1);
}

TEST_F(HeldPropTest, TheEntityGoesWithThePed) {
  ASSERT_TRUE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
  ASSERT_NE(HeldWeaponEntityOf(ped, false), nullptr);
  svc::Weapons().ReleasePedWeapons(ped);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), nullptr);
  EXPECT_EQ(CModelInfo::GetModelInfo(kBall)->refCount, 0);
}

TEST_F(HeldPropTest, TheFireTracksSettersReachTheHeldProp) {
  WeaponService& w = svc::Weapons();
  CVector scale;
  EXPECT_FALSE(w.HeldWeaponScale(ped, &scale)) << "nothing in hand";
  w.SetHeldWeaponCharge(ped, 0.5f);
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  w.SetHeldWeaponCharge(ped, 0.5f);
  w.SetHeldWeaponLifeStart(ped, 2500);
  w.SetHeldWeaponScale(ped, CVector(2.0f, 1.0f, 1.0f));
  HeldWeaponFacts facts;
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_EQ(facts.model, kBall);
  EXPECT_FLOAT_EQ(facts.charge, 0.5f);
  EXPECT_EQ(facts.lifeStartTime, 2500u);
  EXPECT_EQ(facts.ammoModel, kBall) << "a prop is its own ammunition";
  ASSERT_TRUE(w.HeldWeaponScale(ped, &scale));
  EXPECT_FLOAT_EQ(scale.x, 2.0f);
  // A new prop taken in hand starts its life afresh.
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_EQ(facts.lifeStartTime, 0u);
}

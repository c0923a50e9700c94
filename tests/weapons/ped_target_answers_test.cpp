// What the peds answer of a ped's targets comes from the ped's targeting
// system: the locked target a track forces, the best target (a ped or any
// entity), the lock button as the system read it, and the scripts'
// untargetable mark.
#include <gtest/gtest.h>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/targeting_system.h"
#include "weapons/weapon_provider.h"
#include "world/entities/object.h"

namespace {

constexpr int32_t kPedModel = 20;
constexpr int32_t kPropModel = 21;

class PedTargetAnswersTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kPedModel, 0.5f);
    AddSphereModel(kPropModel, 0.2f);
    ped = new CPed(kPedModel, 0);
    other = new CPed(kPedModel, 0);
    prop = new CObject(kPropModel, false);
    ASSERT_TRUE(ped && other && prop);
  }
  void TearDown() override {
    TargetingSystem::SetLockButtonOverride(-1);
    delete prop;
    delete other;
    delete ped;
    ReleaseTargetingSystems(true);
    WorldTest::TearDown();
  }
  ScopedProvider<WeaponService, WeaponProvider> weapons_;
  PedProvider peds_;
  CPed* ped = nullptr;
  CPed* other = nullptr;
  CObject* prop = nullptr;
};

TEST_F(PedTargetAnswersTest, ALockedTargetIsTheSystemsAndBestOnlyAPedCountsAsAPed) {
  struct Case {
    const char* name;
    CEntity* target;
    bool isPed;
  };
  const Case cases[] = {
      {"a ped", other->AsEntity(), true},
      {"a prop", prop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peds_.LockTarget(ped, c.target);
    EXPECT_EQ(peds_.LockedTarget(ped), c.target);
    EXPECT_EQ(TargetingSystemOf(ped->AsEntity())->GetLockState(), kLockForced);
    EXPECT_EQ(peds_.BestTargetEntity(ped), c.target);
    EXPECT_EQ(peds_.BestTargetPed(ped), c.isPed ? other : nullptr);
    EXPECT_EQ(peds_.LockedTarget(other), nullptr) << "each ped has its own system";
  }
  peds_.LockTarget(ped, nullptr);
  EXPECT_EQ(peds_.LockedTarget(ped), nullptr);
  EXPECT_EQ(TargetingSystemOf(ped->AsEntity())->GetLockState(), kLockNone);
}

TEST_F(PedTargetAnswersTest, TheLockIsHeldAsTheSystemLastReadTheButton) {
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  for (int32_t button : {1, 0, 1}) {
    TargetingSystem::SetLockButtonOverride(button);
    t->UpdateLockButton();
    EXPECT_EQ(peds_.LockHeld(ped), button != 0) << button;
  }
  EXPECT_FALSE(peds_.LockHeld(nullptr));
}

TEST_F(PedTargetAnswersTest, APedIsNotTargetableWhileItsIgnoredFlagIsSet) {
  for (bool ignored : {true, false, true}) {
    ped->SetFlag(kEfIgnoredByTargetSystem, ignored);
    EXPECT_EQ(peds_.NotTargetable(ped), ignored);
  }
  EXPECT_FALSE(peds_.NotTargetable(nullptr));
}

// Without the weapons there is no targeting system to answer.
TEST_F(PedTargetAnswersTest, WithoutTheWeaponsNoTargetIsHeld) {
  peds_.LockTarget(ped, other->AsEntity());
  ScopedService<WeaponService> none;
  EXPECT_EQ(peds_.LockedTarget(ped), nullptr);
  EXPECT_EQ(peds_.BestTargetEntity(ped), nullptr);
  EXPECT_EQ(peds_.BestTargetPed(ped), nullptr);
  EXPECT_FALSE(peds_.LockHeld(ped));
}

}  // namespace

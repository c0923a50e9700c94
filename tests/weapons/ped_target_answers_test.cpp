// What the peds answer of a ped's targets comes from the ped's targeting
// system: the locked target a track forces, the best target (a ped or any
// entity), the lock button as the system read it, and the scripts'
// untargetable mark.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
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

// The target track's range setting stands in for the weapon's range while it
// is set: what lies past the weapon's range scores only under a longer one.
TEST_F(PedTargetAnswersTest, TheTargetTracksRangeDecidesWhatScores) {
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  TargetWeaponInfo w;
  w.coneHalfAngle = 0.7853982f;  // 45 degrees
  w.coneYawRatio = 1.0f;
  w.distanceWeight = 1.0f;
  w.yawWeight = 1.0f;
  w.range = 10.0f;
  w.nearConeHalfAngle = 1.5f;
  w.nearConeYawRatio = 1.0f;
  w.nearRange = 1.0f;
  t->SetWeaponInfo(w);
  t->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 1.0f, 0.0f));
  TargetAimRecord at;
  at.kind = kTargetOrdinary;
  at.point = CVector(0.0f, 15.0f, 1.2f);
  at.width = 0.5f;
  at.height = 1.8f;
  struct Case {
    const char* name;
    float range;
    bool scores;
  };
  const Case cases[] = {
      {"the weapon's range", -1.0f, false},
      {"a longer range", 20.0f, true},
      {"a shorter range", 5.0f, false},
      {"the weapon's range again", -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peds_.SetTargetWeight(ped, c.range);
    EXPECT_EQ(t->RangeOverride(), c.range);
    EXPECT_EQ(t->ScoreTarget(at) != kNoTargetScore, c.scores);
  }
}

// The free aim the target track gives is the player's search direction for
// the frame it is given; the track's end flag makes every frame fresh; each
// step lets the ped's facing byte go.
TEST_F(PedTargetAnswersTest, TheTrackAimsThePlayersSearchForTheFrameAndItsFlagKeepsItFresh) {
  ped->facts.Faction = 13;  // the player's
  ped->SetHeading(0.0f);
  TargetingSystem::SetLockButtonOverride(0);
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  const CVector forward = ped->GetMatrix().forward;
  const CVector aim(1.0f, 0.0f, 0.0f);
  CFrameTimer::m_gameTimeMs = 5000;
  peds_.SetAimDirection(ped, aim);
  peds_.SetFacingTarget(ped, 1);
  EXPECT_EQ(ped->facingTarget, 1);
  t->Update(false);
  EXPECT_EQ(ped->facingTarget, 0);
  EXPECT_FLOAT_EQ(t->AimDirection().x, aim.x);
  EXPECT_FLOAT_EQ(t->AimDirection().y, aim.y);
  CFrameTimer::m_gameTimeMs = 5020;
  t->Update(false);
  EXPECT_FLOAT_EQ(t->AimDirection().x, forward.x) << "stale: the ped's own way";
  EXPECT_FLOAT_EQ(t->AimDirection().y, forward.y);
  peds_.SetAimFlag(ped, 1);
  EXPECT_TRUE(t->ForceFresh());
  CFrameTimer::m_gameTimeMs = 5040;
  t->Update(false);
  EXPECT_FLOAT_EQ(t->AimDirection().x, aim.x) << "the override keeps the aim fresh";
  peds_.SetAimFlag(ped, 0);
  EXPECT_FALSE(t->ForceFresh());
  CFrameTimer::m_gameTimeMs = 0;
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

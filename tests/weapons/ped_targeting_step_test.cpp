// Each ped's targeting system: made with the ped and gone with it, stepped in
// the ped's own control step (the lock-on machine for the player, a holder for
// the rest, nothing for a cheap ped), the one store of the ped's target, and
// the sight test's jitter, which draws on the one shared random stream (so
// moving the player's step within the frame moves every later draw).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/ai_provider.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "platform/crand.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/targeting_system.h"
#include "weapons/weapon_provider.h"
#include "world/entities/pools.h"

namespace {

constexpr int32_t kPedModel = 20;
constexpr int32_t kPlayerFaction = 13;

class PedTargetingStepTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kPedModel, 0.5f);
    CFrameTimer::m_gameTimeMs = 10000;
    TargetingSystem::SetLockButtonOverride(0);
  }
  void TearDown() override {
    TargetingSystem::SetLockButtonOverride(-1);
    for (CPed* p : peds_) {
      CWorld::Remove(p);
      delete p;
    }
    ReleaseTargetingSystems(true);
    WorldTest::TearDown();
  }
  CPed* Ped(const CVector& at) {
    auto* p = new CPed(kPedModel, 0);
    if (!p) return nullptr;
    p->SetPosition(at);
    CWorld::Add(p);
    peds_.push_back(p);
    return p;
  }
  void Forget(CPed* p) {
    CWorld::Remove(p);
    delete p;
    peds_.erase(std::remove(peds_.begin(), peds_.end(), p), peds_.end());
  }
  static int32_t SystemsInUse() { return CPools::GetTargetingSystemPool()->GetNoOfUsedSpaces(); }
  static TargetWeaponInfo Weapon() {
    TargetWeaponInfo w;
    w.coneHalfAngle = 0.7853982f;
    w.coneYawRatio = 1.0f;
    w.distanceWeight = 1.0f;
    w.yawWeight = 1.0f;
    w.range = 10.0f;
    w.nearConeHalfAngle = 1.5f;
    w.nearConeYawRatio = 1.0f;
    w.nearRange = 1.0f;
    return w;
  }
  ScopedProvider<WeaponService, WeaponProvider> weapons_;
  ScopedProvider<AIService, AIProvider> ai_;
  std::vector<CPed*> peds_;
};

TEST_F(PedTargetingStepTest, ThePedsSystemIsMadeWithItAndGoesWithIt) {
  const int32_t before = SystemsInUse();
  CPed* ped = Ped(CVector(0.0f, 0.0f, 0.0f));
  ASSERT_NE(ped, nullptr);
  EXPECT_EQ(SystemsInUse(), before + 1) << "made by the ped's construction";
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Owner(), ped);
  EXPECT_EQ(SystemsInUse(), before + 1) << "asking again makes no second one";
  Forget(ped);
  EXPECT_EQ(SystemsInUse(), before) << "gone with the ped, not at the next frame";
}

// A full ped pool is a full systems' pool too: every ped still has its own.
TEST_F(PedTargetingStepTest, EveryPedOfAFullPoolHasItsOwnSystem) {
  const int32_t room = CPools::GetPedPool()->GetSize() - CPools::GetPedPool()->GetNoOfUsedSpaces();
  std::vector<CPed*> made;
  for (int32_t i = 0; i < room; ++i) made.push_back(Ped(CVector(float(i), 0.0f, 0.0f)));
  ASSERT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), CPools::GetPedPool()->GetSize());
  for (CPed* p : made) {
    ASSERT_NE(p, nullptr);
    TargetingSystem* t = TargetingSystemOf(p->AsEntity());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Owner(), p);
  }
  // One ped goes and another comes in its slot: the new one gets a system.
  Forget(made.back());
  CPed* next = Ped(CVector(0.0f, 9.0f, 0.0f));
  ASSERT_NE(next, nullptr);
  ASSERT_NE(TargetingSystemOf(next->AsEntity()), nullptr);
  EXPECT_EQ(TargetingSystemOf(next->AsEntity())->Owner(), next);
}

// The player's step gathers the peds in range; an AI ped's only keeps what its
// own logic put there; a cheap ped is not stepped; the weapons' frame step
// steps no system any more.
TEST_F(PedTargetingStepTest, EachPedsControlStepStepsItsOwnSystem) {
  struct Case {
    const char* name;
    bool player;
    bool cheap;
    bool gathers;
  };
  const Case cases[] = {
      {"the player", true, false, true},
      {"an AI ped", false, false, false},
      {"a cheap player", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPed* owner = Ped(CVector(0.0f, 0.0f, 0.0f));
    CPed* near = Ped(CVector(0.0f, 3.0f, 0.0f));
    ASSERT_TRUE(owner && near);
    owner->facts.Faction = c.player ? kPlayerFaction : 6;
    owner->cheap = c.cheap ? 1 : 0;
    TargetingSystem* t = TargetingSystemOf(owner->AsEntity());
    ASSERT_NE(t, nullptr);
    t->SetWeaponInfo(Weapon());
    svc::Weapons().UpdateWeaponsAndProjectiles();
    EXPECT_EQ(t->CandidateCount(), 0) << "the frame step leaves the systems to their peds";
    svc::AI().StepTargeting(owner);
    EXPECT_EQ(t->CandidateCount() > 0, c.gathers);
    Forget(near);
    Forget(owner);
    CFrameTimer::m_gameTimeMs += 1000;
  }
}

TEST_F(PedTargetingStepTest, AnAIPedsStepKeepsTheTargetItsLogicChose) {
  CPed* ped = Ped(CVector(0.0f, 0.0f, 0.0f));
  CPed* other = Ped(CVector(0.0f, 30.0f, 0.0f));
  ASSERT_TRUE(ped && other);
  ped->SetTargetAt(other->AsEntity(), 0, CVector());
  for (int32_t frame = 0; frame < 3; ++frame) {
    svc::AI().StepTargeting(ped);
    CFrameTimer::m_gameTimeMs += 33;
  }
  EXPECT_EQ(ped->GetTarget(), other->AsEntity());
  EXPECT_EQ(TargetingSystemOf(ped->AsEntity())->GetLockState(), kLockForced);
}

// The ped's target has one store at a time: the system when the ped has one,
// the ped's own only while it has none, and a system made later takes it over
// (it used to read its own empty lock and hide the ped's target).
TEST_F(PedTargetingStepTest, ThePedsTargetHasOneStore) {
  CPed* other = Ped(CVector(0.0f, 5.0f, 0.0f));
  ASSERT_NE(other, nullptr);
  {
    SCOPED_TRACE("with a system");
    CPed* ped = Ped(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(ped, nullptr);
    ped->SetTargetAt(other->AsEntity(), 0, CVector());
    EXPECT_EQ(ped->GetTarget(), other->AsEntity());
    EXPECT_EQ(ped->heldTarget.Get(), nullptr);
    // A track letting go through the system leaves no copy behind in the ped.
    svc::Weapons().Unlock(ped);
    EXPECT_EQ(TargetingSystemOf(ped->AsEntity())->GetTarget(), nullptr);
    EXPECT_EQ(ped->heldTarget.Get(), nullptr);
    Forget(ped);
  }
  {
    SCOPED_TRACE("made while no system was free");
    std::vector<TargetingSystem*> fillers;
    while (TargetingSystem* t = new TargetingSystem(nullptr)) fillers.push_back(t);
    CPed* ped = Ped(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(ped, nullptr);
    ASSERT_EQ(TargetingSystemOf(ped->AsEntity()), nullptr);
    ped->SetTargetAt(other->AsEntity(), 0, CVector());
    EXPECT_EQ(ped->GetTarget(), other->AsEntity());
    EXPECT_EQ(ped->heldTarget.Get(), other->AsEntity());
    for (TargetingSystem* t : fillers) delete t;
    ReleaseTargetingSystems(false);
    svc::AI().StepTargeting(ped);
    TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ped->GetTarget(), other->AsEntity()) << "the new system holds it";
    EXPECT_EQ(t->GetTarget(), other->AsEntity());
    EXPECT_EQ(t->GetLockState(), kLockForced);
    EXPECT_EQ(ped->heldTarget.Get(), nullptr);
    Forget(ped);
  }
}

// Every sight test of a ped candidate draws three numbers from the shared
// stream, and a second test at the same clock time draws none: where in the
// frame the player's step runs decides which draws the rest of the frame gets.
TEST_F(PedTargetingStepTest, ASightTestDrawsThreeNumbersOfTheSharedStream) {
  CPed* owner = Ped(CVector(0.0f, 0.0f, 0.0f));
  CPed* near = Ped(CVector(0.0f, 3.0f, 0.0f));
  ASSERT_TRUE(owner && near);
  owner->facts.Faction = kPlayerFaction;
  TargetingSystem* t = TargetingSystemOf(owner->AsEntity());
  ASSERT_NE(t, nullptr);
  t->SetWeaponInfo(Weapon());
  t->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 1.0f, 0.0f));
  t->GatherCandidates(true);
  ASSERT_EQ(t->CandidateCount(), 1);
  TargetCandidate& record = const_cast<TargetCandidate&>(t->Candidate(0));

  plat::CSRand(1234);
  for (int32_t i = 0; i < 3; ++i) plat::CRand();
  const int afterThree = plat::CRand();

  for (int32_t tests : {1, 2}) {
    SCOPED_TRACE(tests);
    CFrameTimer::m_gameTimeMs += 1000;
    plat::CSRand(1234);
    for (int32_t i = 0; i < tests; ++i) t->RefreshVisibility(record, 0.3f);
    EXPECT_EQ(plat::CRand(), afterThree);
  }
}

}  // namespace

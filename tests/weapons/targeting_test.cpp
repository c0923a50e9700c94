// The targeting system: scores by distance and angle in the main and near
// cones with the kind offsets and the rear blind wedge, the candidate array
// that follows the peds in range (and forgets the dead), the choice that
// never takes a not-a-target score, forced targets, the peds spared as
// sensitive and the 24-slot pool.
#include "weapons/targeting_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/weapon_state_tracks.h"
#include "peds/ped.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/object_data_writer.h"
#include "weapons/weapon_provider.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

constexpr int32_t kPedModel = 30;
// The ped flag by which a ped counts as a low-priority target.
constexpr int32_t kLowPriorityTargetFlag = 68;

// Each test starts with one ownerless system in system_, a weapon whose numbers make scores easy
// to work out, and an eye at height 1.2 looking along +y. The usual order in a test is to place
// peds, gather, rescore, then choose. Gathering fills the candidate array and rescoring gives the
// records the scores that the choice compares.
class TargetingTest : public WorldTest {
 protected:
  // The base world has to stand before the model and the system are made in it.
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kPedModel, 0.5f);
    // The tests move this clock by hand, by 1 or by 600 ms, so that nothing timed against it
    // depends on real time.
    CFrameTimer::m_gameTimeMs = 10000;
    system_ = new TargetingSystem(nullptr);
    // The new operator of this class can give null when the pool is full, as the pool test at the
    // end relies on, so the pointer is checked before use.
    ASSERT_NE(system_, nullptr);
    TargetWeaponInfo w;
    w.coneHalfAngle = 0.7853982f;  // 45 degrees
    w.coneYawRatio = 1.0f;
    // With a weight of 1 a target straight ahead loses one point for each unit of distance: at 4
    // units an attacker scores -4.
    w.distanceWeight = 1.0f;
    w.yawWeight = 1.0f;
    w.range = 10.0f;
    // 1.5 radians is about 86 degrees to either side, nearly twice the main cone's 45, but it
    // reaches just 1 unit out instead of 10.
    w.nearConeHalfAngle = 1.5f;
    w.nearConeYawRatio = 1.0f;
    w.nearRange = 1.0f;
    system_->SetWeaponInfo(w);
    AimAlongY();
  }
  // The system goes before the peds it may still refer to, and a ped leaves the world before it is
  // freed so that the world's lists keep no dangling pointer. The base teardown comes last because
  // the peds need the world to be removed from.
  void TearDown() override {
    delete system_;
    for (TestPed* p : peds_) {
      CWorld::Remove(p);
      delete p;
    }
    WorldTest::TearDown();
  }
  // Both points are the same and at height 1.2, the height used by the points in the score table,
  // so there is no height difference and the distance of a point ahead is simply its y.
  void AimAlongY() {
    system_->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f),
                     CVector(0.0f, 1.0f, 0.0f));
  }
  // The ped is put into the world because gathering looks for peds there. The fixture owns it from
  // here on and frees it in TearDown.
  TestPed* Ped(const CVector& at) {
    auto* p = new TestPed;
    p->SetModelIndexNoCreate(kPedModel);
    p->SetPosition(at);
    CWorld::Add(p);
    peds_.push_back(p);
    return p;
  }
  TargetingSystem* system_ = nullptr;
  // Owned. A test that deletes one of these peds itself must also take its entry out, or TearDown
  // would delete it a second time.
  std::vector<TestPed*> peds_;
};

struct ScoreCase {
  const char* name;
  int32_t kind;
  CVector point;
  // The distance part and the kind offset are written apart in the table: -5 - 1000 is an ordinary
  // ped 5 units ahead.
  float expected;  // kNoTargetScore for none
};
class ScoreTest : public TargetingTest, public ::testing::WithParamInterface<ScoreCase> {};

// Width and height are the same for each case, so the kind and the point alone decide the result.
TEST_P(ScoreTest, ScoresFallWithDistanceAndAngleAndTakeTheKindOffset) {
  TargetAimRecord r;
  r.kind = GetParam().kind;
  r.point = GetParam().point;
  r.width = 0.5f;
  r.height = 2.0f;
  const float s = system_->ScoreTarget(r);
  // The no-target score is a mark and not a measurement, so it is compared exactly. Real scores
  // come from float arithmetic and get a tolerance of 0.001.
  if (GetParam().expected == kNoTargetScore)
    EXPECT_EQ(s, kNoTargetScore);
  else
    EXPECT_NEAR(s, GetParam().expected, 1e-3f);
}

// The kind offsets are 0 for an attacker, 1000 for an ordinary ped and 1500 for objects and the
// downed. The rear wedge point lies 0.9 behind, inside the near range of 1, so distance is not
// what rules it out. A downed ped scores at 1.5 but not at 3, although the weapon reaches 10. The
// last point is about 8.1 away, in range, but some 83 degrees off the aim.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreTest,
    ::testing::Values(
        ScoreCase{"AheadOrdinary", kTargetOrdinary, CVector(0.0f, 5.0f, 1.2f), -5.0f - 1000.0f},
        ScoreCase{"AheadAttacker", kTargetAttacker, CVector(0.0f, 4.0f, 1.2f), -4.0f},
        ScoreCase{"AheadObject", kTargetObject, CVector(0.0f, 4.0f, 1.2f), -4.0f - 1500.0f},
        ScoreCase{"BeyondRange", kTargetAttacker, CVector(0.0f, 10.5f, 1.2f), kNoTargetScore},
        ScoreCase{"InTheRearWedge", kTargetAttacker, CVector(0.0f, -0.9f, 1.2f), kNoTargetScore},
        ScoreCase{"DownedTooFar", kTargetDowned, CVector(0.0f, 3.0f, 1.2f), kNoTargetScore},
        ScoreCase{"DownedClose", kTargetDowned, CVector(0.0f, 1.5f, 1.2f), -1.5f - 1500.0f},
        ScoreCase{"OutsideTheConeOrdinaryUnlocked", kTargetOrdinary, CVector(8.0f, 1.0f, 1.2f),
                  kNoTargetScore}),
    [](const auto& info) { return std::string(info.param.name); });

// The point is about 0.85 away and 69 degrees off the aim: past the main cone's 45 degrees, but
// inside the near cone's 86 degrees and 1 unit.
TEST_F(TargetingTest, AnAttackerBesideTheAimScoresInTheNearCone) {
  TargetAimRecord r;
  r.kind = kTargetAttacker;
  r.point = CVector(0.8f, 0.3f, 1.2f);  // wide of the main cone, inside the near range
  r.width = 0.1f;
  r.height = 0.1f;
  const float s = system_->ScoreTarget(r);
  ASSERT_NE(s, kNoTargetScore);
  // Distance alone would cost less than one point here. A score under -200 shows that a near-cone
  // target ranks far below an attacker straight ahead, who gets -4 at 4 units.
  EXPECT_LT(s, -200.0f);
  r.kind = kTargetObject;  // objects never use the near cone
  EXPECT_EQ(system_->ScoreTarget(r), kNoTargetScore);
}

// Three peds stand at about 3, 6 and 7.1 units, inside the range of 10. The test then frees one of
// them and looks at the array both before and after the next gather.
TEST_F(TargetingTest, TheCandidatesFollowThePedsInRangeAndForgetTheDead) {
  TestPed* near = Ped(CVector(0.0f, 3.0f, 0.0f));
  Ped(CVector(0.0f, 6.0f, 0.0f));
  Ped(CVector(1.0f, 7.0f, 0.0f));
  Ped(CVector(0.0f, 40.0f, 0.0f));  // out of range
  system_->GatherCandidates(true);
  EXPECT_EQ(system_->CandidateCount(), 3);
  // Out of the world first, then freed, then out of peds_. This ped was the first one made, so its
  // entry is at the front.
  CWorld::Remove(near);
  delete near;
  peds_.erase(peds_.begin());
  // The record of the freed ped stays in the array with an empty entity until the next gather, so
  // code that walks the candidates must expect null. Which of the three it is depends on the
  // gathering order, so all are looked at.
  EXPECT_EQ(system_->Candidate(0).entity == nullptr || system_->Candidate(1).entity == nullptr ||
                system_->Candidate(2).entity == nullptr,
            true);
  // The next gather passes false instead of true, and the clock is moved on 600 ms before it.
  CFrameTimer::m_gameTimeMs += 600;
  system_->GatherCandidates(false);
  EXPECT_EQ(system_->CandidateCount(), 2);
  // The emptied record is gone and the survivors fill the front of the array without a gap.
  for (int32_t i = 0; i < system_->CandidateCount(); ++i)
    EXPECT_NE(system_->Candidate(i).entity, nullptr);
}

// Covers three outcomes in turn: no candidates, one candidate without a score, and a real choice
// between two peds.
TEST_F(TargetingTest, TheBestCandidateIsTheNearestInTheConeAndNoneScoresNothing) {
  EXPECT_EQ(system_->ChooseBestCandidate(), nullptr);  // empty
  // At 3 units this ped is near enough to be gathered, but it is behind the eye and outside the
  // near range of 1, so rescoring gives it no score.
  TestPed* behind = Ped(CVector(0.0f, -3.0f, 0.0f));
  system_->GatherCandidates(true);
  system_->RescoreCandidates(true);
  EXPECT_EQ(system_->ChooseBestCandidate(), nullptr);  // the only one scores nothing
  (void)behind;
  TestPed* far = Ped(CVector(0.0f, 7.0f, 0.0f));
  // Made after the far one, so the order of creation does not favour it. It is a little off the
  // aim, about 3 degrees, but being 3 units closer outweighs that.
  TestPed* near = Ped(CVector(0.2f, 4.0f, 0.0f));
  // Puts the second gather and rescore at a later game time than the first.
  CFrameTimer::m_gameTimeMs += 1;
  system_->GatherCandidates(true);
  system_->RescoreCandidates(true);
  EXPECT_EQ(system_->ChooseBestCandidate(), near);
  (void)far;
  // The choice, the best target and its cached copy must all name the same ped.
  EXPECT_EQ(system_->GetBestTarget(), near);
  EXPECT_EQ(system_->GetCachedBestTarget(), near);
}

TEST_F(TargetingTest, AnUntargetablePedIsNeverTheBest) {
  TestPed* near = Ped(CVector(0.2f, 4.0f, 0.0f));
  TestPed* far = Ped(CVector(0.0f, 7.0f, 0.0f));
  // The peds stand where they did in the test before, where the nearer one won. The flag is the
  // one thing that turns the choice to the farther ped.
  near->SetFlag(kEfIgnoredByTargetSystem, true);
  system_->GatherCandidates(true);
  system_->RescoreCandidates(true);
  EXPECT_EQ(system_->ChooseBestCandidate(), far);
}

// Targetable: a target class, a score and a scoring candidate record.
TEST_F(TargetingTest, OnlyAScoringCandidateIsTargetable) {
  TestPed* ahead = Ped(CVector(0.2f, 4.0f, 0.0f));
  TestPed* behind = Ped(CVector(0.0f, -3.0f, 0.0f));
  TestPed* ignored = Ped(CVector(-0.2f, 5.0f, 0.0f));
  TestPed* far = Ped(CVector(0.0f, 40.0f, 0.0f));
  ignored->SetFlag(kEfIgnoredByTargetSystem, true);
  // This ped is well placed and would score, but being targetable needs a record in the candidate
  // array, and nothing has been gathered yet.
  EXPECT_FALSE(system_->IsTargetable(ahead));  // not yet a candidate
  system_->GatherCandidates(true);
  system_->RescoreCandidates(true);
  EXPECT_TRUE(system_->IsTargetable(ahead));
  // The refusals have different reasons: this one is a candidate without a score, the next carries
  // the ignore flag, the far one at 40 units is out of range, and null is answered with false.
  EXPECT_FALSE(system_->IsTargetable(behind));
  EXPECT_FALSE(system_->IsTargetable(ignored));
  EXPECT_FALSE(system_->IsTargetable(far));
  EXPECT_FALSE(system_->IsTargetable(nullptr));
}

// The toss target: with a grapple partner, the best candidate while the partner is flagged a low
// priority; the partner's flag comes back as 0 or 1; nothing without a partner.
TEST_F(TargetingTest, TheTossTargetNeedsAGrapplePartnerAndGivesBackItsFlag) {
  // The owner is not added to the world, so gathering cannot come upon it. Neither ped is in
  // peds_, so the test frees both itself.
  CPed* owner = new CPed(kPedModel, 0);
  CPed* partner = new CPed(kPedModel, 0);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(partner, nullptr);
  // The partner stands at 2 units and the other ped at 5, so by distance alone the partner would
  // be the best candidate.
  partner->SetPosition(CVector(0.0f, 2.0f, 0.0f));
  CWorld::Add(partner);
  TestPed* beyond = Ped(CVector(0.2f, 5.0f, 0.0f));
  auto* t = new TargetingSystem(owner);
  ASSERT_NE(t, nullptr);
  // A system starts with its own weapon numbers and aim, so both are given to it again, the same
  // as the fixture's.
  t->SetWeaponInfo(system_->WeaponInfo());
  t->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 1.0f, 0.0f));
  t->GatherCandidates(true);
  t->SelectTossTarget();
  EXPECT_EQ(t->GetTossTarget(), nullptr);  // no grapple partner
  owner->grapplePartner = partner;
  // The flag is made 1 for the choice and then put back as a truth value: 0 returns as 0, but 5
  // returns as 1 and not as 5.
  for (int32_t was : {0, 5}) {
    partner->SetPedFlag(kLowPriorityTargetFlag, was);
    // Cleared before each pass, so that a target left from the pass before cannot pass for a new
    // choice.
    t->ClearTossTarget();
    t->SelectTossTarget();
    EXPECT_EQ(t->GetTossTarget(), beyond);
    EXPECT_EQ(partner->GetPedFlag(kLowPriorityTargetFlag), was != 0 ? 1 : 0);
  }
  t->ClearTossTarget();
  EXPECT_EQ(t->GetTossTarget(), nullptr);
  // The link is cut and the system deleted before the two peds they point to are freed.
  owner->grapplePartner = nullptr;
  delete t;
  CWorld::Remove(partner);
  delete partner;
  delete owner;
}

TEST_F(TargetingTest, AForcedTargetStaysUntilClearedOrGone) {
  // At 50 units the ped is five times beyond the weapon's range. A forced target is not held to
  // the range or to the candidate array.
  TestPed* p = Ped(CVector(0.0f, 50.0f, 0.0f));
  system_->SetTarget(p);
  EXPECT_EQ(system_->GetLockState(), kLockForced);
  EXPECT_EQ(system_->GetTarget(), p);
  system_->SetTarget(nullptr);
  EXPECT_EQ(system_->GetLockState(), kLockNone);
  EXPECT_EQ(system_->GetTarget(), nullptr);
  system_->SetTarget(p);
  // The ped is freed while still the forced target. It was the one entry in peds_, so the list can
  // simply be cleared.
  CWorld::Remove(p);
  delete p;
  peds_.clear();
  EXPECT_EQ(system_->GetTarget(), nullptr);  // the safe reference let it go
}

// The weapon-info track's block lands in the ped's weapon parameters in order; the mode word is
// the lock state.
TEST_F(TargetingTest, TheWeaponInfoBlockBecomesTheTargetingParametersAndTheModeIsTheLock) {
  WeaponProvider provider;
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  // This is the system that belongs to the ped, the one the provider writes to, and not the
  // fixture's system_.
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  TargetingParameters p;
  // The values run from 1 to 10 with no two alike, so a pair of swapped fields would show. The
  // first nine are compared below.
  for (int i = 0; i < 10; ++i) p.values[i] = 1.0f + static_cast<float>(i);
  p.flag = 1;
  provider.SetTargetingParameters(ped, p);
  const TargetWeaponInfo& w = t->WeaponInfo();
  // Listed in the order of the block: the first value goes to the cone half angle and the ninth,
  // 9.0, to the near range.
  const float got[9] = {w.coneHalfAngle,     w.coneYawRatio,     w.aimConeHalfAngle,
                        w.distanceWeight,    w.yawWeight,        w.range,
                        w.nearConeHalfAngle, w.nearConeYawRatio, w.nearRange};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(got[i], p.values[i]) << i;
  EXPECT_TRUE(w.mayTargetDowned);
  EXPECT_EQ(provider.TargetingMode(ped), kLockNone);
  t->SetTarget(Ped(CVector(0.0f, 5.0f, 0.0f)));
  EXPECT_EQ(provider.TargetingMode(ped), kLockForced);
  // Without a ped the provider answers 0 instead of failing.
  EXPECT_EQ(provider.TargetingMode(nullptr), 0);
  t->SetTarget(nullptr);
  delete ped;
}

// Breakables: model 50 flagged at 100, 51 flagged at 300, 52 unflagged at
// 100, 53 flagged at 100 and named as the basketball hoop.
class BreakableTest : public TargetingTest {
 protected:
  // The object data goes through the real writer and reader, so these tests depend on the text
  // format as well as on the gathering rules.
  void SetUp() override {
    TargetingTest::SetUp();
    InitModelIndices();
    std::vector<ObjectDataEntry> entries;
    for (int32_t model = 50; model <= 53; ++model) {
      AddSphereModel(model, 0.3f);
      ObjectDataEntry e;
      e.model = "m" + std::to_string(model);
      e.threshold = model == 51 ? 300 : 100;
      e.flag = model == 52 ? 0 : 1;
      entries.push_back(e);
    }
    // Ties the hoop's name to model 53 after the named indices have been initialised.
    SetModelIndexFromName("pxhoop", 53);
    const std::string text = WriteObjectData(entries, {});
    CObjectData::Read(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<uint32_t>(text.size()));
    // The entries name their models by text, m50 to m53. Matching the names to indices has to wait
    // until the models are registered and the text is read.
    CObjectData::ResolveModelIndices();
  }
  // The objects leave the world first. The object data and the named indices are global, so both
  // are reset here, or the hoop would still be model 53 in later tests.
  void TearDown() override {
    for (CObject* o : objects_) {
      CWorld::Remove(o);
      delete o;
    }
    CObjectData::ResetState();
    InitModelIndices();
    TargetingTest::TearDown();
  }
  // The fixture owns the object and frees it in TearDown; a test must not delete it.
  CObject* Place(int32_t model, const CVector& at) {
    auto* o = new CObject(model, false);
    o->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(o);
    objects_.push_back(o);
    return o;
  }
  // Looks for this very entity in system_ and not for its model. A test with a system of its own
  // has to search that one itself.
  bool Gathered(const CEntity* e) const {
    for (int32_t i = 0; i < system_->CandidateCount(); ++i)
      if (system_->Candidate(i).entity == e) return true;
    return false;
  }
  std::vector<CObject*> objects_;
};

struct BreakableCase {
  const char* name;
  int32_t model;
  CVector at;
  bool projectile;
  bool gathered;
};
class BreakableGatherTest : public BreakableTest,
                            public ::testing::WithParamInterface<BreakableCase> {};

// The entity flag is written for both values of the case, so the object does not depend on its
// starting flags.
TEST_P(BreakableGatherTest, OnlyWeakFlaggedBreakablesInTheScannedSectorsAreGathered) {
  CObject* o = Place(GetParam().model, GetParam().at);
  o->SetFlag(kEfProjectile, GetParam().projectile);
  system_->GatherCandidates(true);
  EXPECT_EQ(Gathered(o), GetParam().gathered);
}

// Each refused case differs from the first in one thing alone: the threshold, the file's flag, the
// projectile flag or the place. The threshold limit lies somewhere above 100 and no higher than
// 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakableGatherTest,
    ::testing::Values(
        BreakableCase{"WeakAndFlagged", 50, CVector(0.5f, 4.0f, 0.0f), false, true},
        BreakableCase{"AtThreeHundredHealth", 51, CVector(0.5f, 4.0f, 0.0f), false, false},
        BreakableCase{"WithoutTheFileFlag", 52, CVector(0.5f, 4.0f, 0.0f), false, false},
        BreakableCase{"AProjectile", 50, CVector(0.5f, 4.0f, 0.0f), true, false},
        // In range, but in the sector beside the eye's, which a look along +y never scans.
        BreakableCase{"InASectorNotScanned", 50, CVector(-1.0f, 4.0f, 0.0f), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClassCase {
  const char* name;
  int32_t faction;
  bool low;
  bool held;
  TargetKind expected;
};
class ClassifyPedTest : public TargetingTest, public ::testing::WithParamInterface<ClassCase> {};

// Classifies a ped by faction, low flag and lock button, without gathering or scoring. Both peds
// have model -1, so no model record has a say.
TEST_P(ClassifyPedTest, AuthorityLowAndTownsfolkAreSparedOrKeptLow) {
  const ClassCase& c = GetParam();
  CPed* owner = new CPed(-1, 0);
  CPed* target = new CPed(-1, 0);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(target, nullptr);
  owner->facts.Faction = 13;  // the player's
  target->facts.Faction = c.faction;
  target->SetPedFlag(68, c.low ? 1 : 0);
  target->SetPosition(CVector(0.0f, 3.0f, 0.0f));
  TargetingSystem* t = TargetingSystemOf(owner->AsEntity());
  ASSERT_NE(t, nullptr);
  // The override is static and thus shared by all systems. It is set, read once into this system
  // by UpdateLockButton and put back to -1 at once, so a failed check cannot leave it on for later
  // tests. ClassifyTarget then works from the state already read.
  TargetingSystem::SetLockButtonOverride(c.held ? 1 : 0);
  t->UpdateLockButton();
  TargetingSystem::SetLockButtonOverride(-1);
  EXPECT_EQ(t->ClassifyTarget(target->AsEntity()), c.expected);
  delete target;
  delete owner;
  ReleaseTargetingSystems(false);
}

// Students are ordinary whether the button is held or not. Authority and townsfolk are no targets
// with the button up and become sensitive when it is held. The last case shows the order of the
// rules: a cop with the low flag comes out as low priority and not as sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyPedTest,
    ::testing::Values(ClassCase{"StudentButtonUp", 6, false, false, kTargetOrdinary},
                      ClassCase{"StudentButtonHeld", 6, false, true, kTargetOrdinary},
                      ClassCase{"CopButtonUp", 7, false, false, kTargetNotTarget},
                      ClassCase{"CopButtonHeld", 7, false, true, kTargetSensitive},
                      ClassCase{"ShopkeeperButtonUp", 10, false, false, kTargetNotTarget},
                      ClassCase{"TownpersonButtonHeld", 9, false, true, kTargetSensitive},
                      ClassCase{"LowStudentButtonUp", 6, true, false, kTargetNotTarget},
                      ClassCase{"LowCopButtonHeld", 7, true, true, kTargetLowPriority}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModelClassCase {
  const char* name;
  int32_t faction;
  // A negative value means that the model has no statistics.
  int32_t pedStats;
  int16_t uniqueStatus;
  TargetKind expected;  // with the lock button up
};
class ClassifyModelTest : public TargetingTest,
                          public ::testing::WithParamInterface<ModelClassCase> {};

TEST_P(ClassifyModelTest, NamedCharactersAndCliqueMembersWithoutStatsAreSpared) {
  const ModelClassCase& c = GetParam();
  constexpr int32_t kTargetModel = 31;
  CPedModelInfo* info = CModelInfo::AddPedModel(kTargetModel, "kid", true);
  ASSERT_NE(info, nullptr);
  info->pedStats = c.pedStats;
  info->uniqueStatus = c.uniqueStatus;
  CPed* owner = new CPed(-1, 0);
  CPed* target = new CPed(-1, 0);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(target, nullptr);
  // The index is written straight into the field, so the ped points at the model record without
  // going through the model setter. It goes back to -1 before the ped is deleted, the value the
  // ped was made with.
  target->modelIndex = kTargetModel;
  owner->facts.Faction = 13;
  target->facts.Faction = c.faction;
  target->SetPosition(CVector(0.0f, 3.0f, 0.0f));
  TargetingSystem* t = TargetingSystemOf(owner->AsEntity());
  ASSERT_NE(t, nullptr);
  TargetingSystem::SetLockButtonOverride(0);
  t->UpdateLockButton();
  TargetingSystem::SetLockButtonOverride(-1);
  EXPECT_EQ(t->ClassifyTarget(target->AsEntity()), c.expected);
  // Faction 12 is the exception: with pedStats at -1 a ped of faction 6 counts as having no stats,
  // while one of faction 12 does not.
  EXPECT_EQ(target->HasNoModelStats(), c.pedStats < 0 && c.faction != 12);
  target->modelIndex = -1;
  delete target;
  delete owner;
  ReleaseTargetingSystems(false);
}

// Either reason is enough by itself: missing stats spare a clique member, and a unique status of 1
// spares a student who does have stats.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyModelTest,
    ::testing::Values(ModelClassCase{"StudentWithStats", 6, 2, 0, kTargetOrdinary},
                      ModelClassCase{"StudentWithoutStats", 6, -1, 0, kTargetNotTarget},
                      ModelClassCase{"GreaserWithoutStats", 4, -1, 0, kTargetNotTarget},
                      ModelClassCase{"OutsideTheCliquesWithoutStats", 12, -1, 0, kTargetOrdinary},
                      ModelClassCase{"UniqueStudentWithStats", 6, 2, 1, kTargetNotTarget}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakableTest, TheOwnersTargetedPropIsGatheredWhereverItStands) {
  CPed* owner = new CPed(-1, 0);
  ASSERT_NE(owner, nullptr);
  TargetingSystem* t = TargetingSystemOf(owner->AsEntity());
  ASSERT_NE(t, nullptr);
  t->SetWeaponInfo(system_->WeaponInfo());
  t->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 1.0f, 0.0f));
  // Both far beyond the range; the strong one would never pass the sector rules.
  CObject* acted = Place(51, CVector(200.0f, 200.0f, 0.0f));
  // Weak and flagged, so its place is what keeps it out. It shows that the strong prop gets in
  // through the owner's link and not through a wider scan.
  CObject* other = Place(50, CVector(-200.0f, 200.0f, 0.0f));
  owner->propTarget.Set(acted);
  t->GatherCandidates(true);
  bool actedIn = false, otherIn = false;
  // Searches t by hand, because Gathered looks in the fixture's system.
  for (int32_t i = 0; i < t->CandidateCount(); ++i) {
    actedIn = actedIn || t->Candidate(i).entity == acted;
    otherIn = otherIn || t->Candidate(i).entity == other;
  }
  EXPECT_TRUE(actedIn);
  EXPECT_FALSE(otherIn);
  owner->propTarget.Set(nullptr);
  delete owner;
  ReleaseTargetingSystems(false);
}

TEST_F(BreakableTest, AGatheredBreakableIsAnObjectAndTheHoopWantsTheBasketball) {
  CObject* box = Place(50, CVector(0.5f, 4.0f, 0.0f));
  // The hoop is about 3 units away and the box about 4. Were the hoop classed as an object, it
  // would win the choice below.
  CObject* hoop = Place(53, CVector(0.2f, 3.0f, 0.0f));
  system_->GatherCandidates(true);
  EXPECT_TRUE(Gathered(box));
  EXPECT_TRUE(Gathered(hoop));
  EXPECT_EQ(system_->ClassifyTarget(box), kTargetObject);
  // The owner holds no basketball.
  EXPECT_EQ(system_->ClassifyTarget(hoop), kTargetNotTarget);
  system_->RescoreCandidates(true);
  EXPECT_EQ(system_->ChooseBestCandidate(), box);
}

TEST_F(TargetingTest, ThePoolHoldsTwentyFourSystems) {
  std::vector<TargetingSystem*> made;
  // The fixture's system holds one of the 24 slots, so 23 of the 30 attempts succeed and the other
  // 7 give null.
  for (int32_t i = 0; i < 30; ++i)
    if (TargetingSystem* t = new TargetingSystem(nullptr)) made.push_back(t);
  EXPECT_EQ(made.size(), 23u);  // one is the fixture's
  // The pool outlives this test, so the slots have to be given back for the tests after it.
  for (TargetingSystem* t : made) delete t;
}

// The pool slot's reserved candidates pass to the slot's next system: used
// by one system and let go of, they start the next one just as a system new
// to its slot starts.
TEST_F(TargetingTest, ASystemInAUsedSlotGathersAsANewOne) {
  std::vector<TestPed*> ring;
  for (int32_t i = 0; i < 20; ++i) {
    // Twenty steps of 0.314 make almost exactly one full turn. The ring is 3 to 3.4 wide in x and
    // 5 in y, so each ped is well inside the range of 10.
    const float a = 0.314f * static_cast<float>(i);
    ring.push_back(Ped(CVector(std::sin(a) * (3.0f + 0.1f * static_cast<float>(i % 5)),
                               std::cos(a) * 5.0f, 0.0f)));
  }
  system_->GatherCandidates(true);
  ASSERT_EQ(system_->CandidateCount(), 20);
  for (int32_t i = 0; i < 20; ++i) EXPECT_NE(system_->Candidate(i).entity, nullptr);
  // Eight of the twenty go, so the slot's storage has seen both filled and emptied records before
  // it is passed on.
  for (int32_t i = 0; i < 8; ++i) {
    CWorld::Remove(ring[i]);
    delete ring[i];
    peds_.erase(std::find(peds_.begin(), peds_.end(), ring[i]));
  }
  CFrameTimer::m_gameTimeMs += 600;
  system_->GatherCandidates(false);
  ASSERT_EQ(system_->CandidateCount(), 12);

  // A copy, because WeaponInfo gives a reference into the system that is deleted two lines on.
  const TargetWeaponInfo weapon = system_->WeaponInfo();
  // Kept just to compare addresses; nothing is read through it after the delete.
  void* const slot = system_;
  delete system_;
  system_ = new TargetingSystem(nullptr);
  ASSERT_EQ(static_cast<void*>(system_), slot);  // the slot let go of is the next one taken
  // Made second, while system_ holds the freed slot, so it has to take a different one. It serves
  // as the measure for the reused one.
  auto* fresh = new TargetingSystem(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(system_->CandidateCount(), 0);
  // Both get the same weapon, aim, peds and game time, so any difference left between them must
  // come from what the used slot held before.
  for (TargetingSystem* t : {system_, fresh}) {
    t->SetWeaponInfo(weapon);
    t->AimFrom(CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 0.0f, 1.2f), CVector(0.0f, 1.0f, 0.0f));
    t->GatherCandidates(true);
    t->RescoreCandidates(true);
  }
  ASSERT_EQ(system_->CandidateCount(), 12);
  ASSERT_EQ(fresh->CandidateCount(), 12);
  // Compares the records field by field and in order. The first gather ran at 10000 and this one
  // at 10600, so a time kept from the slot's earlier use would stand out.
  for (int32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const TargetCandidate& a = system_->Candidate(i);
    const TargetCandidate& b = fresh->Candidate(i);
    EXPECT_EQ(a.entity, b.entity);
    EXPECT_EQ(a.lastTest, b.lastTest);
    EXPECT_EQ(a.lastInSight, b.lastInSight);
    EXPECT_EQ(a.lastOnScreen, b.lastOnScreen);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.flags, b.flags);
  }
  EXPECT_EQ(system_->ChooseBestCandidate(), fresh->ChooseBestCandidate());
  delete fresh;
}

}  // namespace

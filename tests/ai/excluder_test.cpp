/*
 * Checks the zones that keep certain peds out: how the text pairing categories with zone names is
 * read, which categories apply to which ped, and when a move to a point is refused. A test loads
 * the text first and adds triggers afterwards, since a trigger whose name no zone lists is not
 * entered. The manager, the pools and the model table are static, so the fixture sets them up
 * before each test and clears them after it.
 */
#include "ai/paths/excluder_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/paths/attitude_manager.h"
#include "ai/perception/ped_ai.h"
#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "peds/ped.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// SetUp registers this model with sexFlag 1. Peds made with it count as girls, and those with
// model -1 count as boys in the tests below.
constexpr int32_t kFemaleModel = 40;

class ExcluderTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetAllGameState();
    CPools::Initialise();
    InitSafeReferences();
    CModelInfo::Initialise();
    CPedModelInfo* female = CModelInfo::AddPedModel(kFemaleModel, "girl", false);
    // The assert leaves SetUp on failure, so sexFlag is not written through a null pointer.
    ASSERT_NE(female, nullptr);
    female->sexFlag = 1;
    DATManager::Initialise();
    CAttitudeManager::Initialise();
  }
  // The fixture owns the peds that Ped() hands out. Their AI records are released first, then the
  // peds are deleted, and only then do the pools shut down.
  void TearDown() override {
    ReleaseAllPedAI();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    CExcluderManager::Clear();
    CPools::ShutDown();
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // A 10 x 10 zone from (x, 0) with a height band of -1..10.
  Trigger* Zone(const char* name, float x) {
    auto* perimeter = new Perimeter(0);
    // The corners are relative to the trigger's position: with x = 20 the square covers 20 to 30,
    // so a ped at x 25 is inside.
    for (const PerimeterPoint& p : std::vector<PerimeterPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
      perimeter->AddPoint(p.x, p.y);
    perimeter->height = 10.0f;
    perimeter->depth = 1.0f;
    auto* t = new Trigger(0);
    t->perimeter = perimeter;
    t->position = CVector(x, 0, 0);
    // Zones hold the same hash of their name, and that is the link between a trigger and the text.
    // It has to be set before AddTrigger, which does the matching.
    t->nameKey = ComputeNameHash(name);
    CExcluderManager::AddTrigger(t);
    return t;
  }
  CPed* Ped(const CVector& at, int32_t model = -1, uint8_t createdBy = kPedCreatedAmbient,
            int32_t faction = 6) {
    CPed* p = new CPed(model, createdBy);
    EXPECT_NE(p, nullptr);
    p->facts.Faction = faction;
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.push_back(p);
    return p;
  }
  std::vector<CPed*> peds_;
};

TEST_F(ExcluderTest, ReadsPairsAfterTheFirstToken) {
  // The first word is skipped and the rest are taken in twos, with space, comma, tab and line
  // break all parting words. Seven words follow "zones", which makes three pairs; the last word,
  // Everyone, has no partner and adds nothing. An unknown category such as Bogus still gives a
  // zone, with category -1.
  const std::string text = "zones MaleOnly boysdorm,FemaleOnly\tgirlsdorm\r\nBogus room Everyone";
  CExcluderManager::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(CExcluderManager::zones.size(), 3u);
  EXPECT_EQ(CExcluderManager::zones[0].category, kExcluderMaleOnly);
  EXPECT_EQ(CExcluderManager::zones[0].nameKey, ComputeNameHash("boysdorm"));
  EXPECT_EQ(CExcluderManager::zones[1].category, kExcluderFemaleOnly);
  EXPECT_EQ(CExcluderManager::zones[2].category, -1);
  // A file that starts with a zone name loses it: the pairs slide by one.
  const std::string shifted = "MaleOnly boysdorm";
  // Once MaleOnly is skipped, boysdorm is left without a partner. The empty list also shows that a
  // load replaces the zones of the load before.
  CExcluderManager::LoadText(shifted.data(), static_cast<uint32_t>(shifted.size()));
  EXPECT_TRUE(CExcluderManager::zones.empty());
}

TEST_F(ExcluderTest, MissingFileExcludesNothing) {
  CExcluderManager::Load();
  EXPECT_TRUE(CExcluderManager::zones.empty());
  Put("data/excluder.dat", "x Everyone hall\n");
  CExcluderManager::Load();
  ASSERT_EQ(CExcluderManager::zones.size(), 1u);
  // One byte more than the limit. The file is refused as a whole, the zone from the previous load
  // is gone too, and the log names the file.
  Put("data/excluder.dat", std::string(kExcluderFileMax + 1, ' '));
  CExcluderManager::Load();
  EXPECT_TRUE(CExcluderManager::zones.empty());
  EXPECT_TRUE(LogMentions("excluder.dat"));
}

struct AppliesCase {
  const char* name;
  int32_t model;
  uint8_t createdBy;
  int32_t faction;
  std::vector<int32_t> categories;  // those that apply
};

class ExcluderAppliesTest : public ExcluderTest,
                            public ::testing::WithParamInterface<AppliesCase> {};

TEST_P(ExcluderAppliesTest, CategoriesOfAPed) {
  const AppliesCase& c = GetParam();
  CPed* p = Ped(CVector(), c.model, c.createdBy, c.faction);
  std::vector<int32_t> got;
  // Runs from -1 up to the count itself, one step past each end, so that numbers which are no
  // category must answer false as well.
  for (int32_t k = -1; k <= kExcluderCategoryCount; ++k)
    if (CExcluderManager::AppliesTo(p, k)) got.push_back(k);
  EXPECT_EQ(got, c.categories);
}

// The expected lists are in rising order because the loop finds them so. The mission and script
// peds get 2 where the ambient one gets 3, the girl has 1 and 6 where the boys have 0 and 5, and
// the player alone gets 7, with neither 2 nor 3.
INSTANTIATE_TEST_SUITE_P(
    Table, ExcluderAppliesTest,
    ::testing::Values(AppliesCase{"AmbientBoy", -1, kPedCreatedAmbient, 6, {0, 3, 4, 5}},
                      AppliesCase{"MissionGirl", kFemaleModel, kPedCreatedMission, 6, {1, 2, 4, 6}},
                      AppliesCase{"ScriptBoy", -1, kPedCreatedScript, 6, {0, 2, 4, 5}},
                      AppliesCase{"Player", -1, 0, 13, {0, 4, 5, 7}}),
    CaseName());

TEST_F(ExcluderTest, PositionsOnlyAsksTheZoneAlone) {
  const std::string text = "z MaleOnly dorm";
  CExcluderManager::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  Zone("dorm", 0);
  Zone("elsewhere", 100);  // not named in the file: never entered
  EXPECT_EQ(CExcluderManager::triggerCounts[kExcluderMaleOnly], 1);
  CPed* girl = Ped(CVector(50, 50, 0), kFemaleModel);
  CPed* boy = Ped(CVector(50, 50, 0));
  // With the last argument true, where the ped stands does not matter: both peds are at (50, 50),
  // far from the dorm, and the answer turns on the category. The category names who is shut out,
  // so MaleOnly refuses the boy and lets the girl pass.
  EXPECT_FALSE(CExcluderManager::IsExcluded(girl, CVector(5, 5, 0), true));
  EXPECT_TRUE(CExcluderManager::IsExcluded(boy, CVector(5, 5, 0), true));
  EXPECT_FALSE(CExcluderManager::IsExcluded(boy, CVector(5, 5, 20), true));  // above the band
  EXPECT_FALSE(CExcluderManager::IsExcluded(nullptr, CVector(5, 5, 0), true));
  // The same boy was refused at this same point above, so the flag alone changes the answer.
  boy->SetPedFlag(kPedFlagIgnoresExcluders, 1);
  EXPECT_FALSE(CExcluderManager::IsExcluded(boy, CVector(5, 5, 0), true));
}

TEST_F(ExcluderTest, ACategoryHoldsThirtyTwoTriggers) {
  const std::string text = "z Everyone hall";
  CExcluderManager::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  // Two more than the limit are offered. The count stops at the limit and the overflow is logged,
  // so the fixed-size list is not overrun.
  for (int i = 0; i < kExcluderTriggersPerCategory + 2; ++i) Zone("hall", 0);
  EXPECT_EQ(CExcluderManager::triggerCounts[kExcluderEveryone], kExcluderTriggersPerCategory);
  EXPECT_TRUE(LogMentions("32 triggers"));
}

TEST_F(ExcluderTest, APedInsideMayMoveAndAChaseStopsAtTheEdge) {
  const std::string text = "z Everyone hall FemaleOnly_Restricted bath";
  CExcluderManager::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  Trigger* hall = Zone("hall", 0);
  Zone("bath", 20);
  // Inside the hall already: free to move within it.
  CPed* inside = Ped(CVector(2, 2, 0));
  // With the last argument false the ped's own place counts too. From (2, 2), inside the hall, the
  // point (5, 5) is allowed; from (-5, 5) the same point is refused.
  EXPECT_FALSE(CExcluderManager::IsExcluded(inside, CVector(5, 5, 0), false));
  CPed* outside = Ped(CVector(-5, 5, 0));
  EXPECT_TRUE(CExcluderManager::IsExcluded(outside, CVector(5, 5, 0), false));
  // A teacher may follow a target in; a student chasing the player gives up.
  CPed* target = Ped(CVector(5, 5, 0), -1, kPedCreatedAmbient, kPedTypePlayer1);
  CPed* teacher = Ped(CVector(-5, 5, 0), -1, kPedCreatedAmbient, kPedTypeTeacher);
  // The teacher stands where the refused ped stands, so the target inside the hall is what opens
  // the way for him.
  GetPedAI(teacher)->state.SetTarget(target);
  EXPECT_FALSE(CExcluderManager::IsExcluded(teacher, CVector(5, 5, 0), false));
  CPed* student = Ped(CVector(-5, 5, 0));
  PedAI* ai = GetPedAI(student);
  ai->state.SetTarget(target);
  // This objective is there to be dropped. The refusal empties the queue, so IsExcluded can change
  // the ped's AI as well as answer the question.
  ai->queue.AddObjective(new AttackPedObjective(student, target, 0));
  EXPECT_TRUE(CExcluderManager::IsExcluded(student, CVector(5, 5, 0), false));
  EXPECT_EQ(ai->queue.count, 0u);
  // A girl inside a restricted zone is marked for the school rules.
  CPed* girl = Ped(CVector(25, 5, 0), kFemaleModel);
  // She is already in the bath, which covers x 20 to 30, so the move is allowed. The same call
  // also sets her restricted-zone flag, which the next check reads.
  EXPECT_FALSE(CExcluderManager::IsExcluded(girl, CVector(26, 5, 0), false));
  EXPECT_EQ(girl->GetPedFlag(kPedFlagInRestrictedZone), 1);
  EXPECT_TRUE(CExcluderManager::IsInRestrictedZone(girl, CVector(26, 5, 0)));
  EXPECT_FALSE(CExcluderManager::IsInRestrictedZone(teacher, CVector(26, 5, 0)));
  // A trigger that goes is forgotten.
  CExcluderManager::RemoveTrigger(hall);
  EXPECT_FALSE(CExcluderManager::IsExcluded(outside, CVector(5, 5, 0), false));
}

// The world tells the zones of the triggers it makes and drops.
TEST_F(ExcluderTest, TriggersReachTheZonesAsTheWorldMakesAndDropsThem) {
  // No manager call adds or removes a trigger in this test; NoteTriggerCreated and the deletes
  // must do it, with the AI provider installed for them.
  ScopedProvider<AIService, AIProvider> ai;
  const std::string text = "z Everyone hall";
  CExcluderManager::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  auto* hall = new Trigger(0);
  hall->nameKey = ComputeNameHash("hall");
  auto* other = new Trigger(0);
  other->nameKey = ComputeNameHash("yard");
  NoteTriggerCreated(hall);
  NoteTriggerCreated(other);
  EXPECT_EQ(CExcluderManager::triggerCounts[kExcluderEveryone], 1);
  EXPECT_EQ(CExcluderManager::triggers[kExcluderEveryone][0], hall);
  // Deleting the trigger has to take it out of the list, or the manager would be left with a
  // pointer to freed memory.
  delete hall;
  EXPECT_EQ(CExcluderManager::triggerCounts[kExcluderEveryone], 0);
  delete other;
}

}  // namespace

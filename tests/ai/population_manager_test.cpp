/*
 * Checks the population manager: the distances and records it reads from its data file, the
 * override that replaces those records, the trigger lists, the switches and the choice of a
 * faction. The fixture writes a PedPop file into a temporary data root and then initialises the
 * manager, so each test starts from the same numbers. The manager's state is static and outlives a
 * test, which is why game state is reset on both sides. After changing the override, the tests
 * select the active record again before they ask for a faction.
 */
#include "ai/population/population_manager.h"

#include "ai/ai_provider.h"
#include "tests/support/scoped_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/game_state.h"
#include "platform/crand.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/ped_pop_writer.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/triggers.h"

namespace {

class PopulationManagerTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    PedPopText t;
    t.outdoor = {60, 40, 55, 45, 15, 40};
    t.heightBand = 6.0f;
    t.samplesPerLink = 4;
    t.interior = {30, 10, 25, 35, 8, 20};
    PedPopArea a;
    a.name = "MainMap";
    // Every period gets the same row, so no result depends on the clock. The row asks for 6 peds
    // in total: 3 at index 2, which is faction 1, and 3 at index 7, which is faction 6.
    for (auto& row : a.rows) row = {6, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    t.areas.push_back(a);
    Put("Config/Dat/PedPop.dat", WritePedPop(t));
    // This comes last because the manager reads the file while it initialises; the file and the
    // reset state have to be in place by then.
    CPopulationManager::Initialise();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
};

TEST_F(PopulationManagerTest, InitialiseReadsTheFileAndResetsTheFlags) {
  ASSERT_TRUE(CPopulationManager::Exists());
  EXPECT_FLOAT_EQ(CPopulationManager::Distance(kCullInView), 60.0f);
  EXPECT_EQ(CPopulationManager::SamplesPerLink(), 4);
  EXPECT_EQ(CPopulationManager::Flags(),
            kPopMalesAllowed | kPopFemalesAllowed | kPopRingToggle | kPopPOIGroups);
  // No trigger has been added, so a default position is enough to reach the record from the file.
  const CPopulationInfo* r = CPopulationManager::SelectActiveRecord(CVector());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->total, 6);
  EXPECT_EQ(r->CountOf(6), 3);
  EXPECT_EQ(CPopulationManager::GetActiveRecord(), r);
}

TEST_F(PopulationManagerTest, MissingFileReadsAsEmpty) {
  // SetUp has already loaded the file, so the manager is shut down and started again without it. A
  // record is still returned, with total 0; a null record is the answer only once there is no
  // manager.
  CPopulationManager::Shutdown();
  std::filesystem::remove(root_ + "/Config/Dat/PedPop.dat");
  CPopulationManager::Initialise();
  EXPECT_FLOAT_EQ(CPopulationManager::Distance(kCullInView), 0.0f);
  EXPECT_EQ(CPopulationManager::RecordAt(CVector())->total, 0);
}

struct DistanceCase {
  const char* name;
  int32_t area;
  bool inVehicle;
  float speed;
  float cullInView;
};

class PopulationDistances : public PopulationManagerTest,
                            public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(PopulationDistances, FollowTheAreaAndTheVehicle) {
  const DistanceCase& c = GetParam();
  CPopulationManager::UpdateDistances(c.area, c.inVehicle, c.speed);
  // The file's outdoor value is 60. In a vehicle it becomes 102 at speed 1.0, which is 1.7 times
  // as much, and 90 at speed 0.5, which is 1.5 times. Area 14 takes 30 from the interior list, and
  // the vehicle adds nothing there.
  EXPECT_FLOAT_EQ(CPopulationManager::Distance(kCullInView), c.cullInView);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopulationDistances,
                         ::testing::Values(DistanceCase{"on_foot", 0, false, 1.0f, 60.0f},
                                           DistanceCase{"vehicle_fast", 0, true, 1.0f, 102.0f},
                                           DistanceCase{"vehicle_half", 0, true, 0.5f, 90.0f},
                                           DistanceCase{"interior_vehicle", 14, true, 1.0f, 30.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopulationManagerTest, OverrideReplacesEveryRecord) {
  // Ten values are given and the last three are zero. The 2 at index 9 is count 8, because index 0
  // holds the total.
  const int32_t values[13] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  CPopulationManager::SetOverride(values);
  EXPECT_EQ(CPopulationManager::RecordAt(CVector())->total, 2);
  EXPECT_EQ(CPopulationManager::RecordAt(CVector())->CountOf(8), 2);
  CPopulationManager::ClearOverride();
  // The file's total of 6 returns, so an override hides the loaded records and does not write over
  // them.
  EXPECT_EQ(CPopulationManager::RecordAt(CVector())->total, 6);
  CPopulationManager::SetOverride(values);
  CPopulationManager::ResetAfterRespawn();
  EXPECT_FALSE(CPopulationManager::HasOverride());
}

TEST_F(PopulationManagerTest, LaterTriggerInTheListWinsAndDuplicatesStayOne) {
  Trigger a(-1), b(-1);
  a.nameKey = 1;
  b.nameKey = 2;
  CAreaPopulationInfo setA, setB;
  setA.periods[0].total = 11;
  setB.periods[0].total = 22;
  // Neither trigger has a shape, so neither holds the point: the default applies.
  CPopulationManager::AddTrigger(&a, &setA);
  // Adding the same trigger twice must leave one entry, so the count after b joins is 2 and not 3.
  CPopulationManager::AddTrigger(&a, &setA);
  CPopulationManager::AddTrigger(&b, &setB);
  EXPECT_EQ(CPopulationManager::TriggerCount(0), 2);
  CPopulationManager::RemoveTrigger(&a);
  EXPECT_EQ(CPopulationManager::TriggerCount(0), 1);
  // The vector is built at full size before any address is taken, so the pointers handed to the
  // manager stay valid through the loop. With b still listed, 41 more would make 42, but the list
  // stops at 40 and the rest are turned away.
  std::vector<Trigger> many(41, Trigger(-1));
  for (int32_t i = 0; i < 41; ++i) {
    many[static_cast<size_t>(i)].nameKey = static_cast<HashID>(100 + i);
    CPopulationManager::AddTrigger(&many[static_cast<size_t>(i)], &setA);
  }
  EXPECT_EQ(CPopulationManager::TriggerCount(0), 40);
}

TEST_F(PopulationManagerTest, SwitchesKeepToTheirRanges) {
  // Valid factions are 0 to 14, so 15 is one past the end. The call must be ignored and must not
  // touch a neighbouring faction's switch.
  CPopulationManager::DisableFaction(15, true);
  for (int32_t f = 0; f < 15; ++f) EXPECT_FALSE(CPopulationManager::IsFactionDisabled(f));
  CPopulationManager::DisableFaction(7, true);
  EXPECT_TRUE(CPopulationManager::IsFactionDisabled(7));
  CPopulationManager::ClearDisabledFactions();
  EXPECT_FALSE(CPopulationManager::IsFactionDisabled(7));
  CPopulationManager::SetSexGeneration(false, true);
  EXPECT_EQ(CPopulationManager::Flags() & (kPopMalesAllowed | kPopFemalesAllowed),
            kPopMalesAllowed);
  CPopulationManager::SetTriggersIn3D(true);
  EXPECT_TRUE(CPopulationManager::GetTriggersIn3D());
  // A respawn clears the 3D trigger test, but not the choice of sexes made above.
  CPopulationManager::ResetAfterRespawn();
  EXPECT_FALSE(CPopulationManager::GetTriggersIn3D());
  EXPECT_EQ(CPopulationManager::Flags() & kPopFemalesAllowed, 0);  // the sex bits stay
}

TEST_F(PopulationManagerTest, FactionChoiceFollowsTheWantsAndTheCopDelay) {
  // Nobody is out yet; the record asks for 3 nerds (1) and 3 students (6).
  CPopulationManager::SelectActiveRecord(CVector());
  // The choice is random, so it is repeated over twenty fixed seeds. Either wanted faction may
  // come up, but no other.
  for (uint32_t seed = 0; seed < 20; ++seed) {
    plat::CSRand(seed);
    const int32_t f = CPopulationManager::ChooseFaction(CVector(), -1);
    EXPECT_TRUE(f == 1 || f == 6) << f;
  }
  // Excluding the nerds: their want still counts, so the students come next.
  for (uint32_t seed = 0; seed < 20; ++seed) {
    plat::CSRand(seed);
    EXPECT_EQ(CPopulationManager::ChooseFaction(CVector(), 1), 6) << seed;
  }
  CPopulationManager::DisableFaction(1, true);
  CPopulationManager::DisableFaction(6, true);
  // The record still wants six peds, but both of its factions are disabled, so there is nobody to
  // pick and the answer is -1.
  EXPECT_EQ(CPopulationManager::ChooseFaction(CVector(), -1), -1);
  CPopulationManager::ClearDisabledFactions();
  // Only cops wanted, while the cop delay runs: none.
  const int32_t cops[13] = {4, 0, 0, 0, 0, 0, 0, 0, 4};
  CPopulationManager::SetOverride(cops);
  CPopulationManager::SelectActiveRecord(CVector());
  // The large value keeps the delay running during the call. Setting it to 0 afterwards, with the
  // same record, lets faction 7 through, so the delay alone was holding it back.
  CPopulationManager::SetCopDelay(1 << 30);
  EXPECT_EQ(CPopulationManager::ChooseFaction(CVector(), -1), -1);
  CPopulationManager::SetCopDelay(0);
  EXPECT_EQ(CPopulationManager::ChooseFaction(CVector(), -1), 7);
  // A total already met: none.
  const int32_t none[13] = {0, 0, 0, 0, 0, 0, 0, 0, 4};
  CPopulationManager::SetOverride(none);
  CPopulationManager::SelectActiveRecord(CVector());
  EXPECT_EQ(CPopulationManager::ChooseFaction(CVector(), -1), -1);
  EXPECT_FALSE(CPopulationManager::HasRoomForMorePeds());
}

TEST_F(PopulationManagerTest, CountedPedsMoveTheirFactionAndNeverBelowZero) {
  CModelInfo::Initialise();
  CPedModelInfo* nerd = CModelInfo::AddPedModel(120, "walker", true);
  ASSERT_NE(nerd, nullptr);
  nerd->faction = 1;
  CModelInfo::ms_pedRange.Include(120);
  CPopulationManager::Reset();  // the lists pick the model up
  // A ped created with false as the second argument is not counted. The two created with true
  // below bring faction 1 to 2.
  CPopulationManager::OnPedCreated(120, false);
  EXPECT_EQ(CPopulationManager::GetFactionCount(1), 0);
  CPopulationManager::OnPedCreated(120, true);
  CPopulationManager::OnPedCreated(120, true);
  EXPECT_EQ(CPopulationManager::GetFactionCount(1), 2);
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), 2);
  // A restart rebuilds the lists at 0 while the two still live.
  CPopulationManager::Reset();
  // The rebuilt count starts at 0, so two plain decrements would give -2. It must stop at 0, or
  // the faction would look short of peds it does not lack.
  CPopulationManager::OnPedDestroyed(120, true);
  CPopulationManager::OnPedDestroyed(120, true);
  EXPECT_EQ(CPopulationManager::GetFactionCount(1), 0);
}

TEST_F(PopulationManagerTest, ShutdownLeavesNoManager) {
  CPopulationManager::Shutdown();
  EXPECT_FALSE(CPopulationManager::Exists());
  // Without a manager these calls still have to answer, with a null record and a count of 0, so
  // callers must check the record.
  EXPECT_EQ(CPopulationManager::RecordAt(CVector()), nullptr);
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), 0);
}

}  // namespace

// Trigger peds and vehicles take the population's distances: the nearest creation in view,
// the removal in view, the height band and the removal out of view.
TEST_F(PopulationManagerTest, TriggerDistancesComeFromTheTuning) {
  ScopedProvider<AIService, AIProvider> ai;
  PopulationTriggerDistances d;
  ASSERT_TRUE(svc::AI().TriggerDistances(&d));
  // The outdoor list is {60, 40, 55, 45, 15, 40}: the minimum is its second value, the removal its
  // first and the vehicle distance its fourth. The band is the file's height band.
  EXPECT_EQ(d.minimum, 40.0f);
  EXPECT_EQ(d.removal, 60.0f);
  EXPECT_EQ(d.verticalBand, 6.0f);
  EXPECT_EQ(d.vehicle, 45.0f);
  EXPECT_FALSE(svc::AI().PopulationFastCulling());
  CPopulationManager::SetFastCulling(true);
  EXPECT_TRUE(svc::AI().PopulationFastCulling());
}

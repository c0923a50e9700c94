/*
 * Checks how population data on a region trigger reaches the population manager: written as text,
 * loaded from an archive, held in a pooled record set and listed by the manager until the trigger
 * is deleted. CopZone supplies the trigger that the text and load tests share. Another test fills
 * the pool to see that a reader stays in step with its text, and the last one drops the overrides
 * at a mission's end.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_provider.h"
#include "ai/population/population_info.h"
#include "ai/population/population_manager.h"
#include "app/core/memory_heap.h"
#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/world_data_writer.h"
#include "vehicles/ambient_vehicles.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

class PopulationTriggerTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetAllGameState();
    CPopulationManager::Initialise();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // As a member, the provider exists before SetUp runs and is destroyed after TearDown, so the AI
  // service can still answer while game state is being reset.
  ScopedProvider<AIService, AIProvider> ai_;
};

// A trigger square over (0, 0)-(10, 10) whose day row asks for two cops.
DatFileSpec CopZone() {
  DatTriggerSpec t;
  t.name = "POP_Cops";
  // There are four rows, one per period, and only the first, the day, is filled. Its total is 2,
  // and the 2 at index 8 is the cop count.
  t.population.assign(4, {});
  t.population[0] = {2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  DatPerimeterSpec p;
  p.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  p.triggers = {t};
  DatFileSpec spec;
  spec.perimeters = {p};
  return spec;
}

TEST_F(PopulationTriggerTest, TheWritersBlockMatchesHandWrittenLines) {
  const std::string text = WriteDatText(CopZone());
  EXPECT_NE(
      text.find(
          "\t\tHASPOPULATIONDATA TRUE\n\t\tFORCEPOPREAD FALSE\n\t\tPOPULATIONDATA\n\t\t\tBEGIN\n"
          "\t\t\t\tPOPULATION_DAY\n\t\t\t\t\tBEGIN\n\t\t\t\t\t\tTOTAL 2\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\t\t\t\t\t\tCOP 2\n"), std::string::npos);
}

TEST_F(PopulationTriggerTest, ALoadedTriggerWithSetsJoinsItsAreaAndLeavesWithIt) {
  ASSERT_TRUE(WriteTriggerArchive(root_, {{"cops.dat", WriteDatText(CopZone())}}));
  DATManager::Initialise();
  DATManager::LoadDat("cops.dat", 2);
  Trigger* t = GetTriggerByIndex(FindTriggerIndexByName("POP_Cops"));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->populationData, nullptr);
  EXPECT_EQ(AreaPopulationPoolInUse(), 1);
  EXPECT_EQ(CPopulationManager::TriggerCount(0), 1);
  // The day period holds at noon; inside the square its row applies.
  const CPopulationInfo* inside = CPopulationManager::RecordAt(CVector(5.0f, 5.0f, 0.0f));
  ASSERT_NE(inside, nullptr);
  const CPopulationInfo* outside = CPopulationManager::RecordAt(CVector(50.0f, 5.0f, 0.0f));
  // The two pointers are compared, not their contents: the trigger's own record must apply inside
  // the square and another one at x = 50.
  EXPECT_NE(inside, outside);
  // Deleting the trigger must both take it off the manager's list and return its set to the pool.
  // Otherwise the manager would keep a pointer to a dead trigger.
  delete t;
  EXPECT_EQ(CPopulationManager::TriggerCount(0), 0);
  EXPECT_EQ(AreaPopulationPoolInUse(), 0);
}

TEST_F(PopulationTriggerTest, AFullPoolPassesTheBlockOver) {
  for (int32_t i = 0; i < kAreaPopulationPoolSize; ++i) ASSERT_NE(NewAreaPopulationInfo(), nullptr);
  const std::string text =
      "POPULATIONDATA\n\tBEGIN\n\t\tPOPULATION_DAY\n\t\t\tBEGIN\n\t\t\t\tTOTAL "
      "3\n\t\t\tEND\n\tEND\n"
      "NEXTKEY 7\n";
  TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
  // No record is free, so the result is null, yet the reader must still consume the block up to
  // its outer END. If it stopped early, NEXTKEY would not be the next key read.
  EXPECT_EQ(ReadTriggerPopulationData(a), nullptr);
  int32_t next = 0;
  EXPECT_TRUE(a.ReadInt(&next, "NEXTKEY"));
  EXPECT_EQ(next, 7);
}

}  // namespace

namespace {
// A mission's end through the AI's answers: a script's population numbers are dropped and the
// traffic goes back to its default numbers; with no traffic manager nothing happens.
TEST_F(PopulationTriggerTest, AMissionsEndDropsThePopulationOverrideAndTheTraffics) {
  CPopulationManager::SetOverride({4, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  // This must do nothing when no traffic manager exists, so it is called before Initialise as well
  // as after.
  svc::AI().RevertAmbientVehicles();  // no traffic manager yet
  CAmbientVehicles::Initialise();
  CAmbientVehicles::Get()->SetOverrideNumbers({4, 2, 1, 1});
  ASSERT_TRUE(CPopulationManager::HasOverride());
  svc::AI().ResetPopulation();
  svc::AI().RevertAmbientVehicles();
  EXPECT_FALSE(CPopulationManager::HasOverride());
  EXPECT_EQ(CAmbientVehicles::Get()->overrideNumbers, nullptr);
  CAmbientVehicles::Shutdown();
}
}  // namespace

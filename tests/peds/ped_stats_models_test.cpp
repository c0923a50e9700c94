/*
 * Checks that ped models created before the statistics file is read get their record index when
 * LoadPedStats runs. The test writes a two-record file into a temporary data root, adds three
 * models, gives two of them a name hash and then loads.
 */
#include <gtest/gtest.h>

#include "app/core/name_hash.h"
#include "peds/ped_services.h"
#include "peds/ped_stats.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/ped_data_writer.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

class PedStatsModelsTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    CModelInfo::Initialise();
  }
  void TearDown() override {
    PedStatsTable::Shutdown();
    // The range is static and has to be emptied by hand, or the ids included here would carry over
    // into the next test.
    CModelInfo::ms_pedRange = {};
    CModelInfo::ShutDown();
    TempDataRootTest::TearDown();
  }
  ScopedService<StoryService> noStory_;
};

// The level's definitions are read before the statistics: a ped model that
// named its record then finds it once the statistics are in.
TEST_F(PedStatsModelsTest, ADefinitionReadFirstFindsItsRecordOnceTheStatisticsAreIn) {
  Put("Config/Dat/PEDSTATS.DAT",
      WritePedStats({{"STAT_A", {{20, "50"}}}, {"STAT_B", {{20, "100"}}}}));
  CPedModelInfo* named = CModelInfo::AddPedModel(120, "nerd", true);
  CPedModelInfo* unnamed = CModelInfo::AddPedModel(121, "student", true);
  CPedModelInfo* unknown = CModelInfo::AddPedModel(122, "bully", true);
  ASSERT_TRUE(named && unnamed && unknown);
  named->pedStatsKey = ComputeNameHash("STAT_B");
  unknown->pedStatsKey = ComputeNameHash("STAT_NONE");
  CModelInfo::ms_pedRange.Include(120);
  CModelInfo::ms_pedRange.Include(122);
  LoadPedStats();
  // STAT_B is the second record, hence index 1. A model without a key and one whose key matches no
  // record both keep -1.
  ASSERT_EQ(named->pedStats, 1);
  EXPECT_EQ(PedStatsTable::Get(named->pedStats)->stats[20], 100);
  EXPECT_EQ(unnamed->pedStats, -1);
  EXPECT_EQ(unknown->pedStats, -1);
}

}  // namespace

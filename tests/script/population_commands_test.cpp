// The area scripts' population numbers: the override takes the total and up to twelve faction
// counts, the revert drops it, and neither fails on hostile arguments or without a manager.
#include "ai/population/population_info.h"
#include "ai/population/population_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"

namespace {

class PopulationCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    CPopulationManager::Initialise();
  }
  void TearDown() override {
    CPopulationManager::Shutdown();
    WorldCommandTest::TearDown();
  }
  static const CPopulationInfo* Active() {
    return CPopulationManager::SelectActiveRecord(CVector(0.0f, 0.0f, 0.0f));
  }
};

TEST_F(PopulationCommandsTest, TheOverrideTakesTheNumbersAndTheRevertDropsThem) {
  struct Case {
    const char* name;
    std::vector<ScriptArg> args;
    int32_t total, first, second, last;
  };
  const Case cases[] = {{"total and two factions", {6.0, 4.0, 2.0}, 6, 4, 2, 0},
                        {"all twelve",
                         {13.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 3.0},
                         13,
                         1,
                         1,
                         3},
                        {"negative counts taken as 0", {-5.0, -1.0, 2.0}, 0, 0, 2, 0},
                        {"nothing given", {}, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call(ScriptCmd_AreaOverridePopulation, c.args);
    ASSERT_TRUE(CPopulationManager::HasOverride());
    const CPopulationInfo* a = Active();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->total, c.total);
    EXPECT_EQ(a->CountOf(0), c.first);
    EXPECT_EQ(a->CountOf(1), c.second);
    EXPECT_EQ(a->CountOf(11), c.last);
    Call(ScriptCmd_AreaRevertToDefaultPopulation, {});
    EXPECT_FALSE(CPopulationManager::HasOverride());
  }
  CallHostile({ScriptCmd_AreaOverridePopulation, ScriptCmd_AreaRevertToDefaultPopulation});
  CPopulationManager::Shutdown();
  CallHostile({ScriptCmd_AreaOverridePopulation, ScriptCmd_AreaRevertToDefaultPopulation});
}

}  // namespace

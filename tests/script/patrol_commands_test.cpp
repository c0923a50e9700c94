// Patrol paths switched by area scripts: a path named by its PATH slot; a
// slot with no loaded path changes nothing.
#include "ai/paths/path_manager.h"
#include "ai/population/patrol_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"

namespace {

// Runs the area script commands for patrol paths against one real path and reads the effect back
// from the patrol manager. The set-up creates the path manager, then the patrol manager, then
// registers a named path and keeps its pool index, which the tests pass as the script's slot
// argument. Checks go through record 0, the one record a fresh patrol manager holds here. The
// tear-down shuts the patrol manager down before the path manager is deleted.
class PatrolCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    PathManager::Create();
    CPatrolPathManager::Initialise();
    path_ = new Path(-2);
    ASSERT_NE(path_, nullptr);
    path_->SetName("Hall");
    path_->patrolType = 6;
    CPatrolPathManager::AddPath(path_, -2);
    slot_ = PathManager::Get()->PathPool().GetIndex(path_);
  }
  void TearDown() override {
    CPatrolPathManager::Shutdown();
    PathManager::Delete();
    WorldCommandTest::TearDown();
  }
  static CPatrolPath* Record() { return CPatrolPathManager::GetRecord(0); }
  Path* path_ = nullptr;
  // Held as a double like the other numbers in the argument lists; -1 until the set-up has stored
  // the path's index.
  double slot_ = -1;
};

TEST_F(PatrolCommandsTest, InitTakesItsFourValuesAndEnablesThePatrol) {
  Call(ScriptCmd_AreaInitPatrolPath, {slot_, 4.0, 1.0, 0.0, false});
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->firstPeriodType, 4);
  EXPECT_EQ(Record()->lastPeriodType, 1);
  EXPECT_EQ(Record()->followMode, 0);
  EXPECT_EQ(Record()->visionCone, 0);
  EXPECT_EQ(Record()->disabled, 0);
  Call(ScriptCmd_AreaSetActivePatrolPathHours, {slot_, 22.0, 6.0});
  EXPECT_EQ(Record()->scheduleMode, 0);
  // The hours are kept as given and not put in order: 22 to 6 leaves the larger hour first.
  EXPECT_EQ(Record()->firstHour, 22);
  EXPECT_EQ(Record()->lastHour, 6);
}

TEST_F(PatrolCommandsTest, DisablingAnswersWhetherThePathExists) {
  Call(ScriptCmd_AreaEnablePatrolPath, {slot_});
  ASSERT_EQ(Call(ScriptCmd_AreaDisablePatrolPath, {-1.0}), 1);
  // Slot -1 names no path, so the one result is false and the path that does exist stays enabled.
  EXPECT_FALSE(Bool(1, 1));
  EXPECT_EQ(Record()->disabled, 0);
  ASSERT_EQ(Call(ScriptCmd_AreaDisablePatrolPath, {slot_}), 1);
  EXPECT_TRUE(Bool(1, 1));
  EXPECT_EQ(Record()->disabled, 1);
}

TEST_F(PatrolCommandsTest, TheSwitchesForAllAndClearingWithoutAScript) {
  Call(ScriptCmd_AreaPatrolPathShowVisionCones, {true});
  EXPECT_TRUE(CPatrolPathManager::ShowsVisionCones());
  Call(ScriptCmd_AreaDisableAllPatrolPaths, {});
  EXPECT_FALSE(CPatrolPathManager::IsEnabled());
  Call(ScriptCmd_AreaEnableAllPatrolPaths, {});
  EXPECT_TRUE(CPatrolPathManager::IsEnabled());
  // Switching the whole manager off and on again leaves the path's own flag at 0.
  EXPECT_EQ(Record()->disabled, 0);
  Call(ScriptCmd_AreaClearPatrolPaths, {});
  EXPECT_EQ(CPatrolPathManager::GetCount(), 0);
}

TEST_F(PatrolCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_AreaInitPatrolPath, ScriptCmd_AreaDisablePatrolPath,
               ScriptCmd_AreaEnablePatrolPath, ScriptCmd_AreaSetActivePatrolPathHours,
               ScriptCmd_AreaDisableAllPatrolPaths, ScriptCmd_AreaEnableAllPatrolPaths,
               ScriptCmd_AreaClearPatrolPaths, ScriptCmd_AreaPatrolPathShowVisionCones});
}

}  // namespace

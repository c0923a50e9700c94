// The demo's yard mission in a headless run: its script makes a student,
// sends it to the goal point, shows the objective and passes; the pass is
// saved to slot 0, and a later run with GAME_LOAD_SLOT=0 loads it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/demo_areas.h"
#include "app/demo_mission.h"
#include "app/demo_walk.h"
#include "platform/disk_file.h"
#include "platform/environment_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "shell_harness.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/log_lines.h"

namespace shelltest {
namespace {

class DemoMissionTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::remove_all(plat::SaveFolder());
    // As make run plays: the walk spawns the player and the civilians.
    EnableDemoWalk(true);
    EnableDemoAreaTransition(true);
  }
  void TearDown() override {
    plat::environment::Reset();
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    std::filesystem::remove_all(plat::SaveFolder());
    ShellTest::TearDown();
  }
  // The demo's mission passes within this many frames, its camera shot
  // included.
  static constexpr uint32_t kFrames = 260;
};

TEST_F(DemoMissionTest, TheMissionPassesAndIsSavedToSlotZero) {
  RunWinMain(kFrames);
  EXPECT_EQ(DemoMissionResult(), "pass:1/saved");
  EXPECT_GT(DemoMissionScriptFrames(), 0);
  EXPECT_TRUE(SaveFileExists(SaveSlotFileName(0).c_str()));
  EXPECT_FALSE(SaveFileExists(SaveSlotFileName(1).c_str()));
}

// A save folder that cannot be made is tried once for the pass, not again
// every frame after it.
TEST_F(DemoMissionTest, AnUnwritableSaveFolderIsTriedOncePerPass) {
  const std::string folder = plat::SaveFolder();
  const std::string blocker = folder + ".file";
  { std::ofstream(blocker) << "not a folder"; }
  plat::SetSaveFolder(blocker + "/saves");
  RunWinMain(kFrames);
  plat::SetSaveFolder(folder);
  std::filesystem::remove(blocker);
  EXPECT_EQ(DemoMissionResult(), "pass:1/-");
  int notSaved = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find("pass was not saved") != std::string::npos) ++notSaved;
  EXPECT_EQ(notSaved, 1);
}

TEST_F(DemoMissionTest, ASecondRunLoadsTheSavedPass) {
  RunWinMain(kFrames);
  ResetEverything();
  plat::environment::SetOverride("GAME_LOAD_SLOT", std::string("0"));
  // Too few frames for this run's own pass: the one counted is the slot's.
  RunWinMain(10);
  EXPECT_EQ(DemoMissionResult(), "pass:1/loaded");
}

// The loaded game's script puts the player back where the pass was saved: on
// the frame of the hand-over it stands within one frame's stride (16 units
// on the walk) of that place; unloaded it would stand 40 units off.
TEST_F(DemoMissionTest, ALoadedGameStartsWhereItWasSaved) {
  RunWinMain(kFrames);
  plat::DiskFile slot =
      plat::DiskFile::Open(plat::SaveFolder() + "/" + SaveSlotFileName(0), plat::FileAccess::kRead);
  float saved[2] = {};
  ASSERT_EQ(slot.ReadAt(saved, sizeof saved, 12 + 48), static_cast<int64_t>(sizeof saved));
  ASSERT_GT(std::hypot(saved[0], saved[1]), 20.0f) << "saved away from the start";
  ResetEverything();
  EnableDemoWalk(true);
  EnableDemoAreaTransition(true);
  plat::environment::SetOverride("GAME_LOAD_SLOT", std::string("0"));
  RunWinMain(2);
  const CVector at = GetDemoWalkPosition();
  EXPECT_LT(std::hypot(at.x - saved[0], at.y - saved[1]), 20.0f)
      << at.x << "," << at.y << " saved " << saved[0] << "," << saved[1];
}

TEST_F(DemoMissionTest, ABadOrMissingSlotLoadsNothing) {
  struct Case {
    const char* value;
    bool logged;
  };
  // Slot 3 was never saved; the others are no slot at all.
  for (const Case& c :
       {Case{"3", true}, Case{"6", true}, Case{"-1", true}, Case{"0x", true}, Case{"", false}}) {
    ResetEverything();
    plat::environment::SetOverride("GAME_LOAD_SLOT", std::string(c.value));
    RunWinMain(3);
    EXPECT_EQ(DemoMissionResult().find("/loaded"), std::string::npos) << c.value;
    EXPECT_EQ(LogMentions("GAME_LOAD_SLOT") || LogMentions("could not be loaded"), c.logged)
        << c.value;
  }
}

}  // namespace
}  // namespace shelltest

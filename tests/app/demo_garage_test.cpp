// The demo's garage row in a headless run as make run plays it: the script's garage opens on
// the player's bike, the bike is ridden out and back in and stored as the door shuts; the slot-0
// save holds its model, and a game loaded from that save brings the bike back out of the garage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/demo_areas.h"
#include "app/demo_garage.h"
#include "app/demo_mission.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "platform/disk_file.h"
#include "platform/environment_control.h"
#include "platform/paths.h"
#include "shell_harness.h"
#include "story/save/save_game_mgr.h"
#include "vehicles/garage_manager.h"
#include "world/models/model_info.h"

namespace shelltest {
namespace {

uint32_t LastFrameOf(void (*input)()) {
  const DemoPhaseRow* row = DemoPhaseOf(input);
  return row ? row->firstFrame + row->frames - 1 : 0;
}

// The two stored models of the slot file's "GarageSaveData" section, 1,284 bytes into the block
// the file holds.
bool ReadSlotGarage(int32_t* models) {
  plat::DiskFile slot =
      plat::DiskFile::Open(plat::SaveFolder() + "/" + SaveSlotFileName(0), plat::FileAccess::kRead);
  uint8_t section[40] = {};
  if (slot.ReadAt(section, sizeof section, 1284) != static_cast<int64_t>(sizeof section))
    return false;
  const uint32_t head[3] = {1, 40, 2};
  if (std::memcmp(section, head, sizeof head) != 0) return false;
  std::memcpy(models, section + 12, 2 * sizeof(int32_t));
  return true;
}

class DemoGarageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::remove_all(plat::SaveFolder());
    PlayAsMakeRun();
  }
  void TearDown() override {
    plat::environment::Reset();
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ShowTitleMenu(false);
    std::filesystem::remove_all(plat::SaveFolder());
    ShellTest::TearDown();
  }
  static void PlayAsMakeRun() {
    EnableDemoWalk(true);
    EnableDemoAreaTransition(true);
    ShowTitleMenu(true);
  }
};

// What the garage holds as a row ends; the game resets its garages when it shuts down.
struct GarageSeen {
  bool looked = false;
  int32_t count = 0, state = -1, model = -1;
  bool inStorage = false, saved = false;
  DemoGarageSummary summary;
};

GarageSeen LookAtGarage() {
  return {true,
          CGarageManager::s_count,
          CGarageManager::s_garages[0].state,
          CGarageManager::GetStoredModel(1),
          CGarageManager::s_stored[1].InStorage(),
          false,
          DemoGarageCounts()};
}

TEST_F(DemoGarageTest, TheBikeIsStoredSavedAndBroughtBackByALoadedGame) {
  const uint32_t garageEnd = LastFrameOf(StepDemoGarage);
  ASSERT_GT(garageEnd, 0u);
  GarageSeen fresh;
  SetHeadlessFrameObserver([&fresh, garageEnd](uint32_t frame) {
    if (frame != garageEnd) return;
    fresh = LookAtGarage();
    // As the lessons save slot 0 later in the run.
    fresh.saved = SaveDemoSlot0();
  });
  RunWinMain(garageEnd);
  SetHeadlessFrameObserver(nullptr);
  const int32_t bike = CModelInfo::GetModelIndexByName("bike");
  ASSERT_TRUE(fresh.looked);
  ASSERT_GE(bike, 0);
  EXPECT_EQ(fresh.count, 1) << "the script added the demo's garage";
  EXPECT_EQ(fresh.state, kGarageClosed);
  EXPECT_EQ(fresh.model, bike);
  EXPECT_TRUE(fresh.inStorage) << "the bike went back in as the door shut";
  EXPECT_TRUE(fresh.summary.stored);
  EXPECT_FALSE(fresh.summary.restored) << "nothing was loaded";
  ASSERT_TRUE(fresh.saved);
  int32_t models[2] = {0, 0};
  ASSERT_TRUE(ReadSlotGarage(models));
  EXPECT_EQ(models[0], -1);
  EXPECT_EQ(models[1], bike);

  // A game loaded from the slot finds the bike in storage before the row gives it one, and
  // the garage brings it out when the player walks up.
  ResetEverything();
  PlayAsMakeRun();
  plat::environment::SetOverride("GAME_LOAD_SLOT", std::string("0"));
  bool broughtOut = false;
  GarageSeen loaded;
  SetHeadlessFrameObserver([&](uint32_t frame) {
    if (DemoRowFrame(StepDemoGarage) >= 0 && CGarageManager::s_stored[1].vehicle) broughtOut = true;
    if (frame == garageEnd) loaded = LookAtGarage();
  });
  RunWinMain(garageEnd);
  SetHeadlessFrameObserver(nullptr);
  EXPECT_NE(DemoMissionResult().find("/loaded"), std::string::npos);
  ASSERT_TRUE(loaded.looked);
  EXPECT_TRUE(broughtOut);
  EXPECT_TRUE(loaded.summary.restored);
  EXPECT_TRUE(loaded.summary.stored);
  EXPECT_EQ(loaded.model, bike);
  EXPECT_TRUE(loaded.inStorage);
}

}  // namespace
}  // namespace shelltest

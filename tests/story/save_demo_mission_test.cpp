// The demo's mission table run to a pass through the mission manager, saved
// into slot 0 by the save manager and loaded back: the pass survives, and a
// slot saved under another mission table is refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/clock_control.h"
#include "platform/paths_control.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_state.h"
#include "story/missions/mission_slot.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/demo_act_trees.h"

namespace {

// Searches the demo trees by file name and copies out the bytes of the mission tree. If the name
// is absent the result is an empty vector, so a miss is not reported here.
std::vector<uint8_t> DemoMissionTree() {
  for (auto& [name, bytes] : DemoActTrees())
    if (name == "Missions.cat") return bytes;
  return {};
}

// Gives each test a fresh temporary save folder, the demo's mission table loaded, and a save
// manager that has already taken its first step. The managers keep static state, so SetUp and
// TearDown both reset it.
class SaveDemoMissionTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the real folder name.
    char tmpl[] = "/tmp/zgame_save_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    plat::SetSaveFolder(folder_);
    plat::clock::Reset();
    CFrameTimer::Initialise();
    ResetMissionMgrState();
    ResetGameClockState();
    ResetSaveGameMgrState();
    // The tree goes in before the mission manager is asked for "MissionBank", because the bank is
    // looked up by name in the loaded tree.
    ASSERT_NE(Load(DemoMissionTree()), nullptr);
    CMissionMgr::Load("MissionBank", nullptr);
    ASSERT_TRUE(CMissionMgr::IsLoaded());
    yard_ = CMissionMgr::FindMission(ComputeNameHash("Demo_Yard"));
    ASSERT_GE(yard_, 0);
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
  }
  void TearDown() override {
    ResetSaveGameMgrState();
    ResetMissionMgrState();
    plat::SetSaveFolder("");
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be removed does not stop the
    // rest of the teardown.
    std::filesystem::remove_all(folder_, ec);
    ActTreeTest::TearDown();
  }
  ScopedService<CameraService> camera_;
  // A mission's script loads whenever it has a path.
  struct LoadingScripts : ScriptService {
    bool LoadMissionScript(CMissionSlot*, const char* path) override { return path != nullptr; }
  } scripts_;
  // Declared after scripts_ because members are destroyed in reverse order: the guard ends before
  // the object it points to.
  ScopedService<ScriptService> scriptGuard_{&scripts_};
  ScopedService<HudService> hud_;
  ScopedService<RenderService> render_;

  // Updates the slot until one update leaves its state unchanged. The cap of 20 keeps a slot that
  // never rests from hanging the test, and reaching it is not reported, so callers assert the
  // state afterwards.
  static void Settle(CMissionSlot& s) {
    for (int i = 0; i < 20; ++i) {
      const int before = s.state;
      s.Update();
      if (s.state == before) return;
    }
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) CSaveGameMgr::Process();
  }

  std::string folder_;
  int yard_ = -1;
};

TEST_F(SaveDemoMissionTest, APassedDemoMissionSavesToSlotZeroAndLoadsBack) {
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(yard_, false);
  CMissionSlot& slot = *CMissionMgr::GetPrimarySlot();
  Settle(slot);
  ASSERT_EQ(slot.state, kSlotRunning);
  slot.Succeed(false, true);
  Settle(slot);
  ASSERT_EQ(slot.state, kSlotIdle);
  ASSERT_EQ(CMissionMgr::GetMissionStatus(yard_)->passes, 1);

  CSaveGameMgr::BeginSaveSelection();
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  Steps(3);
  ASSERT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveWritten);
  // File numbers start at one, so slot 0 is ZelkoFile1.
  ASSERT_TRUE(std::filesystem::exists(folder_ + "/ZelkoFile1"));

  // A new game: nothing passed.
  *CMissionMgr::GetMissionStatus(yard_) = CMissionStatus{};
  // The passed count is kept apart from the statuses, so wiping a status needs a recount before
  // the count drops to 0.
  CMissionMgr::RecountPassedMissions();
  ASSERT_EQ(CMissionMgr::GetPassedCount(), 0);

  CSaveGameMgr::SetState(kSaveStateChooseLoad);
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  Steps(2);
  ASSERT_EQ(CSaveGameMgr::GetState(), kSaveStateLoadDone);
  // The read is finished, but the block is handed over only once the clock has passed the
  // three-second delay.
  plat::clock::AdvanceMs(3001);
  CSaveGameMgr::Process();
  ASSERT_NE(CSaveGameMgr::GetSaveBlock(), nullptr);
  // The save manager just holds the block; distributing it is what writes the mission statuses
  // back.
  ASSERT_TRUE(DistributeSaveBlock(CSaveGameMgr::GetSaveBlock()));
  EXPECT_EQ(CMissionMgr::GetMissionStatus(yard_)->passes, 1);
  EXPECT_EQ(CMissionMgr::GetMissionStatus(yard_)->attempts, 1);
  EXPECT_EQ(CMissionMgr::GetPassedCount(), 1) << "recounted from the loaded statuses";
}

// A mission that took the player's control gives it back as it ends, passed
// or failed.
TEST_F(SaveDemoMissionTest, AMissionsEndGivesThePlayerControlBack) {
  ScopedProvider<PedService, PedProvider> peds;
  SetInterimPlayerExists(true);
  CPlayerPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  CPlayerSlot::Get().ped = player;
  CMissionMgr::UpdateAvailability(true);
  for (const bool pass : {true, false}) {
    CMissionMgr::StartMission(yard_, false);
    CMissionSlot& slot = *CMissionMgr::GetPrimarySlot();
    Settle(slot);
    ASSERT_EQ(slot.state, kSlotRunning) << pass;
    // Passing true takes control away: controlEnabled drops to 0. Without this step the check at
    // the end could pass on a flag that had not changed.
    CPlayerSlot::SetPlayerControl(true);
    ASSERT_EQ(player->controlEnabled, 0);
    if (pass)
      slot.Succeed(false, true);
    else
      slot.Fail(false, false, false, true, false, nullptr, false);
    Settle(slot);
    ASSERT_EQ(slot.state, kSlotIdle) << pass;
    EXPECT_EQ(player->controlEnabled, 1) << (pass ? "passed" : "failed");
  }
  // The slot's pointer is cleared before the interim player is withdrawn, so it does not outlive
  // the ped.
  CPlayerSlot::Get().ped = nullptr;
  SetInterimPlayerExists(false);
}

TEST_F(SaveDemoMissionTest, ASaveFromAnotherMissionTableIsRefused) {
  CSaveGameMgr::BeginSaveSelection();
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  Steps(3);
  ASSERT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveWritten);
  // The same folder under a table whose missions are named otherwise.
  ActTreeWriter w;
  ActMissionData other;
  other.name = "Other_Yard";
  other.script = "Scripts/Other_Yard.lua";
  const int record = w.AddTemplate("MissionData", MissionDataPatches(other));
  w.SetRoot(ActNodeSpec::Bank("OtherBank").Add(ActNodeSpec::Playable("Other_Yard").Plays(record)));
  ASSERT_NE(Load(w.Build()), nullptr);
  // Only the mission side is reset. The save manager and its folder carry on, so slot 0 still
  // holds the save made under the first table.
  ResetMissionMgrState();
  CMissionMgr::Load("OtherBank", nullptr);
  ASSERT_TRUE(CMissionMgr::IsLoaded());
  CSaveGameMgr::SetState(kSaveStateChooseLoad);
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  Steps(2);
  // The refusal comes in the read step, where a matching table would give kSaveStateLoadDone. No
  // block is kept, so there is nothing to distribute.
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError);
  EXPECT_EQ(CSaveGameMgr::GetSaveBlock(), nullptr);
}

}  // namespace

// Area transitions over a real world: the ground under the destination, the
// collision store's answer whether the destination is in memory, and the
// scene load with its pending trigger props. Only the player's and the area
// scripts' answers are the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"

#include "app/core/cd_stream.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "tools/lib/col_file_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/queries/col_file.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {

struct Placed {
  CVector at;
  int count = 0;
};
Placed g_placed;

struct PlacingPeds : PedService {
  void TeleportPlayer(const CVector& at, float) override {
    g_placed.at = at;
    ++g_placed.count;
  }
};
// The area's script is loaded: a move inside the area skips the fades.
struct LoadedScripts : ScriptService {
  bool AreaScriptLoaded(int32_t) override { return true; }
};

class AreaWorldTest : public WorldColTest {
 protected:
  PlacingPeds peds_;
  LoadedScripts scripts_;
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<ScriptService> scriptGuard_{&scripts_};
  ScopedService<CameraService> cameraGuard_;
  void SetUp() override {
    WorldColTest::SetUp();
    CdStreamShutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CColModel::InitialiseBuiltInModels();
    CColStore::Initialise();
    CIplStoreI::Initialise();
    CStreaming::Init();
    ResetAreaState();
    g_placed = Placed{};
    AreaTransitionManager::Reset();
  }
  void TearDown() override {
    ClearPendingTriggerProps();
    CIplStoreI::ResetState();
    CColStore::ResetState();
    CWorld::ShutDown();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CdStreamShutdown();
    ResetAreaState();
    ShutdownBuiltInColModels();
    WorldColTest::TearDown();
  }

  // A collision slot whose rectangle holds (0..20, 0..20), loaded.
  static void LoadCollisionRoundTheYard() {
    CModelInfo::AddSimpleModel(650, "yardwall");
    ColFileModel m;
    m.tag = kColTagCol3;
    m.versionA = 3;
    m.versionB = 3;
    m.name = "yardwall";
    m.bounds.Set(2, {0, 0, 1});
    m.boxMin = {-1, -1, 0};
    m.boxMax = {1, 1, 2};
    CColBox b;
    b.Set({-1, -1, 0}, {1, 1, 2}, 11, 0);
    m.boxes = {b};
    const std::vector<uint8_t> file = WriteColFile({m});
    const int32_t slot = CColStore::AddColSlot("yard");
    CColStore::IncludeRect(slot, CRect(0, 20, 20, 0));
    ASSERT_TRUE(CColStore::LoadCol(slot, file.data(), static_cast<uint32_t>(file.size())));
  }

  static void MoveInThisArea(const CVector& to) {
    AreaTransitionManager::RequestTransitionInCurrentArea(to);
    AreaTransitionManager::Update();
    ASSERT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  }
};

TEST_F(AreaWorldTest, ThePlayerIsPutOnTheGroundWithinAUnitBelowTheSpot) {
  // A floor whose top is at 0.25 under (30, 30); nothing under (60, 60).
  Building(BoxModel(40, CVector(-5, -5, -1), CVector(5, 5, 0.25f)), CVector(30, 30, 0));
  MoveInThisArea(CVector(30, 30, 1.0f));
  ASSERT_EQ(g_placed.count, 1);
  EXPECT_FLOAT_EQ(g_placed.at.z, 0.25f);
  // The floor lies more than a unit below: half a unit above the spot.
  MoveInThisArea(CVector(30, 30, 2.0f));
  EXPECT_FLOAT_EQ(g_placed.at.z, 2.5f);
  MoveInThisArea(CVector(60, 60, 1.0f));
  EXPECT_FLOAT_EQ(g_placed.at.z, 1.5f);
}

TEST_F(AreaWorldTest, AMoveInsideTheAreaLoadsNoSceneWhereCollisionIsInMemoryUnlessForced) {
  LoadCollisionRoundTheYard();
  ASSERT_TRUE(CColStore::IsCollisionLoadedAt(CVector(10, 10, 0)));
  MoveInThisArea(CVector(10, 10, 1));
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 0);
  MoveInThisArea(CVector(50, 50, 1));  // no collision there
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 1);
  AreaTransitionManager::SetForceLoad(true);
  MoveInThisArea(CVector(10, 10, 1));
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 2);
}

TEST_F(AreaWorldTest, TheAreaSceneLoadDropsTriggerPropsStillWaitingForTheirTrigger) {
  AddPendingTriggerProp(ComputeNameHash("_GONE_DOOR"), 3, false);
  ASSERT_EQ(GetPendingTriggerPropCount(), 1);
  AreaTransitionManager::LoadAreaScene(CVector(0, 0, 0));
  EXPECT_EQ(GetPendingTriggerPropCount(), 0);
  EXPECT_FALSE(AreaTransitionManager::IsWideStreaming());
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 1);
}

}  // namespace

namespace {

std::vector<std::string> g_started;

struct StartingScripts : ScriptService {
  void StartAreaScript(const char* name) override { g_started.push_back(name); }
};
// Black at once, and clear again at once.
struct BlackCamera : CameraService {
  bool ScreenBlack(bool& black) override {
    black = true;
    return true;
  }
};

class AreaMachineTest : public AreaWorldTest {
 protected:
  StartingScripts machineScripts_;
  BlackCamera machineCamera_;
  ScopedService<ScriptService> machineScriptGuard_{&machineScripts_};
  ScopedService<CameraService> machineCameraGuard_{&machineCamera_};
  void SetUp() override {
    AreaWorldTest::SetUp();
    g_started.clear();
    SetAreaScriptName(5, "Library");
  }
};

TEST_F(AreaMachineTest, TheTeleportWaitsForTheAreaScriptOnlyWhenAskedTo) {
  AreaTransitionManager::RequestTeleport(CVector(60, 60, 1), 0.5f, 5, true);
  EXPECT_TRUE(AreaTransitionManager::IsTransitionInProgress());
  AreaTransitionManager::Update();
  EXPECT_EQ(g_started, (std::vector<std::string>{"Library"}));
  EXPECT_EQ(AreaTransitionManager::GetTeleportState(), 2);
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetTeleportState(), 2);  // the script is not ready
  EXPECT_EQ(g_placed.count, 0);
  AreaTransitionManager::SignalAreaReady();
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetTeleportState(), 0);
  EXPECT_EQ(GetCurrentArea(), 5);
  EXPECT_EQ(g_placed.count, 1);
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 1);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  // Without the script: placed in the same frame, no script started.
  AreaTransitionManager::RequestTeleport(CVector(70, 70, 1), 0.0f, 0, false);
  AreaTransitionManager::Update();
  EXPECT_EQ(GetCurrentArea(), 0);
  EXPECT_EQ(g_placed.count, 2);
  EXPECT_EQ(g_started.size(), 1u);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
}

TEST_F(AreaMachineTest, StreamingThatNeverCatchesUpIsCutShortAfterTwentySeconds) {
  CFrameTimer::m_gameTimeMs = 1000;
  AreaTransitionManager::RequestTransition(CVector(60, 60, 1), 0.0f, 5, nullptr);
  AreaTransitionManager::Update();  // through the script swap to the ready wait
  AreaTransitionManager::SignalAreaReady();
  // The player's arrival asks for trees after the scene load that are never
  // read (there is no archive): the wait goes on.
  struct RequestingPeds : PedService {
    void TeleportPlayer(const CVector&, float) override {
      for (int32_t tree : {10, 11, 12})
        CStreaming::RequestModel(kStreamFirstActionTree + tree, STREAMFLAGS_MISSION);
    }
  } requesting;
  ScopedService<PedService> requestingGuard{&requesting};
  AreaTransitionManager::Update();
  ASSERT_EQ(AreaTransitionManager::GetDoorState(), 11);
  ASSERT_GT(CStreaming::GetRequestedCount(), 0);
  CFrameTimer::m_gameTimeMs = 1000 + AreaTransitionManager::kStreamingWaitMs;
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 11);  // the end time itself still waits
  CFrameTimer::m_gameTimeMs += 1;
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 0);
  EXPECT_EQ(GetCurrentArea(), 5);
  CFrameTimer::m_gameTimeMs = 0;
}

}  // namespace

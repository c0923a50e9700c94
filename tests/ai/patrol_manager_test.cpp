/*
 * Checks how patrol paths are staffed with peds. Adding a path with a patrol type gives it a
 * record; InitPath sets the record's window, follow mode and vision cone and makes it ready;
 * Update then creates a ped, or lets it go when the window closes. The fixture supplies a small
 * world for this: a player at the origin, one loaded student model and one school period lasting
 * all day. Most tests read the outcome from record 0, so the order in which paths are added
 * matters.
 */
#include "ai/population/patrol_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/path_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/population_manager.h"
#include "gameplay/game_clock.h"
#include "peds/civilian_ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/shell_service.h"
#include "story/schedule/school_period_schedule.h"
#include "tests/ai/ai_world_support.h"
#include "tools/lib/demo_paths.h"
#include "tools/lib/ped_pop_writer.h"
#include "world/models/ped_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// One answer for every sphere asked about. It starts as unseen, so peds may be created unless a
// test sets visible.
struct HiddenCamera : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return visible; }
  bool visible = false;
};

struct TestShell : ShellService {
  const char* AreaName(int32_t code) override { return code == 0 ? "MainMap" : nullptr; }
};

constexpr int32_t kStudentModel = 121;
constexpr int32_t kStudentFaction = 6;
constexpr int32_t kScriptOwner = 7;
const CVector kPlayerAt(0.0f, 0.0f, 1.0f);

class PatrolPathTest : public AiWorldTest {
 protected:
  // The data file, the model and its streaming state are in place before the population manager
  // starts, and the PathManager exists before the patrol manager does. Period type 2 falls inside
  // the 2-to-3 window the tests give their patrols.
  void SetUp() override {
    AiWorldTest::SetUp();
    Put("Config/Dat/PedPop.dat", WritePedPop(DemoPedPop()));
    CStreaming::ResetState();
    CStreaming::AddIdRange(0, 200);
    CPedModelInfo* info = CModelInfo::AddPedModel(kStudentModel, "student", true);
    ASSERT_NE(info, nullptr);
    // The same number as MakePath's default patrolType, which is what lets a patrol find this
    // model.
    info->faction = kStudentFaction;
    CModelInfo::ms_pedRange.Include(kStudentModel);
    // Marked as loaded by hand, so a ped can be made without any streaming taking place.
    CStreaming::GetInfo(kStudentModel)->loadState = STREAMSTATE_LOADED;
    CPopulationManager::Initialise();
    SetInterimPlayerExists(true);
    FindPlayerPed()->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y, kPlayerAt.z);
    PathManager::Create();
    CPatrolPathManager::Initialise();
    SetPeriodType(2);
  }
  void TearDown() override {
    // Patrol records point at paths, so they go before the PathManager does.
    CPatrolPathManager::Shutdown();
    PathManager::Delete();
    CPool* pool = CPools::GetPedPool();
    // Peds made by Update belong to no test, so they are swept out of the pool here. Free slots
    // give null and are passed over; the player is left for SetInterimPlayerExists below.
    for (int32_t slot = 0; pool && slot < pool->GetSize(); ++slot)
      if (auto* p = static_cast<CPed*>(pool->GetAt(slot)); p && !p->IsPlayer()) delete p;
    CPopulationManager::Shutdown();
    SetInterimPlayerExists(false);
    CStreaming::ResetState();
    // The model range and the schedule are statics and would otherwise carry over into the next
    // test.
    CModelInfo::ms_pedRange = {};
    CSchoolPeriodSchedule::Reset();
    CSchoolPeriodSchedule::s_count = 0;
    CSchoolPeriodSchedule::s_periods[0] = {};
    AiWorldTest::TearDown();
  }
  // The single period runs from 0:00 to 23:59, so the time of day has no say and only the type
  // decides whether a patrol is active.
  static void SetPeriodType(int32_t type) {
    CSchoolPeriodSchedule::s_periods[0] = {"PER_TEST", nullptr, nullptr, 0, 0, 23, 59, type};
    CSchoolPeriodSchedule::s_count = 1;
    CSchoolPeriodSchedule::s_current = 0;
  }
  // A square of four points round (x, y), 3 on a side, owned by `owner`.
  Path* MakePath(const char* name, uint8_t patrolType = kStudentFaction, float x = 20.0f,
                 float y = 0.0f, int32_t owner = kScriptOwner) {
    auto* path = new Path(owner);
    EXPECT_NE(path, nullptr);
    if (!path) return nullptr;
    path->SetName(name);
    path->patrolType = patrolType;
    // With the default x and y the corners run from (20, 0) to (23, 3), close enough to the player
    // for a ped to be made.
    const float corners[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    for (const auto& c : corners) {
      PathPoint p;
      p.position = CVector(x + c[0], y + c[1], 1.0f);
      path->AddPoint(p);
    }
    // Added only once the name, type and points are set; the name and the type decide whether the
    // path gets a record of its own.
    CPatrolPathManager::AddPath(path, owner);
    return path;
  }
  // Null means either that there is no record 0 or that it holds no ped. Tests that care which one
  // also check the count.
  static CPed* PatrolPed() {
    CPatrolPath* r = CPatrolPathManager::GetRecord(0);
    return r ? r->GetPed() : nullptr;
  }

  ScopedProvider<AIService, AIProvider> ai_;
  TestShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  HiddenCamera camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
};

// first, last and now are hours when byHours is set and period types otherwise.
struct ActiveCase {
  const char* name;
  bool byHours;
  int32_t first, last, now;
  bool active;
};

class PatrolWindows : public PatrolPathTest, public ::testing::WithParamInterface<ActiveCase> {};

// The window takes in its first value and leaves out its last. When first is above last it wraps:
// from 22 to 6, hour 5 is inside because 5 < 6, and hour 6 is out. Equal ends make an empty
// window, so 2 to 2 is inactive even in 2.
TEST_P(PatrolWindows, FollowTheirPeriodsOrHours) {
  const ActiveCase& c = GetParam();
  // A bare record outside the manager is enough, because IsActive needs only the window and the
  // clock or schedule.
  CPatrolPath r;
  if (c.byHours) {
    // Mode 0 selects the hours. The period cases leave the mode as constructed, so they also pin
    // down the default.
    r.scheduleMode = 0;
    r.firstHour = c.first, r.lastHour = c.last;
    CGameClock::SetTime(c.now, 0);
  } else {
    r.firstPeriodType = c.first, r.lastPeriodType = c.last;
    SetPeriodType(c.now);
  }
  EXPECT_EQ(r.IsActive(), c.active);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatrolWindows,
    ::testing::Values(ActiveCase{"period_2_to_3_in_2", false, 2, 3, 2, true},
                      ActiveCase{"period_2_to_3_in_3", false, 2, 3, 3, false},
                      ActiveCase{"period_2_to_3_in_1", false, 2, 3, 1, false},
                      ActiveCase{"periods_wrapping_3_to_1_in_0", false, 3, 1, 0, true},
                      ActiveCase{"periods_equal_never", false, 2, 2, 2, false},
                      ActiveCase{"hours_22_to_6_at_22", true, 22, 6, 22, true},
                      ActiveCase{"hours_22_to_6_at_5", true, 22, 6, 5, true},
                      ActiveCase{"hours_22_to_6_at_6", true, 22, 6, 6, false},
                      ActiveCase{"hours_22_to_6_at_noon", true, 22, 6, 12, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three paths leave one record. It starts disabled, which is why other tests call InitPath before
// they expect a ped.
TEST_F(PatrolPathTest, PathsOfOneNameShareARecordAndUnpatrolledPathsHaveNone) {
  MakePath("Hall");
  MakePath("Hall");
  MakePath("Quiet", CPatrolPathManager::kNoPatrolType);
  EXPECT_EQ(CPatrolPathManager::GetCount(), 1);
  const CPatrolPath* r = CPatrolPathManager::GetRecord(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->disabled, 1);
  EXPECT_EQ(r->blip, -1);
  EXPECT_EQ(r->followMode, 1);
  EXPECT_EQ(r->firstPeriodType, 2);
  EXPECT_EQ(r->lastPeriodType, 3);
}

// The owner's records lie on both sides of the one that stays, so removal has to cope with entries
// closing up as it goes; B ends up at index 0.
TEST_F(PatrolPathTest, AnOwnersRecordsGoWithItAndOthersStay) {
  MakePath("A", kStudentFaction, 20, 0, 1);
  MakePath("B", kStudentFaction, 20, 0, 2);
  MakePath("C", kStudentFaction, 20, 0, 1);
  CPatrolPathManager::RemovePathsOfOwner(1);
  ASSERT_EQ(CPatrolPathManager::GetCount(), 1);
  EXPECT_EQ(CPatrolPathManager::GetRecord(0)->owner, 2);
}

TEST_F(PatrolPathTest, AScriptsCleanUpTakesItsPatrolsAndProductionStopsForAll) {
  MakePath("A", kStudentFaction, 20, 0, 1);
  MakePath("B", kStudentFaction, 20, 0, 2);
  svc::AI().RemoveScriptAreaObjects(1);
  ASSERT_EQ(CPatrolPathManager::GetCount(), 1);
  EXPECT_EQ(CPatrolPathManager::GetRecord(0)->owner, 2);
  EXPECT_FALSE(svc::AI().PedProductionStopped());
  CPopulationManager::SetPedProductionStopped(true);
  EXPECT_TRUE(svc::AI().PedProductionStopped());
  // Enabled, in its period, near and unseen: only the production stop keeps this patrol without a
  // ped.
  CPatrolPathManager::InitPath(CPatrolPathManager::GetRecord(0)->GetPath(), 2, 3, 1, true);
  CPatrolPathManager::Update();
  EXPECT_EQ(PatrolPed(), nullptr);
  // The setting belongs to the class and not to this test, so it is put back here.
  CPopulationManager::SetPedProductionStopped(false);
}

TEST_F(PatrolPathTest, AnActivePathGetsOnePedFollowingItOutOfSight) {
  Path* path = MakePath("Hall");
  // Follow mode 0 differs from the record's default of 1, so the mode found in the ped's order
  // must have come from this call.
  CPatrolPathManager::InitPath(path, 2, 3, 0, true);
  CPatrolPathManager::Update();
  CPed* ped = PatrolPed();
  ASSERT_NE(ped, nullptr);
  EXPECT_EQ(ped->createdBy, kPedCreatedPathFollower);
  EXPECT_EQ(ped->modelIndex, kStudentModel);
  PedAI* ai = FindPedAI(ped);
  ASSERT_NE(ai, nullptr);
  const Objective* o = ai->queue.GetCurrentObjective();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->kind, kObjectiveFollowPath);
  const auto* follow = static_cast<const FollowPathObjective*>(o);
  EXPECT_EQ(follow->mode, 0);
  EXPECT_EQ(follow->pathIndex, PathManager::Get()->PathPool().GetIndex(path));
  EXPECT_EQ(CPatrolPathManager::CountPatrollingPeds(), 1);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 1) << "the record's vision cone";
  // One ped a path, however many frames.
  CPatrolPathManager::Update();
  EXPECT_EQ(PatrolPed(), ped);
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), 1);
}

TEST_F(PatrolPathTest, APatrolWithoutItsConeSeesAsAnyPed) {
  CPatrolPathManager::InitPath(MakePath("Hall"), 2, 3, 0, false);
  CPatrolPathManager::Update();
  CPed* ped = PatrolPed();
  ASSERT_NE(ped, nullptr);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 0);
}

TEST_F(PatrolPathTest, NobodyIsMadeWhereThePlayerCouldSeeOrTooFarAway) {
  camera_.visible = true;
  // 20 units away is in range, so for this path it is the camera alone that prevents a ped.
  CPatrolPathManager::InitPath(MakePath("Seen"), 2, 3, 1, true);
  CPatrolPathManager::InitPath(MakePath("Far", kStudentFaction, 200.0f), 2, 3, 1, true);
  CPatrolPathManager::Update();
  EXPECT_EQ(CPatrolPathManager::CountPatrollingPeds(), 0);
}

TEST_F(PatrolPathTest, DisablingTurnsThePedIntoAWandererUntilEnabledAgain) {
  Path* path = MakePath("Hall");
  CPatrolPathManager::InitPath(path, 2, 3, 1, true);
  CPatrolPathManager::Update();
  CPed* ped = PatrolPed();
  ASSERT_NE(ped, nullptr);
  // Taken while the ped still patrols: a patrolling ped already counts as ambient, so changing its
  // kind must not add a second count.
  const int32_t counted = CPopulationManager::CountAmbientPeds();
  ASSERT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 1);
  CPatrolPathManager::DisablePath(path);
  EXPECT_EQ(PatrolPed(), nullptr);
  EXPECT_EQ(ped->createdBy, kPedCreatedAmbient);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagHeightLimitedSight), 0) << "the patrol's mark goes";
  // The population counts it once, as before.
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), counted);
  PedAI* ai = FindPedAI(ped);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->queue.FindFollowPathObjective(), nullptr);
  const Objective* o = ai->queue.GetCurrentObjective();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, kObjectiveWander);
  // A disabled path gets no replacement, even though its period is still running.
  CPatrolPathManager::Update();
  EXPECT_EQ(PatrolPed(), nullptr);
  CPatrolPathManager::EnablePath(path);
  CPatrolPathManager::Update();
  EXPECT_NE(PatrolPed(), nullptr);
  // The released wanderer is not called back; the path gets a new ped.
  EXPECT_NE(PatrolPed(), ped);
}

TEST_F(PatrolPathTest, WhenItsPeriodEndsThePedIsReleasedOnceAndKeptWhileNear) {
  CPatrolPathManager::InitPath(MakePath("Hall"), 2, 3, 1, true);
  CPatrolPathManager::Update();
  CPed* ped = PatrolPed();
  ASSERT_NE(ped, nullptr);
  // Type 3 is the window's open end, so the patrol is over. Unlike DisablePath, this leaves the
  // ped in the record, marked as released, so that later Updates can remove it once it is far off
  // and unseen.
  SetPeriodType(3);
  CPatrolPathManager::Update();
  const CPatrolPath* r = CPatrolPathManager::GetRecord(0);
  EXPECT_EQ(r->released, 1);
  EXPECT_EQ(r->GetPed(), ped);
  EXPECT_EQ(ped->createdBy, kPedCreatedAmbient);
  EXPECT_EQ(CPatrolPathManager::CountPatrollingPeds(), 0);
  // Out of range and out of sight, it goes.
  ped->SetPositionXYZ(300.0f, 0.0f, 1.0f);
  CPatrolPathManager::Update();
  // The ped has been destroyed by now, so the checks go through the record and the count and leave
  // the old pointer alone.
  EXPECT_EQ(r->GetPed(), nullptr);
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), 0);
}

TEST_F(PatrolPathTest, AnUnloadedPathLeavesNoRecordPointingAtIt) {
  Path* path = MakePath("Hall");
  CPatrolPathManager::InitPath(path, 2, 3, 1, true);
  CPatrolPathManager::Update();
  ASSERT_NE(PatrolPed(), nullptr);
  // The record must go before the path is deleted. The last Update has no check after it: it only
  // has to run without touching the freed path.
  CPatrolPathManager::RemovePath(path);
  EXPECT_EQ(CPatrolPathManager::GetCount(), 0);
  delete path;
  CPatrolPathManager::Update();
}

}  // namespace

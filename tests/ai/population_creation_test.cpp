/*
 * Tests how the population manager makes, keeps and removes ambient peds, tidies distant objects
 * and serves traffic's requests for drivers and vehicle models. The base fixture writes demo
 * population and path files, marks two ped models as loaded and places the player north of a small
 * sidewalk loop; the later fixtures add a female model, world objects or vehicle models to that
 * setting. Camera, shell, traffic and world services are replaced by small stand-alone answers
 * that a test can change. The manager, pools, streaming and frame timer are global state, so
 * set-up and tear-down must run in their given order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/path_network.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_ally.h"
#include "ai/population/population_manager.h"
#include "peds/civilian_ped.h"
#include "platform/crand.h"
#include "services/shell_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "app/core/frame_timer.h"
#include "peds/player_ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "tests/ai/ai_world_support.h"
#include "tools/lib/demo_paths.h"
#include "tools/lib/grids_writer.h"
#include "tools/lib/ped_pop_writer.h"
#include "world/models/ped_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// The camera the population looks through: a fade state standing for the
// view mode, whether spheres are in its view and where it stands and looks.
struct TestCamera : CameraService {
  int32_t FadeState() override { return mode; }
  // One answer serves for the whole view, whatever sphere is asked about. A ped behind the camera
  // is therefore also reported visible, and just the direction from MainCameraFrame can tell it
  // apart.
  bool IsSphereVisible(const CVector&, float) override { return visible; }
  bool MainCameraFrame(CVector& position, CVector& left, CVector& ahead) override {
    position = at;
    // The view direction turned a quarter counterclockwise on the ground. Looking south, (0, -1),
    // gives left as (1, 0), which is east.
    left = CVector(-ahead_.y, ahead_.x, 0.0f);
    ahead = ahead_;
    return true;
  }
  // 0 is no fade, 1 fading in and 2 fading out, as the spot cases below use it.
  int32_t mode = 0;
  bool visible = true;
  CVector at;
  CVector ahead_{0.0f, -1.0f, 0.0f};
};

// The area names the population file is read by.
struct TestShell : ShellService {
  // Only the outdoor area, code 0, has a name here; any other code answers null.
  const char* AreaName(int32_t code) override { return code == 0 ? "MainMap" : nullptr; }
};

// Set-up gives this model faction 1 and the student model faction 6, the numbers that the faction
// counts and searches below ask for.
constexpr int32_t kNerdModel = 120;
constexpr int32_t kStudentModel = 121;
// North of the demo's sidewalk loop, looking south over it.
const CVector kPlayerAt(-30.0f, 52.0f, 0.0f);

class PopulationCreationTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    // The demo's file, with a spawn minimum out of view of 10.
    PedPopText t = DemoPedPop();
    // With 10 here a spot 12 away is too near when seen but far enough when unseen, which is what
    // the spot cases rely on.
    t.outdoor[4] = 10;
    Put("Config/Dat/PedPop.dat", WritePedPop(t));
    Put("CONFIG/GRIDS.dat", WriteGrids(DemoGrids()));
    CPathNetwork::Construct();
    CPathNetwork::LoadGrids("GRIDS.dat");
    CStreaming::ResetState();
    // The range has to cover every model id the fixtures use, 120 to 122 for peds and 150 to 152
    // for vehicles, because their load states are set through GetInfo.
    CStreaming::AddIdRange(0, 200);
    for (auto [model, faction] : {std::pair{kNerdModel, 1}, std::pair{kStudentModel, 6}}) {
      CPedModelInfo* info = CModelInfo::AddPedModel(model, faction == 1 ? "nerd" : "student", true);
      ASSERT_NE(info, nullptr);
      info->faction = faction;
      CModelInfo::ms_pedRange.Include(model);
      // Nothing is streamed in these tests. The load state is written by hand, so the manager
      // finds both models ready to use.
      CStreaming::GetInfo(model)->loadState = STREAMSTATE_LOADED;
    }
    // Runs after the files are written and the models registered. A fixture that adds a model
    // later, as the pairing one does, calls Reset afterwards.
    CPopulationManager::Initialise();
    SetInterimPlayerExists(true);
    FindPlayerPed()->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y, kPlayerAt.z);
    // The camera stands 5 north of the player and 2 up, at (-30, 57, 2). With the default
    // southward view, a spot 12 south of the player is ahead of it and a ped 30 north of the
    // player is 25 behind it.
    camera_.at = kPlayerAt + CVector(0.0f, 5.0f, 2.0f);
  }
  void TearDown() override {
    // The peds go first, while the manager, the player and the model data they may refer to are
    // still there; the global state is reset after them.
    ReleaseAll();
    CPopulationManager::Shutdown();
    SetInterimPlayerExists(false);
    CStreaming::ResetState();
    CModelInfo::ms_pedRange = {};
    CPathNetwork::Construct();
    AiWorldTest::TearDown();
  }
  // Every ped left in the pool goes; the test's own list is emptied too.
  void ReleaseAll() {
    // Tests make peds with plain new and seldom delete them, so the pool itself is walked to find
    // what is left. Empty slots give null and are passed over.
    CPool* pool = CPools::GetPedPool();
    for (int32_t slot = 0; pool && slot < pool->GetSize(); ++slot)
      if (auto* p = static_cast<CPed*>(pool->GetAt(slot))) delete p;
    peds_.clear();
  }
  // Makes an ambient ped without adding it to the world. Tests that need it found through the
  // world, such as the free space test, call CWorld::Add themselves.
  CPed* Ambient(const CVector& at, int32_t model = kNerdModel) {
    auto* p = new CCivilianPed(model, kPedCreatedAmbient, true);
    if (p) p->SetPositionXYZ(at.x, at.y, at.z);
    return p;
  }
  // The player from set-up is not part of this count: a test that makes 21 peds reads exactly 21.
  static int32_t LivePeds() { return CPools::GetPedPool()->GetNoOfUsedSpaces(); }

  ScopedProvider<AIService, AIProvider> ai_;
  TestShell shell_;
  // Declared after the service it registers, so it is destroyed first and the registration ends
  // while the service still exists. The camera pair below follows the same order.
  ScopedService<ShellService> shellGuard_{&shell_};
  TestCamera camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
};

// One question to IsSpotSuitable. The spot lies the given distance straight south of the player,
// so a distance of 12 is the point (-30, 40). With forRemoval set, the expected answer is whether
// a ped there is far enough away to go.
struct SpotCase {
  const char* name;
  int32_t mode;
  bool visible;
  float ahead;  // the camera's y direction: -1 looks at the spots, +1 away
  float distance;
  bool forRemoval;
  bool suitable;
};

class PopulationSpots : public PopulationCreationTest,
                        public ::testing::WithParamInterface<SpotCase> {};

TEST_P(PopulationSpots, FollowTheDistancesInAndOutOfView) {
  const SpotCase& c = GetParam();
  // The camera is set before the spot is asked about, since the answer depends on the fade state,
  // the visibility and the view direction together.
  camera_.mode = c.mode;
  camera_.visible = c.visible;
  camera_.ahead_ = CVector(0.0f, c.ahead, 0.0f);
  const CVector spot = kPlayerAt - CVector(0.0f, c.distance, 0.0f);
  EXPECT_EQ(CPopulationManager::IsSpotSuitable(spot, c.forRemoval, false, 0.0f), c.suitable);
}

// In view, spawning is accepted from 40 to 55, so 12 is refused and 50 accepted. Out of view the
// minimum is 10, so 12 is accepted, while 50 is already past the distance at which unseen peds are
// removed. The removal cases put the limit in view between 59 and 61. When fading out, 12 falls
// within 20, half of the minimum in view.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopulationSpots,
    ::testing::Values(
        SpotCase{"on_screen_inside_the_minimum_in_view", 0, true, -1, 12, false, false},
        SpotCase{"off_screen_past_the_minimum_out_of_view", 0, false, -1, 12, false, true},
        SpotCase{"behind_the_camera_counts_as_out_of_view", 0, true, 1, 12, false, true},
        SpotCase{"in_view_between_the_limits", 0, true, -1, 50, false, true},
        SpotCase{"out_of_view_past_its_cull", 0, false, -1, 50, false, false},
        SpotCase{"fading_refuses_past_the_cull_out_of_view", 1, true, -1, 50, false, false},
        SpotCase{"fading_in_accepts_near", 1, true, -1, 12, false, true},
        SpotCase{"fading_out_refuses_within_half_the_minimum", 2, true, -1, 12, false, false},
        SpotCase{"removal_in_view_past_the_cull", 0, true, -1, 61, true, true},
        SpotCase{"removal_in_view_before_the_cull", 0, true, -1, 59, true, false},
        SpotCase{"removal_out_of_view_past_its_cull", 0, false, -1, 46, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopulationCreationTest, NineteenPedsLeaveNoRoomWhateverTheTotal) {
  CPopulationManager::SelectActiveRecord(kPlayerAt);
  EXPECT_TRUE(CPopulationManager::HasRoomForMorePeds());
  // Mission peds count against the limit as ambient ones do. After 18 there is still room, and the
  // next one, the nineteenth, closes it.
  for (int32_t i = 0; i < 18; ++i) ASSERT_NE(new CPed(-1, kPedCreatedMission), nullptr);
  EXPECT_TRUE(CPopulationManager::HasRoomForMorePeds());
  ASSERT_NE(new CPed(-1, kPedCreatedMission), nullptr);
  EXPECT_FALSE(CPopulationManager::HasRoomForMorePeds());
}

TEST_F(PopulationCreationTest, AFullPoolWithNothingToCullStopsTheUpdate) {
  // All 21 are mission peds, which culling must leave alone. The update therefore finds no slot to
  // free, ends with status -7 and leaves the count at 21.
  for (int32_t i = 0; i < 21; ++i) ASSERT_NE(new CPed(-1, kPedCreatedMission), nullptr);
  CPopulationManager::Update(true);
  EXPECT_EQ(CPopulationManager::LastStatus(), -7);
  EXPECT_EQ(CPopulationManager::CreatedCount(), 0);
  EXPECT_EQ(LivePeds(), 21);
}

TEST_F(PopulationCreationTest, OffTheWalkableMeshNobodyIsMade) {
  // Update asks that a spot lie on the walkable mesh, and the fixture loads paths but no mesh.
  // Every attempt fails with -1, however often it is repeated.
  for (int32_t i = 0; i < 10; ++i) CPopulationManager::Update(true);
  EXPECT_EQ(CPopulationManager::LastStatus(), -1);
  EXPECT_EQ(CPopulationManager::CreatedCount(), 0);
}

TEST_F(PopulationCreationTest, StoppedProductionMakesNobody) {
  CPopulationManager::SetPedProductionStopped(true);
  for (int32_t i = 0; i < 10; ++i) CPopulationManager::Update(true);
  EXPECT_EQ(CPopulationManager::LastStatus(), 0);
  EXPECT_EQ(CPopulationManager::CreatedCount(), 0);
}

TEST_F(PopulationCreationTest, ASceneLoadChoosesAModelWantedRoundThePlayer) {
  // Without a player nothing is prepared.
  SetInterimPlayerExists(false);
  // A record is active before the scene load is prepared, so the missing player is the one reason
  // that no model is chosen.
  ASSERT_NE(CPopulationManager::SelectActiveRecord(kPlayerAt), nullptr);
  CPopulationManager::PrepareForSceneLoad();
  EXPECT_EQ(CPopulationManager::ChosenModel(), -1);
  SetInterimPlayerExists(true);
  // The place given in set-up belonged to the player that was just taken away, so it is set again;
  // the choice of model is made round this position.
  FindPlayerPed()->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y, kPlayerAt.z);
  CPopulationManager::PrepareForSceneLoad();
  const int32_t chosen = CPopulationManager::ChosenModel();
  // The demo record wants both factions, so either model is a right answer.
  EXPECT_TRUE(chosen == kNerdModel || chosen == kStudentModel) << chosen;
  EXPECT_EQ(CPopulationManager::LastStatus(), 0);
}

// What a scene load asks of the traffic and the car generators.
struct TrafficAsks : VehicleService {
  // Keeps each time it is given rather than the last one, so the test can also tell that the hold
  // was asked for exactly once.
  void DelayTrafficStart(uint32_t until) override { delays.push_back(until); }
  void RequestGeneratorModel() override { ++modelRequests; }
  std::vector<uint32_t> delays;
  int32_t modelRequests = 0;
};

struct AreaOnly : WorldService {
  int32_t CurrentArea() override { return area; }
  int32_t area = 0;
};

TEST_F(PopulationCreationTest, ASceneLoadHoldsTrafficBackAndStreamsTheGeneratorsBikeOutdoors) {
  struct Case {
    int32_t area;
    int32_t requests;
  };
  // Area 0 is outdoors and asks for the generator's model once; areas 5 and 2 ask for none. The
  // traffic hold applies to all three.
  for (const Case c : {Case{0, 1}, Case{5, 0}, Case{2, 0}}) {
    TrafficAsks traffic;
    AreaOnly world;
    world.area = c.area;
    // The services are made anew for each case, so the counts start from zero, and the guards end
    // before the services they point to.
    ScopedService<VehicleService> vehicles{&traffic};
    ScopedService<WorldService> worldGuard{&world};
    FindPlayerPed()->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y, kPlayerAt.z);
    CFrameTimer::m_gameTimeMs = 7000;
    CPopulationManager::PrepareForSceneLoad();
    ASSERT_EQ(traffic.delays.size(), 1u) << c.area;
    // Traffic is held for 20000 ms from the current game time: 7000 + 20000 = 27000.
    EXPECT_EQ(traffic.delays[0], 27000u) << c.area;
    EXPECT_EQ(traffic.modelRequests, c.requests) << c.area;
  }
}

TEST_F(PopulationCreationTest, AmbientPedsAppearOnTheLoopAndFadeIn) {
  // The frame's steps, with no walkable mesh asked of the spots.
  for (int32_t i = 0; i < 40; ++i) {
    CVector p;
    // Fills p with the position that the three steps after it work from, so it has to come first.
    // The node cache is refreshed before a ped is tried, as peds are made at its nodes.
    CPopulationManager::UpdateRecordAndDistances(p);
    CPopulationManager::PedRemovalPass(p);
    CPopulationManager::RefreshSpawnNodeCache(p);
    CPopulationManager::TryCreateAmbientPed(false);
  }
  // The record asks for six: three nerds and three students.
  EXPECT_EQ(CPopulationManager::CreatedCount(), 6);
  EXPECT_EQ(CPopulationManager::CountAmbientPeds(), 6);
  EXPECT_EQ(CPopulationManager::GetFactionCount(1), 3);
  EXPECT_EQ(CPopulationManager::GetFactionCount(6), 3);
  EXPECT_GT(CPopulationManager::SpawnNodeCount(), 0);
  CPool* pool = CPools::GetPedPool();
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    const auto* p = static_cast<const CPed*>(pool->GetAt(slot));
    if (!p) continue;
    const CVector at = p->GetPosition();
    // On a link of the loop round (-30, 10), 40 to 55 from the player.
    EXPECT_GE(at.x, -40.01f);
    EXPECT_LE(at.x, -19.99f);
    EXPECT_GE(at.y, -0.01f);
    EXPECT_LE(at.y, 20.01f);
    const float d = std::hypot(at.x - kPlayerAt.x, at.y - kPlayerAt.y);
    // Part of the loop is too near to be used. Its north side, y = 20, is 32 from the player at
    // the middle, while the south corners are hypot(10, 52), about 53, away. On the east and west
    // sides the limit of 40 is met at about y = 13.3 and below.
    EXPECT_GE(d, 40.0f);
    EXPECT_LE(d, 55.0f);
    EXPECT_TRUE(p->IsAmbient());
    EXPECT_NE(p->wanderResumeNode, nullptr);
    // The removal pass has raised it by 16 a frame since it came with alpha 1.
    EXPECT_GT(p->alpha, 1);
  }
}

TEST_F(PopulationCreationTest, AFarPedInViewFadesOutAndOffScreenGoesAtOnce) {
  CPed* seen = Ambient(kPlayerAt - CVector(0.0f, 70.0f, 0.0f));
  ASSERT_NE(seen, nullptr);
  // At 70 the ped is past the removal distance in view, but it is on screen, so the pass only
  // starts its fade. The next pass deletes it once alpha is 0, and the pointer must not be used
  // after that.
  CPopulationManager::PedRemovalPass(kPlayerAt);
  EXPECT_EQ(seen->fadingOut, 1);
  EXPECT_EQ(LivePeds(), 1);
  seen->alpha = 0;
  CPopulationManager::PedRemovalPass(kPlayerAt);
  EXPECT_EQ(LivePeds(), 0);
  camera_.visible = false;
  // 50 would be kept in view but is past the shorter distance for unseen peds. With nobody to see
  // it vanish, the ped is deleted in a single pass without a fade.
  ASSERT_NE(Ambient(kPlayerAt - CVector(0.0f, 50.0f, 0.0f)), nullptr);
  CPopulationManager::PedRemovalPass(kPlayerAt);
  EXPECT_EQ(LivePeds(), 0);
  EXPECT_EQ(CPopulationManager::RemovedCount(), 2);
}

TEST_F(PopulationCreationTest, NothingFadesOrGoesWhileTheCameraFades) {
  camera_.mode = 1;
  CPed* far = Ambient(kPlayerAt - CVector(0.0f, 70.0f, 0.0f));
  ASSERT_NE(far, nullptr);
  // A value between clear and opaque shows a change either way: the pass must neither raise it nor
  // start the fade, though at 70 the ped would otherwise be due to go.
  far->alpha = 40;
  CPopulationManager::PedRemovalPass(kPlayerAt);
  EXPECT_EQ(far->fadingOut, 0);
  EXPECT_EQ(far->alpha, 40);
  EXPECT_EQ(LivePeds(), 1);
}

TEST_F(PopulationCreationTest, ANearPedIsOpaqueAtOnceAndMissionPedsStay) {
  CPed* near = Ambient(kPlayerAt - CVector(0.0f, 5.0f, 0.0f));
  ASSERT_NE(near, nullptr);
  near->alpha = 1;
  auto* mission = new CCivilianPed(kNerdModel, kPedCreatedMission, true);
  ASSERT_NE(mission, nullptr);
  // At 90 an ambient ped would be fading out; the mission ped is not touched.
  mission->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y - 90.0f, 0.0f);
  CPopulationManager::PedRemovalPass(kPlayerAt);
  EXPECT_EQ(near->alpha, 255);
  EXPECT_EQ(mission->fadingOut, 0);
  EXPECT_EQ(LivePeds(), 2);
}

// A mission setting up clears the ambient peds within the radius of the
// origin, flat distance; mission peds and those farther out stay.
TEST_F(PopulationCreationTest, AMissionClearsAmbientPedsWithinTheRadiusOfTheOrigin) {
  // Flat distance is hypot(30, 40) = 50, exactly the radius, so the limit itself is included and
  // the height of 90 does not count. The ped below, at 40.5, is about 50.4 away and stays.
  CPed* in = Ambient(CVector(30.0f, 40.0f, 90.0f));
  CPed* out = Ambient(CVector(30.0f, 40.5f, 0.0f));
  auto* mission = new CCivilianPed(kNerdModel, kPedCreatedMission, true);
  ASSERT_TRUE(in && out && mission);
  mission->SetPositionXYZ(1.0f, 0.0f, 0.0f);
  svc::AI().RemoveAmbientPeds(50.0f);
  EXPECT_EQ(LivePeds(), 2);
  CPool* pool = CPools::GetPedPool();
  EXPECT_EQ(pool->GetAt(pool->GetIndex(out)), out);
  EXPECT_EQ(pool->GetAt(pool->GetIndex(mission)), mission);
}

TEST_F(PopulationCreationTest, CullingWithoutForceTakesOnlyAPedBehindTheCamera) {
  // The camera looks south from north of the player.
  ASSERT_NE(Ambient(kPlayerAt - CVector(0.0f, 30.0f, 0.0f)), nullptr);
  // The ped is in front of the camera, and without force it must not vanish from there. The forced
  // call further down does take it, and with no ped left even force returns false.
  EXPECT_FALSE(CPopulationManager::CullOnePed(false));
  EXPECT_EQ(LivePeds(), 1);
  CPed* behind = Ambient(kPlayerAt + CVector(0.0f, 30.0f, 0.0f));
  ASSERT_NE(behind, nullptr);
  EXPECT_TRUE(CPopulationManager::CullOnePed(false));
  EXPECT_EQ(LivePeds(), 1);
  EXPECT_TRUE(CPopulationManager::CullOnePed(true));
  EXPECT_EQ(LivePeds(), 0);
  EXPECT_FALSE(CPopulationManager::CullOnePed(true));
}

TEST_F(PopulationCreationTest, TheNearestSpaceTestSeesPedsButNotTheIgnoredOne) {
  const CVector spot(-30.0f, 0.0f, 0.0f);
  EXPECT_TRUE(CPopulationManager::IsSpaceFree(spot, nullptr));
  CPed* p = Ambient(spot);
  ASSERT_NE(p, nullptr);
  // The space test finds peds through the world, so the ped has to be added before it can block
  // the spot.
  CWorld::Add(p);
  EXPECT_FALSE(CPopulationManager::IsSpaceFree(spot, nullptr));
  EXPECT_TRUE(CPopulationManager::IsSpaceFree(spot, p));
}

TEST_F(PopulationCreationTest, FindRandomPedNeverReturnsTheAskerAndKeepsToTheRange) {
  CPed* asker = Ambient(CVector(0.0f, 0.0f, 0.0f));
  CPed* near = Ambient(CVector(30.0f, 0.0f, 0.0f));
  CPed* far = Ambient(CVector(60.0f, 0.0f, 0.0f), kStudentModel);
  ASSERT_TRUE(asker && near && far);
  // The asker is itself of faction 1 and at distance 0, so it would fit if it were not left out.
  // The student at 60 is beyond the range of 50, and a range of 0 sets no limit, which is how the
  // third call finds it.
  EXPECT_EQ(CPopulationManager::FindRandomPed(1, -1, -1, asker, 50.0f, true), near);
  EXPECT_EQ(CPopulationManager::FindRandomPed(6, -1, -1, asker, 50.0f, true), nullptr);
  EXPECT_EQ(CPopulationManager::FindRandomPed(6, -1, -1, nullptr, 0.0f, true), far);
  EXPECT_EQ(CPopulationManager::FindRandomPed(-1, 2, -1, nullptr, 0.0f, true), nullptr);
}

}  // namespace

namespace {

class PopulationTidyingTest : public PopulationCreationTest {
 protected:
  // Every 32nd of the pools, as 32 frames see them.
  static void AllSlices(void (*pass)(const CVector&)) {
    // A pass handles one slice of the pool, picked by the frame counter. Counting from 0 to 31
    // visits every slot once; a single call would miss most of them.
    for (uint32_t k = 0; k < 32; ++k) {
      CFrameTimer::m_frameCounter = k;
      pass(kPlayerAt);
    }
  }
  static int32_t Used(CPool* pool) { return pool->GetNoOfUsedSpaces(); }
  CObject* Object(const CVector& at, uint8_t kind) {
    auto* o = new CObject(kWallModel, false);
    if (!o) return nullptr;
    o->SetPositionXYZ(at.x, at.y, at.z);
    // Records the present place as the spawn place, so the object counts as not having been moved.
    o->spawnMatrix = o->GetMatrix();
    o->creatorKind = kind;
    CWorld::Add(o);
    return o;
  }
};

TEST_F(PopulationTidyingTest, FarWorldObjectsSleepUnlessSomeoneStandsThere) {
  const CVector far = kPlayerAt + CVector(100.0f, 0.0f, 0.0f);
  const CVector farther = kPlayerAt + CVector(0.0f, 120.0f, 0.0f);
  ASSERT_NE(Object(far, kObjectCreatorWorld), nullptr);
  ASSERT_NE(Object(farther, kObjectCreatorWorld), nullptr);
  ASSERT_NE(Object(far + CVector(0.0f, 30.0f, 0.0f), kObjectCreatorOther), nullptr);
  // The ped shares the spot of the object 120 north and keeps it awake. Of the three objects just
  // the world one 100 east becomes a dummy; the third is farther than that but of another creator
  // kind. That leaves two objects and one dummy.
  CPed* stands = Ambient(farther);
  ASSERT_NE(stands, nullptr);
  CWorld::Add(stands);
  AllSlices(CPopulationManager::ObjectPass);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 2);
  EXPECT_EQ(Used(CPools::GetDummyPool()), 1);
}

TEST_F(PopulationTidyingTest, FarTemporaryObjectsGoAndNearOnesStay) {
  ASSERT_NE(Object(kPlayerAt + CVector(70.0f, 0.0f, 0.0f), kObjectCreatorTemporary), nullptr);
  ASSERT_NE(Object(kPlayerAt + CVector(20.0f, 0.0f, 0.0f), kObjectCreatorTemporary), nullptr);
  AllSlices(CPopulationManager::ObjectPass);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 1);
  // A temporary object is deleted outright, where a world object would leave a dummy behind to
  // wake later.
  EXPECT_EQ(Used(CPools::GetDummyPool()), 0);
}

TEST_F(PopulationTidyingTest, NearDummiesOfTheAreaWake) {
  auto* near = new CDummyObject;
  auto* other = new CDummyObject;
  ASSERT_TRUE(near && other);
  near->SetModelIndexNoCreate(kWallModel);
  other->SetModelIndexNoCreate(kWallModel);
  near->SetPositionXYZ(kPlayerAt.x + 10.0f, kPlayerAt.y, 0.0f);
  other->SetPositionXYZ(kPlayerAt.x - 10.0f, kPlayerAt.y, 0.0f);
  // Both dummies are 10 from the player, so the area code is the one difference that matters: this
  // one stays asleep.
  other->areaCode = 14;
  CWorld::Add(near);
  CWorld::Add(other);
  AllSlices(CPopulationManager::DummyPass);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 1);
  EXPECT_EQ(Used(CPools::GetDummyPool()), 1);
  // Unlike the passes, this takes no account of distance: the object woken 10 from the player goes
  // back to being a dummy.
  CPopulationManager::ConvertAllObjectsToDummies();
  EXPECT_EQ(Used(CPools::GetObjectPool()), 0);
  EXPECT_EQ(Used(CPools::GetDummyPool()), 2);
}

}  // namespace

namespace {

TEST_F(PopulationCreationTest, AKillOfThePlayersStaysNearAndAnAttackerOnThePlayerStays) {
  CPed* dead = Ambient(kPlayerAt - CVector(0.0f, 30.0f, 0.0f));
  ASSERT_NE(dead, nullptr);
  dead->isDead = 1;
  EXPECT_FALSE(CPopulationManager::IsExemptFromRemoval(dead));
  // Being dead does not keep a ped; being killed by the player does. Fast culling, switched on
  // next, overrides even that.
  dead->lastAttacker.Set(FindPlayerPed());
  EXPECT_TRUE(CPopulationManager::IsExemptFromRemoval(dead));
  CPopulationManager::SetFastCulling(true);
  EXPECT_FALSE(CPopulationManager::IsExemptFromRemoval(dead));
  CPopulationManager::SetFastCulling(false);

  CPed* attacker = Ambient(kPlayerAt - CVector(0.0f, 50.0f, 0.0f));
  ASSERT_NE(attacker, nullptr);
  EXPECT_FALSE(CPopulationManager::IsExemptFromRemoval(attacker));
  PedAI* ai = GetPedAI(attacker);
  ASSERT_NE(ai, nullptr);
  ai->queue.AddObjectiveAtFront(new AttackPedObjective(attacker, FindPlayerPed(), 1));
  // Within the spawn maximum in view (55) of the player.
  EXPECT_TRUE(CPopulationManager::IsExemptFromRemoval(attacker));
  // The attack objective is still in the queue, but at 80 the ped is beyond 55 and can be removed
  // like any other.
  attacker->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y - 80.0f, 0.0f);
  EXPECT_FALSE(CPopulationManager::IsExemptFromRemoval(attacker));
}

// A female nerd stands 30 south of the player; male nerds are made beside
// her with each seed in turn.
class PopulationPairingTest : public PopulationCreationTest {
 protected:
  void SetUp() override {
    PopulationCreationTest::SetUp();
    CPedModelInfo* female = CModelInfo::AddPedModel(kFemaleNerd, "girl", true);
    ASSERT_NE(female, nullptr);
    female->faction = 1;
    female->sexFlag = 1;
    CModelInfo::ms_pedRange.Include(kFemaleNerd);
    CStreaming::GetInfo(kFemaleNerd)->loadState = STREAMSTATE_LOADED;
    // The base set-up initialised the manager before this model existed, so it is reset now that
    // the female is registered and loaded.
    CPopulationManager::Reset();
  }
  // How many of the seeds paired the new ped with `partner`.
  int32_t Pairings(CPed* partner) {
    int32_t pairs = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      plat::CSRand(seed);
      CPed* ped = CPopulationManager::CreateAmbientPed(
          kNerdModel, partner->GetPosition() + CVector(8.0f, 0.0f, 0.0f), kPedCreatedAmbient,
          nullptr);
      if (!ped) continue;
      const CPedAllyInfo* allies = FindPedAllyInfo(ped);
      if (allies && allies->Ally() == partner) {
        ++pairs;
        // Both are marked as a pair; the partner's mark goes as it is let go.
        const CPedAllyInfo* theirs = FindPedAllyInfo(partner);
        EXPECT_TRUE(allies->sociallyPaired && theirs && theirs->sociallyPaired);
      }
      delete ped;
      if (const CPedAllyInfo* theirs = FindPedAllyInfo(partner))
        EXPECT_FALSE(theirs->sociallyPaired) << "the pair's leader is gone";
    }
    return pairs;
  }
  CPed* Partner(uint8_t createdBy) {
    auto* p = new CCivilianPed(kFemaleNerd, createdBy, true);
    if (!p) return nullptr;
    p->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y - 30.0f, 0.0f);
    p->SetOrientation(0.0f, 0.0f, 0.0f);
    CWorld::Add(p);
    return p;
  }
  static constexpr int32_t kFemaleNerd = 122;
};

TEST_F(PopulationPairingTest, AboutOneInFourWalksBesideAnAmbientPartner) {
  CPed* partner = Partner(kPedCreatedAmbient);
  ASSERT_NE(partner, nullptr);
  const int32_t pairs = Pairings(partner);
  // One in four of 40 seeds would be about 10. The bounds accept 3 to 24, wide enough not to
  // depend on the exact random sequence.
  EXPECT_GT(pairs, 2);
  EXPECT_LT(pairs, 25);
}

TEST_F(PopulationPairingTest, OnlyWithAPartnerOfTheModelsPedGroup) {
  CPed* partner = Partner(kPedCreatedAmbient);
  ASSERT_NE(partner, nullptr);
  auto* nerd = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(kNerdModel));
  auto* female = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(kFemaleNerd));
  // Different groups must give no pair for any seed. Giving both the value 1 afterwards, with the
  // same partner and seeds, shows that the group alone had prevented it.
  nerd->bodySize = 1;
  female->bodySize = 3;
  EXPECT_EQ(Pairings(partner), 0);
  female->bodySize = 1;
  EXPECT_GT(Pairings(partner), 2);
  nerd->bodySize = female->bodySize = -1;
}

TEST_F(PopulationPairingTest, NeverWithAMissionPedOrOneThatHasALeader) {
  CPed* mission = Partner(kPedCreatedMission);
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(Pairings(mission), 0);
  // Partner puts every ped at the same spot, (-30, 22), so the first one is removed before the
  // second is made.
  delete mission;
  CPed* led = Partner(kPedCreatedAmbient);
  CPed* leader = Ambient(kPlayerAt - CVector(0.0f, 20.0f, 0.0f), kStudentModel);
  ASSERT_TRUE(led && leader);
  // The partner is now an ambient ped that follows someone else, which is enough to rule it out
  // for all 40 seeds.
  ASSERT_TRUE(GetPedAllyInfo(leader)->RecruitAlly(led, true));
  EXPECT_EQ(Pairings(led), 0);
}

}  // namespace

namespace {

// Ambient traffic's questions of the population.
class TrafficDriversTest : public PopulationCreationTest {
 protected:
  static constexpr int32_t kCar = 150, kPoliceCar = 151, kBikeCop = 152;
  void SetUp() override {
    PopulationCreationTest::SetUp();
    ASSERT_NE(CModelInfo::AddVehicleModel(kCar, "domestic", true), nullptr);
    ASSERT_NE(CModelInfo::AddVehicleModel(kPoliceCar, "policecar", true), nullptr);
    ASSERT_NE(CModelInfo::AddVehicleModel(kBikeCop, "bikecop", false), nullptr);
  }
  static void Loaded(int32_t model) { CStreaming::GetInfo(model)->loadState = STREAMSTATE_LOADED; }
};

TEST_F(TrafficDriversTest, TheVehicleModelComesBackOnceItHasStreamedIn) {
  // The model is not loaded yet, so the request is remembered in a single slot and -1 returned.
  // Asking again with -1 polls that slot without naming a new model.
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kCar), -1);
  // Another model waits while the first has failed no more than twice.
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(-1), -1);
  Loaded(kCar);
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(-1), kCar);
  // The slot is empty again: a request of none gets none.
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(-1), -1);
}

TEST_F(TrafficDriversTest, PoliceModelsTakeTheSlotAndAFailingModelGivesItUp) {
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kCar), -1);
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kPoliceCar), -1);
  // The car is ready from here on, yet the police car holds the slot, so the next two requests
  // still get -1. Failures count from the police car's own request: that is the first, the bike
  // cop's the second and the car's the third.
  Loaded(kCar);
  // The bike cop does not take the slot from the police car, nor the car.
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kBikeCop), -1);
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kCar), -1);
  // The police car has now failed three times: the car takes its slot and is loaded.
  EXPECT_EQ(CPopulationManager::RequestVehicleModel(kCar), kCar);
}

TEST_F(TrafficDriversTest, DriversAreMadeOnlyWithRoomAndALoadedModel) {
  ASSERT_NE(CPopulationManager::SelectActiveRecord(kPlayerAt), nullptr);
  ASSERT_TRUE(CPopulationManager::CanCreatePed());
  const int32_t model = CPopulationManager::ChooseDriverModel(1, 1, kAnyBodySize);
  EXPECT_EQ(model, kNerdModel);
  EXPECT_EQ(CPopulationManager::ChooseDriverModel(9, 2, kAnyBodySize), -1);  // no townsperson
  CPed* driver = CPopulationManager::CreatePedOfFaction(1, model);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->modelIndex, kNerdModel);
  // Unlike the fixture's Ambient helper, CreatePedOfFaction also puts the ped into the world.
  EXPECT_TRUE(driver->IsInSectors());
  // A model still streaming in makes nobody.
  CStreaming::GetInfo(kStudentModel)->loadState = STREAMSTATE_REQUESTED;
  EXPECT_EQ(CPopulationManager::CreatePedOfFaction(6, kStudentModel), nullptr);
  CPopulationManager::SetPedProductionStopped(true);
  EXPECT_FALSE(CPopulationManager::CanCreatePed());
  CPopulationManager::SetPedProductionStopped(false);
  // A rider of a faction the spot's record draws.
  CPed* rider = CPopulationManager::CreateDriver(kPlayerAt, kCar);
  // CreateDriver may return none, so the model is checked only when there is a rider.
  if (rider) EXPECT_TRUE(rider->modelIndex == kNerdModel || rider->modelIndex == kStudentModel);
}

TEST_F(TrafficDriversTest, ADriverIsEngagedWhileItChasesOrFleesThePlayer) {
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  CPed* other = Ambient(kPlayerAt + CVector(5.0f, 0.0f, 0.0f));
  struct Case {
    const char* what;
    // With -1 the driver gets no objective at all, and it must then count as not engaged.
    int32_t kind;  // -1 none
    bool onPlayer, engaged;
  } cases[] = {{"nothing to do", -1, false, false},
               {"attacking the player", kObjectiveAttackPed, true, true},
               {"attacking another", kObjectiveAttackPed, false, false},
               {"fleeing the player", kObjectiveFlee, true, true},
               {"fleeing another", kObjectiveFlee, false, false}};
  for (const Case& k : cases) {
    // Each case gets a fresh driver, so no objective carries over from the case before. The
    // earlier drivers stay in the pool until tear-down.
    CPed* driver = Ambient(kPlayerAt + CVector(-5.0f, 0.0f, 0.0f));
    ASSERT_NE(driver, nullptr);
    PedAI* ai = GetPedAI(driver);
    ASSERT_NE(ai, nullptr) << k.what;
    CEntity* target = k.onPlayer ? static_cast<CEntity*>(player) : other;
    if (k.kind == kObjectiveAttackPed)
      ai->queue.AddObjectiveAtFront(new AttackPedObjective(driver, target, 1));
    else if (k.kind == kObjectiveFlee)
      ai->queue.AddObjectiveAtFront(new FleeObjective(driver, target));
    EXPECT_EQ(svc::AI().IsDriverEngaged(driver), k.engaged) << k.what;
    // The exit objective has to become the current one even with no vehicle given, ahead of any
    // attack or flight still queued. That is why the driver stops counting as engaged.
    svc::AI().TellDriverToLeaveVehicle(driver, nullptr);
    const Objective* now = ai->queue.GetCurrentObjective();
    ASSERT_NE(now, nullptr) << k.what;
    EXPECT_EQ(now->kind, kObjectiveExitVehicle) << k.what;
    // Told to leave, it is no longer engaged.
    EXPECT_FALSE(svc::AI().IsDriverEngaged(driver)) << k.what;
  }
}

}  // namespace

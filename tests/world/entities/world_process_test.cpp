/*
 * Runs frames of CWorld::Process and some of the world's other entry points over a handful of
 * entities, and checks which calls came, in what order, and what is left in pools and lists.
 * Recording objects and service fakes write names into one shared call log. A test that reads it
 * adds its entities, sets the frame counter if it runs a frame, clears the log, runs the world and
 * then reads Calls(). The frame counter matters because some sweeps run only on certain frames.
 * The closing tests check the world's state hash and its reset.
 */
#include "world/entities/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/sectors.h"

namespace {

// An object that records each virtual the world calls, by name.
class RecordingObject : public CObject {
 public:
  explicit RecordingObject(const char* n) : name(n) {}
  void ProcessControl() override {
    // Noted before the hook runs, because the hook may delete this object; nothing here touches it
    // afterwards.
    plat::RecordCall(name + ":Control");
    if (onControl) onControl(this);
  }
  void ProcessCollision(int32_t pass) override {
    // The pass number becomes part of the name, so that a collision pass other than 0 would show
    // up as a different call.
    plat::RecordCall(name + ":Collision" + std::to_string(pass));
  }
  void UpdateAnim() override { plat::RecordCall(name + ":Anim"); }
  void UpdateAnimPose() override { plat::RecordCall(name + ":Pose"); }
  std::string name;
  // A plain function pointer, so a hook can be a lambda without captures and gets the object as
  // its argument.
  void (*onControl)(RecordingObject* self) = nullptr;
};

// The world's calls to owners that are not built, heard through fakes of
// their services.
struct RecordingPeds : PedService {
  void ResetPlayerRailState() override { plat::RecordCall("resetPlayerRailState"); }
  void ProcessPlayerSlot() override { plat::RecordCall("processPlayerSlot"); }
};
struct RecordingAI : AIService {
  void ProcessPaths() override { plat::RecordCall("processPaths"); }
  void ClearStimuli() override { plat::RecordCall("clearStimuli"); }
  void ClearPopulation() override { plat::RecordCall("clearPopulation"); }
};
struct RecordingWeapons : WeaponService {
  void ProcessProjectiles() override { plat::RecordCall("processProjectiles"); }
  void RemoveAllProjectiles() override { plat::RecordCall("removeAllProjectiles"); }
};
struct RecordingAnimation : AnimationService {
  void ClearFrozenAnimFlags() override { plat::RecordCall("clearFrozenAnimFlags"); }
};
struct RecordingStory : StoryService {
  void DeleteCutsceneData() override { plat::RecordCall("deleteCutsceneData"); }
};
struct RecordingHud : HudService {
  void ClearBlips() override { plat::RecordCall("clearBlips"); }
};

class WorldProcessTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(20, 1.0f);
  }
  RecordingPeds peds_;
  // Each fake is declared before its guard and so outlives it, members being destroyed in reverse
  // order.
  ScopedService<PedService> pedsGuard_{&peds_};
  RecordingAI ai_;
  ScopedService<AIService> aiGuard_{&ai_};
  RecordingWeapons weapons_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  RecordingAnimation animation_;
  ScopedService<AnimationService> animationGuard_{&animation_};
  RecordingStory story_;
  ScopedService<StoryService> storyGuard_{&story_};
  RecordingHud hud_;
  ScopedService<HudService> hudGuard_{&hud_};
  // The pools' emptying draws the loading screen's fade and shuts the
  // scripts down: not heard here.
  ScopedService<ShellService> shellNone_;
  ScopedService<ScriptService> scriptNone_;
  // Each new object goes to the front of the moving list, so the world meets objects in the
  // reverse order of their making. The world owns the object from here on; tests do not delete it.
  RecordingObject* Make(const char* name, float x = 10.0f) {
    auto* o = new RecordingObject(name);
    o->SetModelIndexNoCreate(20);
    o->SetPositionXYZ(x, 5.0f, 0.0f);
    CWorld::Add(o);
    return o;
  }
  // Render state calls go to the same log and are left out, so that they cannot upset the exact
  // comparisons. The result is a copy and stays valid when the log is cleared.
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& c : plat::RecordedCalls())
      if (c != "RwSetRenderState") out.push_back(c);
    return out;
  }
};

TEST_F(WorldProcessTest, NormalPassOrder) {
  Make("A");
  Make("B");  // pushed in front of A
  // Frame 2 is neither a sweep frame for fallen peds or vehicles nor a multiple of 64, so only the
  // ordinary work is heard.
  CFrameTimer::m_frameCounter = 2;
  // Cleared after the objects are added, so that only calls made by the frame itself are compared.
  plat::ClearRecordedCalls();
  CWorld::Process();
  // Each phase goes through the whole list before the next one starts: both objects are controlled
  // before either is animated. The services come after the last pose.
  const std::vector<std::string> expected = {"B:Control",
                                             "A:Control",
                                             "B:Anim",
                                             "A:Anim",
                                             "B:Collision0",
                                             "A:Collision0",
                                             "B:Pose",
                                             "A:Pose",
                                             "resetPlayerRailState",
                                             "processPaths",
                                             "processProjectiles",
                                             "processPlayerSlot"};
  EXPECT_EQ(Calls(), expected);
  // The frame has to leave its own markers reset; a cursor left behind would still name a list
  // node after the walk is over.
  EXPECT_EQ(CWorld::ms_processing, 0);
  EXPECT_EQ(CWorld::ms_secondPass, 0);
  EXPECT_EQ(CWorld::ms_processCursor, nullptr);
}

TEST_F(WorldProcessTest, ADeactivatedEntityMovesButIsNeitherAnimatedNorPosed) {
  Make("A")->deactivated = 1;
  // B shows that the animation and pose passes did run, so A's zero counts mean that A was
  // skipped.
  Make("B");
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> calls = Calls();
  auto count = [&](const char* c) { return std::count(calls.begin(), calls.end(), c); };
  EXPECT_EQ(count("A:Control"), 1);
  EXPECT_EQ(count("A:Collision0"), 1);
  EXPECT_EQ(count("A:Anim"), 0);
  EXPECT_EQ(count("A:Pose"), 0);
  EXPECT_EQ(count("B:Anim"), 1);
  EXPECT_EQ(count("B:Pose"), 1);
}

TEST_F(WorldProcessTest, SecondControlPassTakesOnlyContacts) {
  RecordingObject* a = Make("A");
  Make("B");
  a->onControl = [](RecordingObject* self) {
    // Contact on the first pass only.
    self->SetFlag(kEfContactThisStep, !CWorld::ms_secondPass);
  };
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "A:Control"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "B:Control"), 1);
}

// A running cutscene with one entity and, when given, one object.
struct CutsceneStory : RecordingStory {
  CEntity* entity = nullptr;
  CEntity* object = nullptr;
  bool CutsceneRunning() override { return true; }
  // Writes one entity and returns how many it wrote. The limit is ignored, so the caller's array
  // needs room for at least one.
  int32_t CutsceneEntities(CEntity** out, int32_t) override {
    out[0] = entity;
    return 1;
  }
  int32_t CutsceneObjects(CEntity** out, int32_t) override {
    // Without an object the world is told of none, and no controller call can follow.
    if (!object) return 0;
    out[0] = object;
    return 1;
  }
  void StepCutsceneObjectController(CEntity*, float) override {
    // The name is fixed, so the log is right only when the cutscene's object is the one called C.
    if (object) plat::RecordCall("C:Controller");
  }
};

TEST_F(WorldProcessTest, CutsceneEntitiesRunFirst) {
  CutsceneStory cutscene;
  cutscene.entity = Make("A");
  Make("B");
  cutscene.object = Make("C", 500.0f);
  // Stands in for the fixture's story fake until the end of the test. It is declared after the
  // cutscene so that it is destroyed first.
  ScopedService<StoryService> story{&cutscene};
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  std::vector<std::string> calls = Calls();
  // Only the start of the frame is compared. If fewer calls were made, resize fills up with empty
  // strings and the comparison fails.
  calls.resize(6);
  const std::vector<std::string> expected = {"A:Anim", "A:Control", "C:Controller",
                                             "C:Anim", "C:Control", "C:Control"};
  EXPECT_EQ(calls, expected);  // then the normal passes, C first (last added)
}

TEST_F(WorldProcessTest, FrozenWorldRunsOnlyTheCutsceneAndPropAnims) {
  CutsceneStory cutscene;
  cutscene.entity = Make("A");
  Make("B");
  ScopedService<StoryService> story{&cutscene};
  // With the world frozen, B gets no call at all, while A still runs because the cutscene names
  // it. No cutscene object is given, so no controller is stepped.
  CWorld::ms_frozen = 1;
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> expected = {"A:Anim", "A:Control", "resetPlayerRailState",
                                             "clearFrozenAnimFlags"};
  EXPECT_EQ(Calls(), expected);
  // A static that outlives the test; left set, it would freeze the worlds of later tests.
  CWorld::ms_frozen = 0;
}

TEST_F(WorldProcessTest, EntityDeletingItselfAndTheNextRunsClean) {
  Make("C");
  Make("B");
  RecordingObject* a = Make("A");  // list: A, B, C
  a->onControl = [](RecordingObject* self) {
    // The next entity is found through this object's own list node, so it must be fetched before
    // this object is deleted, which comes last.
    CEntity* next = GetPtrNodeEntity(GetNextPtrNode(self->movingListNode));
    CWorld::RemoveAndDelete(next);
    CWorld::RemoveAndDelete(self);
  };
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(calls[0], "A:Control");
  // Both the node being walked and the one after it are gone by now. A walk that had kept B's node
  // as its next step would go on from a freed one; it has to arrive at C.
  EXPECT_EQ(calls[1], "C:Control");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "B:Control"), 0);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 1);
  EXPECT_EQ(CWorld::CountListNodes(), 1);  // C's one sector node
}

TEST_F(WorldProcessTest, MarkedForRemovalIsDeletedBeforeItsAnimation) {
  RecordingObject* a = Make("A");
  a->SetFlag(kEfToBeRemoved, true);
  CFrameTimer::m_frameCounter = 2;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> calls = Calls();
  // rfind from position 0 matches only at the start, so this counts each call on A of whatever
  // kind. None is allowed, not even its control.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("A:", 0) == 0; }),
            0);
  EXPECT_EQ(Used(CPools::GetObjectPool()), 0);
}

TEST_F(WorldProcessTest, MarkedPlayerIsOnlyRemoved) {
  auto* player = new TestPed;
  player->SetModelIndexNoCreate(20);
  player->SetFlag(kEfToBeRemoved, true);
  CWorld::Add(player);
  struct PlayerPeds : PedService {
    CEntity* player = nullptr;
    CEntity* PlayerPedEntity() override { return player; }
  } fake;
  // The fake names this ped as the player, which is what keeps it from being deleted with its mark
  // set.
  fake.player = player;
  ScopedService<PedService> peds{&fake};
  CWorld::Process();
  // The slot is still taken although the ped is out of the sectors and the moving list. It is no
  // longer the world's to delete, so the test does that below.
  EXPECT_EQ(Used(CPools::GetPedPool()), 1);
  EXPECT_FALSE(player->IsInSectors());
  EXPECT_EQ(player->movingListNode, nullptr);
  delete player;
}

// A struct local to a test cannot use that test's local variables, so the list is file-wide and
// emptied before the run.
std::vector<CEntity*> g_storedLastPositions;

TEST_F(WorldProcessTest, PedsStoreTheirLastPositionUnlessTheyKeepIt) {
  auto* keeps = new TestPed;
  keeps->SetModelIndexNoCreate(20);
  keeps->SetFlag(kEfKeepLastPosition, true);
  CWorld::Add(keeps);
  auto* moves = new TestPed;
  moves->SetModelIndexNoCreate(20);
  CWorld::Add(moves);
  struct StoringPeds : PedService {
    void StorePedLastPosition(CEntity* ped) override { g_storedLastPositions.push_back(ped); }
  } fake;
  ScopedService<PedService> peds{&fake};
  g_storedLastPositions.clear();
  CWorld::Process();
  // Stops the test if the list is empty, before its first element is read.
  ASSERT_EQ(g_storedLastPositions.size(), 1u);
  EXPECT_EQ(g_storedLastPositions[0], moves);
}

TEST_F(WorldProcessTest, StaleReferencesArePurgedEvery64thFrame) {
  CObject* o = MakeObject(20, CVector());
  CEntity* slot = nullptr;
  SetEntitySafeReference(&slot, o);
  // Emptied by hand without telling the entity, which still counts the reference. This is the
  // stale record that the purge has to find.
  slot = nullptr;
  // 63 and 65 lie on either side of 64, and 127 just before 128 = 2 * 64, so a purge that is one
  // frame off fails here.
  for (uint32_t frame : {63u, 65u, 127u}) {
    CFrameTimer::m_frameCounter = frame;
    CWorld::Process();
    EXPECT_EQ(o->CountSafeReferences(), 1) << frame;
  }
  CFrameTimer::m_frameCounter = 128;
  CWorld::Process();
  EXPECT_EQ(o->CountSafeReferences(), 0);
}

// What one frame should do: whether the sweep for fallen peds runs and whether the one for
// vehicles does.
struct RescueCase {
  uint32_t frame;
  bool peds;
  bool vehicles;
};
// Keeps the recording fixture and adds the test parameter to it.
class RescueFrameTest : public WorldProcessTest,
                        public ::testing::WithParamInterface<RescueCase> {};

// A test physical in the vehicle pool.
class TestVehicle : public CPhysical {
 public:
  TestVehicle() { SetType(kEntityTypeVehicle); }
  // Takes its memory from the vehicle pool, so that the sweep over vehicles can find it. Null
  // without a pool or with slots too small.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetVehiclePool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetVehiclePool()) CPools::GetVehiclePool()->Delete(p);
  }
};

TEST_P(RescueFrameTest, SweepsRunOnTheirFrames) {
  // One ped and one vehicle fallen through the world: each sweep asks about
  // its own kind and leaves both where they are.
  auto* ped = new TestPed;
  ped->SetModelIndexNoCreate(20);
  ped->SetPositionXYZ(0.0f, 0.0f, -30.0f);
  CWorld::Add(ped);
  auto* vehicle = new TestVehicle;
  vehicle->SetModelIndexNoCreate(20);
  vehicle->SetPositionXYZ(5.0f, 0.0f, -30.0f);
  CWorld::Add(vehicle);
  struct FallenPeds : RecordingPeds {
    bool IsAmbientNonPlayerPed(CEntity*) override {
      plat::RecordCall("fallen ped");
      // Not ambient, so the ped is not deleted. The fixture's AI fake does not offer a node
      // either, so the ped stays where it fell.
      return false;
    }
  } fallenPeds;
  ScopedService<PedService> peds{&fallenPeds};
  struct FallenVehicles : VehicleService {
    int32_t FallenVehicleAction(CEntity*) override {
      plat::RecordCall("fallen vehicle");
      // With 0 as the answer the vehicle is left alone.
      return 0;
    }
  } fallenVehicles;
  ScopedService<VehicleService> vehicles{&fallenVehicles};
  CFrameTimer::m_frameCounter = GetParam().frame;
  plat::ClearRecordedCalls();
  CWorld::Process();
  const std::vector<std::string> calls = Calls();
  // The bool compares as 1 or 0, so a sweep that runs must ask about its one entity exactly once.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fallen ped"), GetParam().peds);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fallen vehicle"), GetParam().vehicles);
}

// The cases put the ped sweep on frames 1 and 9 and the vehicle sweep on 5 and 13, each 8 frames
// apart and never both on one frame. The other three must stay silent.
INSTANTIATE_TEST_SUITE_P(Frames, RescueFrameTest,
                         ::testing::Values(RescueCase{1, true, false}, RescueCase{9, true, false},
                                           RescueCase{5, false, true}, RescueCase{13, false, true},
                                           RescueCase{0, false, false}, RescueCase{2, false, false},
                                           RescueCase{7, false, false}),
                         CaseName());

TEST_F(WorldProcessTest, FallenMissionPedMovesToItsNodeAndAmbientIsDeleted) {
  auto* mission = new TestPed;
  mission->SetModelIndexNoCreate(20);
  mission->SetPositionXYZ(10.0f, 10.0f, -25.0f);
  mission->moveSpeed = CVector(0.0f, 0.0f, -3.0f);
  CWorld::Add(mission);
  auto* ambient = new TestPed;
  ambient->SetModelIndexNoCreate(20);
  ambient->SetPositionXYZ(30.0f, 30.0f, -25.0f);
  CWorld::Add(ambient);
  // Counted while both peds are in the world, each with one sector node and one moving-list node.
  const int32_t nodesWithBoth = Used(CPools::GetPtrNodePool());
  struct AmbientPeds : PedService {
    CEntity* ambient = nullptr;
    bool IsAmbientNonPlayerPed(CEntity* ped) override { return ped == ambient; }
  } pedFake;
  pedFake.ambient = ambient;
  ScopedService<PedService> peds{&pedFake};
  struct NodePaths : AIService {
    bool FindNearestPedNode(const CVector&, CVector& out) override {
      // The node's height is 3 and the ped is expected at 5, so the rescue sets it 2 units above
      // the node.
      out = CVector(110.0f, 210.0f, 3.0f);
      return true;
    }
  } pathFake;
  ScopedService<AIService> paths{&pathFake};
  CWorld::RescueFallenPeds();
  EXPECT_FLOAT_EQ(mission->GetPosition().x, 110.0f);
  EXPECT_FLOAT_EQ(mission->GetPosition().z, 5.0f);
  // The fall speed must be cleared too, or the ped would carry on downwards from its new place.
  EXPECT_EQ(mission->moveSpeed.MagnitudeSqr(), 0.0f);
  // Moving the ped is not enough: it must also hang in the list of the sector it was moved to.
  EXPECT_EQ(GetPtrNodeEntity(GetSector(20, 22)->lists[kSectorListPeds]), mission);
  // The ambient ped left the world before it was deleted: its sector and
  // moving-list nodes are gone with it.
  EXPECT_EQ(Used(CPools::GetPedPool()), 1);
  // Only the ambient ped's two nodes are missing. The mission ped changed sectors but still has
  // two of its own.
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), nodesWithBoth - 2);
  // Both peds stood in this sector, so an empty list shows that one was unlinked by its move and
  // the other by its deletion.
  EXPECT_EQ(GetSector(18, 18)->lists[kSectorListPeds], nullptr);
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(WorldProcessTest, NoNodeLeavesTheFallenPed) {
  auto* ped = new TestPed;
  ped->SetModelIndexNoCreate(20);
  ped->SetPositionXYZ(0.0f, 0.0f, -30.0f);
  CWorld::Add(ped);
  // No path fake is set here, and the fixture's AI fake does not override the node search, so no
  // node is found. The ped then keeps its place and is not deleted.
  CWorld::RescueFallenPeds();
  EXPECT_EQ(ped->GetPosition().z, -30.0f);
}

TEST_F(WorldProcessTest, RestartEmptiesThePoolsAfterItsSteps) {
  MakeObject(20, CVector());
  AddModel(30, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  MakeBuilding(30, 100.0f, 100.0f);
  plat::ClearRecordedCalls();
  CWorld::ShutDownForRestart();
  const std::vector<std::string> calls = Calls();
  // The owners are told in this order, cutscene data first and stimuli last. Each call is expected
  // exactly once.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"deleteCutsceneData", "clearBlips", "removeAllProjectiles",
                                      "clearPopulation", "clearStimuli"}));
  EXPECT_EQ(Used(CPools::GetObjectPool()), 0);
  EXPECT_EQ(Used(CPools::GetBuildingPool()), 0);
  // No used node may remain once the entities are gone, neither in the sectors nor in the moving
  // list.
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), 0);
  EXPECT_EQ(CWorld::ms_movingList, nullptr);
}

}  // namespace

namespace {

TEST_F(WorldProcessTest, GeometryInstanceStateOfTheNearestBuilding) {
  AddModel(30, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 1.0f));
  CBuilding* near = MakeBuilding(30, 2.0f, 0.0f);
  CBuilding* far = MakeBuilding(30, 20.0f, 0.0f);
  // The third argument goes to the invisible flag and the fourth to the collidable one. Of the two
  // buildings with model 30, only the one 2 units away is changed, not the one at 20.
  CWorld::SetGeometryInstanceState(30, CVector(), true, false);
  EXPECT_TRUE(near->GetFlag(kEfInvisible));
  EXPECT_FALSE(near->GetFlag(kEfCollidable));
  EXPECT_FALSE(far->GetFlag(kEfInvisible));
  CWorld::SetGeometryInstanceState(30, CVector(), false, true);
  EXPECT_FALSE(near->GetFlag(kEfInvisible));
  EXPECT_TRUE(near->GetFlag(kEfCollidable));
  // Making the building collidable again also sets this flag.
  EXPECT_TRUE(near->GetFlag(kEfRecordTouching));
}

TEST_F(WorldProcessTest, ClearAreaTakesClearablePedsAndTemporaryObjects) {
  auto* ped = new TestPed;
  ped->SetModelIndexNoCreate(20);
  ped->SetPositionXYZ(3.0f, 0.0f, 50.0f);  // planar distance counts
  CWorld::Add(ped);
  CObject* temporary = MakeObject(20, CVector(0.0f, 3.0f, 0.0f));
  temporary->creatorKind = 3;
  // In the plane it is only 3 away, but with its height of 40 the distance is about 40.1, well
  // beyond the radius of 10.
  CObject* lifted = MakeObject(20, CVector(0.0f, 3.0f, 40.0f));  // 3D distance for objects
  lifted->creatorKind = 3;
  CObject* world = MakeObject(20, CVector(1.0f, 1.0f, 0.0f));
  world->creatorKind = 1;
  struct ClearablePeds : RecordingPeds {
    bool IsClearablePed(CEntity*) override { return true; }
  } fake;
  ScopedService<PedService> peds{&fake};
  plat::ClearRecordedCalls();
  CWorld::ClearArea(CVector(), 10.0f, true);
  EXPECT_EQ(Used(CPools::GetPedPool()), 0);
  // The lifted object stays because of its distance. The other one is only about 1.4 away and
  // stays because its creator kind is 1, not 3.
  EXPECT_EQ(Used(CPools::GetObjectPool()), 2);
  EXPECT_EQ(world->creatorKind, 1);
  const std::vector<std::string> calls = Calls();
  // Clearing with the last argument true also removes the projectiles; the order among the calls
  // is not checked.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "removeAllProjectiles"), calls.end());
}

TEST_F(WorldProcessTest, UnderwaterGeometryByItsModels) {
  CSimpleModelInfo* info = CModelInfo::AddSimpleModel(70, "DL_G_underwater03_B");
  // Borrows the sphere of model 20, so the building has bounds without a model of its own.
  info->SetColModel(CModelInfo::GetModelInfo(20)->colModel, false);
  CBuilding* floor = MakeBuilding(70, 0.0f, 0.0f);
  EXPECT_FALSE(CWorld::IsOverUnderwaterGeometry(CVector()));  // owner not set yet
  // Only after this call does the world know the building as underwater geometry; the same kind of
  // question asked before it gets false.
  floor->SetupCollision();
  struct UnderwaterWorld : TestColWorld {
    bool LineHitsEntity(const CVector& from, const CVector& to, CEntity*) override {
      // Accepts one line only, from 51 down to -50. A point at z = 1 is asked about from 50 above
      // it, which gives 51; a point at z = 2 starts at 52 and is refused.
      return from.z == 51.0f && to.z == -50.0f;
    }
  } fake;
  ScopedService<WorldService> world{&fake};
  EXPECT_TRUE(CWorld::IsOverUnderwaterGeometry(CVector(0.0f, 0.0f, 1.0f)));
  EXPECT_FALSE(CWorld::IsOverUnderwaterGeometry(CVector(0.0f, 0.0f, 2.0f)));
}

}  // namespace

namespace {

struct WorldStateCase {
  const char* name;
  // A function pointer without captures, so a change can reach only static state, which is what
  // the reset has to restore.
  void (*change)();
};

class WorldStateTest : public ::testing::TestWithParam<WorldStateCase> {};

TEST_P(WorldStateTest, TheHashTakesTheChangeAndTheResetUndoesIt) {
  // There is no world fixture here, so the statics may still hold what earlier tests left; the
  // reset gives a known start.
  CWorld::ResetState();
  // The same start value goes into all three hashes, or they could not be compared.
  const uint64_t clean = CWorld::HashState(0xcbf29ce484222325ull);
  GetParam().change();
  // Fails when the changed field does not take part in the hash.
  EXPECT_NE(CWorld::HashState(0xcbf29ce484222325ull), clean);
  CWorld::ResetState();
  EXPECT_EQ(CWorld::HashState(0xcbf29ce484222325ull), clean);
  // Equal hashes only show that both resets end in the same state. These checks show that it is
  // the empty one.
  EXPECT_EQ(CWorld::ms_frozen, 0);
  EXPECT_EQ(CWorld::ms_excludedModelCount, 0);
  EXPECT_EQ(GetQueryStamp(), 0);
  EXPECT_EQ(CWorld::ms_globalList, nullptr);
  EXPECT_EQ(CWorld::ms_movingList, nullptr);
  EXPECT_EQ(CWorld::CountListNodes(), 0);
}

// Each case changes a single thing from the reset state, so a failure names the field that the
// hash or the reset misses. State newly added to the world should get a case of its own.
INSTANTIATE_TEST_SUITE_P(
    World, WorldStateTest,
    ::testing::Values(WorldStateCase{"frozen", [] { CWorld::ms_frozen = 1; }},
                      WorldStateCase{"excluded_model", [] { CWorld::AddExcludedModel(42); }},
                      WorldStateCase{"query_stamp", [] { SetQueryStamp(7); }},
                      WorldStateCase{"skipped_projectiles", [] { CWorld::ms_skipProjectiles = 1; }},
                      WorldStateCase{"collision_option",
                                     [] { CWorld::ms_collisionTestOption = 2; }}),
    CaseName());

}  // namespace

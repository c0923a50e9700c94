// Peds the population makes away from the sidewalks. Spawners: a mission
// spawner feeding peds a few alive at a time until it is exhausted, with an
// attack order or the script's callback; ambient spawners by their periods
// and exclusivity; the list's rotation and removal. Door followers: peds
// that went through the player's door out of the main world, made again
// inside.
#include "ai/population/spawner_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/perception/ped_ai.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/population/area_transition_followers.h"
#include "ai/population/ped_ally.h"
#include "ai/population/ped_group.h"
#include "ai/population/population_manager.h"
#include "gameplay/poi_manager.h"
#include "gameplay/game_clock.h"
#include "peds/civilian_ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "tests/ai/ai_world_support.h"
#include "tools/lib/demo_paths.h"
#include "tools/lib/ped_pop_writer.h"
#include "tools/lib/walkable_mesh_writer.h"
#include "platform/crand.h"
#include "world/collision/col_model.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/models/ped_model_info.h"
#include "world/entities/prop_anim.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Nothing counts as visible, so no spawn place can be refused for lying in the camera's view.
struct HiddenCamera : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return false; }
};

struct TestShell : ShellService {
  const char* AreaName(int32_t code) override { return code == 0 ? "MainMap" : nullptr; }
};

// A script host whose every stored callback is live; it notes each call.
struct CallbackScript : ScriptService {
  // A slot is live as long as its pointer is set. ReleaseObjectiveCallback below clears that
  // pointer, so a released slot is no longer live.
  bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& slot) override {
    return slot.callback != nullptr;
  }
  void CallSpawnerCallback(const ObjectiveCallbackSlot&, CPed* ped, void* spawner) override {
    ++calls;
    lastPed = ped;
    lastSpawner = spawner;
  }
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot& slot) override { slot.callback = nullptr; }
  int calls = 0;
  CPed* lastPed = nullptr;
  void* lastSpawner = nullptr;
};

constexpr int32_t kNerdModel = 120;
constexpr int32_t kNerdFaction = 1;
constexpr int32_t kStudentModel = 121;
constexpr int32_t kStudentFaction = 6;
constexpr int32_t kOwner = 7;
constexpr int32_t kInterval = 1000;
const CVector kPlayerAt(0.0f, 0.0f, 1.0f);

class SpawnerTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    Put("Config/Dat/PedPop.dat", WritePedPop(DemoPedPop()));
    CStreaming::ResetState();
    // The range has to take in the model ids that the tests in this file register, from the floor
    // at 60 up to 140.
    CStreaming::AddIdRange(0, 200);
    for (auto [model, faction] :
         {std::pair{kNerdModel, kNerdFaction}, std::pair{kStudentModel, kStudentFaction}}) {
      CPedModelInfo* info = CModelInfo::AddPedModel(model, "kid", true);
      ASSERT_NE(info, nullptr);
      info->faction = faction;
      CModelInfo::ms_pedRange.Include(model);
      // Marked as loaded by hand, since nothing streams in during a test and a spawner could
      // otherwise find no model to use.
      CStreaming::GetInfo(model)->loadState = STREAMSTATE_LOADED;
    }
    CPopulationManager::Initialise();
    DATManager::Initialise();
    SetInterimPlayerExists(true);
    // The player is placed before the population manager works out its distances, so that these
    // are taken from kPlayerAt.
    FindPlayerPed()->SetPositionXYZ(kPlayerAt.x, kPlayerAt.y, kPlayerAt.z);
    CVector centre;
    CPopulationManager::UpdateRecordAndDistances(centre);
    CSpawnerList::Create();
  }
  void TearDown() override {
    // The spawners go while the peds they refer to still exist. Spawned peds belong to no list of
    // the test, so the sweep over the pool finds and deletes them.
    CSpawnerList::Shutdown();
    peds_.clear();  // the pool's sweep below takes them
    CPool* pool = CPools::GetPedPool();
    // The pool may be missing and its slots may be empty. The player is passed over here and left
    // to SetInterimPlayerExists(false).
    for (int32_t slot = 0; pool && slot < pool->GetSize(); ++slot)
      if (auto* p = static_cast<CPed*>(pool->GetAt(slot)); p && !p->IsPlayer()) delete p;
    CPopulationManager::Shutdown();
    SetInterimPlayerExists(false);
    CStreaming::ResetState();
    CModelInfo::ms_pedRange = {};
    AiWorldTest::TearDown();
  }
  // A one-point list at `at` facing `heading` degrees; its pool index.
  static int32_t Spot(const CVector& at, float heading = 90.0f) {
    // Spawn locations name a point list by its index in the DATManager pool, so the index is
    // returned and not the pointer.
    auto* list = new PointList(0);
    EXPECT_NE(list, nullptr);
    Point* p = list->AppendPoint();
    p->position = at;
    p->heading = heading;
    return DATManager::PointListPool()->GetIndex(list);
  }
  // An activated mission spawner with `locations` student locations 5 apart.
  static CMissionSpawner* Mission(int32_t total, int32_t alive, int32_t locations = 2) {
    CMissionSpawner* s = CSpawnerList::AddMissionSpawner(total, alive, -1, 0, kInterval, kOwner);
    EXPECT_NE(s, nullptr);
    // A mission spawner without this flag makes no peds and does not even start its delay, so most
    // tests want it set from the outset.
    s->missionFlags |= CMissionSpawner::kActivated;
    for (int32_t i = 0; i < locations; ++i) {
      // The first location lies at x = 20, the next at 25, then 30. Each takes student models
      // alone, so the model of a mission ped is known beforehand.
      auto* l = static_cast<CMissionSpawnLocation*>(
          s->AddSpawnLocation(Spot(CVector(20.0f + 5.0f * i, 0.0f, 1.0f)), -1));
      EXPECT_NE(l, nullptr);
      l->pedModels.AddModel(kStudentModel);
    }
    return s;
  }
  // The clock moves on before each Update, so Frames(1, kInterval) is enough to reach the next
  // spawn. With msEach left at 0 the updates run at one and the same moment.
  static void Frames(int32_t n, int32_t msEach = 0) {
    for (int32_t i = 0; i < n; ++i) {
      CFrameTimer::m_gameTimeMs += msEach;
      CSpawnerList::Update();
    }
  }
  static void SetClock(int32_t hour, int32_t minute) {
    CGameClock::s_hours = static_cast<uint8_t>(hour);
    CGameClock::s_minutes = static_cast<uint8_t>(minute);
  }

  // Each service object is declared ahead of its guard. Members are destroyed in reverse order, so
  // a guard goes before the service it refers to.
  ScopedProvider<AIService, AIProvider> ai_;
  TestShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  HiddenCamera camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
};

TEST_F(SpawnerTest, MissionSpawnerFeedsTwoAtATimeUntilExhausted) {
  CMissionSpawner* s = Mission(5, 2);
  Frames(1);
  ASSERT_EQ(s->LiveCount(), 1);
  CPed* first = s->LivePed(0);
  EXPECT_EQ(first->missionSpawner, s);
  EXPECT_EQ(first->createdBy, kPedCreatedAmbient);
  // Standing on its point, facing the point's heading less 90 degrees.
  EXPECT_NEAR(first->GetPosition().x, 20.0f, 0.01f);
  Frames(1);
  EXPECT_EQ(s->LiveCount(), 1) << "the interval runs after each spawn";
  Frames(1, kInterval);
  EXPECT_EQ(s->LiveCount(), 2);
  // Three more intervals pass with both peds alive. The created count stays at 2 of 5, so it is
  // the limit on living peds that holds the spawner back and not its total.
  Frames(3, kInterval);
  EXPECT_EQ(s->LiveCount(), 2) << "never more than its maximum alive";
  EXPECT_EQ(s->CreatedCount(), 2);
  // Each dies in turn; the next comes an interval after a place opens.
  int32_t deaths = 0;
  // Each round deletes the first living ped, lets one Update notice the gap and then passes two
  // intervals for the replacement. The bound of 10 rounds keeps a spawner that never runs out from
  // hanging the test.
  for (int32_t round = 0; round < 10 && !s->IsExhausted(); ++round) {
    if (CPed* p = s->LivePed(0)) {
      delete p;
      ++deaths;
    }
    Frames(1);
    Frames(2, kInterval);
  }
  EXPECT_EQ(s->CreatedCount(), 5);
  EXPECT_EQ(deaths, 5);
  // Exhausted takes both conditions: the total of 5 has been made and none of them is left alive.
  EXPECT_TRUE(s->IsExhausted());
  Frames(3, kInterval);
  EXPECT_EQ(s->CreatedCount(), 5);
}

TEST_F(SpawnerTest, SpawnedPedsAttackThePlayerOrTheTargetUnlessACallbackTakesThem) {
  CMissionSpawner* s = Mission(3, 3, 3);
  Frames(1);
  ASSERT_EQ(s->LiveCount(), 1);
  PedAI* ai = FindPedAI(s->LivePed(0));
  ASSERT_NE(ai, nullptr);
  const Objective* o = ai->queue.GetCurrentObjective();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->kind, kObjectiveAttackPed);
  // Without a target of its own the spawner sends its peds against the player at attack level 1.
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->target.Get(), FindPlayerPed()->AsEntity());
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->attackLevel, 1);

  CPed* target = MakePed(CVector(5, 5, 1), 0.0f);
  // The new target applies to peds made from here on. The second one attacks it at level 3, while
  // the first was given its order when it was spawned.
  s->SetAttackTarget(target, true);
  Frames(1, kInterval);
  ASSERT_EQ(s->LiveCount(), 2);
  o = FindPedAI(s->LivePed(1))->queue.GetCurrentObjective();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->kind, kObjectiveAttackPed);
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->target.Get(), target->AsEntity());
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->attackLevel, 3);

  CallbackScript script;
  ScopedService<ScriptService> scriptGuard(&script);
  int marker = 0;
  // With a live callback the third ped goes to the script together with its spawner, and the
  // attack order is left out. The slot points at a local variable, so it is cleared again at the
  // end of the test.
  s->callback.callback = &marker;
  Frames(1, kInterval);
  ASSERT_EQ(s->LiveCount(), 3);
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(script.lastPed, s->LivePed(2));
  EXPECT_EQ(script.lastSpawner, s);
  const PedAI* third = FindPedAI(s->LivePed(2));
  const Objective* thirds = third ? third->queue.GetCurrentObjective() : nullptr;
  // The ped may have no objective at all. The message reads thirds->kind only when the check
  // fails, and it can fail only when thirds is not null.
  EXPECT_TRUE(!thirds || thirds->kind != kObjectiveAttackPed) << thirds->kind;
  s->callback.callback = nullptr;
}

TEST_F(SpawnerTest, SetExhaustedEndsTheSpawnerOnceItsPedsAreGone) {
  CMissionSpawner* s = Mission(10, 5, 5);
  Frames(1);
  // One ped came in the first frame and one more comes in each of these two intervals, which makes
  // three.
  Frames(2, kInterval);
  ASSERT_EQ(s->CreatedCount(), 3);
  // Ends the making of new peds at once, though 7 of the 10 are still due. IsExhausted stays false
  // as long as some of the three are alive.
  s->SetExhausted();
  EXPECT_FALSE(s->IsExhausted());
  Frames(2, kInterval);
  EXPECT_EQ(s->CreatedCount(), 3);
  // A dead ped counts as gone, though its body is still in the world.
  s->LivePed(0)->isDead = 1;
  // The test counts on the live list keeping its places until the next Update, so index 2 still
  // means the third ped after the second is deleted.
  delete s->LivePed(1);
  delete s->LivePed(2);
  Frames(1);
  EXPECT_TRUE(s->IsExhausted());
}

TEST_F(SpawnerTest, AnInactiveSpawnerWaitsItsStartDelayAgain) {
  CMissionSpawner* s = Mission(5, 5, 5);
  s->startDelay = 3000;
  s->missionFlags &= ~CMissionSpawner::kActivated;
  Frames(2, kInterval);
  // -1 means that no wait is running. Time that passes while the spawner is inactive does not
  // count towards its start delay.
  EXPECT_EQ(s->nextTime, -1);
  s->missionFlags |= CMissionSpawner::kActivated;
  // This Update starts the wait of 3000 ms. After two more intervals 2000 have passed and there is
  // no ped yet; the third interval completes the delay.
  Frames(1);
  EXPECT_EQ(s->LiveCount(), 0);
  Frames(2, kInterval);
  EXPECT_EQ(s->LiveCount(), 0);
  Frames(1, kInterval);
  EXPECT_EQ(s->LiveCount(), 1);
  // Disabling the spawner puts nextTime back to -1, so the start delay is due in full again.
  s->flags |= CSpawner::kDisabled;
  Frames(1);
  EXPECT_EQ(s->nextTime, -1);
}

TEST_F(SpawnerTest, RemovalKeepsAMissionSpawnersPedsAndTheSpawnerTakesThemAlong) {
  CMissionSpawner* s = Mission(2, 2);
  Frames(1);
  CPed* ped = s->LivePed(0);
  ASSERT_NE(ped, nullptr);
  // While the spawner exists its ped is exempt from the population's ordinary removal, so here it
  // goes by way of the spawner.
  EXPECT_TRUE(CPopulationManager::IsKeptByRemoval(ped));
  const int32_t before = CPools::GetPedPool()->GetNoOfUsedSpaces();
  EXPECT_TRUE(CSpawnerList::Remove(s));
  // The ped is deleted along with its spawner, which frees exactly one place in the pool.
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), before - 1);
  EXPECT_EQ(CSpawnerList::MissionCount(), 0);
  // The spawner is no longer in the list, so a second removal finds nothing and says so by
  // returning false.
  EXPECT_FALSE(CSpawnerList::Remove(s));
}

// A period is given by its start and a length in minutes, followed by the clock time to test it
// at.
struct PeriodCase {
  const char* name;
  int32_t hour, minute, length;
  int32_t clockHour, clockMinute;
  bool active;
};

class SpawnPeriodTest : public SpawnerTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(SpawnPeriodTest, ActiveInItsPeriods) {
  const PeriodCase& c = GetParam();
  CAmbientSpawner* s = CSpawnerList::AddAmbientSpawner(0, 0, kOwner);
  ASSERT_TRUE(s->AddPeriod(c.hour, c.minute, c.length));
  SetClock(c.clockHour, c.clockMinute);
  EXPECT_EQ(s->IsActive(), c.active);
}

// A period may run past midnight, and its last minute belongs to it. 22:00 plus 240 minutes ends
// at 2:00, so 1:00 and 2:00 are active and 3:00 is not. Likewise 8:30 plus 60 ends at 9:30, which
// leaves 9:31 outside.
INSTANTIATE_TEST_SUITE_P(Periods, SpawnPeriodTest,
                         ::testing::Values(PeriodCase{"WrapsAt2330", 22, 0, 240, 23, 30, true},
                                           PeriodCase{"WrapsAt0100", 22, 0, 240, 1, 0, true},
                                           PeriodCase{"WrapsNotAt0300", 22, 0, 240, 3, 0, false},
                                           PeriodCase{"WrapsAtItsEnd", 22, 0, 240, 2, 0, true},
                                           PeriodCase{"DayBeforeStart", 8, 30, 60, 8, 29, false},
                                           PeriodCase{"DayInside", 8, 30, 60, 9, 0, true},
                                           PeriodCase{"DayAfterEnd", 8, 30, 60, 9, 31, false},
                                           PeriodCase{"WholeDay", 0, 0, 1440, 13, 13, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnerTest, AmbientSpawnerOverridesAndTheDisabledBit) {
  CAmbientSpawner* s = CSpawnerList::AddAmbientSpawner(0, 0, kOwner);
  s->AddSpawnLocation(Spot(CVector(30, 0, 1)), -1);
  SetClock(12, 0);
  EXPECT_FALSE(s->IsActive()) << "no period";
  // An override decides before the periods are asked: true makes a spawner active that has none.
  // ClearOverride hands the decision back to the periods, which is different from setting the
  // override to false.
  s->SetOverride(true);
  EXPECT_TRUE(s->IsActive());
  s->SetOverride(false);
  EXPECT_FALSE(s->IsActive());
  s->ClearOverride();
  s->AddPeriod(0, 0, 1440);
  EXPECT_TRUE(s->IsActive());
  // The spawner's location is at x = 30. A centre at 40 lies beyond the radius of 5 and changes
  // nothing, while one at 32 reaches it and switches the spawner off in spite of its whole-day
  // period.
  CSpawnerList::SetActiveWithinRadius(CVector(40, 0, 0), 5.0f, false);
  EXPECT_TRUE(s->IsActive()) << "the location lies 10 away";
  CSpawnerList::SetActiveWithinRadius(CVector(32, 0, 0), 5.0f, false);
  EXPECT_FALSE(s->IsActive());
  CSpawnerList::SetActiveWithinRadius(CVector(32, 0, 0), 5.0f, true);
  EXPECT_TRUE(s->IsActive());
}

TEST_F(SpawnerTest, AmbientSpawnerMakesAPedAndAnExclusiveOneCountsATakenPlace) {
  CAmbientSpawner* s = CSpawnerList::AddAmbientSpawner(0, kInterval, kOwner);
  s->AddPeriod(0, 0, 1440);
  CSpawnLocation* l = s->AddSpawnLocation(Spot(CVector(25, 0, 1)), -1);
  SetClock(12, 0);
  CFrameTimer::m_frameCounter = 1;  // an odd frame: the second nearest, here the only one
  const int32_t before = CPools::GetPedPool()->GetNoOfUsedSpaces();
  ASSERT_TRUE(CSpawnerList::CreateFromAmbientSpawner());
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), before + 1);
  ASSERT_NE(l->GetCurrentPed(), nullptr);
  // The spawner names no model, so the ped may be of either faction that SetUp registered.
  const int32_t f = l->GetCurrentPed()->facts.Faction;
  EXPECT_TRUE(f == kNerdFaction || f == kStudentFaction) << f;
  // A ped from an ambient spawner carries no link back to it, unlike one from a mission spawner.
  EXPECT_EQ(l->GetCurrentPed()->missionSpawner, nullptr);
  // Inside its interval the spawner is not active.
  EXPECT_FALSE(CSpawnerList::CreateFromAmbientSpawner());
  // One millisecond past the interval, so the refusal that follows comes from the occupied place
  // and not from the timer.
  CFrameTimer::m_gameTimeMs += kInterval + 1;
  EXPECT_FALSE(CSpawnerList::CreateFromAmbientSpawner()) << "its one place is taken";
  // An exclusive spawner returns true for its occupied place without making a ped, as the
  // unchanged pool count shows. A caller must not take true to mean that a new ped exists.
  s->SetExclusive(true);
  EXPECT_TRUE(CSpawnerList::CreateFromAmbientSpawner());
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), before + 1);
}

TEST_F(SpawnerTest, RemovingUnderTheRotationIndexStartsItAgain) {
  // With a total of 0 these spawners make no peds, so the rotation index is the one thing that
  // Update changes here.
  Mission(0, 0, 0);
  CMissionSpawner* b = Mission(0, 0, 0);
  CMissionSpawner* c = Mission(0, 0, 0);
  Frames(1);
  ASSERT_EQ(CSpawnerList::MissionIndex(), 1);
  // The index is 1 after one Update. Removing the spawner at 2 leaves it alone, but once the one
  // at 1 is gone a single spawner remains and 1 would lie past the end, so it returns to 0.
  CSpawnerList::Remove(c);
  EXPECT_EQ(CSpawnerList::MissionIndex(), 1);
  CSpawnerList::Remove(b);
  EXPECT_EQ(CSpawnerList::MissionIndex(), 0);
  EXPECT_EQ(CSpawnerList::MissionCount(), 1);
}

TEST_F(SpawnerTest, LimitsRefuseFurtherAdditions) {
  for (int32_t i = 0; i < kMaxSpawners; ++i)
    ASSERT_NE(CSpawnerList::AddAmbientSpawner(0, 0, kOwner), nullptr);
  EXPECT_EQ(CSpawnerList::AddAmbientSpawner(0, 0, kOwner), nullptr);
  CAmbientSpawner* s = CSpawnerList::AmbientAt(0);
  // One spot serves all the locations. Repeated locations are accepted, as are identical periods
  // below, so it is the count that brings the refusal.
  const int32_t spot = Spot(CVector(1, 1, 1));
  for (int32_t i = 0; i < kMaxSpawnLocations; ++i)
    ASSERT_NE(s->AddSpawnLocation(spot, -1), nullptr);
  EXPECT_EQ(s->AddSpawnLocation(spot, -1), nullptr);
  for (int32_t i = 0; i < kMaxSpawnPeriods; ++i) ASSERT_TRUE(s->AddPeriod(1, 0, 10));
  EXPECT_FALSE(s->AddPeriod(1, 0, 10));
}

TEST_F(SpawnerTest, ScriptsLoseOnlyTheirOwnSpawners) {
  CSpawnerList::AddMissionSpawner(1, 1, -1, 0, 0, kOwner);
  CSpawnerList::AddAmbientSpawner(0, 0, kOwner);
  CSpawnerList::AddAmbientSpawner(0, 0, kOwner + 1);
  // The owner is looked up in both lists: the mission and the ambient spawner of kOwner go, and
  // the ambient one of the next owner stays.
  CSpawnerList::RemoveScriptSpawners(kOwner);
  EXPECT_EQ(CSpawnerList::MissionCount(), 0);
  ASSERT_EQ(CSpawnerList::AmbientCount(), 1);
  EXPECT_EQ(CSpawnerList::AmbientAt(0)->owner, kOwner + 1);
}

// --- Door followers --------------------------------------------------------------------------

struct AreaWorld : WorldService {
  int32_t CurrentArea() override { return area; }
  int32_t area = 0;
};

class DoorFollowerTest : public SpawnerTest {
 protected:
  void SetUp() override {
    SpawnerTest::SetUp();
    hall_ = Door("HallDoor", 3);
    shop_ = Door("ShopDoor", 4);
    // Has no trigger, so no list of points can tell where it leads.
    plain_ = new CPropAnim(-1, nullptr);
    // Comes after both doors' triggers and point lists have been made, so that the list of doors
    // can take them in.
    AreaTransitionManager::BuildDoorList();
  }
  void TearDown() override {
    for (CPropAnim* p : {hall_, shop_, plain_}) delete p;
    SpawnerTest::TearDown();
  }
  // A door prop whose trigger's opened-door list leads into `area`.
  static CPropAnim* Door(const char* name, uint8_t area) {
    auto* t = new Trigger(0);
    EXPECT_NE(t, nullptr);
    // The trigger and the point list are tied together by the same nameKey. The list's kFlagDt and
    // areaCode then say that the door leads into `area`.
    t->nameKey = ComputeNameHash(name);
    auto* list = new PointList(0);
    EXPECT_NE(list, nullptr);
    list->nameKey = t->nameKey;
    list->flags = PointList::kFlagDt;
    list->areaCode = area;
    list->AppendPoint()->position = CVector(0, 0, 0);
    auto* prop = new CPropAnim(-1, t);
    EXPECT_NE(prop, nullptr);
    return prop;
  }
  CPed* Kid(int32_t model = kStudentModel) {
    // The ped lives in the ped pool, so TearDown's sweep deletes it if the test does not.
    auto* p = new CCivilianPed(model, kPedCreatedAmbient, true);
    p->SetPositionXYZ(40.0f, 40.0f, 1.0f);
    return p;
  }
  static int32_t Entries(int32_t model = -1) {
    int32_t n = 0;
    for (int32_t i = 0; i < kDoorFollowerCount; ++i) {
      const DoorFollowerEntry* e = CPopulationManager::DoorFollowerAt(i);
      // An entry counts as used while its door reference holds. A negative model counts the used
      // entries of all models.
      if (e->door.Get() && (model < 0 || e->model == model)) ++n;
    }
    return n;
  }
  CPropAnim* hall_ = nullptr;
  CPropAnim* shop_ = nullptr;
  CPropAnim* plain_ = nullptr;
  AreaWorld world_;
  ScopedService<WorldService> worldGuard_{&world_};
};

TEST_F(DoorFollowerTest, OnlyDoorsOutOfTheMainWorldAreNotedOnce) {
  CPed* kid = Kid();
  CPopulationManager::RecordDoorFollower(kid, plain_);
  EXPECT_EQ(Entries(), 0) << "a door that leads nowhere";
  CPopulationManager::RecordDoorFollower(kid, hall_);
  // Time moves on between the two passings, so that a second note over the first would show as
  // 10500 in place of 10000.
  CFrameTimer::m_gameTimeMs += 500;
  CPopulationManager::RecordDoorFollower(kid, hall_);
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(CPopulationManager::DoorFollowerAt(0)->time, 10000) << "the first passing stays";
  CPopulationManager::RecordDoorFollower(FindPlayerPed(), hall_);
  EXPECT_EQ(Entries(0), 1) << "the player is model 0";
  world_.area = 3;
  CPopulationManager::RecordDoorFollower(kid, shop_);
  EXPECT_EQ(Entries(), 2) << "inside, nothing is noted";
}

TEST_F(DoorFollowerTest, TheSceneLoadKeepsOnlyFollowersThroughThePlayersDoor) {
  CPed* nerd = Kid(kNerdModel);
  CPed* student = Kid(kStudentModel);
  CPopulationManager::RecordDoorFollower(nerd, hall_);
  CPopulationManager::RecordDoorFollower(student, shop_);
  CPopulationManager::RecordDoorFollower(FindPlayerPed(), hall_);
  // The player went through hall_, so the nerd's entry stays and the student's through shop_ goes.
  // The player's own entry is dropped as well, which leaves one.
  CPopulationManager::KeepDoorFollowersOfPlayerDoor();
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(Entries(kNerdModel), 1);
  // Without the player's own entry nothing stays.
  CPopulationManager::KeepDoorFollowersOfPlayerDoor();
  EXPECT_EQ(Entries(), 0);
}

TEST_F(DoorFollowerTest, InsideOnlyTheFourNewestFollowersAppear) {
  // Five through the same door, each under its own model so none merges.
  std::vector<int32_t> models;
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t model = 130 + i;
    CPedModelInfo* info = CModelInfo::AddPedModel(model, "kid", true);
    ASSERT_NE(info, nullptr);
    info->faction = kStudentFaction;
    CModelInfo::ms_pedRange.Include(model);
    CStreaming::GetInfo(model)->loadState = STREAMSTATE_LOADED;
    CPopulationManager::RecordDoorFollower(Kid(model), hall_);
    // Gives the entries different times, from 10000 up to 10400, so that model 130 is clearly the
    // oldest.
    CFrameTimer::m_gameTimeMs += 100;
    models.push_back(model);
  }
  CPopulationManager::RecordDoorFollower(FindPlayerPed(), hall_);
  CPopulationManager::KeepDoorFollowersOfPlayerDoor();
  ASSERT_EQ(Entries(), 5);
  // In the main world the call makes nobody and leaves the entries as they are, so the call after
  // the area change still finds all five.
  EXPECT_EQ(CPopulationManager::RecreateDoorFollowers(), 0) << "not in the main world";
  world_.area = 3;
  const int32_t before = CPools::GetPedPool()->GetNoOfUsedSpaces();
  EXPECT_EQ(CPopulationManager::RecreateDoorFollowers(), 4);
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), before + 4);
  int32_t oldest = 0;
  CPool* pool = CPools::GetPedPool();
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    auto* p = static_cast<CPed*>(pool->GetAt(slot));
    // The kid that was noted is still in the pool under this model, so a count of one means that
    // no second ped was made for the oldest entry.
    if (p && p->modelIndex == models[0]) ++oldest;
  }
  EXPECT_EQ(oldest, 1) << "the oldest follower is not made again";
  // The entries are used up in one go, including the fifth, for which no ped was made.
  EXPECT_EQ(Entries(), 0);
}

// --- Followers through an area change ------------------------------------------------------

// Model 150 is a door.
struct DoorTrees : ActionTreeService {
  // Answers for every model by returning true; whether the model is a door goes out through
  // `door`.
  bool PropModelIsDoor(int32_t model, bool& door) override {
    door = model == kDoorModel;
    return true;
  }
  static constexpr int32_t kDoorModel = 150;
};

class TransitionFollowerTest : public DoorFollowerTest {
 protected:
  void TearDown() override {
    // The slots are emptied before the base class's sweep deletes the peds they refer to.
    CAreaTransitionFollowers::Forget();
    DoorFollowerTest::TearDown();
  }
  // A kid at `at` attacking the player.
  CPed* Chaser(const CVector& at, int32_t model = kStudentModel) {
    CPed* p = Kid(model);
    p->SetPositionXYZ(at.x, at.y, at.z);
    PedAI* ai = GetPedAI(p);
    EXPECT_NE(ai, nullptr);
    auto* attack = new AttackPedObjective(p, FindPlayerPed()->AsEntity(), 1);
    // The queue takes the objective over only when it accepts it. After a refusal it still belongs
    // to the caller, who has to delete it.
    if (!ai->queue.AddObjective(attack)) delete attack;
    return p;
  }
  static int32_t Tracked() {
    int32_t n = 0;
    for (int32_t i = 0; i < CAreaTransitionFollowers::kSlotCount; ++i)
      n += CAreaTransitionFollowers::Slot(i).ped.Get() ? 1 : 0;
    return n;
  }
  // A SafeEntityRef reads null once its entity has been deleted, so a test can ask after a ped
  // that may be gone without touching freed memory.
  static bool Alive(const SafeEntityRef& ref) { return ref.Get() != nullptr; }
  DoorTrees trees_;
  ScopedService<ActionTreeService> treesGuard_{&trees_};
};

TEST_F(TransitionFollowerTest, WhoMayComeIntoWhichArea) {
  struct Case {
    int32_t faction;
    uint8_t female;
    int32_t area;
    bool barred;
  };
  // Barring goes by faction and area, and for faction 6 by sex as well: area 14 bars the males and
  // lets the females in, and area 35 does the opposite.
  const Case cases[] = {
      {8, 0, 30, true},  {8, 0, 2, false},  {0, 0, 13, false}, {7, 0, 3, true},
      {9, 0, 14, true},  {9, 0, 30, false}, {6, 0, 30, true},  {6, 0, 14, true},
      {6, 1, 14, false}, {6, 1, 35, true},  {6, 0, 35, false}, {10, 0, 14, false},
  };
  CPedModelInfo* info = CModelInfo::AddPedModel(140, "who", true);
  ASSERT_NE(info, nullptr);
  CModelInfo::ms_pedRange.Include(140);
  CStreaming::GetInfo(140)->loadState = STREAMSTATE_LOADED;
  for (const Case& c : cases) {
    // One model is changed from case to case, so both the model's faction and the ped's own are
    // written before the question is put.
    info->faction = c.faction;
    info->sexFlag = c.female;
    CPed* p = Kid(140);
    p->facts.Faction = c.faction;
    EXPECT_EQ(CAreaTransitionFollowers::IsBarredFrom(p, c.area), c.barred)
        << "faction " << c.faction << " female " << int(c.female) << " area " << c.area;
    delete p;
  }
}

TEST_F(TransitionFollowerTest, FiveChasersComeAlongTwoSecondsApartAndTheRestGo) {
  const CVector from(10.0f, 10.0f, 1.0f);
  FindPlayerPed()->SetPositionXYZ(from.x, from.y, from.z);
  // This prop has no trigger; DoorTrees makes it a door by its model number alone. It stands 2
  // units from the player.
  auto* door = new CPropAnim(DoorTrees::kDoorModel, nullptr);
  door->SetPositionXYZ(12.0f, 10.0f, 1.0f);
  std::vector<SafeEntityRef> chasers(6);
  // Six chasers stand 1 to 6 units from the player, one more than the five that are taken along.
  // They are held by reference because some are deleted during the area change.
  for (int32_t i = 0; i < 6; ++i) chasers[i].Set(Chaser(from + CVector(1.0f + i, 0, 0)));
  SafeEntityRef far, passerBy;
  far.Set(Chaser(from + CVector(30.0f, 0, 0)));
  passerBy.Set(Kid());
  world_.area = 3;
  CAreaTransitionFollowers::OnAreaChange(3, from);
  EXPECT_EQ(Tracked(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    const AreaTransitionFollowerSlot& s = CAreaTransitionFollowers::Slot(i);
    ASSERT_TRUE(Alive(s.ped));
    // The slots are let through two seconds apart, from 0 for the first to 8000 for the fifth.
    EXPECT_EQ(s.delayMs, 2000 * i);
    EXPECT_EQ(s.positionFound, 1) << "the door near the player";
    EXPECT_TRUE(s.ped.Get()->GetFlag(kEfInvisible));
  }
  // The pool is walked from its last slot down: the first made is the sixth and stays behind.
  EXPECT_FALSE(Alive(chasers[0])) << "no sixth slot";
  // With the one left behind taken out, indices 0 to 4 are the five that came along, and the loops
  // below can use them directly.
  chasers.erase(chasers.begin());
  EXPECT_FALSE(Alive(far)) << "too far from the door to chase";
  EXPECT_FALSE(Alive(passerBy));
  // The door faces +y and the player is not in front of it: the spot is half a unit ahead.
  EXPECT_NEAR(CAreaTransitionFollowers::Slot(0).position.y, 10.5f, 1e-4f);
  // The removal pass keeps the held peds.
  EXPECT_TRUE(CPopulationManager::IsKeptByRemoval(
      static_cast<CPed*>(CAreaTransitionFollowers::Slot(0).ped.Get())));
  std::vector<int32_t> arrivals;
  for (int32_t ms = 0; ms <= 9000; ms += 500) {
    const int32_t before = Tracked();
    CAreaTransitionFollowers::Update();
    // A slot is emptied as its ped comes through, so a falling count marks an arrival. The steps
    // of 500 ms divide the delays evenly, so each arrival is noted at its exact time.
    if (Tracked() < before) arrivals.push_back(ms);
    // Whoever came through walks on, out of the next one's way.
    for (int32_t i = 0; i < 5; ++i)
      if (auto* p = static_cast<CPed*>(chasers[i].Get());
          p && !CAreaTransitionFollowers::IsTracked(p))
        p->Teleport(50.0f, 50.0f + 2.0f * i, 1.0f);
    CFrameTimer::m_gameTimeMs += 500;
  }
  EXPECT_EQ(arrivals, (std::vector<int32_t>{0, 2000, 4000, 6000, 8000}));
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(Alive(chasers[i]));
    EXPECT_FALSE(chasers[i].Get()->GetFlag(kEfInvisible));
  }
  delete door;
}

TEST_F(TransitionFollowerTest, WithoutADoorChasersAppearAtTheArrivalAndAreShownAgain) {
  const CVector from(10.0f, 10.0f, 1.0f);
  FindPlayerPed()->SetPositionXYZ(from.x, from.y, from.z);
  SafeEntityRef a, b;
  a.Set(Chaser(from + CVector(1, 0, 0)));
  b.Set(Chaser(from + CVector(2, 0, 0)));
  world_.area = 3;
  CAreaTransitionFollowers::OnAreaChange(3, from);
  ASSERT_EQ(Tracked(), 2);
  EXPECT_EQ(CAreaTransitionFollowers::Slot(1).positionFound, 0);
  // With no door found the delays do not apply: both peds come in the first Update although the
  // clock has not moved.
  CAreaTransitionFollowers::Update();
  EXPECT_EQ(Tracked(), 0);
  for (const SafeEntityRef* r : {&a, &b}) {
    ASSERT_TRUE(Alive(*r));
    EXPECT_FALSE(r->Get()->GetFlag(kEfInvisible));
    // Being held had taken the peds out of sight, so an arrival must restore both visibility and
    // collision.
    EXPECT_TRUE(r->Get()->GetFlag(kEfUsesCollision));
  }
}

TEST_F(TransitionFollowerTest, ATeacherChasingThePlayerIntoArea30StaysBehind) {
  const CVector from(10.0f, 10.0f, 1.0f);
  FindPlayerPed()->SetPositionXYZ(from.x, from.y, from.z);
  CPed* teacher = Chaser(from + CVector(1, 0, 0));
  // The table of barred areas keeps faction 8 out of area 30. A chaser that is barred gets no slot
  // and is deleted with the old area's peds.
  teacher->facts.Faction = 8;
  SafeEntityRef ref;
  ref.Set(teacher);
  world_.area = 30;
  CAreaTransitionFollowers::OnAreaChange(30, from);
  EXPECT_EQ(Tracked(), 0);
  EXPECT_FALSE(Alive(ref));
}

TEST_F(TransitionFollowerTest, OnlyAFollowerThatMayTeleportIsCarriedAlong) {
  const CVector from(10.0f, 10.0f, 1.0f);
  FindPlayerPed()->SetPositionXYZ(from.x, from.y, from.z);
  for (const uint8_t teleports : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(teleports);
    // The test world's player is outside the ped pool: a stand-in of the player's faction
    // leads, made first so that the walk from the pool's end meets the follower first.
    CPed* leader = Kid();
    leader->facts.Faction = 13;
    CPed* kid = Kid();
    kid->SetPositionXYZ(from.x + 2.0f, from.y, from.z);
    ASSERT_TRUE(GetPedAllyInfo(leader)->RecruitAlly(kid, true));
    // A precondition of the case: the leader counts as the player because of its faction, so the
    // teleport flag set next is the one difference between the two rounds.
    ASSERT_TRUE(GetPedAllyInfo(kid)->HasPlayerLeader());
    kid->canTeleportOnAreaTransition = teleports;
    SafeEntityRef ref, leaderRef;
    ref.Set(kid);
    leaderRef.Set(leader);
    world_.area = 3;
    CAreaTransitionFollowers::OnAreaChange(3, from);
    // One left behind is an ambient passer-by of the old area.
    EXPECT_EQ(Alive(ref), teleports != 0);
    // Both peds are held by reference since the area change may have deleted either, and deleting
    // null does nothing. Clearing them here keeps the first round's peds out of the second.
    delete static_cast<CPed*>(ref.Get());
    delete static_cast<CPed*>(leaderRef.Get());
  }
}

TEST_F(TransitionFollowerTest, TheRestartDeletesHeldPeds) {
  const CVector from(10.0f, 10.0f, 1.0f);
  FindPlayerPed()->SetPositionXYZ(from.x, from.y, from.z);
  SafeEntityRef ref;
  ref.Set(Chaser(from + CVector(1, 0, 0)));
  CAreaTransitionFollowers::OnAreaChange(3, from);
  ASSERT_EQ(Tracked(), 1);
  // Reset deletes the peds that are still waiting in the slots, not just the slots' references to
  // them.
  CAreaTransitionFollowers::Reset();
  EXPECT_EQ(Tracked(), 0);
  EXPECT_FALSE(Alive(ref));
}

// --- Groups at points of interest ----------------------------------------------------------

class POIGroupTest : public SpawnerTest {
 protected:
  static constexpr int32_t kMeshModel = 60;
  void SetUp() override {
    SpawnerTest::SetUp();
    CWalkableMeshQueryService::Reset();
    CPOIStore::ResetState();
    CPOIManager::Create();
    // A walkable floor 8 across round the point.
    CBaseModelInfo* info = CModelInfo::AddSimpleModel(kMeshModel, "floor");
    ASSERT_NE(info, nullptr);
    auto* mesh = new CColModel;
    // Four cells of 2 units make the floor 8 across. With its corner at (16,16) it reaches to 24,
    // which puts the point at (20,20) in the middle.
    ColFileModel grid = MakeWalkableGrid(4, 4, 2.0f, 0.0f);
    BuildColAdjacency(grid, 1);
    ASSERT_TRUE(ReadWalkableModel(grid, *mesh));
    info->SetColModel(mesh, true);
    mesh->entity = Building(kMeshModel, CVector(16, 16, 0));
    CWalkableMeshQueryService::RegisterWalkableMesh(mesh);
    // AddPoi names no list, so the list it is to go into has to be there first.
    ASSERT_NE(CPOIStore::AddList(-1, ComputeNameHash("yard"), 0, 0), nullptr);
    poi_ = CPOIStore::AddPoi();
    ASSERT_NE(poi_, nullptr);
    poi_->type = 2;
    poi_->SetPosition(CVector(20, 20, 0.1f));
    // In use in all periods, so the game clock has no say until a test switches the periods off.
    for (bool& on : poi_->periods) on = true;
  }
  void TearDown() override {
    // The manager and the store of points go before the groups and the mesh, and the peds follow
    // with the base class.
    CPOIManager::ResetState();
    CPOIStore::ResetState();
    ReleasePOIGroups();
    CWalkableMeshQueryService::Reset();
    SpawnerTest::TearDown();
  }
  CStaticPOI* poi_ = nullptr;
};

TEST_F(POIGroupTest, AHangOutGetsAGroupAndItsPedsOnlyWhileGroupsAreOn) {
  // The switch holds back the peds and not the group itself: ProcessPOIs still creates the group
  // and links it with the point, but the group stays empty.
  CPopulationManager::SetPOIGroupsEnabled(false);
  CPopulationManager::ProcessPOIs();
  ASSERT_EQ(CPopulationManager::POIGroupCount(), 1);
  ASSERT_NE(poi_->group, nullptr);
  EXPECT_TRUE(poi_->active);
  EXPECT_EQ(poi_->group->poi, poi_);
  EXPECT_FALSE(CPopulationManager::TryCreatePOIGroupPed());
  EXPECT_EQ(poi_->group->CountMembers(), 0);

  CPopulationManager::SetPOIGroupsEnabled(true);
  ASSERT_TRUE(CPopulationManager::TryCreatePOIGroupPed());
  ASSERT_EQ(poi_->group->CountMembers(), 1);
  CPed* member = poi_->group->GetMember(0);
  EXPECT_EQ(GetPedPOI(member->AsEntity()), poi_);
  EXPECT_TRUE(member->IsAmbient());
  EXPECT_LT((member->GetPosition() - poi_->GetPosition()).Magnitude(), 4.0f) << "on its ring";
  CPopulationManager::ProcessPOIs();
  EXPECT_EQ(CPopulationManager::POIGroupCount(), 1) << "one group a point";
}

TEST_F(POIGroupTest, APointTheyWalkAwayFromLetsItsGroupGo) {
  CPopulationManager::ProcessPOIs();
  ASSERT_EQ(CPopulationManager::POIGroupCount(), 1);
  // The point was about 28 units from the player and is now about 396 away, so the next pass lets
  // the group go and clears the link from the point to it.
  FindPlayerPed()->SetPositionXYZ(300.0f, 300.0f, 1.0f);
  CPopulationManager::ProcessPOIs();
  EXPECT_EQ(CPopulationManager::POIGroupCount(), 0);
  EXPECT_EQ(poi_->group, nullptr);
  EXPECT_FALSE(poi_->active);
}

TEST_F(POIGroupTest, ANewPeriodRefreshesThePointsThroughTheAIService) {
  // Goes by way of the service and does not call ProcessPOIs directly, so it also shows that the
  // service reaches the population manager.
  svc::AI().RefreshPointsOfInterest();
  ASSERT_EQ(CPopulationManager::POIGroupCount(), 1);
  // The point is not in use in the new period: it lets its group go.
  for (bool& on : poi_->periods) on = false;
  svc::AI().RefreshPointsOfInterest();
  EXPECT_EQ(CPopulationManager::POIGroupCount(), 0);
  EXPECT_FALSE(poi_->active);
}

TEST_F(POIGroupTest, AnOwnPedLimitRefusesWhileMoreAmbientPedsAreCounted) {
  poi_->overrideLimit = 5;
  CPopulationManager::ProcessPOIs();
  ASSERT_EQ(CPopulationManager::POIGroupCount(), 1);
  // Six peds far from the point, none of them in its group. The limit of 5 is compared with the
  // ambient peds of the whole world, so the group is refused its first member.
  for (int32_t i = 0; i < 6; ++i) {
    auto* p = new CCivilianPed(kStudentModel, kPedCreatedAmbient, true);
    p->SetPositionXYZ(-30.0f - i, -30.0f, 1.0f);
  }
  ASSERT_GT(CPopulationManager::CountAmbientPeds(), 5);
  EXPECT_FALSE(CPopulationManager::TryCreatePOIGroupPed());
  EXPECT_EQ(poi_->group->CountMembers(), 0);
}

TEST_F(POIGroupTest, ARandomModelOfAnyFactionDrawsTheLastOnlyAtTheTop) {
  // A fixed seed makes the 200 draws the same in each run.
  plat::CSRand(1);
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t m = CPopulationManager::RandomModel(-1, 0, 5);
    // -1 is a valid outcome even though both models are loaded, so a caller has to be ready for a
    // draw without a model.
    EXPECT_TRUE(m == -1 || m == kNerdModel || m == kStudentModel) << m;
  }
  EXPECT_EQ(CPopulationManager::RandomModel(kStudentFaction, 0, 5), kStudentModel);
  EXPECT_EQ(CPopulationManager::RandomModel(kStudentFaction, 0, 2), -1) << "no model of group 2";
}

}  // namespace

// Clean-up of what a script made, and game events reaching script callbacks.
#include <algorithm>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "acttree/nodes/action_node.h"
#include "app/game_world_provider.h"
#include "script/action_tree_file_list.h"
#include "script/script_events.h"
#include "script/script_provider.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/region/dat_manager.h"
#include "world/region/world_provider.h"
#include "world/models/model_info.h"
#include "world/entities/world.h"
#include "world/entities/safe_ref.h"
#include "world/entities/prop_anim.h"
#include "world/entities/pools.h"
#include "world/region/triggers.h"
#include "tests/script/script_test_support.h"
#include "tests/support/scoped_service.h"

namespace {
std::vector<std::string> g_asked;
void Note(const std::string& what) { g_asked.push_back(what); }

// The owners of what a script made, noting what they are asked. Their
// pointers are keys only, never read.
struct RecordingPeds : PedService {
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    return handle == 0x101 ? reinterpret_cast<CPed*>(0x1000) : nullptr;  // 0x202 has gone
  }
  void DeleteScriptPed(int32_t handle, int32_t) override { Note("ped " + std::to_string(handle)); }
  int32_t PedScriptHandle(const CPed* ped) override {
    return ped == reinterpret_cast<CPed*>(0x1000) ? 0x101 : 0x303;
  }
};
struct RecordingHud : HudService {
  void RemoveBlip(int32_t handle) override { Note("blip " + std::to_string(handle)); }
};
struct RecordingWorld : WorldService {
  bool ObjectResolves(int32_t handle) override { return handle == 0x305; }  // 0x306 reused
  void DeleteScriptObject(int32_t handle) override { Note("object " + std::to_string(handle)); }
  bool IsWeaponModel(int32_t model) override { return model == 300; }
  void ReleaseWeaponModel(int32_t model) override { Note("weapon model " + std::to_string(model)); }
  void ReleaseMissionModel(int32_t model) override { Note("model " + std::to_string(model)); }
};
struct RecordingVehicles : VehicleService {
  CEntity* VehicleFromHandle(int32_t) override { return reinterpret_cast<CEntity*>(0x4000); }
  bool IsPlayerVehicle(int32_t handle) override { return handle == 0x500; }
  void MakeVehicleAmbient(int32_t handle) override { Note("ambient " + std::to_string(handle)); }
  void DeleteScriptVehicle(int32_t handle) override { Note("vehicle " + std::to_string(handle)); }
};
struct RecordingPickups : GameplayService {
  void DeletePickup(int32_t handle) override { Note("pickup " + std::to_string(handle)); }
};

// The owners of anim groups, trees, script area objects and triggers: each release noted.
struct RecordingAnimation : AnimationService {
  void ReleaseAnimGroup(int32_t g) override { Note("anim group " + std::to_string(g)); }
};
struct RecordingTrees : ActionTreeService {
  void ReleaseActionTree(int32_t t) override { Note("action tree " + std::to_string(t)); }
  void UnloadBank(void*) override { Note("bank"); }
};
struct RecordingAI : AIService {
  void RemoveScriptAreaObjects(int32_t) override { Note("area objects"); }
};

class ScriptCleanupTest : public ScriptHostTest {
 protected:
  RecordingPeds peds_;
  RecordingHud hud_;
  RecordingWorld world_;
  RecordingVehicles vehicles_;
  RecordingPickups pickups_;
  RecordingAnimation animation_;
  RecordingTrees trees_;
  RecordingAI ai_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};
  ScopedService<GameplayService> pickupsGuard_{&pickups_};
  ScopedService<AnimationService> animationGuard_{&animation_};
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  ScopedService<AIService> aiGuard_{&ai_};
  void SetUp() override {
    ScriptHostTest::SetUp();
    g_asked.clear();
    CScriptMgr::Initialise();
  }
  void TearDown() override {
    ResetDatManagerState();
    ScriptHostTest::TearDown();
  }
  // Four triggers, so that slot 3, the one the events script registers for,
  // holds one; its key.
  static void* TriggerInSlot3() {
    DATManager::Initialise();
    for (int i = 0; i < 4; ++i)
      if (!new Trigger(0)) return nullptr;
    return GetTriggerByIndex(3);
  }
};

TEST_F(ScriptCleanupTest, CleanupUndoesEverythingInOrder) {
  CLuaScript* s = Main();
  s->AddActionTree(4);
  s->AddAnimGroup(9);
  s->AddModel(300);
  s->AddModel(12);
  s->AddModel(12);  // no duplicates
  s->AddPickup(0x10002);
  s->AddVehicle(0x500);
  s->AddVehicle(0x600);
  s->AddObject(0x305);
  s->AddObject(0x306);
  s->AddPed(0x101);
  s->AddPed(0x202);
  s->AddBlip(77, 2, 90.0f, 1.0f);
  s->AddPlainBlip(0);  // handle 0 is not recorded
  int bank;
  s->RegisterBranch(&bank, "Act\\Branch.act");
  s->Cleanup();
  const std::vector<std::string> expected = {"bank",         "blip 77",          "ped 257",
                                             "object 773",   "ambient 1280",     "vehicle 1536",
                                             "pickup 65538", "weapon model 300", "model 12",
                                             "anim group 9", "action tree 4",    "area objects"};
  EXPECT_EQ(g_asked, expected);
  EXPECT_EQ(s->m_blipCount, 0);
  EXPECT_EQ(s->m_peds.count, 0);
  EXPECT_EQ(s->m_models.count, 0);
  EXPECT_EQ(s->m_branches.count, 0);
}

// The props and peds on the script's branches and streamed trees let go before any branch goes.
TEST_F(ScriptCleanupTest, TheUsersOfItsBranchesAndTreesAreResetFirst) {
  struct Handed : RecordingTrees {
    std::vector<void*> banks;
    std::vector<int32_t> trees;
    void ResetUsersOfScriptTrees(void* const* b, int32_t bankCount, const int32_t* t,
                                 int32_t treeCount) override {
      banks.assign(b, b + bankCount);
      trees.assign(t, t + treeCount);
      Note("users");
    }
  } handed;
  ScopedService<ActionTreeService> guard{&handed};
  CLuaScript* s = Main();
  s->AddActionTree(4);
  s->AddActionTree(6);
  int bank;
  s->RegisterBranch(&bank, "Act\\Branch.act");
  s->Cleanup();
  EXPECT_EQ(handed.banks, std::vector<void*>{&bank});
  EXPECT_EQ(handed.trees, (std::vector<int32_t>{4, 6}));
  ASSERT_GE(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[0], "users");
  EXPECT_EQ(g_asked[1], "bank");
}

// Only peds play the social trees: an override's bank resets its peds, and no prop is asked.
TEST_F(ScriptCleanupTest, ASocialOverridesBankResetsOnlyThePedsPlayingIt) {
  struct OverridePeds : RecordingPeds {
    std::vector<void*> reset;
    void ResetPedsUsingBank(void* bank) override { reset.push_back(bank); }
  } peds;
  ScopedService<PedService> pedsGuard{&peds};
  struct NoBankReset : RecordingTrees {
    void ResetUsersOfBank(void*) override { Note("users of bank"); }
    void ResetUsersOfScriptTrees(void* const*, int32_t, const int32_t*, int32_t) override {
      Note("users of trees");
    }
  } trees;
  ScopedService<ActionTreeService> treesGuard{&trees};
  CLuaScript* s = Main();
  int pedBank, playerBank;
  s->AddPedSocialOverride(3, &pedBank);
  s->AddPlayerSocialOverride(1, &playerBank);
  s->Cleanup();
  EXPECT_EQ(peds.reset, (std::vector<void*>{&pedBank, &playerBank}));
  EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "users of bank"), 0);
  EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "users of trees"), 0) << "no branch";
  EXPECT_EQ(s->m_pedOverrideCount, 0);
}

TEST_F(ScriptCleanupTest, ABranchGoesOnlyWhenTheLastScriptHoldingItEnds) {
  CLuaScript* second = CScriptMgr::LoadScript("second.lua", false);
  int bank;
  Main()->RegisterBranch(&bank, "x.act");
  second->RegisterBranch(&bank, "x.act");
  Main()->Cleanup();
  EXPECT_TRUE(g_asked.empty() || g_asked.back() != "bank");
  second->Cleanup();
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "bank"), 1);
}

TEST_F(ScriptCleanupTest, BlipsAreCappedAndDroppedWhenTheRadarFreesThem) {
  CLuaScript* s = Main();
  for (int i = 1; i <= 200; ++i) s->AddPlainBlip(i);
  EXPECT_EQ(s->m_blipCount, kScriptBlipLimit);
  CScriptMgr::RemoveBlipFromScripts(5);
  EXPECT_EQ(s->m_blipCount, kScriptBlipLimit - 1);
}

TEST_F(ScriptCleanupTest, TheStepDropsPedsThatHaveGone) {
  CLuaScript* s = Main();
  s->AddPed(0x202);
  s->AddPed(0x101);
  Frame(1);
  Frame(1);
  ASSERT_EQ(s->m_peds.count, 1);
  EXPECT_EQ(s->m_peds.items[0], 0x101);
}

TEST_F(ScriptCleanupTest, TriggerEventsArriveInTheirOrderInOneFrame) {
  void* trigger = TriggerInSlot3();
  ASSERT_NE(trigger, nullptr);
  Main()->StartThread("events");
  Frame(1);
  EXPECT_TRUE(ScriptEventPedEnteredTrigger(3, trigger, 0x101, false));
  EXPECT_TRUE(ScriptEventPedInTrigger(3, trigger, 0x101));
  EXPECT_EQ(Counter(8), 123);  // global enter, trigger enter, inside
  EXPECT_TRUE(ScriptEventPedInTrigger(3, trigger, 0x101));
  EXPECT_EQ(Counter(8), 1233);
  EXPECT_TRUE(ScriptEventPedLeftTrigger(3, trigger, 0x101, false));
  EXPECT_EQ(Counter(8), 123345);
  // The player's events are others: nothing registered for them here.
  EXPECT_FALSE(ScriptEventPedEnteredTrigger(3, trigger, 0, true));
  EXPECT_FALSE(ScriptEventPedInTrigger(4, nullptr, 0x101));
}

// A ped walking through a trigger the scripts handle: in, standing, out;
// a ped that goes leaves without an event; a trigger kept for the ped test
// is not tested of a ped in another state.
TEST_F(ScriptCleanupTest, APedWalkingThroughAHandledTriggerRaisesItsEvents) {
  auto* trigger = static_cast<Trigger*>(TriggerInSlot3());
  ASSERT_NE(trigger, nullptr);
  auto* square = new Perimeter(0);
  for (const PerimeterPoint& p : {PerimeterPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}})
    square->AddPoint(p.x, p.y);
  square->height = 10.0f;
  square->depth = 1.0f;
  trigger->perimeter = square;
  Main()->StartThread("events");
  Frame(1);
  struct Walker : RecordingPeds {
    int32_t PedScriptHandle(const CPed*) override { return 0x101; }
  } walkerPeds;
  ScopedService<PedService> guard{&walkerPeds};
  struct Body : CEntity {
    void SetupLighting() override {}
  } body;
  auto* walker = reinterpret_cast<CPed*>(&body);
  GameWorldProvider world;
  body.SetPosition(CVector(5, 5, 1));
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(Counter(8), 12);  // global enter, trigger enter
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(Counter(8), 123);  // inside
  body.SetPosition(CVector(50, 5, 1));
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(Counter(8), 12345);  // global exit, trigger exit
  EXPECT_EQ(TriggerManager::OccupantCount(0), 0);
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(Counter(8), 12345) << "outside, nothing";

  body.SetPosition(CVector(5, 5, 1));
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(TriggerManager::OccupantCount(0), 1);
  const int32_t entered = Counter(8);
  world.RemovePedFromTriggers(walker);
  EXPECT_EQ(TriggerManager::OccupantCount(0), 0);
  EXPECT_EQ(Counter(8), entered);

  trigger->flags |= TriggerRecord::kFlagPedTest;
  world.ProcessPedTriggers(walker);
  EXPECT_EQ(TriggerManager::OccupantCount(0), 0);
  EXPECT_EQ(Counter(8), entered);

  // A projectile is told once as it comes in, whatever the ped test.
  world.ProcessProjectileTriggers(4, &body);
  world.ProcessProjectileTriggers(4, &body);
  EXPECT_EQ(Counter(8), entered * 10 + 6);
  EXPECT_EQ(TriggerManager::OccupantCount(1), 1);
  world.RemoveProjectileFromTriggers(4);
  EXPECT_EQ(TriggerManager::OccupantCount(1), 0);
  TriggerManager::ClearOccupants();
}

// A line that ends is told to the scripts' speech handler with its event's name and line group.
TEST_F(ScriptCleanupTest, AnEndedLineReachesTheSpeechHandlerByItsEventsName) {
  Main()->StartThread("speechevents");
  Frame(1);
  ScriptProvider script;
  script.SpeechFinished(nullptr, 10, 3);  // "BUMPED"
  EXPECT_EQ(Counter(26), -1) << "no ped: no handle";
  EXPECT_EQ(Counter(27), 3);
  EXPECT_EQ(Counter(28), 1);
  script.SpeechFinished(nullptr, 9999, 4);
  EXPECT_EQ(Counter(27), 4);
  EXPECT_EQ(Counter(28), 1);
}

// A hit reaches the scripts' ped-damaged handlers with both peds' handles;
// with no attacker the second is -1.
TEST_F(ScriptCleanupTest, AHitOnAPedRaisesThePedDamagedEvent) {
  Main()->StartThread("damageevents");
  Frame(1);
  ScriptProvider provider;
  CPed* ped = reinterpret_cast<CPed*>(0x1000);
  CPed* attacker = reinterpret_cast<CPed*>(0x2000);
  provider.PedDamagedEvent(ped, attacker);
  EXPECT_EQ(Counter(27), 0x101);
  EXPECT_EQ(Counter(28), 0x303);
  provider.PedDamagedEvent(ped, nullptr);
  EXPECT_EQ(Counter(28), -1);
  provider.PedDamagedEvent(nullptr, attacker);  // no ped: no event
  EXPECT_EQ(Counter(28), -1);
}

TEST_F(ScriptCleanupTest, HandlersGoWithTheirScript) {
  void* trigger = TriggerInSlot3();
  ASSERT_NE(trigger, nullptr);
  Main()->StartThread("events");
  Frame(1);
  EXPECT_EQ(GlobalEventHandlerCount(0), 2);
  EXPECT_EQ(EventTableRecordCount(kEventTrigger1), 1);
  Main()->Terminate(false);
  Frame(1);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 0);
  EXPECT_EQ(GlobalEventHandlerCount(0), 0);
  EXPECT_EQ(EventTableRecordCount(kEventTrigger1), 0);
  EXPECT_EQ(CountLiveCallbacks(), 0);
  EXPECT_FALSE(ScriptEventPedEnteredTrigger(3, trigger, 0x101, false));
}

// A prop's flags and its door reach the handlers a script keyed to the trigger it was made
// from, once each; made from the default trigger it has no handlers of its own.
TEST_F(ScriptCleanupTest, APropsBrokenUsedAndDoorEventsReachItsTriggersHandlers) {
  CPools::Initialise();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  {
    WorldProvider world;
    ScopedService<WorldService> realWorld{&world};
    auto* trigger = static_cast<Trigger*>(TriggerInSlot3());
    ASSERT_NE(trigger, nullptr);
    CPropAnim* prop = new CPropAnim(-1, nullptr);
    trigger->nameKey = ComputeNameHash("_BINTRIGGER");
    prop->trigger = trigger;
    trigger->linkedEntity = prop;
    Main()->StartThread("propevents");
    Frame(1);
    ASSERT_EQ(world.PropForTrigger(3), prop);
    ASSERT_EQ(EventTableRecordCount(kEventProp), 1) << "the script keyed its handlers to the prop";
    ScriptProvider script;
    script.RaisePropScriptEvent(prop, kPropDestroyed);
    script.RaisePropDestroyedEvent(prop);  // the flag's rise raised it
    script.RaisePropScriptEvent(prop, kPropScriptEvent);
    script.RaiseDoorEvent(prop, true);
    script.RaiseDoorEvent(prop, false);
    script.RaisePropScriptEvent(prop, 7);  // no event of its own
    script.RaisePropScriptEvent(nullptr, kPropDestroyed);
    EXPECT_EQ(Counter(9), 1234);
    EXPECT_EQ(Counter(10), 3) << "the trigger's index";
    prop->trigger = GetTriggerByIndex(0);
    script.RaisePropScriptEvent(prop, kPropDestroyed);
    EXPECT_EQ(Counter(9), 1234);
    prop->trigger = nullptr;
    trigger->linkedEntity = nullptr;
    Main()->Terminate(false);
    Frame(1);
    delete prop;
  }
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}
}  // namespace

namespace {
TEST_F(ScriptCleanupTest, ActionTreeFileListKnowsOnDemandTreesAndScriptBranches) {
  int preloaded, onDemand, branch;
  CActionTreeFileList::Add("Act\\Global.act", &preloaded, false);
  CActionTreeFileList::Add("Act/Door.act", &onDemand, true);
  CActionTreeFileList::Add("Other\\DOOR.ACT", &branch, true);  // same key: not added
  EXPECT_EQ(CActionTreeFileList::GetCount(), 2);
  EXPECT_FALSE(CActionTreeFileList::Contains("Global.act"));
  EXPECT_TRUE(CActionTreeFileList::Contains("x\\door.act"));
  EXPECT_FALSE(CActionTreeFileList::Contains("Branch.act"));
  Main()->RegisterBranch(&branch, "Act\\Branch.act");
  EXPECT_TRUE(CActionTreeFileList::Contains("Branch.act"));
  CActionTreeFileList::RemoveByBank(&onDemand);
  EXPECT_FALSE(CActionTreeFileList::Contains("Door.act"));
  const std::string longPath(300, 'a');
  CActionTreeFileList::Add(longPath.c_str(), &branch, false);
  EXPECT_EQ(std::strlen(CActionTreeFileList::Get(1)->path), size_t{kActionTreeFilePathSize - 1});
}
}  // namespace

namespace {

// A tree loaded by a script joins its branches only when it is its own load.
class NoteActionTreeLoadTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    CScriptMgr::Initialise();
    saved_ = gGlobalBank;
    gGlobalBank = &global_;
    top_.SetParent(&global_);
    inner_.SetParent(&top_);
    CScriptMgr::SetCurrentScript(Main());
  }
  void TearDown() override {
    gGlobalBank = saved_;
    CActionTreeFileList::Reset();
    ScriptHostTest::TearDown();
  }
  static inline const void* const kPedWithTree = reinterpret_cast<const void*>(0x1234);
  // The model of kPedWithTree plays Branch.act.
  struct TreeOfOnePed : ActionTreeService {
    const char* ModelTreeFileName(const CEntity* entity) override {
      return entity == kPedWithTree ? "Act\\Anim\\Branch.act" : nullptr;
    }
  } trees_;
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  ActionNodeBank* saved_ = nullptr;
  ActionNodeBank global_, top_, inner_, other_;
};

TEST_F(NoteActionTreeLoadTest, TheTopBankBecomesABranchOfTheCurrentScript) {
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Branch.act", &inner_);
  ASSERT_EQ(Main()->m_branches.count, 1);
  EXPECT_EQ(Main()->m_branches.items[0], &top_);
}

TEST_F(NoteActionTreeLoadTest, LoadsThatAreNotTheScriptsOwnAreLeftAlone) {
  CActionTreeFileList::Add("Act\\Listed.act", &other_, false);
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Listed.act", &inner_);  // listed file
  CActionTreeFileList::Add("Act\\Other.act", &top_, false);
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Fresh.act", &inner_);  // listed bank
  CActionTreeFileList::Reset();
  CScriptMgr::NoteActionTreeLoad(kPedWithTree, nullptr, "Branch.act", &inner_);   // the model's own
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Branch.act", &global_);  // no top bank
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Branch.act", nullptr);
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, nullptr, &inner_);
  CScriptMgr::SetCurrentScript(nullptr);
  CScriptMgr::NoteActionTreeLoad(nullptr, nullptr, "Act\\Branch.act", &inner_);  // no script
  EXPECT_EQ(Main()->m_branches.count, 0);
}

}  // namespace

namespace {
std::map<int32_t, int> g_modelHolds;

// A script ped's model hold goes at clean-up, before the ped itself.
TEST_F(ScriptCleanupTest, APedsModelHoldIsReleasedAtCleanup) {
  struct PedsWithModels : RecordingPeds {
    int32_t ScriptPedModel(int32_t handle, int32_t) override { return handle == 0x101 ? 44 : -1; }
  } peds;
  struct HeldModels : RecordingWorld {
    void ReleaseMissionModel(int32_t model) override {
      RecordingWorld::ReleaseMissionModel(model);
      --g_modelHolds[model];
    }
  } world;
  ScopedService<PedService> pedsGuard{&peds};
  ScopedService<WorldService> worldGuard{&world};
  g_modelHolds[44] = 1;  // taken when the script made the ped
  CLuaScript* s = Main();
  s->AddPed(0x101);
  s->AddPed(0x202);  // gone already: nothing to release
  s->Cleanup();
  EXPECT_EQ(g_modelHolds[44], 0);
  const std::vector<std::string> expected = {"model 44", "ped 257", "area objects"};
  EXPECT_EQ(g_asked, expected);
}

// Trees the game loads are listed through the script service, so a script
// that ends never unloads one, even one it had registered as its branch.
TEST_F(ScriptCleanupTest, APreloadedTreeIsNeverAScriptsToUnload) {
  ScopedProvider<ScriptService, ScriptProvider> trees;
  int preloaded, onDemand;
  svc::Script().TreeBranchLoaded("Act\\Pre.act", reinterpret_cast<ActionNode*>(&preloaded), 0);
  svc::Script().TreeBranchLoaded("Act\\Ref.act", reinterpret_cast<ActionNode*>(&onDemand), 1);
  EXPECT_TRUE(CActionTreeFileList::HoldsBank(&preloaded));
  EXPECT_TRUE(CActionTreeFileList::Contains("Ref.act"));
  Main()->RegisterBranch(&preloaded, "Act\\Pre.act");
  Main()->RegisterBranch(&onDemand, "Act\\Ref.act");
  Main()->Cleanup();
  EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "bank"), 0);
  EXPECT_EQ(Main()->m_branches.count, 0);
  // A tree destroyed leaves the list.
  svc::Script().TreeBranchRemoved(reinterpret_cast<ActionNode*>(&preloaded));
  EXPECT_FALSE(CActionTreeFileList::HoldsBank(&preloaded));
}
}  // namespace

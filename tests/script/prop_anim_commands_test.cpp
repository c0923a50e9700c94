// The animated props' commands on real props of real triggers in the
// sectors: streaming and creation, the area sets, door sweeps, damage and
// targeting words, the health bar, action-node shapes, positions, paths and
// turns, and what names nothing.
#include "script/prop_anim_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "app/core/text_archive.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "script/script_binding.h"
#include "tests/script/world_command_support.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/world_data_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/ipl_loaders.h"
#include "world/region/placement_hooks.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Both ids must stay inside the range SetUp hands to streaming with AddIdRange(0, 100), because
// Loaded and the request test look up their streaming entries by id.
constexpr int32_t kDoorModel = 70;
constexpr int32_t kCrateModel = 71;

// Every bank the doors ask for exists, so opening a door opens it.
struct DoorTrees : ActionTreeService {
  // The address of tag only serves as a non-null token. No ActionNode lives there, so nothing in a
  // test may read through the pointer.
  ActionNode* BankAtPath(const char*) override { return reinterpret_cast<ActionNode*>(&tag); }
  int tag = 0;
};

// Builds a world with streaming, paths, the HUD and two loaded prop models, then lets each test
// place triggers with AddTrigger and run commands with Call or Ask. Commands are called as plain C
// functions on the fixture's Lua state, and the tests check both the pushed results and the props,
// records and bars behind them.
class PropAnimCommandsTest : public WorldTest {
 protected:
  // Forwards to the real lookup, so props get the models their triggers ask for. The leading :: is
  // needed, as the bare name would call this override again without end. The downcast holds
  // because the triggers made here are all Trigger objects.
  struct PlacementWorld : TestColWorld {
    int32_t TriggerPropModel(const TriggerRecord* trigger) override {
      return ::TriggerPropModel(static_cast<const Trigger*>(trigger));
    }
  } world_;
  // Declared after world_, so it is destroyed first and never outlives the service it points at.
  // The same order holds for trees_ and its guard.
  ScopedService<WorldService> worldGuard_{&world_};
  DoorTrees trees_;
  ScopedService<ActionTreeService> treesGuard_{&trees_};

  // The base class comes first, and the managers are ready before any model, trigger or prop is
  // made. Trigger 0 is created last, which gives the first AddTrigger of a test index 1.
  void SetUp() override {
    WorldTest::SetUp();
    CStreaming::ResetState();
    CStreaming::Init();
    CStreaming::AddIdRange(0, 100);
    CColModel::InitialiseBuiltInModels();
    CColStore::Initialise();
    DATManager::Initialise();
    // Deleting before creating drops any path manager left over, so each test starts with no paths
    // of its own.
    PathManager::Delete();
    PathManager::Create();
    PathFollowManager::Get().Reset();
    HUDManager::Initialise();
    door_ = CModelInfo::AddPAnimModel(kDoorModel, "door_prop");
    ASSERT_NE(door_, nullptr);
    door_->actionNode = &trees_.tag;  // a default action: doors open
    ASSERT_NE(CModelInfo::AddPAnimModel(kCrateModel, "crate_prop"), nullptr);
    // Marking the models as loaded by hand lets props be made without any streaming from disk. The
    // request test sets the crate back to not loaded to see the other answer.
    for (int32_t m : {kDoorModel, kCrateModel}) Loaded(m);
    // Trigger 0 is the default one every made prop falls back on.
    ASSERT_NE(new Trigger(-1), nullptr);
    // The state opens no standard libraries, so scripts run in these tests can use only the core
    // language.
    L = luaL_newstate();
  }
  // Path records and callbacks are dropped while the Lua state and the props still exist. The
  // props go next, while the world and the pools are up, and the base class closes last.
  void TearDown() override {
    PathFollowManager::Get().Reset();
    ResetScriptCallbacks();
    ResetPropPathCallbacks();
    lua_close(L);
    CPool* props = CPools::GetPropAnimPool();
    // Covers a pool that is not there and skips free slots, which come back as null. Tests need
    // not delete the props they make.
    for (int32_t i = 0; props && i < props->GetCapacity(); ++i)
      if (auto* p = static_cast<CPropAnim*>(props->GetAt(i))) {
        // The prop leaves the world's lists before it is deleted, otherwise they would keep a
        // pointer to freed memory.
        CWorld::Remove(p);
        delete p;
      }
    HUDManager::Shutdown();
    PathManager::Delete();
    DATManager::Shutdown();
    CColStore::ResetState();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    ResetAreaState();
    ShutdownBuiltInColModels();
    WorldTest::TearDown();
  }

  static void Loaded(int32_t model) {
    if (CStreamingInfo* info = CStreaming::GetInfo(model)) info->loadState = STREAMSTATE_LOADED;
  }
  // A 10 x 10 trigger from (x, y) of the model in the area, with or without its prop.
  Trigger* AddTrigger(float x, float y, int32_t model, uint8_t area = 0, bool withProp = true) {
    auto* perimeter = new Perimeter(-1);
    // EXPECT is used because a fatal ASSERT can only appear in a function returning void, and this
    // one returns the trigger.
    EXPECT_NE(perimeter, nullptr);
    // The corners are offsets from the trigger's position: a trigger placed at (20, 0) covers x
    // from 20 to 30 and y from 0 to 10.
    for (const PerimeterPoint& p : {PerimeterPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}})
      perimeter->AddPoint(p.x, p.y);
    perimeter->height = 10.0f;
    perimeter->depth = 1.0f;
    // A model of -1 gives a trigger that has no prop to place, which the tests use as a bare area.
    perimeter->placementModel = model;
    auto* t = new Trigger(-1);
    EXPECT_NE(t, nullptr);
    t->perimeter = perimeter;
    t->position = CVector(x, y, 0.0f);
    t->areaCode = area;
    t->datTag = 2;
    // Without this step the trigger keeps its model but holds no prop, so a test can watch a
    // command create it.
    if (withProp) EXPECT_NE(CreatePlacedTriggerProp(t, false), nullptr);
    return t;
  }
  // Returned as a double because Lua numbers are doubles, so the index goes straight into an
  // argument list.
  static double Index(const Trigger* t) { return GetTriggerIndex(t); }
  // Valid only while the trigger's linked entity is a prop or null. The cast itself checks
  // nothing.
  static CPropAnim* PropOf(const Trigger* t) { return static_cast<CPropAnim*>(t->linkedEntity); }
  // Runs the command directly, not through lua_call, so the arguments stay on the stack beneath
  // the results. The top must grow by exactly the count returned: with two arguments on an empty
  // stack and one result, it goes from 2 to 3.
  int Call(int (*command)(lua_State*), const std::vector<ScriptArg>& args) {
    PushScriptArgs(L, args);
    const int before = lua_gettop(L);
    const int n = command(L);
    EXPECT_EQ(lua_gettop(L), before + n);
    return n;
  }
  // For commands that answer exactly one value. A command that returned nothing would fail the
  // first check, since the top of the stack would then still be an argument.
  bool Ask(int (*command)(lua_State*), const std::vector<ScriptArg>& args) {
    EXPECT_EQ(Call(command, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  // Counts back from the top, so 0 is the value pushed last. Of three results x, y and z,
  // Result(2) is x.
  double Result(int i) const { return lua_tonumber(L, lua_gettop(L) - i); }
  // A straight path along +x through the points; its index.
  int32_t AddPath(const std::vector<float>& xs) {
    // The path goes through the real text format: it is written as dat text and read back by the
    // path manager's own loader, so it is built as a path from a file would be.
    DatFileSpec spec;
    DatPathSpec path;
    // The running number keeps names distinct within a test, so the lookup by name at the end
    // finds this path and not an earlier one.
    path.name = "Rail" + std::to_string(paths_++);
    for (float x : xs) {
      DatPathPointSpec p;
      p.position[0] = x;
      path.points.push_back(p);
    }
    spec.paths = {path};
    const std::string text = WriteDatText(spec);
    TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
    // The counts at the head of the text must be consumed in this order before LoadPaths can start
    // at the path records. The null target throws the values away.
    for (const char* key : {"NPATHS", "NPOINTS", "NTRIGGERS", "NPERIMETERS", "NPOIS"})
      a.ReadInt(nullptr, key);
    PathManager::Get()->LoadPaths(a, 1);
    // Looked up by name after loading; the caller checks that the index is not negative.
    return PathManager::Get()->FindPathIndexByName(path.name.c_str());
  }

  CPAnimModelInfo* door_ = nullptr;
  lua_State* L = nullptr;
  int paths_ = 0;
};

TEST_F(PropAnimCommandsTest, ARequestIsTrueWithoutAModelAndOnceTheModelIsIn) {
  const Trigger* bare = AddTrigger(0, 0, -1, 0, false);
  const Trigger* crate = AddTrigger(20, 0, kCrateModel, 0, false);
  // A trigger that asks for no model has nothing to wait for, so the answer is true at once.
  EXPECT_TRUE(Ask(ScriptCmd_PAnimRequest, {Index(bare)}));
  CStreaming::GetInfo(kCrateModel)->loadState = STREAMSTATE_NOTLOADED;
  EXPECT_FALSE(Ask(ScriptCmd_PAnimRequest, {Index(crate)}));
  Loaded(kCrateModel);
  EXPECT_TRUE(Ask(ScriptCmd_PAnimRequest, {Index(crate)}));
  // No argument, nil, a negative or unknown index and a string name no trigger. Each still gets
  // one value, false, so a script that waits on the answer never reads a missing result.
  for (const std::vector<ScriptArg>& none :
       std::vector<std::vector<ScriptArg>>{{}, {ScriptNil{}}, {-1.0}, {5000.0}, {std::string("x")}})
    EXPECT_FALSE(Ask(ScriptCmd_PAnimRequest, none));
}

TEST_F(PropAnimCommandsTest, CreateMakesATriggersPropOnceAndForceCreateTakesOnlyItsShape) {
  const Trigger* t = AddTrigger(5, 5, kCrateModel, 0, false);
  // The prop appears at the trigger's own position, here x = 5, and the trigger links to it.
  Call(ScriptCmd_PAnimCreate, {Index(t), 0.0, false});
  CPropAnim* made = PropOf(t);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pathObstacle, 0);
  EXPECT_FLOAT_EQ(made->GetPosition().x, 5.0f);
  // The short form with the index alone is accepted too. The pointer comparison shows that a
  // second call does not replace the prop.
  Call(ScriptCmd_PAnimCreate, {Index(t)});
  EXPECT_EQ(PropOf(t), made) << "the trigger keeps the prop it holds";
  // Counted after the trigger's prop was made, so any refused call that created something would
  // raise the number.
  const int32_t before = CPools::GetPropAnimPool()->GetNoOfUsedSpaces();
  const double nan = std::nan("");
  // In order: the area missing, one argument too many, a NaN coordinate, a height far out of the
  // world, area 64, a string and a boolean where numbers belong, an unknown model, and a number in
  // place of the name.
  const std::vector<std::vector<ScriptArg>> refused = {
      {std::string("crate_prop"), 1.0, 2.0, 3.0, 90.0},
      {std::string("crate_prop"), 1.0, 2.0, 3.0, 90.0, 0.0, 1.0},
      {std::string("crate_prop"), nan, 2.0, 3.0, 90.0, 0.0},
      {std::string("crate_prop"), 1.0, 2.0, 1e30, 90.0, 0.0},
      {std::string("crate_prop"), 1.0, 2.0, 3.0, 90.0, 64.0},
      {std::string("crate_prop"), 1.0, std::string("2"), 3.0, true, 0.0},
      {std::string("no_such_model"), 1.0, 2.0, 3.0, 90.0, 0.0},
      {-1.0, 1.0, 2.0, 3.0, 90.0, 0.0},
  };
  for (const auto& args : refused) Call(ScriptCmd_PAnimForceCreate, args);
  EXPECT_EQ(CPools::GetPropAnimPool()->GetNoOfUsedSpaces(), before);
  Call(ScriptCmd_PAnimForceCreate, {std::string("crate_prop"), 1.0, 2.0, 3.0, 90.0, 7.0});
  ASSERT_EQ(CPools::GetPropAnimPool()->GetNoOfUsedSpaces(), before + 1);
  // The radius of 1 keeps the first prop out of the search. It stands at (5, 5), at least 5 units
  // from (1, 2), so only the forced prop can be found.
  CEntity* force =
      CWorld::FindNearestEntityOfModel(kCrateModel, CVector(1, 2, 3), 1.0f, kWorldListObjects);
  ASSERT_NE(force, made);
  ASSERT_NE(force, nullptr);
  EXPECT_EQ(force->areaCode, 7);
  EXPECT_FLOAT_EQ(force->GetPosition().z, 3.0f) << "no collision model of its own: no lift";
  // The script gives the heading in degrees and the entity keeps radians: 90 becomes 1.5707964.
  EXPECT_NEAR(force->GetHeading(), 1.5707964f, 1e-4f);
}

// Area 0's props stay, area 5's go, except those the level keeps: a
// mission-specific trigger's and a placement file's.
TEST_F(PropAnimCommandsTest, AreaPropsRemovesOtherAreasPropsBeforeMakingItsOwn) {
  // The triggers stand 20 apart and are 10 wide, so none overlap. The last three share model and
  // area, which leaves the flag and the tag as the only reasons for a different fate.
  const Trigger* here = AddTrigger(0, 0, kCrateModel, 0);
  const Trigger* missing = AddTrigger(20, 0, kCrateModel, 0, false);
  const Trigger* other = AddTrigger(40, 0, kCrateModel, 5);
  Trigger* kept = AddTrigger(60, 0, kCrateModel, 5);
  kept->flags |= Trigger::kFlagMissionSpecific;
  Trigger* placed = AddTrigger(80, 0, kCrateModel, 5);
  placed->datTag = kIplTriggerTag;
  CPropAnim* herePro = PropOf(here);
  Call(ScriptCmd_PAnimAreaProps, {0.0});
  // The prop already standing in area 0 is the same object afterwards, while the trigger that held
  // none has gained one.
  EXPECT_EQ(PropOf(here), herePro);
  EXPECT_NE(PropOf(missing), nullptr);
  EXPECT_EQ(other->linkedEntity, nullptr);
  EXPECT_NE(kept->linkedEntity, nullptr);
  EXPECT_NE(placed->linkedEntity, nullptr);
  // Four props are left here: here, missing, kept and placed.
  const int32_t count = CPools::GetPropAnimPool()->GetNoOfUsedSpaces();
  // Areas -1, 64, NaN and the string "0" are refused. Had one been taken as some other area, area
  // 0's props would have gone and the count would change. The valid repeat finds every area 0
  // trigger already filled.
  for (double area : {-1.0, 64.0, std::nan("")}) Call(ScriptCmd_PAnimAreaProps, {area});
  Call(ScriptCmd_PAnimAreaProps, {std::string("0")});
  Call(ScriptCmd_PAnimAreaProps, {0.0});
  EXPECT_EQ(CPools::GetPropAnimPool()->GetNoOfUsedSpaces(), count) << "made once";
}

TEST_F(PropAnimCommandsTest, OpenDoorsOpensTheNearestOrEveryDoorWithinTheRadius) {
  const Trigger* a = AddTrigger(1, 0, kDoorModel);
  const Trigger* b = AddTrigger(3, 0, kDoorModel);
  const Trigger* c = AddTrigger(8, 0, kDoorModel);
  // The crate is nearer to the origin than any door, but its model was given no default action, so
  // it must never be picked or opened.
  const Trigger* crate = AddTrigger(0.5f, 0, kCrateModel);
  const auto open = [&] {
    // One digit for each of a, b, c and the crate, so "1100" means that only a and b are open.
    std::string s;
    for (const Trigger* t : {a, b, c, crate}) s += PropOf(t)->IsOpen() ? '1' : '0';
    return s;
  };
  const auto shut = [&] {
    for (const Trigger* t : {a, b, c, crate}) PropOf(t)->SetOpen(false);
  };
  // Without a radius only the nearest door opens: a at distance 1, although the crate lies at 0.5.
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0});
  EXPECT_EQ(open(), "1000");
  shut();
  // A radius of 5 takes in a at 1 and b at 3 but not c at 8.
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0, 5.0});
  EXPECT_EQ(open(), "1100");
  shut();
  // The fifth argument limits the sweep to one model. The crate's name matches a prop in range
  // that is no door, and the other name matches no model, so nothing opens.
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0, 5.0, std::string("crate_prop")});
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0, 5.0, std::string("nothing")});
  // A bad centre or radius opens nothing. In particular, an infinite radius does not mean every
  // door, and a negative one does not fall back to the nearest.
  Call(ScriptCmd_PAnimOpenDoors, {std::nan(""), 0.0, 0.0});
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0, std::numeric_limits<double>::infinity()});
  Call(ScriptCmd_PAnimOpenDoors, {0.0, 0.0, 0.0, -5.0});
  EXPECT_EQ(open(), "0000");
}

// Each command writes its own word of the prop and no other prop's.
struct WordCase {
  const char* name;
  int (*command)(lua_State*);
  std::vector<ScriptArg> args;  // after the trigger
  // A plain function pointer is enough because the readers capture nothing. Each one widens its
  // field to int32_t, so that words of different types share one comparison.
  int32_t (*read)(const CPropAnim&);
  int32_t expected;
};

// Joins the world fixture to the parameter, so each case runs as its own test in a fresh world.
class PropWords : public PropAnimCommandsTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(PropWords, AreWrittenOnTheTriggersPropOnly) {
  const WordCase& c = GetParam();
  const Trigger* t = AddTrigger(0, 0, kCrateModel);
  const Trigger* other = AddTrigger(30, 0, kCrateModel);
  // The other prop's word is remembered, not assumed, because the default differs from field to
  // field.
  const int32_t before = c.read(*PropOf(other));
  std::vector<ScriptArg> args = {Index(t)};
  // The trigger index comes first in every command under test, and the case's own arguments follow
  // it.
  args.insert(args.end(), c.args.begin(), c.args.end());
  Call(c.command, args);
  EXPECT_EQ(c.read(*PropOf(t)), c.expected);
  EXPECT_EQ(c.read(*PropOf(other)), before);
  // A stale trigger index writes nothing anywhere.
  args[0] = 9999.0;
  Call(c.command, args);
  EXPECT_EQ(c.read(*PropOf(other)), before);
}

// Some words store the reverse of what the script says: making a prop not targetable sets
// targetLock to 1, and hiding the health bar sets flag 3. Damage is clamped to a signed 16-bit
// word from 0 up, so 1e30 becomes 32767 and -7 becomes 0. The case name becomes part of the test's
// name and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropWords,
    ::testing::Values(WordCase{"Damage",
                               ScriptCmd_PAnimOverrideDamage,
                               {40.0},
                               [](const CPropAnim& p) { return int32_t{p.hitPointOverride}; },
                               40},
                      WordCase{"DamageHuge",
                               ScriptCmd_PAnimOverrideDamage,
                               {1e30},
                               [](const CPropAnim& p) { return int32_t{p.hitPointOverride}; },
                               32767},
                      WordCase{"DamageNegative",
                               ScriptCmd_PAnimOverrideDamage,
                               {-7.0},
                               [](const CPropAnim& p) { return int32_t{p.hitPointOverride}; },
                               0},
                      WordCase{"MinDamage",
                               ScriptCmd_PAnimOverrideMinDamage,
                               {12.0},
                               [](const CPropAnim& p) { return int32_t{p.minimumDamage}; },
                               12},
                      WordCase{"Targetable",
                               ScriptCmd_PAnimMakeTargetable,
                               {false},
                               [](const CPropAnim& p) { return p.targetLock; },
                               1},
                      WordCase{"VisuallyTargetable",
                               ScriptCmd_PAnimMakeVisuallyTargetable,
                               {false},
                               [](const CPropAnim& p) { return int32_t{p.notVisuallyTargetable}; },
                               1},
                      WordCase{"PulseOn",
                               ScriptCmd_PAnimSetPulsateLight,
                               {true},
                               [](const CPropAnim& p) { return int32_t{p.pulseOn}; },
                               1},
                      WordCase{"PulseOffLightsFully",
                               ScriptCmd_PAnimSetPulsateLight,
                               {false},
                               [](const CPropAnim& p) {
                                 // Scaled by 100 to fit the integer comparison: a full brightness
                                 // of 1.0 reads as 100. Switching the pulse off must not leave the
                                 // light at a dim point of its cycle.
                                 return static_cast<int32_t>(p.pulseValue * 100.0f);
                               },
                               100},
                      WordCase{"NoHealthBar",
                               ScriptCmd_PAnimShowHealthBar,
                               {false},
                               [](const CPropAnim& p) { return p.GetPropFlag(3); },
                               1}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST_F(PropAnimCommandsTest, StreamingUseAndDestroyerAreReadFromTheTriggerAndItsProp) {
  Trigger* t = AddTrigger(0, 0, kCrateModel);
  // The command only switches a flag bit on the trigger; the prop it already holds stays, as the
  // lines below still use it.
  Call(ScriptCmd_PAnimEnableStreaming, {Index(t), false});
  EXPECT_EQ(t->flags & Trigger::kFlagMayCreateProp, 0);
  Call(ScriptCmd_PAnimEnableStreaming, {Index(t), true});
  EXPECT_NE(t->flags & Trigger::kFlagMayCreateProp, 0);
  EXPECT_FALSE(Ask(ScriptCmd_PAnimIsUsed, {Index(t)}));
  // Set by hand because no ped is there to use the prop.
  PropOf(t)->usage.state = PropUsage::kInUse;
  EXPECT_TRUE(Ask(ScriptCmd_PAnimIsUsed, {Index(t)}));
  // A destroyer that is no live ped answers 0.
  PropOf(t)->responsible = PropOf(t);
  const int32_t handle = CPools::GetPropAnimHandle(PropOf(t));
  // Covers the trigger index, the handle with kind 5, the handle with kinds 0 and 2, and no
  // arguments. All of them must answer exactly one number.
  for (const std::vector<ScriptArg>& args : std::vector<std::vector<ScriptArg>>{
           {Index(t)}, {double(handle), 5.0}, {double(handle), 0.0}, {double(handle), 2.0}, {}}) {
    ASSERT_EQ(Call(ScriptCmd_PAnimDestroyedByPed, args), 1);
    EXPECT_EQ(Result(0), 0.0);
  }
}

TEST_F(PropAnimCommandsTest, TheHealthBarTracksTheProp) {
  const Trigger* t = AddTrigger(0, 0, kCrateModel);
  auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  ASSERT_NE(bar, nullptr);
  // Set beforehand so that the false expected below proves the command cleared it.
  bar->fightLayout = true;
  Call(ScriptCmd_PAnimShowHealthBar, {Index(t), true, std::string("CRATE"), false});
  EXPECT_EQ(bar->prop.Get(), PropOf(t));
  EXPECT_STREQ(bar->title1Key, "CRATE");
  EXPECT_FALSE(bar->fightLayout);
  // The oversized key costs only the title. The rest of the call still applies, as largeStyle
  // shows.
  Call(ScriptCmd_PAnimShowHealthBar, {Index(t), true, std::string(65536, 'k'), true});
  EXPECT_TRUE(bar->largeStyle);
  EXPECT_FALSE(bar->hasTitle1) << "a key too long for the bar is none";
  // Flag 3 is the one that keeps a prop's bar hidden, set here so that the check below can see the
  // hide command clear it.
  PropOf(t)->SetPropFlag(3, 1);
  Call(ScriptCmd_PAnimHideHealthBar, {Index(t)});
  EXPECT_EQ(bar->prop.Get(), nullptr);
  EXPECT_EQ(PropOf(t)->GetPropFlag(3), 0);
}

// The points the follower tells the script of.
struct PathCalls : ScriptService {
  struct Call {
    int32_t slot, handle, path, point;
  };
  // Calls are kept in the order they arrive, so a test can check both how many points were
  // reported and which.
  std::vector<Call> calls;
  void CallPathCallback(int32_t slot, int32_t handle, int32_t path, int32_t point) override {
    calls.push_back({slot, handle, path, point});
  }
};

TEST_F(PropAnimCommandsTest, APropFollowsItsPathUntilDoneAndKeepsItsFunction) {
  PathCalls script;
  // Declared after script, so the guard is gone before the object it points at.
  ScopedService<ScriptService> scriptGuard{&script};
  const Trigger* t = AddTrigger(0, 0, kCrateModel);
  CPropAnim* prop = PropOf(t);
  // The path starts where the prop stands and runs 2 units along x.
  const int32_t path = AddPath({0.0f, 2.0f});
  ASSERT_GE(path, 0);
  // The arguments are pushed by hand because the fourth is a Lua function taken from a global.
  // Clearing the stack first makes the trigger index argument 1.
  luaL_dostring(L, "function passed() end");
  lua_settop(L, 0);
  lua_pushnumber(L, Index(t));
  lua_pushnumber(L, path);
  lua_pushboolean(L, 0);
  lua_getglobal(L, "passed");
  ScriptCmd_PAnimFollowPath(L);
  PathFollowManager& m = PathFollowManager::Get();
  ASSERT_TRUE(m.IsFollowingPath(prop));
  EXPECT_TRUE(PropPathCallbackSet(prop));
  // The speed of 1 is taken. NaN and 1e30 are refused and leave it as it was, which the read below
  // confirms.
  Call(ScriptCmd_PAnimSetPathFollowSpeed, {Index(t), 1.0});
  Call(ScriptCmd_PAnimSetPathFollowSpeed, {Index(t), std::nan("")});
  Call(ScriptCmd_PAnimSetPathFollowSpeed, {Index(t), 1e30});
  ASSERT_EQ(Call(ScriptCmd_PAnimGetPathFollowSpeed, {Index(t)}), 1);
  EXPECT_FLOAT_EQ(Result(0), 1.0f);
  EXPECT_FALSE(Ask(ScriptCmd_IsPathDone, {Index(t)}));
  // 150 updates in 3 s make 0.02 s each. Two units at speed 1 need 100 updates, so the other 50
  // run after the end and must not report the last point again.
  for (int i = 0; i < 150; ++i) m.Update();  // 3 s at 1 unit a second
  EXPECT_TRUE(Ask(ScriptCmd_IsPathDone, {Index(t)}));
  ASSERT_EQ(script.calls.size(), 1u) << "one point passed: the last";
  // The record is still there after the path is done, since nothing asked for it to be cleared,
  // and it holds the slot that was called.
  EXPECT_EQ(script.calls[0].slot, m.FindRecord(prop)->callback);
  EXPECT_EQ(script.calls[0].handle, CPools::GetPropAnimHandle(prop));
  EXPECT_EQ(script.calls[0].path, path);
  EXPECT_EQ(script.calls[0].point, 1);
  ASSERT_EQ(Call(ScriptCmd_PAnimGetPosition, {Index(t)}), 3);
  EXPECT_FLOAT_EQ(Result(2), 2.0f);
  // A reset puts the prop back on its way, so the same record no longer counts as done.
  Call(ScriptCmd_PAnimFollowPathReset, {Index(t)});
  EXPECT_FALSE(Ask(ScriptCmd_IsPathDone, {Index(t)}));
  // The pair form, a stale pair and a path that is not there.
  const double handle = CPools::GetPropAnimHandle(prop);
  // The handle plus 1 no longer matches the prop, so the prop goes on following. Only the exact
  // handle with kind 5 stops it.
  Call(ScriptCmd_PAnimStopFollowPath, {handle + 1.0, 5.0});
  EXPECT_TRUE(m.IsFollowingPath(prop));
  Call(ScriptCmd_PAnimStopFollowPath, {handle, 5.0});
  EXPECT_FALSE(m.IsFollowingPath(prop));
  // The record the prop left keeps no function for the next entity it takes.
  const Trigger* next = AddTrigger(40, 0, kCrateModel);
  // A rotation also takes a follow record but passes no function. A slot left over from the first
  // prop would call its function for the wrong entity, so the field must be 0.
  Call(ScriptCmd_PAnimRotate, {Index(next), 90.0, 45.0});
  ASSERT_NE(m.FindRecord(PropOf(next)), nullptr);
  EXPECT_EQ(m.FindRecord(PropOf(next))->callback, 0);
  Call(ScriptCmd_PAnimStopFollowPath, {Index(next)});
  // Path numbers past the end or below zero start nothing, so the prop stays without a follow.
  Call(ScriptCmd_PAnimFollowPath, {handle, 5.0, 999.0, true});
  Call(ScriptCmd_PAnimFollowPath, {handle, 5.0, -1.0, true});
  EXPECT_FALSE(m.IsFollowingPath(prop));
  Call(ScriptCmd_PAnimFollowPath, {handle, 5.0, double(path), true});
  EXPECT_TRUE(m.IsFollowingPath(prop));
  EXPECT_FALSE(PropPathCallbackSet(prop)) << "no function given";
  // An unknown prop yields no result at all, not a speed of 0.
  EXPECT_EQ(Call(ScriptCmd_PAnimGetPathFollowSpeed, {9999.0}), 0);
}

TEST_F(PropAnimCommandsTest, ARotationTurnsThePropAndRefusesBadNumbers) {
  const Trigger* t = AddTrigger(0, 0, kCrateModel);
  CPropAnim* prop = PropOf(t);
  PathFollowManager& m = PathFollowManager::Get();
  // A NaN angle or an infinite speed is turned away before any record is made.
  Call(ScriptCmd_PAnimRotate, {Index(t), std::nan(""), 45.0});
  Call(ScriptCmd_PAnimRotate, {Index(t), 90.0, std::numeric_limits<double>::infinity()});
  EXPECT_FALSE(m.IsFollowingPath(prop));
  Call(ScriptCmd_PAnimRotate, {Index(t), 90.0, 45.0});
  // This must come after the rotation starts, because the flag lives on the record that the
  // rotation creates.
  Call(ScriptCmd_PAnimClearWhenDoneRotation, {Index(t)});
  ASSERT_NE(m.FindRecord(prop), nullptr);
  EXPECT_EQ(m.FindRecord(prop)->clearWhenDone, 1);
  // 90 degrees at 45 a second takes 2 s, which is 100 updates of 0.02 s; the other 10 leave room
  // for rounding.
  for (int i = 0; i < 110; ++i) m.Update();
  EXPECT_FALSE(m.IsFollowingPath(prop)) << "released once done";
  EXPECT_NEAR(prop->GetHeading(), 1.5707964f, 1e-3f);
}

TEST_F(PropAnimCommandsTest, NodeCommandsTakeOnlyTheirShapesAndSeparatedPaths) {
  const Trigger* t = AddTrigger(0, 0, kCrateModel);
  // A well-formed question about a node that is not playing gets one answer, false.
  EXPECT_EQ(Call(ScriptCmd_PAnimIsPlaying, {Index(t), std::string("/Global/Door"), true}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Malformed calls return no result, unlike the false above. They are a path without its leading
  // separator, a missing last boolean, a number in its place, a boolean as the prop, a NaN
  // coordinate, and the position form without its boolean.
  for (const std::vector<ScriptArg>& args : std::vector<std::vector<ScriptArg>>{
           {Index(t), std::string("Global/Door"), true},
           {Index(t), std::string("/Global/Door")},
           {Index(t), std::string("/Global/Door"), 1.0},
           {true, std::string("/Global/Door"), true},
           {std::string("crate_prop"), 0.0, 0.0, std::nan(""), 1.0, std::string("/G"), true},
           {std::string("crate_prop"), 0.0, 0.0, 0.0, 1.0, std::string("/G")}})
    EXPECT_EQ(Call(ScriptCmd_PAnimIsPlaying, args), 0);
  // A backslash counts as a separator as well, so this call has a valid shape and gets its answer.
  EXPECT_EQ(Call(ScriptCmd_PAnimIsPlaying,
                 {std::string("crate_prop"), 0.0, 0.0, 0.0, 1.0, std::string("\\G"), false}),
            1);
  // No node, and a path without its separator, change nothing.
  CPropAnim* prop = PropOf(t);
  // Any value that is not overwritten would do; it lets the check below notice a write. DoorTrees
  // hands out a bank for every path, so the null bank shows that the refused calls stored none.
  prop->treeIndex = 3;
  Call(ScriptCmd_PAnimSetActionNode, {Index(t), std::string("Global/Door"), std::string("x")});
  Call(ScriptCmd_PAnimSetActionNode, {Index(t), std::string("/Global/None"), std::string("")});
  EXPECT_EQ(prop->treeIndex, 3);
  EXPECT_EQ(prop->bank, nullptr);
}

TEST_F(PropAnimCommandsTest, DestroyedPropsInsideTheTriggerAreCountedAndPoolIndexNamesThem) {
  // This trigger holds no prop and spans 0 to 10 on both axes, so the prop at (2, 2) is inside and
  // the one at (30, 30) is outside.
  const Trigger* area = AddTrigger(0, 0, -1, 0, false);
  const Trigger* in = AddTrigger(2, 2, kCrateModel);
  const Trigger* out = AddTrigger(30, 30, kCrateModel);
  // Both props are marked destroyed by hand, which leaves position as the only reason to count one
  // and not the other.
  PropOf(in)->propFlags[kPropDestroyed] = 1;
  PropOf(out)->propFlags[kPropDestroyed] = 1;
  ASSERT_EQ(Call(ScriptCmd_PAnimNumDestroyed, {Index(area), std::string("crate_prop")}), 1);
  EXPECT_EQ(Result(0), 1.0);
  // The name filters by model: the destroyed prop inside the area is a crate, so no doors are
  // counted.
  ASSERT_EQ(Call(ScriptCmd_PAnimNumDestroyed, {Index(area), std::string("door_prop")}), 1);
  EXPECT_EQ(Result(0), 0.0);
  ASSERT_EQ(Call(ScriptCmd_PAnimNumDestroyed, {9999.0}), 1);
  EXPECT_EQ(Result(0), 0.0);
  // The handle is pushed first and the kind, 5, last. Together they form the pair that the other
  // prop commands accept.
  ASSERT_EQ(Call(ScriptCmd_PAnimGetPoolIndex, {std::string("crate_prop"), 2.0, 2.0, 0.0, 1.0}), 2);
  EXPECT_EQ(Result(1), CPools::GetPropAnimHandle(PropOf(in)));
  EXPECT_EQ(Result(0), 5.0);
  for (const std::vector<ScriptArg>& args :
       std::vector<std::vector<ScriptArg>>{{std::string("crate_prop"), 50.0, 50.0, 0.0, 1.0},
                                           {std::string("crate_prop"), 2.0, 2.0, 0.0, std::nan("")},
                                           {std::string("crate_prop"), 2.0, 2.0, 0.0, -1.0},
                                           {std::string("nothing"), 2.0, 2.0, 0.0, 1.0}}) {
    // A failed search still pushes two values, both -1, so a script that unpacks a pair gets one.
    // Nothing nearby, a NaN or negative radius and an unknown model all end this way.
    ASSERT_EQ(Call(ScriptCmd_PAnimGetPoolIndex, args), 2);
    EXPECT_EQ(Result(1), -1.0);
    EXPECT_EQ(Result(0), -1.0);
  }
  // A socket the model does not have falls back to the prop's own position, so x is 2. A trigger
  // without a prop returns nothing.
  ASSERT_EQ(Call(ScriptCmd_PAnimGetSocketXYZ, {Index(in), std::string("none")}), 3);
  EXPECT_FLOAT_EQ(Result(2), 2.0f);
  EXPECT_EQ(Call(ScriptCmd_PAnimGetSocketXYZ, {Index(area), std::string("none")}), 0);
}

TEST_F(PropAnimCommandsTest, HostileArgumentsNeverFail) {
  AddTrigger(0, 0, kDoorModel);
  AddTrigger(0, 0, kCrateModel, 3);
  const std::vector<int (*)(lua_State*)> commands = {ScriptCmd_PAnimModelNeeded,
                                                     ScriptCmd_PAnimRequest,
                                                     ScriptCmd_PAnimCreate,
                                                     ScriptCmd_PAnimForceCreate,
                                                     ScriptCmd_PAnimAreaProps,
                                                     ScriptCmd_PAnimEnableStreaming,
                                                     ScriptCmd_PAnimTypeSetPickupListOverride,
                                                     ScriptCmd_PAnimIsUsed,
                                                     ScriptCmd_PAnimNumDestroyed,
                                                     ScriptCmd_PAnimDestroyedByPed,
                                                     ScriptCmd_PAnimOverrideDamage,
                                                     ScriptCmd_PAnimOverrideMinDamage,
                                                     ScriptCmd_PAnimResetAllDamageable,
                                                     ScriptCmd_PAnimMakeTargetable,
                                                     ScriptCmd_PAnimMakeVisuallyTargetable,
                                                     ScriptCmd_PAnimShowHealthBar,
                                                     ScriptCmd_PAnimHideHealthBar,
                                                     ScriptCmd_PAnimSetPulsateLight,
                                                     ScriptCmd_PAnimBreakLight,
                                                     ScriptCmd_PAnimOpenDoors,
                                                     ScriptCmd_PAnimIsPlaying,
                                                     ScriptCmd_PAnimIsPlayingNode,
                                                     ScriptCmd_PAnimSetActionNode,
                                                     ScriptCmd_PAnimGetPosition,
                                                     ScriptCmd_PAnimGetSocketXYZ,
                                                     ScriptCmd_PAnimGetPoolIndex,
                                                     ScriptCmd_PAnimFollowPath,
                                                     ScriptCmd_PAnimFollowPathReset,
                                                     ScriptCmd_PAnimStopFollowPath,
                                                     ScriptCmd_PAnimSetPathFollowSpeed,
                                                     ScriptCmd_PAnimGetPathFollowSpeed,
                                                     ScriptCmd_PAnimFollowPathSoundLoop,
                                                     ScriptCmd_PAnimRotate,
                                                     ScriptCmd_PAnimClearWhenDoneRotation,
                                                     ScriptCmd_IsPathDone};
  // Guards the list against a lost entry. Adding a command to it means raising this number too.
  ASSERT_EQ(commands.size(), 35u);
  std::vector<std::vector<ScriptArg>> lists = HostileArgLists();
  // The first trigger's prop named every way, with hostile values after it.
  for (const std::vector<ScriptArg>& tail : HostileArgLists()) {
    // Index 1 is the door's trigger, as SetUp took 0. It must stay the first one added, or these
    // lists would no longer reach a live prop.
    std::vector<ScriptArg> args = {1.0};
    args.insert(args.end(), tail.begin(), tail.end());
    lists.push_back(args);
  }
  // Call checks the result count each time. One world serves the whole run, so later commands meet
  // whatever state the earlier ones left behind.
  for (auto command : commands)
    for (const auto& args : lists) Call(command, args);
}

}  // namespace

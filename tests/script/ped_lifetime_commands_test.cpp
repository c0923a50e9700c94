// The model, lifetime, action-tree and conversation commands on real peds.
#include <string>

#include "ai/ai_provider.h"
#include "app/core/general_maths.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_movement_commands.h"
#include "script/ped_query_commands.h"
#include "tests/acttree/act_test_support.h"
#include "tests/script/ped_command_support.h"
#include "tests/support/case_names.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

// The population and the conversations neutral: no model, no ped, nobody talking.
class PedLifetimeTest : public PedCommandTest {
 protected:
  // These are members, so a ScopedService made inside a test body is destroyed before them and the
  // services are put back in reverse order.
  ScopedService<AIService> population_;
  ScopedService<StoryService> story_;
};
class PedLifetimeHostTest : public PedCommandHostTest {
 protected:
  // The same two neutral services, for tests whose commands run on the state H under a current
  // script, script_, which keeps lists of the peds and models it holds.
  ScopedService<AIService> population_;
  ScopedService<StoryService> story_;
};

// One yes-or-no command, with the arguments that follow the ped's handle. Only the answer for the
// live ped varies by row; the other handles must give false in every row.
struct AskCase {
  const char* name;
  int (*command)(lua_State*);
  std::vector<double> extra;
  bool live;  // the answer for the live ped
};

class PedQuestions : public PedLifetimeTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(PedQuestions, GoneHandlesAnswerFalse) {
  const AskCase& c = GetParam();
  const int32_t ped = HandledPed({0, 0, 0});
  // Gives the two IsModel rows something to tell apart: 7 matches this ped and 8 does not.
  PedOf(ped)->modelIndex = 7;
  for (int32_t h : {ped, ped + 1, -1, 23 * 256}) {
    SCOPED_TRACE(h);
    std::vector<double> args{double(h)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Call(c.command, args), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, h == ped && c.live);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PedLifetime, PedQuestions,
    ::testing::Values(AskCase{"IsValid", ScriptCmd_PedIsValid, {}, true},
                      AskCase{"IsPlayer", ScriptCmd_PedIsPlayer, {}, false},
                      AskCase{"IsModel", ScriptCmd_PedIsModel, {7}, true},
                      AskCase{"OtherModel", ScriptCmd_PedIsModel, {8}, false},
                      AskCase{"CurrentAnim", ScriptCmd_PedIsCurrentAnim, {}, false},
                      AskCase{"InConversation", ScriptCmd_PedInConversation, {}, false},
                      AskCase{"IsPlaying", ScriptCmd_PedIsPlaying, {}, false}),
    CaseName());

// Follows Lua's own idea of a number: the handle written as text converts and is accepted, while
// the boolean true does not convert and is refused.
TEST_F(PedLifetimeTest, ValidityNeedsANumber) {
  const int32_t ped = HandledPed({0, 0, 0});
  lua_settop(L, 0);
  lua_pushstring(L, std::to_string(ped).c_str());
  ScriptCmd_PedIsValid(L);
  EXPECT_TRUE(lua_toboolean(L, -1));  // a numeric string is a number
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_PedIsValid(L);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedLifetimeTest, ThePlayerIsNeverDeleted) {
  // Static because a local class cannot use the automatic variables of the function around it. It
  // outlives the test, hence the clear, which keeps a repeated run from seeing old entries.
  static std::vector<int32_t> deleted;
  deleted.clear();
  struct Deleting : HandleTablePeds {
    void DeleteScriptPed(int32_t handle, int32_t) override { deleted.push_back(handle); }
  } peds;
  ScopedService<PedService> guard{&peds};
  const int32_t ped = HandledPed({0, 0, 0});
  // The player's handle resolves and is still held back, and the next handle names nobody, so just
  // the third call reaches the service.
  Call(ScriptCmd_PedDelete, {double(playerHandle_)});
  Call(ScriptCmd_PedDelete, {double(ped + 1)});
  Call(ScriptCmd_PedDelete, {double(ped)});
  EXPECT_EQ(deleted, std::vector<int32_t>{ped});
}

// No coordinates and an explicit origin both answer false, so false does not prove that a ped
// stands there. A real point with nobody near it answers true.
TEST_F(PedLifetimeTest, AreaClearOfPedsRefusesTheOrigin) {
  EXPECT_EQ(Call(ScriptCmd_PedAreaClearOfPedsInXYZ, {}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedAreaClearOfPedsInXYZ, {0, 0, 0});
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedAreaClearOfPedsInXYZ, {30, 30, 0});
  EXPECT_TRUE(lua_toboolean(L, -1));
}

// The search takes the last match: with no filter that is other, made last. Asking for faction 6
// drops other, whose faction is 2, and far wins over near because it was made later. An argument
// of -1 leaves its filter open.
TEST_F(PedLifetimeTest, FindRandomPedFiltersFromTheLastSlot) {
  const int32_t near = HandledPed({3, 4, 0});
  const int32_t far = HandledPed({30, 30, 0});
  const int32_t other = HandledPed({1, 0, 0});
  PedOf(other)->facts.Faction = 2;
  struct Case {
    std::vector<double> args;
    // The fourth argument is a distance that includes its edge: near at (3, 4) is exactly 5 from
    // the origin, so 5.0 finds it and 4.9 finds nobody.
    int32_t found;
  } cases[] = {
      {{}, other},     {{6}, far},   {{6, -1, -1, 5.0}, near}, {{6, -1, -1, 4.9}, -1},
      {{2, 1}, other}, {{2, 2}, -1}, {{2, -1, 3}, -1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Call(ScriptCmd_PedFindRandomPed, c.args), 1);
    EXPECT_EQ(lua_tonumber(L, -1), c.found);
  }
}

TEST_F(PedLifetimeTest, PopulationCommandsWaitForThePopulation) {
  // With the neutral service there is no model to give, and both commands answer -1 instead of
  // pushing nothing.
  EXPECT_EQ(Call(ScriptCmd_PedSpawnRandomPed, {}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), -1);
  EXPECT_EQ(Call(ScriptCmd_PedGetRandomModelId, {}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), -1);
  static std::vector<int32_t> asked;
  asked.clear();
  struct Population : AIService {
    // Notes the three values of each request in one flat list, so the check at the end covers
    // their order as well as their content.
    int32_t RandomPopulationModel(int32_t faction, int32_t gender, int32_t stats) override {
      asked.insert(asked.end(), {faction, gender, stats});
      return 42;
    }
    // Offers a place every time, so the -1 from the spawn below is not for want of a position.
    bool PopulationSpawnPosition(const CVector& near, CVector& out) override {
      out = near + CVector(1, 0, 0);
      return true;
    }
  } population;
  ScopedService<AIService> guard{&population};
  Call(ScriptCmd_PedGetRandomModelId, {3});
  EXPECT_EQ(lua_tonumber(L, -1), 42);
  Call(ScriptCmd_PedSpawnRandomPed, {4});
  EXPECT_EQ(lua_tonumber(L, -1), -1);  // no ped resulted
  // Any faction, any gender and any size class; spawning asks 0 and 1.
  EXPECT_EQ(asked, (std::vector<int32_t>{3, 0, 5, 4, 0, 1}));
}

struct WeaponTypeCase {
  const char* name;
  int32_t flags;
  int32_t type;
};

class WeaponType : public PedLifetimeTest, public ::testing::WithParamInterface<WeaponTypeCase> {};

// The two lowest flag bits decide: both set give type 1, the second alone gives 2, and the first
// alone or neither gives 0. The service answers the same flags for any weapon, so the 300 passed
// below has no bearing on the result.
TEST_P(WeaponType, ClassFlagsGiveTheType) {
  // Set anew from the parameter on each run, as the static keeps its value between the rows.
  static int32_t flags;
  flags = GetParam().flags;
  struct ClassFlags : ActionTreeService {
    int32_t WeaponClassFlags(int32_t) override { return flags; }
  } trees;
  ScopedService<ActionTreeService> guard{&trees};
  ASSERT_EQ(Call(ScriptCmd_WeaponGetType, {300}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(PedLifetime, WeaponType,
                         ::testing::Values(WeaponTypeCase{"Both", 3, 1},
                                           WeaponTypeCase{"Second", 2, 2},
                                           WeaponTypeCase{"First", 1, 0},
                                           WeaponTypeCase{"None", 0, 0}),
                         CaseName());

// One handle that fails to resolve calls off the whole conversation: with a, -1 and b nothing
// starts, though a and b both exist.
TEST_F(PedLifetimeTest, AConversationStopsAtTheFirstMissingParticipant) {
  static int32_t started;
  static int32_t count;
  started = count = 0;
  struct Conversations : StoryService {
    bool StartConversation(const char*, const char*, CPed* const*, int32_t n) override {
      ++started;
      count = n;
      return true;
    }
  } story;
  ScopedService<StoryService> guard{&story};
  const int32_t a = HandledPed({0, 0, 0});
  const int32_t b = HandledPed({1, 0, 0});
  lua_settop(L, 0);
  lua_pushstring(L, "/Global/Talk");
  lua_pushstring(L, "Act/Talk.act");
  for (double v : {double(a), -1.0, double(b)}) lua_pushnumber(L, v);
  ASSERT_EQ(ScriptCmd_PedStartConversation(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  EXPECT_EQ(started, 0);
  // Cuts the stack back to the two names, dropping the old handles and the old answer, so the
  // second call starts from a clean list of participants.
  lua_settop(L, 2);
  for (double v : {double(a), double(b)}) lua_pushnumber(L, v);
  ScriptCmd_PedStartConversation(L);
  EXPECT_TRUE(lua_toboolean(L, -1));
  EXPECT_EQ(count, 2);
}

// The slot is the handle's high part; its low byte is the generation.
TEST_F(PedLifetimeTest, AConversationTakesPedsByTheSlotOfTheirHandle) {
  struct Conversations : StoryService {
    // Agrees to every request, so a false answer can come only from the command's own check of the
    // handle.
    bool StartConversation(const char*, const char*, CPed* const*, int32_t) override {
      return true;
    }
  } story;
  ScopedService<StoryService> guard{&story};
  CPed* ped = PedOf(HandledPed({0, 0, 0}));
  ASSERT_NE(ped, nullptr);
  struct Case {
    int32_t handle;
    bool started;
  } cases[] = {
      {(1 << 8) | 30, true},             // a late generation in a low slot
      {(kPedPoolSize << 8) | 1, false},  // past the pool, whatever resolves it
  };
  for (const Case& c : cases) {
    // Both handles are entered for the same living ped, so the lookup would accept either. The
    // second is refused for its slot alone: shifted right by 8 it equals kPedPoolSize, one past
    // the last slot, while 286 gives slot 1.
    TestPedHandles().peds.push_back({c.handle, ped});
    lua_settop(L, 0);
    lua_pushstring(L, "/Global/Talk");
    lua_pushstring(L, "Act/Talk.act");
    lua_pushnumber(L, c.handle);
    ASSERT_EQ(ScriptCmd_PedStartConversation(L), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.started) << c.handle;
  }
}

TEST_F(PedLifetimeTest, TreeQueriesWithoutTheNodeAnswerFalse) {
  const int32_t ped = HandledPed({0, 0, 0});
  lua_settop(L, 0);
  lua_pushnumber(L, ped);
  lua_pushstring(L, "/Global/Nowhere");
  lua_pushboolean(L, 1);
  ASSERT_EQ(ScriptCmd_PedIsPlaying(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Keeps the ped, the path and the flag and drops the answer, so that the next command finds the
  // same three arguments. The later calls do the same.
  lua_settop(L, 3);
  ASSERT_EQ(ScriptCmd_PedIsDoingTask(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  lua_settop(L, 3);
  ASSERT_EQ(ScriptCmd_PedSetTaskNode(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  lua_settop(L, 3);
  ASSERT_EQ(ScriptCmd_PedMePlaying(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // A time is a number, so a ped that does not resolve gives 0 and not false.
  ASSERT_EQ(Call(ScriptCmd_PedGetNodeTime, {double(ped + 1)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
}

TEST_F(PedLifetimeTest, SwitchesLandOnThePed) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  Call(ScriptCmd_PedAlwaysUpdateAnimation, {double(ped), 1});
  EXPECT_TRUE(p->GetFlag(kEfKeepAnimating));
  Call(ScriptCmd_PedSetFightingSystem, {double(ped), 3});
  EXPECT_EQ(p->fightingStyle, 3);
  static int32_t pads[2];
  pads[0] = pads[1] = 0;
  struct Pads : HandleTablePeds {
    // Indexes the array directly, so it relies on the command passing on no pad other than 0 or 1.
    void SetPadPed(int32_t pad, CPed*) override { ++pads[pad]; }
  } peds;
  ScopedService<PedService> guard{&peds};
  // The number is read modulo 65536: 65537 becomes 1 and counts for pad 1, and -1 becomes 65535.
  // That one and 2 are refused, leaving one call for pad 0 and two for pad 1.
  for (double id : {0.0, 1.0, 2.0, 65537.0, -1.0})
    Call(ScriptCmd_PedSetControllerID, {double(ped), id});
  EXPECT_EQ(pads[0], 1);
  EXPECT_EQ(pads[1], 2);
}

// Position, heading and area come from the point list, not from the arguments: the first point,
// its 90 degrees and the list's area code end up in the record.
TEST_F(PedLifetimeTest, CharacterTriggersTakeTheListsFirstPoint) {
  static std::vector<ScriptCharacterTrigger> added;
  added.clear();
  struct Triggers : StoryService {
    void AddCharacterTrigger(const ScriptCharacterTrigger& t) override { added.push_back(t); }
  } story;
  ScopedService<StoryService> guard{&story};
  const int32_t list = List({{1, 2, 3}, {4, 5, 6}}, {90, 0});
  GetPointListByIndex(list)->areaCode = 14;
  // Longer than the record's name field, which keeps 63 characters and the terminator.
  const std::string longName(80, 'x');
  // Both commands hand the service a filled record. The checks below read the second one, which
  // the delete command made.
  for (int (*command)(lua_State*) :
       {ScriptCmd_PedCharacterTrigger, ScriptCmd_PedCharacterTriggerDelete}) {
    lua_settop(L, 0);
    for (double a : {7.0, double(list), 2.5}) lua_pushnumber(L, a);
    lua_pushstring(L, "Gary");
    lua_pushstring(L, longName.c_str());
    command(L);
  }
  // There is no list 799, so no record is made and the count stays at two.
  Call(ScriptCmd_PedCharacterTrigger, {7, 799, 2.5});  // no list
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].character, 7);
  EXPECT_EQ(added[1].areaCode, 14);
  EXPECT_EQ(added[1].position.y, 2.0f);
  EXPECT_NEAR(added[1].heading, AngleToHeading(3.1415927f / 2), 1e-6f);
  EXPECT_EQ(added[1].radius, 2.5f);
  EXPECT_STREQ(added[1].name1, "Gary");
  EXPECT_EQ(std::string(added[1].name2), longName.substr(0, 63));
}

// --- With a current script ---------------------------------------------------

TEST_F(PedLifetimeHostTest, MissionAndAmbientMoveTheScriptsHold) {
  AIProvider ai;  // the default objective is the AI's
  ScopedService<AIService> guard{&ai};
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  ASSERT_NE(p, nullptr);
  HostCall(ScriptCmd_PedMakeMissionChar, {double(ped)});
  // Asked twice on purpose: the script must hold the ped once, or a single release would leave an
  // entry behind.
  HostCall(ScriptCmd_PedMakeMissionChar, {double(ped)});
  EXPECT_EQ(script_->m_peds.count, 1);
  EXPECT_EQ(p->createdBy, kPedCreatedMission);
  // Turning ambient takes the ped off the script's list and gives it a default objective, to
  // wander at speed 0.3.
  HostCall(ScriptCmd_PedMakeAmbientKeepResources, {double(ped)});
  EXPECT_EQ(script_->m_peds.count, 0);
  EXPECT_EQ(p->createdBy, kPedCreatedAmbient);
  ASSERT_EQ(QueueOf(p).defaultObjective->kind, kObjectiveWander);
  EXPECT_EQ(static_cast<WanderObjective*>(QueueOf(p).defaultObjective)->speed, 0.3f);
}

TEST_F(PedLifetimeHostTest, RequestedModelsJoinTheScriptsListOnce) {
  constexpr int32_t kModel = 12;
  // Tied to a scope so that the streaming tables are reset even when an ASSERT leaves the test
  // early.
  struct Records {
    Records() { CStreaming::AddIdRange(0, 100); }
    ~Records() { CStreaming::ResetState(); }
  } records;
  CStreamingInfo* info = CStreaming::GetInfo(kModel);
  ASSERT_NE(info, nullptr);
  // The rows run in order on one script, so listed is a running count. A model joins the list when
  // it is loaded and keep is off. It then stays there through the unloaded row, and the last row
  // must not add it again.
  struct Case {
    uint8_t state;
    bool keep;
    bool answer;
    int32_t listed;
  } cases[] = {
      {STREAMSTATE_READING, false, false, 0},   {STREAMSTATE_REQUESTED, false, false, 0},
      {STREAMSTATE_LOADED, true, true, 0},      {STREAMSTATE_LOADED, false, true, 1},
      {STREAMSTATE_NOTLOADED, false, false, 1}, {STREAMSTATE_LOADED, false, true, 1},
  };
  for (const Case& c : cases) {
    info->loadState = c.state;
    ASSERT_EQ(HostCall(ScriptCmd_RequestModel, {double(kModel), c.keep ? 1.0 : 0.0}), 1);
    EXPECT_EQ(lua_toboolean(H, -1) != 0, c.answer);
    EXPECT_EQ(script_->m_models.count, c.listed);
  }
  info->loadState = STREAMSTATE_LOADED;
  HostCall(ScriptCmd_ModelNotNeeded, {double(kModel)});
  EXPECT_EQ(script_->m_models.count, 0);
}

// A lua_CFunction is a plain function and cannot capture anything, so the handle reaches the test
// through a global.
int32_t g_arrivedWith = 0;
int Arrived(lua_State* L) {
  g_arrivedWith = static_cast<int32_t>(lua_tonumber(L, 1));
  return 0;
}

TEST_F(PedLifetimeHostTest, AnArrivalCallsTheScriptWithThePedsHandle) {
  g_arrivedWith = 0;
  const int32_t ped = HandledPed({5, 5, 0});
  CPed* p = PedOf(ped);
  // The list's point is where the ped already stands, so it has arrived as soon as it stops.
  const int32_t list = List({{5, 5, 0}});
  lua_settop(H, 0);
  for (double a : {double(ped), 1.0, double(list), 1.0}) lua_pushnumber(H, a);
  lua_pushcfunction(H, Arrived);
  ScriptCmd_PedMoveToPoint(H);
  auto* order = static_cast<MoveToPosObjective*>(Last(p));
  ASSERT_NE(order, nullptr);
  // Zero intended speed makes the ped count as standing still. The order then reports itself as
  // not complete, yet by that time the script has been told of the arrival.
  p->Requests()->IntentionSpeed = 0.0f;
  EXPECT_FALSE(order->IsComplete());
  EXPECT_EQ(g_arrivedWith, ped);
  // The callback serves once: it is cleared on the order and its Lua reference released, so a
  // later check has nothing to call.
  EXPECT_EQ(order->arrivalCallback.callback, nullptr);
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

}  // namespace

// --- With a loaded tree --------------------------------------------------------

namespace {

// Takes the notes of both service calls in one list. It outlives the fixture, so SetUp empties it.
std::vector<const void*> g_unloaded;

// Loads a small tree for each test, PedBank with the branch Move, its leaf Walk, and a second leaf
// Run, so that paths such as /Global/PedBank/Move/Walk resolve to real nodes.
class PedTreeCommandTest : public PedLifetimeTest {
 protected:
  // The trees' owner notes each bank whose users are reset and each bank unloaded.
  struct UnloadingTrees : ActionTreeService {
    void ResetUsersOfBank(void* bank) override { g_unloaded.push_back(bank); }
    void UnloadBank(void* bank) override { g_unloaded.push_back(bank); }
  } trees_;
  // Declared after trees_ because it points to it: members are built in order and destroyed in
  // reverse, so the service outlives its registration.
  ScopedService<ActionTreeService> treesGuard_{&trees_};

  void SetUp() override {
    PedLifetimeTest::SetUp();
    g_unloaded.clear();
    StartTreeSystemWithoutArchive();
    ActTreeWriter w;
    w.SetRoot(ActNodeSpec::Bank("PedBank")
                  .Add(ActNodeSpec::Bank("Move").Add(ActNodeSpec::Leaf("Walk")))
                  .Add(ActNodeSpec::Leaf("Run")));
    // The buffer lasts until SetUp returns, while the loaded tree is used for the whole test.
    const std::vector<uint8_t> bytes = w.Build();
    tree_ = LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override {
    // The base fixture goes first, since the peds' controllers point to nodes that belong to the
    // trees.
    PedLifetimeTest::TearDown();
    ShutdownActionTrees();
  }
  // Puts ped, path and flag on an empty stack and returns the command's answer. The count is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  bool Ask(int (*command)(lua_State*), int32_t ped, const char* path, bool flag) {
    lua_settop(L, 0);
    lua_pushnumber(L, ped);
    lua_pushstring(L, path);
    lua_pushboolean(L, flag);
    EXPECT_EQ(command(L), 1);
    return lua_toboolean(L, -1) != 0;
  }
  ActionNode* tree_ = nullptr;
};

TEST_F(PedTreeCommandTest, NodesPlayOnTheirControllersAndAnswerQueries) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  EXPECT_TRUE(Ask(ScriptCmd_PedSetActionNode, ped, "/Global/PedBank/Move/Walk", false));
  EXPECT_TRUE(Ask(ScriptCmd_PedIsPlaying, ped, "/Global/PedBank/Move/Walk", false));
  // With the flag off only the node being played matches. With it on, a node above it matches as
  // well, so Move answers true while Walk plays.
  EXPECT_FALSE(Ask(ScriptCmd_PedIsPlaying, ped, "/Global/PedBank/Move", false));
  EXPECT_TRUE(Ask(ScriptCmd_PedIsPlaying, ped, "/Global/PedBank/Move", true));
  // Takes the bare name of a node instead of a path, and finds Move above the Walk that is
  // playing.
  EXPECT_TRUE(Ask(ScriptCmd_PedMePlaying, ped, "Move", false));
  EXPECT_FALSE(Ask(ScriptCmd_PedIsDoingTask, ped, "/Global/PedBank/Run", false));
  // Tasks run on the second controller, index 1, apart from the node set above. That is why Run is
  // no task until this call.
  EXPECT_TRUE(Ask(ScriptCmd_PedSetTaskNode, ped, "/Global/PedBank/Run", false));
  EXPECT_TRUE(Ask(ScriptCmd_PedIsDoingTask, ped, "/Global/PedBank/Run", false));
  EXPECT_EQ(p->trees->controllers[1].CurrentNode, FindActionNode("/Global/PedBank/Run", nullptr));
}

TEST_F(PedTreeCommandTest, SettingTreesStopsTheControllerAndKeepsTheNames) {
  const int32_t ped = HandledPed({0, 0, 0});
  CPed* p = PedOf(ped);
  lua_settop(L, 0);
  lua_pushnumber(L, ped);
  lua_pushstring(L, "/Global/PedBank/Move");
  lua_pushstring(L, "Act/PedBank.act");
  ScriptCmd_PedSetAITree(L);
  EXPECT_STREQ(p->actionTree.overrideName, "/Global/PedBank/Move");
  EXPECT_STREQ(p->actionTree.overrideFile, "Act/PedBank.act");
  EXPECT_EQ(p->trees->contexts[1].RootNode, FindActionNode("/Global/PedBank/Move", nullptr));
  // Uses the same three arguments again, still at the bottom of the stack. This time they go to
  // the ped's main tree, context 0, where the call before filled the override names and context 1.
  ScriptCmd_PedSetActionTree(L);
  EXPECT_STREQ(p->actionTree.treeName, "/Global/PedBank/Move");
  EXPECT_EQ(p->trees->contexts[0].RootNode, FindActionNode("/Global/PedBank/Move", nullptr));
  EXPECT_EQ(p->trees->controllers[0].CurrentNode, nullptr);
}

TEST_F(PedTreeCommandTest, UnloadingABranchGoesThroughTheTreesOwner) {
  lua_settop(L, 0);
  lua_pushstring(L, "/Global/Nowhere");
  ScriptCmd_UnLoadBranch(L);
  EXPECT_TRUE(g_unloaded.empty());
  lua_settop(L, 0);
  lua_pushstring(L, "/Global/PedBank/Move");
  ScriptCmd_UnLoadBranch(L);
  // The test's service only takes notes and frees nothing, so the branch can still be looked up
  // here.
  const void* branch = FindActionNode("/Global/PedBank/Move", nullptr);
  // The same pointer twice means one reset of the branch's users and one unload. Both notes look
  // alike, so this shows that both calls came but not which was first.
  EXPECT_EQ(g_unloaded, (std::vector<const void*>{branch, branch}));
}

}  // namespace

namespace {

// The mission-critical mark, its callback (the ped's death callback) and the
// callback mode.
TEST_F(PedLifetimeTest, MissionCriticalHoldsItsCallbackUntilTheMarkGoes) {
  const int32_t h = HandledPed({1, 1, 0});
  CPed* ped = PedOf(h);
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushboolean(L, 1);
  // The chunk leaves its function on the stack, where it becomes the third argument; the boolean
  // after it is the callback mode.
  luaL_dostring(L, "return function() end");
  lua_pushboolean(L, 1);
  ScriptCmd_PedSetMissionCritical(L);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagMissionCritical), 1);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode), 1);
  EXPECT_TRUE(svc::Script().ObjectiveCallbackLive(ped->deathCallback));
  // Critical again without a callback keeps the one held.
  Call(ScriptCmd_PedSetMissionCritical, {double(h), 1});
  EXPECT_TRUE(svc::Script().ObjectiveCallbackLive(ped->deathCallback));
  // The mode follows each call: with no fourth argument it falls back to 0, although the callback
  // itself is kept.
  EXPECT_EQ(ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode), 0);
  Call(ScriptCmd_PedSetMissionCritical, {double(h), 0});
  EXPECT_EQ(ped->GetPedFlag(kPedFlagMissionCritical), 0);
  // Taking the mark away empties the ped's slot and also releases the Lua reference, which the
  // live count confirms.
  EXPECT_EQ(ped->deathCallback.callback, nullptr);
  EXPECT_EQ(CountLiveCallbacks(), 0);
  // A dead ped, a freed handle and lists of nothing.
  const int32_t dead = HandledPed({2, 2, 0});
  PedOf(dead)->isDead = 1;
  for (const std::vector<double>& args : HostileLists(h, dead, FreedHandle()))
    EXPECT_EQ(Call(ScriptCmd_PedSetMissionCritical, args), 0);
  // Whatever was held goes once the mark does.
  Call(ScriptCmd_PedSetMissionCritical, {double(h), 0});
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

}  // namespace

namespace {

// The queue's removal callback is the script's function, told each kind that leaves.
TEST_F(PedLifetimeHostTest, TheObjectiveRemovedCallbackHearsEachKindThatLeaves) {
  const int32_t h = HandledPed({1, 1, 0});
  lua_settop(H, 0);
  lua_pushnumber(H, h);
  // The global starts at -1, so the check below can tell a callback that never ran from one that
  // was told a kind.
  ASSERT_EQ(luaL_dostring(H, "removedKind = -1; return function(k) removedKind = k end"), 0);
  ScriptCmd_PedSetObjectiveRemovedCallback(H);
  ObjectiveQueue& q = QueueOf(PedOf(h));
  ASSERT_TRUE(q.removalCallback.IsSet());
  // Puts a single objective in the queue, so the removal below can report no other kind.
  Call(ScriptCmd_PedPickup, {double(h), 5});
  ASSERT_EQ(q.count, 1u);
  q.RemoveCurrent();
  lua_getglobal(H, "removedKind");
  EXPECT_EQ(lua_tonumber(H, -1), 23);
  // Nil clears the slot; a ped given as no number changes nothing.
  lua_settop(H, 0);
  // The first argument is no ped here, so the function offered with it must not replace the one
  // already set.
  lua_pushstring(H, "ped");
  luaL_dostring(H, "return function(k) end");
  ScriptCmd_PedSetObjectiveRemovedCallback(H);
  ASSERT_TRUE(q.removalCallback.IsSet());
  lua_settop(H, 0);
  lua_pushnumber(H, h);
  lua_pushnil(H);
  ScriptCmd_PedSetObjectiveRemovedCallback(H);
  EXPECT_FALSE(q.removalCallback.IsSet());
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

// SetupPedObject's sixteen arguments: numbers at 1, 4 and 12, names elsewhere.
struct PedObjectArgs {
  double index = 300;
  std::string name = "NewKid";
  double flag = 1;
  double unique = 3;
  std::string trees[4] = {"/Global/Kid", "Kid.act", "/Global/Over", "Over.act"};
  bool nameIsNumber = false;
  // How many of the sixteen arguments are pushed; the refusal test uses 15.
  int count = 16;
};

// Pushes the arguments in order. The loop counts from 0, so 0, 3 and 11 are the numbers at
// positions 1, 4 and 12. The empty strings at those places in the table only keep the others in
// line and are not pushed.
int CallSetupPedObject(lua_State* L, const PedObjectArgs& a) {
  lua_settop(L, 0);
  const std::string names[16] = {"",         a.name,     "kid_txd",  "",        "STAT_KID", "Nerds",
                                 "Tree",     "null",     "null",     "null",    "unused",   "",
                                 a.trees[0], a.trees[1], a.trees[2], a.trees[3]};
  for (int i = 0; i < a.count; ++i) {
    if (i == 0)
      lua_pushnumber(L, a.index);
    else if (i == 3)
      lua_pushnumber(L, a.flag);
    else if (i == 11)
      lua_pushnumber(L, a.unique);
    else if (i == 1 && a.nameIsNumber)
      lua_pushnumber(L, 5);
    else
      lua_pushstring(L, names[i].c_str());
  }
  return ScriptCmd_SetupPedObject(L);
}

TEST_F(PedLifetimeTest, SetupPedObjectMakesAPedModelFromItsNames) {
  CModelInfo::Initialise();
  PedObjectArgs a;
  a.trees[1] = std::string(200, 'x');  // cut to the field
  EXPECT_EQ(CallSetupPedObject(L, a), 0);
  const CBaseModelInfo* made = CModelInfo::GetModelInfo(300);
  ASSERT_NE(made, nullptr);
  // Checked before the cast below, as static_cast does not look at the real type.
  ASSERT_EQ(made->kind, kModelInfoPed);
  const auto* mi = static_cast<const CPedModelInfo*>(made);
  EXPECT_TRUE(mi->IsName("NewKid"));
  EXPECT_EQ(mi->sexFlag, 1);
  EXPECT_EQ(mi->uniqueStatus, 3);
  // The one argument fills both the current value and its default.
  EXPECT_EQ(mi->uniqueStatusDefault, 3);
  // The stats name is kept as a hash, not as text.
  EXPECT_EQ(mi->pedStatsKey, ComputeNameHash("STAT_KID"));
  EXPECT_STREQ(mi->treeName, "/Global/Kid");
  EXPECT_EQ(std::string(mi->treeFile), std::string(CPedModelInfo::kTreeNameSize - 1, 'x'));
  EXPECT_STREQ(mi->overrideTreeFile, "Over.act");
  EXPECT_TRUE(CModelInfo::ms_pedRange.Contains(300));

  // The ped model at the index is reused, its name kept.
  a.name = "OtherName";
  a.flag = 0;
  a.trees[0] = "/Global/Again";
  CallSetupPedObject(L, a);
  // The pointer must be unchanged, which also keeps mi valid for the checks that follow. The
  // second call overwrites the flag and the tree names but not the model's name.
  EXPECT_EQ(CModelInfo::GetModelInfo(300), made);
  EXPECT_TRUE(mi->IsName("NewKid"));
  EXPECT_EQ(mi->sexFlag, 0);
  EXPECT_STREQ(mi->treeName, "/Global/Again");
}

TEST_F(PedLifetimeTest, SetupPedObjectRefusesWhatItCannotUse) {
  CModelInfo::Initialise();
  // Occupies 301 with a model of another kind, which the command must not turn into a ped.
  ASSERT_NE(CModelInfo::AddSimpleModel(301, "lamp"), nullptr);
  CPedModelInfo* loaded = CModelInfo::AddPedModel(302, "Loaded", false);
  ASSERT_NE(loaded, nullptr);
  int clumpStandIn = 0;  // never read: the model only counts as loaded
  loaded->clump = reinterpret_cast<RwClumpModel*>(&clumpStandIn);
  struct Case {
    const char* what;
    PedObjectArgs args;
  };
  std::vector<Case> cases;
  // Starts from arguments that would be accepted and lets the case spoil one of them, so each
  // refusal has a single cause.
  auto with = [](auto change) {
    PedObjectArgs a;
    a.index = 303;  // free, unless a case takes another
    change(a);
    return a;
  };
  cases.push_back({"outside the table", with([](PedObjectArgs& a) { a.index = 12200; })});
  cases.push_back({"negative", with([](PedObjectArgs& a) { a.index = -1; })});
  cases.push_back({"NaN", with([](PedObjectArgs& a) { a.index = std::nan(""); })});
  cases.push_back({"huge", with([](PedObjectArgs& a) { a.index = 1e30; })});
  cases.push_back({"infinite flag", with([](PedObjectArgs& a) { a.unique = INFINITY; })});
  cases.push_back({"too few", with([](PedObjectArgs& a) { a.count = 15; })});
  cases.push_back({"no name", with([](PedObjectArgs& a) { a.name = ""; })});
  cases.push_back({"not a ped model", with([](PedObjectArgs& a) { a.index = 301; })});
  cases.push_back({"loaded", with([](PedObjectArgs& a) { a.index = 302; })});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The command returns 0 when it succeeds too, so this count alone proves little; the state of
    // the table after the loop shows that nothing was made or changed.
    EXPECT_EQ(CallSetupPedObject(L, c.args), 0);
  }
  // Most cases keep the free index 303, so one wrongly accepted among them would leave a model
  // here.
  EXPECT_EQ(CModelInfo::GetModelInfo(303), nullptr);
  EXPECT_EQ(CModelInfo::GetModelInfo(301)->kind, kModelInfoSimple);
  EXPECT_EQ(loaded->treeName[0], '\0');
  EXPECT_EQ(loaded->sexFlag, 0);
  // The pointer leads to a local variable, so it is taken out before anything later could treat it
  // as a real clump.
  loaded->clump = nullptr;
}

}  // namespace

namespace {

// The player's hits on a critical ped that asked to hear of them wait for
// the scripts' step; by then the ped must still be critical, asking and
// holding its callback.
TEST_F(PedLifetimeHostTest, APlayersHitOnACriticalPedIsToldAtTheScriptsStep) {
  // Every callback appends to one shared Lua table, made by the first call and kept by the later
  // ones. The last argument says whether the ped asks to hear of attacks.
  auto critical = [&](int32_t h, bool onAttack) {
    lua_settop(H, 0);
    lua_pushnumber(H, h);
    lua_pushboolean(H, 1);
    ASSERT_EQ(luaL_dostring(H, "told = told or {} return function(h) told[#told + 1] = h end"), 0);
    lua_pushboolean(H, onAttack);
    ScriptCmd_PedSetMissionCritical(H);
  };
  // Counts the calls so far and leaves the stack as it found it. Before the table exists the count
  // is 0.
  auto told = [&]() {
    lua_getglobal(H, "told");
    const int n = lua_istable(H, -1) ? static_cast<int>(lua_objlen(H, -1)) : 0;
    lua_pop(H, 1);
    return n;
  };
  const int32_t asking = HandledPed({1, 1, 0});
  const int32_t quiet = HandledPed({2, 2, 0});
  const int32_t gone = HandledPed({3, 3, 0});
  critical(asking, true);
  critical(quiet, false);
  critical(gone, true);
  // The ped that asks is hit twice, yet one call is expected from the step: its two hits become
  // one, quiet did not ask, and gone loses its handle first.
  for (int32_t h : {asking, asking, quiet, gone}) svc::Script().MissionCriticalAttacked(PedOf(h));
  EXPECT_EQ(told(), 0);
  // Its handle no longer names a ped.
  auto& handles = TestPedHandles().peds;
  // erase returns the next element, so the iterator moves on by itself only when nothing was
  // removed.
  for (auto it = handles.begin(); it != handles.end();)
    it = it->first == gone ? handles.erase(it) : it + 1;
  RunMissionCriticalCalls();
  ASSERT_EQ(told(), 1);
  lua_getglobal(H, "told");
  lua_rawgeti(H, -1, 1);
  EXPECT_EQ(lua_tonumber(H, -1), asking);
  lua_settop(H, 0);
  // A second step with no new hit must stay silent, because the first one emptied the list.
  RunMissionCriticalCalls();
  EXPECT_EQ(told(), 1);
  // No longer critical: nothing, though the hit was queued.
  svc::Script().MissionCriticalAttacked(PedOf(asking));
  HostCall(ScriptCmd_PedSetMissionCritical, {double(asking), 0});
  RunMissionCriticalCalls();
  EXPECT_EQ(told(), 1);
  // A full list refuses the rest; a reset forgets what waits.
  critical(asking, true);
  // Twenty different peds use up the room first, so the hit on the asking ped finds the list full
  // and is lost. The null ped must be harmless as well.
  for (int i = 0; i < 20; ++i) svc::Script().MissionCriticalAttacked(PedOf(HandledPed({4, 4, 0})));
  svc::Script().MissionCriticalAttacked(PedOf(asking));
  svc::Script().MissionCriticalAttacked(nullptr);
  RunMissionCriticalCalls();
  EXPECT_EQ(told(), 1);
  svc::Script().MissionCriticalAttacked(PedOf(asking));
  ResetMissionCriticalCalls();
  RunMissionCriticalCalls();
  EXPECT_EQ(told(), 1);
  // After the reset the list works again and the ped is still registered, so this hit is told.
  svc::Script().MissionCriticalAttacked(PedOf(asking));
  RunMissionCriticalCalls();
  EXPECT_EQ(told(), 2);
}

}  // namespace

namespace {

// A ped's death callback never runs inside the damage that killed it: it
// waits for the scripts' step and is then called with the handle the ped
// had, though the ped is freed by then; a full list lets the rest go.
TEST_F(PedLifetimeHostTest, ADeathCallbackWaitsForTheScriptsStepAndOutlivesItsPed) {
  // Gives the ped a Lua function that writes the handle it receives into a shared table, which
  // shows later who was reported and in what order.
  auto withCallback = [&](int32_t h) {
    lua_settop(H, 0);
    lua_pushnumber(H, h);
    lua_pushboolean(H, 1);
    ASSERT_EQ(luaL_dostring(H, "died = died or {} return function(h) died[#died + 1] = h end"), 0);
    ScriptCmd_PedSetMissionCritical(H);
    ASSERT_NE(PedOf(h)->deathCallback.callback, nullptr);
  };
  auto died = [&]() {
    lua_getglobal(H, "died");
    const int n = lua_istable(H, -1) ? static_cast<int>(lua_objlen(H, -1)) : 0;
    lua_pop(H, 1);
    return n;
  };
  const int32_t hurt = HandledPed({1, 1, 0});
  const int32_t killed = HandledPed({2, 2, 0});
  withCallback(hurt);
  withCallback(killed);
  const int32_t liveBefore = CountLiveCallbacks();
  // Two ways to die, health reaching 0 and being set dead directly, and both must queue the
  // callback.
  PedOf(hurt)->SetHealth(0.0f);
  PedOf(killed)->SetDead(0, 0);
  EXPECT_EQ(died(), 0) << "not inside the damage";
  // Death moves the callback from the ped to the waiting list, so the ped's own slot is already
  // empty.
  EXPECT_EQ(PedOf(hurt)->deathCallback.callback, nullptr);
  // The killed ped is deleted before the step, as a callback or a clean-up may do.
  CPed* gone = PedOf(killed);
  auto& handles = TestPedHandles().peds;
  for (auto it = handles.begin(); it != handles.end();)
    it = it->first == killed ? handles.erase(it) : it + 1;
  auto& made = AiWorldTest::peds_;
  // The fixture's list must forget the ped before the delete, or it would keep a pointer to freed
  // memory.
  made.erase(std::find(made.begin(), made.end(), gone));
  delete gone;
  RunDeathCallbacks();
  ASSERT_EQ(died(), 2);
  lua_getglobal(H, "died");
  // Calls come in the order of the deaths, so hurt is first and killed second. The second read
  // uses -2 because the first value now lies above the table.
  lua_rawgeti(H, -1, 1);
  EXPECT_EQ(lua_tonumber(H, -1), hurt);
  lua_rawgeti(H, -2, 2);
  EXPECT_EQ(lua_tonumber(H, -1), killed);
  lua_settop(H, 0);
  EXPECT_EQ(CountLiveCallbacks(), liveBefore - 2) << "each let go after its call";
  RunDeathCallbacks();
  EXPECT_EQ(died(), 2) << "called once";

  // Seventeen at once: the last is let go uncalled; a reset lets go of what waits.
  std::vector<int32_t> many;
  for (int i = 0; i < 17; ++i) {
    many.push_back(HandledPed({4.0f + i, 4, 0}));
    withCallback(many.back());
  }
  const int32_t liveMany = CountLiveCallbacks();
  for (int32_t h : many) PedOf(h)->SetHealth(0.0f);
  // The list holds 16, so the seventeenth callback is released at once without a call: one fewer
  // alive before the step has run.
  EXPECT_EQ(CountLiveCallbacks(), liveMany - 1);
  RunDeathCallbacks();
  // Two calls from before and sixteen now.
  EXPECT_EQ(died(), 18);
  // All seventeen are gone: one dropped when the list was full and sixteen released after their
  // calls.
  EXPECT_EQ(CountLiveCallbacks(), liveMany - 17);
  const int32_t again = HandledPed({3, 5, 0});
  withCallback(again);
  PedOf(again)->SetHealth(0.0f);
  // The callback added for this ped raised the count by one and the reset lowers it again, so the
  // total matches the one above while nothing more is called.
  ResetDeathCallbacks();
  RunDeathCallbacks();
  EXPECT_EQ(died(), 18);
  EXPECT_EQ(CountLiveCallbacks(), liveMany - 17);
}

}  // namespace

// The ped creation, search and model commands over a small world: a ground
// box, peds from the pool and point lists of the world data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "script/ped_create_commands.h"
#include "tests/support/case_names.h"
#include "tests/support/world_fixture.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/points_of_interest.h"
#include "world/models/ped_model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Tests the commands that create, find and question peds, on a world built by hand. Most tests
// make peds with CreatePed or a command, get a handle back and resolve it again to look at the
// ped. A handle holds the pool slot above its low 8 bits and a generation in them, which is how a
// deleted ped's handle goes stale although its slot is used again. Results are read above the
// arguments of the last Call, so they must be fetched before the next one. Creation at a point of
// interest is tested against a service whose answers the test sets.
constexpr int32_t kGroundModel = 100;
constexpr int32_t kPedModel = 200;

class PedCreateCommandsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CColModel::InitialiseBuiltInModels();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    CPool* pool = CPools::GetPedPool();
    // The slots are walked by capacity because free ones may lie between used ones; those come
    // back null and are skipped. The peds go before the point lists and the built-in collision
    // models are shut down.
    for (int32_t slot = 0; pool && slot < pool->GetCapacity(); ++slot)
      if (auto* p = static_cast<CPed*>(pool->GetAt(slot))) {
        CWorld::Remove(p);
        delete p;
      }
    // Just the point command test starts this manager, so the others have nothing to shut down
    // here.
    if (DATManager::IsInitialised()) DATManager::Shutdown();
    ShutdownBuiltInColModels();
    WorldTest::TearDown();
  }

  // A solid box whose top lies at z = 0 round the origin.
  void Ground() {
    AddModel(kGroundModel, CVector(-20, -20, -1), CVector(20, 20, 0));
    CColModel* col = CModelInfo::GetModelInfo(kGroundModel)->colModel;
    col->data = new CColData;
    col->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
    // MemAllocate hands out raw memory, so the box is constructed in place before it is set.
    new (col->data->boxes) CColBox();
    col->data->boxes[0].Set(CVector(-20, -20, -1), CVector(20, 20, 0), 0, 0);
    // The box was put in directly, so the count and the parts flag have to be set by hand to match
    // it.
    col->data->numBoxes = 1;
    col->hasParts = 1;
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kGroundModel);
    b->SetPositionXYZ(0, 0, 0);
    b->SetFlag(kEfCollidable, true);
    CWorld::Add(b);
  }

  CPedModelInfo* PedModel(bool female) {
    CPedModelInfo* info = CModelInfo::AddPedModel(kPedModel, "Demo_Student", true);
    if (info) info->sexFlag = female ? 1 : 0;
    return info;
  }

  // Calls a command with number arguments; the count of its results.
  int Call(int (*command)(lua_State*), const std::vector<double>& numbers) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    // The arguments stay on the stack beneath the results: after four arguments the first result
    // is at index 5.
    base_ = static_cast<int>(numbers.size());
    return command(L);
  }
  // The i-th result (from 1).
  double Num(int i) { return lua_tonumber(L, base_ + i); }
  bool Bool(int i) { return lua_toboolean(L, base_ + i) != 0; }
  const char* Str(int i) { return lua_tostring(L, base_ + i); }
  int base_ = 0;

  static CPed* Ped(int32_t handle) { return GetPedFromScriptHandle(handle, 2); }
  // Takes the ped out of the world before freeing it, so that no sector is left pointing at it.
  // The function returns void because ASSERT_NE leaves by a plain return.
  static void Delete(int32_t handle) {
    CPed* p = Ped(handle);
    ASSERT_NE(p, nullptr);
    CWorld::Remove(p);
    delete p;
  }

  lua_State* L = nullptr;
};

TEST_F(PedCreateCommandsTest, ACreatedPedStandsOnTheGroundOrStaysWhereItWasAsked) {
  Ground();
  struct Case {
    float x, y, z, heading;
    float expectZ;
  };
  // Over the box the ped stands 0.01 above its top; beyond it, at the z asked.
  const Case cases[] = {{1, 2, 0.5f, 0.0f, 0.01f}, {50, 50, 3.0f, 1.0f, 3.0f}};
  for (const Case& c : cases) {
    const int32_t handle = CreatePed(-1, c.x, c.y, c.z, c.heading, true);
    CPed* ped = Ped(handle);
    ASSERT_NE(ped, nullptr);
    EXPECT_NEAR(ped->GetPosition().z, c.expectZ, 1e-4f);
    EXPECT_NEAR(ped->GetHeading(), c.heading, 1e-4f);
    EXPECT_EQ(ped->createdBy, 2);
    EXPECT_TRUE(ped->IsInSectors());
  }
}

TEST_F(PedCreateCommandsTest, AFullPoolCreatesNothing) {
  for (int i = 0; i < kPedPoolSize; ++i) ASSERT_NE(CreatePed(-1, 0, 0, 0, 0, true), -1) << i;
  EXPECT_EQ(CreatePed(-1, 0, 0, 0, 0, true), -1);
  // The command still gives one result when the pool is full: the handle -1.
  EXPECT_EQ(Call(ScriptCmd_PedCreateXYZ, {-1, 0, 0, 0}), 1);
  EXPECT_EQ(Num(1), -1);
}

TEST_F(PedCreateCommandsTest, PointCommandsTakeTheNthPointOrTheLastAndTurnTheHeading) {
  DATManager::Initialise();
  auto* list = new PointList(0);
  ASSERT_NE(list, nullptr);
  const float headings[3] = {90.0f, 180.0f, 270.0f};
  for (int i = 0; i < 3; ++i) {
    Point* p = list->AppendPoint();
    ASSERT_NE(p, nullptr);
    p->position = CVector(10.0f * i, 5.0f, 2.0f);
    p->heading = headings[i];
  }
  const int32_t index = DATManager::PointListPool()->GetIndex(list);
  struct Case {
    const char* name;
    std::vector<double> extra;  // n, when given
    float x, heading;
  };
  const float pi = 3.1415927f;
  // Headings come out as the list's degrees less 90, in radians: 90 gives 0, 180 gives pi / 2 and
  // 270 gives pi. n counts from 1; 0 or no n takes the first point, and 9 stops at the third,
  // where x is 20.
  const Case cases[] = {{"no n", {}, 0.0f, 0.0f}, {"n 0", {0}, 0.0f, 0.0f},
                        {"n 1", {1}, 0.0f, 0.0f}, {"n 2", {2}, 10.0f, pi / 2},
                        {"n 3", {3}, 20.0f, pi},  {"n past the end", {9}, 20.0f, pi}};
  for (int (*command)(lua_State*) :
       {ScriptCmd_PedCreatePoint, ScriptCmd_PedCreatePointWithAdjustedHeading}) {
    for (const Case& c : cases) {
      std::vector<double> args = {-1, static_cast<double>(index)};
      // With no n the list adds nothing, so the command really sees two arguments and not a zero.
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      ASSERT_EQ(Call(command, args), 1) << c.name;
      CPed* ped = Ped(static_cast<int32_t>(Num(1)));
      ASSERT_NE(ped, nullptr) << c.name;
      EXPECT_FLOAT_EQ(ped->GetPosition().x, c.x) << c.name;
      // A heading of exactly 0 leaves the orientation at (0, 0, 0).
      EXPECT_NEAR(std::remainder(ped->GetHeading() - c.heading, 2.0f * pi), 0.0f, 1e-4f) << c.name;
      // No ground: the point's z, lifted once by the point command.
      const float z = command == ScriptCmd_PedCreatePoint ? 2.01f : 2.0f;
      EXPECT_NEAR(ped->GetPosition().z, z, 1e-4f) << c.name;
      // Frees the ped so that each case starts with an empty pool.
      Delete(static_cast<int32_t>(Num(1)));
    }
  }
  // A list that is not there creates nothing.
  ASSERT_EQ(Call(ScriptCmd_PedCreatePoint, {-1, 799}), 1);
  EXPECT_EQ(Num(1), -1);
}

TEST_F(PedCreateCommandsTest, AreaSearchFindsPedsOnTheBoxEdgesInPoolOrder) {
  const int32_t a = CreatePed(-1, 0, 0, 0, 0, true);
  const int32_t b = CreatePed(-1, 2, 0, 0, 0, true);     // on the x edge
  // There is no ground in this test, so the ped keeps z = 2 exactly and lies on the edge, not 0.01
  // above it.
  const int32_t c = CreatePed(-1, 0, 0, 2, 0, true);     // on the z edge
  const int32_t d = CreatePed(-1, 2.5f, 0, 0, 0, true);  // outside
  ASSERT_NE(d, -1);
  // Four results: true, then the handles of the three peds inside. The box reaches 2 each way from
  // the centre, edges included, so the ped at 2.5 is out.
  ASSERT_EQ(Call(ScriptCmd_PedFindInAreaXYZ, {0, 0, 0, 2}), 4);
  EXPECT_TRUE(Bool(1));
  EXPECT_EQ(Num(2), a);
  EXPECT_EQ(Num(3), b);
  EXPECT_EQ(Num(4), c);
  // Nobody in range: false alone.
  ASSERT_EQ(Call(ScriptCmd_PedFindInAreaXYZ, {100, 100, 0, 1}), 1);
  EXPECT_FALSE(Bool(1));
  // Round a ped: the ped itself and its neighbours.
  ASSERT_EQ(Call(ScriptCmd_PedFindInAreaObject, {static_cast<double>(d), 0.5}), 3);
  // Around x = 2.5 with a reach of 0.5 the box starts at 2, which takes in b on its edge. It comes
  // first because it was made first and has the lower slot.
  EXPECT_EQ(Num(2), b);
  EXPECT_EQ(Num(3), d);
  // A deactivated ped is left out.
  Ped(b)->deactivated = 1;
  // The ped still stands on the edge of the box, so the missing handle is due to its deactivated
  // mark alone.
  ASSERT_EQ(Call(ScriptCmd_PedFindInAreaXYZ, {0, 0, 0, 2}), 3);
  EXPECT_EQ(Num(2), a);
  EXPECT_EQ(Num(3), c);
}

// A full pool found from a deep stack: every handle comes back, on stack
// room the command makes rather than past the end of the VM's stack.
TEST_F(PedCreateCommandsTest, AreaSearchOfAFullPoolMakesRoomForItsResults) {
  std::vector<int32_t> made;
  for (int32_t h; (h = CreatePed(-1, 0, 0, 0, 0, true)) != -1;) made.push_back(h);
  // Lua promises a C function 20 free stack slots. With 20 peds or more there are at least 21
  // results, counting the leading true, so the command has to ask for more room.
  ASSERT_GE(made.size(), 20u);
  lua_settop(L, 0);
  for (int i = 0; i < 20; ++i) lua_pushnumber(L, i);
  const int base = lua_gettop(L);
  lua_pushcfunction(L, ScriptCmd_PedFindInAreaXYZ);
  for (double v : {0.0, 0.0, 0.0, 1.0}) lua_pushnumber(L, v);
  // A protected call gives the command a stack frame of its own, as a script would. It removes the
  // function and its four arguments, so the results start at base + 1, and LUA_MULTRET keeps them
  // all.
  ASSERT_EQ(lua_pcall(L, 4, LUA_MULTRET, 0), 0);
  ASSERT_EQ(lua_gettop(L) - base, 1 + static_cast<int>(made.size()));
  EXPECT_TRUE(lua_toboolean(L, base + 1));
  // The last handle made must be the last result, which shows that the end of the list was not cut
  // off.
  EXPECT_EQ(lua_tonumber(L, lua_gettop(L)), made.back());
  lua_settop(L, 0);
  for (int32_t h : made) Delete(h);
}

TEST_F(PedCreateCommandsTest, ModelQuestionsAnswerFromThePedsModel) {
  PedModel(true);
  const int32_t handle = CreatePed(kPedModel, 0, 0, 0, 0, true);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(Call(ScriptCmd_PedGetNameHashID, {static_cast<double>(handle)}), 1);
  // Numbers reach scripts through float.
  EXPECT_EQ(Num(1), static_cast<float>(ComputeNameHash("Demo_Student")));
  ASSERT_EQ(Call(ScriptCmd_PedIsFemale, {static_cast<double>(handle)}), 1);
  EXPECT_TRUE(Bool(1));
  ASSERT_EQ(Call(ScriptCmd_PedGetPedCountWithModel, {kPedModel}), 1);
  EXPECT_EQ(Num(1), 1);
  // A dead ped keeps its slot and its handle but no longer counts towards its model.
  Ped(handle)->isDead = 1;
  ASSERT_EQ(Call(ScriptCmd_PedGetPedCountWithModel, {kPedModel}), 1);
  EXPECT_EQ(Num(1), 0);
  // The owner that knows names answers PedGetName.
  struct NamingWorld : WorldService {
    const char* ModelName(int32_t model) override {
      return model == kPedModel ? "Demo_Student" : nullptr;
    }
  } world;
  ScopedService<WorldService> guard{&world};
  ASSERT_EQ(Call(ScriptCmd_PedGetName, {static_cast<double>(handle)}), 1);
  EXPECT_STREQ(Str(1), "Demo_Student");
}

TEST_F(PedCreateCommandsTest, UniqueModelStatusIsStoredAndMinusTwoWithoutAModel) {
  CPedModelInfo* info = PedModel(false);
  ASSERT_NE(info, nullptr);
  Call(ScriptCmd_PedSetUniqueModelStatus, {kPedModel, 3});
  EXPECT_EQ(info->uniqueStatus, 3);
  // Neither number has a model, so the 7 is stored nowhere and the getter answers -2.
  for (double model : {-1.0, 5000.0}) {
    Call(ScriptCmd_PedSetUniqueModelStatus, {model, 7});
    ASSERT_EQ(Call(ScriptCmd_PedGetUniqueModelStatus, {model}), 1);
    EXPECT_EQ(Num(1), -2) << model;
  }
}

// Every command that takes a ped, with a handle that names none: the
// command's failure answer and nothing changed.
struct GoneCase {
  std::string name;
  int (*command)(lua_State*);
  // How many results the failure must return; with 0 the kind and value below are not looked at.
  int results;
  int kind;  // of the first result: LUA_TNUMBER, LUA_TBOOLEAN, LUA_TNIL
  // Compared for number answers only; a boolean answer must be false, and nil has no value to
  // compare.
  double value;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class PedCreateGoneHandleTest : public PedCreateCommandsTest,
                                public ::testing::WithParamInterface<GoneCase> {};

TEST_P(PedCreateGoneHandleTest, AGoneOrBadHandleGetsTheFailureAnswer) {
  const GoneCase& c = GetParam();
  PedModel(true);
  // A ped in the world has a generation of at least 1, so a bad argument
  // (read as 0) names no ped either.
  ASSERT_NE(CreatePed(kPedModel, 0, 0, 0, 0, true), -1);
  // Made and deleted at once so that the next ped takes over its slot. The two handles then share
  // the slot and differ in generation, and a command that looked at the slot alone would act on
  // the wrong ped.
  const int32_t live = CreatePed(kPedModel, 0, 0, 0, 0, true);
  Delete(live);
  const int32_t again = CreatePed(kPedModel, 0, 0, 0, 0, true);
  ASSERT_EQ(again >> 8, live >> 8);  // the slot came back with a new generation
  ASSERT_NE(again, live);
  const struct {
    const char* what;
    void (*push)(lua_State*, int32_t);
  } arguments[] = {
      {"the gone ped's handle", [](lua_State* s, int32_t h) { lua_pushnumber(s, h); }},
      {"-1", [](lua_State* s, int32_t) { lua_pushnumber(s, -1); }},
      {"a slot past the pool", [](lua_State* s, int32_t) { lua_pushnumber(s, 24 * 256 + 1); }},
      {"a string", [](lua_State* s, int32_t) { lua_pushstring(s, "ped"); }},
      {"a table", [](lua_State* s, int32_t) { lua_newtable(s); }},
      {"nothing", [](lua_State*, int32_t) {}},
  };
  for (const auto& a : arguments) {
    lua_settop(L, 0);
    a.push(L, live);
    // A second argument for the commands that read one. In the "nothing" case it lands in the
    // ped's own place, where 5 reads as slot 0 with generation 5.
    lua_pushnumber(L, 5.0);
    ASSERT_EQ(c.command(L), c.results) << a.what;
    if (c.results == 0) continue;
    // With one result expected, the top of the stack is the answer, whatever number of arguments
    // lies beneath it.
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_type(L, top), c.kind) << a.what;
    if (c.kind == LUA_TNUMBER) EXPECT_EQ(lua_tonumber(L, top), c.value) << a.what;
    if (c.kind == LUA_TBOOLEAN) EXPECT_EQ(lua_toboolean(L, top), 0) << a.what;
  }
  // The ped now living in the reused slot must have come through untouched.
  EXPECT_EQ(Ped(again)->modelIndex, kPedModel);
}

// The failure answers differ by command: the name hash gives the number -1, the name gives nil,
// the question of sex gives false, and the other three return nothing.
INSTANTIATE_TEST_SUITE_P(
    Commands, PedCreateGoneHandleTest,
    ::testing::Values(
        GoneCase{"FindInAreaObject", ScriptCmd_PedFindInAreaObject, 0, LUA_TNIL, 0},
        GoneCase{"FindRandomSpawnPosition", ScriptCmd_PedFindRandomSpawnPosition, 0, LUA_TNIL, 0},
        GoneCase{"GetNameHashID", ScriptCmd_PedGetNameHashID, 1, LUA_TNUMBER, -1},
        GoneCase{"GetName", ScriptCmd_PedGetName, 1, LUA_TNIL, 0},
        GoneCase{"IsFemale", ScriptCmd_PedIsFemale, 1, LUA_TBOOLEAN, 0},
        GoneCase{"ModelNotNeededAmbient", ScriptCmd_PedModelNotNeededAmbient, 0, LUA_TNIL, 0}),
    CaseName());

TEST_F(PedCreateCommandsTest, HandlesResolveThroughThePedsLookUps) {
  ScopedProvider<PedService, PedProvider> peds;
  const int32_t handle = CreatePed(-1, 0, 0, 0, 0, true);
  EXPECT_EQ(svc::Peds().PedFromScriptHandle(handle, 2), Ped(handle));
  // The ped was made with model -1, so this is its own model. A ped that is gone also answers -1,
  // as the next test shows, so the number alone does not tell the two apart.
  EXPECT_EQ(svc::Peds().ScriptPedModel(handle, 2), -1);
  Delete(handle);
  EXPECT_EQ(svc::Peds().PedFromScriptHandle(handle, 2), nullptr);
}

TEST_F(PedCreateCommandsTest, ThePedsDeleteAScriptPedButNeverAsThePlayer) {
  ScopedProvider<PedService, PedProvider> peds;
  const int32_t handle = CreatePed(-1, 0, 0, 0, 0, true);
  svc::Peds().DeleteScriptPed(handle, 3);  // the player's kind: nothing goes
  EXPECT_NE(Ped(handle), nullptr);
  svc::Peds().DeleteScriptPed(handle, 2);
  EXPECT_EQ(Ped(handle), nullptr);
  svc::Peds().DeleteScriptPed(handle, 2);  // gone already: nothing to do
  EXPECT_EQ(svc::Peds().ScriptPedModel(handle, 2), -1);
}

TEST_F(PedCreateCommandsTest, POIPointRefusesWithoutAPOIAndAModelALivePedUses) {
  PedModel(false);
  ASSERT_NE(CreatePed(kPedModel, 0, 0, 0, 0, true), -1);
  // No POI manager: no POI, nothing made.
  ASSERT_EQ(Call(ScriptCmd_PedCreatePOIPoint, {kPedModel + 1, 3}), 1);
  // No ped uses kPedModel + 1, so this refusal cannot come from the check for a model in use.
  EXPECT_EQ(Num(1), -1);
  // A model a live ped uses: refused.
  ASSERT_EQ(Call(ScriptCmd_PedCreatePOIPoint, {kPedModel, 3}), 1);
  EXPECT_EQ(Num(1), -1);
  // Just the ped made at the start is in the pool; neither refusal left one behind.
  EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), 1);
}

// What the POI manager and the population are asked, answered by the test.
struct PoiRecord : AIService {
  CStaticPOI poi;
  int resets = 0;
  std::vector<CPed*> added;
  // With these defaults a ped can be made; the refusal test changes them case by case.
  bool spawnAllowed = true;
  int32_t ownLimit = -1;  // -1: the POI keeps none
  bool population = false;
  bool roomForMore = true;
  int32_t ambient = 0;

  // Index 7 is the one that finds the point of interest, and Create below passes it.
  CPOI* POIByIndex(int32_t index) override { return index == 7 ? &poi : nullptr; }
  bool POISpawnTest(CPOI*, const CVector&) override { return spawnAllowed; }
  void ResetPOIActivation(CPOI*) override { ++resets; }
  void AddPedToPOI(CPOI*, CPed* ped) override { added.push_back(ped); }
  bool POIOwnPedLimit(const CPOI*, int32_t* limit) override {
    *limit = ownLimit;
    // The limit is written in either case, but the answer is true only when one is set, so -1
    // means that there is none.
    return ownLimit >= 0;
  }
  bool PopulationExists() override { return population; }
  bool HasRoomForMorePeds() override { return roomForMore; }
  int32_t CountAmbientPeds() override { return ambient; }
};

class PedCreatePOIPointTest : public PedCreateCommandsTest {
 protected:
  void SetUp() override {
    PedCreateCommandsTest::SetUp();
    record.poi.SetPositionXYZ(10, 20, 0);
    record.poi.type = 4;
  }
  // Asks for a ped at offset (1, 2, 0) from the point of interest and returns its handle, or -1
  // when refused. The model must have been added beforehand. The check is an EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  int32_t Create() {
    EXPECT_EQ(Call(ScriptCmd_PedCreatePOIPoint, {kPedModel, 7, 1, 2, 0}), 1);
    return static_cast<int32_t>(Num(1));
  }
  PoiRecord record;
  // Declared after the record it points to, so it is destroyed first and the service is not left
  // pointing at a record that is gone.
  ScopedService<AIService> pois_{&record};
};

TEST_F(PedCreatePOIPointTest, APedIsMadeAtThePOIPlusTheOffsetAndJoinsIt) {
  PedModel(false);
  const int32_t handle = Create();
  CPed* ped = Ped(handle);
  ASSERT_NE(ped, nullptr);
  // The point lies at (10, 20, 0), so the offset puts the ped at 10 + 1 and 20 + 2.
  EXPECT_FLOAT_EQ(ped->GetPosition().x, 11.0f);
  EXPECT_FLOAT_EQ(ped->GetPosition().y, 22.0f);
  ASSERT_EQ(record.added.size(), 1u);
  EXPECT_EQ(record.added[0], ped);
  // The same model again: a live ped uses it.
  EXPECT_EQ(Create(), -1);
}

TEST_F(PedCreatePOIPointTest, RefusalsLeaveNoPed) {
  struct Case {
    const char* name;
    bool spawnAllowed, population, roomForMore;
    int32_t ownLimit, ambient;
    // How often the point's activation must be reset: once when the spawn test fails, and not at
    // all when the population or the limit refuses.
    int resets;
  };
  const Case cases[] = {
      {"the spawn test fails", false, false, true, -1, 0, 1},
      {"no room in the population", true, true, false, -1, 0, 0},
      {"the POI's own limit is passed", true, true, true, 2, 3, 0},
  };
  PedModel(false);
  for (const Case& c : cases) {
    record.spawnAllowed = c.spawnAllowed;
    record.population = c.population;
    record.roomForMore = c.roomForMore;
    record.ownLimit = c.ownLimit;
    record.ambient = c.ambient;
    // The record is shared by the cases, so the count from the one before has to be cleared.
    record.resets = 0;
    const int32_t used = CPools::GetPedPool()->GetNoOfUsedSpaces();
    EXPECT_EQ(Create(), -1) << c.name;
    // Compared with the count before the call, so a ped made first and then dropped without being
    // freed would be noticed.
    EXPECT_EQ(CPools::GetPedPool()->GetNoOfUsedSpaces(), used) << c.name;
    EXPECT_EQ(record.resets, c.resets) << c.name;
  }
  // Looked at once after the loop, as the list is not cleared in between: no case may have joined
  // a ped to the point.
  EXPECT_TRUE(record.added.empty());
}

}  // namespace

/*
 * Runs region data from text to answers: specs are written as .dat text, packed into a trigger
 * archive under a temporary root, loaded by DATManager under a group number, then looked up by
 * name and questioned. Start writes the archive and initialises the manager, so it comes before
 * any LoadDat. The pools and the list of loaded files are shared by the whole program, which is
 * why the fixtures reset them. Further tests drive the same loading through script commands, read
 * liquids from a loose config file, feed in damaged counts and sizes, or clear the records while a
 * world holds dummies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/memory_heap.h"
#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "script/script_command_handlers.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/world_data_writer.h"
#include "world/region/dat_manager.h"
#include "world/region/liquids.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {

// The square starts at its trigger's origin and is not centred on it: size 10 covers 0 to 10 on
// both axes. Height and depth are measured from the trigger's z, so a trigger at z 0 spans -1 to
// 10.
DatPerimeterSpec Square(float size, std::vector<DatTriggerSpec> triggers) {
  DatPerimeterSpec p;
  p.points = {{0, 0}, {size, 0}, {size, size}, {0, size}};
  p.height = 10.0f;
  p.depth = 1.0f;
  p.triggers = std::move(triggers);
  return p;
}

// The yaw is in degrees, as the data file has it; loading turns it into radians.
DatTriggerSpec Trig(const char* name, float yaw = 0.0f) {
  DatTriggerSpec t;
  t.name = name;
  t.yaw = yaw;
  return t;
}

// Game state is reset before each test as well as after it, so a test starts from empty pools
// whatever ran earlier in the process.
class WorldDataTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetAllGameState();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // Takes pairs of item name and file text. If the archive can't be written it returns before the
  // manager is initialised.
  void Start(const std::vector<std::pair<std::string, std::string>>& files) {
    ASSERT_TRUE(WriteTriggerArchive(root_, files));
    DATManager::Initialise();
  }
  // Answers -1 for a pool that does not exist, which keeps it apart from an empty one.
  static int32_t Used(CPool* pool) { return pool ? pool->GetNoOfUsedSpaces() : -1; }
};

// The other tests build their input with this writer, so its output is held against text typed by
// hand.
TEST(TextFixture, DatWriterMatchesHandWrittenLines) {
  DatFileSpec spec;
  DatPerimeterSpec p;
  p.points = {{1, 2}};
  spec.perimeters.push_back(p);
  const std::string text = WriteDatText(spec);
  // The five count lines take 53 characters; the last two are the start of the first perimeter
  // record. NPOINTS stays 0 although the perimeter has a point, because perimeter points are
  // counted inside their own record.
  EXPECT_EQ(text.substr(0, 55), "NPATHS 0\nNPOINTS 0\nNTRIGGERS 0\nNPERIMETERS 1\nNPOIS 0\nPE");
  EXPECT_NE(text.find("\t\tNPERIMETERPOINTS 1\n\t\tPERIMETERPOINTX 1.000000\n"), std::string::npos);
}

TEST_F(WorldDataTest, YawIsNormalisedOnceIntoDegreesThenRadians) {
  const float kToRad = 3.1415927f / 180.0f;
  // A full turn is taken off or added first: 370 becomes 10 and -10 becomes 350, and only then are
  // the degrees converted.
  EXPECT_FLOAT_EQ(NormaliseYawDegrees(370.0f), 10.0f * kToRad);
  EXPECT_FLOAT_EQ(NormaliseYawDegrees(-10.0f), 350.0f * kToRad);
  EXPECT_FLOAT_EQ(NormaliseYawDegrees(90.0f), 90.0f * kToRad);
  DatFileSpec spec;
  spec.perimeters.push_back(Square(10.0f, {Trig("spin", 370.0f)}));
  Start({{"spin.dat", WriteDatText(spec)}});
  DATManager::LoadDat("spin.dat", 2);
  Trigger* t = GetTriggerByIndex(FindTriggerIndexByName("spin"));
  ASSERT_NE(t, nullptr);
  // The loaded heading is about 0.1745 radians. Converting it a second time would leave about
  // 0.003, so this also catches a loader that normalises twice.
  EXPECT_FLOAT_EQ(t->heading, 10.0f * kToRad);
}

TEST_F(WorldDataTest, VolumeTestIsStrictOnEveryEdge) {
  DatFileSpec spec;
  spec.perimeters.push_back(Square(10.0f, {Trig("box")}));
  // Two points enclose no area, so this trigger must contain nothing and be near nothing, even for
  // a point on the line itself.
  DatPerimeterSpec line;
  line.points = {{0, 0}, {10, 10}};
  line.triggers = {Trig("line")};
  spec.perimeters.push_back(line);
  Start({{"box.dat", WriteDatText(spec)}});
  DATManager::LoadDat("box.dat", 2);
  const Trigger* box = GetTriggerByIndex(FindTriggerIndexByName("box"));
  const Trigger* two = GetTriggerByIndex(FindTriggerIndexByName("line"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(two, nullptr);
  struct Case {
    CVector p;
    bool inside;
  };
  // The box covers x and y 0 to 10 and z -1 to 10. A point exactly on a limit is outside, so z -1
  // fails where -0.9 passes, and z 10 fails where 9.9 passes.
  const Case cases[] = {{{5, 5, 0}, true},   {{0, 5, 0}, false},   {{10, 5, 0}, false},
                        {{5, 0, 0}, false},  {{5, 5, -1}, false},  {{5, 5, -0.9f}, true},
                        {{5, 5, 10}, false}, {{5, 5, 9.9f}, true}, {{11, 5, 0}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(box->IsPointInside(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
  EXPECT_FALSE(two->IsPointInside(CVector(5, 5, 0)));
  EXPECT_FALSE(two->perimeter->IsWithinDistance(5, 5, 100.0f));
  EXPECT_FLOAT_EQ(box->GetTopHeight(), 10.0f);
  // x 11 lies 1 beyond the edge at 10 and is within the distance of 1.5; x 13 lies 3 beyond it and
  // is not.
  EXPECT_TRUE(box->IsPointNear(CVector(11, 5, 0), 1.5f));
  EXPECT_FALSE(box->IsPointNear(CVector(13, 5, 0), 1.5f));
  // The margin of 1 widens the sides only: x 15 comes back to 10 + 1 = 11, while z 50 comes down
  // to the top at 10 with no margin added. y is already inside and stays.
  CVector clamped(15, 5, 50);
  box->ClampPoint(&clamped, 1.0f);
  EXPECT_NEAR(clamped.x, 11.0f, 1e-4f);
  EXPECT_NEAR(clamped.y, 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(clamped.z, 10.0f);
}

TEST_F(WorldDataTest, TurnedTriggerTestsInItsOwnFrame) {
  DatFileSpec spec;
  DatTriggerSpec t = Trig("turned", 90.0f);
  t.position[0] = 100.0f;
  spec.perimeters.push_back(Square(10.0f, {t}));
  Start({{"turned.dat", WriteDatText(spec)}});
  DATManager::LoadDat("turned.dat", 2);
  const Trigger* tr = GetTriggerByIndex(FindTriggerIndexByName("turned"));
  ASSERT_NE(tr, nullptr);
  float lx, ly, wx, wy;
  // Going to the trigger's frame and back must return the starting point, which holds only if the
  // two calls are exact inverses.
  tr->ToLocal(103.0f, 4.0f, &lx, &ly);
  tr->ToWorld(lx, ly, &wx, &wy);
  EXPECT_NEAR(wx, 103.0f, 1e-4f);
  EXPECT_NEAR(wy, 4.0f, 1e-4f);
  // The square has a corner at (100, 0) and, turned by a quarter, still lies wholly on one side of
  // y 0. Of two points mirrored across that line, exactly one may therefore be inside.
  EXPECT_NE(tr->IsPointInside2D(CVector(105, 5, 0)), tr->IsPointInside2D(CVector(105, -5, 0)));
}

TEST_F(WorldDataTest, LoadingAFileTwiceReadsNothingAndSharedTagsUnloadTogether) {
  DatFileSpec a, b;
  a.perimeters.push_back(Square(4.0f, {Trig("a1"), Trig("a2")}));
  b.perimeters.push_back(Square(4.0f, {Trig("b1")}));
  Start({{"a.dat", WriteDatText(a)}, {"b.dat", WriteDatText(b)}});
  // Pools already hold their placeholder records at this point, so the checks compare with this
  // count and not with zero.
  const int32_t before = Used(DATManager::TriggerPool());
  // LoadDat returns the file's place in the loaded list: a.dat gets 0, both times, b.dat gets 1
  // and the unknown file still takes 2.
  EXPECT_EQ(DATManager::LoadDat("a.dat", 3), 0);
  EXPECT_EQ(Used(DATManager::TriggerPool()), before + 2);
  EXPECT_EQ(DATManager::LoadDat("A.DAT", 3), 0);  // same key: nothing read
  EXPECT_EQ(Used(DATManager::TriggerPool()), before + 2);
  EXPECT_EQ(DATManager::LoadDat("b.dat", 3), 1);
  EXPECT_EQ(DATManager::LoadDat("missing.dat", 4), 2);  // unknown: listed, nothing read
  EXPECT_EQ(DATManager::GetLoadedFileCount(), 3);
  // Group 3 holds a.dat and b.dat, so both go in one call along with their triggers, and the entry
  // for missing.dat in group 4 is the one that remains.
  DATManager::UnloadDat(3);
  EXPECT_EQ(DATManager::GetLoadedFileCount(), 1);
  EXPECT_EQ(Used(DATManager::TriggerPool()), before);
  EXPECT_EQ(FindTriggerIndexByName("a1"), -1);
}

TEST_F(WorldDataTest, TheScriptCommandsLoadIntoTheirGroupAndRefreshWithoutAStartOver) {
  DatFileSpec a, b, c;
  a.perimeters.push_back(Square(4.0f, {Trig("a1")}));
  b.perimeters.push_back(Square(4.0f, {Trig("b1")}));
  c.perimeters.push_back(Square(4.0f, {Trig("c1")}));
  Start({{"a.dat", WriteDatText(a)}, {"b.dat", WriteDatText(b)}, {"c.dat", WriteDatText(c)}});
  lua_State* L = luaL_newstate();
  // Each row passes its file name and the extra numbers as script arguments. One argument loads
  // into group 2 and two use the given group, while three fall back to group 2, so c.dat does not
  // land in 5 or 7.
  struct Case {
    std::vector<std::string> args;  // a number for the second and third
    const char* trigger;
    int tag;
  };
  // The group is read only when exactly two arguments are given.
  const Case cases[] = {
      {{"a.dat"}, "a1", 2}, {{"b.dat", "5"}, "b1", 5}, {{"c.dat", "5", "7"}, "c1", 2}};
  for (const Case& k : cases) {
    // The stack is emptied before each command because the command goes by the number of arguments
    // on it; leftovers would change the group.
    lua_settop(L, 0);
    lua_pushstring(L, k.args[0].c_str());
    for (size_t i = 1; i < k.args.size(); ++i) lua_pushnumber(L, std::stod(k.args[i]));
    ScriptCmd_DATLoad(L);
    const int32_t index = FindTriggerIndexByName(k.trigger);
    ASSERT_GT(index, 0) << k.trigger;
    EXPECT_EQ(GetTriggerByIndex(index)->datTag, k.tag) << k.trigger;
  }
  lua_settop(L, 0);
  ScriptCmd_DATLoad(L);  // no name: nothing
  EXPECT_EQ(DATManager::GetLoadedFileCount(), 3);
  ScriptCmd_DATInit(L);  // the loaded records stay
  EXPECT_EQ(DATManager::GetLoadedFileCount(), 3);
  EXPECT_GT(FindTriggerIndexByName("a1"), 0);
  // Unloading a group drops its files only; a group out of range drops none.
  for (const double group : {-1.0, 256.0}) {
    lua_settop(L, 0);
    lua_pushnumber(L, group);
    ScriptCmd_DATUnload(L);
    EXPECT_EQ(DATManager::GetLoadedFileCount(), 3) << group;
  }
  // Group 2 holds a.dat and also c.dat, whose three arguments sent it there. Dropping the group
  // takes the count from 3 to 1 and leaves b.dat in group 5.
  lua_settop(L, 0);
  lua_pushnumber(L, 2);
  ScriptCmd_DATUnload(L);
  EXPECT_EQ(DATManager::GetLoadedFileCount(), 1);
  EXPECT_EQ(FindTriggerIndexByName("a1"), -1);
  EXPECT_EQ(FindTriggerIndexByName("c1"), -1);
  EXPECT_GT(FindTriggerIndexByName("b1"), 0);
  lua_close(L);
}

TEST_F(WorldDataTest, PlaceholdersSurviveRemoveAllAndRestart) {
  DatFileSpec spec;
  spec.perimeters.push_back(Square(4.0f, {Trig("t")}));
  DatPointListSpec list;
  list.name = "route";
  list.points.resize(2);
  spec.pointLists.push_back(list);
  Start({{"x.dat", WriteDatText(spec)}});
  // The second round loads the same file again without another Initialise. It can find the route
  // only if RemoveAll also emptied the list of loaded files; otherwise the name would count as
  // loaded and nothing would be read.
  for (int round = 0; round < 2; ++round) {
    DATManager::LoadDat("x.dat", 0);
    EXPECT_NE(GetPointListByName("route"), nullptr);
    DATManager::RemoveAll();
    EXPECT_EQ(DATManager::GetLoadedFileCount(), 0);
    EXPECT_EQ(GetPointListByName("route"), nullptr);
    ASSERT_NE(GetTriggerByIndex(0), nullptr) << round;
    EXPECT_NE(GetTriggerByIndex(0)->perimeter, nullptr);
    // One trigger, one perimeter and one point list remain as the placeholders, with trigger 0
    // still pointing at a perimeter. The placeholder perimeter has no points, so that pool is
    // empty.
    EXPECT_EQ(Used(DATManager::TriggerPool()), 1);
    EXPECT_EQ(Used(DATManager::PerimeterPool()), 1);
    EXPECT_EQ(Used(DATManager::PointListPool()), 1);
    EXPECT_EQ(Used(DATManager::PerimeterPointPool()), 0);
  }
}

TEST_F(WorldDataTest, LiquidsBelowSeaLevelAndInVolumes) {
  DatFileSpec pool;
  DatTriggerSpec t = Trig("pond");
  // Raising the trigger to z 5 lifts the whole volume: the pond reaches from z 4 to z 15.
  t.position[2] = 5.0f;
  pool.perimeters.push_back(Square(10.0f, {t}));
  Start({{"pond.dat", WriteDatText(pool)}});
  Put("Config/Dat/liquids.dat",
      "LiquidVolume\n\tBEGIN\n\t\tTrigger \"pond\"\n\t\tLiquidType \"MUD\"\n\tEND\n"
      "LiquidVolume\n\tBEGIN\n\t\tTrigger \"nowhere\"\n\t\tLiquidType \"WATER\"\n\tEND\n");
  CLiquidManager::Load("Config/Dat/liquids.dat");
  // The volume whose trigger does not exist is still counted.
  EXPECT_EQ(CLiquidManager::GetCount(), 2);
  float h = 1;
  int32_t type = 0;
  // Far from the pond, a point at z 0 is answered by the sea: type 1 with its surface at 0.
  EXPECT_TRUE(CLiquidManager::GetLiquidAt(&h, &type, CVector(500, 500, 0)));
  EXPECT_EQ(type, 1);
  EXPECT_FLOAT_EQ(h, 0.0f);
  // Inside the pond the surface is the top of the volume, 5 + 10 = 15, and not the height of the
  // point asked about.
  EXPECT_TRUE(CLiquidManager::GetLiquidAt(&h, &type, CVector(5, 5, 6)));
  EXPECT_EQ(type, 2);
  EXPECT_FLOAT_EQ(h, 15.0f);
  // Above the sea and outside the pond there is no liquid, and both outputs are overwritten, so a
  // caller can't read the pond's values left from the call before.
  EXPECT_FALSE(CLiquidManager::GetLiquidAt(&h, &type, CVector(50, 5, 6)));
  EXPECT_EQ(type, -1);
  EXPECT_FLOAT_EQ(h, -1000000.0f);
  EXPECT_EQ(CLiquidManager::TypeFromName("ANY"), 1);
  EXPECT_EQ(CLiquidManager::TypeFromName("water"), -1);
}

TEST_F(WorldDataTest, PointValuesFromData) {
  struct VolumeCase {
    float in;
    uint8_t out;
  };
  // The volume becomes a percentage that is cut, not rounded (0.555 gives 55), and held between 0
  // and 100.
  for (const VolumeCase& c :
       {VolumeCase{0.555f, 55}, {1.5f, 100}, {-1.0f, 0}, {0.0f, 0}, {1.0f, 100}})
    EXPECT_EQ(PointVolumeFromFloat(c.in), c.out) << c.in;
  // 1 to 4 each have a kind of their own and so does -1; the other values tried, 0 and 9, both
  // give 2.
  const std::pair<int32_t, uint8_t> sml[] = {{1, 3},  {2, 5}, {3, 0}, {4, 7},
                                             {-1, 1}, {9, 2}, {0, 2}};
  for (const auto& [in, out] : sml) EXPECT_EQ(PointSoundKindFromSml(in), out) << in;
}

TEST_F(WorldDataTest, PointListsMissionsAndIteration) {
  // Knows a single mission. The data spells it "!heist", so finding it needs the prefix taken off
  // and a hash that ignores case.
  struct Missions : StoryService {
    bool MissionIndexForData(HashID key, int32_t& index) override {
      if (key != ComputeNameHash("HEIST")) return false;
      index = 7;
      return true;
    }
  } missions;
  // Put in place before the file is loaded, because the missions' names are turned into indices
  // during the load.
  ScopedService<StoryService> guard{&missions};
  DatFileSpec spec;
  DatPointListSpec list;
  list.name = "SV_route";
  list.points.resize(4);
  list.points[0].mission = "!heist";
  list.points[1].mission = "none";
  list.points[2].mission = "-unknown";
  list.points[3].sfx = "river.rsm";
  list.points[0].volume = 0.555f;
  spec.pointLists.push_back(list);
  // A list without points makes no record, so looking it up by name finds nothing.
  DatPointListSpec empty;
  empty.name = "empty";
  spec.pointLists.push_back(empty);
  Start({{"p.dat", WriteDatText(spec)}});
  DATManager::LoadDat("p.dat", 2);
  EXPECT_EQ(GetPointListByName("empty"), nullptr);
  PointList* l = GetPointListByName("SV_route");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->flags, PointList::kFlagSv);
  EXPECT_EQ(l->GetPointCount(), 4);
  // The list keeps its own position: GetFirstPoint sets it and GetNextPoint moves it on. Two loops
  // over the same list would therefore disturb each other. Past the last point it keeps answering
  // null and does not start again.
  Point* p = l->GetFirstPoint();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->mission, 7);
  EXPECT_EQ(p->volume, 55);
  EXPECT_NE(p->flags & Point::kFlagMissionBang, 0);
  p = l->GetNextPoint();
  // "none" gives -2, whereas a name the service does not know gives -1000000; the sign in front
  // still sets its flag.
  EXPECT_EQ(p->mission, -2);
  p = l->GetNextPoint();
  EXPECT_EQ(p->mission, -1000000);
  EXPECT_NE(p->flags & Point::kFlagMissionDash, 0);
  p = l->GetNextPoint();
  EXPECT_NE(p->flags & Point::kFlagStream, 0);
  EXPECT_EQ(l->GetNextPoint(), nullptr);
  EXPECT_EQ(l->GetNextPoint(), nullptr);
  EXPECT_EQ(GetPointListByIndex(-1), nullptr);
  EXPECT_EQ(GetPointListByIndex(100000), nullptr);
  // Index 1 is the first after the placeholder list. The same line fails if the lookup by hash
  // finds nothing, since -2 is then expected.
  EXPECT_EQ(FindPointListIndexByName("SV_route"), GetPointListByHash(l->nameKey) ? 1 : -2);
}

// The header promises a million records and the text ends right after it. Each reader has to stop
// at its record 0, leaving just the placeholder in the perimeter pool.
TEST_F(WorldDataTest, CountsBeyondTheDataStopTheReadersWithALogLine) {
  Start({{"big.dat", "NPATHS 0\nNPOINTS 1000000\nNTRIGGERS 0\nNPERIMETERS 1000000\nNPOIS 0\n"}});
  DATManager::LoadDat("big.dat", 2);
  EXPECT_TRUE(LogMentions("perimeter 0 of 1000000 missing"));
  EXPECT_TRUE(LogMentions("point list 0 of 1000000 missing"));
  EXPECT_EQ(Used(DATManager::PerimeterPool()), 1);
}

// A directory entry whose size runs past the archive is refused with one
// line before anything is allocated for it (a damaged count once asked for
// terabytes).
TEST_F(WorldDataTest, AnEntryPastTheArchiveEndIsRefused) {
  ASSERT_TRUE(WriteTriggerArchive(root_, {{"yard.dat",
                                           "NPATHS 0\nNPOINTS 0\nNTRIGGERS 0\n"
                                           "NPERIMETERS 0\nNPOIS 0\n"}}));
  {
    // Opened for reading and writing so that one byte is replaced in place and the rest of the
    // directory is kept. The inner scope closes the file, which puts the change on disk before
    // Initialise runs.
    std::fstream dir(root_ + "/Dat/Trigger.DIR", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(dir.good());
    dir.seekp(7);  // the high byte of the first entry's sector count
    // With 0xC0 as its top byte, the count claims more than three billion sectors for an item of a
    // few short lines.
    dir.put(static_cast<char>(0xC0));
  }
  DATManager::Initialise();
  plat::ClearLog();
  const int32_t before = Used(DATManager::PerimeterPool());
  DATManager::LoadDat("yard.dat", 2);
  EXPECT_TRUE(LogMentions("\"yard.dat\" lies past the end of Dat\\Trigger.IMG"));
  EXPECT_EQ(Used(DATManager::PerimeterPool()), before);
}

}  // namespace

namespace {
// Uses the world fixture because the dummies need a world to stand in. The data manager is reset
// first, while that world still exists.
class WorldDataWithWorldTest : public WorldTest {
 protected:
  void TearDown() override {
    ResetDatManagerState();
    WorldTest::TearDown();
  }
};

TEST_F(WorldDataWithWorldTest, RemoveAllDeletesEveryDummy) {
  DATManager::Initialise();
  for (int i = 0; i < 3; ++i) {
    auto* d = new CDummyObject;
    ASSERT_NE(d, nullptr);
    d->placement.position = CVector(10.0f * static_cast<float>(i), 0.0f, 0.0f);
    CWorld::Add(d);
  }
  ASSERT_EQ(CPools::GetDummyPool()->GetNoOfUsedSpaces(), 3);
  // The dummies are removed by this call, so the test neither keeps their pointers nor deletes
  // them.
  DATManager::RemoveAll();
  EXPECT_EQ(CPools::GetDummyPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_NE(GetTriggerByIndex(0), nullptr);
}
}  // namespace

namespace {
// With no path reader behind the AI service the paths are stepped over and
// the point lists after them still read.
TEST_F(WorldDataTest, PathsWithoutAReaderAreSteppedOver) {
  DatFileSpec spec;
  DatPathSpec path;
  path.name = "Unread";
  path.points.resize(3);
  // The same path is given twice, each with three points. Both bodies must be stepped over
  // completely, or the reader would meet path lines where the point list should begin.
  spec.paths = {path, path};
  DatPointListSpec list;
  list.name = "AfterPaths";
  list.points.resize(1);
  spec.pointLists = {list};
  Start({{"paths.dat", WriteDatText(spec)}});
  DATManager::LoadDat("paths.dat", 2);
  EXPECT_GE(FindPointListIndexByName("AfterPaths"), 1);
}
}  // namespace

/*
 * Checks how patrol paths are read from area text, held in PathManager's fixed pools and followed
 * by cursors. Specs built in code become data-file text through the writer, are read back through
 * TextFileArchive and are then looked up by name or slot, while one hand-written block pins the
 * format itself. PathManager and the log are global, so the main fixture resets them before a test
 * and fetches the manager only after that. Later suites reuse that fixture for damaged blocks,
 * unloading and cursors moved by speed and time. One separate fixture goes through DATManager and
 * an archive in a temporary data root instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/path_reference.h"
#include "app/core/memory_heap.h"
#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/text_archive_writer.h"
#include "tools/lib/world_data_writer.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// One path block laid out by hand, line for line as the area files hold it.
const char kHandWrittenPath[] =
    "PATH\n"
    "\tBEGIN\n"
    "\t\tPATHNAME \"YardLoop\"\n"
    "\t\tAREACODE 0\n"
    "\t\tPATROLTYPE 2\n"
    "\t\tNPATHPOINTS 2\n"
    "\t\tPATHPOINT 1.000000, 2.000000, 3.000000\n"
    "\t\tPOINTYAWPITCHROLL 90.000000, 0.000000, 0.000000\n"
    "\t\tWAITTIME 1.500000\n"
    "\t\tUNID 7\n"
    "\t\tNACTIONS 1\n"
    "\t\tACTIONTYPE 4\n"
    "\t\tORIENTATION 0.000000, 1.000000, 0.000000\n"
    "\t\tWAITTIME 2.000000\n"
    "\t\tPATHPOINT 5.000000, 2.000000, 3.000000\n"
    "\t\tPOINTYAWPITCHROLL 0.000000, 0.000000, 0.000000\n"
    "\t\tWAITTIME 0.000000\n"
    "\t\tUNID 8\n"
    "\t\tNACTIONS 0\n"
    "\tEND\n";

// Must stay equal to kHandWrittenPath field by field, because the writer test compares the two as
// text. Fields left unset here, such as b.waitTime, rely on the spec defaults being the zeros the
// block shows.
DatPathSpec YardLoopSpec() {
  DatPathSpec path;
  path.name = "YardLoop";
  path.areaCode = 0;
  path.patrolType = 2;
  DatPathPointSpec a;
  a.position[0] = 1.0f;
  a.position[1] = 2.0f;
  a.position[2] = 3.0f;
  a.yawPitchRoll[0] = 90.0f;
  a.waitTime = 1.5f;
  a.unid = 7;
  DatPathActionSpec act;
  act.type = 4;
  act.orientation[1] = 1.0f;
  act.waitTime = 2.0f;
  a.actions = {act};
  DatPathPointSpec b;
  b.position[0] = 5.0f;
  b.position[1] = 2.0f;
  b.position[2] = 3.0f;
  b.unid = 8;
  path.points = {a, b};
  return path;
}

// A path of `n` points one unit apart along x (segment lengths given instead when set).
DatPathSpec Line(const std::string& name, int32_t n, std::vector<float> steps = {}) {
  // steps[i] is the distance from point i to point i + 1, and segments beyond the end of the
  // vector are one unit long. With n = 3 and steps {1, 10} the points lie at x = 0, 1 and 11.
  // Unids start at 100, so a unid cannot be mistaken for an index in these tests.
  DatPathSpec path;
  path.name = name;
  float x = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    DatPathPointSpec p;
    p.position[0] = x;
    p.unid = 100 + i;
    path.points.push_back(p);
    x += i < static_cast<int32_t>(steps.size()) ? steps[static_cast<size_t>(i)] : 1.0f;
  }
  return path;
}

// Only the paths are filled in, so the other four counts at the head of the text are written as 0.
std::string PathsText(const std::vector<DatPathSpec>& paths) {
  DatFileSpec spec;
  spec.paths = paths;
  return WriteDatText(spec);
}

class PathManagerTest : public ::testing::Test {
 protected:
  // The order matters: state is reset first, then the log is emptied so that LogMentions sees
  // nothing from earlier tests or from the reset, and only then is the manager created and its
  // pointer taken.
  void SetUp() override {
    RecordMainThreadId();
    ResetAllGameState();
    plat::ClearLog();
    PathManager::Create();
    m_ = PathManager::Get();
  }
  void TearDown() override { ResetAllGameState(); }

  // Reads the counts line of a written data file, then its paths.
  void Load(const std::string& text) {
    // The archive is read forwards, so all five counts have to be consumed in file order before
    // LoadPaths meets the first PATH line. The four counts not needed here are read into a null
    // target, which drops the value but still moves past the line.
    TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
    int32_t n = 0;
    a.ReadInt(&n, "NPATHS");
    a.ReadInt(nullptr, "NPOINTS");
    a.ReadInt(nullptr, "NTRIGGERS");
    a.ReadInt(nullptr, "NPERIMETERS");
    a.ReadInt(nullptr, "NPOIS");
    m_->LoadPaths(a, n);
  }

  // Borrowed from PathManager::Get() and valid for one test only; the fixture does not delete it.
  PathManager* m_ = nullptr;
};

TEST(PathText, WriterMatchesTheHandWrittenBlock) {
  const std::string text = PathsText({YardLoopSpec()});
  const std::string counts = "NPATHS 1\nNPOINTS 0\nNTRIGGERS 0\nNPERIMETERS 0\nNPOIS 0\n";
  EXPECT_EQ(text, counts + kHandWrittenPath);
}

TEST_F(PathManagerTest, HandWrittenBlockReadsEveryField) {
  // The array holds a terminating zero that is not part of the file text, hence the - 1. There are
  // no count lines in this block, so the number of paths is passed to LoadPaths directly.
  TextFileArchive a(kHandWrittenPath, sizeof kHandWrittenPath - 1);
  m_->LoadPaths(a, 1);
  const int32_t slot = m_->FindPathIndexByName("YardLoop");
  // The first loaded path gets slot 1, because slot 0 is taken by a placeholder.
  ASSERT_EQ(slot, 1);
  Path* p = m_->GetPath(slot);
  EXPECT_EQ(p->areaCode, 0);
  EXPECT_EQ(p->patrolType, 2);
  EXPECT_EQ(p->placementFile, Path::kUnset);
  EXPECT_EQ(p->owner, -2);
  ASSERT_EQ(p->GetNumPoints(), 2);
  const PathPoint* first = p->GetPoint(0);
  EXPECT_EQ(first->position.x, 1.0f);
  EXPECT_EQ(first->position.z, 3.0f);
  EXPECT_EQ(first->yawPitchRoll.x, 90.0f);
  EXPECT_EQ(first->waitTime, 1.5f);
  EXPECT_EQ(first->unid, 7);
  ASSERT_NE(first->actions, nullptr);
  ASSERT_EQ(first->actions->count, 1);
  EXPECT_EQ(first->actions->items[0].actionType, 4);
  EXPECT_EQ(first->actions->items[0].orientation.y, 1.0f);
  EXPECT_EQ(first->actions->items[0].waitTime, 2.0f);
  // NACTIONS 0 leaves the pointer null instead of giving an empty list, so code that walks actions
  // has to test the pointer first.
  EXPECT_EQ(p->GetPoint(1)->actions, nullptr);
  // The result is the point's index in the path, not its unid: unid 8 is the second point, so the
  // answer is 1. An unknown unid gives -1.
  EXPECT_EQ(p->FindPointByUnid(8), 1);
  EXPECT_EQ(p->FindPointByUnid(9), -1);
}

TEST_F(PathManagerTest, LookupsAndPointAccess) {
  Load(PathsText({Line("Twin", 3), Line("Twin", 1), Line("Empty", 0)}));
  // Same name twice: the lower slot answers.
  EXPECT_EQ(m_->FindPathIndexByName("Twin"), 1);
  // Lookup by name ignores case.
  EXPECT_EQ(m_->FindPathIndexByName("twin"), 1);
  EXPECT_EQ(m_->FindPathIndexByName("Missing"), -1);
  EXPECT_EQ(m_->FindPathByName("Missing"), nullptr);
  EXPECT_EQ(m_->FindPathIndexByName(nullptr), -1);
  Path* three = m_->GetPath(1);
  ASSERT_NE(three, nullptr);
  // Past the end: the last point.
  EXPECT_EQ(three->GetPoint(7), three->GetPoint(2));
  EXPECT_EQ(three->GetPoint(2)->unid, 102);
  int32_t walked = 0;
  // GetNextPoint takes no argument, so the path itself remembers how far the walk has got. Two
  // walks over the same path at one time would disturb each other.
  for (const PathPoint* p = three->GetFirstPoint(); p; p = three->GetNextPoint()) ++walked;
  EXPECT_EQ(walked, 3);
  Path* empty = m_->FindPathByName("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetNumPoints(), 0);
  EXPECT_EQ(empty->GetFirstPoint(), nullptr);
  EXPECT_EQ(empty->GetPoint(0), nullptr);
  EXPECT_EQ(empty->FindPointByUnid(0), -1);
  // The pool has slots 0 to 199. Slot 0 is the placeholder and returns a path, -1 and 200 are out
  // of range, and 4 is the first free slot after the three loaded paths; these last three return
  // null.
  for (int32_t bad : {-1, 0, 200, 4})
    EXPECT_EQ(bad == 0 ? m_->GetPath(bad) != nullptr : m_->GetPath(bad) == nullptr, true) << bad;
  EXPECT_EQ(m_->GetPoolSize(), 200);
}

TEST_F(PathManagerTest, FullPathPoolLosesThePathWithOneLine) {
  std::vector<DatPathSpec> paths;
  // One slot of the 200 belongs to the placeholder, so 199 paths fit: P0 to P198 go into slots 1
  // to 199. P199 and P200 are the 200th and 201st blocks of the file, which is how the log numbers
  // them.
  for (int32_t i = 0; i < 201; ++i) paths.push_back(Line("P" + std::to_string(i), 1));
  Load(PathsText(paths));
  EXPECT_EQ(m_->GetPathCount(), 199);
  EXPECT_EQ(m_->FindPathIndexByName("P198"), 199);
  EXPECT_EQ(m_->FindPathIndexByName("P199"), -1);
  // The lost blocks are skipped, not misread by what follows.
  EXPECT_TRUE(LogMentions("path 200 of 201 is lost"));
  EXPECT_TRUE(LogMentions("path 201 of 201 is lost"));
  EXPECT_FALSE(LogMentions("missing"));
}

TEST_F(PathManagerTest, FullPointPoolKeepsWhatFitsAndNeverWritesPast) {
  // The point pool holds 800 for all paths together. "Long" takes 790, "Over" gets the last 10 of
  // its 20, and "After" gets none but is still registered and can be found by name.
  Load(PathsText({Line("Long", 790), Line("Over", 20), Line("After", 3)}));
  EXPECT_EQ(m_->FindPathByName("Long")->GetNumPoints(), 790);
  EXPECT_EQ(m_->FindPathByName("Over")->GetNumPoints(), 10);
  EXPECT_EQ(m_->FindPathByName("After")->GetNumPoints(), 0);
  EXPECT_TRUE(LogMentions("\"Over\" loses its points from 10 on"));
  EXPECT_EQ(m_->PointPool().GetNoOfUsedSpaces(), 800);
  // Freed points come back for the next path.
  m_->UnloadAreaPaths(0, true);
  EXPECT_EQ(m_->PointPool().GetNoOfUsedSpaces(), 0);
  // Asking for all 800 points in one path succeeds only if the unload gave back every one of them.
  Load(PathsText({Line("Again", 800)}));
  EXPECT_EQ(m_->FindPathByName("Again")->GetNumPoints(), 800);
}

// One damaged block, a piece of the log line it must cause, and the number of points the path must
// end up with.
struct BadBlock {
  const char* name;
  const char* text;
  const char* log;
  int32_t points;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const BadBlock& b, std::ostream* os) { *os << b.name; }

// WithParamInterface is used instead of TestWithParam because PathManagerTest already derives from
// ::testing::Test, and a second Test base would make the class ambiguous.
class PathBadBlockTest : public PathManagerTest, public ::testing::WithParamInterface<BadBlock> {};

// Counts that claim more than the block holds stop at what is there, and the
// block after still reads.
TEST_P(PathBadBlockTest, StopsAtWhatTheBlockHolds) {
  const BadBlock& b = GetParam();
  std::string text = b.text;
  // An intact block follows the damaged one in the same archive. It can be found afterwards only
  // if the reader stopped at the right place and did not run on into it.
  text += "PATH\n\tBEGIN\n\t\tPATHNAME \"Next\"\n\t\tNPATHPOINTS 0\n\tEND\n";
  TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
  m_->LoadPaths(a, 2);
  Path* p = m_->FindPathByName("Bad");
  ASSERT_NE(p, nullptr);
  // With the huge point count the one point present is kept. With the huge action count the
  // expected number is 0: a point whose action list falls short is not kept, although its
  // PATHPOINT line was there.
  EXPECT_EQ(p->GetNumPoints(), b.points);
  EXPECT_NE(m_->FindPathByName("Next"), nullptr);
  EXPECT_TRUE(LogMentions(b.log));
}

// The last argument names each case after its struct. GoogleTest needs these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathBadBlockTest,
    ::testing::Values(
        BadBlock{"HugePointCount",
                 "PATH\n\tBEGIN\n\t\tPATHNAME \"Bad\"\n\t\tNPATHPOINTS 2000000000\n"
                 "\t\tPATHPOINT 1, 2, 3\n\tEND\n",
                 "claims 2000000000 points and holds 1", 1},
        BadBlock{"HugeActionCount",
                 "PATH\n\tBEGIN\n\t\tPATHNAME \"Bad\"\n\t\tNPATHPOINTS 1\n"
                 "\t\tPATHPOINT 1, 2, 3\n\t\tNACTIONS 2000000000\n\t\tACTIONTYPE 1\n\tEND\n",
                 "claims 2000000000 actions and holds 1", 0}),
    [](const ::testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

TEST_F(PathManagerTest, LongNameKeepsThirtyTwoCharacters) {
  const std::string longName(40, 'a');
  Load(PathsText({Line(longName, 1)}));
  // The stored name is cut to 32 characters but the name asked for is not, so the full 40
  // characters miss while the first 32 match.
  EXPECT_EQ(m_->FindPathIndexByName(longName.c_str()), -1);
  EXPECT_EQ(m_->FindPathIndexByName(longName.substr(0, 32).c_str()), 1);
}

TEST_F(PathManagerTest, UnloadsByAreaOwnerAndPlacementFile) {
  Load(PathsText({Line("Area", 2)}));  // tag 0, no script: owner -2
  // The first argument is the placement file, the same number that UnloadPlacementPaths(3) uses
  // further down. The path is given by name hash alone, yet the lookup by text below still has to
  // find it.
  ASSERT_NE(m_->AddPlacementPath(3, ComputeNameHash("_PLACED"), 1, 255), nullptr);
  PathPoint pt;
  // No path is named in the call: points go to the placement path just added, which is why both
  // end up in "_PLACED".
  EXPECT_TRUE(m_->AddPlacementPoint(pt));
  EXPECT_TRUE(m_->AddPlacementPoint(pt));
  Path* placed = m_->GetPath(m_->FindPathIndexByName("_PLACED"));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->datArea, Path::kPlacementDatArea);
  EXPECT_EQ(placed->owner, -2);
  EXPECT_EQ(placed->GetNumPoints(), 2);

  // The caller owns what CreateReference returns. These pointers are destroyed at the end of the
  // test body, before TearDown resets the manager they were counted in.
  std::unique_ptr<PathReference> onArea(m_->CreateReference(m_->FindPathIndexByName("Area")));
  std::unique_ptr<PathReference> onPlaced(m_->CreateReference(m_->FindPathIndexByName("_PLACED")));
  // An index of -1, as a failed name lookup returns, gives no reference and does not raise the
  // count.
  EXPECT_EQ(m_->CreateReference(-1), nullptr);
  EXPECT_EQ(m_->GetReferenceCount(), 2);

  // Another area's tag and the placement tag number leave both alone.
  m_->UnloadAreaPaths(1, true);
  m_->UnloadAreaPaths(Path::kPlacementDatArea, true);
  EXPECT_EQ(m_->GetPathCount(), 2);
  m_->UnloadAreaPaths(0, false);
  EXPECT_EQ(m_->FindPathIndexByName("Area"), -1);
  // Unloading a path clears it from the references that point at it. The PathReference object
  // lives on with a null path, and the manager's count drops to 1 although the object is not yet
  // deleted.
  EXPECT_EQ(onArea->GetPath(), nullptr);
  EXPECT_EQ(m_->GetReferenceCount(), 1);
  // A cursor on a gone path stays inert.
  EXPECT_FALSE(onArea->SetSpeed(1.0f));
  // Starts as true so that the check below proves Advance writes false even when it has no path to
  // move along.
  bool reached = true;
  onArea->Advance(1.0f, reached);
  EXPECT_FALSE(reached);
  CVector where;
  EXPECT_FALSE(onArea->GetPosition(where));
  EXPECT_EQ(onArea->GetPathIndex(), -1);

  m_->UnloadPlacementPaths(3);
  EXPECT_EQ(m_->GetPathCount(), 0);
  EXPECT_EQ(onPlaced->GetPath(), nullptr);
  // With the placement path gone there is nothing left to receive a point, so the same call that
  // worked before now returns false.
  EXPECT_FALSE(m_->AddPlacementPoint(pt));
  // The placeholder stays.
  EXPECT_NE(m_->GetPath(0), nullptr);
}

TEST_F(PathManagerTest, ReferencesReuseFreedEntries) {
  Load(PathsText({Line("A", 2)}));
  auto* a = m_->CreateReference(1);
  auto* b = m_->CreateReference(1);
  // Deleting the object is enough to take it out of the manager's count; there is no separate
  // release call.
  delete a;
  EXPECT_EQ(m_->GetReferenceCount(), 1);
  auto* c = m_->CreateReference(1);
  EXPECT_EQ(m_->GetReferenceCount(), 2);
  delete b;
  delete c;
  EXPECT_EQ(m_->GetReferenceCount(), 0);
}

// The area files reach the manager through the data-file loader, and the
// point lists after the paths still read.
class AreaPathFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetAllGameState();
    PathManager::Create();
  }
  void TearDown() override {
    // The data files are shut down before the game state is reset, and the base class goes last
    // because it owns the data root that SetUp prepared first.
    DATManager::Shutdown();
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // Answers the svc::AI() calls in the test. As a member it is constructed before SetUp and
  // destroyed after TearDown, so it outlasts the manager's use.
  ScopedProvider<AIService, AIProvider> ai_;
};

TEST_F(AreaPathFileTest, PathsAndPointListsLoadAndUnloadWithTheirTag) {
  DatFileSpec spec;
  spec.paths = {YardLoopSpec(), Line("Second", 3)};
  DatPointListSpec list;
  list.name = "AfterPaths";
  list.points.resize(1);
  spec.pointLists = {list};
  ASSERT_TRUE(WriteTriggerArchive(root_, {{"paths.dat", WriteDatText(spec)}}));
  DATManager::Initialise();
  // The 4 is the tag given to everything read from this file. It becomes datArea on the paths, and
  // UnloadDat(4) removes them by it.
  DATManager::LoadDat("paths.dat", 4);
  PathManager* m = PathManager::Get();
  const int32_t slot = m->FindPathIndexByName("YardLoop");
  ASSERT_GT(slot, 0);
  EXPECT_EQ(m->GetPath(slot)->datArea, 4);
  EXPECT_EQ(m->FindPathByName("Second")->GetNumPoints(), 3);
  EXPECT_GE(FindPointListIndexByName("AfterPaths"), 1);
  EXPECT_TRUE(svc::AI().PathExists(slot));
  // Slot 0 is refused here even though GetPath(0) returns the placeholder: the service counts only
  // real paths.
  EXPECT_FALSE(svc::AI().PathExists(0));
  DATManager::UnloadDat(4);
  EXPECT_EQ(m->GetPathCount(), 0);
  EXPECT_FALSE(svc::AI().PathExists(slot));
}

// --- Cursors ---------------------------------------------------------------------------------

class PathCursorTest : public PathManagerTest {
 protected:
  // Loads a single path and puts a cursor on it. The path is found again by its name, so the spec
  // needs a name of at most 32 characters.
  std::unique_ptr<PathReference> On(const DatPathSpec& spec) {
    Load(PathsText({spec}));
    return std::unique_ptr<PathReference>(
        m_->CreateReference(m_->FindPathIndexByName(spec.name.c_str())));
  }
};

TEST_F(PathCursorTest, CarriesTheLeftoverIntoTheNextSegmentOnce) {
  auto r = On(Line("Steps", 3, {1.0f, 10.0f}));
  ASSERT_TRUE(r->SetSpeed(2.0f));
  bool reached = false;
  // Speed 2 for 0.75 covers 1.5 units. The first segment uses up 1, and the other 0.5 is carried
  // into segment 2, giving x = 1 + 0.5 = 1.5. Segments count from 1, so segment 2 runs from point
  // 1 to point 2.
  r->Advance(0.75f, reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(r->GetSegment(), 2u);
  EXPECT_FLOAT_EQ(r->GetDistance(), 0.5f);
  EXPECT_EQ(r->GetLastPointIndex(), 1);
  CVector at;
  ASSERT_TRUE(r->GetPosition(at));
  EXPECT_FLOAT_EQ(at.x, 1.5f);
  EXPECT_EQ(r->GetPathIndex(), 1);
}

TEST_F(PathCursorTest, StopsAtEitherEndReportingOnce) {
  auto r = On(Line("Two", 2, {4.0f}));
  ASSERT_TRUE(r->SetSpeed(3.0f));
  bool reached = false;
  // Speed 3 for 2 would cover 6 units on a path of 4. The cursor stops at distance 4 and sets its
  // own speed to 0, so the next Advance does not move and reports no point reached.
  r->Advance(2.0f, reached);
  EXPECT_TRUE(reached);
  EXPECT_TRUE(r->IsAtEnd());
  EXPECT_FLOAT_EQ(r->GetDistance(), 4.0f);
  EXPECT_EQ(r->GetSpeed(), 0.0f);
  EXPECT_EQ(r->GetLastPointIndex(), 1);
  r->Advance(2.0f, reached);
  EXPECT_FALSE(reached);

  r->Reset();
  ASSERT_TRUE(r->SetSpeed(-1.0f));
  r->Advance(1.0f, reached);  // already at distance 0: nothing
  EXPECT_FALSE(reached);
  ASSERT_TRUE(r->SetSpeed(1.0f));
  // The cursor first has to leave distance 0, since standing there already reports nothing. It
  // goes 1 unit forward, then 2 back, which would end at -1; it is held at 0 and this time the
  // arrival is reported.
  r->Advance(1.0f, reached);
  ASSERT_TRUE(r->SetSpeed(-2.0f));
  r->Advance(1.0f, reached);
  EXPECT_TRUE(reached);
  EXPECT_TRUE(r->IsAtEnd());
  EXPECT_EQ(r->GetDistance(), 0.0f);
  EXPECT_EQ(r->GetSpeed(), 0.0f);
}

TEST_F(PathCursorTest, BacksIntoThePreviousSegment) {
  auto r = On(Line("Back", 3, {2.0f, 2.0f}));
  r->SetSpeed(1.0f);
  bool reached = false;
  // Moving 2.5 along segments of 2 leaves the cursor 0.5 into segment 2. One unit back passes the
  // shared point by 0.5, so it stands at 2 - 0.5 = 1.5 in segment 1, and crossing that point
  // counts as reaching it.
  r->Advance(2.5f, reached);
  ASSERT_EQ(r->GetSegment(), 2u);
  r->SetSpeed(-1.0f);
  r->Advance(1.0f, reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(r->GetSegment(), 1u);
  EXPECT_FLOAT_EQ(r->GetDistance(), 1.5f);
  EXPECT_FALSE(r->IsAtEnd());
}

TEST_F(PathCursorTest, ShortPathsRefuseSpeedAndReportNothing) {
  auto r = On(Line("One", 1));
  // One point makes no segment, so there is no direction to move in or to report, and the segment
  // number stays 0.
  EXPECT_FALSE(r->SetSpeed(1.0f));
  CVector out;
  EXPECT_FALSE(r->GetAngles(out));
  EXPECT_EQ(r->GetSegment(), 0u);
}

struct HeadingCase {
  const char* name;
  float dx, dy;
  float heading;
};
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class PathHeadingTest : public PathCursorTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(PathHeadingTest, HeadingIsTheFullCircleAngleFromX) {
  const HeadingCase& c = GetParam();
  // The first point stays at the origin, so dx and dy set on the second point are the direction of
  // travel itself.
  DatPathSpec spec = Line("H", 2);
  spec.points[1].position[0] = c.dx;
  spec.points[1].position[1] = c.dy;
  auto r = On(spec);
  // The sign of both parts matters, as with atan2(dy, dx): the direction (-1, 0) must give pi,
  // whereas an arctangent of dy / dx would give 0. For (1, -1) the result is -pi / 4.
  EXPECT_NEAR(r->GetHeading(), c.heading, 1e-6f);
  CVector angles;
  ASSERT_TRUE(r->GetAngles(angles));
  EXPECT_EQ(angles.x, 0.0f);
  EXPECT_EQ(angles.z, r->GetHeading());
}

INSTANTIATE_TEST_SUITE_P(Cases, PathHeadingTest,
                         ::testing::Values(HeadingCase{"MinusX", -1, 0, 3.14159265f},
                                           HeadingCase{"MinusY", 0, -1, -1.57079633f},
                                           HeadingCase{"PlusXMinusY", 1, -1, -0.785398163f},
                                           HeadingCase{"PlusY", 0, 1, 1.57079633f}),
                         [](const ::testing::TestParamInfo<HeadingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

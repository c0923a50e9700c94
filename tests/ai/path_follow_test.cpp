/*
 * Moves and turns entities through the PathFollowManager and checks where they end up frame by
 * frame. The fixture writes a small path as text, loads it into a fresh PathManager and hands out
 * a cursor on it, which a case gives to the follow manager with an entity and then a speed. Each
 * update stands for 20 ms, so distances and angles follow from the frame count. The cases also
 * cover script calls at path points, a path unloaded under its rider, plain turning and the limit
 * on records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/path_reference.h"
#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "peds/ped.h"
#include "world/entities/building.h"
#include "world/entities/world.h"
#include "services/ai_service.h"
#include "services/script_service.h"
#include "tests/ai/navigation/nav_mesh_support.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/world_data_writer.h"

namespace {

constexpr float kPi = 3.14159265f;

class PathFollowTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    // Any manager left from before is dropped first, so the case starts with no paths loaded.
    PathManager::Delete();
    PathManager::Create();
    PathFollowManager::Get().Reset();
    CFrameTimer::m_timeStep = 1.0f;  // 20 ms a frame
  }
  void TearDown() override {
    // The records go before the peds and paths they refer to are deleted.
    PathFollowManager::Get().Reset();
    for (CPed* p : movers_) delete p;
    movers_.clear();
    PathManager::Delete();
    NavMeshTest::TearDown();
  }
  // A path along +x through the given x positions.
  PathReference* Cursor(const std::vector<float>& xs) {
    DatFileSpec spec;
    DatPathSpec path;
    // The number makes each name unique, so the lookup at the end finds the path just loaded and
    // not an earlier one.
    path.name = "Rail" + std::to_string(paths_++);
    for (float x : xs) {
      DatPathPointSpec p;
      p.position[0] = x;
      p.position[2] = 1.0f;
      path.points.push_back(p);
    }
    spec.paths = {path};
    const std::string text = WriteDatText(spec);
    // The archive reads from the string's own buffer, so `text` must stay alive until loading is
    // done.
    TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
    // The counts stand at the head of the text, and the loader expects them to be read already.
    // Their values are not needed here.
    for (const char* key : {"NPATHS", "NPOINTS", "NTRIGGERS", "NPERIMETERS", "NPOIS"})
      a.ReadInt(nullptr, key);
    PathManager::Get()->LoadPaths(a, 1);
    return PathManager::Get()->CreateReference(
        PathManager::Get()->FindPathIndexByName(path.name.c_str()));
  }
  CEntity* Mover(const CVector& at, float heading) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    // The matrix is allocated before position and heading are set. The ped stays in `movers_` and
    // is deleted by TearDown, not by the case.
    p->AllocateMatrix();
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetHeading(heading);
    movers_.push_back(p);
    return p->AsEntity();
  }
  // Steps the follow manager alone, without the AI service around it.
  static void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) PathFollowManager::Get().Update();
  }
  std::vector<CPed*> movers_;
  int32_t paths_ = 0;
};

TEST_F(PathFollowTest, AnEntityRidesItsCursorAndStopsAtTheEnd) {
  ScopedProvider<AIService, AIProvider> ai;
  CEntity* e = Mover({9, 9, 1}, 0.0f);
  PathFollowManager& m = PathFollowManager::Get();
  m.FollowPath(e, Cursor({0, 2, 4}), true);
  ASSERT_TRUE(m.IsFollowingPath(e));
  // Placed on the path's start at once.
  EXPECT_NEAR(e->GetPosition().x, 0.0f, 1e-5f);
  m.SetFollowSpeed(e, 1.0f);
  EXPECT_EQ(m.GetFollowSpeed(e), 1.0f);
  // The world's frame steps it: 50 frames of 20 ms is one unit.
  for (int32_t i = 0; i < 50; ++i) svc::AI().ProcessPaths();
  EXPECT_NEAR(e->GetPosition().x, 1.0f, 1e-3f);
  CVector at;
  ASSERT_TRUE(m.GetFollowPosition(e, at));
  EXPECT_NEAR(at.x, 1.0f, 1e-3f);
  // Turned by the path's heading from +x, which is none along +x.
  CVector f;
  e->GetForward(f);
  EXPECT_NEAR(f.y, 1.0f, 1e-4f);
  EXPECT_FALSE(m.IsPathDone(e));
  // 200 frames at one unit a second would cover 4 units, but only 3 are left, so the ride must
  // stop at x = 4 and not run past it.
  Frames(200);
  EXPECT_TRUE(m.IsPathDone(e));
  EXPECT_NEAR(e->GetPosition().x, 4.0f, 1e-4f);
  EXPECT_EQ(m.GetFollowSpeed(e), 0.0f);
  m.StopFollowPath(e);
  EXPECT_FALSE(m.IsFollowingPath(e));
  // Given back the facing it had.
  e->GetForward(f);
  EXPECT_NEAR(f.y, 1.0f, 1e-4f);
}

TEST_F(PathFollowTest, AnUnloadedPathLeavesTheRecordButMovesNothing) {
  CEntity* e = Mover({0, 0, 1}, 0.0f);
  PathFollowManager& m = PathFollowManager::Get();
  m.FollowPath(e, Cursor({0, 10}), false);
  m.SetFollowSpeed(e, 2.0f);
  Frames(25);
  const float x = e->GetPosition().x;
  // Two units a second for 25 frames of 0.02 seconds is one unit.
  EXPECT_NEAR(x, 1.0f, 1e-3f);
  PathManager::Get()->UnloadAreaPaths(0, true);
  Frames(25);
  EXPECT_TRUE(m.IsFollowingPath(e));
  // Compared exactly, because without its path the entity should not be moved by even a rounding
  // error.
  EXPECT_EQ(e->GetPosition().x, x);
}

// Notes each path-point call.
struct PointScript : ScriptService {
  void CallPathCallback(int32_t callback, int32_t handle, int32_t path, int32_t point) override {
    calls.push_back({callback, handle, path, point});
  }
  std::vector<std::vector<int32_t>> calls;
};

TEST_F(PathFollowTest, EachPointPassedCallsTheScriptAndAStoppedRecordForgetsIt) {
  PointScript script;
  ScopedService<ScriptService> guard(&script);
  CEntity* e = Mover({0, 0, 1}, 0.0f);
  PathFollowManager& m = PathFollowManager::Get();
  PathReference* cursor = Cursor({0, 1, 2});
  // Read before the cursor is handed to the manager.
  const int32_t path = cursor->GetPathIndex();
  m.FollowPath(e, cursor, false);
  m.SetFollowSpeed(e, 1.0f);
  // Ten frames bring it to x = 0.2, before the first point. The 150 that follow are enough for the
  // remaining 1.8 units, past points 1 and 2.
  Frames(10);
  EXPECT_TRUE(script.calls.empty()) << "no callback stored yet";
  ASSERT_NE(m.GetCallbackSlot(e), nullptr);
  *m.GetCallbackSlot(e) = 7;
  Frames(150);
  ASSERT_EQ(script.calls.size(), 2u);
  // A ped is no prop: handle -1; the points passed are 1 and 2.
  EXPECT_EQ(script.calls[0], (std::vector<int32_t>{7, -1, path, 1}));
  EXPECT_EQ(script.calls[1], (std::vector<int32_t>{7, -1, path, 2}));
  m.StopFollowPath(e);
  // The free record taken by another entity calls nothing of the old script's.
  CEntity* next = Mover({0, 0, 1}, 0.0f);
  m.FollowPath(next, Cursor({0, 1}), false);
  m.SetFollowSpeed(next, 1.0f);
  // Two units of travel on a path one unit long pass its end point, so a callback left in the
  // record would show as a third call.
  Frames(100);
  EXPECT_EQ(script.calls.size(), 2u);
}

struct TurnCase {
  const char* name;
  float angle, speed;  // degrees, degrees a second
  bool clearWhenDone;
  // At 45 degrees a second a quarter turn takes 100 frames, leaving 10 in which it must hold.
  // Turning away covers 2.2 * 45 = 99 degrees.
  float after;  // radians after 110 frames (2.2 seconds)
  bool stillHeld;
};
// Lets the test library print a failing case by its name instead of its raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class PathTurnTest : public PathFollowTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(PathTurnTest, TurnsToItsTargetAndHoldsIt) {
  const TurnCase& c = GetParam();
  CEntity* e = Mover({0, 0, 1}, 0.0f);
  PathFollowManager& m = PathFollowManager::Get();
  m.Rotate(e, c.angle, c.speed);
  m.SetClearWhenDoneRotation(e, c.clearWhenDone);
  Frames(110);
  EXPECT_EQ(m.IsFollowingPath(e), c.stillHeld);
  if (c.stillHeld) {
    EXPECT_NEAR(m.FindRecord(e)->rotation, c.after, 1e-5f);
    // Positive only when the angle and speed have the same sign, that is when the target can be
    // met; a turn away is still moving, so its rotation would not hold.
    if (c.angle * c.speed > 0) {
      Frames(20);
      EXPECT_NEAR(m.FindRecord(e)->rotation, c.after, 1e-6f);
    }
  }
  CVector f;
  e->GetForward(f);
  // Heading 0 faces +y and a positive turn goes towards -x, which is why x is negated.
  EXPECT_NEAR(std::atan2(-f.x, f.y), c.after, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathTurnTest,
    ::testing::Values(TurnCase{"QuarterTurnHeld", 90, 45, false, kPi / 2, true},
                      // Released on reaching it, keeping the new facing.
                      TurnCase{"QuarterTurnReleased", 90, 45, true, kPi / 2, false},
                      // Turning away from its target: never meets it.
                      TurnCase{"AwayFromTarget", -90, 45, false, 110 * 0.02f * kPi / 4, true}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(PathFollowTest, ThirtyTwoRecordsAtMost) {
  PathFollowManager& m = PathFollowManager::Get();
  std::vector<CBuilding*> props;
  for (int32_t i = 0; i < 33; ++i) {
    CBuilding* b = Building(40, CVector(static_cast<float>(i), 0, 0));
    props.push_back(b);
    m.Rotate(b, 10, 1);
  }
  EXPECT_EQ(m.GetRecordCount(), 32);
  // The 33rd request finds no free record and is dropped, leaving the first 32 in place.
  EXPECT_FALSE(m.IsFollowingPath(props.back()));
  // With no entity left every record goes at once.
  for (CBuilding* b : props) m.StopFollowPath(b);
  Frames(1);
  EXPECT_EQ(m.GetRecordCount(), 0);
  for (CBuilding* b : props) {
    // Taken out of the world before being deleted, so the world keeps no pointer to it.
    CWorld::Remove(b);
    delete b;
  }
}

}  // namespace

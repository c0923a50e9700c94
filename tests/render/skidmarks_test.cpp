// Skid marks: points joined by owner every 100 ms, the widths across and
// along the track, the fades by length, the 32 records and the strip drawn.
#include "render/skidmarks.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "tests/support/engine_scope.h"

namespace {

// Gives each test an empty mark table and a clock at 10000 ms, and puts the static game clock back
// afterwards so that later tests do not see the change.
class SkidmarksTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    // Fog left on by an earlier test would make the draw's states build the
    // shared fog property, which outlives the engine.
    ResetRenderStatesState();
    kept_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
    CSkidmarks::Reset();
  }
  void TearDown() override {
    CSkidmarks::Reset();
    CFrameTimer::m_gameTimeMs = kept_;
    RwIm3DEndBatch();
    RwIm3DShutdown();
    ResetRenderStatesState();
    EngineTest::TearDown();
  }
  // One report a `stepMs` apart, moving 1 unit along x each time, then the update.
  void Skid(const void* owner, int reports, uint32_t stepMs, float dirX = 1.0f, float dirY = 0.0f) {
    // The report comes before the update, which would otherwise take the owner as stopped.
    // Position and clock run on between calls, so a second call continues the same skid.
    for (int i = 0; i < reports; ++i) {
      CSkidmarks::RegisterOne(owner, CVector(x_, 0, 0), dirX, dirY, 1, 1);
      CSkidmarks::Update();
      x_ += 1.0f;
      CFrameTimer::m_gameTimeMs += stepMs;
    }
  }
  // Returns the record itself, not a copy, so a test sees later changes through the same
  // reference. An owner without a mark gets an empty record.
  static const CSkidMark& Of(const void* owner) {
    for (int i = 0; i < CSkidmarks::kMarks; ++i)
      if (CSkidmarks::Mark(i).owner == owner) return CSkidmarks::Mark(i);
    static const CSkidMark kNone;
    return kNone;
  }
  uint32_t kept_ = 0;
  float x_ = 0.0f;
  int owner_ = 0;
};

TEST_F(SkidmarksTest, ReportsEvery50MsMoveTheLastPointAndEvery150MsAddPoints) {
  Skid(&owner_, 1, 50);
  const CSkidMark& m = Of(&owner_);
  ASSERT_EQ(m.state, CSkidmarks::kGrowing);
  // The point is lifted 0.05 above the reported ground height.
  EXPECT_FLOAT_EQ(m.points[0].z, 0.05f);
  Skid(&owner_, 1, 50);  // the first point is due at once
  EXPECT_EQ(m.lastIndex, 1);
  Skid(&owner_, 1, 50);
  EXPECT_EQ(m.lastIndex, 1);
  EXPECT_FLOAT_EQ(m.points[1].x, 2.0f);  // moved
  // These reports come at 10150, 10300 and 10450 ms, the first exactly 100 ms after the second
  // point was begun. Two of them add a point, taking the index from 1 to 3.
  Skid(&owner_, 3, 150);
  EXPECT_EQ(m.lastIndex, 3);
}

TEST_F(SkidmarksTest, ASkidAcrossTheTrackIsTwiceAsWideAsOneAlongIt) {
  Skid(&owner_, 2, 150, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(Of(&owner_).points[1].w, 0.04f);
  int other = 0;
  // Starting from 0 again gives both skids the same path, so only the direction passed in differs.
  x_ = 0.0f;
  Skid(&other, 2, 150, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(Of(&other).points[1].w, 0.08f);
}

TEST_F(SkidmarksTest, FadesByLengthWhenTheOwnerStops) {
  const struct {
    int reports;
    uint32_t start, end;
  } cases[] = {{3, 1250, 2500}, {6, 2500, 5000}, {12, 5000, 10000}};
  for (const auto& c : cases) {
    CSkidmarks::Reset();
    Skid(&owner_, c.reports, 150);
    const uint32_t now = CSkidmarks::Now();
    // No report came since the last update, so this one takes the owner as stopped and starts the
    // fade, which begins at half of its full time.
    CSkidmarks::Update();
    const CSkidMark& m = Of(&owner_);
    ASSERT_EQ(m.state, CSkidmarks::kFading) << c.reports;
    EXPECT_EQ(m.fadeStart, now + c.start) << c.reports;
    EXPECT_EQ(m.fadeEnd, now + c.end) << c.reports;
    // One millisecond past the end frees the record.
    CFrameTimer::m_gameTimeMs = now + c.end + 1;
    CSkidmarks::Update();
    EXPECT_EQ(m.state, CSkidmarks::kFree) << c.reports;
  }
}

TEST_F(SkidmarksTest, ASeventeenthPointIsNeverAddedTheMarkFadesInstead) {
  Skid(&owner_, 16, 150);
  const CSkidMark& m = Of(&owner_);
  EXPECT_EQ(m.lastIndex, 15);
  EXPECT_EQ(m.state, CSkidmarks::kGrowing);
  const uint32_t now = CSkidmarks::Now();
  // The report is made before Skid moves the clock on, so the fade is counted from the time read
  // above.
  Skid(&owner_, 1, 150);
  EXPECT_EQ(m.lastIndex, 15);
  EXPECT_EQ(m.state, CSkidmarks::kFading);
  EXPECT_EQ(m.fadeEnd, now + 10000);
}

TEST_F(SkidmarksTest, AllThirtyTwoRecordsInUseLeaveANewOwnerWithoutAMark) {
  int owners[CSkidmarks::kMarks + 1];
  // No update runs in between, so no record is freed before the last owner asks for one.
  for (int& o : owners) CSkidmarks::RegisterOne(&o, CVector(0, 0, 0), 1, 0, 0, 0);
  int used = 0;
  for (int i = 0; i < CSkidmarks::kMarks; ++i) {
    used += CSkidmarks::Mark(i).state != CSkidmarks::kFree;
    EXPECT_NE(CSkidmarks::Mark(i).owner, &owners[CSkidmarks::kMarks]);
  }
  EXPECT_EQ(used, CSkidmarks::kMarks);
}

TEST_F(SkidmarksTest, OnlyMarksOfTwoPointsOrMoreDrawAsOneStrip) {
  int other = 0;
  CSkidmarks::RegisterOne(&other, CVector(5, 5, 0), 1, 0, 2, 0);
  CSkidmarks::Render();
  EXPECT_EQ(CSkidmarks::LastVertexCount(), 0u);
  Skid(&owner_, 3, 150);
  // The other owner was not reported during the skid, so it is reported again here and still has a
  // single point.
  CSkidmarks::RegisterOne(&other, CVector(5, 5, 0), 1, 0, 2, 0);
  CSkidmarks::Render();
  // Three points give two vertices each and the strip adds three more, 9 in all; the single point
  // adds none.
  EXPECT_EQ(CSkidmarks::LastVertexCount(), 2u * 3u + 3u);
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, 9u);
}

}  // namespace

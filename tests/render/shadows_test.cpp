/*
 * Checks projected ground shadows against a small collision world: a road, a slightly higher
 * pavement and a standing wall. A test stores a shadow under an id, the shadow code clips it
 * against the ground triangles below, and the test reads back the slot's polygons, the number of
 * clippings so far and what is left of the shared polygon pool. The shadow table and the game
 * clock are static state, so the fixture empties the table before and after a test and sets the
 * clock to a fixed time. Updating and drawing work on what has been stored before them, so a test
 * stores first.
 */
#include "render/shadows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/core/frame_timer.h"
#include "render/im3d.h"
#include "services/camera_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"

namespace {

// The camera above the origin, seeing everything.
struct OverheadCamera : CameraService {
  // Tests move this point to change how far a shadow is from the camera.
  CVector at{0.0f, 0.0f, 10.0f};
  bool CameraPosition(CVector& out) override {
    out = at;
    return true;
  }
};

class ShadowsTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CShadows::Reset();
    CFrameTimer::m_gameTimeMs = 1000;
    // A road at z = 0 west of x = 0 and a pavement at z = 0.2 east of it,
    // each two triangles facing up, and a wall standing across y = 5.
    CColModel* m = NewModel(50);
    // Points 1 and 2 share x and y with 4 and 7 but lie 0.2 lower, so the kerb is a plain step
    // with no face of its own. The last three points form the wall, upright in the plane y = 5.
    const CVector v[] = {{-10, -10, 0},  {0, -10, 0},     {0, 10, 0},     {-10, 10, 0},
                         {0, -10, 0.2f}, {10, -10, 0.2f}, {10, 10, 0.2f}, {0, 10, 0.2f},
                         {-10, 5, 0},    {10, 5, 0},      {0, 5, 3}};
    m->data->vertices = AllocParts<CColVertex>(11);
    for (int i = 0; i < 11; ++i) m->data->vertices[i].Set(v[i]);
    m->data->vertexCount = 11;
    m->data->triangles = AllocParts<CColTriangle>(5);
    // Clockwise seen from above, as the up-facing triangles of the game's models.
    m->data->triangles[0] = {0, 2, 1, 0, 0};
    // The road's two triangles meet along y = 2x + 10. Where a test's 2 x 2 shadow falls against
    // that diagonal decides how many polygons it gets.
    m->data->triangles[1] = {0, 3, 2, 0, 0};
    m->data->triangles[2] = {4, 6, 5, 0, 0};
    m->data->triangles[3] = {4, 7, 6, 0, 0};
    m->data->triangles[4] = {8, 10, 9, 0, 0};
    m->data->numTriangles = 5;
    FitBounds(m, CVector(-10, -10, 0), CVector(10, 10, 3));
    // Placed at the origin, so the model's coordinates are also world coordinates.
    ground_ = Building(50, CVector(0, 0, 0));
  }
  void TearDown() override {
    CShadows::Reset();
    WorldColTest::TearDown();
  }

  // A shadow 2 x 2 about (x, y, 1), reaching 6 below.
  static bool Store(uintptr_t id, float x, float y, uint8_t colour = 100, float tolerance = 0.4f) {
    // The pairs (0, 1) and (1, 0) are half-extents, giving a square that reaches 1 to each side of
    // x and y. Of the rest, 128 is the intensity, 6 the depth, 27 the draw distance, and false
    // means the shadow is not kept between frames.
    return CShadows::StoreProjectedShadow(id, CShadows::kTypeAdditive, nullptr, CVector(x, y, 1),
                                          0.0f, 1.0f, 1.0f, 0.0f, 128, colour, colour, colour, 6.0f,
                                          1.0f, 27.0f, false, tolerance);
  }
  // Gathers the distinct heights of a slot's polygons, rounded to hundredths so that small
  // clipping errors do not count as separate surfaces and the set can be compared exactly.
  static std::set<float> Heights(int32_t slot) {
    std::set<float> out;
    for (const auto* p = CShadows::GetShadow(slot).polygons; p; p = p->next)
      for (int i = 0; i < p->count; ++i) out.insert(std::round(p->vertices[i].z * 100.0f) / 100.0f);
    return out;
  }

  OverheadCamera camera_;
  // Declared after camera_, so it is destroyed first and the camera outlives its registration.
  ScopedService<CameraService> cameraGuard_{&camera_};
  CBuilding* ground_ = nullptr;
};

TEST_F(ShadowsTest, AShadowOverAKerbSplitsIntoAPolygonOnEachSurface) {
  ASSERT_TRUE(Store(1, 0.0f, 0.0f));
  // The square spans x from -1 to 1. Its west half lies inside one road triangle and its east half
  // inside one pavement triangle, so no diagonal cuts it further.
  EXPECT_EQ(CShadows::PolygonCount(0), 2) << "one on the road, one on the pavement";
  EXPECT_EQ(Heights(0), (std::set<float>{0.0f, 0.2f}));
  for (const auto* p = CShadows::GetShadow(0).polygons; p; p = p->next) {
    ASSERT_GE(p->count, 3);
    for (int i = 0; i < p->count; ++i) {
      EXPECT_LE(std::fabs(p->vertices[i].x), 1.0f + 1e-4f);
      EXPECT_LE(std::fabs(p->vertices[i].y), 1.0f + 1e-4f);
      // Points west of the kerb must be at 0. From x = 0 on, z is compared with itself, because
      // points on the seam may belong to either surface.
      EXPECT_EQ(p->vertices[i].z, p->vertices[i].x < 0.0f ? 0.0f : p->vertices[i].z);
    }
  }
  EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolygonPool - 2);
}

TEST_F(ShadowsTest, TheWallStandingUpReceivesNone) {
  // Over the wall's foot only: the road beneath still takes the shadow, the
  // wall (its normal level) adds nothing.
  ASSERT_TRUE(Store(1, -5.0f, 5.0f));
  EXPECT_EQ(Heights(0), (std::set<float>{0.0f}));
  // The square covers x from -6 to -4 and y from 4 to 6, while the road's diagonal has only
  // reached y = 2 at x = -4, so the whole square is on one side of it.
  EXPECT_EQ(CShadows::PolygonCount(0), 1) << "one road triangle holds the whole shadow";
}

struct MoveCase {
  const char* name;
  float dx;
  bool rebuilt;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
class ShadowMoveTest : public ShadowsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ShadowMoveTest, PolygonsAreClippedAgainOnlyPastTheTolerance) {
  ASSERT_TRUE(Store(7, -5.0f, -5.0f));
  ASSERT_EQ(CShadows::GetGenerations(), 1u);
  ASSERT_TRUE(Store(7, -5.0f + GetParam().dx, -5.0f));
  EXPECT_EQ(CShadows::GetGenerations(), GetParam().rebuilt ? 2u : 1u);
  const float kept = CShadows::GetShadow(0).position.x;
  EXPECT_EQ(kept, GetParam().rebuilt ? -5.0f + GetParam().dx : -5.0f)
      << "a kept shadow keeps the position it was clipped at";
  // Clipping again must give the old polygons back to the pool before or after taking new ones;
  // otherwise the free count would fall short of this sum.
  EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolygonPool - CShadows::PolygonCount(0));
}

// The moves lie on both sides of Store's default tolerance of 0.4.
INSTANTIATE_TEST_SUITE_P(Moves, ShadowMoveTest,
                         ::testing::Values(MoveCase{"still", 0.0f, false},
                                           MoveCase{"by_0_3", 0.3f, false},
                                           MoveCase{"by_0_5", 0.5f, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ShadowsTest, ColoursAreDoubledUpToFullAndFadeInTheLastQuarterOfTheDistance) {
  ASSERT_TRUE(Store(1, -5.0f, -5.0f, 100));
  EXPECT_EQ(CShadows::GetShadow(0).red, 200);
  ASSERT_TRUE(Store(2, 5.0f, -5.0f, 130));
  // 130 doubled would be 260, so it stops at 255.
  EXPECT_EQ(CShadows::GetShadow(1).red, 255);
  // 24 units from the camera, drawn at 1 - (24 - 20.25) x 4 / 27 of its intensity.
  camera_.at = CVector(-5.0f, 19.0f, 10.0f);
  ASSERT_TRUE(Store(1, -5.0f, -5.0f, 100));
  // The fade leaves 0.444 of the intensity: 128 becomes 56.9, cut to 56.
  EXPECT_EQ(CShadows::GetShadow(0).intensity, static_cast<int16_t>(128 * (1.0f - 3.75f * 4 / 27)));
  // The colour is faded and cut to a whole number before it is doubled: 100 gives 44, then 88.
  EXPECT_EQ(CShadows::GetShadow(0).red, 2 * static_cast<int>(100 * (1.0f - 3.75f * 4 / 27)));
  EXPECT_EQ(CShadows::GetGenerations(), 2u) << "stored again where it was: not clipped again";
  camera_.at = CVector(-5.0f, 30.0f, 10.0f);
  EXPECT_TRUE(Store(4, -5.0f, 0.0f));
  EXPECT_EQ(CShadows::PolygonCount(3), 0) << "beyond the draw distance nothing is stored";
}

TEST_F(ShadowsTest, AShadowNotStoredAgainGoesAtTheNextUpdateAKeptOneAfterFiveSeconds) {
  ASSERT_TRUE(Store(1, -5.0f, -5.0f));
  ASSERT_TRUE(CShadows::StoreProjectedShadow(2, 1, nullptr, CVector(5, -5, 1), 0, 1, 1, 0, 128, 0,
                                             0, 0, 6, 1, 27, true, 0.4f));
  // The first update only uses up the mark that the shadow was stored this frame; the second finds
  // it not stored again and frees it.
  CShadows::UpdateProjectedShadows();
  EXPECT_GT(CShadows::PolygonCount(0), 0) << "stored this frame";
  CShadows::UpdateProjectedShadows();
  EXPECT_EQ(CShadows::PolygonCount(0), 0);
  EXPECT_EQ(CShadows::GetShadow(0).id, 0u);
  EXPECT_GT(CShadows::PolygonCount(1), 0) << "kept";
  CFrameTimer::m_gameTimeMs += 5000;
  CShadows::UpdateProjectedShadows();
  EXPECT_EQ(CShadows::PolygonCount(1), 0);
  EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolygonPool);
}

TEST_F(ShadowsTest, TwentyShadowsFillTheSlotsAndTheNextIsNotShown) {
  // All share one place but have different ids, so each takes its own slot: the id tells shadows
  // apart, not the position.
  for (uintptr_t id = 1; id <= CShadows::kShadowSlots; ++id) ASSERT_TRUE(Store(id, -5.0f, -5.0f));
  const int32_t free = CShadows::FreePolygonCount();
  // A full table still answers true; the shadow is dropped without taking polygons.
  EXPECT_TRUE(Store(99, -5.0f, -5.0f));
  EXPECT_EQ(CShadows::FreePolygonCount(), free);
  for (int32_t slot = 0; slot < CShadows::kShadowSlots; ++slot)
    EXPECT_NE(CShadows::GetShadow(slot).id, 99u);
}

TEST_F(ShadowsTest, TheBatchDrawsEachPolygonAsAFanJustAboveItsSurface) {
  RwIm3DResetFrame();
  ASSERT_TRUE(Store(1, 0.0f, 0.0f));
  ASSERT_TRUE(Store(2, -5.0f, -5.0f));
  CShadows::RenderProjectedShadows();
  EXPECT_EQ(CShadows::GetLastDrawn(), 2) << "one type and texture: one batch";
  uint32_t vertices = 0;
  for (int32_t slot = 0; slot < 2; ++slot)
    for (const auto* p = CShadows::GetShadow(slot).polygons; p; p = p->next) vertices += p->count;
  // A fan needs no vertex twice, so the drawn count equals the sum over the polygons.
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, vertices);
  EXPECT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
  RwIm3DShutdown();
}

TEST_F(ShadowsTest, AVehicleCastsAnAdditiveShadowOnlyWithin27UnitsOfTheCamera) {
  int dummy = 0;
  // Only the address matters here: it serves as an id, and no entity stands behind it.
  const CEntity* vehicle = reinterpret_cast<const CEntity*>(&dummy);
  camera_.at = CVector(-5.0f, 25.0f, 10.0f);
  CShadows::StoreShadowForVehicle(vehicle, 0, nullptr, CVector(-5, -5, 1), 0, 2, 1, 0, 50, 50, 50);
  EXPECT_EQ(CShadows::GetGenerations(), 0u) << "30 units away";
  camera_.at = CVector(-5.0f, 0.0f, 10.0f);
  CShadows::StoreShadowForVehicle(vehicle, 1, nullptr, CVector(-5, -5, 1), 0, 2, 1, 0, 50, 50, 50);
  const CShadows::Shadow& s = CShadows::GetShadow(0);
  // The second argument is added to the address, so one vehicle can own several shadows at once.
  EXPECT_EQ(s.id, reinterpret_cast<uintptr_t>(vehicle) + 1);
  EXPECT_EQ(s.type, CShadows::kTypeAdditive);
  EXPECT_EQ(s.intensity, 128);
  EXPECT_EQ(s.depth, 6.0f);
  EXPECT_EQ(s.red, 100);
  EXPECT_GT(CShadows::PolygonCount(0), 0);
}

}  // namespace

/*
 * Checks the occluder system from outside: occluders go in through AddOccluder, ProcessOccluders
 * works through them for one frame, and the counts, active entries and IsOccluded are then read
 * back. The fixture supplies the camera and the current area through services that hand out
 * file-level globals, so a test moves the viewer by writing those globals and running another
 * frame. COcclusion keeps its state between calls, so it is initialised before each test and reset
 * after it. Many tests also check that near and far lists together still hold every occluder
 * added.
 */
#include "world/entities/occlusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/crand.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "services/camera_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Camera at the origin looking along +y with z up: a world point (x, y, z)
// has camera-space (x, z, y).
OcclusionCamera g_camera;
// Becomes the return value of OcclusionView. The camera data is written to `out` even when this is
// false, so the caller has to go by the result and not by the contents.
bool g_haveCamera = true;
int32_t g_area = 0;

class OcclusionTest : public WorldTest {
 protected:
  struct AreaWorld : TestColWorld {
    int32_t CurrentArea() override { return g_area; }
  } areas_;
  // Optional so that the service is installed inside SetUp, after WorldTest::SetUp has run,
  // whereas cameraGuard_ is in place from construction. It is declared after areas_ and is
  // therefore destroyed before the object it points to.
  std::optional<ScopedService<WorldService>> areaGuard_;
  struct Camera : CameraService {
    bool OcclusionView(OcclusionCamera& out) override {
      out = g_camera;
      return g_haveCamera;
    }
  } camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
  void SetUp() override {
    WorldTest::SetUp();
    g_camera = OcclusionCamera{};
    g_haveCamera = true;
    g_area = 0;
    areaGuard_.emplace(&areas_);
    COcclusion::Init();
  }
  void TearDown() override {
    // The buildings go first, while the world set up by WorldTest still exists.
    for (CBuilding* b : owned_) delete b;
    owned_.clear();
    ResetOcclusionState();
    WorldTest::TearDown();
  }

  // Makes a building whose sphere has the given radius. Each call registers a new model number,
  // from 100 up, because the radius belongs to the model. The fixture keeps ownership, so a test
  // must not delete the result.
  CBuilding* Entity(float radius, const CVector& at) {
    const int32_t model = AddSphereModel(nextModel_++, radius);
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(model);
    b->SetPositionXYZ(at.x, at.y, at.z);
    owned_.push_back(b);
    return b;
  }

 private:
  int32_t nextModel_ = 100;
  std::vector<CBuilding*> owned_;
};

TEST_F(OcclusionTest, ProjectionIsCameraSpaceOverDepthWithoutScreenOffset) {
  COcclusion::ProcessOccluders();
  CVector cs;
  float x = 0.0f, y = 0.0f;
  // The point has depth 2, so x = 1 * 640 / 2 = 320 and y = 0.5 * 480 / 2 = 120.
  ASSERT_TRUE(COcclusion::ProjectPoint(CVector(1.0f, 2.0f, 0.5f), &cs, &x, &y));
  EXPECT_FLOAT_EQ(cs.x, 1.0f);
  EXPECT_FLOAT_EQ(cs.y, 0.5f);
  EXPECT_FLOAT_EQ(cs.z, 2.0f);
  EXPECT_FLOAT_EQ(x, 320.0f);
  EXPECT_FLOAT_EQ(y, 120.0f);
  // Straight ahead lands on (0, 0), not on the middle of the screen.
  ASSERT_TRUE(COcclusion::ProjectPoint(CVector(0.0f, 7.0f, 0.0f), nullptr, &x, &y));
  EXPECT_FLOAT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  // Depth 0.25 is ahead of the camera but too close to project. The output pointers may be null.
  EXPECT_FALSE(COcclusion::ProjectPoint(CVector(1.0f, 0.25f, 0.0f), nullptr, nullptr, nullptr));
}

// A flat occluder facing the camera 10 ahead: `length` world units become
// 64 pixels each, and it is 48 pixels high.
TEST_F(OcclusionTest, FlatOccluderMustBe64PixelsWide) {
  struct Case {
    float length;
    bool occludes;
  };
  // The first case is 63 pixels wide, just under the limit; 1.0 gives exactly 64, which is enough.
  for (const Case& c : {Case{63.0f / 64.0f, false}, Case{1.0f, true}, Case{1.5f, true}}) {
    // Drops the occluder of the previous round, which would otherwise add to the counts.
    COcclusion::Init();
    COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, c.length, 0.0f, 1.0f, 0.0f, 0);
    COcclusion::ProcessOccluders();
    EXPECT_EQ(COcclusion::GetActiveCount(), c.occludes ? 1 : 0) << c.length;
    // Behind it on the ray through its centre.
    CBuilding* behind = Entity(0.2f, CVector(4.0f, 20.0f, 4.0f));
    EXPECT_EQ(COcclusion::IsOccluded(behind), c.occludes) << c.length;
    // Lies on the same ray at half the occluder's depth, so it also projects to (128, 96) and only
    // its depth tells it apart.
    CBuilding* before = Entity(0.2f, CVector(1.0f, 5.0f, 1.0f));
    EXPECT_FALSE(COcclusion::IsOccluded(before)) << c.length;
  }
}

// Screen x runs from the view axis (x = 0) rightwards, screen y upwards.
TEST_F(OcclusionTest, FlatOccluderWhollyOffOneScreenSideIsDropped) {
  struct Case {
    float x, z;
    bool active;
  };
  // At depth 10 a unit is 64 pixels across and 48 up. Centred on x = -2 the occluder covers -160
  // to -96, and on x = 20 it covers 1248 to 1312, past the 640 of the screen. For z the ranges are
  // -120 to -72 and 936 to 984, against 480.
  for (const Case& c : {Case{2.0f, 2.0f, true}, Case{-2.0f, 2.0f, false}, Case{20.0f, 2.0f, false},
                        Case{2.0f, -2.0f, false}, Case{2.0f, 20.0f, false}}) {
    COcclusion::Init();
    COcclusion::AddOccluder(c.x, 10.0f, c.z, 1.0f, 0.0f, 1.0f, 0.0f, 0);
    COcclusion::ProcessOccluders();
    EXPECT_EQ(COcclusion::GetActiveCount(), c.active ? 1 : 0) << c.x << " " << c.z;
  }
}

TEST_F(OcclusionTest, AngleTurnsTheSizesAboutTheVerticalAxis) {
  // A box 2 long (along x at angle 0) and 0.5 wide, 10 ahead: about 130
  // pixels across; turned a quarter, about 52 with its depth, too narrow.
  struct Case {
    float degrees;
    bool active;
  };
  // 450 and -270 degrees are the same quarter turn as 90, and half a turn gives the same outline
  // as 0.
  for (const Case& c : {Case{0.0f, true}, Case{90.0f, false}, Case{450.0f, false},
                        Case{-270.0f, false}, Case{180.0f, true}}) {
    COcclusion::Init();
    COcclusion::AddOccluder(1.5f, 10.0f, 3.0f, 2.0f, 0.5f, 2.0f, c.degrees, 0);
    COcclusion::ProcessOccluders();
    EXPECT_EQ(COcclusion::GetActiveCount(), c.active ? 1 : 0) << c.degrees;
  }
}

TEST_F(OcclusionTest, BoxHidesWhatIsWhollyBehindIt) {
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0);
  COcclusion::ProcessOccluders();
  ASSERT_EQ(COcclusion::GetActiveCount(), 1);
  const CActiveOccluder* a = COcclusion::GetActive(0);
  EXPECT_EQ(a->isFlat, 0);
  // The depth kept for this box is that of its centre plus 0.35 of its size, 10.7 here: beyond the
  // centre but short of the far side at 11.
  EXPECT_FLOAT_EQ(a->depth, 2.0f * 0.35f + 10.0f);
  EXPECT_GT(a->edgeCount, 2);
  EXPECT_TRUE(COcclusion::IsOccluded(Entity(0.5f, CVector(4.0f, 20.0f, 4.0f))));
  // Off to the side, and in front of the box.
  EXPECT_FALSE(COcclusion::IsOccluded(Entity(0.5f, CVector(-6.0f, 20.0f, 4.0f))));
  EXPECT_FALSE(COcclusion::IsOccluded(Entity(0.2f, CVector(1.0f, 5.0f, 1.0f))));
  // A sphere reaching in front of the box's near side is not hidden by it.
  EXPECT_FALSE(COcclusion::IsOccluded(Entity(12.0f, CVector(4.0f, 20.0f, 4.0f))));
  // A non-zero creation value is never hidden.
  CBuilding* created = Entity(0.5f, CVector(4.0f, 20.0f, 4.0f));
  created->creationValue = 7;
  EXPECT_FALSE(COcclusion::IsOccluded(created));
}

TEST_F(OcclusionTest, TheOccluderPastThe350thIsIgnoredAndLogged) {
  for (int32_t i = 0; i < 351; ++i)
    COcclusion::AddOccluder(static_cast<float>(i) * 10.0f, 1000.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0.0f,
                            0);
  // Accepted occluders start on the far list, and no frame has been processed yet, so both counts
  // stop at 350.
  EXPECT_EQ(COcclusion::GetOccluderCount(), 350);
  EXPECT_EQ(COcclusion::CountFarOccluders(), 350);
  EXPECT_TRUE(LogMentions("ignored"));
}

// One value that is not finite is enough for a refusal: a NaN coordinate in the first call, an
// infinite angle in the second.
TEST_F(OcclusionTest, BadValuesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  COcclusion::AddOccluder(nan, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
  COcclusion::AddOccluder(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                          std::numeric_limits<float>::infinity(), 0);
  EXPECT_EQ(COcclusion::GetOccluderCount(), 0);
}

TEST_F(OcclusionTest, AfterAnAreaChangeAtMost16FarOccludersComeNearEachFrame) {
  for (int32_t i = 0; i < 100; ++i)
    COcclusion::AddOccluder(static_cast<float>(i % 10) * 5.0f, 30.0f + static_cast<float>(i / 10),
                            0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2);
  for (int32_t frame = 0; frame < 20; ++frame) COcclusion::ProcessOccluders();
  EXPECT_EQ(COcclusion::CountNearOccluders(), 0);  // another area

  g_area = 2;
  int32_t near = 0, frames = 0;
  // The limit of 50 frames makes an occluder stuck on the far list fail the test instead of
  // hanging it.
  while (near < 100 && frames < 50) {
    COcclusion::ProcessOccluders();
    const int32_t now = COcclusion::CountNearOccluders();
    // The scan budget caps the gain of a frame, however many occluders qualify.
    EXPECT_LE(now - near, COcclusion::kFarScanPerFrame);
    EXPECT_GE(now, near);
    EXPECT_EQ(now + COcclusion::CountFarOccluders(), 100);
    near = now;
    ++frames;
  }
  EXPECT_EQ(near, 100);
  EXPECT_GE(frames, 7);  // 100 / 16 rounded up
}

TEST_F(OcclusionTest, CameraThatJumpsFarSendsEveryOccluderBackWithinTheFrame) {
  for (int32_t i = 0; i < 40; ++i)
    COcclusion::AddOccluder(static_cast<float>(i), 20.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
  // At 16 a frame the 40 occluders need three frames, 16 + 16 + 8, so five leave some room.
  for (int32_t frame = 0; frame < 5; ++frame) COcclusion::ProcessOccluders();
  ASSERT_EQ(COcclusion::CountNearOccluders(), 40);
  g_camera.position = CVector(20000.0f, 20000.0f, 0.0f);
  // A single frame has to empty the near list: the limit of 16 holds for the way in, not for the
  // way back.
  COcclusion::ProcessOccluders();
  EXPECT_EQ(COcclusion::CountNearOccluders(), 0);
  EXPECT_EQ(COcclusion::CountFarOccluders(), 40);
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
}

TEST_F(OcclusionTest, CameraThatIsNotANumberHidesNothingAndKeepsTheLists) {
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0);
  COcclusion::ProcessOccluders();
  ASSERT_EQ(COcclusion::GetActiveCount(), 1);
  // Spoiled only after a good frame has left one occluder near and active, so the checks can tell
  // what is cleared (the active ones) from what is kept (the near list).
  g_camera.position.x = std::numeric_limits<float>::quiet_NaN();
  plat::ClearLog();
  COcclusion::ProcessOccluders();
  COcclusion::ProcessOccluders();
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
  EXPECT_EQ(COcclusion::CountNearOccluders(), 1);
  EXPECT_EQ(plat::LogLineCount(), 1u);  // said once, not every frame
  EXPECT_FALSE(COcclusion::IsOccluded(Entity(0.5f, CVector(4.0f, 20.0f, 4.0f))));
  g_haveCamera = false;
  COcclusion::ProcessOccluders();
  EXPECT_EQ(COcclusion::GetActiveCount(), 0);
}

TEST_F(OcclusionTest, AnOccluderCoveredByANearerOneIsDropped) {
  COcclusion::AddOccluder(4.0f, 20.0f, 4.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0);  // far, small
  COcclusion::AddOccluder(2.0f, 10.0f, 2.0f, 2.0f, 0.0f, 2.0f, 0.0f, 0);  // near, large
  COcclusion::ProcessOccluders();
  ASSERT_EQ(COcclusion::GetActiveCount(), 1);
  // The depth tells which occluder is left, as the other one stands at 20.
  EXPECT_NEAR(COcclusion::GetActive(0)->depth, 10.0f, 1e-4f);
}

// Three groups of 16, one per place, the first group at the far list's head:
// each frame's scan takes one whole group while the last one goes back in
// front of the scan's resume point.
TEST_F(OcclusionTest, OccludersSentBackInFrontOfTheScanAreKept) {
  const float places[3] = {2000.0f, 1000.0f, 0.0f};
  for (float x : places)
    for (int32_t i = 0; i < 16; ++i)
      COcclusion::AddOccluder(x + static_cast<float>(i), 20.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
  for (int32_t frame = 0; frame < 6; ++frame) {
    // Visits 0, 1000, 2000 and then starts again, so the group of the previous place goes out of
    // range as the next comes in.
    g_camera.position = CVector(places[2 - frame % 3], 0.0f, 0.0f);
    COcclusion::ProcessOccluders();
    // An occluder unlinked and not linked again, or linked twice, changes this sum.
    ASSERT_EQ(COcclusion::CountNearOccluders() + COcclusion::CountFarOccluders(), 48) << frame;
  }
}

TEST_F(OcclusionTest, ListsStayWholeWhileTheCameraWanders) {
  // The fixed seed repeats the same occluders and camera path, so a failing frame number can be
  // reproduced.
  plat::CSRand(7);
  for (int32_t i = 0; i < 200; ++i)
    COcclusion::AddOccluder(static_cast<float>(plat::CRand() % 2000),
                            static_cast<float>(plat::CRand() % 2000), 0.0f, 5.0f, 5.0f, 5.0f,
                            static_cast<float>(plat::CRand() % 360), i % 3);
  for (int32_t frame = 0; frame < 400; ++frame) {
    // Between jumps the scan can pass at most 7 * 16 = 112 of the 200 occluders, so a jump can
    // find it partway through the far list.
    if (frame % 7 == 0) {
      g_camera.position = CVector(static_cast<float>(plat::CRand() % 2000),
                                  static_cast<float>(plat::CRand() % 2000), 1.0f);
      g_area = plat::CRand() % 3;
    }
    COcclusion::ProcessOccluders();
    ASSERT_EQ(COcclusion::CountNearOccluders() + COcclusion::CountFarOccluders(), 200) << frame;
    ASSERT_LE(COcclusion::GetActiveCount(), COcclusion::kMaxActive);
  }
}

}  // namespace

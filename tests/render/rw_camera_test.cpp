/*
 * Exercises a camera through its public calls and then reads back its fields, its engine view
 * frustum and the matrix, corners and planes derived from its frame. Setters for clip planes and
 * view window show up at once, while anything that depends on the frame changes only when dirty
 * frames are synced, directly or by beginning to render. The usual order is therefore to attach a
 * frame, set the clips, sync and then read. The fixture owns the camera and whichever frame is
 * attached to it when the test ends.
 */
#include "render/rw_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "gameplay/gameplay_services.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"
#include "tests/support/engine_scope.h"

namespace {

class RwCameraTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The ratio is global and can raise the near clip, so it is cleared here and again in TearDown
    // to keep one test's limit out of the next.
    SetTimeCycleMaxFarNearRatio(0);
    RwTransformFrame::SyncDirtyFrames();
    frames_ = RwTransformFrame::LiveCount();
    camera_ = RwCamera::Create();
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // the camera for null.
    ASSERT_NE(camera_, nullptr);
  }
  void TearDown() override {
    if (camera_) {
      // The frame is fetched first because destroying the camera leaves its frame alive and the
      // camera can't be asked afterwards.
      RwTransformFrame* frame = RwCamera::GetFrame(camera_);
      RwCamera::Destroy(camera_);
      if (frame) RwTransformFrame::Destroy(frame);
    }
    RwTransformFrame::SyncDirtyFrames();
    // Catches leaked frames: a test that detaches a frame, or destroys the camera itself, has to
    // destroy that frame too.
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    SetTimeCycleMaxFarNearRatio(0);
    EngineTest::TearDown();
  }
  // The caller must not destroy the returned frame while it is attached, since TearDown does that.
  RwTransformFrame* GiveFrame() {
    RwTransformFrame* frame = RwTransformFrame::Create();
    RwCamera::SetFrame(camera_, frame);
    return frame;
  }
  RwCamera* camera_ = nullptr;
  int32_t frames_ = 0;
};

TEST_F(RwCameraTest, CreationGivesTheDefaultsAndTheEngineCameraRecord) {
  EXPECT_TRUE(NiIsExactKindOf(&NiCamera::ms_RTTI, camera_));
  EXPECT_EQ(camera_->type, RwObjectType::Camera);
  EXPECT_EQ(camera_->GetRefCount(), 1u);
  EXPECT_EQ(camera_->projection, rwPERSPECTIVE);
  EXPECT_EQ(RwCamera::GetRaster(camera_), nullptr);
  EXPECT_EQ(RwCamera::GetZRaster(camera_), nullptr);
  EXPECT_FLOAT_EQ(RwCamera::GetViewWindow(camera_)[0], 1.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetViewWindow(camera_)[1], 1.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetNearClipPlane(camera_), 0.05f);
  EXPECT_FLOAT_EQ(RwCamera::GetFarClipPlane(camera_), 10.0f);
  EXPECT_FLOAT_EQ(camera_->fogDistance, 5.0f);
  // Perspective depth: N = 1/0.05, F = 1/10; the shift is the full sum.
  const float zMax = 1.0f - 0.0001f, zMin = zMax * 0.0001f;
  // With these numbers scale is 0.9998 / -19.9, about -0.05024, and the shift is about 1 + 0.05024
  // * 20.1 = 2.00985.
  const float scale = (zMax - zMin) / (0.1f - 20.0f);
  EXPECT_FLOAT_EQ(camera_->depthScale, scale);
  EXPECT_FLOAT_EQ(camera_->depthShift, (zMin + zMax) - scale * 20.1f);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fRight, 1.0f);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fBottom, -1.0f);
}

struct ClipCase {
  const char* name;
  // Largest allowed far / near quotient; 0 sets no such limit and leaves only the fixed minimum of
  // 0.05.
  int16_t ratio;
  float farClip, nearClip;
  float effective;  // after the near clip is set
  float lowerFar;   // then the far clip is lowered to this
  float effectiveAfter;
};
const ClipCase kClips[] = {
    {"RaisedToFarOverRatio", 1000, 2000.0f, 0.9f, 2.0f, 100.0f, 0.9f},
    {"RaisedToTheMinimum", 1000, 20.0f, 0.01f, 0.05f, 10.0f, 0.05f},
    {"KeptWhenInside", 100, 50.0f, 1.0f, 1.0f, 20.0f, 1.0f},
    {"NoRatioYetOnlyTheMinimum", 0, 5000.0f, 0.02f, 0.05f, 100.0f, 0.05f},
};
class RwCameraClipTest : public RwCameraTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(RwCameraClipTest, TheNearClipIsLimitedAndRederivedFromTheRequest) {
  const ClipCase& c = GetParam();
  SetTimeCycleMaxFarNearRatio(c.ratio);
  RwCamera::SetFarClipPlane(camera_, c.farClip);
  RwCamera::SetNearClipPlane(camera_, c.nearClip);
  EXPECT_FLOAT_EQ(RwCamera::GetNearClipPlane(camera_), c.effective);
  // The unlimited request is stored apart from the effective value; without it a near clip once
  // raised could not come back down.
  EXPECT_FLOAT_EQ(camera_->requestedNearClip, c.nearClip);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fNear, c.effective);
  // Only the far clip is set here, so a changed near clip must have been derived again inside that
  // call.
  RwCamera::SetFarClipPlane(camera_, c.lowerFar);
  EXPECT_FLOAT_EQ(RwCamera::GetNearClipPlane(camera_), c.effectiveAfter);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fFar, c.lowerFar);
}
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RwCameraClipTest, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// The reciprocal of 0.5 is 2, while a zero component yields 0 instead of an infinity. The window
// holds half extents, so the frustum's left edge is -0.5.
TEST_F(RwCameraTest, AZeroViewWindowComponentHasAZeroReciprocal) {
  const float window[2] = {0.5f, 0.0f};
  RwCamera::SetViewWindow(camera_, window);
  EXPECT_FLOAT_EQ(camera_->recipViewWindow[0], 2.0f);
  EXPECT_FLOAT_EQ(camera_->recipViewWindow[1], 0.0f);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fLeft, -0.5f);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fTop, 0.0f);
}

TEST_F(RwCameraTest, BeginningMakesTheCameraCurrentAndFlushesTheDirtyFrames) {
  RwTransformFrame* frame = GiveFrame();
  // Moving the frame marks it dirty; no explicit sync follows, so the count can reach zero only
  // through BeginRendering.
  RwTransformFrame::Translate(frame, CVector(1, 2, 3), rwCOMBINEREPLACE);
  EXPECT_GT(RwTransformFrame::DirtyFrameCount(), 0);
  EXPECT_EQ(RwCamera::BeginRendering(camera_), camera_);
  EXPECT_EQ(RwCamera::GetCurrentCamera(), camera_);
  EXPECT_EQ(RwTransformFrame::DirtyFrameCount(), 0);
  EXPECT_EQ(RwCamera::EndRendering(camera_), camera_);
  EXPECT_EQ(RwCamera::GetCurrentCamera(), nullptr);
}

TEST_F(RwCameraTest, ShowRasterNeedsARaster) {
  EXPECT_EQ(RwCamera::ShowRaster(camera_), nullptr);
  RwRasterImage* raster = RwCreateRaster(64, 32, 0, 2);
  RwCamera::SetRaster(camera_, raster);
  EXPECT_EQ(RwCamera::ShowRaster(camera_), camera_);
  // Detached before it is destroyed, so the camera never holds a dead raster.
  RwCamera::SetRaster(camera_, nullptr);
  RwDestroyRaster(raster);
}

// A camera 10 units up the y axis looking along +x (the third column), up +z.
RwTransformFrame* LookAlongX(RwCamera* camera) {
  RwTransformFrame* frame = RwTransformFrame::Create();
  RwTransform& m = RwTransformFrame::GetMatrix(frame);
  // Columns: R0 = (0, 1, 0) (left of the view), R1 = (0, 0, 1), R2 = (1, 0, 0).
  const float cols[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  // The table lists whole columns but the matrix is indexed row first, hence the swapped indices.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.rotation[r][c] = cols[c][r];
  m.translation = CVector(0, 10, 0);
  // The matrix was written through a reference, which the frame can't notice, so it has to be
  // marked by hand for the next sync to pick it up.
  RwTransformFrame::MarkDirty(frame);
  RwCamera::SetFrame(camera, frame);
  return frame;
}

// Normals point outwards, so a point is outside as soon as it lies beyond one plane; a point
// exactly on a plane counts as inside.
bool Inside(const RwCamera* camera, const CVector& p) {
  for (const RwFrustumPlane& plane : camera->frustumPlanes)
    if (plane.normal.Dot(p) > plane.distance) return false;
  return true;
}

TEST_F(RwCameraTest, TheFlushBuildsTheViewMatrixCornersAndPlanes) {
  LookAlongX(camera_);
  RwCamera::SetFarClipPlane(camera_, 100.0f);
  RwCamera::SetNearClipPlane(camera_, 1.0f);
  RwTransformFrame::SyncDirtyFrames();
  const RwViewMatrix* m = RwCamera::GetViewMatrix(camera_);
  // A point straight ahead lands in the middle of the screen at its depth.
  const CVector ahead(20, 10, 0);
  // The w row gives the depth along the view, and u and v must be divided by it to give screen
  // positions from 0 to 1.
  const float z = m->w.Dot(ahead) + m->t.z;
  EXPECT_FLOAT_EQ(z, 20.0f);
  EXPECT_FLOAT_EQ((m->u.Dot(ahead) + m->t.x) / z, 0.5f);
  EXPECT_FLOAT_EQ((m->v.Dot(ahead) + m->t.y) / z, 0.5f);
  // The first near corner is ahead, towards R0 and R1.
  const CVector& n0 = camera_->frustumCorners[0];
  // At near clip 1 and window 1 the half extents are 1, so the corner is (0, 10, 0) + R2 + R0 + R1
  // = (1, 11, 1).
  EXPECT_FLOAT_EQ(n0.x, 1.0f);
  EXPECT_FLOAT_EQ(n0.y, 11.0f);
  EXPECT_FLOAT_EQ(n0.z, 1.0f);
  // The opposite far corner: at depth 100 the half extents are 100, giving (0, 10, 0) + 100 * (R2
  // - R0 - R1) = (100, -90, -100).
  const CVector& f2 = camera_->frustumCorners[6];
  EXPECT_FLOAT_EQ(f2.x, 100.0f);
  EXPECT_FLOAT_EQ(f2.y, -90.0f);
  EXPECT_FLOAT_EQ(f2.z, -100.0f);
  EXPECT_FLOAT_EQ(camera_->frustumBoxMax.y, 110.0f);
  EXPECT_FLOAT_EQ(camera_->frustumBoxMin.x, 1.0f);
  // Far plane first, with its normal's signs.
  EXPECT_FLOAT_EQ(camera_->frustumPlanes[0].distance, 100.0f);
  EXPECT_EQ(camera_->frustumPlanes[0].signX, 1);
  EXPECT_EQ(camera_->frustumPlanes[1].signX, 0);
  // The planes face outwards: inside points lie behind all six.
  EXPECT_TRUE(Inside(camera_, ahead));
  // At depth 50 the half extent is 50, and this point is 40 off the axis in both y and z.
  EXPECT_TRUE(Inside(camera_, CVector(50, 50, -40)));
  // One point for each plane: before the near clip, past the far clip, then 30 off the axis on
  // each side at depth 20, where the half extent is 20.
  for (const CVector& out : {CVector(0.5f, 10, 0), CVector(101, 10, 0), CVector(20, 40, 0),
                             CVector(20, -20, 0), CVector(20, 10, 30), CVector(20, 10, -30)})
    EXPECT_FALSE(Inside(camera_, out)) << out.x << "," << out.y << "," << out.z;
}

TEST_F(RwCameraTest, ParallelProjectionKeepsTheViewMatrixAndCorners) {
  RwTransformFrame* frame = LookAlongX(camera_);
  RwTransformFrame::SyncDirtyFrames();
  const RwViewMatrix before = *RwCamera::GetViewMatrix(camera_);
  const CVector corner = camera_->frustumCorners[5];
  RwCamera::SetProjection(camera_, rwPARALLEL);
  // The move is along the camera's up axis, across the view, so t.y is the entry a perspective
  // rebuild would change; depth t.z does not depend on it.
  RwTransformFrame::Translate(frame, CVector(0, 0, 50), rwCOMBINEPOSTCONCAT);
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_FLOAT_EQ(RwCamera::GetViewMatrix(camera_)->t.z, before.t.z);
  EXPECT_FLOAT_EQ(RwCamera::GetViewMatrix(camera_)->t.y, before.t.y);
  EXPECT_FLOAT_EQ(camera_->frustumCorners[5].z, corner.z);
  // Far clip 10 and window 1 reach z = 10 from the old position; a rebuilt box would reach 60.
  EXPECT_FLOAT_EQ(camera_->frustumBoxMax.z, 10.0f);
}

TEST_F(RwCameraTest, TheEngineCameraFollowsALocalTransformThatIsNotTheIdentity) {
  RwTransformFrame* identity = GiveFrame();
  // Taken before the sync, so the comparison shows that syncing an untouched frame leaves the
  // engine camera's transform as it was.
  const NiTransform before = camera_->GetWorldTransform();
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_EQ(camera_->GetWorldTranslate(), before.m_Translate);
  EXPECT_EQ(camera_->GetWorldDirection(), before.m_Rotate.GetColumn(0));

  // TearDown reaches only the attached frame, so this one is detached and destroyed here before
  // another takes its place.
  RwCamera::SetFrame(camera_, nullptr);
  RwTransformFrame::Destroy(identity);
  LookAlongX(camera_);
  RwTransformFrame::SyncDirtyFrames();
  EXPECT_EQ(camera_->GetWorldTranslate(), NiPoint3(0, 10, 0));
  const NiPoint3 dir = camera_->GetWorldDirection();
  // The engine camera looks along column 0 of its rotation, whereas the frame's view direction is
  // its third column, so the sync must reorder the columns.
  EXPECT_NEAR(dir.x, 1.0f, 1e-6f);
  EXPECT_NEAR(dir.y, 0.0f, 1e-6f);
  EXPECT_NEAR(camera_->GetWorldUpVector().z, 1.0f, 1e-6f);
}

TEST_F(RwCameraTest, DestroyLeavesTheFrame) {
  RwTransformFrame* frame = GiveFrame();
  ASSERT_EQ(frame->objects.size(), 1u);
  RwCamera::Destroy(camera_);
  // Keeps TearDown from destroying the camera twice; the frame is then out of its reach and is
  // destroyed below.
  camera_ = nullptr;
  EXPECT_TRUE(frame->objects.empty());
  RwTransformFrame::Destroy(frame);
}

}  // namespace

namespace {
// The time cycle's far clip and fog distance reach the camera, the fog
// distance as a whole number; a fog distance no whole number holds is
// refused.
struct FarFogCase {
  const char* name;
  float farClip, fog;
  float wantFar, wantFog;
};
// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const FarFogCase& c, std::ostream* os) { *os << c.name; }
class FarFogTest : public RwCameraTest, public ::testing::WithParamInterface<FarFogCase> {};
}  // namespace

TEST_P(FarFogTest, TheFrameRoutinesSetTheCamerasFarClipAndFog) {
  const FarFogCase& c = GetParam();
  SetFarClip(camera_, c.farClip);
  SetFogDistance(camera_, c.fog);
  EXPECT_FLOAT_EQ(RwCamera::GetFarClipPlane(camera_), c.wantFar);
  EXPECT_FLOAT_EQ(camera_->GetViewFrustum().m_fFar, c.wantFar);
  EXPECT_FLOAT_EQ(camera_->fogDistance, c.wantFog);
  // A null camera must be tolerated by both routines; returning at all is the check.
  SetFarClip(nullptr, 5.0f);
  SetFogDistance(nullptr, 5.0f);
}

// The fraction is dropped, not rounded: 300.5 gives 300 and 0.9 gives 0. The huge and NaN
// distances leave the 5 that creation set, while the far clip of the same case still takes effect.
INSTANTIATE_TEST_SUITE_P(Values, FarFogTest,
                         ::testing::Values(FarFogCase{"yard", 450.0f, 300.5f, 450.0f, 300.0f},
                                           FarFogCase{"near", 20.0f, 0.9f, 20.0f, 0.0f},
                                           FarFogCase{"huge_fog", 800.0f, 1.0e20f, 800.0f, 5.0f},
                                           FarFogCase{"nan_fog", 800.0f, NAN, 800.0f, 5.0f}),
                         [](const ::testing::TestParamInfo<FarFogCase>& info) {
                           return std::string(info.param.name);
                         });

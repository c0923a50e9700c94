// The camera service's answers about the manager's view, fade and heading.
#include <cmath>

#include "camera/camera_provider.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/engine_scope.h"
#include "tests/support/render_camera.h"
#include "world/entities/entity.h"

namespace {

using CameraViewTest = CameraTest;

// A controller that parks the camera at a fixed place.
class ParkedController : public CameraController {
 public:
  ParkedController(const CVector& at, const CVector& look) : at_(at), look_(look) {}
  void Process() override { TheCamera.SetLookAt(at_, look_); }

 private:
  CVector at_, look_;
};

TEST_F(CameraViewTest, TheHeadingAndAxesAreTheParkedViewsAfterAStep) {
  CameraProvider provider;
  CVector right, up, at;
  EXPECT_FALSE(provider.MainCameraAxes(right, up, at));
  TheCamera.SetController(5,
                          std::make_unique<ParkedController>(CVector(0, 0, 2), CVector(10, 0, 2)));
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  Frame();
  // Looking along +x: atan2(x, y) is a quarter turn.
  EXPECT_NEAR(provider.StoredFollowHeading(), 1.5707964f, 1e-5f);
  ASSERT_TRUE(provider.MainCameraAxes(right, up, at));
  EXPECT_NEAR(at.x, 1.0f, 1e-5f);
  EXPECT_NEAR(up.z, 1.0f, 1e-5f);
  EXPECT_NEAR(right.y, -1.0f, 1e-5f);
}

TEST_F(CameraViewTest, TheStoredReturnViewIsNoneAtZeroOrTheOutsideMark) {
  struct Case {
    CVector at;
    bool stored;
  };
  const Case cases[] = {{{0, 0, 0}, false},
                        {{666, 666, 666}, false},
                        {{12, -3, 4}, true},
                        {{0, 0, 1}, true},
                        {{666, 666, 0}, true}};
  CameraProvider provider;
  CVector none;
  EXPECT_FALSE(provider.StoredReturnPosition(none)) << "a new camera keeps none";
  for (const Case& c : cases) {
    TheCamera.storedReturnPosition = c.at;
    CVector out{-1, -1, -1};
    ASSERT_EQ(provider.StoredReturnPosition(out), c.stored) << c.at.x << "," << c.at.z;
    if (c.stored) EXPECT_EQ(out.z, c.at.z);
  }
}

TEST_F(CameraViewTest, FadingIsTheRunningFadeAndItsTimeIsThePlayersSet) {
  CameraProvider provider;
  EXPECT_FALSE(provider.IsFading());
  // The player set's fade time, as the layout gives it without data.
  EXPECT_EQ(provider.FadeTimeMs(), 1000.0f);
  provider.Fade(provider.FadeTimeMs() / 1000.0f, true);
  EXPECT_TRUE(provider.IsFading());
  CFrameTimer::m_gameTimeMs += 1000;
  TheCamera.UpdateFade();
  EXPECT_FALSE(provider.IsFading());
  EXPECT_EQ(provider.FadeState(), 1);
  EXPECT_FALSE(provider.DebugCameraActive());
}

TEST_F(CameraViewTest, TheMissionsEndBringsTheFollowCameraBack) {
  CameraProvider provider;
  TheCamera.SetController(5,
                          std::make_unique<ParkedController>(CVector(0, 0, 2), CVector(10, 0, 2)));
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  ASSERT_EQ(TheCamera.GetActiveSlot(), 5);
  provider.RestorePlayerCamera();
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
}

// A door's exit: the follow camera starts from the placed view, aimed at the
// exit, rather than from where it last stood.
TEST_F(CameraViewTest, LookingFromADoorStartsTheFollowCameraThere) {
  CameraProvider provider;
  Frame();
  const CVector from(5, 5, 1.5f), to(5, 9, 1.8f);
  provider.LookFromTo(from, to);
  EXPECT_NEAR(CameraAt().x, 5.0f, 1e-5f);
  EXPECT_NEAR(CameraAt().y, 5.0f, 1e-5f);
  const CVector d = TheCamera.GetCameraTransform().forward;
  EXPECT_GT(d.y, 0.99f);
  EXPECT_EQ(TheCamera.lookAtTarget.y, 9.0f);
}

// A blend between two controllers is the camera's transition; the follow
// camera's height over its focus answers only while it is the published mode.
TEST_F(CameraViewTest, TransitionsAreBlendsAndTheGroundHeightIsTheFollowCameras) {
  CameraProvider provider;
  Frame();
  float height = -1.0f;
  ASSERT_TRUE(provider.FollowGroundHeight(&height));
  EXPECT_GE(height, 0.0f);
  EXPECT_FALSE(provider.FollowGroundHeight(nullptr));
  EXPECT_FALSE(provider.InTransition());
  TheCamera.SetController(5,
                          std::make_unique<ParkedController>(CVector(0, 0, 2), CVector(10, 0, 2)));
  TheCamera.SetDesiredController(5, 500, true, nullptr, 0);
  EXPECT_TRUE(provider.InTransition());
  Frame();
  EXPECT_FALSE(provider.FollowGroundHeight(&height)) << "the parked camera is the mode";
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(provider.InTransition());
}

class CameraEntityViewTest : public EngineTest {};

// The box test's view: the manager's axes and place, the render camera's clip
// planes and view window; none without a render camera.
TEST_F(CameraEntityViewTest, TheViewIsTheManagersAxesAndTheRenderCamerasWindow) {
  CameraProvider provider;
  EntityCameraView view;
  EXPECT_FALSE(provider.EntityView(view));
  RwCamera* camera = MakeTestRenderCamera(CVector(0, 1, 0), CVector(0, 0, 1), CVector(1, 0, 0),
                                          CVector(0, 10, 0), 1.0f, 100.0f, 0.5f, 0.25f);
  ASSERT_NE(camera, nullptr);
  TheCamera.SetCamera(camera);
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 10, 0), CVector(20, 10, 0)));
  ASSERT_TRUE(provider.EntityView(view));
  EXPECT_EQ(view.nearClip, 1.0f);
  EXPECT_EQ(view.farClip, 100.0f);
  EXPECT_EQ(view.tanHalfWidth, 0.5f);
  EXPECT_EQ(view.tanHalfHeight, 0.25f);
  // A point ahead and to the right lands at x right, y depth, z up.
  const CVector c = InverseTransformPoint(view.matrix, CVector(20, 7, 1));
  EXPECT_NEAR(c.x, 3.0f, 1e-4f);
  EXPECT_NEAR(c.y, 20.0f, 1e-4f);
  EXPECT_NEAR(c.z, 1.0f, 1e-4f);
  TheCamera.SetCamera(nullptr);
  DestroyTestRenderCamera(camera);
}

}  // namespace

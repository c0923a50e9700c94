// The freeze and photo-zoom tracks against the real camera manager: the
// frozen view is the script camera's, and a zoom moves the field of view.
#include <gtest/gtest.h>

#include "acttree/controller/camera_tracks.h"
#include "camera/script_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

using PhotoCameraTracksTest = CameraTest;

TEST_F(PhotoCameraTracksTest, AFreezeHoldsTheViewWhereItIsThroughTheScriptCamera) {
  CameraTransform& frame = TheCamera.Frame();
  frame.position = CVector(1.0f, 2.0f, 3.0f);
  frame.forward = CVector(0.0f, 1.0f, 0.0f);
  CameraFreezeTrack t;
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotScript);
  auto* script = dynamic_cast<ScriptCameraController*>(TheCamera.GetController(kCameraSlotScript));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->lookAtPointSet, 1);
  EXPECT_FLOAT_EQ(script->lookAtPoint.x, 1.0f);
  EXPECT_FLOAT_EQ(script->lookAtPoint.y, 3.0f);
  EXPECT_FLOAT_EQ(script->lookAtPoint.z, 3.0f);
}

TEST_F(PhotoCameraTracksTest, TheAnalogZoomSetsTheBaseViewAndItsEndGoesBack) {
  CameraZoomControlTrack t;
  t.Image().Set<uint8_t>(offsetof(CameraZoomControlTrackImage, analog), 1);
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_EQ(TheCamera.zoomMode, 1);
  EXPECT_FLOAT_EQ(TheCamera.GetCurrentFOV(), TheCamera.GetDefaultFOV());
  EXPECT_TRUE(t.End());
  EXPECT_EQ(TheCamera.zoomMode, 0);
}

}  // namespace

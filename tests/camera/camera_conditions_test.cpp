// The camera tree's conditions read the manager: the pending request, the
// active slot, the lock, scripted changes, blending, fading, the widescreen
// bars and the camera buttons.
#include <gtest/gtest.h>

#include "acttree/registered_kinds.h"
#include "tests/camera/camera_fixture.h"

namespace {

class CameraConditionTest : public CameraTest {
 protected:
  template <class C>
  static bool Holds(int32_t a = 0, int32_t b = 0) {
    C c;
    c.Image().template Set<int32_t>(4, a);
    c.Image().template Set<int32_t>(8, b);
    return c.Evaluate(nullptr);
  }
};

TEST_F(CameraConditionTest, RequestsSlotsAndTheLock) {
  TheCamera.desired = CameraRequest{13, 0, 1, nullptr, 0};
  EXPECT_TRUE(Holds<ConditionCameraDesired>(13));
  EXPECT_FALSE(Holds<ConditionCameraDesired>(1));
  EXPECT_TRUE(Holds<ConditionCameraDesiredReset>());
  EXPECT_TRUE(Holds<ConditionCameraActive>(1));
  EXPECT_FALSE(Holds<ConditionCameraLocked>());
  EXPECT_FALSE(Holds<ConditionCameraAllowScriptedChange>());
  TheCamera.allowChange = 0;
  EXPECT_TRUE(Holds<ConditionCameraLocked>());
  // A scripted change passes only with the flag and a request of kind 1 or 2.
  TheCamera.allowScriptedChange = 1;
  EXPECT_FALSE(Holds<ConditionCameraAllowScriptedChange>());
  TheCamera.desired.kind = 2;
  EXPECT_TRUE(Holds<ConditionCameraAllowScriptedChange>());
  TheCamera.desired.controller = 0;
  EXPECT_FALSE(Holds<ConditionCameraDesiredReset>());
}

TEST_F(CameraConditionTest, BlendFadeWidescreenAndButtons) {
  EXPECT_FALSE(Holds<ConditionCameraBlending>());
  TheCamera.blend.active = 1;
  EXPECT_TRUE(Holds<ConditionCameraBlending>());
  TheCamera.Fade(1.0f, true);
  EXPECT_TRUE(Holds<ConditionCameraFading>());
  EXPECT_FALSE(Holds<ConditionCameraInWidescreen>());
  TheCamera.SetWidescreen(true, true);
  EXPECT_TRUE(Holds<ConditionCameraInWidescreen>());
  TheCamera.buttons[6][0] = 1;
  EXPECT_TRUE(Holds<ConditionButtonState>(6, 0));
  EXPECT_TRUE(Holds<ConditionButtonState>(6, 2));
  TheCamera.buttons[6][1] = 1;
  EXPECT_FALSE(Holds<ConditionButtonState>(6, 2));
  EXPECT_FALSE(Holds<ConditionButtonState>(7, 0));
  EXPECT_TRUE(Holds<ConditionButtonState>(7, 1));
  // Outside the nine buttons: read as up.
  EXPECT_FALSE(Holds<ConditionButtonState>(9, 0));
}

}  // namespace

namespace {

// The first-person condition reads the mode the manager last published.
TEST_F(CameraConditionTest, FirstPersonFollowsThePublishedMode) {
  TheCamera.cameraMode = 1;
  EXPECT_FALSE(Holds<ConditionFirstPerson>());
  EXPECT_EQ(svc::Camera().ActiveMode(), 1);
  TheCamera.cameraMode = kCameraSlotFirstPerson;
  EXPECT_TRUE(Holds<ConditionFirstPerson>());
  EXPECT_EQ(svc::Camera().ActiveMode(), 2);
}

}  // namespace

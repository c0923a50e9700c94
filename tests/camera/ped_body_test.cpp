// The followed ped's stance and body come from the peds' own table when it
// is filled, on top of what the ped record answers.
#include <gtest/gtest.h>

#include "tests/camera/camera_fixture.h"

namespace {

class PedBodyTest : public CameraTest {
 protected:
  void TearDown() override {
    SetCameraPedBodyHooks(CameraPedBodyHooks{});
    CameraTest::TearDown();
  }
};

TEST_F(PedBodyTest, TheBodyTableAddsTheStanceTheFollowCameraReads) {
  EXPECT_FLOAT_EQ(Follow().GetStateHeight(), 1.0f);  // standing
  CameraPedBodyHooks body;
  body.readBody = [](const CEntity*, CameraPedState* s) {
    s->crouching = true;
    s->headHeight = 1.6f;
  };
  SetCameraPedBodyHooks(body);
  EXPECT_FLOAT_EQ(Follow().GetStateHeight(), 0.65f);
  CameraPedState state;
  ASSERT_TRUE(ReadCameraPed(ped_, &state));
  EXPECT_FLOAT_EQ(state.headHeight, 1.6f);
  // An entity the ped table does not read stays no ped at all.
  TestPed other;
  EXPECT_FALSE(ReadCameraPed(&other, &state));
  EXPECT_FALSE(state.crouching);
}

}  // namespace

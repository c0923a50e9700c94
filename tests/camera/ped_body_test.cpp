// The followed ped's stance and body come from the peds' body answers, on
// top of what the ped record answers.
#include <gtest/gtest.h>

#include "tests/camera/camera_fixture.h"

namespace {

// The peds' body answers: crouching, with the head at 1.6.
struct CrouchingPeds : CameraTestPeds {
  void ReadCameraPedBody(const CEntity*, CameraPedState& s) override {
    s.crouching = true;
    s.headHeight = 1.6f;
  }
};

using PedBodyTest = CameraTest;

TEST_F(PedBodyTest, TheBodyTableAddsTheStanceTheFollowCameraReads) {
  EXPECT_FLOAT_EQ(Follow().GetStateHeight(), 1.0f);  // standing
  CrouchingPeds body;
  ScopedService<PedService> bodyGuard{&body};
  EXPECT_FLOAT_EQ(Follow().GetStateHeight(), 0.65f);
  CameraPedState state;
  ASSERT_TRUE(ReadCameraPed(ped_, &state));
  EXPECT_FLOAT_EQ(state.headHeight, 1.6f);
  // An entity the peds do not read stays no ped at all.
  TestPed other;
  EXPECT_FALSE(ReadCameraPed(&other, &state));
  EXPECT_FALSE(state.crouching);
}

}  // namespace

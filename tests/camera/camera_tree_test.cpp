// The camera tree carries requests out: the tree's desired-active track,
// the set-camera track from the camera tree or from another tree, the lock
// track, and what happens without a tree.
#include <gtest/gtest.h>

#include "acttree/controller/camera_tracks.h"
#include "tests/camera/camera_fixture.h"

namespace {

using CameraTreeTest = CameraTest;

// Files a request of its own when it starts.
class ChainingController : public CameraController {
 public:
  void InitFromDefaults() override {
    if (armed) TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
    armed = false;
  }
  void Process() override { TheCamera.SetLookAt(CVector(0, -3, 2), CVector(0, 0, 1)); }
  bool armed = false;
};

TEST_F(CameraTreeTest, ThePendingRequestIsCarriedOutByTheTree) {
  ASSERT_NE(TheCamera.treeContext.RootNode, nullptr);
  TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotOffset);
  EXPECT_EQ(TheCamera.desired.controller, 0);
  // Nothing plays between requests.
  EXPECT_EQ(TheCamera.treeController.CurrentNode, nullptr);
}

TEST_F(CameraTreeTest, WithoutTheTreeRequestsStayPending) {
  ResetCameraState();
  ShutdownActionTrees();
  StartTreeSystemWithoutArchive();
  ConstructCameraManager();
  TheCamera.Reset();  // no tree and no file to load it from
  EXPECT_EQ(TheCamera.treeContext.RootNode, nullptr);
  TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
  Frame();
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  EXPECT_EQ(TheCamera.desired.controller, kCameraSlotOffset);
}

TEST_F(CameraTreeTest, ASetCameraTrackInTheCameraTreeSwitchesWithItsBlend) {
  SetCameraTrack track;
  track.Image().Set<int32_t>(24, kCameraSlotOffset);
  track.Image().Set<float>(28, 0.25f);
  EXPECT_TRUE(track.Start(&TheCamera.treeContext));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotOffset);
  EXPECT_EQ(TheCamera.blend.active, 1);
  EXPECT_EQ(TheCamera.blend.duration, 250);
}

TEST_F(CameraTreeTest, ASetCameraTrackElsewhereFilesARequestUnlessItsOwnerIsNotThePlayer) {
  // An owner that is not a ped: the track does not start.
  ActionContext object;
  object.Object = ped_;
  SetCameraTrack track;
  track.Image().Set<int32_t>(24, kCameraSlotOffset);
  EXPECT_FALSE(track.Start(&object));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  // No owner at all: a request, which the camera tree carries out.
  ActionContext nobody;
  EXPECT_TRUE(track.Start(&nobody));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotOffset);
}

TEST_F(CameraTreeTest, TheLockTrackLocksAndDropsThePendingRequest) {
  CameraLockTrack lock;  // locks by default
  TheCamera.desired.controller = kCameraSlotOffset;
  EXPECT_TRUE(lock.Start(nullptr));
  EXPECT_EQ(TheCamera.allowChange, 0);
  EXPECT_EQ(TheCamera.desired.controller, 0);
  TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  CameraLockTrack unlock;
  unlock.Image().Set<uint8_t>(24, 0);
  unlock.Start(nullptr);
  EXPECT_EQ(TheCamera.allowChange, 1);
  CameraSetDesiredActiveTrack carryOut;
  TheCamera.desired = CameraRequest{kCameraSlotOffset, 0, 1, nullptr, 0};
  carryOut.Start(nullptr);
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotOffset);
}

// The tree is not stepped inside its own step; the switch being carried out
// consumes the request its new controller filed.
TEST_F(CameraTreeTest, ARequestFiledWhileAControllerStartsIsConsumedWithTheSwitch) {
  auto chain = std::make_unique<ChainingController>();
  ChainingController* c = chain.get();
  TheCamera.SetController(5, std::move(chain));
  c->armed = true;
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 5);
  EXPECT_EQ(TheCamera.desired.controller, 0);
  Frame();
  EXPECT_EQ(TheCamera.GetActiveSlot(), 5);
}

TEST_F(CameraTreeTest, AHitTakesTheViewBackFromTheAimingCameras) {
  TheCamera.SetDesiredController(kCameraSlotOffset, 0, true, nullptr, 0);
  Frame();
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotOffset);
  CameraTestPedRecord().state.playingHitTree = true;
  Frame();
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
}

}  // namespace

// A shot named by its key, as the action trees' shot track gives it, finds
// the active controller's set of that name; an unknown key or a locked camera
// leaves the controller as it was.
#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "camera/follow_camera_fight.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "tests/camera/camera_fixture.h"
#include "tools/lib/act_tree_writer.h"

namespace {

class CameraShotKeyTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ActTreeWriter w;
    const int close = w.AddTemplate("FollowCam3Butes", {ActPatch::F32(kFsFieldOfView, 40.0f),
                                                        ActPatch::F32(kFsPlaceDistance, 2.0f)});
    const int fight = w.AddTemplate("FightCamButes", {ActPatch::F32(180, 9.0f)});
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                  .Add(ActNodeSpec::Playable("Globals")
                           .Add(ActNodeSpec::Bank("FollowCam3Shots")
                                    .Add(ActNodeSpec::Leaf("Close").Plays(close)))
                           .Add(ActNodeSpec::Bank("FightCamShots")
                                    .Add(ActNodeSpec::Leaf("Close").Plays(fight)))));
    const std::vector<uint8_t> tree = w.Build();
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(tree.size()), tree.data(), nullptr),
              nullptr);
    BuildGlobalButes();
    ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  }
  void TearDown() override {
    ResetButesTree();
    CameraTest::TearDown();
  }
};

TEST_F(CameraShotKeyTest, TheKeyFindsTheActiveControllersSetOfThatName) {
  const struct {
    const char* name;
    uint8_t allowChange;
    bool locked;
    float fieldOfView;
  } cases[] = {
      {"Wide", 1, false, 85.0f},
      {"Close", 0, false, 85.0f},  // the camera is locked
      {"close", 1, true, 40.0f},   // keys fold case
      {"Close", 1, true, 40.0f},
  };
  for (const auto& c : cases) {
    Follow().SetButes(nullptr);
    TheCamera.allowChange = c.allowChange;
    svc::Camera().ApplyCameraShot(ComputeNameHash(c.name));
    EXPECT_EQ(Follow().shotLocked, c.locked ? 1 : 0) << c.name << int(c.allowChange);
    EXPECT_FLOAT_EQ(Follow().Shot().F(kFsFieldOfView), c.fieldOfView) << c.name;
    TheCamera.allowChange = 1;
  }
}

TEST_F(CameraShotKeyTest, AKeyAndItsNameChooseTheSameSet) {
  FollowCam3Butes byName, byKey;
  ASSERT_TRUE(FollowCam3Butes::Find("Close", &byName));
  ASSERT_TRUE(FollowCam3Butes::FindKey(ComputeNameHash("Close"), &byKey));
  EXPECT_FLOAT_EQ(byKey.F(kFsPlaceDistance), 2.0f);
  EXPECT_FLOAT_EQ(byName.F(kFsPlaceDistance), byKey.F(kFsPlaceDistance));
  FightCamButes fight;
  ASSERT_TRUE(FightCamButes::FindKey(ComputeNameHash("Close"), &fight));
  EXPECT_FLOAT_EQ(fight.F(180), 9.0f);
  // Key 0 names no set, as a null or empty name does, and a null name is
  // no fault worth a log line.
  plat::ClearLog();
  EXPECT_FALSE(FollowCam3Butes::FindKey(0, &byKey));
  EXPECT_FALSE(FollowCam3Butes::Find("", &byKey));
  EXPECT_FALSE(FollowCam3Butes::Find(nullptr, &byKey));
  EXPECT_FALSE(FightCamButes::Find(nullptr, &fight));
  EXPECT_TRUE(Follow().SetButes(nullptr));
  TheCamera.SetActiveShot(nullptr);
  EXPECT_EQ(plat::LogLineCount(), 0u) << plat::RecentLogLines().back();
}

}  // namespace

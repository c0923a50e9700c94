// The conversation camera in its own slot: a cut places the camera in the
// call, an eased blend passes the middle framing half way and lands on the
// new one, a blocked shot gives way to its group's first clear one (or
// stands without a group, or fails when asked to), a drift shot adds up
// frame by frame, and ending while blending in hands back over the same
// time. The camera service maps the dialogue tracks' shots onto requests and
// reads the script camera's paths from the path manager.
#include "camera/conversation_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"
#include "camera/script_camera.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "tests/camera/camera_fixture.h"
#include "tools/lib/act_tree_writer.h"

namespace {

// Shots along +y from participant 0 at the origin to participant 1 four
// units ahead: the look-at half way, the camera base on participant 0, no
// turn, so the camera stands `back` units behind the look-at point.
ActPatch Back(float back) { return ActPatch::F32(60, back); }

class ConversationCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ActTreeWriter w;
    auto shot = [&w](std::vector<ActPatch> patches) {
      std::vector<ActPatch> all = {ActPatch::F32(36, 0.5f), ActPatch::F32(40, 0.0f),
                                   ActPatch::F32(56, 0.0f), ActPatch::F32(64, 50.0f)};
      all.insert(all.end(), patches.begin(), patches.end());
      return w.AddTemplate("CinematicShotButes", all);
    };
    const int near = shot({Back(2.0f)});
    const int far = shot({Back(6.0f)});
    // Turned round: the camera beyond participant 1.
    const int turned = shot({Back(2.0f), ActPatch::F32(56, 180.0f)});
    // Every field of a drift shot adds up: all but the distance are 0.
    const int drift =
        w.AddTemplate("CinematicShotButes",
                      {Back(3.0f), ActPatch::F32(28, 0.0f), ActPatch::F32(32, 0.0f),
                       ActPatch::F32(40, 0.0f), ActPatch::F32(56, 0.0f), ActPatch::F32(64, 0.0f)});
    const int group = w.AddTemplate("CinematicShotGroupButes", {ActPatch::Text(24, "Turned")});
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                  .Add(ActNodeSpec::Playable("Globals").Add(
                      ActNodeSpec::Bank("Cinematic")
                          .Add(ActNodeSpec::Bank("Shots")
                                   .Add(ActNodeSpec::Leaf("Near").Plays(near))
                                   .Add(ActNodeSpec::Leaf("Far").Plays(far))
                                   .Add(ActNodeSpec::Leaf("Turned").Plays(turned))
                                   .Add(ActNodeSpec::Leaf("Drift").Plays(drift)))
                          .Add(ActNodeSpec::Bank("ShotGroups")
                                   .Add(ActNodeSpec::Leaf("Alt").Plays(group))))));
    const std::vector<uint8_t> tree = w.Build();
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(tree.size()), tree.data(), nullptr),
              nullptr);
    BuildGlobalButes();
    other_ = new TestPed;
    ASSERT_NE(other_, nullptr);
    other_->SetPositionXYZ(0.0f, 4.0f, 1.0f);
    ASSERT_NE(theConversationCamera, nullptr);
    ASSERT_EQ(theConversationCamera, TheCamera.GetController(kCameraSlotConversation));
  }
  void TearDown() override {
    delete other_;
    ResetButesTree();
    CameraTest::TearDown();
  }
  ConvCamCtrl& Conv() { return *theConversationCamera; }
  ConvCamShotRequest Request(const char* shot, int32_t ms) {
    ConvCamShotRequest r;
    r.participants[0] = ped_;
    r.participants[1] = other_;
    r.transitionTime = ms;
    r.shot = FindCinematicShot(shot);
    return r;
  }
  // The wall across y = -1, solid behind it.
  void Wall() { CameraTestPlanes().push_back({CVector(0.0f, -1.0f, 0.0f), CVector(0, 1, 0)}); }

  TestPed* other_ = nullptr;
};

void ExpectAt(const CVector& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(ConversationCameraTest, ACutPlacesTheCameraInTheCall) {
  ASSERT_NE(FindCinematicShot("Near"), nullptr);
  EXPECT_EQ(FindCinematicShot("Nowhere"), nullptr);
  EXPECT_TRUE(Conv().SetShot(Request("Near", 0), true, true, false));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotConversation);
  EXPECT_TRUE(IsConvCamActive());
  // Look-at half way; |Y - X| 2 plus 2 behind it.
  ExpectAt(Conv().lookAtPoint, 0.0f, 2.0f, 1.0f);
  ExpectAt(Conv().cameraPosition, 0.0f, -2.0f, 1.0f);
  ExpectAt(CameraAt(), 0.0f, -2.0f, 1.0f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 50.0f);
  EXPECT_EQ(Conv().GetParticipant(1), other_);
  EXPECT_EQ(Conv().returnController, kCameraSlotFollow);
}

TEST_F(ConversationCameraTest, AnEasedSecondBlendPassesTheMiddleAndEndsOnTheNewFraming) {
  ASSERT_TRUE(Conv().SetShot(Request("Near", 0), true, true, false));
  ASSERT_TRUE(Conv().SetShot(Request("Far", 1000), true, true, false));
  EXPECT_EQ(Conv().transitionTime, 1000);
  for (int i = 0; i < 25; ++i) Frame();  // 500 ms
  // Half way between 2 and 6 behind the look-at point.
  ExpectAt(Conv().cameraPosition, 0.0f, -4.0f, 1.0f);
  for (int i = 0; i < 25; ++i) Frame();
  ExpectAt(Conv().cameraPosition, 0.0f, -6.0f, 1.0f);
  EXPECT_EQ(Conv().transitionTime, 0);
}

TEST_F(ConversationCameraTest, ABlockedShotGivesWayToTheFirstClearShotOfItsGroup) {
  Wall();
  struct Case {
    const char* name;
    const char* group;
    bool failWhenBlocked;
    bool result;
    float cameraY;  // where the chosen framing puts the camera (before clearance)
  };
  for (const Case& c : {Case{"with its group", "Alt", false, true, 6.0f},
                        Case{"without a group", nullptr, false, true, -2.0f},
                        Case{"refused without a group", nullptr, true, false, 0.0f}}) {
    SCOPED_TRACE(c.name);
    ConvCamShotRequest r = Request("Near", 0);
    r.group = FindShotGroup(c.group);
    Conv().shotGroup = nullptr;
    EXPECT_EQ(Conv().SetShot(r, false, true, c.failWhenBlocked), c.result);
    if (!c.result) continue;
    CVector x, y, camera, lookAt;
    Conv().currentState.ComputeBasePoints(Conv().currentState.shot, &x, &y);
    ConvCamCtrl::CameraFromShot(x, y, Conv().currentState.shot, &camera, &lookAt);
    EXPECT_NEAR(camera.y, c.cameraY, 1e-4f);
  }
}

TEST_F(ConversationCameraTest, ADriftShotAddsUpEveryFrameUntilTheNextShot) {
  ASSERT_TRUE(Conv().SetShot(Request("Near", 0), true, true, false));
  ConvCamShotRequest drift = Request("Drift", 0);
  drift.driftOnly = 1;
  ASSERT_TRUE(Conv().SetShot(drift, true, true, false));
  // 3 / 30 a frame at one time-step unit.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NEAR(Conv().offsetShot[60], 1.0f, 1e-4f);
  ExpectAt(Conv().cameraPosition, 0.0f, -3.0f, 1.0f);
  ASSERT_TRUE(Conv().SetShot(Request("Near", 0), true, true, false));
  Frame();
  EXPECT_EQ(Conv().driftShot, nullptr);
  ExpectAt(Conv().cameraPosition, 0.0f, -2.0f, 1.0f);
}

TEST_F(ConversationCameraTest, EndingWhileBlendingInHandsBackOverTheSameTime) {
  ASSERT_TRUE(Conv().SetShot(Request("Near", 1000), true, true, false));
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotConversation);
  ASSERT_TRUE(TheCamera.blend.active);
  for (int i = 0; i < 10; ++i) Frame();
  ConvCamShotRequest end;
  end.transitionTime = 1000;
  Conv().SetShot(end, true, true, false);
  // The running blend turns round rather than cutting.
  EXPECT_TRUE(TheCamera.blend.active);
  EXPECT_EQ(TheCamera.blend.forward, 0);
  EXPECT_EQ(Conv().transitionTime, 0);
  EXPECT_FALSE(IsConvCamActive());
  // Without a blend the camera cuts back to the controller it came from.
  ASSERT_TRUE(Conv().SetShot(Request("Near", 0), true, true, false));
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotConversation);
  Conv().SetShot(ConvCamShotRequest{}, true, true, false);
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  EXPECT_EQ(Conv().returnController, kCameraSlotFollow);
  EXPECT_EQ(Conv().GetParticipant(0), nullptr);
}

// The shots the dialogue tracks give: option word the time, flags eased,
// drift only and the clear-shot search; the current shot read back.
TEST_F(ConversationCameraTest, TheServiceMapsTheTracksShotsOntoRequests) {
  CameraService& camera = svc::Camera();
  ConvShot shot;
  shot.subjects[0] = ped_;
  shot.subjects[1] = other_;
  shot.flags[0] = 1;
  shot.flags[2] = 1;
  shot.shot = static_cast<const Butes*>(FindCinematicShot("Near"));
  EXPECT_TRUE(camera.GiveConversationShot(shot, true, false));
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotConversation);
  ConvShot current;
  ASSERT_TRUE(camera.CurrentConversationShot(current));
  EXPECT_EQ(current.shot, shot.shot);
  EXPECT_EQ(current.subjects[0], ped_);
  EXPECT_EQ(current.subjects[1], other_);
  // A record of another type is no shot: the camera ends.
  ConvShot wrong = shot;
  wrong.shot = static_cast<const Butes*>(FindShotGroup("Alt"));
  camera.GiveConversationShot(wrong, true, false);
  EXPECT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFollow);
  // Settings of another type than "CinematicButes" leave the defaults.
  camera.SetConversationSettings(static_cast<const Butes*>(FindShotGroup("Alt")));
  EXPECT_EQ(Conv().settings, nullptr);
  EXPECT_NEAR(Conv().SettingsF32(64), 0.2f, 1e-6f);
}

// A ped with an animated model is framed at its "Head" joint, posed in the
// ped's own frame and placed by it; an entity without one at its position.
TEST_F(ConversationCameraTest, APedIsFramedAtItsHeadJoint) {
  AM_Hierarchy hierarchy;
  hierarchy.jointCount = 2;
  hierarchy.jointSockets = new AM_Socket[2];
  hierarchy.jointSockets[0] = AM_Socket(ComputeNameHash("Root"), 0);
  hierarchy.jointSockets[1] = AM_Socket(ComputeNameHash("Head"), 1);
  AM_Model model;
  model.hierarchy = &hierarchy;
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 2;
  pose->joints[1].m_Translate = NiPoint3(0.0f, 0.0f, 1.6f);
  AM_RenObj instance;
  instance.model = &model;
  instance.poseHierarchy = pose.get();
  instance.flags = kRenObjPosed;
  RwTransformFrame* placed = RwTransformFrame::Create("ped");
  placed->transform.translation = other_->GetPosition();
  instance.frame = pose->frame = placed;
  other_->animModel = &instance;
  ConvShotState state;
  state.participants[0].Set(ped_);
  state.participants[1].Set(other_);
  state.UpdateParticipants();
  other_->animModel = nullptr;
  RwTransformFrame::DestroyHierarchy(placed);
  ExpectAt(state.head[0], 0.0f, 0.0f, 1.0f);
  ExpectAt(state.head[1], 0.0f, 4.0f, 2.6f);
  ExpectAt(state.position[1], 0.0f, 4.0f, 1.0f);
}

// One managed path of three points, as the path manager holds it.
struct OnePathAI : AIService {
  std::vector<CVector> points{CVector(1, 0, 2), CVector(2, 0, 2), CVector(3, 0, 2)};
  bool PathExists(int32_t path) override { return path == 7; }
  int32_t ManagedPathPointCount(int32_t path) override {
    return path == 7 ? static_cast<int32_t>(points.size()) : -1;
  }
  bool ManagedPathPoint(int32_t path, int32_t i, CVector& out) override {
    if (path != 7 || i < 0 || i >= static_cast<int32_t>(points.size())) return false;
    out = points[static_cast<size_t>(i)];
    return true;
  }
};

TEST_F(ConversationCameraTest, TheScriptCameraPathsComeFromThePathManager) {
  OnePathAI ai;
  ScopedService<AIService> guard(&ai);
  CameraService& camera = svc::Camera();
  auto& script = *dynamic_cast<ScriptCameraController*>(TheCamera.GetController(kCameraSlotScript));
  EXPECT_TRUE(camera.CameraPathExists(7));
  EXPECT_FALSE(camera.CameraPathExists(8));
  SplineInterpolater three;
  ASSERT_TRUE(three.Build(ai.points.data(), 3));
  camera.SetScriptCameraPath(7, true);
  EXPECT_EQ(script.cameraPath.GetKnotCount(), three.GetKnotCount());
  camera.SetScriptCameraRelativePath(7, CVector(5, 5, 0), 90.0f, true, true);
  EXPECT_TRUE(script.hasPathOrigin);
  EXPECT_EQ(script.pathAngle, 90.0f);
  EXPECT_EQ(script.lookAtJoint, 1);
  camera.ScriptCameraLookAtPath(7, false);
  EXPECT_EQ(script.lookAtPath.GetKnotCount(), three.GetKnotCount());
  EXPECT_EQ(script.snap, 0);
  // No such path: nothing changes.
  camera.ScriptCameraLookAtPath(8, true);
  EXPECT_EQ(script.snap, 0);
  camera.ScriptCameraTrackPlayer(0.4f, 1);
  EXPECT_EQ(script.lookAtEntityKind, 3);
  EXPECT_EQ(script.heightOffset, 0.4f);
  EXPECT_EQ(script.lookAtJoint, 1);
}

}  // namespace

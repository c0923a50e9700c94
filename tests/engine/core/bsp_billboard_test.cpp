/*
 * Small scenes are built here, most of them culled once from a posed camera, and the results read
 * back: the order of the visible geometry for a node split by a plane, the world rotation for a
 * billboard. CameraAt and Cull form the shared path from a pose to a result. A scene is updated
 * before it is culled, so that its world data exists. The record tests compare saved bytes with
 * bytes put together by hand, which pins the field order as well as the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_bsp_node.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/engine/core/scene_node_records.h"
#include "tests/support/engine_scope.h"

namespace {

using BSPNodeTest = EngineTest;
using BillboardNodeTest = EngineTest;

void ExpectNear(const NiPoint3& a, const NiPoint3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A camera at `at` whose view direction, up and right are the columns.
NiCameraPtr CameraAt(const NiPoint3& at, const NiPoint3& dir, const NiPoint3& up) {
  NiCameraPtr camera = new NiCamera;
  camera->SetTranslate(at);
  camera->SetRotate(NiMatrix3(dir, up, dir.Cross(up)));
  // Without this update the world vectors read later would not reflect the pose just set.
  camera->Update(0.0f);
  return camera;
}

// Returns the visible geometry in the order the pass appended it. The pointers are borrowed, so
// the scene must outlive the result. With no frustum planes active, objects outside the view still
// come through, which lets a camera look along x past the boxes.
std::vector<NiGeometry*> Cull(NiAVObject* scene, NiCamera* camera) {
  NiVisibleArray visible;
  NiCullingProcess process(&visible);
  process.SetCamera(camera);
  process.SetActivePlanes(0);
  process.TestObject(scene);
  std::vector<NiGeometry*> out;
  for (uint32_t i = 0; i < visible.GetCount(); ++i) out.push_back(&visible.GetAt(i));
  return out;
}

TEST_F(BSPNodeTest, TheCamerasSideOfThePlaneOrdersTheChildren) {
  NiBSPNodePtr node = new NiBSPNode;
  node->SetModelPlane(NiPlane({0, 0, 1}, 0.0f));
  // Both boxes share one centre and size, so distance cannot decide their order; only the plane
  // can.
  NiTriShape* front = MakeBoxShape({}, 1.0f);
  NiTriShape* back = MakeBoxShape({}, 1.0f);
  node->AttachChild(front);
  node->AttachChild(back);
  node->Update(0.0f);
  struct Case {
    const char* name;
    NiPoint3 at, dir;
    NiGeometry* first;
  };
  // The signed distance is z here: -5 puts the back child first and 5 the front child. At 0 the
  // position decides nothing and the view direction does: looking down faces the negative side, so
  // the back child comes first.
  const Case cases[] = {
      {"below", {0, 0, -5}, {1, 0, 0}, back},
      {"above", {0, 0, 5}, {1, 0, 0}, front},
      {"on the plane looking down", {0, 0, 0}, {0, 0, -1}, back},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The up vector must not be parallel to the direction, or the cross product in CameraAt would
    // be zero. Looking down z therefore takes y as up.
    const NiPoint3 up = std::fabs(c.dir.z) > 0.5f ? NiPoint3(0, 1, 0) : NiPoint3(0, 0, 1);
    NiCameraPtr camera = CameraAt(c.at, c.dir, up);
    const std::vector<NiGeometry*> order = Cull(node, camera);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], c.first);
  }
}

TEST_F(BSPNodeTest, TheWorldPlaneFollowsAScaledMovedParentAndTheNodeHoldsTwoChildren) {
  NiNodePtr parent = new NiNode;
  parent->SetScale(2.0f);
  parent->SetTranslate({0, 0, 3});
  NiBSPNode* node = new NiBSPNode;
  node->SetModelPlane(NiPlane({0, 0, 1}, 1.0f));
  parent->AttachChild(node);
  parent->Update(0.0f);
  ExpectNear(node->GetWorldPlane().m_kNormal, {0, 0, 1});
  // The model plane holds z = 1. Scaled by 2 and moved by 3, that is 1 * 2 + 3 = 5.
  EXPECT_FLOAT_EQ(node->GetWorldPlane().m_fConstant, 5.0f);
  // Held by a pointer of its own, because the full node does not take it and nothing else would
  // release it.
  NiNodePtr third = new NiNode;
  node->AttachChild(new NiNode);
  node->AttachChild(new NiNode);
  node->AttachChild(third);
  EXPECT_EQ(node->GetChildCount(), 2u);
  EXPECT_EQ(node->GetCapacity(), 2u);
}

TEST_F(BSPNodeTest, BakingATransformMovesThePlane) {
  NiBSPNodePtr node = new NiBSPNode;
  node->SetModelPlane(NiPlane({0, 0, 1}, 1.0f));
  // A scale of two carried in the matrix. The normal is shortened to match and not made unit
  // length again, so a moved point keeps its plane distance: z = 2 was at 1, goes to z = 8, and
  // 0.5 * 8 - 3 is 1 again.
  NiMatrix3 twice;
  twice.MakeIdentity();
  twice = twice * 2.0f;
  node->ApplyTransform(twice, {0, 0, 4}, false);
  // Points z = 1 go to z = 6: normal (0,0,0.5), constant 0.5 * 6 = 3.
  ExpectNear(node->GetModelPlane().m_kNormal, {0, 0, 0.5f});
  EXPECT_FLOAT_EQ(node->GetModelPlane().m_fConstant, 3.0f);
}

TEST_F(BSPNodeTest, RecordMatchesTheHandWrittenBytesAndRoundTrips) {
  NiBSPNodePtr node = new NiBSPNode;
  node->SetModelPlane(NiPlane({0, 1, 0}, -2.0f));
  NifFileSpec spec;
  spec.classes = {"NiBSPNode"};
  NifBytes b;
  NodeHead(b, kNifNullLink, 0x0110, {});
  // Normal first, constant last.
  b.F32(0).F32(1).F32(0).F32(-2.0f);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(node), BuildNifFile(spec));
  NiObjectPtr loaded = LoadScene(SaveScene(node));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(node));
  EXPECT_TRUE(NiObjectPtr(node->Clone())->IsEqualTo(node));
  NiViewerStringsArray lines;
  node->AddDescriptionStrings(&lines);
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 2), "m_kModelPlane = (0,1,0), -2");
}

NiBillboardNodePtr Billboard(NiBillboardNode::FaceMode mode) {
  NiBillboardNodePtr node = new NiBillboardNode;
  node->SetMode(mode);
  node->AttachChild(MakeBoxShape({}, 0.5f));
  node->Update(0.0f);
  return node;
}

TEST_F(BillboardNodeTest, AboutUpTurnsZTowardsTheCameraAndKeepsItsRotationFromAbove) {
  NiBillboardNodePtr node = Billboard(NiBillboardNode::ROTATE_ABOUT_UP);
  NiCameraPtr side = CameraAt({5, 0, 0}, {-1, 0, 0}, {0, 1, 0});
  // The list is dropped: what counts is that culling turns the billboard itself.
  Cull(node, side);
  ExpectNear(node->GetWorldRotate().GetColumn(2), {1, 0, 0});
  ExpectNear(node->GetWorldRotate().GetColumn(1), {0, 1, 0});
  // The child follows the new rotation.
  ExpectNear(node->GetAt(0)->GetWorldRotate().GetColumn(2), {1, 0, 0});

  NiBillboardNodePtr under = Billboard(NiBillboardNode::ROTATE_ABOUT_UP);
  // Straight above, the offset to the camera lies along the up axis and leaves no sideways part to
  // turn towards, so the identity rotation stays exactly as it was.
  NiCameraPtr above = CameraAt({0, 5, 0}, {0, -1, 0}, {1, 0, 0});
  Cull(under, above);
  EXPECT_EQ(under->GetWorldRotate(),
            NiMatrix3(NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1)));
}

TEST_F(BillboardNodeTest, FacingModesPointZAtTheViewerAndUprightOnesKeepXLevel) {
  // A camera up and to the side, looking down at the node.
  const NiPoint3 at(4, 3, 4);
  const NiPoint3 dir = NiPoint3(-4, -3, -4) * (1.0f / at.Length());
  // The inner cross product is a level right vector; crossing it with the view direction gives an
  // up that is square to the view and has a positive y.
  const NiPoint3 up = NiPoint3::UnitCross(dir.Cross(NiPoint3(0, 1, 0)), dir);
  NiCameraPtr camera = CameraAt(at, dir, up);
  struct Case {
    const char* name;
    NiBillboardNode::FaceMode mode;
    bool upright;
  };
  // The camera looks straight at the node's centre, so facing against its view direction and
  // facing its position come to the same z axis. One expectation therefore serves all four modes,
  // and only x and y tell them apart.
  const Case cases[] = {{"always face camera", NiBillboardNode::ALWAYS_FACE_CAMERA, true},
                        {"rigid face camera", NiBillboardNode::RIGID_FACE_CAMERA, false},
                        {"always face centre", NiBillboardNode::ALWAYS_FACE_CENTER, true},
                        {"rigid face centre", NiBillboardNode::RIGID_FACE_CENTER, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiBillboardNodePtr node = Billboard(c.mode);
    Cull(node, camera);
    const NiMatrix3& r = node->GetWorldRotate();
    ExpectNear(r.GetColumn(2), -dir);
    if (c.upright) {
      EXPECT_NEAR(r.GetColumn(0).y, 0.0f, 1e-5f);
      EXPECT_GT(r.GetColumn(1).y, 0.0f);
    } else {
      // The rigid modes take over the camera's own right and up.
      ExpectNear(r.GetColumn(0), camera->GetWorldRightVector());
      ExpectNear(r.GetColumn(1), camera->GetWorldUpVector());
    }
  }
}

TEST_F(BillboardNodeTest, ACameraOnTheCentreKeepsTheRotationFromTheParent) {
  NiBillboardNodePtr node = Billboard(NiBillboardNode::ALWAYS_FACE_CENTER);
  NiMatrix3 turned;
  turned.MakeZRotation(0.5f);
  // No Update follows, so the world rotation expected below has to come out of the culling pass.
  node->SetRotate(turned);
  // So close to the centre, the offset gives no usable facing direction.
  NiCameraPtr camera = CameraAt({0.01f, 0, 0}, {1, 0, 0}, {0, 1, 0});
  Cull(node, camera);
  EXPECT_EQ(node->GetWorldRotate(), turned);
}

TEST_F(BillboardNodeTest, TheBoundIsCentredOnTheNodeAndGrownByTheMove) {
  NiBillboardNodePtr node = new NiBillboardNode;
  NiTriShape* box = MakeBoxShape({}, 1.0f);
  box->SetTranslate({3, 0, 0});
  node->AttachChild(box);
  node->Update(0.0f);
  const float r = box->GetWorldBound().m_fRadius;
  ExpectNear(node->GetWorldBound().m_kCenter, {0, 0, 0});
  // The box sits 3 from the node and may swing to any side as the billboard turns, so the sphere
  // stays on the node and reaches 3 further than the box's own radius.
  EXPECT_NEAR(node->GetWorldBound().m_fRadius, r + 3.0f, 1e-5f);
}

TEST_F(BillboardNodeTest, RecordMatchesTheHandWrittenBytesAndLoadingForcesBit3) {
  NiBillboardNodePtr node = new NiBillboardNode;
  node->SetMode(NiBillboardNode::RIGID_FACE_CENTER);
  NifFileSpec spec;
  spec.classes = {"NiBillboardNode"};
  NifBytes b;
  NodeHead(b, kNifNullLink, 0x0110, {});
  // Bit 3 (8) together with the mode's value 4.
  b.U16(0x000C);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(node), BuildNifFile(spec));
  NifBytes plain;
  NodeHead(plain, kNifNullLink, 0x0110, {});
  // Mode 2 with bit 3 clear. Loading sets the bit, so the flags read back as 2 + 8 = 0x000A, while
  // the mode is still described as RIGID_FACE_CAMERA.
  plain.U16(0x0002);
  spec.objects = {{0, plain.Bytes()}};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* bb = NiDynamicCast<NiBillboardNode>(loaded.Get());
  ASSERT_NE(bb, nullptr);
  EXPECT_EQ(bb->GetBillboardFlags(), 0x000Au);
  EXPECT_TRUE(NiObjectPtr(node->Clone())->IsEqualTo(node));
  NiViewerStringsArray lines;
  bb->AddDescriptionStrings(&lines);
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "m_eMode = RIGID_FACE_CAMERA");
}

}  // namespace

/*
 * Checks the nodes that decide which of their children are drawn, or how they are sorted: the
 * switch node, the sort-adjust node and the level-of-detail node. A typical test builds a small
 * scene of boxes, updates it so that world positions and bounds are current, and runs a culling
 * pass, whose visible list shows what the node chose. The level-of-detail tests add a camera, as
 * the choice depends on depth or projected size, and compare the chosen child's slot. Record tests
 * set saved bytes against hand-written ones. The forced detail level is shared by all such nodes,
 * so the fixture resets it after a test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_lod_node.h"
#include "engine/core/ni_switch_node.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/engine/core/scene_node_records.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"

namespace {

using SwitchNodeTest = EngineTest;

// A switch node over three boxes at x = 0, 10 and 20.
NiSwitchNode* ThreeBoxSwitch() {
  auto* node = new NiSwitchNode;
  for (int i = 0; i < 3; ++i) {
    NiTriShape* box = MakeBoxShape({}, 1.0f);
    box->SetTranslate({10.0f * float(i), 0, 0});
    node->AttachChild(box);
  }
  return node;
}

// Runs one culling pass and returns the visible shapes in list order. The pointers are borrowed
// from the scene, so it must outlive them. The pass also changes nodes: it can update a stale
// child, store a chosen index or alter sort flags, and tests rely on these effects.
std::vector<NiGeometry*> Cull(NiAVObject* scene, NiCamera* camera = nullptr) {
  NiVisibleArray visible;
  NiCullingProcess process(&visible);
  process.SetCamera(camera);
  // With no planes active nothing is dropped for lying outside the view, so the result shows the
  // nodes' choice alone. The detail case at (5, 100, 0) depends on this, being far to the side of
  // the frustum.
  process.SetActivePlanes(0);
  process.TestObject(scene);
  std::vector<NiGeometry*> out;
  for (uint32_t i = 0; i < visible.GetCount(); ++i) out.push_back(&visible.GetAt(i));
  return out;
}

TEST_F(SwitchNodeTest, OnlyTheActiveChildIsUpdatedAndAShownChildCatchesUpWhenCulled) {
  NiSwitchNodePtr node = ThreeBoxSwitch();
  node->SetIndex(2);
  node->SetTranslate({0, 5, 0});
  node->Update(3.0f);
  EXPECT_FLOAT_EQ(node->GetAt(2)->GetWorldTranslate().y, 5.0f);
  EXPECT_FLOAT_EQ(node->GetAt(0)->GetWorldTranslate().y, 0.0f);  // not updated
  // The node's bound is that of the active child alone; the stale children do not widen it.
  EXPECT_EQ(node->GetWorldBound(), node->GetAt(2)->GetWorldBound());
  EXPECT_FLOAT_EQ(node->GetLastUpdateTime(), 3.0f);

  // Child 0 is made active without another Update, so its world position is still from before the
  // move. The culling pass has to bring it up to date before it is shown.
  node->SetIndex(0);
  const std::vector<NiGeometry*> shown = Cull(node);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], node->GetAt(0));
  EXPECT_FLOAT_EQ(node->GetAt(0)->GetWorldTranslate().y, 5.0f);
  // The child's stamp now equals the node's counter, which marks it as current. Child 1 was not
  // shown and stays stale at y = 0.
  EXPECT_EQ(node->GetChildStamp(0), node->GetUpdateCounter());
  EXPECT_FLOAT_EQ(node->GetAt(1)->GetWorldTranslate().y, 0.0f);
}

TEST_F(SwitchNodeTest, UpdatingEveryChildMergesAllBoundsButCullingStillShowsOne) {
  NiSwitchNodePtr node = ThreeBoxSwitch();
  node->SetUpdateOnlyActiveChild(false);
  node->SetIndex(1);
  node->Update(0.0f);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(node->GetAt(i)->GetWorldTranslate().x, 10.0f * float(i));
  // The outer boxes are centred 20 apart, so a sphere around all three needs a radius above 10,
  // which no single box here would give.
  EXPECT_GT(node->GetWorldBound().m_fRadius, 10.0f);
  const std::vector<NiGeometry*> shown = Cull(node);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], node->GetAt(1));
}

TEST_F(SwitchNodeTest, NoActiveChildShowsNothingAndBoundsToNothing) {
  NiSwitchNodePtr node = ThreeBoxSwitch();
  node->Update(0.0f);  // index -1 by default
  node->UpdateWorldBound();
  EXPECT_EQ(node->GetWorldBound().m_fRadius, 0.0f);
  EXPECT_TRUE(Cull(node).empty());
  // An index past the last child can be set; it selects nothing, just as -1 does.
  node->SetIndex(7);  // beyond the children
  EXPECT_TRUE(Cull(node).empty());
}

TEST_F(SwitchNodeTest, DetachingTheActiveChildClearsTheIndexAndOthersKeepIt) {
  NiSwitchNodePtr node = ThreeBoxSwitch();
  node->SetIndex(1);
  // Held by smart pointer so that the child outlives its removal from the node.
  NiAVObjectPtr first = node->GetAt(0);
  node->DetachChild(first);
  EXPECT_EQ(node->GetIndex(), 1);
  EXPECT_EQ(node->GetUpdateCounter(), 1u);
  // Removing the active child resets the index to -1, so the node does not go on pointing at an
  // emptied slot.
  node->DetachChildAt(1);
  EXPECT_EQ(node->GetIndex(), -1);
}

TEST_F(SwitchNodeTest, RecordMatchesTheHandWrittenBytesAndLoadingForcesBit1) {
  NiSwitchNodePtr node = new NiSwitchNode;
  node->SetIndex(-1);
  NifFileSpec spec;
  spec.classes = {"NiSwitchNode"};
  NifBytes body;
  NodeHead(body, kNifNullLink, 0x0110, {});
  // A new node saves flags 3, bits 0 and 1 set, followed by the signed index.
  body.U16(3).S32(-1);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(node), BuildNifFile(spec));

  NifBytes zero;
  NodeHead(zero, kNifNullLink, 0x0110, {});
  // Flags 0 load as 2: bit 1 is switched on while bit 0 stays as the record has it. Index 4 is
  // kept although the node has no children.
  zero.U16(0).S32(4);
  spec.objects = {{0, zero.Bytes()}};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* sw = NiDynamicCast<NiSwitchNode>(loaded.Get());
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->GetSwitchFlags(), 2u);
  EXPECT_EQ(sw->GetIndex(), 4);
}

TEST_F(SwitchNodeTest, CloneAndRoundTripKeepIndexAndModeAndDescribeThem) {
  NiSwitchNodePtr node = ThreeBoxSwitch();
  node->SetIndex(2);
  node->SetUpdateOnlyActiveChild(false);
  NiObjectPtr loaded = LoadScene(SaveScene(node));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(node));
  NiObjectPtr clone = node->Clone();
  EXPECT_TRUE(clone->IsEqualTo(node));
  // Changing the clone's index alone makes the two unequal, which also shows that the clone has an
  // index separate from the original's.
  static_cast<NiSwitchNode*>(clone.Get())->SetIndex(0);
  EXPECT_FALSE(clone->IsEqualTo(node));
  NiViewerStringsArray lines;
  node->AddDescriptionStrings(&lines);
  // The node's own lines come last, after those of its base classes, so they are counted from the
  // end.
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 3), "--- NiSwitchNode ---");
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 2), "m_iIndex = 2");
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "m_bUpdateOnlyActive = false");
}

using SortAdjustNodeTest = EngineTest;

TEST_F(SortAdjustNodeTest, TheOuterModeIsAppliedAfterTheInnerOne) {
  NiSortAdjustNodePtr outer = new NiSortAdjustNode;
  outer->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
  NiSortAdjustNode* inner = new NiSortAdjustNode;
  NiTriShape* a = MakeBoxShape({}, 1.0f);
  NiTriShape* b = MakeBoxShape({}, 1.0f);
  // The box is marked beforehand so that the inner node has something to clear.
  b->SetFlags(b->GetFlags() | NiAVObject::NO_SORT);
  inner->AttachChild(b);
  outer->AttachChild(a);
  outer->AttachChild(inner);
  outer->Update(0.0f);
  // The inner node clears the mark on b, then the outer one sets it on both boxes. If the outer
  // mode were applied first, the inner clearing would come last and b would end unmarked.
  EXPECT_EQ(Cull(outer).size(), 2u);
  EXPECT_TRUE(a->GetFlags() & NiAVObject::NO_SORT);
  EXPECT_TRUE(b->GetFlags() & NiAVObject::NO_SORT);
  // Alone, the inner node clears the mark.
  Cull(inner);
  EXPECT_FALSE(b->GetFlags() & NiAVObject::NO_SORT);
}

TEST_F(SortAdjustNodeTest, RecordsOfBothVersionsLoadAndAModeAboveOneBecomesZero) {
  NiSortAdjustNodePtr node = new NiSortAdjustNode;
  node->SetSortingMode(1);
  NifFileSpec spec;
  spec.classes = {"NiSortAdjustNode"};
  NifBytes body;
  NodeHead(body, kNifNullLink, 0x0110, {});
  body.S32(1);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(node), BuildNifFile(spec));

  struct Case {
    uint32_t version;
    int32_t mode;
    int32_t want;
  };
  // Mode 7 is out of range and loads as 0, while mode 1 from the older layout is kept.
  for (const Case c : {Case{NifVersion(20, 3, 0, 9), 7, 0}, Case{NifVersion(20, 0, 0, 3), 1, 1}}) {
    SCOPED_TRACE(c.version);
    NifFileSpec old;
    old.version = c.version;
    // The text line has to agree with the version number. This one fits the older case; the branch
    // for the newer version replaces it.
    old.headerLine = "Zuridoze File Format, Version 20.0.0.3";
    old.classes = {"NiSortAdjustNode"};
    NifBytes b;
    if (c.version < NifVersion(20, 1, 0, 1)) {
      // Names inline in the older files.
      b.U32(0).U32(0).U32(kNifNullLink).U16(0x0110);
      // A zero translation, the nine floats of an identity rotation, and scale 1.
      b.F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1);
      b.U32(0).U32(kNifNullLink).U32(0).U32(0);
      b.S32(c.mode).U32(0);  // the accumulator link, read and let go
      old.objects = {{0, b.Bytes()}};
    } else {
      NodeHead(b, kNifNullLink, 0x0110, {});
      b.S32(c.mode);
      old.objects = {{0, b.Bytes()}};
      old.headerLine = "Zuridoze File Format, Version 20.3.0.9";
    }
    old.top = {0};
    NiObjectPtr loaded = LoadScene(BuildNifFile(old));
    auto* sa = NiDynamicCast<NiSortAdjustNode>(loaded.Get());
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->GetSortingMode(), c.want);
  }
}

// --- Level of detail ----------------------------------------------------------------

class LODNodeTest : public EngineTest {
 protected:
  // The forced level is static and would carry over into later tests, which expect the camera to
  // choose. Setting -1 gives the choice back to the camera.
  void TearDown() override {
    NiLODNode::SetGlobalLOD(-1);
    EngineTest::TearDown();
  }
  // A camera at the origin looking along +x (its identity rotation).
  NiCameraPtr MakeCamera(float lodAdjust = 1.0f) {
    NiCameraPtr camera = new NiCamera;
    // The frustum is 1 wide at unit depth, which gives the factor 2 / 1 = 2 used by the
    // projected-size test.
    camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 1000.0f, false));
    camera->SetLODAdjust(lodAdjust);
    camera->Update(0.0f);
    return camera;
  }
  // A LOD node at `at` over three boxes with range data (0,10), (10,50).
  NiLODNodePtr MakeRangeNode(const NiPoint3& at) {
    NiLODNodePtr node = new NiLODNode;
    for (int i = 0; i < 3; ++i) node->AttachChild(MakeBoxShape({}, 1.0f));
    NiRangeLODData* data = new NiRangeLODData;
    data->SetNumRanges(2);
    data->SetRange(0, 0, 10);
    data->SetRange(1, 10, 50);
    node->SetLODData(data);
    node->SetTranslate(at);
    // The depth is measured from the node's world position, so the translation must be set before
    // this update.
    node->Update(0.0f);
    return node;
  }
  // Culls, then finds the slot of the first visible shape. The result is -1 if nothing was shown
  // and -2 if the shape is not a direct child.
  int32_t Shown(NiLODNode* node, NiCamera* camera) {
    const std::vector<NiGeometry*> shown = Cull(node, camera);
    if (shown.empty()) return -1;
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (node->GetAt(i) == shown[0]) return int32_t(i);
    return -2;
  }
};

TEST_F(LODNodeTest, RangeDataPicksTheRangeHoldingTheDepthAlongTheView) {
  struct Case {
    const char* name;
    NiPoint3 at;
    float adjust;
    int32_t want;
  };
  // Ranges include their near value and exclude their far one: depth 10 falls in (10, 50) and
  // depth 50 in none. The box at (5, 100, 0) is about 100 away, yet its depth along the view is 5.
  // With an adjustment of 2, depth 6 counts as 12 and selects level 1.
  const Case cases[] = {
      {"ahead at 10", {10, 0, 0}, 1.0f, 1},
      {"ahead at 50", {50, 0, 0}, 1.0f, -1},
      {"beside at depth 5", {5, 100, 0}, 1.0f, 0},
      {"adjust 2 doubles depth", {6, 0, 0}, 2.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiCameraPtr camera = MakeCamera(c.adjust);
    NiLODNodePtr node = MakeRangeNode(c.at);
    EXPECT_EQ(Shown(node, camera), c.want);
    EXPECT_EQ(node->GetIndex(), c.want);
  }
}

TEST_F(LODNodeTest, AMissingLevelFallsBackToTheNearestLowerChild) {
  NiCameraPtr camera = MakeCamera();
  NiLODNodePtr node = MakeRangeNode({20, 0, 0});
  // Depth 20 selects level 1, whose slot is now empty. Child 2 stays in slot 2 and does not move
  // down, so the search goes to slot 0.
  node->DetachChildAt(1);
  EXPECT_EQ(Shown(node, camera), 0);
}

TEST_F(LODNodeTest, ScreenDataPicksByProjectedSize) {
  // 2 / (right - left) = 2: a sphere of radius 1 at distance d covers 2 / d.
  struct Case {
    const char* name;
    float distance;
    int32_t want;
  };
  // The sizes 2 / 3 = 0.67, 2 / 10 = 0.2 and 2 / 40 = 0.05 are held against 0.5 and 0.1, giving
  // levels 0, 1 and 2. At distance 0.5 the camera is within the sphere and gets the finest level.
  const Case cases[] = {
      {"large", 3.0f, 0}, {"middle", 10.0f, 1}, {"small", 40.0f, 2}, {"inside", 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiCameraPtr camera = MakeCamera();
    NiLODNodePtr node = new NiLODNode;
    for (int i = 0; i < 3; ++i) node->AttachChild(MakeBoxShape({}, 0.5f));
    auto* data = new NiScreenLODData;
    // Setting a radius keeps the bound from being taken from the children, so the sizes worked out
    // above hold.
    data->SetBound(NiBound({}, 1.0f));
    data->SetNumProportions(2);
    data->SetProportion(0, 0.5f);
    data->SetProportion(1, 0.1f);
    node->SetLODData(data);
    node->SetTranslate({c.distance, 0, 0});
    node->Update(0.0f);
    EXPECT_EQ(Shown(node, camera), c.want);
  }
}

TEST_F(LODNodeTest, ScreenDataWithoutARadiusTakesTheChildrensBoundOnce) {
  NiLODNodePtr node = new NiLODNode;
  node->AttachChild(MakeBoxShape({}, 1.0f));
  auto* data = new NiScreenLODData;
  node->SetLODData(data);
  node->SetTranslate({5, 0, 0});
  node->Update(0.0f);
  // Copied by value, so it can be compared after the second update. The bound is in the node's own
  // space: moving the node shifts the world bound from x = 5 to 9 and leaves this one alone.
  const NiBound first = data->GetBound();
  EXPECT_GT(first.m_fRadius, 0.0f);
  EXPECT_FLOAT_EQ(data->GetWorldBound().m_kCenter.x, 5.0f);
  node->SetTranslate({9, 0, 0});
  node->Update(0.0f);
  EXPECT_EQ(data->GetBound(), first);
  EXPECT_FLOAT_EQ(data->GetWorldBound().m_kCenter.x, 9.0f);
}

TEST_F(LODNodeTest, TheForcedLevelOverridesTheCamerasChoice) {
  NiCameraPtr camera = MakeCamera();
  NiLODNodePtr node = MakeRangeNode({5, 0, 0});
  // At depth 5 the camera would choose level 0, so a result of 1 must come from the forced level.
  NiLODNode::SetGlobalLOD(1);
  EXPECT_EQ(Shown(node, camera), 1);
  // Stored out of order, the first pass takes the first stored range and the
  // second finds none with a larger near value.
  auto* data = static_cast<NiRangeLODData*>(node->GetLODData());
  data->SetRange(0, 10, 50);
  data->SetRange(1, 0, 10);
  EXPECT_EQ(data->GetLODIndex(1), 0);
  NiScreenLODData screen;
  screen.SetNumProportions(2);
  // Two proportions separate three levels, so a forced level is limited to 0 through 2: -3 becomes
  // 0 and 9 becomes 2.
  EXPECT_EQ(screen.GetLODIndex(-3), 0);
  EXPECT_EQ(screen.GetLODIndex(1), 1);
  EXPECT_EQ(screen.GetLODIndex(9), 2);
}

TEST_F(LODNodeTest, RecordsMatchTheHandWrittenBytesAndRoundTrip) {
  NiLODNodePtr node = new NiLODNode;
  auto* data = new NiRangeLODData;
  data->SetCenter({1, 2, 3});
  data->SetNumRanges(1);
  data->SetRange(0, 0, 25);
  node->SetLODData(data);
  NifFileSpec spec;
  spec.classes = {"NiLODNode", "NiRangeLODData"};
  NifBytes n, d;
  NodeHead(n, kNifNullLink, 0x0110, {});
  // Flags 3, index 0 and the link to object 1, the range data. A plain switch node starts at index
  // -1 instead.
  n.U16(3).S32(0).U32(1);
  d.F32(1).F32(2).F32(3).U32(1).F32(0).F32(25);
  spec.objects = {{0, n.Bytes()}, {1, d.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(node), BuildNifFile(spec));

  NiPointer<NiScreenLODData> screen = new NiScreenLODData;
  screen->SetBound(NiBound({1, 0, 0}, 2));
  screen->SetNumProportions(2);
  screen->SetProportion(0, 0.5f);
  screen->SetProportion(1, 0.25f);
  NifFileSpec s2;
  s2.classes = {"NiScreenLODData"};
  NifBytes sb;
  // The bound is followed by the world bound, which is still zero because no node has updated it,
  // then by the count and the proportions.
  sb.F32(1).F32(0).F32(0).F32(2).F32(0).F32(0).F32(0).F32(0).U32(2).F32(0.5f).F32(0.25f);
  s2.objects = {{0, sb.Bytes()}};
  s2.top = {0};
  EXPECT_EQ(SaveScene(screen), BuildNifFile(s2));

  for (NiObject* top : {static_cast<NiObject*>(node.Get()), static_cast<NiObject*>(screen.Get())}) {
    NiObjectPtr loaded = LoadScene(SaveScene(top));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(top));
    NiObjectPtr clone = top->Clone();
    EXPECT_TRUE(clone->IsEqualTo(top));
  }
}

TEST_F(LODNodeTest, DataOfOtherKindsIsNotComparedAndMissingDataIsDescribed) {
  NiLODNodePtr a = new NiLODNode, b = new NiLODNode;
  EXPECT_TRUE(a->IsEqualTo(b));
  a->SetLODData(new NiRangeLODData);
  EXPECT_FALSE(a->IsEqualTo(b));
  // Data is compared when both sides are of the same kind; with different kinds the nodes still
  // count as equal. Equality therefore does not show that two nodes would pick the same level.
  b->SetLODData(new NiScreenLODData);
  EXPECT_TRUE(a->IsEqualTo(b));
  NiViewerStringsArray lines;
  NiLODNodePtr none = new NiLODNode;
  none->AddDescriptionStrings(&lines);
  EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "NULL LOD Data");
}

TEST_F(LODNodeTest, ALinkToAnotherKindIsDroppedWithALogLine) {
  NifFileSpec spec;
  spec.classes = {"NiLODNode", "NiNode"};
  NifBytes n, other;
  NodeHead(n, kNifNullLink, 0x0110, {});
  // Link 1 leads to a plain node where detail data is expected. The load still succeeds, with the
  // data pointer left null.
  n.U16(3).S32(0).U32(1);
  NodeHead(other, kNifNullLink, 0x0110, {});
  spec.objects = {{0, n.Bytes()}, {1, other.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* node = NiDynamicCast<NiLODNode>(loaded.Get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLODData(), nullptr);
  EXPECT_TRUE(LogMentions("as its data"));
}

}  // namespace

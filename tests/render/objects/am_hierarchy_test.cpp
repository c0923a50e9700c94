/*
 * Checks how skeletons are made, cloned, detached and freed, and the key frame arithmetic that
 * poses them. A skeleton belongs to the frame named in its parentFrame and is freed with it, while
 * its node records merely point at frames. The table of key frame schemes is shared by the whole
 * program, so tests that fill it reset it first and TearDown empties it again. The fixture counts
 * live skeletons and frames around a test, so each one has to be freed exactly by its owner.
 */
#include "render/objects/am_hierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/objects/rw_objects.h"
#include "tests/support/engine_scope.h"

using rw::AM_Hierarchy;

namespace {

// Dirty frames are synced before both readings so that they are comparable. The scheme table is
// reset on the way out, or ids registered here would be refused as duplicates in a later test.
class AmHierarchyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwTransformFrame::SyncDirtyFrames();
    hierarchies_ = AM_Hierarchy::LiveCount();
    frames_ = RwTransformFrame::LiveCount();
  }
  void TearDown() override {
    RwTransformFrame::SyncDirtyFrames();
    EXPECT_EQ(AM_Hierarchy::LiveCount(), hierarchies_);
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    KeyFrameScheme::Reset();
    EngineTest::TearDown();
  }
  int32_t hierarchies_ = 0, frames_ = 0;
};

TEST_F(AmHierarchyTest, CreationFillsTheNodeTableAndTheInterpolator) {
  const int32_t flags[3] = {0, kNodeNotLastChild, kNodeNoChildren};
  const int32_t ids[3] = {10, 11, 12};
  AM_Hierarchy* h = AM_Hierarchy::Create(3, flags, ids, 0x3000, 36);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->self, h);
  EXPECT_EQ(h->nodeCount, 3);
  ASSERT_NE(AM_Hierarchy::GetJointTransforms(h), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h->nodes[i].id, ids[i]);
    EXPECT_EQ(h->nodes[i].index, i);
    EXPECT_EQ(h->nodes[i].flags, flags[i]);
    // Creation binds no frames; that is left to whoever builds the frame tree.
    EXPECT_EQ(h->nodes[i].frame, nullptr);
  }
  ASSERT_NE(h->interpolator, nullptr);
  EXPECT_EQ(h->interpolator->self, h->interpolator);
  EXPECT_EQ(h->interpolator->maxKeySize, 36);
  EXPECT_EQ(h->interpolator->currentKeySize, 36);
  EXPECT_EQ(h->interpolator->nodeCount, 3);
  // A new interpolator stands at -1 for both its current animation and its time, which keeps it
  // apart from one at time zero.
  EXPECT_EQ(h->interpolator->current, -1);
  EXPECT_FLOAT_EQ(h->interpolator->time, -1.0f);
  EXPECT_EQ(AM_Hierarchy::Destroy(h), 0);
}

// Null flags and ids are accepted too: the node table is still made and its indices filled in.
TEST_F(AmHierarchyTest, WithoutJointTransformsThereIsNoArray) {
  AM_Hierarchy* h = AM_Hierarchy::Create(4, nullptr, nullptr, kHierarchyNoJointTransforms, 36);
  EXPECT_EQ(AM_Hierarchy::GetJointTransforms(h), nullptr);
  EXPECT_EQ(h->nodes[3].index, 3);
  AM_Hierarchy::Destroy(h);
}

TEST_F(AmHierarchyTest, AFrameCloneCopiesTheSkeletonWithNamesButNoFrames) {
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame* bone = RwTransformFrame::Create("bone");
  RwTransformFrame::AddChild(root, bone);
  AM_Hierarchy* h = AM_Hierarchy::Create(2, nullptr, nullptr, 0, 36);
  h->nodes[0].name = "Dummy";
  h->nodes[1].name = "Spine";
  // Bound on purpose, so that the null in the clone is seen to be dropped and not merely never
  // set.
  h->nodes[1].frame = bone;
  RwTransformFrame::SetHierarchy(root, h);
  root->nodeId = 7;
  EXPECT_EQ(h->parentFrame, root);

  // Cloning the frame tree clones the skeleton hanging on it.
  RwTransformFrame* copy = RwTransformFrame::CloneHierarchy(root);
  AM_Hierarchy* c = RwTransformFrame::GetHierarchy(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, h);
  EXPECT_EQ(c->parentFrame, copy);
  EXPECT_EQ(copy->nodeId, 7);
  EXPECT_EQ(std::string(c->nodes[1].name), "Spine");
  // The old pointer would lead into the source's frame tree, so a clone's records have to be bound
  // again before use.
  EXPECT_EQ(c->nodes[1].frame, nullptr);
  EXPECT_EQ(c->interpolator->maxKeySize, 36);

  // Destroying the frames frees the skeletons they own.
  RwTransformFrame::DestroyHierarchy(copy);
  RwTransformFrame::DestroyHierarchy(root);
}

TEST_F(AmHierarchyTest, AnUnownedSkeletonIsNeitherClonedNorFreedWithItsArrays) {
  AM_Hierarchy* h = AM_Hierarchy::Create(2, nullptr, nullptr, kHierarchyArraysNotOwned, 36);
  // Both arrays are fetched before Destroy, because the skeleton that points to them is gone
  // afterwards.
  NiTransform* joints = h->jointTransforms;
  AM_HierarchyNode* nodes = h->nodes;
  // A skeleton that doesn't own its arrays is not copied; the result is null, as it is for a null
  // skeleton.
  EXPECT_EQ(AM_Hierarchy::CloneForFrame(h, nullptr), nullptr);
  AM_Hierarchy::Destroy(h);
  // The arrays are still the owner's to free.
  joints[1].m_fScale = 2.0f;
  nodes[1].id = 3;
  delete[] joints;
  delete[] nodes;
  EXPECT_EQ(AM_Hierarchy::CloneForFrame(nullptr, nullptr), nullptr);
}

// Pointing at a skeleton and owning it are separate: the owner is the frame that SetHierarchy
// recorded.
TEST_F(AmHierarchyTest, DetachingUnbindsNodesAndOnlyTheOwnerFrees) {
  RwTransformFrame* owner = RwTransformFrame::Create();
  RwTransformFrame* other = RwTransformFrame::Create();
  AM_Hierarchy* h = AM_Hierarchy::Create(1, nullptr, nullptr, 0, 36);
  h->nodes[0].frame = other;
  RwTransformFrame::SetHierarchy(owner, h);
  // A second frame pointing at the skeleton does not own it.
  other->hierarchy = h;
  other->nodeId = 0;
  RwTransformFrame::DetachHierarchy(other);
  EXPECT_EQ(other->hierarchy, nullptr);
  EXPECT_EQ(other->nodeId, -1);
  // Detaching also clears node records that point at the frame, so none is left dangling once the
  // frame is destroyed.
  EXPECT_EQ(h->nodes[0].frame, nullptr);
  EXPECT_EQ(AM_Hierarchy::LiveCount(), hierarchies_ + 1);
  RwTransformFrame::Destroy(owner);
  EXPECT_EQ(AM_Hierarchy::LiveCount(), hierarchies_);
  RwTransformFrame::Destroy(other);
}

// The replaced skeleton loses its parent but is not freed, so the test destroys the first one
// itself; the second goes with the frame.
TEST_F(AmHierarchyTest, ANewSkeletonReplacesTheOldOnesParent) {
  RwTransformFrame* frame = RwTransformFrame::Create();
  AM_Hierarchy* a = AM_Hierarchy::Create(1, nullptr, nullptr, 0, 36);
  AM_Hierarchy* b = AM_Hierarchy::Create(1, nullptr, nullptr, 0, 36);
  RwTransformFrame::SetHierarchy(frame, a);
  EXPECT_EQ(RwTransformFrame::SetHierarchy(frame, b), 1);
  EXPECT_EQ(a->parentFrame, nullptr);
  EXPECT_EQ(b->parentFrame, frame);
  AM_Hierarchy::Destroy(a);
  RwTransformFrame::Destroy(frame);
}

TEST_F(AmHierarchyTest, TheSchemeTableHoldsSixteenDistinctIds) {
  KeyFrameScheme::Reset();
  KeyFrameSchemeInfo info;
  info.keySize = kStandardKeySize;
  info.apply = &KeyFrame::Apply;
  for (int32_t id = 1; id <= 16; ++id) {
    info.id = id;
    EXPECT_EQ(KeyFrameScheme::Register(info), 1);
  }
  info.id = 17;
  // The seventeenth id is new, so it is refused for lack of room, not as a duplicate.
  EXPECT_EQ(KeyFrameScheme::Register(info), 0);
  EXPECT_EQ(KeyFrameScheme::Find(17), nullptr);
  ASSERT_NE(KeyFrameScheme::Find(16), nullptr);
  EXPECT_EQ(KeyFrameScheme::Find(16)->apply, &KeyFrame::Apply);
  KeyFrameScheme::Reset();
  info.id = 5;
  EXPECT_EQ(KeyFrameScheme::Register(info), 1);
  info.keySize = 99;
  // The table has just been reset and has room, so this failure comes from the repeated id. The
  // first entry stays as it was, with its own key size.
  EXPECT_EQ(KeyFrameScheme::Register(info), 0);
  EXPECT_EQ(KeyFrameScheme::Find(5)->keySize, kStandardKeySize);
  KeyFrameScheme::Reset();
  // Runs one past both ends of the ids used, so a reset that leaves an entry behind is caught.
  for (int32_t id = 0; id <= 17; ++id) EXPECT_EQ(KeyFrameScheme::Find(id), nullptr);
}

// Takes the scalar part first and does not normalise; callers pass unit quaternions when they want
// a pure rotation.
RwKeyFrame MakeKey(float w, float x, float y, float z, float tx = 0, float ty = 0, float tz = 0) {
  RwKeyFrame k;
  k.qw = w;
  k.qx = x;
  k.qy = y;
  k.qz = z;
  k.tx = tx;
  k.ty = ty;
  k.tz = tz;
  return k;
}

TEST_F(AmHierarchyTest, ApplyWritesRotationAndTranslationButNotScale) {
  const float s = std::sqrt(0.5f);
  const RwKeyFrame key = MakeKey(s, 0, 0, s, 1, 2, 3);  // a quarter turn about z
  NiTransform t;
  // Set before the call to an unusual value, so a write to the scale would show.
  t.m_fScale = 3.0f;
  KeyFrame::Apply(&t, &key);
  const NiPoint3 x = t.m_Rotate * NiPoint3(1, 0, 0);
  EXPECT_NEAR(x.x, 0.0f, 1e-6f);
  EXPECT_NEAR(x.y, 1.0f, 1e-6f);
  EXPECT_EQ(t.m_Translate, NiPoint3(1, 2, 3));
  EXPECT_FLOAT_EQ(t.m_fScale, 3.0f);
}

struct SlerpCase {
  const char* name;
  RwKeyFrame a, b;
  float t;
  float w, x, y, z;
};
// Must stay above the table, which uses it while it is being initialised.
const float kS = std::sqrt(0.5f);
const SlerpCase kSlerps[] = {
    // Identity to a half turn about z: halfway is a quarter turn.
    {"HalfwayAlongTheArc", MakeKey(1, 0, 0, 0), MakeKey(0, 0, 0, 1), 0.5f, kS, 0, 0, kS},
    // The negated quaternion is the same rotation: the shorter arc stays put.
    {"OppositeSignTakesTheShorterArc", MakeKey(1, 0, 0, 0), MakeKey(-1, 0, 0, 0), 0.5f, 1, 0, 0, 0},
    // Nearly equal: linear weights, no renormalisation.
    {"NearlyEqualBlendsLinearly", MakeKey(1, 0, 0, 0), MakeKey(0.9999f, 0.01f, 0, 0), 0.5f,
     0.99995f, 0.005f, 0, 0},
};
class SlerpTest : public ::testing::TestWithParam<SlerpCase> {};
TEST_P(SlerpTest, InterpolatesAsGiven) {
  const SlerpCase& c = GetParam();
  RwKeyFrame a = c.a, b = c.b;
  a.tx = 0;
  b.tx = 4;
  RwKeyFrame out;
  KeyFrame::Interpolate(&out, &a, &b, c.t);
  EXPECT_NEAR(out.qw, c.w, 1e-5f);
  EXPECT_NEAR(out.qx, c.x, 1e-5f);
  EXPECT_NEAR(out.qy, c.y, 1e-5f);
  EXPECT_NEAR(out.qz, c.z, 1e-5f);
  EXPECT_FLOAT_EQ(out.tx, 4.0f * c.t);
}
INSTANTIATE_TEST_SUITE_P(Table, SlerpTest, ::testing::ValuesIn(kSlerps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmHierarchyTest, AddComposesRotationsAndSumsTranslations) {
  // Two quarter turns about z make a half turn; x then y quarter turns give
  // the Hamilton product's cross term.
  const RwKeyFrame qz = MakeKey(kS, 0, 0, kS, 1, 0, 0);
  RwKeyFrame out;
  KeyFrame::Add(&out, &qz, &qz);
  EXPECT_NEAR(out.qw, 0.0f, 1e-6f);
  EXPECT_NEAR(out.qz, 1.0f, 1e-6f);
  // 1 + 1: the second translation is not turned by the first rotation, which would have left x at
  // 1.
  EXPECT_FLOAT_EQ(out.tx, 2.0f);
  const RwKeyFrame qx = MakeKey(kS, kS, 0, 0), qy = MakeKey(kS, 0, kS, 0);
  KeyFrame::Add(&out, &qx, &qy);
  EXPECT_NEAR(out.qw, 0.5f, 1e-6f);
  EXPECT_NEAR(out.qx, 0.5f, 1e-6f);
  EXPECT_NEAR(out.qy, 0.5f, 1e-6f);
  // The sign fixes the order of the product: y before x would give -0.5 here.
  EXPECT_NEAR(out.qz, 0.5f, 1e-6f);
}

}  // namespace

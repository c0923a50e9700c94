#include "render/objects/rw_objects.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

class RwObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    frames_ = RwTransformFrame::LiveCount();
    atomics_ = RwAtomic::LiveCount();
    clumps_ = RwClumpModel::LiveCount();
    textures_ = RwTexture::LiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    EXPECT_EQ(RwAtomic::LiveCount(), atomics_);
    EXPECT_EQ(RwClumpModel::LiveCount(), clumps_);
    EXPECT_EQ(RwTexture::LiveCount(), textures_);
    plat::SetLogMuted(false);
  }
  int32_t frames_ = 0, atomics_ = 0, clumps_ = 0, textures_ = 0;
};

TEST_F(RwObjectsTest, ClumpCloneIsDeepAndIndependent) {
  RwClumpModel* clump = RwClumpModel::Create("root");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame* hand = RwTransformFrame::Create("hand");
  RwTransformFrame::AddChild(clump->frame, arm);
  RwTransformFrame::AddChild(arm, hand);
  arm->hierarchyId = 4;
  hand->skin = new RwSkin{7};
  RwAtomic* a = RwClumpModel::CreateAtomic(clump, hand);
  a->flags = 2;
  a->skin = hand->skin;
  clump->hasSkin = 1;

  RwClumpModel* copy = RwClumpModel::Clone(clump);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(RwClumpModel::LiveCount(), clumps_ + 2);
  EXPECT_EQ(RwTransformFrame::LiveCount(), frames_ + 6);
  ASSERT_EQ(copy->atomics.size(), 1u);
  RwAtomic* b = copy->atomics[0];
  RwTransformFrame* copyArm = copy->frame->children.at(0);
  RwTransformFrame* copyHand = copyArm->children.at(0);
  EXPECT_EQ(copyArm->hierarchyId, 4);
  EXPECT_EQ(copyHand->nameKey, ComputeNameHash("HAND"));
  EXPECT_EQ(b->frame, copyHand);
  EXPECT_EQ(b->clump, copy);
  EXPECT_EQ(b->flags, 2u);
  EXPECT_EQ(b->skin, copyHand->skin);
  EXPECT_NE(copyHand->skin, hand->skin);
  EXPECT_EQ(RwClumpModel::FindSkin(copy), copyHand->skin);
  // Changing the copy leaves the original alone.
  RwTransformFrame::Scale(copyArm, 2.0f, 2.0f, 2.0f);
  EXPECT_EQ(arm->transform.rotation[0][0], 1.0f);
  RwClumpModel::Destroy(copy);
  RwClumpModel::Destroy(clump);
}

TEST_F(RwObjectsTest, AtomicsMoveBetweenClumpsAndDieOnce) {
  RwClumpModel* clump = RwClumpModel::Create();
  RwAtomic* loose = RwAtomic::Create("wheel");
  RwAtomic* copy = RwAtomic::Clone(loose);
  EXPECT_NE(copy->frame, loose->frame);
  RwClumpModel::AddAtomic(clump, loose);
  EXPECT_EQ(loose->clump, clump);
  RwAtomic::Destroy(loose);  // leaves the clump first
  EXPECT_TRUE(clump->atomics.empty());
  RwClumpModel::AddAtomic(clump, copy);
  RwClumpModel::Destroy(clump);  // takes the added atomic and its own frame with it
}

TEST_F(RwObjectsTest, DetachedFrameKeepsItsSubtree) {
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame* a = RwTransformFrame::Create("a");
  RwTransformFrame* b = RwTransformFrame::Create("b");
  RwTransformFrame::AddChild(root, a);
  RwTransformFrame::AddChild(a, b);
  RwTransformFrame::Detach(a);
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(b->parent, a);
  RwTransformFrame::Destroy(root);
  RwTransformFrame::Destroy(a);
}

// A chain root > arm > hand, each one unit up from its parent, the root
// turned a quarter about z and at (5, 0, 0).
struct FrameChain {
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame* hand = RwTransformFrame::Create("hand");
  FrameChain() {
    RwTransformFrame::AddChild(root, arm);
    RwTransformFrame::AddChild(arm, hand);
    root->transform.rotation[0][0] = root->transform.rotation[1][1] = 0.0f;
    root->transform.rotation[0][1] = -1.0f;
    root->transform.rotation[1][0] = 1.0f;
    root->transform.translation = CVector(5, 0, 0);
    arm->transform.translation = CVector(1, 0, 0);
    hand->transform.translation = CVector(1, 0, 0);
  }
  ~FrameChain() { RwTransformFrame::Destroy(root); }
};

TEST_F(RwObjectsTest, MarkedFramesPutTheirRootOnTheUpdateListOnce) {
  RwTransformFrame::UpdateDirtyFrames();
  {
    FrameChain c;
    // New frames are listed through their root alone.
    EXPECT_EQ(RwTransformFrame::UpdateListCount(), 1);
    EXPECT_TRUE(c.root->onUpdateList);
    EXPECT_FALSE(c.arm->onUpdateList);
    EXPECT_TRUE(RwTransformFrame::IsDirty(c.hand));
    RwTransformFrame::UpdateDirtyFrames();
    EXPECT_EQ(RwTransformFrame::UpdateListCount(), 0);
    EXPECT_FALSE(RwTransformFrame::IsDirty(c.hand));
    // The hand's world: (5, 0, 0) + the quarter turn of (2, 0, 0).
    EXPECT_FLOAT_EQ(c.hand->world.translation.x, 5.0f);
    EXPECT_FLOAT_EQ(c.hand->world.translation.y, 2.0f);
    RwTransformFrame::MarkDirty(c.hand);
    RwTransformFrame::MarkDirty(c.arm);
    EXPECT_EQ(RwTransformFrame::UpdateListCount(), 1);
    EXPECT_EQ(RwTransformFrame::GetRoot(c.hand), c.root);
    // Reading a world transform brings its listed tree up to date.
    c.arm->transform.translation = CVector(3, 0, 0);
    EXPECT_FLOAT_EQ(RwTransformFrame::GetWorldTransform(c.hand).translation.y, 4.0f);
    EXPECT_EQ(RwTransformFrame::UpdateListCount(), 0);
    // A destroyed root leaves the list.
    RwTransformFrame::MarkDirty(c.arm);
  }
  EXPECT_EQ(RwTransformFrame::UpdateListCount(), 0);
}

TEST_F(RwObjectsTest, ASuppliedWorldTransformStandsUntilTheFrameIsMarked) {
  FrameChain c;
  RwTransformFrame::UpdateDirtyFrames();
  c.arm->world.translation = CVector(9, 9, 9);
  c.arm->worldSupplied = 1;
  RwTransformFrame::AddToUpdateList(c.arm);
  EXPECT_FALSE(RwTransformFrame::IsDirty(c.hand));
  RwTransformFrame::UpdateDirtyFrames();
  // Kept, and the hand below it follows it (the arm's world still turned a
  // quarter from the last update).
  EXPECT_EQ(c.arm->world.translation.x, 9.0f);
  EXPECT_FLOAT_EQ(c.hand->world.translation.x, 9.0f);
  EXPECT_FLOAT_EQ(c.hand->world.translation.y, 10.0f);
  RwTransformFrame::MarkDirty(c.arm);
  EXPECT_FALSE(c.arm->worldSupplied);
  RwTransformFrame::UpdateDirtyFrames();
  EXPECT_FLOAT_EQ(c.arm->world.translation.y, 1.0f);
}

TEST_F(RwObjectsTest, MovingATreeMovesItsListing) {
  RwTransformFrame::UpdateDirtyFrames();
  RwTransformFrame* other = RwTransformFrame::Create("other");
  RwTransformFrame* loose = RwTransformFrame::Create("loose");
  EXPECT_EQ(RwTransformFrame::UpdateListCount(), 2);
  // Hung below another root: that root is listed instead.
  RwTransformFrame::AddChild(other, loose);
  EXPECT_EQ(RwTransformFrame::UpdateListCount(), 1);
  EXPECT_TRUE(other->onUpdateList);
  EXPECT_FALSE(loose->onUpdateList);
  RwTransformFrame::UpdateDirtyFrames();
  // Taken out again: its world is its own now.
  RwTransformFrame::Detach(loose);
  EXPECT_TRUE(loose->onUpdateList);
  RwTransformFrame::Destroy(loose);
  RwTransformFrame::Destroy(other);
  EXPECT_EQ(RwTransformFrame::UpdateListCount(), 0);
}

TEST_F(RwObjectsTest, TextureLivesUntilItsLastReference) {
  RwTexture* texture = RwTexture::Create("corona");
  RwTexture::AddRef(texture);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_ + 1);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_);
}

}  // namespace

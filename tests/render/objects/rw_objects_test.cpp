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

TEST_F(RwObjectsTest, TextureLivesUntilItsLastReference) {
  RwTexture* texture = RwTexture::Create("corona");
  RwTexture::AddRef(texture);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_ + 1);
  RwTexture::Destroy(texture);
  EXPECT_EQ(RwTexture::LiveCount(), textures_);
}

}  // namespace

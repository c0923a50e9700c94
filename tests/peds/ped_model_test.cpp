#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

RwTransformFrame* Child(RwTransformFrame* parent, const char* name) {
  RwTransformFrame* f = RwTransformFrame::Create(name);
  RwTransformFrame::AddChild(parent, f);
  return f;
}

class PedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetButesTree();
  }
  void TearDown() override { CPools::ShutDown(); }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
};

// The limbs are found by their exact names anywhere below the skeleton's
// root, depth first from each frame's first (newest) child, the first of a
// name kept; only the arms are marked.
TEST_F(PedModelTest, LimbNodesAreFoundByNameBelowTheSkeletonRoot) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  RwTransformFrame* root = RwTransformFrame::Create("demo_ped");
  RwTransformFrame* hips = Child(Child(root, "Base"), "Root");
  RwTransformFrame* right = Child(hips, "RightLeg");
  RwTransformFrame* left = Child(hips, "LeftLeg");
  RwTransformFrame* spine = Child(hips, "Spine");
  RwTransformFrame* rightArm = Child(spine, "Right");
  RwTransformFrame* leftArm = Child(spine, "LeftArm");
  Child(spine, "rightleg");    // names match exactly
  Child(rightArm, "LeftArm");  // reached after the spine's own
  ped->animInstance.frame = root;
  ped->FindLimbNodes();
  EXPECT_EQ(ped->limbNodes[CPed::kLimbRightLeg], right);
  EXPECT_EQ(ped->limbNodes[CPed::kLimbLeftLeg], left);
  EXPECT_EQ(ped->limbNodes[CPed::kLimbRightArm], rightArm);
  EXPECT_EQ(ped->limbNodes[CPed::kLimbLeftArm], leftArm);
  EXPECT_EQ(rightArm->flags & 4u, 4u);
  EXPECT_EQ(leftArm->flags & 4u, 4u);
  EXPECT_EQ(right->flags & 4u, 0u);

  // Without a skeleton nothing is found, and what was found is forgotten.
  ped->animInstance.frame = nullptr;
  ped->FindLimbNodes();
  for (RwTransformFrame* limb : ped->limbNodes) EXPECT_EQ(limb, nullptr);
  RwTransformFrame::DestroyHierarchy(root);
  delete ped;
}

// A ped given no model keeps none, is alive, stands on level ground and
// takes the default body parts; without a posed skeleton it has no joints.
TEST_F(PedModelTest, NoModelLeavesThePedUnposedOnTheDefaultParts) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->isDead = 1;
  ped->lastGroundNormal = CVector(0.0f, 1.0f, 0.0f);
  ped->bodyPartBones[0] = 99;
  ped->SetModelIndex(-1, true);
  EXPECT_EQ(ped->modelIndex, -1);
  EXPECT_EQ(ped->isDead, 0);
  EXPECT_FLOAT_EQ(ped->lastGroundNormal.z, 1.0f);
  EXPECT_EQ(ped->bodyPartBones[0], 2);
  EXPECT_EQ(ped->BoneCount(), 0);
  CVector at;
  EXPECT_FALSE(ped->BonePosition(0, at));
  delete ped;
}

}  // namespace

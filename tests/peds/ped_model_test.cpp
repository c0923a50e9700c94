#include <gtest/gtest.h>

#include <memory>

#include "acttree/nodes/butes_tree.h"
#include "anim/am_hierarchy.h"
#include "anim/anim_provider.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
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

struct ResetLog : AIService {
  int32_t resets = 0;
  void ResetAIState(CPed*) override { ++resets; }
};

// A reset ped keeps its model but starts afresh: out of its vehicle, still,
// mortal, without statistics, requests, group or punishment, its AI state
// reset and a new frame random number in [0, 1].
TEST_F(PedModelTest, ResetClearsTheStateARespawnStartsFrom) {
  ResetLog log;
  ScopedService<AIService> ai{&log};
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  CPed* car = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ASSERT_NE(car, nullptr);
  ped->vehicle = car;
  ped->seatIndex = 1;
  ped->seated = 1;
  ped->facts.Heading = 1.5f;
  ped->moveSpeed = CVector(1.0f, 2.0f, 3.0f);
  ped->ownVelocity = CVector(1.0f, 0.0f, 0.0f);
  ped->actionTimerEnd = 9.0f;
  ped->immortal = 1;
  ped->stats[0] = 5;
  ped->stats[kPedStatCount - 1] = 7;
  ped->Requests()->IntentionSpeed = 2.0f;
  ped->socialGroup = 3;
  ped->punishmentPoints = 40;
  ped->minorOffenceCount = 2;
  ped->punishmentDecayTime = 1234;
  ped->frameRandom = -1.0f;
  ped->Reset();
  EXPECT_EQ(log.resets, 1);
  EXPECT_EQ(ped->vehicle, nullptr);
  EXPECT_EQ(ped->seatIndex, -1);
  EXPECT_EQ(ped->seated, 0);
  EXPECT_EQ(ped->facts.Heading, 0.0f);
  EXPECT_EQ(ped->moveSpeed.z, 0.0f);
  EXPECT_EQ(ped->ownVelocity.x, 0.0f);
  EXPECT_EQ(ped->actionTimerEnd, 0.0f);
  EXPECT_EQ(ped->immortal, 0);
  EXPECT_EQ(ped->stats[0], 0);
  EXPECT_EQ(ped->stats[kPedStatCount - 1], 0);
  EXPECT_EQ(ped->Requests()->IntentionSpeed, 0.0f);
  EXPECT_EQ(ped->socialGroup, -1);
  EXPECT_EQ(ped->punishmentPoints, 0);
  EXPECT_EQ(ped->minorOffenceCount, 0);
  EXPECT_EQ(ped->punishmentDecayTime, 0u);
  EXPECT_GE(ped->frameRandom, 0.0f);
  EXPECT_LE(ped->frameRandom, 1.0f);
  delete car;
  delete ped;
}

// The peds service answers a joint of the posed skeleton in the world (about
// the ped's feet, through its matrix); nothing unposed or out of range.
TEST_F(PedModelTest, TheServiceGivesAPosedJointInTheWorld) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  PedProvider peds;
  CVector at;
  EXPECT_FALSE(peds.PedJointPosition(ped, 0, &at)) << "unposed";
  EXPECT_FALSE(peds.PedJointPosition(nullptr, 0, &at));
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 2;
  pose->joints[1].m_Translate = NiPoint3(0.0f, 0.0f, 1.5f);
  ped->animInstance.poseHierarchy = pose.get();
  ped->animInstance.flags |= kRenObjRegistered;
  ped->SetPositionXYZ(10.0f, 20.0f, 1.0f);
  ASSERT_TRUE(peds.PedJointPosition(ped, 1, &at));
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 20.0f);
  EXPECT_FLOAT_EQ(at.z, 2.5f);
  EXPECT_FALSE(peds.PedJointPosition(ped, 2, &at));
  EXPECT_FALSE(peds.PedJointPosition(ped, -1, &at));
  // The animation service's bones, which the pose collision model reads, are the same joints.
  ScopedService<PedService> pedGuard{&peds};
  AnimationProvider anim;
  EXPECT_EQ(anim.PedBoneCount(ped), 2);
  EXPECT_EQ(anim.PedBoneCount(nullptr), 0);
  CVector bone(7.0f, 7.0f, 7.0f);
  anim.PedBonePosition(ped, 1, bone);
  EXPECT_FLOAT_EQ(bone.x, 10.0f);
  EXPECT_FLOAT_EQ(bone.z, 2.5f);
  bone = CVector(7.0f, 7.0f, 7.0f);
  for (int32_t outside : {2, -1}) anim.PedBonePosition(ped, outside, bone);
  EXPECT_FLOAT_EQ(bone.x, 7.0f) << "left as it was";
  ped->animInstance.flags &= ~kRenObjRegistered;
  ped->animInstance.poseHierarchy = nullptr;
  delete ped;
}

// The eyes are the posed "Head" joint in the world; a ped without a posed
// skeleton, or with one that has no head, looks from its position.
TEST_F(PedModelTest, TheEyesAreTheHeadJoint) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  PedProvider peds;
  ped->SetPositionXYZ(10.0f, 20.0f, 1.0f);
  CVector at;
  ASSERT_TRUE(peds.EyePosition(ped, &at));
  EXPECT_FLOAT_EQ(at.z, 1.0f) << "no skeleton";
  EXPECT_FALSE(peds.EyePosition(nullptr, &at));

  AM_Hierarchy hierarchy;
  hierarchy.jointCount = 3;
  hierarchy.jointSockets = new AM_Socket[3];
  const char* names[3] = {"Root", "Spine", "Head"};
  for (int32_t j = 0; j < 3; ++j)
    hierarchy.jointSockets[j] = AM_Socket(ComputeNameHash(names[j]), j);
  AM_Model model;
  model.hierarchy = &hierarchy;
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 3;
  pose->joints[1].m_Translate = NiPoint3(0.0f, 0.0f, 1.0f);
  pose->joints[2].m_Translate = NiPoint3(0.0f, 0.1f, 1.6f);
  ped->animInstance.model = &model;
  ped->animInstance.poseHierarchy = pose.get();
  ped->animInstance.flags |= kRenObjRegistered;
  ped->SetHeading(3.14159265f);  // turned round: the head's offset ahead points to -y
  ASSERT_TRUE(peds.EyePosition(ped, &at));
  EXPECT_NEAR(at.x, 10.0f, 1e-5f);
  EXPECT_NEAR(at.y, 19.9f, 1e-5f);
  EXPECT_NEAR(at.z, 2.6f, 1e-5f);

  // A new model looks the head up again: this one has none.
  hierarchy.jointSockets[2] = AM_Socket(ComputeNameHash("Neck"), 2);
  ped->headJoint = -2;
  ASSERT_TRUE(peds.EyePosition(ped, &at));
  EXPECT_NEAR(at.z, 1.0f, 1e-5f);
  ped->animInstance.flags &= ~kRenObjRegistered;
  ped->animInstance.poseHierarchy = nullptr;
  ped->animInstance.model = nullptr;
  delete ped;
}

}  // namespace

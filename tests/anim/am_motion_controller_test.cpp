/*
 * Adds counting drivers to a MotionController and checks which group a target selects, which
 * groups run in a frame, and what removal leaves behind. A frame is Reset followed by Process, and
 * Reset is where the ped's motionDriven flag gets its value. Two further tests cover
 * JointConstraint, a driver that takes its position from a control model's pose and can scale the
 * height to the ped.
 */
#include "anim/am_motion_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "anim/am_manager.h"
#include "anim/am_ped_motion.h"
#include "app/core/name_hash.h"
#include "tests/anim/ped_motion_fixture.h"

namespace {

// A driver that counts its updates and is always ready.
class CountingDriver : public BlendDriverBasic {
 public:
  void Update(float dt) override {
    ++updates;
    BlendDriverBasic::Update(dt);
  }
  void SetReady(bool) override { BlendDriverBasic::SetReady(true); }
  int updates = 0;
};

struct ControllerFixture : PedMotionFixture {
  // The extra reference lives in owned until the fixture is destroyed, so a test can still read
  // updates after the controller has let go of the driver.
  CountingDriver* Driver() {
    auto* d = new CountingDriver;
    d->AddRef();  // the test's own reference
    owned.emplace_back(d, [](CountingDriver* p) { p->Release(); });
    return d;
  }
  std::vector<std::unique_ptr<CountingDriver, void (*)(CountingDriver*)>> owned;
};

TEST_F(ControllerFixture, TargetsPickTheirGroup) {
  struct Case {
    int target;
    BlendDriverGroup* group;
  } cases[] = {{-1, &c->groupA}, {0, &c->groupB},  {5, &c->groupC},
               {1, &c->groupC},  {30, &c->groupD}, {22, &c->groupE}};
  for (const Case& k : cases) {
    // A new driver for each row, so a match can only come from this row's AddDriver.
    CountingDriver* d = Driver();
    c->AddDriver(d, k.target);
    bool found = false;
    for (int i = 0; i < BlendDriverGroup::kSlots; ++i) found = found || k.group->Driver(i) == d;
    EXPECT_TRUE(found) << "target " << k.target;
  }
}

TEST_F(ControllerFixture, Joint1OverridesTheRootGroups) {
  CountingDriver* root = Driver();
  CountingDriver* follow = Driver();
  CountingDriver* joint = Driver();
  c->AddDriver(root, MotionController::kTargetRoot);
  c->AddDriver(follow, MotionController::kTargetFollowRoot);
  c->AddDriver(joint, 1);
  // Two frames show that the override holds and does not lapse after the first Reset.
  for (int frame = 0; frame < 2; ++frame) {
    c->Reset();
    EXPECT_TRUE(ped.motionDriven);
    c->Process(0.02f);
  }
  EXPECT_EQ(root->updates, 0);    // group A never ran
  EXPECT_EQ(follow->updates, 0);  // and B was emptied
  EXPECT_FALSE(GroupHoldsDriver(c->groupB));
  EXPECT_EQ(joint->updates, 2);
  c->RemoveDriver(joint);
  c->Reset();
  EXPECT_FALSE(ped.motionDriven);
  c->Process(0.02f);
  // With joint 1 gone, group A runs again in the same frame, bringing the root driver from 0
  // updates to 1.
  EXPECT_EQ(root->updates, 1);
}

TEST_F(ControllerFixture, RemoveAllKeepsTheFloorGroup) {
  CountingDriver* floor = Driver();
  c->AddDriver(floor, MotionController::kTargetRoot);
  for (int t : {0, 3, 30, 22}) c->AddDriver(Driver(), t);
  c->RemoveAll();
  EXPECT_TRUE(GroupHoldsDriver(c->groupA));
  for (BlendDriverGroup* g :
       {static_cast<BlendDriverGroup*>(&c->groupB), static_cast<BlendDriverGroup*>(&c->groupC),
        static_cast<BlendDriverGroup*>(&c->groupD), static_cast<BlendDriverGroup*>(&c->groupE)})
    EXPECT_FALSE(GroupHoldsDriver(*g));
  c->RemoveDriver(floor);  // not from group A either
  EXPECT_TRUE(GroupHoldsDriver(c->groupA));
}

TEST_F(ControllerFixture, ThePoolHolds24Controllers) {
  // The loop ends because new yields null once the pool is used up: 24 slots less the fixture's
  // one leaves 23.
  std::vector<MotionController*> made;
  while (MotionController* m = new MotionController) made.push_back(m);
  EXPECT_EQ(made.size(), 23u);  // the fixture holds one
  for (MotionController* m : made) delete m;
}

TEST_F(ControllerFixture, AConstraintWithoutTheControlModelContributesNothing) {
  auto* j = new JointConstraint;
  ASSERT_NE(j, nullptr);
  j->AddRef();
  EXPECT_EQ(j->ControlInstance(), nullptr);
  // The state is switched on first, so the zero weight must come from the missing control model.
  j->SetState(kBlendOn);
  j->Update(0.02f);
  EXPECT_EQ(j->GetWeight(), 0.0f);
  EXPECT_TRUE(j->IsA(JointConstraint::GetTypeId()));
  EXPECT_TRUE(j->IsA(BlendDriverBasic::GetTypeId()));
  j->Release();
}

TEST_F(ControllerFixture, AConstraintProposesTheControlJointScaledToThePed) {
  // The control model has to be in place before the constraint is created, since its control
  // instance is expected straight afterwards.
  AM_Hierarchy* ch = AM_Manager::TakeHierarchy();
  ch->jointCount = 2;
  AM_Model* control = AM_Manager::TakeModel();
  control->nameKey = ComputeNameHash("MODELS\\MOT_CTRL");
  control->stateFlags = kModelLoaded;
  control->hierarchy = ch;
  auto* j = new JointConstraint;
  ASSERT_NE(j, nullptr);
  j->AddRef();
  ASSERT_NE(j->ControlInstance(), nullptr);
  NiTransform* joints = j->ControlInstance()->poseHierarchy->joints;
  joints[0].m_Translate = NiPoint3(0, 0, 1);
  joints[1].m_Translate = NiPoint3(0.5f, 0, 3);
  EXPECT_EQ(j->GetPosition().x, 0.5f);
  // The ped's root stands 1 high where the animation's group records 2:
  // the joint's height above the control root is halved.
  h->animations = new AM_Animation[1]();
  h->animationCount = 1;
  h->animations[0].hierarchy = h;
  h->groups = new AM_AnimGroup[1]();
  h->groupCount = 1;
  h->groups[0].referenceLength = 2.0f;
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 0, 0, 0x2, 1.0f, 0.0f), 0);
  r.poseHierarchy->joints[1].m_Translate = NiPoint3(0, 0, 1);
  // Set before the driver becomes ready, because SetReady is the step that applies the scaling.
  j->scaleHeight = true;
  c->AddDriver(j, 1);
  EXPECT_FLOAT_EQ(j->HeightRatio(), 0.5f);
  j->SetReady(true);
  EXPECT_FLOAT_EQ(j->GetPosition().z, 2.0f);
  // The joint at 3 is 2 above the control root at 1; halved, that gives 1 + 1 = 2. Scaling again
  // would give 1.5.
  j->SetReady(true);  // already ready: no second scaling
  EXPECT_FLOAT_EQ(j->GetPosition().z, 2.0f);
  c->RemoveDriver(j);
  j->Release();
}

}  // namespace

// The tables the peds fill for the world, the story and the audio.
#include <gtest/gtest.h>

#include <vector>

#include "anim/am_floor_reach.h"
#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"
#include "world/region/world_provider.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"

namespace {

// Checks what the ped service answers to other systems, and how a ped takes and returns its motion
// drivers. The fixture installs a PedProvider as the service and opens the entity pools. Tests
// create peds through Make, change their fields directly and read the outcome through svc::Peds()
// or from the ped itself. The interim player is a global switch that tests turn on when they need
// it, and teardown turns it off again so that no player leaks into the next test.
class PedHooksTest : public ::testing::Test {
 protected:
  ScopedProvider<PedService, PedProvider> pedService_;
  void SetUp() override { CPools::Initialise(); }
  // The peds must be deleted while the pools are still up, so ShutDown comes last.
  void TearDown() override {
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    CPools::ShutDown();
  }
  // The fixture owns what this returns. A null result is not recorded, so callers assert on it
  // before use.
  CPed* Make() {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) made.push_back(p);
    return p;
  }
  std::vector<CPed*> made;
};

TEST_F(PedHooksTest, TheWorldFindsThePlayerOnlyWhenOneExists) {
  ASSERT_TRUE(ServiceSlot<PedService>::HasProvider());
  EXPECT_EQ(svc::Peds().PlayerPedEntity(), nullptr);
  SetInterimPlayerExists(true);
  EXPECT_EQ(svc::Peds().PlayerPedEntity(), static_cast<CEntity*>(FindPlayerPed()));
  EXPECT_NE(svc::Peds().PlayerPedEntity(), nullptr);
}

TEST_F(PedHooksTest, HeldPedsStandStillAndGetTheirGravityBack) {
  CPed* falling = Make();
  CPed* floating = Make();
  ASSERT_TRUE(falling && floating);
  // This ped has no gravity before the hold, so the release must restore each ped's own saved bit;
  // setting the bit on every ped would fail the last gravity check.
  floating->physFlagsA = static_cast<uint8_t>(floating->physFlagsA & ~kPhysAGravity);
  falling->SetMoveSpeed(CVector{1.0f, 0.0f, -2.0f});
  PedService& h = svc::Peds();
  h.HoldPedsForLoading(true);
  h.HoldPedsForLoading(true);  // a second hold keeps what the first saved
  EXPECT_EQ(falling->physFlagsA & kPhysAGravity, 0);
  EXPECT_FLOAT_EQ(falling->moveSpeed.Magnitude(), 0.0f);
  // A fall height noted during the hold must not survive it: the release replaces 40 with 9999.
  falling->fallStartPosition = CVector(0.0f, 0.0f, 40.0f);
  h.HoldPedsForLoading(false);
  EXPECT_NE(falling->physFlagsA & kPhysAGravity, 0);
  EXPECT_FLOAT_EQ(falling->fallStartPosition.z, 9999.0f) << "the hold is no fall";
  EXPECT_EQ(floating->physFlagsA & kPhysAGravity, 0);
  EXPECT_EQ(falling->heldForLoading, 0);
}

TEST_F(PedHooksTest, PersistentEntitiesAskThePlayersPosition) {
  // Seeded with 5 so that reading back 2 proves the service wrote the position.
  CVector at{5.0f, 5.0f, 5.0f};
  EXPECT_FALSE(svc::Peds().PlayerPosition(at));
  SetInterimPlayerExists(true);
  FindPlayerPed()->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(svc::Peds().PlayerPosition(at));
  EXPECT_FLOAT_EQ(at.y, 2.0f);
}

// Placing the player raises it by this: how far its collision box reaches
// below its origin.
TEST_F(PedHooksTest, ThePlayersDepthBelowItsOriginIsItsCollisionBoxsReachDown) {
  EXPECT_FLOAT_EQ(svc::Peds().PlayerDepthBelowOrigin(), 0.0f) << "no player";
  ScopedProvider<WorldService, WorldProvider> world;
  CModelInfo::Initialise();
  constexpr int32_t kModel = 11301;
  auto* box = new CColModel;
  // The depth is the box's lowest z with its sign turned: -(-0.95) = 0.95. The top at 0.9 plays no
  // part.
  box->SetBoundingBox(CVector(-0.3f, -0.3f, -0.95f), CVector(0.3f, 0.3f, 0.9f));
  CModelInfo::AddSimpleModel(kModel, "deep_ped")->SetColModel(box, true);
  SetInterimPlayerExists(true);
  EXPECT_FLOAT_EQ(svc::Peds().PlayerDepthBelowOrigin(), 0.0f) << "a player with no model";
  FindPlayerPed()->SetModelIndexNoCreate(kModel);
  EXPECT_FLOAT_EQ(svc::Peds().PlayerDepthBelowOrigin(), 0.95f);
  // The player still carries kModel, so it goes before the model table is shut down.
  SetInterimPlayerExists(false);
  CModelInfo::ShutDown();
}

TEST_F(PedHooksTest, GiftsReadTheModelAndFootstepsTheWater) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(svc::Peds().PedModelIndex(p), -1);
  EXPECT_FALSE(svc::Peds().IsFemale(p));
  int32_t special = -1, material = -1;
  EXPECT_FALSE(svc::Peds().FootstepSurface(p, &special, &material));
  // Water alone turns the answer from no surface to special surface 1.
  p->inWater = 1;
  ASSERT_TRUE(svc::Peds().FootstepSurface(p, &special, &material));
  EXPECT_EQ(special, 1);
}

}  // namespace

namespace {

class PedMotionTest : public PedHooksTest {};

TEST_F(PedMotionTest, APedHoldsItsDriversAndGivesThemBack) {
  using FloorPool = AM_FixedPool<FloorMotionDriver, 24>;
  using ReachPool = AM_FixedPool<ReachDriver, 48>;
  using GroupPool = AM_FixedPool<MotionController, 24>;
  // Free counts are compared with this baseline, not with the pool sizes, so drivers held
  // elsewhere don't upset the test.
  const int32_t floors = FloorPool::FreeCount(), reaches = ReachPool::FreeCount(),
                groups = GroupPool::FreeCount();
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->floorDriver, nullptr);
  EXPECT_EQ(p->floorDriver->RefCount(), 1);
  EXPECT_EQ(p->reachDriver1->RefCount(), 1);
  EXPECT_EQ(p->motion.floorDriver, p->floorDriver);
  EXPECT_EQ(p->motion.reach[1], p->reachDriver2);
  EXPECT_EQ(p->motion.controller, p->blendGroup);
  EXPECT_EQ(p->animModel, &p->animInstance);
  EXPECT_EQ(p->motion.entity, static_cast<CPhysical*>(p));
  EXPECT_EQ(FloorPool::FreeCount(), floors - 1);
  EXPECT_EQ(ReachPool::FreeCount(), reaches - 2);
  // Emptied first, or TearDown would delete the same ped a second time.
  made.clear();
  delete p;
  EXPECT_EQ(FloorPool::FreeCount(), floors);
  EXPECT_EQ(ReachPool::FreeCount(), reaches);
  EXPECT_EQ(GroupPool::FreeCount(), groups);
}

TEST_F(PedMotionTest, TheMotionSystemReadsTheStatisticsAndLatchesFootsteps) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  p->SetStat(20, 75);
  PedService& h = svc::Peds();
  EXPECT_EQ(h.MotionStat(&p->motion, 20), 75);
  PedLocomotionEvents& f = p->trees->footsteps;
  f.leftTimer = f.rightTimer = 1.0f;
  h.LatchFootstep(&p->motion, true);
  EXPECT_EQ(f.leftLatch, 1);
  // The flag picks the foot, true for left and false for right, and the other latch stays
  // untouched.
  EXPECT_EQ(f.rightLatch, 0);
  h.LatchFootstep(&p->motion, false);
  EXPECT_EQ(f.rightLatch, 1);
}

TEST_F(PedMotionTest, WithoutAnAnimatedModelNothingIsDriven) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  // The floor state asks for a driver, but with no pose to drive the group must stay empty.
  p->motion.floor = true;
  p->ProcessMotion();
  EXPECT_EQ(p->jointDriversActive, 0);
  EXPECT_FALSE(GroupHoldsDriver(p->blendGroup->groupA));
}

}  // namespace

namespace {

TEST_F(PedMotionTest, OnTheFloorTheFloorDriverDrivesThePose) {
  // Animation state is global, so it is reset on the way in and out.
  ResetAnimationState();
  AM_Manager::Initialise();
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  // The smallest skeleton this test needs: two joints and one value-initialised weight set.
  h->jointCount = 2;
  h->weightSets = new AM_JointWeightSet[1]();
  h->weightSetCount = 1;
  AM_Model* model = AM_Manager::TakeModel();
  model->hierarchy = h;
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(AM_Manager::CreateRenObj(&p->animInstance, -1, model, false, false), 0);
  ASSERT_NE(p->animInstance.poseHierarchy, nullptr);
  p->motion.floor = true;
  p->ProcessMotion();
  EXPECT_EQ(p->jointDriversActive, 1);
  p->motion.floor = false;
  p->motion.floorSnap = true;
  p->ProcessMotion();
  // The instance is a member of the ped, so it is released here, before the reset and before
  // TearDown deletes the ped.
  AM_Manager::ReleaseRenObj(&p->animInstance, false);
  ResetAnimationState();
}

}  // namespace

/*
 * Tests the steps of a physical body mostly one call at a time: drag, gravity, moving, coming to
 * rest, impulses, the list of touched entities and its place in the world's lists. A typical test
 * makes an object of model 20, a sphere of radius 1, sets its fields directly, calls a step and
 * compares with a value that can be worked out by hand. Gravity asks the world service for ground,
 * so tests that expect a fall install GroundedWorld first. Sector and moving lists draw on pools
 * of limited size, and their tests compare pool usage before and after.
 */
#include "world/entities/physical.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/quaternion.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "world/entities/ptr_node.h"

namespace {

class PhysicalTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(20, 1.0f);
  }
};

// Ground under every probe.
struct GroundedWorld : TestColWorld {
  // Answers yes for any position, both in `hit` and in the return value. Under the plain test
  // world the probe finds nothing and ApplyGravity stops the body.
  bool ProbeGround(const CVector&, float, bool& hit) override {
    hit = true;
    return true;
  }
};

// One row of the drag table. The speed is given as its square because the formula for low
// resistance works on the square; the two factors are what one call must multiply move and turn
// speed by.
struct AirCase {
  float resistance;
  float moveSqr;
  float timeStep;
  float moveFactor;
  float turnFactor;
};

class AirResistanceTest : public PhysicalTest, public ::testing::WithParamInterface<AirCase> {};

TEST_P(AirResistanceTest, Factors) {
  const AirCase& c = GetParam();
  CFrameTimer::m_timeStep = c.timeStep;
  CObject* o = MakeObject(20, CVector());
  o->airResistance = c.resistance;
  // The row holds the square, so its root goes on one axis. Turn speed starts at 1 and afterwards
  // equals its factor.
  o->moveSpeed = CVector(std::sqrt(c.moveSqr), 0.0f, 0.0f);
  o->turnSpeed = CVector(0.0f, 0.0f, 1.0f);
  const float before = o->moveSpeed.x;
  o->ApplyAirResistance();
  EXPECT_NEAR(o->moveSpeed.x, before * c.moveFactor, 1e-5f);
  EXPECT_NEAR(o->turnSpeed.z, c.turnFactor, 1e-5f);
}

// Up to 0.1 the move factor is raised to the time step, so a step of 2 turns 1/2 into 1/4, while
// turn speed loses 1% whatever the step. Above 0.1 the resistance itself is raised to the step for
// both: 0.5 over a step of 2 gives 0.25.
INSTANTIATE_TEST_SUITE_P(
    Table, AirResistanceTest,
    ::testing::Values(
        // 0.1 exactly takes the speed-dependent formula: 1/(1 + 0.05 * 20) = 1/2.
        AirCase{0.1f, 20.0f, 1.0f, 0.5f, 0.99f}, AirCase{0.1f, 20.0f, 2.0f, 0.25f, 0.99f},
        // 0.1001 is raised to the time step, turn speed too.
        AirCase{0.1001f, 20.0f, 1.0f, 0.1001f, 0.1001f}, AirCase{0.5f, 1.0f, 2.0f, 0.25f, 0.25f},
        // None at all keeps the move speed; turn speed loses 1%.
        AirCase{0.0f, 9.0f, 1.0f, 1.0f, 0.99f}),
    CaseName());

TEST_F(PhysicalTest, TurnsStaticOnTheEleventhQuietFrame) {
  CObject* o = MakeObject(20, CVector(10.0f, 10.0f, 0.0f));
  ASSERT_NE(o->movingListNode, nullptr);
  // Ten quiet frames only count up. The eleventh finds the counter at 10 and sets the flag without
  // raising it further.
  for (int frame = 1; frame <= 10; ++frame) {
    o->ProcessControl();
    EXPECT_FALSE(o->GetFlag(kEfStatic)) << frame;
    EXPECT_EQ(o->restCounter, frame);
  }
  o->ProcessControl();
  EXPECT_TRUE(o->GetFlag(kEfStatic));
  EXPECT_EQ(o->restCounter, 10);
  // The world takes it off the moving list.
  CWorld::Process();
  EXPECT_EQ(o->movingListNode, nullptr);
}

TEST_F(PhysicalTest, APedWithItsRestFlagNeverRests) {
  // This ped is not handed to the world, so the test deletes it itself.
  auto* ped = new TestPed;
  ped->SetModelIndexNoCreate(20);
  ped->SetFlag(kEfPedNoRest, true);
  // Twenty frames are well past the eleven after which a quiet body turns static.
  for (int i = 0; i < 20; ++i) ped->ProcessControl();
  EXPECT_FALSE(ped->GetFlag(kEfStatic));
  EXPECT_EQ(ped->restCounter, 0);
  delete ped;
}

TEST_F(PhysicalTest, MovingSpeedKeepsItAwake) {
  CObject* o = MakeObject(20, CVector());
  // 0.01 is already too fast for a quiet frame, so the counter does not start.
  o->moveSpeed = CVector(0.01f, 0.0f, 0.0f);
  for (int i = 0; i < 20; ++i) o->ProcessControl();
  EXPECT_EQ(o->restCounter, 0);
  EXPECT_FALSE(o->GetFlag(kEfStatic));
}

TEST_F(PhysicalTest, FixedPhysicalKeepsItsPlace) {
  CObject* o = MakeObject(20, CVector(5.0f, 5.0f, 5.0f));
  // Gravity is switched on too, so the fixed flag has to win over it. Both speeds must be cleared
  // and not just ignored, or the body would shoot off once it is no longer fixed.
  o->physFlagsA = kPhysAGravity;
  o->physFlagsB |= kPhysBFixed;
  o->moveSpeed = CVector(1.0f, 1.0f, 1.0f);
  o->turnSpeed = CVector(0.0f, 0.0f, 1.0f);
  o->ApplyMoveSpeed();
  o->ApplyTurnSpeed();
  EXPECT_EQ(o->GetPosition().x, 5.0f);
  EXPECT_EQ(o->GetPosition().z, 5.0f);
  EXPECT_EQ(o->moveSpeed.MagnitudeSqr(), 0.0f);
  EXPECT_EQ(o->turnSpeed.MagnitudeSqr(), 0.0f);
}

TEST_F(PhysicalTest, GravityFreezesOverMissingGround) {
  CObject* o = MakeObject(20, CVector());
  o->physFlagsA = kPhysAGravity;
  o->moveSpeed = CVector(1.0f, 0.0f, 0.0f);
  // GroundedWorld is not installed yet, so the probe finds no ground and the whole move speed is
  // dropped, its sideways part included.
  o->ApplyGravity();
  EXPECT_EQ(o->moveSpeed.MagnitudeSqr(), 0.0f);
  GroundedWorld grounded;
  ScopedService<WorldService> world{&grounded};
  CFrameTimer::m_timeStep = 2.0f;
  o->ApplyGravity();
  // Gravity is 0.008 per unit of time, so a step of 2 adds -0.016 to the zero speed left by the
  // call above.
  EXPECT_FLOAT_EQ(o->moveSpeed.z, -0.016f);
}

TEST_F(PhysicalTest, MoveIntegratesWithHalfGravity) {
  GroundedWorld grounded;
  ScopedService<WorldService> world{&grounded};
  CObject* o = MakeObject(20, CVector());
  o->physFlagsA = kPhysAGravity;
  o->moveSpeed = CVector(1.0f, 2.0f, 0.0f);
  o->ApplyMoveSpeed();
  EXPECT_FLOAT_EQ(o->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(o->GetPosition().y, 2.0f);
  // Gravity first brings the speed to -0.008 over a step of 1; the position moves by that and by
  // half of 0.008 again, -0.012 in all.
  EXPECT_FLOAT_EQ(o->GetPosition().z, -0.008f - 0.004f);
}

TEST_F(PhysicalTest, StayingInTheSameSectorsAllocatesNothing) {
  CObject* o = MakeObject(20, CVector(0.0f, 10.0f, 0.0f));  // straddles x = 0: two sectors
  EXPECT_EQ(o->CountSectorNodes(), 2);
  // Counted while the object holds two sectors, so the later checks are offsets from that: four
  // sectors give +2 and none gives -2.
  const int32_t nodes = Used(CPools::GetPtrNodePool());
  const int32_t infos = Used(CPools::GetEntryInfoNodePool());
  // The sphere now spans x from -0.8 to 1.2, which still straddles 0 and covers the same two
  // sectors.
  o->SetPositionXYZ(0.2f, 11.0f, 0.0f);
  o->UpdateSectorLists();
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), nodes);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), infos);
  EXPECT_EQ(o->CountSectorNodes(), 2);
  // Crossing into one sector releases a record; back to two takes one.
  o->SetPositionXYZ(25.0f, 11.0f, 0.0f);
  o->UpdateSectorLists();
  EXPECT_EQ(o->CountSectorNodes(), 1);
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), nodes - 1);
  EXPECT_EQ(GetPtrNodeEntity(GetSector(18, 18)->lists[kSectorListObjects]), o);
  // Column 17 ends at x = 0. The sphere now spans 24 to 26, so nothing of it may be left in that
  // list.
  EXPECT_EQ(GetSector(17, 18)->lists[kSectorListObjects], nullptr);
  // The record kept moved lists and names its new sector.
  ASSERT_NE(o->sectorNodes, nullptr);
  EXPECT_EQ(o->sectorNodes->sector, GetSector(18, 18));
  o->SetPositionXYZ(49.5f, 49.5f, 0.0f);  // four sectors
  o->UpdateSectorLists();
  EXPECT_EQ(o->CountSectorNodes(), 4);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), infos + 2);
  o->SetPositionXYZ(5000.0f, 0.0f, 0.0f);  // off the grid
  o->UpdateSectorLists();
  // A body off the grid is in no sector list, and its records are back in the pool.
  EXPECT_EQ(o->CountSectorNodes(), 0);
  EXPECT_EQ(Used(CPools::GetEntryInfoNodePool()), infos - 2);
}

TEST_F(PhysicalTest, FullEntryInfoPoolLeavesTheSectorOut) {
  CPool* infos = CPools::GetEntryInfoNodePool();
  while (Used(infos) < infos->GetCapacity() - 1) infos->New();
  const int32_t nodes = Used(CPools::GetPtrNodePool());
  CObject* o = MakeObject(20, CVector(0.0f, 0.0f, 0.0f));  // four sectors, one record left
  EXPECT_EQ(o->CountSectorNodes(), 1);
  // Three of the four sectors get no record, and they must not take a node either: without a
  // record the body could not find that node again to unlink it.
  EXPECT_EQ(Used(CPools::GetPtrNodePool()), nodes + 2);  // one sector node and the moving node
  EXPECT_TRUE(LogMentions("EntryInfoNode pool full"));
}

TEST_F(PhysicalTest, HorizontalSpeedWhilePaused) {
  CObject* o = MakeObject(20, CVector());
  o->moveSpeed = CVector(0.3f, 0.4f, 9.0f);
  // The horizontal part is sqrt(0.09 + 0.16) = 0.5, times 50 gives 25; the vertical 9 is left out.
  EXPECT_FLOAT_EQ(o->GetHorizontalSpeed(), 25.0f);
  CFrameTimer::m_timeStep = 0.0f;
  CFrameTimer::m_timeStepUnclamped = 0.0f;
  // With both time steps at zero their ratio would be 0 / 0, so a pause has to count as a ratio of
  // 1.
  const float paused = o->GetHorizontalSpeed();
  EXPECT_FALSE(std::isnan(paused));
  EXPECT_FLOAT_EQ(paused, 25.0f);
  CFrameTimer::m_timeStep = 0.5f;  // clamped up from 0.25
  CFrameTimer::m_timeStepUnclamped = 0.25f;
  // The clamped step is twice the real one, so the result doubles: 25 * 0.5 / 0.25 = 50.
  EXPECT_FLOAT_EQ(o->GetHorizontalSpeed(), 50.0f);
}

TEST_F(PhysicalTest, ImpulsesAndTouching) {
  CObject* o = MakeObject(20, CVector());
  o->mass = 2.0f;
  o->turnMass = 4.0f;
  o->ApplyImpulse(CVector(2.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(o->moveSpeed.x, 1.0f);
  // The second vector is the lever arm: (1, 0, 0) x (0, 4, 0) = (0, 0, 4), and divided by the turn
  // mass of 4 this is 1 about z.
  o->ApplyTurnImpulse(CVector(0.0f, 4.0f, 0.0f), CVector(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(o->turnSpeed.z, 1.0f);
  CVector v;
  // Spin of 1 about z moves a point at y = 1 by -1 along x, which cancels the body's own speed of
  // 1.
  o->GetSpeedAtPoint(v, CVector(0.0f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  o->SetFlag(kEfRecordTouching, true);
  // Made-up addresses, usable only as long as IsTouching and RemoveTouching compare pointers and
  // do not follow them.
  CEntity* a = reinterpret_cast<CEntity*>(0x10);
  CEntity* b = reinterpret_cast<CEntity*>(0x20);
  o->touching[0] = a;
  o->touching[1] = b;
  o->touching[2] = a;
  o->touchingCount = 3;
  EXPECT_TRUE(o->IsTouching(a));
  // Both entries for a have to go in one call, and b moves down from slot 1 to slot 0.
  EXPECT_EQ(o->RemoveTouching(a), 1);
  EXPECT_EQ(o->touching[0], b);
  EXPECT_FALSE(o->IsTouching(a));
}

TEST_F(PhysicalTest, AMasslessBodyTakesNoImpulseRatherThanNotANumber) {
  CObject* o = MakeObject(20, CVector());
  // Dividing by these would give infinity for the component that is pushed and NaN for the others,
  // as 0 / 0 is not a number.
  o->mass = o->turnMass = 0.0f;
  o->ApplyImpulse(CVector(2.0f, 0.0f, 0.0f));
  o->ApplyTurnImpulse(CVector(0.0f, 4.0f, 0.0f), CVector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(o->moveSpeed.x, 0.0f);
  EXPECT_EQ(o->turnSpeed.z, 0.0f);
  EXPECT_FALSE(std::isnan(o->turnSpeed.x) || std::isnan(o->turnSpeed.y));
}

TEST_F(PhysicalTest, PruningForgetsTheTouchedThatMovedApartOrAreLeaving) {
  CObject* o = MakeObject(20, CVector());
  CObject* near = MakeObject(20, CVector(0.5f, 0.0f, 0.0f));
  CObject* far = MakeObject(20, CVector(50.0f, 0.0f, 0.0f));
  // Near enough to overlap, so only its removal flag can get it dropped.
  CObject* leaving = MakeObject(20, CVector(0.0f, 0.5f, 0.0f));
  ASSERT_TRUE(o && near && far && leaving);
  o->SetFlag(kEfRecordTouching, true);
  leaving->SetFlag(kEfToBeRemoved, true);
  o->touching[0] = far;
  o->touching[1] = near;
  o->touching[2] = leaving;
  o->touchingCount = 3;
  o->PruneCollisionRecords();
  // The one entry that stays moves from slot 1 to slot 0, and the slot it leaves is nulled.
  EXPECT_EQ(o->touchingCount, 1);
  EXPECT_EQ(o->touching[0], near);
  EXPECT_EQ(o->touching[1], nullptr);
  EXPECT_TRUE(o->IsCollidingWith(near));
  EXPECT_FALSE(o->IsCollidingWith(far));
  leaving->SetFlag(kEfToBeRemoved, false);
}

}  // namespace

namespace {

TEST_F(PhysicalTest, FullNodePoolKeepsItOffTheMovingList) {
  CPool* nodes = CPools::GetPtrNodePool();
  while (Used(nodes) < nodes->GetCapacity()) nodes->New();
  CObject* o = MakeObject(20, CVector(10.0f, 10.0f, 0.0f));
  // Creation still succeeds without a free node, but the object is then on no list.
  EXPECT_EQ(o->movingListNode, nullptr);
  EXPECT_EQ(o->CountSectorNodes(), 0);
  EXPECT_TRUE(LogMentions("PtrNode pool full"));
  CWorld::Process();  // nothing to walk, nothing broken
  // There is no moving node and no sector record to unlink, and removal has to cope with that.
  CWorld::Remove(o);
  delete o;
}

}  // namespace

namespace {

TEST_F(PhysicalTest, AMoverIsPushedBackToTheFrontOfItsList) {
  // The front of a sector list is tested first and wins collision ties.
  CObject* a = MakeObject(20, CVector(10.0f, 10.0f, 0.0f));
  CObject* b = MakeObject(20, CVector(12.0f, 10.0f, 0.0f));
  // A reference to the list head itself, so the checks after the update see the new front.
  PtrNode*& list = GetSector(18, 18)->lists[kSectorListObjects];
  ASSERT_EQ(GetPtrNodeEntity(list), b);
  a->SetPositionXYZ(10.5f, 10.0f, 0.0f);  // the same sector
  a->UpdateSectorLists();
  EXPECT_EQ(GetPtrNodeEntity(list), a);
  EXPECT_EQ(GetPtrNodeEntity(GetNextPtrNode(list)), b);
  // Exactly two entries: a was moved, not linked a second time.
  EXPECT_EQ(GetNextPtrNode(GetNextPtrNode(list)), nullptr);
  EXPECT_EQ(a->CountSectorNodes(), 1);
}

// `heading` is the facing before the call and `offset` is in the body's own axes, while `position`
// and `headingAfter` are the expected results in world terms.
struct RootMotionCase {
  const char* name;
  float heading;
  CVector offset;
  float turn;  // about z
  CVector position;
  float headingAfter;
};

class RootMotionTest : public PhysicalTest, public ::testing::WithParamInterface<RootMotionCase> {};

TEST_P(RootMotionTest, OffsetInOwnAxesAndTurnInOwnFrame) {
  const RootMotionCase& c = GetParam();
  CObject* o = MakeObject(20, CVector(1.0f, 2.0f, 3.0f));
  ASSERT_TRUE(o->HasMatrix());
  o->SetOrientation(0.0f, 0.0f, c.heading);
  CQuaternion q;
  q.SetFromAxisAngle(CVector(0.0f, 0.0f, 1.0f), c.turn);
  // The offset is turned by the old heading, before the turn takes effect. In forward_and_turn the
  // body faces -x, so 2 forward leads from (1, 2, 3) to (-1, 2, 3); by the new heading, -y, it
  // would end at (1, 0, 3).
  o->ApplyRootMotion(q, c.offset);
  EXPECT_NEAR(o->GetPosition().x, c.position.x, 1e-5f);
  EXPECT_NEAR(o->GetPosition().y, c.position.y, 1e-5f);
  EXPECT_NEAR(o->GetPosition().z, c.position.z, 1e-5f);
  // The remainder brings the difference into -pi to pi, so a heading of pi reported as -pi still
  // matches.
  EXPECT_NEAR(std::remainder(o->GetHeading() - c.headingAfter, 2.0f * 3.14159265f), 0.0f, 1e-5f);
  EXPECT_NEAR(o->GetMatrix().up.z, 1.0f, 1e-5f);
}

constexpr float kQuarter = 1.5707963f;

INSTANTIATE_TEST_SUITE_P(
    Table, RootMotionTest,
    ::testing::Values(
        RootMotionCase{"still", 0.0f, CVector(), 0.0f, CVector(1, 2, 3), 0.0f},
        RootMotionCase{"forward_unturned", 0.0f, CVector(0, 1, 0), 0.0f, CVector(1, 3, 3), 0.0f},
        // Facing -x: own x (right) is world +y, own y (forward) world -x; z stays up.
        RootMotionCase{"right_when_facing_minus_x", kQuarter, CVector(1, 0, 0.5f), 0.0f,
                       CVector(1, 3, 3.5f), kQuarter},
        RootMotionCase{"forward_and_turn", kQuarter, CVector(0, 2, 0), kQuarter, CVector(-1, 2, 3),
                       2.0f * kQuarter},
        RootMotionCase{"turn_only", 0.5f, CVector(), -0.25f, CVector(1, 2, 3), 0.25f}),
    [](const ::testing::TestParamInfo<RootMotionCase>& info) { return info.param.name; });

}  // namespace

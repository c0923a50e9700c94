/*
 * Drives PedMover with a few peds in the pools and reads the outcome from two places: the ped's
 * action requests, which hold direction and speed, and its navigator, which holds the wanted
 * speed, arrival radius and target. Peds come from Make, are given a motion through Heading, and
 * then receive a move order. Tests that need a particular answer about routes or excluded places
 * install their own AIService for their duration.
 */
#include "peds/ped_mover.h"

#include <gtest/gtest.h>

#include <vector>

#include "peds/ped.h"
#include "peds/ped_services.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

class PedMoverTest : public ::testing::Test {
 protected:
  void SetUp() override { CPools::Initialise(); }
  void TearDown() override {
    for (CPed* p : made) delete p;
    CPools::ShutDown();
  }
  // The fixture owns the ped through the made list, so tests must not delete it themselves.
  CPed* Make(float x, float y, int32_t faction = kPedTypeStudent) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) {
      made.push_back(p);
      p->SetPositionXYZ(x, y, 0.0f);
      p->facts.Faction = faction;
    }
    return p;
  }
  // Writes the motion as a request, without moving the ped, so positions stay as Make set them.
  static void Heading(CPed* p, float x, float y, float speed) {
    PedActionRequests& r = *p->Requests();
    r.IntentionDirection[0] = x;
    r.IntentionDirection[1] = y;
    r.IntentionSpeed = speed;
  }
  std::vector<CPed*> made;
  ScopedService<AIService> noAi_;
};

TEST_F(PedMoverTest, PedStepsAsideForThePlayerUnlessTheOrderSaysNot) {
  CPed* ped = Make(0.0f, 0.0f);
  CPed* player = Make(0.8f, 0.0f, kPedTypePlayer1);
  Heading(player, -1.0f, 0.0f, 0.3f);
  // Refreshed once both peds stand in place and before the order, so that the mover can find the
  // player nearby.
  ped->UpdateNearbyPeds(true);
  ASSERT_TRUE(ped->mover.MoveTo(CVector(0.0f, 10.0f, 0.0f), 0, 0.5f, 0.3f, nullptr, 0));
  const PedActionRequests& r = *ped->Requests();
  // The step follows the player's own direction, (-1, 0), at 0.25, although the order asked for +y
  // at 0.5.
  EXPECT_FLOAT_EQ(r.IntentionDirection[0], -1.0f);
  EXPECT_FLOAT_EQ(r.IntentionSpeed, 0.25f);
  EXPECT_FLOAT_EQ(ped->navigator.desiredSpeed, 0.0f);  // the navigator was left alone

  // The same order with flag 0x8 ignores the player: the navigator takes the 0.5 and the ped heads
  // for +y.
  ASSERT_TRUE(ped->mover.MoveTo(CVector(0.0f, 10.0f, 0.0f), 0x8, 0.5f, 0.3f, nullptr, 0));
  EXPECT_FLOAT_EQ(ped->navigator.desiredSpeed, 0.5f);
  EXPECT_EQ(ped->navigator.routeOptionFlags, 2);
  EXPECT_FLOAT_EQ(r.IntentionDirection[1], 1.0f);
  EXPECT_FLOAT_EQ(r.IntentionSpeed, 0.5f);
}

// A navigator that finds no route refuses a walker's order, never a rider's: the rider
// steers straight at the point.
TEST_F(PedMoverTest, ARiderSteersStraightWhereAWalkerFindsNoRoute) {
  struct NoRoute : AIService {
    bool SteerAlongRoute(CPed*, bool& ok) override {
      ok = false;
      return true;
    }
  } noRoute;
  ScopedService<AIService> slot(&noRoute);
  CPed* walker = Make(0.0f, 0.0f);
  EXPECT_FALSE(walker->mover.MoveTo(CVector(0.0f, 10.0f, 0.0f), 0xC010, 1.0f, 0.3f, nullptr, 0));
  EXPECT_FLOAT_EQ(walker->Requests()->IntentionSpeed, 0.0f);
  CPed* rider = Make(5.0f, 0.0f);
  rider->vehicle = Make(50.0f, 50.0f);  // any entity the rider sits on
  rider->seated = 1;
  EXPECT_TRUE(rider->mover.MoveTo(CVector(5.0f, 10.0f, 0.0f), 0xC010, 1.2f, 0.3f, nullptr, 0));
  EXPECT_FLOAT_EQ(rider->Requests()->IntentionDirection[1], 1.0f);
  EXPECT_FLOAT_EQ(rider->Requests()->IntentionSpeed, 1.2f);
  rider->vehicle = nullptr;
  rider->seated = 0;
}

TEST_F(PedMoverTest, OfTwoEqualPedsExactlyOneGivesWay) {
  CPed* a = Make(0.0f, 0.0f);
  CPed* b = Make(0.5f, 0.0f);
  // The salt breaks the tie between equal ranks: the lower one, 10 against 20, gives way. Swapping
  // the two peds must flip the answer, or both would wait or both would push on.
  a->salt = 10;
  b->salt = 20;
  EXPECT_TRUE(a->mover.ShouldGiveWay(b));
  EXPECT_FALSE(b->mover.ShouldGiveWay(a));
  CPed* cop = Make(1.0f, 0.0f, kPedTypeCop);
  EXPECT_TRUE(a->mover.ShouldGiveWay(cop));
  EXPECT_EQ(PedMover::GetRightOfWayRank(cop), 10);
}

struct FollowCase {
  const char* name;
  float targetSpeed;
  float callerSpeed;
  float wantSpeed;
  float wantRadius;
};

class PedMoverFollowTest : public PedMoverTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(PedMoverFollowTest, MoveToPedMatchesTheTargetsMotion) {
  const FollowCase& c = GetParam();
  CPed* ped = Make(0.0f, 0.0f);
  CPed* target = Make(0.0f, 2.3f);
  Heading(target, 0.0f, 1.0f, c.targetSpeed);
  ASSERT_TRUE(ped->mover.MoveToPed(target, 0x8, c.callerSpeed, 0.3f));
  EXPECT_FLOAT_EQ(ped->navigator.desiredSpeed, c.wantSpeed);
  EXPECT_FLOAT_EQ(ped->navigator.arrivalRadius, c.wantRadius);
  EXPECT_EQ(ped->navigator.targetEntity.Get(), target);
}

INSTANTIATE_TEST_SUITE_P(Table, PedMoverFollowTest,
                         ::testing::Values(FollowCase{"still_target", 0.0f, 0.3f, 0.3f, 0.3f},
                                           FollowCase{"moving_away", 0.5f, 0.3f, 0.75f, 0.7f},
                                           FollowCase{"caller_faster", 0.5f, 2.0f, 0.9f, 0.7f}),
                         [](const ::testing::TestParamInfo<FollowCase>& i) {
                           // gtest makes this part of the test's name, so names must be unique and
                           // hold just letters, digits and underscores.
                           return std::string(i.param.name);
                         });

TEST_F(PedMoverTest, ExcludedDestinationAndNullTargetsRefuse) {
  CPed* ped = Make(0.0f, 0.0f);
  struct FakeExcluders : AIService {
    bool IsExcludedFrom(CPed*, const CVector& p) override { return p.x > 5.0f; }
  } excluders;
  ScopedService<AIService> guard{&excluders};
  // Starts from a non-zero speed, so the zero below proves that a refused order also stops the
  // ped.
  ped->Requests()->IntentionSpeed = 1.0f;
  EXPECT_FALSE(ped->mover.MoveTo(CVector(6.0f, 0.0f, 0.0f), 0x8, 0.5f, 0.3f, nullptr, 0));
  EXPECT_FLOAT_EQ(ped->Requests()->IntentionSpeed, 0.0f);
  EXPECT_FALSE(ped->mover.MoveToEntity(nullptr, 0, 0.5f, 0.3f));
  EXPECT_FALSE(ped->mover.MoveToPed(nullptr, 0, 0.5f, 0.3f));
  // Height is left out: the flat distance here is 0.5 despite the 9.0 in z. The radius itself is
  // outside, as 0.6 against 0.6 shows.
  EXPECT_TRUE(ped->mover.IsWithinRadius(CVector(0.5f, 0.0f, 9.0f), 0.6f));
  EXPECT_FALSE(ped->mover.IsWithinRadius(CVector(0.6f, 0.0f, 0.0f), 0.6f));
  const CVector f = PedMover::HeadingToForward(1.5707964f);
  EXPECT_NEAR(f.x, -1.0f, 1e-6f);
  EXPECT_NEAR(f.y, 0.0f, 1e-6f);
}

}  // namespace

/*
 * Steps the jump, rat and tether movement tracks by hand and checks what they ask of the ped. A
 * test starts a track on the fixture's context, calls Update with a small step, and reads the
 * orders, button presses and headings that the fake services recorded. Each fixture installs its
 * own ped service fake on top of the one from the base fixture, so the orders land in the derived
 * fake. Time-outs come from the global frame timer, which the tests push forward themselves. Where
 * a track serves an objective, the kinds left in the queue show whether it was taken off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "acttree/controller/loco_mode_tracks.h"
#include "ai/objectives/jump_objectives.h"
#include "gameplay/pickups.h"
#include "app/core/frame_timer.h"
#include "tests/ai/errand_track_support.h"

namespace {

// The same point to within rounding.
bool SamePoint(const CVector& a, const CVector& b) { return (a - b).MagnitudeSqr() < 1e-10f; }

// As a heading this faces -x: forward is (-sin h, cos h), which gives (-1, 0) here.
constexpr float kHalfPi = 1.5707963f;

// The recording mover, with the jump's own motion and the ped in the air.
struct JumpMover : FakeMover {
  // Hands out the same block for whichever ped is asked about, so a test reads back exactly what
  // the track wrote.
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  void SetMotionDirections(CPed*, const CVector& d) override { facing = d; }
  // Counts the calls as well as keeping the value, since setting the same heading twice would
  // otherwise look like once.
  void SetHeadingNow(CEntity*, float h) override {
    heading = h;
    ++turns;
  }
  bool IsJumping(CPed*) override { return jumping; }
  // Sums the deltas, so a request that was later taken back would show as 0.
  void AddNeverOffscreen(CPed*, int32_t delta) override { onScreen += delta; }
  PedActionRequests requests;
  CVector facing;
  float heading = 0.0f;
  int32_t turns = 0;
  // Only the tests change this flag; it is how they put the ped in the air and bring it down
  // again.
  bool jumping = false;
  int32_t onScreen = 0;
};

class JumpLocoTest : public ErrandTracksTest {
 protected:
  // Queues a jump from (0, 0, 1) along -x. The optional landing point lies 4 further on in that
  // same direction, and having one decides whether the track ends on touch-down or walks on.
  void Jump(bool withLanding) {
    if (withLanding)
      Queue().AddObjective(
          new JumpObjective(ped_, CVector(0, 0, 1), kHalfPi, 0.8f, CVector(-4, 0, 1)));
    else
      Queue().AddObjective(new JumpObjective(ped_, CVector(0, 0, 1), kHalfPi, 0.8f));
  }
  bool Pressed() { return requests().IsActionRequestPressed(4); }
  PedActionRequests& requests() { return jump_.requests; }
  JumpMover jump_;
  // Declared after jump_, so it is destroyed first and does not outlive the fake it refers to. It
  // is also built after the base fixture's members, which is why jump_ receives the calls and not
  // mover_.
  ScopedService<PedService> jumpGuard_{&jump_};
};

TEST_F(JumpLocoTest, WithoutAJumpOrderTheTrackEndsAndLeavesTheQueue) {
  QueueMove(CVector(5, 0, 1));
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // The on-screen request is made by Start itself, before the track has looked for its order in an
  // Update.
  EXPECT_EQ(jump_.onScreen, 1);
  EXPECT_FALSE(t.Update(0.03f));
  // The move order belongs to someone else, so the track must leave it queued when it gives up.
  EXPECT_EQ(Kinds(), std::vector<int32_t>{kObjectiveMoveToPos});
}

TEST_F(JumpLocoTest, WalksToTheTakeOffFirst) {
  ped_->SetPositionXYZ(3, 0, 1);
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  // Guards the fixture itself: an order here would mean that the base fake was still the installed
  // service.
  ASSERT_EQ(mover_.orders.size(), 0u);
  ASSERT_EQ(jump_.orders.size(), 1u);
  EXPECT_FLOAT_EQ(jump_.orders[0].point.x, 0.0f);
  EXPECT_EQ(jump_.orders[0].flags, 0xC1Cu);
  EXPECT_FLOAT_EQ(jump_.orders[0].radius, 0.3f);
  EXPECT_EQ(t.State(), 0);
}

TEST_F(JumpLocoTest, AtTheTakeOffItTurnsPressesAndEndsWhenItComesDown) {
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // The ped was not moved away from the take-off, so one Update turns it, sets its speed and
  // presses the button.
  ASSERT_TRUE(t.Update(0.03f));
  EXPECT_EQ(t.State(), 1);
  EXPECT_EQ(t.Attempts(), 1);
  EXPECT_TRUE(Pressed());
  EXPECT_FLOAT_EQ(jump_.heading, kHalfPi);
  EXPECT_NEAR(jump_.facing.x, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(requests().IntentionSpeed, 0.8f);
  jump_.jumping = true;
  EXPECT_TRUE(t.Update(0.03f));
  // One turn for each of the two updates: the heading is set again while the ped is in the air,
  // not just at the press.
  EXPECT_EQ(jump_.turns, 2);
  jump_.jumping = false;
  // No landing: the jump is done once the ped is down, and its order goes.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, WithALandingItWalksOnToTheLandingPoint) {
  // The jumping flag stays false for the whole test, so the update after the press already takes
  // the ped as being back on the ground.
  Jump(true);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));  // pressed
  ASSERT_TRUE(t.Update(0.03f));  // down again: landing
  EXPECT_EQ(t.State(), 2);
  ASSERT_TRUE(t.Update(0.03f));
  ASSERT_FALSE(jump_.orders.empty());
  EXPECT_FLOAT_EQ(jump_.orders.back().point.x, -4.0f);
  // Differs from the 0xC1C of the walk to the take-off by the bits 0x14, so the two walks are not
  // interchangeable.
  EXPECT_EQ(jump_.orders.back().flags, 0xC08u);
  // 0.2 short of the landing point in plan and 0.6 above it still counts as arrived.
  ped_->SetPositionXYZ(-3.8f, 0.0f, 1.6f);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, AfterThreeAttemptsTheOrderGoes) {
  Jump(true);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // One round is three updates: press, landing, time-out. The ped never leaves the take-off, so
  // the next round can press at once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(t.Update(0.03f)) << attempt;  // pressed
    ASSERT_TRUE(t.Update(0.03f)) << attempt;  // landing
    // The landing never comes within reach: its 3 s run out.
    CFrameTimer::m_gameTimeMs += 3100;
    // The update that notices the time-out goes back to state 0 and still returns true, even in
    // the third round.
    ASSERT_TRUE(t.Update(0.03f)) << attempt;
    EXPECT_EQ(t.State(), 0);
  }
  EXPECT_EQ(t.Attempts(), 3);
  // The attempt limit takes effect here, when a fourth press would be due, and the order is
  // removed with it.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, TheOverallLimitEndsTheJump) {
  ped_->SetPositionXYZ(3, 0, 1);
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  // The ped is still 3 away from the take-off and has pressed nothing, so it is time alone that
  // ends the track.
  CFrameTimer::m_gameTimeMs += 30001;
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

}  // namespace

namespace {

// Tether and walkable answers for the rat, and a broadcast scent of food.
struct RatWorld : AIService {
  // A disc of radius 20 about the origin (20 * 20 = 400). Height is ignored and the rim itself is
  // outside.
  bool TetherContains(CPed*, const CVector& p) override { return p.x * p.x + p.y * p.y < 400.0f; }
  bool IsWalkablePoint(const CVector&) override { return walkable; }
  // Answers for type 29 only, and leaves the output untouched when it returns false.
  bool NewestStimulusFrom(const CEntity*, int32_t type, CVector* at) override {
    if (!hasScent || type != 29) return false;
    *at = scent;
    return true;
  }
  bool walkable = true;
  bool hasScent = false;
  CVector scent;
};

struct RatMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  PedActionRequests requests;
};

class RatLocoTest : public ErrandTracksTest {
 protected:
  // Saves the global clock before fixing it at known values. The player starts 30 away, far enough
  // that the rat does not flee until a test brings the player closer.
  void SetUp() override {
    ErrandTracksTest::SetUp();
    ResetPickupsState();
    savedMs_ = CFrameTimer::m_gameTimeMs;
    savedStep_ = CFrameTimer::m_timeStep;
    CFrameTimer::m_gameTimeMs = 5000;
    CFrameTimer::m_timeStep = 1.0f;
    player_ = MakePed(CVector(30, 0, 1), 0.0f);
    ASSERT_NE(player_, nullptr);
    rat_.player = player_;
  }
  // Pickups and the frame timer are globals that outlive the fixture, so they are put back before
  // the base is torn down; a leftover pickup would draw the rat in the next test.
  void TearDown() override {
    ResetPickupsState();
    CFrameTimer::m_gameTimeMs = savedMs_;
    CFrameTimer::m_timeStep = savedStep_;
    ErrandTracksTest::TearDown();
  }
  uint32_t savedMs_ = 0;
  float savedStep_ = 1.0f;
  // Updates until the animal's roam slice has come round at least once.
  void UpdateSlices(RatLocoTrack& t, int frames = 8) {
    for (int i = 0; i < frames; ++i) {
      // Only the frame number moves on here. Game time stands still, so no pause or cool-down can
      // run out during these updates.
      ++CFrameTimer::m_frameCounter;
      t.Update(0.02f);
    }
  }
  RatWorld world_;
  ScopedService<AIService> worldGuard_{&world_};
  RatMover rat_;
  ScopedService<PedService> ratGuard_{&rat_};
  CPed* player_ = nullptr;
};

TEST_F(RatLocoTest, RoamsToHeldSpotsInsideItsTetherOnly) {
  RatLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  world_.walkable = false;
  UpdateSlices(t);
  EXPECT_FALSE(t.HasDestination()) << "spots off the mesh are not held";
  EXPECT_TRUE(rat_.orders.empty());
  world_.walkable = true;
  UpdateSlices(t);
  ASSERT_TRUE(t.HasDestination());
  const float d = (t.Destination() - CVector(0, 0, 1)).Magnitude();
  // Spots are picked between 5 and 10 from the rat's start at (0, 0, 1), with a little slack for
  // rounding. That whole ring lies within the fake tether of 20, so the walkable answer alone
  // decides in this test.
  EXPECT_GE(d, 5.0f - 1e-3f);
  EXPECT_LE(d, 10.0f + 1e-3f);
  ASSERT_FALSE(rat_.orders.empty());
  EXPECT_EQ(rat_.orders.back().flags, 0xCu);
  EXPECT_FLOAT_EQ(rat_.orders.back().speed, 0.5f);
  EXPECT_FLOAT_EQ(rat_.orders.back().radius, 0.3f);
  EXPECT_EQ(t.State(), RatLocoTrack::kRoam);
}

TEST_F(RatLocoTest, GoesForTheNearerOfPickupAndScentThenPausesWhenItCannotGoOn) {
  // The pickup is 6 away along x and the scent 3 away along y, so the scent has to win. A negative
  // result would mean that no pickup was made.
  ASSERT_GE(CPickups::CreatePickup(6, 0, 1, -1, nullptr, false, 0, 0, false), 0);
  world_.hasScent = true;
  world_.scent = CVector(0, 3, 1);
  RatLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  UpdateSlices(t);
  ASSERT_EQ(t.State(), RatLocoTrack::kGoToFood);
  EXPECT_TRUE(SamePoint(t.Destination(), CVector(0, 3, 1)));
  // At the food the move fails: a 3 s pause, then a 10 s cool-down.
  rat_.accept = false;
  t.Update(0.02f);
  EXPECT_EQ(t.State(), RatLocoTrack::kPause);
  // Exactly 3000 ms is enough: the pause is over when its end is reached, not one tick later.
  CFrameTimer::m_gameTimeMs += 3000;
  rat_.accept = true;
  t.Update(0.02f);
  EXPECT_EQ(t.State(), RatLocoTrack::kRoam);
  UpdateSlices(t);
  EXPECT_EQ(t.State(), RatLocoTrack::kRoam) << "no food during the cool-down";
  // The food was never used up, so once the cool-down has passed the same sources draw the rat
  // again.
  CFrameTimer::m_gameTimeMs += 10000;
  UpdateSlices(t);
  EXPECT_EQ(t.State(), RatLocoTrack::kGoToFood);
}

TEST_F(RatLocoTest, ThePlayerCloseBySetsItFleeingEvenFromFood) {
  ASSERT_GE(CPickups::CreatePickup(6, 0, 1, -1, nullptr, false, 0, 0, false), 0);
  RatLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  UpdateSlices(t);
  ASSERT_EQ(t.State(), RatLocoTrack::kGoToFood);
  player_->SetPositionXYZ(1.9f, 0, 1);
  // A single Update with the frame number unchanged is enough to leave the food and flee.
  t.Update(0.02f);
  EXPECT_EQ(t.State(), RatLocoTrack::kFlee);
  ASSERT_TRUE(t.HasDestination());
  // It runs to the far side of the player's safe ring, away from the player.
  const CVector to = t.Destination();
  // The ring is centred on the player, not on the rat: straight away from the player would be x =
  // 1.9 - 6 = -4.1.
  EXPECT_NEAR((to - CVector(1.9f, 0, 1)).Magnitude(), 6.0f, 1e-3f);
  EXPECT_LT(to.x, 0.0f);
  // The player gone beyond the safe distance: it stops fleeing at once.
  player_->SetPositionXYZ(5.5f, 0, 1);
  // The rat itself has not moved, so the player is 5.5 away. That ends the flight although it is
  // less than the 6 of the ring.
  t.Update(0.02f);
  EXPECT_NE(t.State(), RatLocoTrack::kFlee);
}

TEST_F(RatLocoTest, TheWobbleSwaysTheMoveDirectionAndKeepsItUnit) {
  RatLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // Starting along +x makes the angle of the result equal to the sway that was added.
  rat_.requests.IntentionDirection[0] = 1.0f;
  t.Update(0.02f);
  const float x = rat_.requests.IntentionDirection[0], y = rat_.requests.IntentionDirection[1];
  EXPECT_NEAR(x * x + y * y, 1.0f, 1e-4f);
  // The phase is read back from the track's image by offset, so the check holds for whatever phase
  // the track is at.
  const float phase = t.Image().Get<float>(offsetof(RatLocoTrackImage, wobble));
  EXPECT_GE(phase, -3.1416f);
  EXPECT_LE(phase, 3.1416f);
  // A sideways part of 0.5 * cos(phase) is added to the unit direction, which is then scaled back
  // to length 1. At phase 0 that is (1, 0.5), an angle of about 0.46 rad, the widest sway there
  // is.
  EXPECT_NEAR(std::atan2(y, x), std::atan(0.5f * std::cos(phase)), 1e-4f);
}

}  // namespace

namespace {

// The ped's tether as the test sets it, recording what the track writes back.
struct TetherMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  // Kind 0 stands for having no tether: the call fails and the output is left alone.
  bool TetherFacts(CPed*, PedTetherFacts* out) override {
    if (facts.kind == 0) return false;
    *out = facts;
    return true;
  }
  void SetTetherOffset(CPed*, const CVector& o) override { offset = o; }
  // Writes into the same facts that TetherFacts hands out, so a later query sees the changed
  // radius, as the restore in End needs.
  void SetTetherRadius(CPed*, float r) override { facts.radius = r; }
  void SetStrafing(CPed*, bool on) override { strafing = on; }
  PedActionRequests requests;
  PedTetherFacts facts;
  // Starts at a value no test sets, so an offset of zero proves that it was written.
  CVector offset{9, 9, 9};
  bool strafing = false;
};

class TetherLocoTest : public ErrandTracksTest {
 protected:
  // Any kind but 0 makes the fake report a tether. The other facts keep their defaults unless a
  // test sets them.
  void Tether(const CVector& centre, float radius) {
    tether_.facts.kind = 1;
    tether_.facts.radius = radius;
    tether_.facts.centre[0] = centre.x;
    tether_.facts.centre[1] = centre.y;
    tether_.facts.centre[2] = centre.z;
  }
  TetherMover tether_;
  ScopedService<PedService> tetherGuard_{&tether_};
};

TEST_F(TetherLocoTest, WithoutAnAreaTheTrackEndsAtOnce) {
  TetherLocoTrack t;
  // Start succeeds even without a tether; it is the first Update that ends the track.
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_TRUE(tether_.orders.empty());
}

TEST_F(TetherLocoTest, SpeedGrowsWithDistanceAndIsAveragedOverEarlierSamples) {
  Tether(CVector(5, 0, 1), 4.0f);
  TetherLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(t.LastSpeed(), 1.0f) << "(5 - 1) / 4";
  ASSERT_EQ(tether_.orders.size(), 1u);
  EXPECT_TRUE(SamePoint(tether_.orders[0].point, CVector(5, 0, 1)));
  EXPECT_EQ(tether_.orders[0].flags, 0x20014u);
  EXPECT_FLOAT_EQ(tether_.orders[0].radius, 1.0f);
  EXPECT_TRUE(t.LastOrderSucceeded());
  // Now 3 from the centre, so the new sample is (3 - 1) / 4 = 0.5.
  ped_->SetPositionXYZ(2, 0, 1);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(t.LastSpeed(), 0.75f) << "(1.0 + 0.5) / 2";
  // Inside the free distance the speed is 0 and the samples go.
  ped_->SetPositionXYZ(4.5f, 0, 1);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(t.LastSpeed(), 0.0f);
  EXPECT_FALSE(t.LastOrderSucceeded()) << "an order below 0.1 counts as none";
  ped_->SetPositionXYZ(2, 0, 1);
  ASSERT_TRUE(t.Update(0.02f));
  // Had the samples from before the stop been kept, this would be (1.0 + 0.5 + 0.5) / 3, about
  // 0.67.
  EXPECT_FLOAT_EQ(t.LastSpeed(), 0.5f);
  // The leader-following flags.
  tether_.facts.followingLeader = true;
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_EQ(tether_.orders.back().flags, 0x1Cu);
}

TEST_F(TetherLocoTest, ATetherSpeedAboveTheTopIsCutBeforeSmoothing) {
  Tether(CVector(8, 0, 1), 0.0f);
  tether_.facts.speed = 2.0f;
  TetherLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.02f));
  // The tether's own 2.0 and the (8 - 1) / 4 = 1.75 from distance are both above the top of 1.5.
  // With a single sample the averaging changes nothing.
  EXPECT_FLOAT_EQ(t.LastSpeed(), 1.5f);
}

TEST_F(TetherLocoTest, RadiusOverrideAndOffsetLastForTheNodeOnly) {
  struct Case {
    float override_;
    float during;
  };
  // A negative override keeps the tether's own radius of 6, while 3 replaces it for as long as the
  // node runs.
  for (const Case& c : {Case{-1.0f, 6.0f}, Case{3.0f, 3.0f}}) {
    Tether(CVector(0, 0, 1), 6.0f);
    TetherLocoTrack t;
    // The node's parameters go straight into its image by offset, and must be there before Start,
    // which applies them.
    t.Image().Set<float>(offsetof(TetherLocoTrackImage, radiusOverride), c.override_);
    t.Image().Set<float>(offsetof(TetherLocoTrackImage, offsetX), 1.5f);
    t.Image().Set<float>(offsetof(TetherLocoTrackImage, offsetY), -2.0f);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_FLOAT_EQ(tether_.facts.radius, c.during);
    EXPECT_TRUE(SamePoint(tether_.offset, CVector(1.5f, -2.0f, 0.0f)));
    EXPECT_TRUE(t.End());
    // End has to undo both changes, since the tether belongs to the ped and outlasts the node.
    EXPECT_FLOAT_EQ(tether_.facts.radius, 6.0f);
    EXPECT_TRUE(SamePoint(tether_.offset, CVector()));
  }
}

TEST_F(TetherLocoTest, GoesToItsTargetWhenTheTetherSaysSoAndFacesItWhenThere) {
  CPed* other = MakePed(CVector(0, 6, 1), 0.0f);
  ASSERT_NE(other, nullptr);
  Tether(CVector(5, 0, 1), 4.0f);
  // Having a target is not enough; the tether must also ask for moving to it, as the next two
  // updates show.
  tether_.target = other;
  TetherLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(SamePoint(tether_.orders.back().point, CVector(5, 0, 1))) << "the option is off";
  tether_.facts.moveToTarget = true;
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(SamePoint(tether_.orders.back().point, CVector(0, 6, 1)));
  EXPECT_FALSE(tether_.strafing) << "on the way";
  // A refused move is how the track learns that there is no further to go, and only then does it
  // strafe and face the target.
  tether_.accept = false;
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(tether_.strafing);
  // The target is straight along +y from the ped, so the unit direction to it is (0, 1).
  EXPECT_NEAR(tether_.requests.FaceDirection[1], 1.0f, 1e-5f);
  EXPECT_TRUE(t.End());
  EXPECT_FALSE(tether_.strafing);
}

}  // namespace

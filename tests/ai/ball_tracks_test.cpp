/*
 * Runs the ball objective tracks on the fixture's ped and reads back what they leave in its
 * objective queue, its button requests and its remembered ball partner. The order tracks put timed
 * orders in the queue when started; PassBallTrack then works on the current order over later
 * Update calls and may take it away. Times are absolute game milliseconds, so the tests move
 * CFrameTimer by hand between calls.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "acttree/controller/ball_tracks.h"
#include "ai/objectives/ball_objectives.h"
#include "tests/ai/errand_track_support.h"

namespace {

// Hands out the same request record whichever ped is asked about, so a test reads exactly the
// slots the track wrote to.
struct BallMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  PedActionRequests requests;
};

class BallTracksTest : public ErrandTracksTest {
 protected:
  uint8_t PassFlags() { return balls_.requests.GetActionRequest(8)->flags; }
  BallMover balls_;
  ScopedService<PedService> ballGuard_{&balls_};
};

TEST_F(BallTracksTest, BallOrdersGoToATargetPedOnly) {
  PlayCatchObjectiveTrack none;
  none.Start(&context_);
  EXPECT_EQ(Queue().count, 0u);
  CPed* partner = MakePed(CVector(3, 0, 1), 0);
  balls_.target = partner->AsEntity();
  PlayCatchObjectiveTrack catchTrack;
  // The duration is written straight into the track's image by offset, so the type given to Set
  // must match the field; the unit is milliseconds.
  catchTrack.Image().Set<int32_t>(offsetof(BallObjectiveTrackImage, value), 2000);
  catchTrack.Start(&context_);
  PassBallObjectiveTrack pass;  // no end by default
  pass.Start(&context_);
  ReceiveBallObjectiveTrack receive;
  receive.Start(&context_);
  ASSERT_EQ(Kinds(),
            (std::vector<int32_t>{kObjectivePlayCatch, kObjectivePassBall, kObjectiveReceiveBall}));
  auto* game = static_cast<BallObjective*>(Queue().items[0]);
  EXPECT_EQ(game->partner.Get(), partner->AsEntity());
  EXPECT_EQ(game->endTime, CFrameTimer::m_gameTimeMs + 2000);
  EXPECT_EQ(static_cast<BallObjective*>(Queue().items[1])->endTime, kNoEndTime);
  balls_.target = nullptr;
}

// The second Start finds the slinger order already queued and renews it: one order remains, ending
// at now + 5000 instead of now + 1000.
TEST_F(BallTracksTest, SlingerTakesTheNewDurationOfAQueuedOrder) {
  SlingerObjectiveTrack first;
  first.Image().Set<int32_t>(offsetof(BallObjectiveTrackImage, value), 1000);
  first.Start(&context_);
  SlingerObjectiveTrack again;
  again.Image().Set<int32_t>(offsetof(BallObjectiveTrackImage, value), 5000);
  again.Start(&context_);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveSlinger}));
  auto* o = static_cast<SlingerObjective*>(Queue().items[0]);
  EXPECT_EQ(o->endTime, CFrameTimer::m_gameTimeMs + 5000);
  EXPECT_FALSE(o->IsComplete());
  CFrameTimer::m_gameTimeMs += 5001;
  EXPECT_TRUE(o->IsComplete());
}

// The default hold is 500 ms of game time, not the sum of the Update steps: at 499 ms the track
// goes on, at 500 ms it releases the button, ends the order and records the partner.
TEST_F(BallTracksTest, APassHoldsTheButtonThenThrowsToThePartner) {
  CPed* partner = MakePed(CVector(3, 0, 1), 0);
  Queue().AddObjective(new BallObjective(ped_, kObjectivePassBall, partner->AsEntity(), -1));
  PassBallTrack t;
  t.Start(&context_);
  EXPECT_TRUE(PassFlags() & ActionRequestSlot::kHeld);
  CFrameTimer::m_gameTimeMs += 499;
  EXPECT_TRUE(t.Update(0.03f));
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(PassFlags() & ActionRequestSlot::kReleased);
  EXPECT_EQ(Queue().count, 0u);
  EXPECT_EQ(svc::AI().BallPartner(ped_), partner->AsEntity());
}

TEST_F(BallTracksTest, AGameOfCatchLastsUntilItsTimeRunsOut) {
  CPed* partner = MakePed(CVector(3, 0, 1), 0);
  Queue().AddObjective(new BallObjective(ped_, kObjectivePlayCatch, partner->AsEntity(), 1000));
  PassBallTrack quick;
  quick.Image().Set<float>(offsetof(PassBallTrackImage, holdSeconds), -1.0f);
  quick.Start(&context_);
  EXPECT_FALSE(quick.Update(0.03f));  // a non-positive hold lets go at once
  EXPECT_EQ(Queue().count, 1u);
  EXPECT_EQ(svc::AI().BallPartner(ped_), partner->AsEntity());
  // This goes 1 ms past the order's end. The first pass finished before that and left the catch
  // order queued; the next one finishes after it, so the order is removed.
  CFrameTimer::m_gameTimeMs += 1001;
  PassBallTrack late;
  late.Start(&context_);
  CFrameTimer::m_gameTimeMs += 500;
  EXPECT_FALSE(late.Update(0.03f));
  EXPECT_EQ(Queue().count, 0u);
  // Another order (here the ped's default) forgets the partner.
  PassBallTrack idle;
  idle.Start(&context_);
  CFrameTimer::m_gameTimeMs += 500;
  idle.Update(0.03f);
  EXPECT_EQ(svc::AI().BallPartner(ped_), nullptr);
}

}  // namespace

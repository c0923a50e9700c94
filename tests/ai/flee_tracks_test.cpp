/*
 * Tests the tracks that make a ped flee, go to or away from a stimulus, look into an area, or walk
 * to the player or a vehicle. A track is started with the fixture's context and then updated by
 * hand; the update gives the move order, and its result says whether the track goes on. The fake
 * mover records the orders, and turning its accept off plays a ped that cannot get through.
 * Stimuli live in the static broadcast manager, which SetUp creates and fills with three types.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "acttree/controller/flee_tracks.h"
#include "app/core/frame_timer.h"
#include "services/vehicle_service.h"
#include "tests/ai/errand_track_support.h"

namespace {

constexpr int32_t kBang = 14;
constexpr int32_t kShout = 15;
constexpr int32_t kCornered = 42;

class FleeTracksTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    CBroadcastStimulusManager::Create();
    // The bang gets priority 5 against 1 for the other two, which makes it the greater stimulus in
    // the test of lesser and greater ones.
    for (auto [type, priority] : {std::pair{kBang, 5}, {kShout, 1}, {kCornered, 1}}) {
      StimulusTypeEntry e;
      e.priority = priority;
      e.duration = 2.0f;
      e.defaultRange = 50.0f;
      e.positionFromSource = 1;
      CBroadcastStimulusManager::SetTypeEntry(type, &e);
    }
    // The player stands at y -8, and the later tests recognise a walk to the player by that value.
    player_ = MakePed(CVector(0, -8, 1), 0);
    mover_.player = player_;
  }
  // The ped hears a stimulus of the type from the source.
  void Hear(int32_t type, CPed* source) {
    CBroadcastStimulusManager::AddStimulus(type, source->AsEntity(), nullptr, nullptr, -1, -1);
    SetPedCurrentStimulus(
        ped_, CBroadcastStimulusManager::LiveAt(CBroadcastStimulusManager::LiveCount() - 1));
  }
  CPed* player_ = nullptr;
};

// What the flee runs from: the first the ped has, down to the player.
struct FleeCase {
  const char* name;
  bool target, objective, attacker, stimulus;
  int expected;  // 0 target, 1 objective, 2 attacker, 3 stimulus source, 4 player
};

class FleeFrom : public FleeTracksTest, public ::testing::WithParamInterface<FleeCase> {};

TEST_P(FleeFrom, TheFirstDangerTheDangerWins) {
  const FleeCase& c = GetParam();
  // The four peds stand at x 1 to 4 and the player at x 0, so the x of the recorded point is
  // enough to tell who was chosen.
  CPed* others[4] = {MakePed(CVector(1, 0, 1), 0), MakePed(CVector(2, 0, 1), 0),
                     MakePed(CVector(3, 0, 1), 0), MakePed(CVector(4, 0, 1), 0)};
  if (c.target) mover_.target = others[0]->AsEntity();
  if (c.objective) Queue().AddObjective(new FleeObjective(ped_, others[1]->AsEntity()));
  if (c.attacker) state_.Attacker = others[2]->AsEntity();
  if (c.stimulus) Hear(kBang, others[3]);
  FleeTrack t;
  // The image's flag is switched on only in the case that has a target, where the target must win
  // over all the rest.
  if (c.target) t.Image().Set<uint8_t>(offsetof(FleeTrackImage, fleeTarget), 1);
  t.Start(&context_);
  CPed* expected = c.expected == 4 ? player_ : others[c.expected];
  EXPECT_EQ(t.FledEntity(), expected->AsEntity());
  EXPECT_TRUE(mover_.fleeing);
  // Two updates are needed to see that only the first order carries the first flag.
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(mover_.away.size(), 2u);
  const FakeMover::Away& a = mover_.away[0];
  EXPECT_FLOAT_EQ(a.point.x, expected->GetPosition().x);
  EXPECT_EQ(a.flags, 0x254u);
  EXPECT_FLOAT_EQ(a.speed, 1.5f);
  EXPECT_FLOAT_EQ(a.radius, 2.0f);
  EXPECT_FLOAT_EQ(a.nearDistance, 5.0f);
  EXPECT_FLOAT_EQ(a.farDistance, 30.0f);
  EXPECT_TRUE(a.first);
  EXPECT_FALSE(mover_.away[1].first);
  // Start put the flee flag on, and End has to take it off again.
  t.End();
  EXPECT_FALSE(mover_.fleeing);
}

// Each row takes away the danger that won the row before it. That pins the order: target, flee
// objective, attacker, stimulus source, player.
INSTANTIATE_TEST_SUITE_P(Flee, FleeFrom,
                         ::testing::Values(FleeCase{"Target", true, true, true, true, 0},
                                           FleeCase{"FleeObjective", false, true, true, true, 1},
                                           FleeCase{"HitAttacker", false, false, true, true, 2},
                                           FleeCase{"Stimulus", false, false, false, true, 3},
                                           FleeCase{"NothingButThePlayer", false, false, false,
                                                    false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FleeTracksTest, ACorneredPedIsNoticedUnlessTheTrackSaysNot) {
  state_.Attacker = MakePed(CVector(1, 0, 1), 0)->AsEntity();
  mover_.accept = false;
  // The loop value is both the setting and the number of new stimuli expected: 0 adds none and 1
  // adds exactly one. The update returns false either way, because the mover refuses.
  for (uint8_t broadcast : {0, 1}) {
    const int32_t before = CBroadcastStimulusManager::LiveCount();
    FleeTrack t;
    t.Image().Set<uint8_t>(offsetof(FleeTrackImage, broadcastStuck), broadcast);
    t.Start(&context_);
    EXPECT_FALSE(t.Update(0.03f));
    EXPECT_EQ(CBroadcastStimulusManager::LiveCount() - before, broadcast);
  }
  // The first pass added nothing, so entry 0 is the one from the second pass.
  EXPECT_EQ(CBroadcastStimulusManager::LiveAt(0)->type, kCornered);
}

TEST_F(FleeTracksTest, AMoveToALesserStimulusLeavesTheGreaterOne) {
  CPed* loud = MakePed(CVector(5, 5, 1), 0);
  CPed* quiet = MakePed(CVector(-5, 5, 1), 0);
  Hear(kBang, loud);
  MoveToStimulusTrack first;
  first.Start(&context_);
  ASSERT_EQ(Queue().count, 1u);
  EXPECT_FLOAT_EQ(static_cast<MoveToStimulusObjective*>(Queue().items[0])->speed, 0.5f);
  // The shout is now the ped's current stimulus, but the queue still holds the walk to the bang.
  // With the image's default settings the second track must leave that walk alone.
  Hear(kShout, quiet);
  MoveToStimulusTrack second;
  second.Start(&context_);
  ASSERT_EQ(Queue().count, 1u);
  EXPECT_EQ(static_cast<MoveToStimulusObjective*>(Queue().items[0])->stimulusId, kBang);
  // Without the respect flag the new one replaces it.
  MoveToStimulusTrack third;
  third.Image().Set<uint8_t>(offsetof(MoveToStimulusTrackImage, respect), 0);
  third.Start(&context_);
  ASSERT_EQ(Queue().count, 1u);
  EXPECT_EQ(static_cast<MoveToStimulusObjective*>(Queue().items[0])->stimulusId, kShout);
  // Served with the track's radius until the mover refuses.
  EXPECT_TRUE(third.Update(0.03f));
  EXPECT_FLOAT_EQ(mover_.orders.back().radius, 8.0f);
  // The quiet ped stands at x -5 and the loud one at 5, so the order goes to the source of the
  // shout.
  EXPECT_FLOAT_EQ(mover_.orders.back().point.x, -5.0f);
  mover_.accept = false;
  // A refusal ends the track and also takes its objective off the queue.
  EXPECT_FALSE(third.Update(0.03f));
  EXPECT_EQ(Queue().count, 0u);
}

TEST_F(FleeTracksTest, MovingAwayStopsBeyondTheSafeDistance) {
  Hear(kBang, MakePed(CVector(4, 0, 1), 0));
  MoveAwayFromStimulusTrack t;
  t.Start(&context_);
  // The source is at x 4. From x 0 it is 4 away and an order is given; from x -7 it is 11 away,
  // past the near distance of 6 though short of the far 20, so the update ends the track without a
  // new order.
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(mover_.away.size(), 1u);
  EXPECT_FLOAT_EQ(mover_.away[0].nearDistance, 6.0f);
  EXPECT_FLOAT_EQ(mover_.away[0].farDistance, 20.0f);
  ped_->SetPositionXYZ(-7, 0, 1);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(mover_.away.size(), 1u);
}

TEST_F(FleeTracksTest, AnInvestigationWalksToThePlayerAndWaits) {
  InvestigateAreaTrack t;
  t.Start(&context_);
  player_->SetPositionXYZ(9, 9, 1);  // the spot was taken at Start
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(mover_.orders.size(), 2u);
  EXPECT_EQ(mover_.orders[0].flags, 2u);
  // The player has since moved to y 9, so -8 shows that the walk keeps the spot from Start.
  EXPECT_FLOAT_EQ(mover_.orders[1].point.y, -8.0f);
  EXPECT_FLOAT_EQ(mover_.orders[1].radius, 2.0f);
  mover_.accept = false;
  // Once the mover refuses, the ped waits and the track goes on. The wait runs on the game clock
  // from this update: after 4999 ms it still holds, after 5001 ms it is over.
  EXPECT_TRUE(t.Update(0.03f));
  CFrameTimer::m_gameTimeMs += 4999;
  EXPECT_TRUE(t.Update(0.03f));
  CFrameTimer::m_gameTimeMs += 2;
  EXPECT_FALSE(t.Update(0.03f));
}

TEST_F(FleeTracksTest, TheWalkToThePlayerIsAnObjectiveThatOutlivesTheTrack) {
  QueueMove(CVector(5, 5, 1));
  {
    MoveToCurrentPlayerPositionTrack t;
    t.Start(&context_);
    // The walk to the player goes in ahead of the move that was already queued, which is kept
    // behind it.
    ASSERT_EQ(Queue().count, 2u);
    EXPECT_FLOAT_EQ(static_cast<MoveToPosObjective*>(Queue().items[0])->target.y, -8.0f);
    EXPECT_TRUE(t.Update(0.03f));
    EXPECT_FLOAT_EQ(mover_.orders.back().speed, 0.5f);
    EXPECT_EQ(mover_.orders.back().flags, 0x14u);
  }
  // The track was destroyed at the end of the inner scope. Both objectives are still there,
  // because the queue holds them and not the track.
  EXPECT_EQ(Queue().count, 2u);
}

// Seats 0-3 of a car: which are free, and their entry and seat offsets.
struct SeatedCar : VehicleService {
  int32_t VehicleClass(const CEntity*) override { return vehicleClass; }
  // A seat number of 4 or more counts as taken and is not used as an index.
  bool SeatUntaken(const CEntity*, int32_t seat) override { return seat < 4 && free[seat]; }
  // Seat 1 has no entry offset, which makes the track work out the point from the seat offset
  // instead.
  bool SeatOffsets(CEntity*, int32_t seat, CVector* entry, CVector* offset) override {
    *entry = seat == 1 ? CVector() : CVector(-1.5f, 0.5f, 0);
    *offset = CVector(0.5f, -0.4f, 0.3f);
    return true;
  }
  int32_t vehicleClass = 0;
  bool free[4] = {false, false, false, false};
};

// A car: the entry point of its first untaken seat (three seat widths out
// for a seat with none), flags 0x1C; no seat free: the car itself, flags 4;
// a bike: its position with the bike as the target; the enter-vehicle
// objective's vehicle first, else the ped's target vehicle, else nothing.
TEST_F(FleeTracksTest, AWalkToAVehicleGoesToTheDoorOfItsFirstFreeSeat) {
  SeatedCar cars;
  ScopedService<VehicleService> guard{&cars};
  CEntity* car = MakePed(CVector(10, 0, 1), 0)->AsEntity();
  CEntity* other = MakePed(CVector(-10, 0, 1), 0)->AsEntity();
  // The car is at (10, 0, 1). Seat 2 has an entry, so the point is 10 - 1.5 = 8.5 in x and 0.5 in
  // y. Seat 1 has none, so x is 10 + 3 * 0.5 = 11.5, with y -0.4 and z 1 + 0.3 from the seat
  // offset. A freeSeat of -1 matches no seat and leaves the car full.
  struct Case {
    int32_t vehicleClass;
    int32_t freeSeat;
    CVector point;
    uint32_t flags;
  } cases[] = {{0, 2, CVector(8.5f, 0.5f, 1), 0x1C},
               {0, 1, CVector(11.5f, -0.4f, 1.3f), 0x1C},
               {0, -1, CVector(10, 0, 1), 4},
               {1, 0, CVector(10, 0, 1), 4}};
  mover_.targetVehicle = car;
  // The bike row has to stay last: besideTarget is not cleared between rows, and the car rows
  // expect it to be null.
  for (const Case& c : cases) {
    mover_.orders.clear();
    cars.vehicleClass = c.vehicleClass;
    for (int i = 0; i < 4; ++i) cars.free[i] = i == c.freeSeat;
    MoveToVehicleTrack t;
    EXPECT_TRUE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.03f));
    ASSERT_EQ(mover_.orders.size(), 1u);
    EXPECT_NEAR((mover_.orders[0].point - c.point).Magnitude(), 0.0f, 1e-5f) << c.freeSeat;
    EXPECT_EQ(mover_.orders[0].flags, c.flags);
    EXPECT_FLOAT_EQ(mover_.orders[0].speed, 1.0f);
    EXPECT_FLOAT_EQ(mover_.orders[0].radius, 1.2f);
    EXPECT_EQ(mover_.besideTarget, c.vehicleClass == 1 ? car : nullptr);
  }
  // The ped's target vehicle is still the car at x 10, so an order to x -10 shows that the
  // objective comes first.
  Queue().AddObjective(new EnterVehicleObjective(ped_, other));
  MoveToVehicleTrack toObjective;
  toObjective.Start(&context_);
  toObjective.Update(0.03f);
  EXPECT_FLOAT_EQ(mover_.orders.back().point.x, -10.0f);
  // Both sources of a vehicle are taken away. Start may still be called, but the first update ends
  // the track and gives no order.
  Queue().Clear();
  mover_.targetVehicle = nullptr;
  mover_.orders.clear();
  MoveToVehicleTrack none;
  none.Start(&context_);
  EXPECT_FALSE(none.Update(0.03f));
  EXPECT_TRUE(mover_.orders.empty());
}

}  // namespace

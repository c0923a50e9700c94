// The race on a straight course: ranking, reaching nodes, finishing, timing,
// the course's extras and the AI racers' catch-up, speed and boosts.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/volume_rules.h"
#include "camera/camera_manager.h"
#include "minigames/framework/minigame.h"
#include "tests/minigames/race_fixture.h"
#include "vehicles/vehicle_provider.h"
#include "vehicles/vehicle_sound_level.h"

namespace {

// Moves the ped alone, always to z 0. A test that seats a racer in a vehicle has to move the
// vehicle as well, as the reach lambda in the shortcut test does.
void Place(CPed& p, float x, float y = 0.0f) { p.SetPosition(CVector(x, y, 0.0f)); }

TEST_F(RaceTest, SetUpAddsThePlayerFirstAndExpectsTheAIRacersAndOne) {
  SetUpRace(2);
  // The three AI racers of ai_ and the player make four.
  EXPECT_EQ(race_->Expected(), 4);
  ASSERT_EQ(race_->Racers().size(), 4u);
  EXPECT_EQ(race_->GetRacerAt(0), &player_);
  // No checkpoint has been added yet, so the last node, which carries the finish, is the only one
  // in the list.
  EXPECT_EQ(race_->Checkpoints(), std::vector<int32_t>{4});
  CPed stranger;
  // Places count from 1, which leaves 0 free to mean that the ped is not in the race.
  EXPECT_EQ(race_->GetPosition(&stranger), 0);
  EXPECT_FALSE(race_->IsRacer(&stranger));
  EXPECT_FLOAT_EQ(race_->GetDuration(), 0.0f) << "not started";
}

// Everyone heads for node 4 at x 80, so the distances left are 10 for ai_[1], 30 for ai_[0], 50
// for ai_[2] and 70 for the player, and the places follow that order.
TEST_F(RaceTest, RacersHeadingForOneCheckpointRankByTheirDistanceToIt) {
  SetUpRace(1);
  Place(player_, 10.0f);
  Place(ai_[0], 50.0f);
  Place(ai_[1], 70.0f);
  Place(ai_[2], 30.0f);
  race_->RankRacers();
  EXPECT_EQ(race_->GetPosition(&ai_[1]), 1);
  EXPECT_EQ(race_->GetPosition(&ai_[0]), 2);
  EXPECT_EQ(race_->GetPosition(&ai_[2]), 3);
  EXPECT_EQ(race_->GetPosition(&player_), 4);
  // A higher lap is ahead whatever the distance.
  RecordOf(player_).progress.lap = 1;
  // The player is still the farthest from the node; the new ranking puts it first by its lap
  // alone.
  race_->RankRacers();
  EXPECT_EQ(race_->GetPosition(&player_), 1);
}

TEST_F(RaceTest, ARacerOnAShortcutIsComparedAtTheCheckpointAfterIt) {
  SetUpRace(1);
  const int32_t cut = AddPath("cut", {{20, 10, 0}, {50, 10, 0}});
  race_->AddCheckpoints(2);
  EXPECT_EQ(race_->Checkpoints(), (std::vector<int32_t>{2, 4}));
  race_->AddShortcutPath(cut, 1, 0);
  // The shortcut leaves the main path at node 1 and rejoins it at node 4. Node 2 lies inside that
  // range and is found either way, while the start node itself counts only when the second
  // argument is true.
  const CRaceShortcut* s = race_->FindRange(2, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->startNode, 1);
  EXPECT_EQ(s->endNode, 4);
  EXPECT_EQ(race_->FindRange(1, false), nullptr);
  EXPECT_NE(race_->FindRange(1, true), nullptr);
  // On the shortcut but far back; the other one on the main path near node 2.
  Place(ai_[0], 21.0f, 10.0f);
  // The fields are the target node, the lap, the node list (0 is the main path, 1 this shortcut)
  // and a last value that is -1 on the main path.
  RecordOf(ai_[0]).progress = {0, 0, 1, 0};
  Place(ai_[1], 39.0f);
  RecordOf(ai_[1]).progress = {2, 0, 0, -1};
  // By x alone ai_[1] would lead, 39 against 21. It still has checkpoint 2 to reach, though, while
  // the shortcut bypasses that one and counts as heading for node 4. Asking both ways round shows
  // that the two answers agree, which a sort by IsAhead relies on.
  EXPECT_TRUE(race_->IsAhead(RecordOf(ai_[0]), RecordOf(ai_[1])));
  EXPECT_FALSE(race_->IsAhead(RecordOf(ai_[1]), RecordOf(ai_[0])));
}

TEST_F(RaceTest, AnUnknownIdAddsNoCheckpointAndGivesARangeEndOfMinusOne) {
  SetUpRace(1);
  race_->AddCheckpoints(4);  // below the node count, but no node has it
  race_->AddCheckpoints(9);  // node 0 has it, but ids from the node count up are ignored
  EXPECT_EQ(race_->Checkpoints(), std::vector<int32_t>{4});
  // No node has the id 77. The range is stored all the same, with -1 as its start, so a lookup for
  // node 2 still finds it and a caller has to expect a negative start node.
  race_->AddShortcutPath(path_, 77, 0);
  ASSERT_NE(race_->FindRange(2, true), nullptr);
  EXPECT_EQ(race_->FindRange(2, true)->startNode, -1);
  race_->AddBottleneck(1);
  // One call marked both node 1 and node 3, so a bottleneck id can give more than one node.
  EXPECT_EQ(race_->Bottlenecks(), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(race_->IsBottleneck(3));
}

TEST_F(RaceTest, AllNodesBecomeCheckpointsAndTheMarkersGoOff) {
  SetUpRace(1);
  EXPECT_TRUE(race_->MarkersEnabled());
  // -2 is a switch and not an id: it turns the markers off and leaves the list with its single
  // checkpoint. -1 below is the other special value, which puts every node in the list.
  race_->AddCheckpoints(-2);
  EXPECT_FALSE(race_->MarkersEnabled());
  EXPECT_EQ(race_->Checkpoints().size(), 1u);
  race_->AddCheckpoints(-1);
  EXPECT_EQ(race_->Checkpoints(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(RaceTest, TheFinishMarkerAloneShowsOnlyOnTheLastStretchOfTheLastLap) {
  SetUpRace(2);
  race_->StartRace();
  EXPECT_EQ(race_->MarkersPlaced(), 1) << "the first checkpoint's markers";
  // With the markers off, the finish-only setting is what can still place one. MarkersPlaced is a
  // running count, so staying at 1 means that nothing new was placed.
  race_->AddCheckpoints(-2);
  race_->SetFinishPointOnly(true);
  race_->UpdateMarkers();
  EXPECT_EQ(race_->MarkersPlaced(), 1) << "first lap: none";
  // Laps count from 0, so lap 1 of a two-lap race is the last one, and node 4 is the finish. Both
  // have to hold before the finish marker appears.
  RecordOf(player_).progress = {4, 1, 0, -1};
  race_->UpdateMarkers();
  EXPECT_EQ(race_->MarkersPlaced(), 2);
  race_->CleanUpRace();
  // -1 stands for no blip, so the clean-up has let go of the one on the radar.
  EXPECT_EQ(race_->Blip(), -1);
}

// The two kinds of racer are tested at the same spot, x 35 against node 2 at x 40. Five units are
// within the AI's reach of six, but the player has to cross the plane through the node, so it
// cannot cut a corner short.
TEST_F(RaceTest, AnAIRacerReachesWithinSixUnitsAndThePlayerOnlyPastTheCorner) {
  SetUpRace(1);
  race_->AddCheckpoints(2);
  race_->StartRace();
  // Player: five short of node 2 on the course is not there.
  RecordOf(player_).progress = {2, 0, 0, -1};
  Place(player_, 35.0f);
  EXPECT_FALSE(race_->ReachTarget(race_->FindRacerIndex(&player_)));
  Place(player_, 43.0f, 0.5f);  // across the plane halving the corner
  EXPECT_TRUE(race_->ReachTarget(race_->FindRacerIndex(&player_)));
  // The player's target jumps from 2 to 4 because only checkpoints count for it. The AI racer
  // below goes on to node 3, since it follows the course node by node.
  EXPECT_EQ(RecordOf(player_).progress.target, 4) << "on to the next checkpoint";
  // AI: five short is close enough.
  RecordOf(ai_[0]).progress = {2, 0, 0, -1};
  Place(ai_[0], 35.0f);
  EXPECT_TRUE(race_->ReachTarget(race_->FindRacerIndex(&ai_[0])));
  EXPECT_EQ(RecordOf(ai_[0]).progress.target, 3);
  // Past 17.5 units nothing counts.
  RecordOf(ai_[1]).progress = {2, 0, 0, -1};
  // The racer is well past the plane, but sqrt(20 * 20 + 5 * 5) is about 20.6 units from the node,
  // so the pass does not count.
  Place(ai_[1], 60.0f, 5.0f);
  EXPECT_FALSE(race_->ReachTarget(race_->FindRacerIndex(&ai_[1])));
}

TEST_F(RaceTest, CrossingTheLineOnceInAThreeLapRaceStartsTheSecondLap) {
  SetUpRace(3);
  race_->StartRace();
  CRaceRacer& me = RecordOf(player_);
  EXPECT_EQ(me.progress.target, 4);
  // One unit short of the finish is not enough for the player, however near it is; the crossing
  // decides.
  Place(player_, 79.0f);
  EXPECT_FALSE(race_->ReachTarget(race_->FindRacerIndex(&player_)));
  Place(player_, 80.5f, 3.0f);  // past the finish plane
  EXPECT_TRUE(race_->ReachTarget(race_->FindRacerIndex(&player_)));
  // The record is looked up again instead of read through me, so the check does not depend on
  // whether reaching a node moves the records about. Lap 1 is the second lap, and with three to
  // drive the racer is not finished.
  EXPECT_EQ(RecordOf(player_).progress.lap, 1);
  EXPECT_FALSE(race_->HasRacerFinished(&player_));
}

TEST_F(RaceTest, FinishersMoveToTheFrontInTheOrderTheyFinishedAndTheClockStops) {
  SetUpRace(1);
  race_->StartRace();
  const uint32_t start = CFrameTimer::m_gameTimeMs;
  // Brings one racer over the line at a chosen time: heading for the finish on the only lap, and 5
  // units past node 4, which is still near enough to count. The index is looked up for each
  // crossing because a finisher moves to the front and shifts the others.
  auto cross = [&](CPed& p, uint32_t at) {
    CFrameTimer::m_gameTimeMs = at;
    RecordOf(p).progress = {4, 0, 0, -1};
    Place(p, 85.0f);
    EXPECT_TRUE(race_->ReachTarget(race_->FindRacerIndex(&p)));
  };
  Place(player_, 0.0f);
  for (CPed& p : ai_) Place(p, 10.0f);
  cross(ai_[2], start + 1000);
  cross(ai_[0], start + 2500);
  EXPECT_EQ(race_->FinishedCount(), 2);
  EXPECT_EQ(race_->GetRacerAt(0), &ai_[2]);
  EXPECT_EQ(race_->GetRacerAt(1), &ai_[0]);
  EXPECT_TRUE(race_->HasRacerFinished(&ai_[0]));
  EXPECT_FALSE(race_->HasRacerFinished(&ai_[1]));
  // Race times are in seconds from the start of the race, while the clock runs in milliseconds:
  // 1000 ms gives 1.0.
  EXPECT_FLOAT_EQ(race_->GetRaceTime(&ai_[2]), 1.0f);
  EXPECT_FALSE(race_->HasFinished());
  cross(player_, start + 4000);
  cross(ai_[1], start + 6000);
  EXPECT_TRUE(race_->HasFinished());
  // The player crossed third, at 4000 ms, so it stands at index 2 behind ai_[2] and ai_[0].
  EXPECT_EQ(race_->GetRacerAt(2), &player_);
  // The clock runs on to a minute, but the duration stays at the last finisher's 6000 ms, and the
  // player keeps its own 4 seconds.
  CFrameTimer::m_gameTimeMs = start + 60000;
  EXPECT_FLOAT_EQ(race_->GetDuration(), 6.0f) << "frozen once everyone finished";
  EXPECT_FLOAT_EQ(race_->GetRaceTime(&player_), 4.0f);
}

// From left to right the x values are -6 for ai_[1], 0 for the player, 3 for ai_[2] and 6 for
// ai_[0]. The AI racers get the lanes -1, 0 and 1 in that order. The player stands between them
// but uses up no lane, so it shares 0 with ai_[2].
TEST_F(RaceTest, TheGridRanksFromLeftToRightAndTakesLanes) {
  SetUpRace(1);
  // The player faces +y, so its left is -x.
  Place(player_, 0.0f);
  Place(ai_[0], 6.0f);
  Place(ai_[1], -6.0f);
  Place(ai_[2], 3.0f);
  // This ranking goes by distance to the finish and puts ai_[0] first. The lanes checked below
  // show that StartRace orders the grid anew, from left to right.
  race_->RankRacers();
  race_->StartRace();
  EXPECT_TRUE(race_->Running());
  EXPECT_EQ(RecordOf(ai_[1]).lane, -1);
  EXPECT_EQ(RecordOf(ai_[2]).lane, 0);
  EXPECT_EQ(RecordOf(ai_[0]).lane, 1);
  EXPECT_EQ(RecordOf(player_).lane, 0);
}

// The nodes of the long course are 50 units apart, so node 4 is at x 200. The first half has a gap
// of 280 - 100 = 180, past the 150 at which a racer is helped; the second half has 220 but too few
// nodes between the two.
TEST_F(RaceTest, AFarBehindRacerIsMovedForwardOneNodeAFrame) {
  const int32_t lane = LongCourse();
  ASSERT_TRUE(race_->SetupRace(lane, 1, 1, false));
  race_->AddRacer(&ai_[0]);
  race_->StartRace();
  Place(player_, 280.0f);
  RecordOf(player_).progress = {6, 0, 0, -1};
  Place(ai_[0], 100.0f);
  RecordOf(ai_[0]).progress = {3, 0, 0, -1};
  race_->RankRacers();
  EXPECT_GT(race_->GetGapToPlayer(&ai_[0]), 150.0f);
  EXPECT_TRUE(race_->UpdateRacer(&ai_[0]));
  // The racer headed for node 3 and the player for node 6. Moving on to node 4 leaves exactly two
  // nodes between them, which is the least allowed.
  EXPECT_FLOAT_EQ(ai_[0].GetPosition().x, 200.0f) << "one node, onto node 4";
  EXPECT_FLOAT_EQ(ai_[0].GetPosition().z, 3.0f);
  EXPECT_EQ(RecordOf(ai_[0]).lastCatchUpTime, CFrameTimer::m_gameTimeMs);
  // Never to less than two nodes behind the player.
  Place(ai_[0], 100.0f);
  Place(player_, 320.0f);
  // From node 5 one step would give node 6, only one behind the player's 7, so the racer has to
  // stay where it is despite the larger gap.
  RecordOf(ai_[0]).progress = {5, 0, 0, -1};
  RecordOf(player_).progress = {7, 0, 0, -1};
  race_->RankRacers();
  EXPECT_GT(race_->GetGapToPlayer(&ai_[0]), 150.0f);
  // A new frame, so that the refusal cannot come from the move already made at the old time.
  CFrameTimer::m_gameTimeMs += 16;
  race_->UpdateRacer(&ai_[0]);
  EXPECT_FLOAT_EQ(ai_[0].GetPosition().x, 100.0f);
  EXPECT_EQ(RecordOf(ai_[0]).progress.target, 5);
}

TEST_F(RaceTest, AFarAheadRacerWithNoGroundIsMovedBackThreeNodesAFrame) {
  const int32_t lane = LongCourse();
  ASSERT_TRUE(race_->SetupRace(lane, 1, 1, false));
  race_->AddRacer(&ai_[0]);
  race_->StartRace();
  // With no ground under the racer it cannot simply drive on, which is what makes the move back
  // necessary.
  groundEverywhere = false;
  Place(player_, 100.0f);
  RecordOf(player_).progress = {3, 0, 0, -1};
  Place(ai_[0], 920.0f);
  RecordOf(ai_[0]).progress = {19, 0, 0, -1};
  race_->RankRacers();
  race_->UpdateRacer(&ai_[0]);
  // The target was node 19, and three nodes back is 16, at 16 * 50 = 800. The racer now stands on
  // its target, yet the target is not advanced to 17.
  EXPECT_FLOAT_EQ(ai_[0].GetPosition().x, 800.0f);
  EXPECT_EQ(RecordOf(ai_[0]).progress.target, 16) << "reached, but no ground beyond";
}

TEST_F(RaceTest, AShortcutIsTakenOnlyLinedUpSlowAndClearOfOtherCars) {
  SetUpRace(1);
  const int32_t cut = AddPath("cut", {{30, 5, 0}, {60, 5, 0}});
  race_->AddShortcutPath(cut, 1, 0);
  race_->StartRace();
  CRaceRacer& r = RecordOf(ai_[0]);
  // A certain roll takes chance out of the test; what is left to decide is heading, speed and
  // other cars.
  r.shortcutChance = 100;
  // Puts the racer, and its vehicle if it has one, in front of node 1 again with a fresh progress,
  // so no case inherits the result of the one before. The node is reached in every case; what
  // differs is whether the racer goes on to node 2 or onto list 1.
  auto reach = [&](const CVector& at, float heading) {
    RecordOf(ai_[0]).progress = {1, 0, 0, -1};
    ai_[0].SetPosition(at);
    ai_[0].SetHeading(heading);
    if (CVehicle* v = static_cast<CVehicle*>(ai_[0].vehicle)) v->SetPosition(at);
    EXPECT_TRUE(race_->ReachTarget(race_->FindRacerIndex(&ai_[0])));
    return RecordOf(ai_[0]).progress;
  };
  // Heading 0 faces +y and grows anticlockwise, so a quarter turn the other way faces +x, along
  // the course.
  const float east = -1.5707964f;
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), east).list, 1) << "lined up: taken";
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), 0.0f).target, 2) << "facing north: not";
  // The other kart is sqrt(2), about 1.4 units, from the racer. Moved to y 4 it is sqrt(17), about
  // 4.1 away, and no longer blocks the turn.
  TestVehicle* other = Kart(ai_[1], CVector(16.0f, 1.0f, 0.0f));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), east).target, 2) << "another car within 3";
  other->SetPosition(CVector(16.0f, 4.0f, 0.0f));
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), east).list, 1) << "past 3: clear";
  TestVehicle* kart = Kart(ai_[0], CVector(15.0f, 0.0f, 0.0f));
  ASSERT_NE(kart, nullptr);
  kart->moveSpeed = CVector(0.5f, 0.0f, 0.0f);
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), east).target, 2) << "too fast";
  kart->moveSpeed = CVector(0.3f, 0.0f, 0.0f);
  // Its own kart stands at distance 0 and must not count as another car, or no seated racer could
  // ever take a shortcut.
  EXPECT_EQ(reach(CVector(15.0f, 0.0f, 0.0f), east).list, 1) << "slow enough, its own kart by it";
}

// Each call moves the boost timer on by a second. Below 0 it is a cooldown, after that the racer
// may roll, and once boosting it measures the boost. The calls are therefore a fixed sequence, and
// adding or dropping one shifts every later expectation.
TEST_F(RaceTest, ARacerBehindBoostsByItsChanceAndOneLevelIsNeverSlowedOrBoosted) {
  SetUpRace(1);
  race_->StartRace();
  CFrameTimer::m_timeStep = 50.0f;  // one second of boost timer a call
  SeedRandomInt15(7);
  Place(player_, 60.0f);
  Place(ai_[0], 20.0f);
  CRaceRacer& r = RecordOf(ai_[0]);
  r.boostChance = 100;
  r.boostCooldown = 3;
  r.boostDuration = 2;
  r.catchUpDistance = 1000.0f;                            // no catch-up scaling
  EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[0]), 1.0f);  // timer -1 to 0: no roll
  EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[0]), 1.0f);  // rolls and starts boosting
  EXPECT_TRUE(RecordOf(ai_[0]).boosting);
  EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[0]), 1.3f);
  EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[0]), 1.3f);
  // The call that ends the boost still returns the raised factor; only the state after it has
  // changed. The timer is set to minus the cooldown of 3, so three more seconds pass before it is
  // back at 0.
  EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[0]), 1.3f);  // past the duration: ends
  EXPECT_FALSE(RecordOf(ai_[0]).boosting);
  EXPECT_FLOAT_EQ(RecordOf(ai_[0]).boostTimer, -3.0f);
  // With no chance the roll only restarts the cooldown.
  CRaceRacer& other = RecordOf(ai_[1]);
  Place(ai_[1], 20.0f);
  other.catchUpDistance = 1000.0f;
  for (int i = 0; i < 10; ++i) race_->GetSpeedFactor(&ai_[1]);
  EXPECT_FALSE(RecordOf(ai_[1]).boosting);
  // Level with the player: the gap is 0.
  Place(ai_[2], 60.0f);
  RecordOf(ai_[2]).boostChance = 100;
  // The same progress and the same x make the gap exactly 0, which is neither behind nor ahead.
  // Even a certain roll then starts no boost.
  RecordOf(ai_[2]).progress = RecordOf(player_).progress;
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(race_->GetSpeedFactor(&ai_[2]), 1.0f);
  EXPECT_FALSE(RecordOf(ai_[2]).boosting);
}

TEST_F(RaceTest, AKartAheadIsSlowedByItsLeadAlongTheCourse) {
  SetUpRace(1);
  race_->StartRace();
  Place(player_, 10.0f);
  Place(ai_[0], 40.0f);
  RecordOf(ai_[0]).progress = {2, 0, 0, -1};
  RecordOf(player_).progress = {1, 0, 0, -1};
  race_->RankRacers();
  // The gap is measured from the racer to the player, so a racer in front has a negative one: 10 -
  // 40 = -30.
  EXPECT_FLOAT_EQ(race_->GetGapToPlayer(&ai_[0]), -30.0f);
  // Facing along the course (+x): u = 1; lead 30 past 10 saturates the scale.
  ai_[0].SetHeading(-1.5707964f);
  // Both parts are at their full value here, so the factor is the strongest slow-down, 1 - 0.3 =
  // 0.7.
  EXPECT_NEAR(race_->GetSpeedFactor(&ai_[0]), 0.7f, 1e-5f);
}

// Ahead of the player a bike past 1.1 of its top speed is braked; behind it within the catch-up
// distance only past 1.5; a car never.
TEST_F(RaceTest, ARacingBikeFarOverItsTopSpeedIsBraked) {
  SetUpRace(1);
  race_->StartRace();
  // A top speed of 1 makes the speeds in the table read directly as shares of it. The braking of
  // 0.1 leaves nine tenths: 1.2 becomes 1.08 and 1.6 becomes 1.44.
  record_.gearTable.topSpeed = 1.0f;
  record_.brakingDeceleration = 0.1f;
  struct Case {
    int32_t kind;
    float ahead;  // the bike's place along the course against the player at 40
    float speed;
    float after;
  } cases[] = {
      {kVehicleKindBike, 60.0f, 1.2f, 1.08f},  // ahead, past 1.1: a tenth off
      {kVehicleKindBike, 60.0f, 1.05f, 1.05f},
      {kVehicleKindBike, 35.0f, 1.4f, 1.4f},  // behind by 5, within catch-up: up to 1.5
      {kVehicleKindBike, 35.0f, 1.6f, 1.44f},
      {kVehicleKindCar, 60.0f, 1.2f, 1.2f},
  };
  Place(player_, 40.0f);
  RecordOf(player_).progress = {2, 0, 0, -1};
  for (const Case& c : cases) {
    // A new vehicle for each case, so no speed is carried over from the one before.
    auto* v = new TestVehicle(c.kind, &record_);
    vehicles_.push_back(v);
    v->SetHeading(-1.5707964f);  // along +x
    v->SetPosition(CVector(c.ahead, 0.0f, 0.0f));
    v->mass = 100.0f;
    v->moveSpeed = CVector(c.speed, 0.0f, 0.0f);
    ai_[0].vehicle = v;
    ai_[0].seated = 1;
    Place(ai_[0], c.ahead);
    // A racer past x 40 has node 2 behind it and heads for node 3. The progress has to agree with
    // the place, because the gap is measured along the course.
    RecordOf(ai_[0]).progress = {c.ahead > 40.0f ? 3 : 2, 0, 0, -1};
    // The factor returned is not of interest; the call brakes the bike as a side effect.
    race_->GetSpeedFactor(&ai_[0]);
    EXPECT_NEAR(v->moveSpeed.x, c.after, 1e-5f) << c.kind << " at " << c.ahead << " " << c.speed;
  }
  ai_[0].vehicle = nullptr;
  ai_[0].seated = 0;
}

TEST_F(RaceTest, AKartOnABoostPadSpeedsUpEveryFrameButSoundsOnce) {
  SetUpRace(1);
  race_->AddBoostPad(40.0f, 0.0f, 0.0f);
  // These fillers lie at the origin, 40 units from the kart, so they test the limit without adding
  // to its boost. Together with the first pad 21 are offered and 16 kept.
  for (int i = 0; i < 20; ++i) race_->AddBoostPad(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(race_->PadCount(), 16) << "a 17th pad is not stored";
  race_->StartRace();
  TestVehicle* kart = Kart(player_, CVector(40.5f, 1.0f, 0.0f));
  ASSERT_NE(kart, nullptr);
  kart->moveSpeed = CVector(0.0f, 0.2f, 0.0f);
  for (int i = 0; i < 3; ++i) {
    CFrameTimer::m_gameTimeMs += 16;
    EXPECT_TRUE(race_->TestBoostPads(RecordOf(player_)));
  }
  // The gain multiplies every frame: 0.2 becomes 0.25, then 0.3125, then about 0.39. The sound is
  // tied to getting onto the pad, so three frames in a row play it once.
  EXPECT_NEAR(kart->moveSpeed.y, 0.2f * 1.25f * 1.25f * 1.25f, 1e-6f);
  EXPECT_EQ(race_->PadSounds(), 1);
  kart->moveSpeed = CVector(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(race_->TestBoostPads(RecordOf(player_))) << "a kart standing still";
}

TEST_F(RaceTest, AZappedKartCannotBeZappedAgainForFiveSeconds) {
  SetUpRace(1);
  race_->AddGate(CVector(40.0f, -5.0f, 0.0f), CVector(40.0f, 5.0f, 0.0f));
  race_->StartRace();
  TestVehicle* kart = Kart(player_, CVector(41.0f, 0.0f, 0.0f));
  ASSERT_NE(kart, nullptr);
  ASSERT_EQ(kart->GetVehicleType(), 10);
  // Steps the gate until it is live, at most 100 times, so that a phase which never comes fails
  // the assertion after it instead of hanging the test.
  auto toLive = [&] {
    for (int i = 0; i < 100 && race_->GatePhase() != 2; ++i) {
      CFrameTimer::m_gameTimeMs += 100;
      race_->StepGatePhase();
    }
  };
  EXPECT_FALSE(race_->TestGateHit(&player_)) << "phase 0";
  race_->StepGatePhase();
  ASSERT_EQ(race_->GatePhase(), 1);
  // While the gate charges, its scale grows from a tenth to full size over 1800 ms.
  EXPECT_FLOAT_EQ(race_->ChargingScale(race_->GatePhaseStart()), 0.1f);
  EXPECT_FLOAT_EQ(race_->ChargingScale(race_->GatePhaseStart() + 1800), 1.0f);
  toLive();
  ASSERT_EQ(race_->GatePhase(), 2);
  EXPECT_TRUE(race_->TestGateHit(&player_));
  EXPECT_EQ(kart->GetStatus(), kStatusWrecked);
  EXPECT_EQ(kart->wreckTime, CFrameTimer::m_gameTimeMs);
  EXPECT_FALSE(race_->TestGateHit(&player_)) << "a wrecked kart";
  // Nothing in the test brings the kart back by itself, so its status is set by hand. Only the
  // time since the wreck can then refuse the hit: 5000 ms is still too soon, 5001 is enough.
  kart->SetStatus(kStatusPlayer);  // recovered
  kart->wreckTime = CFrameTimer::m_gameTimeMs - 5000;
  EXPECT_FALSE(race_->TestGateHit(&player_)) << "five seconds have not passed";
  kart->wreckTime = CFrameTimer::m_gameTimeMs - 5001;
  EXPECT_TRUE(race_->TestGateHit(&player_));
  // Off the line, nothing.
  kart->SetStatus(kStatusPlayer);
  kart->wreckTime = 0;
  kart->SetPosition(CVector(45.0f, 0.0f, 0.0f));
  EXPECT_FALSE(race_->TestGateHit(&player_));
}

// A wrecked kart blasts (its effect and the sound) once in every 16 frames of its slice rhythm.
TEST_F(RaceTest, AWreckedKartBlastsOnceEverySixteenFrames) {
  SetUpRace(1);
  race_->StartRace();
  TestVehicle* kart = Kart(ai_[0], CVector(41.0f, 0.0f, 0.0f));
  ASSERT_NE(kart, nullptr);
  kart->SetStatus(kStatusWrecked);
  kart->wreckTime = CFrameTimer::m_gameTimeMs;
  // Any 32 frames in a row hold two full rounds of 16, so the count is 2 wherever in its rhythm
  // the racer starts.
  for (uint32_t f = 0; f < 32; ++f) {
    CFrameTimer::m_frameCounter = 1000 + f;
    race_->UpdateRacer(&ai_[0]);
  }
  EXPECT_EQ(race_->WreckBlasts(), 2);
}

// The race's sounds: the level by the distance curve through the default category, the pan from
// the player's vehicle's side of the point.
TEST_F(RaceTest, RaceSoundsTakeTheirLevelAndPanFromThePlayersVehicle) {
  SetCategoryVolume(4, 0.5f);
  // Without a vehicle there is no point to measure from, so the distance plays no part: full level
  // 1024 times the category's 0.5, with the pan in the middle.
  EXPECT_EQ(GetVehicleSoundLevel(CVector(10.0f, 0.0f, 0.0f), 5).volume, 512) << "on foot";
  EXPECT_EQ(GetVehicleSoundLevel(CVector(10.0f, 0.0f, 0.0f), 5).pan, 0);
  Kart(player_, CVector(0.0f, 0.0f, 0.0f));
  const struct {
    CVector at;
    float distance;
    int32_t pan;
  } cases[] = {{CVector(10.0f, 0.0f, 0.0f), 10.0f, 90},
               {CVector(-6.0f, 0.0f, 0.0f), 6.0f, -90},
               {CVector(0.0f, 20.0f, 0.0f), 20.0f, 0},
               {CVector(3.0f, 4.0f, 7.0f), 5.0f, 31},  // the pan's unit vector is 3D
               {CVector(200.0f, 0.0f, 0.0f), 200.0f, 90}};
  // The pan is 90 times the sideways part of the unit vector. For (3, 4, 7) the length is
  // sqrt(74), about 8.6, which gives 90 * 3 / 8.6, or 31. The distance for the level leaves out
  // the height: sqrt(9 + 16) = 5.
  for (const auto& c : cases) {
    const VehicleSoundLevel l = GetVehicleSoundLevel(c.at, 5);
    const float curve = float(VolumeTable::GetVolume(c.distance, 5)) / 1024.0f;
    EXPECT_EQ(l.volume, int32_t(ApplyCategoryVolume(curve, 4) * 1024.0f)) << c.distance;
    EXPECT_EQ(l.pan, c.pan) << c.distance;
    // The weapons hear it the same through the vehicles' service.
    int32_t volume = -1, pan = -1;
    EXPECT_TRUE(VehicleProvider().GetVehicleSoundLevel(c.at, 5, &volume, &pan));
    EXPECT_EQ(volume, l.volume) << c.distance;
    EXPECT_EQ(pan, l.pan) << c.distance;
  }
  EXPECT_EQ(GetVehicleSoundLevel(CVector(200.0f, 0.0f, 0.0f), 5).volume, 0) << "beyond 90";
  // The category volume is shared state, so it is put back for the tests that follow.
  ResetVolumeRules();
}

TEST_F(RaceTest, TheArcadeRaceHoldsTheKartUntilTheStartAndShakesAfterABoost) {
  ASSERT_TRUE(race_->SetupRace(path_, 1, 0, true));
  race_->AddBoostPad(20.0f, 0.0f, 90.0f);
  race_->Start();
  TestVehicle* kart = Kart(player_, CVector(20.0f, 0.5f, 0.0f));
  ASSERT_NE(kart, nullptr);
  kart->moveSpeed = CVector(0.3f, 0.0f, 0.0f);
  // The race is set up and running its updates but has not been started, and in that state the
  // arcade race takes the kart's speed away each time.
  race_->Update();
  EXPECT_EQ(kart->moveSpeed.MagnitudeSqr(), 0.0f) << "held before the start";
  race_->StartRace();
  kart->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  const uint32_t boosted = CFrameTimer::m_gameTimeMs;
  race_->Update();
  EXPECT_NEAR(kart->moveSpeed.x, 0.25f, 1e-6f) << "the pad's heading 90 is +x";
  EXPECT_TRUE(TheCamera.shake.active);
  // Kart and player leave the pad; staying on it would boost again and restart the shake that is
  // to be measured from the first boost.
  kart->SetPosition(CVector(30.0f, 0.5f, 0.0f));
  player_.SetPosition(CVector(30.0f, 0.5f, 0.0f));
  CFrameTimer::m_gameTimeMs = boosted + 260;  // 0.26 s: sin(10.4 pi) at 52 %
  race_->Update();
  // The sine of 10.4 pi is that of 0.4 pi, about 0.951, so the offset is 0.1 * 0.951 * 0.52,
  // roughly 0.049.
  EXPECT_NEAR(TheCamera.shake.offset.x, 0.1f * std::sin(10.4f * 3.14159265f) * 0.52f, 1e-4f);
  CFrameTimer::m_gameTimeMs = boosted + 1000;
  race_->Update();
  EXPECT_FALSE(TheCamera.shake.active);
}

TEST_F(RaceTest, DrivingAgainstTheCourseWarnsAfterTwoSeconds) {
  SetUpRace(1);
  // With every node a checkpoint, the player's target is a nearby node and not the far finish.
  race_->AddCheckpoints(-1);
  race_->StartRace();
  TestVehicle* kart = Kart(player_, CVector(50.0f, 0.5f, 0.0f));
  ASSERT_NE(kart, nullptr);
  kart->SetHeading(1.5707964f);  // facing -x
  // A whole number of seconds, so each step of 1000 ms begins a new second and gets a check of its
  // own.
  const uint32_t t0 = 100000;
  CFrameTimer::m_gameTimeMs = t0;
  race_->WrongWayCheck();
  EXPECT_EQ(race_->WrongWayStart(), t0);
  for (uint32_t s = 1; s <= 2; ++s) {
    CFrameTimer::m_gameTimeMs = t0 + 1000 * s;
    race_->WrongWayCheck();
    EXPECT_EQ(race_->WrongWayShown(), 0) << s;
  }
  CFrameTimer::m_gameTimeMs = t0 + 2500;
  race_->WrongWayCheck();
  EXPECT_EQ(race_->WrongWayShown(), 0) << "the same second is not checked again";
  // The warning needs more than two seconds: at exactly 2000 ms it was still silent, and 3000 ms
  // is the next second that is checked.
  CFrameTimer::m_gameTimeMs = t0 + 3000;
  race_->WrongWayCheck();
  EXPECT_EQ(race_->WrongWayShown(), 1);
  // Facing the course again clears it.
  kart->SetHeading(-1.5707964f);
  CFrameTimer::m_gameTimeMs = t0 + 4000;
  race_->WrongWayCheck();
  // 0 means that no wrong-way stretch is being timed, so turning round again would start the count
  // afresh.
  EXPECT_EQ(race_->WrongWayStart(), 0u);
}

TEST_F(RaceTest, TheServiceAnswersForTheRacingHudCollisionAndTheBikeCondition) {
  MinigameProvider provider;
  RaceStanding standing;
  EXPECT_FALSE(provider.GetRaceStanding(standing)) << "not set up";
  SetUpRace(2);
  race_->Start();
  Place(player_, 10.0f);
  // The AI racers wait far off the course, so the player at x 10 decides both rectangles: the
  // first spans x 5 to 15, the second 50 to 60.
  for (CPed& p : ai_) Place(p, 30.0f, 200.0f);
  race_->StartRace();
  ASSERT_TRUE(provider.GetRaceStanding(standing));
  EXPECT_EQ(standing.laps, 2);
  EXPECT_EQ(standing.racers, 4);
  EXPECT_EQ(standing.playerPosition, race_->GetPosition(&player_));
  EXPECT_TRUE(provider.IsRacer(&ai_[1]));
  CPed stranger;
  EXPECT_FALSE(provider.IsRacer(&stranger));
  EXPECT_TRUE(provider.KeepsCollisionIn(CRect(5.0f, 15.0f, 15.0f, -5.0f)));
  EXPECT_FALSE(provider.KeepsCollisionIn(CRect(50.0f, 15.0f, 60.0f, -5.0f)));
  uint32_t age = 0;
  RecordOf(ai_[0]).lastBoostPadTime = CFrameTimer::m_gameTimeMs - 300;
  ASSERT_TRUE(provider.RacerBoostAge(&ai_[0], age));
  EXPECT_EQ(age, 300u);
  EXPECT_FALSE(provider.RacerBoostAge(&stranger, age));
  // The racing track's three asks.
  CVector steer;
  EXPECT_TRUE(provider.RaceUpdateRacer(&ai_[0]));
  EXPECT_TRUE(provider.RaceSteeringTarget(&ai_[0], 0.5f, &steer));
  EXPECT_FLOAT_EQ(steer.x, race_->ProgressPosition(RecordOf(ai_[0]).progress).x)
      << "on foot: the target node";
  EXPECT_FLOAT_EQ(provider.RaceSpeedFactor(&ai_[0]), RecordOf(ai_[0]).normalFactor);
  EXPECT_FALSE(provider.RaceUpdateRacer(&stranger));
  EXPECT_FALSE(provider.RaceSteeringTarget(&stranger, 0.5f, &steer));
  // Once the race has ended its records no longer answer: the update is refused and the speed
  // factor falls back to a neutral 1.
  race_->End();
  EXPECT_FALSE(provider.RaceUpdateRacer(&ai_[0])) << "not active";
  EXPECT_FLOAT_EQ(provider.RaceSpeedFactor(&ai_[0]), 1.0f);
}

}  // namespace

/*
 * Runs the action tracks that edit or carry out a ped's objective queue, checking each against a
 * real queue. A case queues objectives, sets what the track looks for on the ped, its AI state or
 * the context, and writes the track's options straight into its image by offset. It then starts
 * the track, in most cases updates it, and reads back the kinds in the queue or the orders noted
 * by the mover. Tracks that only edit the queue finish at once, while the move track goes on for
 * as long as the mover accepts its orders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/controller/objective_tracks.h"
#include "ai/objectives/combat_objectives.h"
#include "peds/ped_stats.h"
#include "tests/ai/errand_track_support.h"

namespace {

using ObjectiveTracksTest = ErrandTracksTest;

// Each queue-editing track on the same starting queue: move, flee, move.
struct QueueCase {
  const char* name;
  // A maker rather than a track, so each run gets a fresh one with default options and deletes it
  // itself.
  Track* (*make)();
  // Kinds expected afterwards, head first; an empty list means an empty queue.
  std::vector<int32_t> after;
};

class QueueTracks : public ObjectiveTracksTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueueTracks, EditTheQueueOnce) {
  const QueueCase& c = GetParam();
  QueueMove(CVector(5, 0, 1));
  Queue().AddObjective(new FleeObjective(ped_, MakePed(CVector(2, 2, 1), 0)->AsEntity()));
  QueueMove(CVector(6, 0, 1));
  Track* t = c.make();
  t->Start(&context_);
  // False means the track is finished: the edit takes a single step and must not be repeated on
  // later frames.
  EXPECT_FALSE(t->Update(0.03f));
  t->End();
  delete t;
  EXPECT_EQ(Kinds(), c.after);
}

// Both clearing and removing start from the same default kind, but ClearCurrent takes both moves
// and leaves Flee, while Remove takes only the head and leaves Flee and the second move.
INSTANTIATE_TEST_SUITE_P(
    Objectives, QueueTracks,
    ::testing::Values(
        QueueCase{"AddWanderGoesFirst",
                  []() -> Track* { return new AddWanderObjectiveTrack; },
                  {kObjectiveWander, kObjectiveMoveToPos, kObjectiveFlee, kObjectiveMoveToPos}},
        QueueCase{"ClearEmpties", []() -> Track* { return new ClearObjectivesTrack; }, {}},
        // The default kind 0 takes every queued move to a position, not only the current one.
        QueueCase{"ClearCurrentTakesEveryOfKind",
                  []() -> Track* { return new ClearCurrentObjectiveTrack; },
                  {kObjectiveFlee}},
        QueueCase{"RemoveTakesTheCurrentOfKind",
                  []() -> Track* { return new RemoveObjectiveTrack; },
                  {kObjectiveFlee, kObjectiveMoveToPos}},
        QueueCase{"RemoveLeavesAnotherKind",
                  []() -> Track* {
                    auto* t = new RemoveObjectiveTrack;
                    // Flee is queued, but in second place. The track compares its kind with the
                    // current objective alone, so nothing goes.
                    t->Image().Set<int32_t>(offsetof(ObjectiveKindTrackImage, kind),
                                            kObjectiveFlee);
                    return t;
                  },
                  {kObjectiveMoveToPos, kObjectiveFlee, kObjectiveMoveToPos}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectiveTracksTest, FleeTakesTheHitAttackerThenTheRememberedOne) {
  CPed* hitter = MakePed(CVector(3, 0, 1), 0);
  CPed* remembered = MakePed(CVector(-3, 0, 1), 0);
  QueueMove(CVector(5, 0, 1));
  // The attacker in the context comes from the hit being handled; the AI's list of recent
  // attackers is still empty at this point.
  state_.Attacker = hitter->AsEntity();
  FleeObjectiveTrack front;
  // Start alone queues the objective, so no update is needed before looking at the queue.
  front.Start(&context_);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveFlee, kObjectiveMoveToPos}));
  EXPECT_EQ(static_cast<FleeObjective*>(Queue().items[0])->entity.Get(), hitter->AsEntity());

  state_.Attacker = nullptr;
  // With no attacker in the context, the one remembered by the AI is the only source left.
  ai_->state.AddRecentAttacker(remembered->AsEntity());
  FleeObjectiveTrack back;
  // With append set the objective goes to the tail, giving Flee, MoveToPos, Flee, so the new one
  // is at index 2.
  back.Image().Set<uint8_t>(offsetof(FleeObjectiveTrackImage, append), 1);
  back.Start(&context_);
  ASSERT_EQ(Queue().count, 3u);
  EXPECT_EQ(static_cast<FleeObjective*>(Queue().items[2])->entity.Get(), remembered->AsEntity());
}

TEST_F(ObjectiveTracksTest, FleeWithNoneToFleeQueuesNothing) {
  FleeObjectiveTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  // Neither the context nor the AI names an attacker, so nothing may be queued without a target.
  t.Start(&context_);
  // The projectile flag never falls back on the attacker.
  state_.Attacker = MakePed(CVector(3, 0, 1), 0)->AsEntity();
  FleeObjectiveTrack projectile;
  projectile.Image().Set<uint8_t>(offsetof(FleeObjectiveTrackImage, fleeProjectile), 1);
  projectile.Start(&context_);
  EXPECT_EQ(Queue().count, 0u);
}

// One move as queued, by speed code and extra flag, and the order the mover should receive for it.
struct MoveCase {
  const char* name;
  float speed;
  bool extra;
  uint32_t flags;
  // The speed after the code is resolved: 0.4 passes through unchanged, while -1 becomes 1.1 for
  // this ped.
  float resolvedSpeed;
};

class MoveTrack : public ObjectiveTracksTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTrack, OrdersTheMoverWhileItAccepts) {
  const MoveCase& c = GetParam();
  QueueMove(CVector(5, 4, 1), c.speed, c.extra);
  MoveObjectiveTrack t;
  t.Start(&context_);
  // The order is sent anew on each update, so two updates leave two entries; the mover is not
  // expected to remember the first.
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Update(0.03f));
  ASSERT_EQ(mover_.orders.size(), 2u);
  EXPECT_EQ(mover_.orders[0].flags, c.flags);
  EXPECT_FLOAT_EQ(mover_.orders[0].speed, c.resolvedSpeed);
  EXPECT_FLOAT_EQ(mover_.orders[0].radius, 0.5f);
  EXPECT_FLOAT_EQ(mover_.orders[0].point.y, 4.0f);
  EXPECT_EQ(Queue().count, 1u);
  // Arrived (the mover refuses): the objective goes and the track ends.
  mover_.accept = false;
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(Queue().count, 0u);
}

// The extra flag adds the bit 0x20000 to 0x1C and leaves the speed alone.
INSTANTIATE_TEST_SUITE_P(Objectives, MoveTrack,
                         ::testing::Values(MoveCase{"Plain", 0.4f, false, 0x1Cu, 0.4f},
                                           MoveCase{"ExtraMove", 0.4f, true, 0x2001Cu, 0.4f},
                                           // A negative code is the ped's own pace on foot.
                                           MoveCase{"OwnPace", -1.0f, false, 0x1Cu, 1.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectiveTracksTest, MoveEndsWithoutAMoveObjectiveOrOnABike) {
  MoveObjectiveTrack none;
  none.Start(&context_);
  EXPECT_FALSE(none.Update(0.03f));
  Queue().AddObjective(new FleeObjective(ped_, MakePed(CVector(2, 2, 1), 0)->AsEntity()));
  // A move is queued now, but behind Flee. The track acts on the current objective only and does
  // not search further back, so no order is sent.
  QueueMove(CVector(5, 0, 1));
  EXPECT_FALSE(none.Update(0.03f));
  EXPECT_TRUE(mover_.orders.empty());
}

// A rider steers straight for the target: at full speed far off, slowing over
// the 3 units before the reached distance (3.0 by default, the script's
// otherwise), and done inside it, where the order stops the bike and the
// objective goes.
TEST_F(ObjectiveTracksTest, ARiderSlowsBeforeTheTargetAndStopsAtIt) {
  // Expected results by distance. At 4.5 with 3.0 as the reached distance, 1.5 of the 3 slowing
  // units are left, so the speed is 0.4 * 1.5 / 3 + 0.05 = 0.25. At 2.5 the remainder is -0.5,
  // which gives about -0.017 and ends the ride. With the script's distance of 1.0 the same point
  // has 1.5 left and gives 0.25 again.
  struct Case {
    float x, reached;
    uint32_t flags;
    float speed;
    bool rides;
  } cases[] = {{10.0f, -1.0f, 16, 0.4f, true},
               {4.5f, -1.0f, 20, 0.4f * 1.5f / 3.0f + 0.05f, true},
               {2.5f, -1.0f, 20, 0.4f * -0.5f / 3.0f + 0.05f, false},
               {2.5f, 1.0f, 20, 0.4f * 1.5f / 3.0f + 0.05f, true}};
  mover_.bike = true;
  for (const Case& c : cases) {
    // The rows share one ped and one mover, so what the last row left in either must go first.
    Queue().Clear();
    mover_.orders.clear();
    mover_.stopped = 0;
    mover_.reachedDistance = c.reached;
    QueueMove(CVector(c.x, 0, 1));
    MoveObjectiveTrack t;
    t.Start(&context_);
    EXPECT_EQ(t.Update(0.03f), c.rides) << c.x;
    // One order goes out in the finishing update too, before the track reports that it is done.
    ASSERT_EQ(mover_.orders.size(), 1u);
    // Flags are 16 at full speed and 20 within the slowing distance, where the bit 4 is added.
    EXPECT_EQ(mover_.orders[0].flags, c.flags) << c.x;
    EXPECT_NEAR(mover_.orders[0].speed, c.speed, 1e-5f) << c.x;
    EXPECT_FLOAT_EQ(mover_.orders[0].radius, 0.3f);
    EXPECT_FLOAT_EQ(mover_.orders[0].point.x, c.x);
    EXPECT_EQ(Queue().count, c.rides ? 1u : 0u);
    EXPECT_EQ(mover_.stopped, c.rides ? 0 : 1);
  }
}

// A prop the attack-prop track may or may not break.
class Breakable : public CEntity {
 public:
  // The answer is fixed when the prop is made, so the same class serves for the refused prop and
  // the accepted one.
  explicit Breakable(bool destructible) : destructible_(destructible) {}
  void SetupLighting() override {}
  bool IsDestructible() const override { return destructible_; }

 private:
  bool destructible_;
};

// An entity that is a vehicle by its type alone, which is enough for the attack-vehicle track.
class Vehicleish : public CEntity {
 public:
  Vehicleish() { SetType(kEntityTypeVehicle); }
  void SetupLighting() override {}
};

struct AttackCase {
  const char* name;
  uint8_t createdBy;
  int32_t faction;
  bool infer;
  // The value expected in the queued objective's attackLevel.
  int32_t flags;
};

class AttackFlags : public ObjectiveTracksTest, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(AttackFlags, AttackTheSensedPedWithItsInferredFlags) {
  const AttackCase& c = GetParam();
  ped_->createdBy = c.createdBy;
  ped_->facts.Faction = c.faction;
  CPed* victim = MakePed(CVector(3, 0, 1), 0);
  ai_->state.SetSensedEntity(victim->AsEntity());
  QueueMove(CVector(5, 0, 1));
  AttackObjectiveTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(AttackObjectiveTrackImage, inferredFlags)), 1);
  t.Image().Set<uint8_t>(offsetof(AttackObjectiveTrackImage, inferredFlags), c.infer ? 1 : 0);
  // This option does not go into the objective: the track stores it on the ped as a flag, which is
  // read back at the end.
  t.Image().Set<uint8_t>(offsetof(AttackObjectiveTrackImage, attackOption), 2);
  t.Start(&context_);
  EXPECT_FALSE(t.Update(0.03f));
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveAttackPed, kObjectiveMoveToPos}));
  auto* o = static_cast<AttackPedObjective*>(Queue().items[0]);
  EXPECT_EQ(o->target.Get(), victim->AsEntity());
  EXPECT_EQ(o->attackLevel, c.flags);
  EXPECT_EQ(ped_->GetPedFlag(kPedFlagAttackOption), 2);
}

// Inference gives 0 for an ambient ped of faction 6, and 1 if it is either made by a mission or a
// cop. With inference off the same ambient ped gets 3.
INSTANTIATE_TEST_SUITE_P(
    Objectives, AttackFlags,
    ::testing::Values(AttackCase{"Ambient", kPedCreatedAmbient, 6, true, 0},
                      AttackCase{"Mission", kPedCreatedMission, 6, true, 1},
                      AttackCase{"Authority", kPedCreatedAmbient, kPedTypeCop, true, 1},
                      AttackCase{"NotInferred", kPedCreatedAmbient, 6, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectiveTracksTest, AttackAppendsOrQueuesNothing) {
  CPed* victim = MakePed(CVector(3, 0, 1), 0);
  QueueMove(CVector(5, 0, 1));
  AttackObjectiveTrack none;  // nothing sensed
  none.Start(&context_);
  none.Update(0.03f);
  ai_->state.SetSensedEntity(victim->AsEntity());
  // The flag is set on the ped that would attack, not on the victim, and it stops the track even
  // though a target is sensed.
  ped_->SetPedFlag(kPedFlagIgnoresAttacks, 1);
  AttackObjectiveTrack ignoring;
  ignoring.Start(&context_);
  ignoring.Update(0.03f);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveMoveToPos}));
  ped_->SetPedFlag(kPedFlagIgnoresAttacks, 0);
  AttackObjectiveTrack append;
  // Append puts the attack behind the queued move instead of in front of it.
  append.Image().Set<uint8_t>(offsetof(AttackObjectiveTrackImage, append), 1);
  append.Start(&context_);
  append.Update(0.03f);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveMoveToPos, kObjectiveAttackPed}));
}

TEST_F(ObjectiveTracksTest, AttackPropBreaksOnlyADestructibleProp) {
  Breakable solid(false), glass(true);
  AttackPropObjectiveTrack t;
  t.Start(&context_);
  EXPECT_FALSE(t.Update(0.03f));  // no prop target
  ped_->propTarget.Set(&solid);
  // The target is looked up at each update, so a track started without one still sees the prop set
  // later.
  t.Update(0.03f);
  EXPECT_EQ(Queue().count, 0u);
  ped_->propTarget.Set(&glass);
  AttackPropObjectiveTrack skip;
  skip.Image().Set<uint8_t>(offsetof(AttackPropObjectiveTrackImage, skipReach), 1);
  skip.Start(&context_);
  skip.Update(0.03f);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveBreakProp}));
  auto* o = static_cast<BreakPropObjective*>(Queue().items[0]);
  EXPECT_EQ(o->prop.Get(), &glass);
  EXPECT_EQ(o->attackLevel, 3);
  EXPECT_EQ(o->noReachTest, 1);
  // Both props are locals, so the ped's target and the queued objective must let go of them before
  // they are destroyed.
  ped_->propTarget.Set(nullptr);
  Queue().Clear();
}

TEST_F(ObjectiveTracksTest, AttackVehicleNeedsAVehicle) {
  Breakable notAVehicle(true);
  Vehicleish car;
  AttackVehicleObjectiveTrack t;
  t.Start(&context_);
  t.Update(0.03f);
  // A target is set this time, but its type is not a vehicle, so it counts as no target.
  ped_->targetVehicle = &notAVehicle;
  t.Update(0.03f);
  EXPECT_EQ(Queue().count, 0u);
  ped_->targetVehicle = &car;
  EXPECT_FALSE(t.Update(0.03f));
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveAttackVehicle}));
  auto* o = static_cast<AttackVehicleObjective*>(Queue().items[0]);
  EXPECT_EQ(o->vehicle.Get(), &car);
  EXPECT_FALSE(o->IsComplete());
  // The objective has no done flag of its own to set here; its completion follows the vehicle's
  // destroyed flag, so it changes as soon as that does.
  car.SetFlag(kEfDestroyed, true);
  EXPECT_TRUE(o->IsComplete());
  Queue().Clear();
  // Cleared before `car` goes out of scope, as the ped would otherwise keep pointing at it.
  ped_->targetVehicle = nullptr;
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/controller/objective_tracks.h"
#include "tests/ai/errand_track_support.h"

namespace {

using ObjectiveTracksTest = ErrandTracksTest;

// Each queue-editing track on the same starting queue: move, flee, move.
struct QueueCase {
  const char* name;
  Track* (*make)();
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
  EXPECT_FALSE(t->Update(0.03f));
  t->End();
  delete t;
  EXPECT_EQ(Kinds(), c.after);
}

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
  state_.Attacker = hitter->AsEntity();
  FleeObjectiveTrack front;
  front.Start(&context_);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{kObjectiveFlee, kObjectiveMoveToPos}));
  EXPECT_EQ(static_cast<FleeObjective*>(Queue().items[0])->entity.Get(), hitter->AsEntity());

  state_.Attacker = nullptr;
  ai_->state.AddRecentAttacker(remembered->AsEntity());
  FleeObjectiveTrack back;
  back.Image().Set<uint8_t>(offsetof(FleeObjectiveTrackImage, append), 1);
  back.Start(&context_);
  ASSERT_EQ(Queue().count, 3u);
  EXPECT_EQ(static_cast<FleeObjective*>(Queue().items[2])->entity.Get(), remembered->AsEntity());
}

TEST_F(ObjectiveTracksTest, FleeWithNoneToFleeQueuesNothing) {
  FleeObjectiveTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  t.Start(&context_);
  // The projectile flag never falls back on the attacker.
  state_.Attacker = MakePed(CVector(3, 0, 1), 0)->AsEntity();
  FleeObjectiveTrack projectile;
  projectile.Image().Set<uint8_t>(offsetof(FleeObjectiveTrackImage, fleeProjectile), 1);
  projectile.Start(&context_);
  EXPECT_EQ(Queue().count, 0u);
}

struct MoveCase {
  const char* name;
  float speed;
  bool extra;
  uint32_t flags;
  float resolvedSpeed;
};

class MoveTrack : public ObjectiveTracksTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTrack, OrdersTheMoverWhileItAccepts) {
  const MoveCase& c = GetParam();
  QueueMove(CVector(5, 4, 1), c.speed, c.extra);
  MoveObjectiveTrack t;
  t.Start(&context_);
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
  QueueMove(CVector(5, 0, 1));
  EXPECT_FALSE(none.Update(0.03f));
  Queue().RemoveCurrent();
  mover_.bike = true;
  MoveObjectiveTrack bike;
  bike.Start(&context_);
  EXPECT_FALSE(bike.Update(0.03f));
  EXPECT_TRUE(mover_.orders.empty());
  EXPECT_EQ(Queue().count, 1u);
}

}  // namespace

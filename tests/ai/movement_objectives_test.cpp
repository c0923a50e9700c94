/*
 * Checks the movement, facing and path objectives as plain objects, without a queue or a track.
 * Two fake services count callback calls, callback releases and finished ambient orders in one
 * global log, which is cleared before each test. IsComplete is the call to watch: besides
 * answering, it can finish an ambient order or fire the arrival callback, so the tests count its
 * effects as well as its result.
 */
#include <gtest/gtest.h>

#include "ai/objectives/movement_objectives.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Shared by both fakes, so a test finds every count in one place.
struct ScriptLog {
  int32_t calls = 0;
  int32_t releases = 0;
  int32_t finished = 0;
} g_log;

// The scripts' share: a slot is live while it holds anything.
struct FakeScripts : ScriptService {
  bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& s) override {
    return s.callback != nullptr;
  }
  void CallObjectiveCallback(const ObjectiveCallbackSlot&, CPed*) override { ++g_log.calls; }
  // Counts only and leaves the slot as it is, so a slot found empty afterwards was cleared by the
  // code under test.
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot&) override { ++g_log.releases; }
};

struct FakePeds : PedService {
  void FinishAmbientOrder(CPed*) override { ++g_log.finished; }
};

class MovementObjectiveTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    // The log is global and a destroyed objective may add to it, so each test has to start from
    // zero.
    g_log = ScriptLog{};
  }
  FakeScripts scripts_;
  FakePeds peds_;
  ScopedService<ScriptService> scriptGuard_{&scripts_};
  ScopedService<PedService> pedGuard_{&peds_};
  // Only its address is used, as a callback that is not null. The fakes never call through it.
  int32_t token_ = 0;
};

TEST_F(MovementObjectiveTest, WithoutCallbackOrAmbientFinishNeverComplete) {
  CPed* p = MakePed({1, 1, 0}, 0);
  // The ped already stands on the target, so it is not distance that keeps the objective from
  // completing.
  MoveToPosObjective o(p, {1, 1, 0}, 0.7f, 0.3f, false, false);
  EXPECT_FALSE(o.IsComplete());
  EXPECT_EQ(o.MoveFlags(), 28u);
  // The last constructor argument adds 0x20000 to the base flags of 28 and changes nothing else.
  EXPECT_EQ(MoveToPosObjective(p, {}, 1, 1, false, true).MoveFlags(), 28u + 0x20000u);
}

struct AmbientCase {
  const char* name;
  uint8_t createdBy;
  CVector at;
  bool complete;
};

class AmbientFinish : public MovementObjectiveTest,
                      public ::testing::WithParamInterface<AmbientCase> {};

TEST_P(AmbientFinish, ArrivalIgnoresHeight) {
  const AmbientCase& c = GetParam();
  CPed* p = MakePed(c.at, 0);
  p->createdBy = c.createdBy;
  MoveToPosObjective o(p, {0, 0, 0}, 0.7f, 0.3f, true, false);
  EXPECT_EQ(o.IsComplete(), c.complete);
  // The ambient order is finished from inside IsComplete, exactly once on success and not at all
  // otherwise.
  EXPECT_EQ(g_log.finished, c.complete ? 1 : 0);
}

// Flat distance decides: 0.7 is in and 0.8 is out, while 40 of height at 0.2 away does not matter.
// The mission ped is nearest in plan but never completes, because only ambient peds finish this
// way.
INSTANTIATE_TEST_SUITE_P(
    Peds, AmbientFinish,
    ::testing::Values(AmbientCase{"AmbientNear", kPedCreatedAmbient, {0.7f, 0, 0}, true},
                      AmbientCase{"AmbientHighAbove", kPedCreatedAmbient, {0, 0.2f, 40}, true},
                      AmbientCase{"AmbientTooFar", kPedCreatedAmbient, {0.8f, 0, 0}, false},
                      AmbientCase{"MissionNear", kPedCreatedMission, {0.1f, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovementObjectiveTest, TheArrivalCallbackFiresOnceWhenStopped) {
  CPed* p = MakePed({0.5f, 0, 0}, 0);
  CPed* target = MakePed({0, 0, 0}, 0);
  MoveToEntityObjective o(p, target, 0.7f, 0.3f, false, false);
  o.arrivalCallback.callback = &token_;
  // Within reach but still intending to move: the callback has to wait until the speed is 0.
  p->Requests()->IntentionSpeed = 0.5f;
  EXPECT_FALSE(o.IsComplete());
  EXPECT_EQ(g_log.calls, 0);
  p->Requests()->IntentionSpeed = 0.0f;
  EXPECT_FALSE(o.IsComplete());
  // The second poll finds the slot already emptied, so the callback is neither called nor released
  // again. The objective still reports that it is not complete.
  EXPECT_FALSE(o.IsComplete());
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.releases, 1);
  EXPECT_EQ(o.arrivalCallback.callback, nullptr);
  // The target moves away: its current position counts.
  target->SetPositionXYZ(5, 0, 0);
  // The position is read from the entity on each call; a copy taken at construction would still
  // give 0.
  EXPECT_EQ(o.GetTargetPosition().x, 5.0f);
}

TEST_F(MovementObjectiveTest, FacingHeadings) {
  constexpr float kPiF = 3.14159265f;
  CPed* p = MakePed({0, 0, 0}, 1.0f);
  // Heading 0 is +y and grows counter-clockwise, so +x lies at three quarters of a turn. The
  // result is kept positive: 1.5 pi, not -0.5 pi.
  EXPECT_NEAR(FacePositionObjective(p, {4, 0, 0}).GetTargetHeading(), 1.5f * kPiF, 1e-5f);
  EXPECT_NEAR(FacePositionObjective(p, {0, 4, 0}).GetTargetHeading(), 0.0f, 1e-5f);
  EXPECT_NEAR(FacePositionObjective(p, {-4, 0, 0}).GetTargetHeading(), 0.5f * kPiF, 1e-5f);
  EXPECT_EQ(FaceHeadingObjective(p, 2.0f).GetTargetHeading(), 2.0f);
  CPed* other = MakePed({0, -3, 0}, 0);
  FaceEntityObjective face(p, other, true);
  EXPECT_NEAR(face.GetTargetHeading(), kPiF, 1e-5f);
  // With its target gone the objective falls back to the ped's current heading, so the ped stays
  // as it is instead of turning towards some default.
  face.target.Set(nullptr);
  EXPECT_NEAR(face.GetTargetHeading(), p->GetHeading(), 1e-6f);
  // Type checks follow the class hierarchy: facing an entity counts as a face objective but not as
  // a move objective.
  EXPECT_TRUE(face.IsA(FaceObjective::GetTypeId()));
  EXPECT_FALSE(face.IsA(MoveObjective::GetTypeId()));
}

TEST_F(MovementObjectiveTest, KindsAndDefaults) {
  CPed* p = MakePed({0, 0, 0}, 0);
  CStimulus s;
  s.type = 14;
  s.position = CVector(3, 4, 0);
  MoveToStimulusObjective m(p, s);
  EXPECT_EQ(m.kind, kObjectiveMoveToStimulus);
  EXPECT_EQ(m.speed, 0.3f);
  EXPECT_EQ(m.arrivalRadius, 0.3f);
  // The target is the stimulus's own position (3, 4, 0), taken from the object passed in.
  EXPECT_EQ(m.GetTargetPosition().y, 4.0f);
  EXPECT_TRUE(m.IsA(MoveObjective::GetTypeId()));
  FollowPathObjective f(p);
  EXPECT_EQ(f.kind, kObjectiveFollowPath);
  EXPECT_EQ(f.pathIndex, -1);
  EXPECT_EQ(f.mode, 1);
  EXPECT_EQ(f.speed, 0.3f);
  EXPECT_EQ(FleeOnPathOnBikeObjective(p).kind, kObjectiveFleeOnPathOnBike);
  EXPECT_EQ(FollowEntityObjective(p, nullptr, 2).kind, kObjectiveFollowEntity);
  // Following shares the idea of an entity target with moving to one, but must keep a kind of its
  // own so the two can be told apart.
  EXPECT_NE(FollowEntityObjective(p, nullptr, 2).kind, kObjectiveMoveToEntity);
  EXPECT_EQ(FleeOnRoadOnBikeObjective(p).kind, kObjectiveFleeOnRoadOnBike);
  EXPECT_EQ(BikeBrawlObjective(p).kind, kObjectiveBikeBrawl);
  EXPECT_EQ(FPPassengerObjective(p, nullptr).kind, kObjectiveFPPassenger);
  // A path objective lets go of the callbacks it holds.
  {
    // The inner scope ends the objective's life before the count is read. Slots 0 and 2 are filled
    // with a gap between them, so the release must not stop at the first empty slot.
    FollowPathObjective held(p);
    held.callbacks[0].callback = &token_;
    held.callbacks[2].callback = &token_;
  }
  // Two, not more: empty slots are not released, and the objectives made earlier in this test held
  // no callbacks.
  EXPECT_EQ(g_log.releases, 2);
}

}  // namespace

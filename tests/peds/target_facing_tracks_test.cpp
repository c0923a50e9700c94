/*
 * Checks the tracks that turn a ped towards something, pass targets between peds, claim attack
 * rights, glance around and queue an attack on a leader's target. The fakes keep targets, orders
 * and calls in globals that SetUp clears, apart from the stimulus place, which counts only while
 * its flag is set. A turning track writes into the ped's action requests, and the vehicle entry
 * track sets the heading itself. Several tracks do their work in Start and others in Update, so
 * the tests check both return values: false from Update ends the track. Image parameters are set
 * by byte offset.
 */
#include "acttree/controller/target_facing_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Shared by the fake's getter and setter, so a target that a track sets is the one it finds when
// it asks again.
std::map<const CPed*, CEntity*> g_targets;
CPed* g_player = nullptr;
bool g_playerDead = false;
struct TargetSet {
  CPed* ped;
  CEntity* target;
};
std::vector<TargetSet> g_set;

struct FakeTargeters : PedProvider {
  CEntity* TargetEntity(CPed* p) override {
    auto it = g_targets.find(p);
    return it == g_targets.end() ? nullptr : it->second;
  }
  void SetPedTarget(CPed* p, CEntity* t, int32_t) override {
    // The log shows whether a target was set at all, which the map alone cannot show when the same
    // target is set again.
    g_set.push_back({p, t});
    g_targets[p] = t;
  }
  CPed* PlayerPed() override { return g_player; }
  bool IsDead(CPed*) override { return g_playerDead; }
  void SetLookAtPoint(CPed*, const CVector& at) override { lookAt = at; }
  // Starts at a point that no test expects, so a glance that was never given cannot pass for a
  // right one.
  CVector lookAt{9.0f, 9.0f, 9.0f};
};

// A car is any entity this answers class 0 for.
CEntity* g_car = nullptr;
int32_t g_entryKind = 0;
struct FakeCars : VehicleService {
  // With no car chosen, a real entity gets class 1, which the entry track must refuse.
  int32_t VehicleClass(const CEntity* v) override { return v == g_car ? 0 : 1; }
  int32_t SeatEntryKind(const CEntity*, int32_t) override { return g_entryKind; }
};

struct FacingOrder {
  int32_t kind = -1;  // -1: none
  float heading = 0.0f;
  bool doneWhenFacing = false;
  int removed = 0;
};
FacingOrder g_order;
bool g_hasStimulus = false;
CVector g_stimulusAt;
struct AttackOrder {
  CPed* ped;
  CEntity* target;
  int32_t flags;
  bool append;
};
std::vector<AttackOrder> g_attacks;

// Grants, releases and semaphores go into one list, so the tests can check their order as well as
// their contents.
struct RightsCall {
  std::string what;
  CPed* target;
  CPed* ped;
  float seconds;
};
std::vector<RightsCall> g_rights;
CEntity* g_focus = nullptr;
CPed* g_leader = nullptr;
std::map<const CPed*, CEntity*> g_sensed;
struct FakeRecords : AIService {
  void GrantAttackRights(CPed* t, CPed* p) override { g_rights.push_back({"grant", t, p, 0.0f}); }
  void ReleaseAttackRights(CPed* t, CPed* p) override {
    g_rights.push_back({"release", t, p, 0.0f});
  }
  void SetTargetSemaphore(CPed* t, CPed* p, float s) override {
    g_rights.push_back({"semaphore", t, p, s});
  }
  CEntity* Focus(CPed*) override { return g_focus; }
  CPed* AllyLeader(CPed*) override { return g_leader; }
  void SetSensedEntity(CPed* p, CEntity* e) override { g_sensed[p] = e; }
  bool CurrentStimulusPlace(CPed*, CEntity**, CVector* at) override {
    // The place is written only when there is a stimulus, and the entity is never filled in, so a
    // track has to work from the place alone.
    if (g_hasStimulus && at) *at = g_stimulusAt;
    return g_hasStimulus;
  }
  bool FacingObjective(CPed*, int32_t* kind, float* heading, bool* done) override {
    // Without an order the three outputs stay as the caller left them.
    if (g_order.kind < 0) return false;
    *kind = g_order.kind;
    *heading = g_order.heading;
    *done = g_order.doneWhenFacing;
    return true;
  }
  void RemoveCurrentObjective(CPed*) override {
    ++g_order.removed;
    // Clearing the kind makes the next query find no order, as after a real removal, while the
    // count stays for the test.
    g_order.kind = -1;
  }
  bool QueueAttackPedObjective(CPed* p, CEntity* t, int32_t flags, bool append) override {
    g_attacks.push_back({p, t, flags, append});
    return true;
  }
};

class TargetTrackTest : public ::testing::Test {
 protected:
  FakeTargeters peds_;
  FakeRecords ai_;
  // The fakes come before the slots that point to them, so the slots are destroyed first.
  ScopedService<PedService> pedService_{&peds_};
  ScopedService<AIService> aiService_{&ai_};
  FakeCars cars_;
  ScopedService<VehicleService> carService_{&cars_};
  // The usual scene: the ped at the origin facing +y, other 5 to its right, third 5 straight
  // ahead.
  CPed ped, other, third;

  void SetUp() override {
    g_car = nullptr;
    g_entryKind = 0;
    g_order = FacingOrder{};
    g_hasStimulus = false;
    g_attacks.clear();
    g_targets.clear();
    g_set.clear();
    g_rights.clear();
    g_sensed.clear();
    g_focus = nullptr;
    g_leader = nullptr;
    g_player = nullptr;
    g_playerDead = false;
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    ped.SetHeading(0.0f);  // faces +y
    other.SetPositionXYZ(5.0f, 0.0f, 0.0f);
    third.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
};

TEST_F(TargetTrackTest, FacingTurnsTowardsTheTargetOnTheSpot) {
  g_targets[&ped] = &other;  // to the right, +x
  FaceTargetTrack t;
  EXPECT_TRUE(t.KeepAlive());
  t.Start(Context());
  // Starts above zero so that the 0 below shows the track stopped the ped to turn on the spot.
  Requests().IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 0.0f);
  EXPECT_NEAR(Requests().FaceDirection[0], 1.0f, 1e-5f);
  EXPECT_NEAR(Requests().FaceDirection[1], 0.0f, 1e-5f);
  EXPECT_NEAR(Requests().IntentionDirection[0], 1.0f, 1e-5f);
}

// The target is on +y, so a turn would write 1 into the second component; the 0 there and the
// untouched speed show that nothing was requested.
TEST_F(TargetTrackTest, APedAlreadyFacingItsTargetIsLeftAlone) {
  g_targets[&ped] = &third;  // straight ahead
  FaceTargetTrack t;
  t.Start(Context());
  Requests().IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 1.0f);
  EXPECT_FLOAT_EQ(Requests().FaceDirection[1], 0.0f);
}

TEST_F(TargetTrackTest, NoEntityEndsUnlessTheTrackKeepsRunning) {
  FaceTargetTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  // This byte lets the track go on when there is no entity to face.
  t.Image().Set<uint8_t>(36, 1);
  EXPECT_TRUE(t.Update(0.02f));
}

// The stop rule ends the track once forward . d > 1 - sin(tolerance).
struct StopCase {
  const char* name;
  float targetAngleDeg;  // from straight ahead
  bool ends;
};
class FaceStopTest : public TargetTrackTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FaceStopTest, TheDefaultToleranceIsTwentyDegrees) {
  const float a = GetParam().targetAngleDeg * kPi / 180.0f;
  // The angle is measured clockwise from +y, so the dot product of the ped's forward and the
  // direction to the target is simply its cosine.
  other.SetPositionXYZ(5.0f * std::sin(a), 5.0f * std::cos(a), 0.0f);
  g_targets[&ped] = &other;
  FaceTargetTrack t;
  // Byte 28 switches the stop rule on. The tolerance is not written, so the default is what
  // decides.
  t.Image().Set<uint8_t>(28, 1);
  t.Start(Context());
  // At 45 degrees the cosine 0.707 is above 0.658 and the track ends; at 55 it is 0.574 and the
  // track goes on.
  EXPECT_EQ(t.Update(0.02f), !GetParam().ends);
}

// 1 - sin(20 degrees) = 0.658, cos(48.9 degrees).
INSTANTIATE_TEST_SUITE_P(Stop, FaceStopTest,
                         ::testing::Values(StopCase{"Ahead", 0.0f, true},
                                           StopCase{"FortyFive", 45.0f, true},
                                           StopCase{"FiftyFive", 55.0f, false},
                                           StopCase{"Behind", 180.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetTrackTest, AHitTurnsThePedTowardsItsSource) {
  PedActionState hit;
  Context()->ActionState = &hit;
  FaceHitDirectionTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // nothing pending
  hit.flagByte = 1;
  // Despite the accessor's name the vector is used as the direction of the push, so the ped has to
  // face its opposite.
  hit.HitSourcePosition()[0] = 1.0f;  // pushed towards +x: the source is at -x
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], -1.0f);
  // The state is a local of this test, and the ped outlives it, so the pointer must not stay in
  // the context.
  Context()->ActionState = nullptr;
}

TEST_F(TargetTrackTest, TargetPlayerTargetsALivePlayerEveryUpdate) {
  TargetPlayerTrack t;
  // KeepAlive is false, yet Update goes on answering true as long as a live player is there.
  EXPECT_FALSE(t.KeepAlive());
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // no player
  g_player = &other;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_FALSE(g_set.empty());
  EXPECT_EQ(g_set.back().target, &other);
  g_playerDead = true;
  EXPECT_FALSE(t.Update(0.02f));
}

TEST_F(TargetTrackTest, TheFocusTakesOverTheTarget) {
  g_targets[&ped] = &other;
  g_focus = &third;
  GiveTargetToFocusTrack t;
  t.Start(Context());
  // The hand-over takes a single update. The focus gets both the target and the sensed entity,
  // which are kept apart.
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_targets[&third], &other);
  EXPECT_EQ(g_sensed[&third], &other);
  // A focus that is the target itself is left alone.
  g_set.clear();
  // Handing over now would make this ped its own target.
  g_focus = &other;
  t.Update(0.02f);
  EXPECT_TRUE(g_set.empty());
}

TEST_F(TargetTrackTest, AFollowerTakesItsLeadersTarget) {
  g_leader = &third;
  g_targets[&third] = &other;
  SetMyTargetToMyLeadersTargetTrack t;
  // The target is already set when Start returns; the Update that follows has nothing left to do
  // and ends the track.
  EXPECT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_targets[&ped], &other);
  EXPECT_EQ(g_sensed[&ped], &other);
  EXPECT_FALSE(t.Update(0.02f));
}

// Four calls are expected: the grant, the release, then the semaphore twice, once from Start with
// the default 1 s and once from Update with the 2.5 s written in between. The first Start has no
// target and must add nothing.
TEST_F(TargetTrackTest, RightsAndSemaphoreGoToTheTargetsRecord) {
  TargetAttackRightsAcquireTrack a;
  EXPECT_FALSE(a.Start(Context()));
  EXPECT_TRUE(g_rights.empty());  // no target
  g_targets[&ped] = &other;
  a.Start(Context());
  TargetAttackRightsReleaseTrack r;
  r.Start(Context());
  SetTargetSemaphoreTrack s;
  EXPECT_FALSE(s.KeepAlive());
  EXPECT_TRUE(s.Start(Context()));
  s.Image().Set<float>(24, 2.5f);
  EXPECT_TRUE(s.Update(0.02f));
  ASSERT_EQ(g_rights.size(), 4u);
  EXPECT_EQ(g_rights[0].what, "grant");
  EXPECT_EQ(g_rights[0].target, &other);
  EXPECT_EQ(g_rights[0].ped, &ped);
  EXPECT_EQ(g_rights[1].what, "release");
  EXPECT_FLOAT_EQ(g_rights[2].seconds, 1.0f);
  EXPECT_FLOAT_EQ(g_rights[3].seconds, 2.5f);
}

TEST_F(TargetTrackTest, AStimulusTurnsThePedTowardsWhereItHappened) {
  FaceStimulusTrack t;
  EXPECT_TRUE(t.KeepAlive());
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // none
  g_hasStimulus = true;
  // The 3 of height must not reach the requested direction, which stays level.
  g_stimulusAt = CVector(-4.0f, 0.0f, 3.0f);  // to the left, above
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_NEAR(Requests().FaceDirection[0], -1.0f, 1e-5f);
  EXPECT_NEAR(Requests().FaceDirection[2], 0.0f, 1e-5f);
  // Standing on the spot itself turns nowhere.
  Requests().FaceDirection[0] = 7.0f;
  g_stimulusAt = CVector(0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(t.Update(0.02f));
  // No unit direction has a component of 7, so finding it again proves that nothing was written.
  // The zero vector to the ped's own place has no direction to normalise.
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], 7.0f);
}

TEST_F(TargetTrackTest, ThePedTurnsToWhatKnockedItDownUntilItFacesIt) {
  FaceDiveEntityTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // nothing knocked it down
  ped.damageSource = &other;      // to the right
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_NEAR(Requests().FaceDirection[0], 1.0f, 1e-5f);
  // Straight ahead already counts as facing, so the track ends here even though the source is
  // still set.
  ped.damageSource = &third;  // straight ahead
  EXPECT_FALSE(t.Update(0.02f));
  // Members are destroyed in reverse order, so third goes before ped; the pointer is cleared so
  // that ped does not keep it.
  ped.damageSource = nullptr;
}

// The heading is set at once; the stop flag ends the track once it was already right.
struct EntryCase {
  const char* name;
  int32_t entryKind;
  // For entry kind 3 the seat picks the side: seat 0 adds a quarter turn to the car's heading and
  // seat 2 takes one away.
  int32_t seat;
  float pedHeading;
  bool stop;
  float heading;  // afterwards
  bool running;
};
class FaceEntryTest : public TargetTrackTest, public ::testing::WithParamInterface<EntryCase> {};

// The car's heading is 0.5 in every case. Whether the ped was already right has to be judged from
// its heading before the track overwrites it, since afterwards the two always agree.
TEST_P(FaceEntryTest, ThePedTurnsToTheDoorsWay) {
  const EntryCase& c = GetParam();
  g_car = &other;
  other.SetHeading(0.5f);
  g_entryKind = c.entryKind;
  ped.targetVehicle = &other;
  ped.SetHeading(c.pedHeading);
  FaceVehicleForEntryTrack t;
  t.Image().Set<int32_t>(28, c.seat);
  t.Image().Set<uint8_t>(32, c.stop ? 1 : 0);
  t.Start(Context());
  EXPECT_EQ(t.Update(0.02f), c.running);
  EXPECT_NEAR(ped.GetHeading(), c.heading, 1e-4f);
  ped.targetVehicle = nullptr;
}

// With the stop flag, a front entry 1.5 - 0.5 = 1.0 off ends the track and one 3.0 off does not.
// From the side, seat 2 wants 0.5 - 1.57 = -1.07, so a ped at 0 is 1.07 off and goes on, while one
// only 0.05 off ends. FrontNoStop goes on because its flag is clear.
INSTANTIATE_TEST_SUITE_P(
    Entry, FaceEntryTest,
    ::testing::Values(EntryCase{"FrontNoStop", 0, 0, 2.0f, false, 0.5f, true},
                      EntryCase{"FrontStopWithinAQuarterTurn", 0, 0, 1.5f, true, 0.5f, false},
                      EntryCase{"FrontStopBehind", 0, 0, 3.5f, true, 0.5f, true},
                      EntryCase{"SideLeft", 3, 0, 0.0f, true, 0.5f + kPi / 2, true},
                      EntryCase{"SideRightSeatTwo", 3, 2, 0.0f, true, 0.5f - kPi / 2, true},
                      EntryCase{"SideAlreadyThere", 3, 0, 0.5f + kPi / 2 + 0.05f, true,
                                0.5f + kPi / 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetTrackTest, OnlyACarTargetIsFacedForEntry) {
  FaceVehicleForEntryTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // no vehicle
  // SetUp left no car chosen, so this entity answers class 1 and the heading must stay at 1.0.
  ped.targetVehicle = &other;     // a bike
  ped.SetHeading(1.0f);
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(ped.GetHeading(), 1.0f);
  ped.targetVehicle = nullptr;
}

TEST_F(TargetTrackTest, LookingAroundGlancesThroughFiveAnglesAndLetsGoAtTheEnd) {
  // The glance point lies at this distance from the ped.
  ped.visionRange = 10.0f;
  LookAroundTrack t;
  t.Start(Context());
  // Elapsed 0.5, 1.5, ... : angles 0, -40, 15, -15, 40, then 0 again.
  const float angles[6] = {0.0f, -40.0f, 15.0f, -15.0f, 40.0f, 0.0f};
  float dt = 0.5f;
  for (float a : angles) {
    EXPECT_TRUE(t.Update(dt));
    dt = 1.0f;
    const float r = a * kPi / 180.0f;
    // Forward is +y; the angle turns it anticlockwise.
    EXPECT_NEAR(peds_.lookAt.x, -10.0f * std::sin(r), 1e-3f) << a;
    EXPECT_NEAR(peds_.lookAt.y, 10.0f * std::cos(r), 1e-3f) << a;
    EXPECT_NEAR(peds_.lookAt.z, 1.5f, 1e-5f);
  }
  // A bad time step is not added.
  EXPECT_TRUE(t.Update(std::nanf("")));
  // The elapsed time is still 5.5 and the angle still 0. A NaN added to it would have spoilt every
  // later glance as well.
  EXPECT_NEAR(peds_.lookAt.y, 10.0f, 1e-3f);
  t.End();
  // End lets the point go by passing the zero vector, which the service takes as no point.
  EXPECT_FLOAT_EQ(peds_.lookAt.MagnitudeSqr(), 0.0f);
}

// Through the peds' own answer the glance lands in the ped's look-at control, which takes the
// zero vector at the end as no point at all.
TEST_F(TargetTrackTest, LookingAroundSteersTheLookAtControlsPoint) {
  PedProvider real;
  // Takes the slot over from the fixture's fake, so the glance runs through the real provider into
  // the ped's own control.
  ScopedService<PedService> guard{&real};
  ped.visionRange = 10.0f;
  ped.SetPositionXYZ(1.0f, 2.0f, 0.0f);
  LookAroundTrack t;
  t.Start(Context());
  ASSERT_TRUE(t.Update(0.5f));
  EXPECT_NEAR(ped.lookAt.lookPoint.x, 1.0f, 1e-4f);
  // The offset is added to the ped's place: 2 + 10 = 12 ahead, with x still 1 and the point 1.5
  // up.
  EXPECT_NEAR(ped.lookAt.lookPoint.y, 12.0f, 1e-4f);
  EXPECT_NEAR(ped.lookAt.lookPoint.z, 1.5f, 1e-4f);
  t.End();
  // A fresh control shows what no point looks like, so the test does not depend on the value that
  // stands for it.
  const CVector none = SpineControl().lookPoint;
  EXPECT_EQ(ped.lookAt.lookPoint.x, none.x);
  EXPECT_EQ(ped.lookAt.lookPoint.y, none.y);
  EXPECT_EQ(ped.lookAt.lookPoint.z, none.z);
}

struct ObjectiveCase {
  const char* name;
  int32_t kind;
  float heading;
  bool doneWhenFacing;
  bool running;
  int removed;
};
class FaceObjectiveTest : public TargetTrackTest,
                          public ::testing::WithParamInterface<ObjectiveCase> {};

// Facing is decided by the cosine of the heading, as the ped looks along heading 0: 0.3 gives
// 0.955 and -0.8 gives 0.697, both above 0.658, while -1.4 gives 0.170 and 3.0 gives -0.990. Kind
// 4 ends only if its order also says it is done when facing, so the same heading 0 appears with
// both outcomes.
TEST_P(FaceObjectiveTest, TheObjectiveEndsOnceThePedFacesItsWay) {
  const ObjectiveCase& c = GetParam();
  g_order.kind = c.kind;
  g_order.heading = c.heading;
  g_order.doneWhenFacing = c.doneWhenFacing;
  Requests().IntentionSpeed = 1.0f;
  FaceObjectiveTrack t;
  t.Start(Context());
  EXPECT_EQ(t.Update(0.02f), c.running);
  EXPECT_EQ(g_order.removed, c.removed);
  // The direction and the zero speed are requested in the final update too, so the checks hold for
  // ended and running cases alike.
  const CVector d = HeadingToForward(c.heading);
  EXPECT_NEAR(Requests().FaceDirection[0], d.x, 1e-5f);
  EXPECT_NEAR(Requests().IntentionDirection[1], d.y, 1e-5f);
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 0.0f);
}

// 1 - sin(20 degrees) = 0.658: within about 70 degrees counts as facing.
INSTANTIATE_TEST_SUITE_P(
    Objective, FaceObjectiveTest,
    ::testing::Values(ObjectiveCase{"HeadingAhead", 2, 0.3f, false, false, 1},
                      ObjectiveCase{"HeadingBehind", 2, 3.0f, false, true, 0},
                      ObjectiveCase{"PositionNearlyAhead", 3, -0.8f, false, false, 1},
                      ObjectiveCase{"PositionSideways", 3, -1.4f, false, true, 0},
                      ObjectiveCase{"EntityKeepsFacing", 4, 0.0f, false, true, 0},
                      ObjectiveCase{"EntityDoneWhenFacing", 4, 0.0f, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetTrackTest, NoFacingObjectiveEndsTheTrack) {
  FaceObjectiveTrack t;
  t.Start(Context());
  Requests().IntentionSpeed = 1.0f;
  EXPECT_FALSE(t.Update(0.02f));
  // Without an order the track must end before it touches the requests, or it would stop a walking
  // ped.
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 1.0f);
}

TEST_F(TargetTrackTest, AFollowerQueuesAnAttackOnItsLeadersTarget) {
  AttackMyLeadersTargetTrack t;
  EXPECT_FALSE(t.KeepAlive());
  // Having no leader is no failure: Start still answers true but queues nothing, which the count
  // of two further down confirms.
  EXPECT_TRUE(t.Start(Context()));  // no leader
  g_leader = &third;
  g_targets[&third] = &other;
  EXPECT_TRUE(t.Start(Context()));
  // Both bytes are nonzero by default, giving flags 2 and an order appended at the end. Clearing
  // byte 25 changes the flags to 3, and clearing byte 26 turns append off.
  t.Image().Set<uint8_t>(25, 0);  // not urgent
  t.Image().Set<uint8_t>(26, 0);  // at the front
  t.Start(Context());
  ASSERT_EQ(g_attacks.size(), 2u);
  EXPECT_EQ(g_attacks[0].ped, &ped);
  EXPECT_EQ(g_attacks[0].target, &other);
  EXPECT_EQ(g_attacks[0].flags, 2);
  EXPECT_TRUE(g_attacks[0].append);
  EXPECT_EQ(g_attacks[1].flags, 3);
  EXPECT_FALSE(g_attacks[1].append);
  // A leader whose target is no ped gives nothing.
  g_targets[&third] = nullptr;
  // The count stays at two, so this Start queued nothing.
  t.Start(Context());
  EXPECT_EQ(g_attacks.size(), 2u);
}

}  // namespace

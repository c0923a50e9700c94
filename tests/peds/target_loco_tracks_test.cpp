#include "acttree/controller/target_loco_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

struct Order {
  int count = 0;
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
  CEntity* target = nullptr;
};
Order g_order;
bool g_orderResult = true;
CEntity* g_target = nullptr;
CPed* g_player = nullptr;
CEntity* g_partner = nullptr;
bool g_kissable = false;
CEntity* g_threat = nullptr;
CEntity* g_guarded = nullptr;
CEntity* g_targetSet = nullptr;
bool g_inTether = true;
CVector g_tetherPoint;
uint8_t g_stationary = 0;
int g_slotRequests = 0;
bool g_attackLineClear = true;
bool g_pullsToCentre = false;
int g_attackLineTests = 0;

struct LocoPeds : PedProvider {
  bool MoveTo(CPed*, const CVector& point, uint32_t flags, float speed, float radius) override {
    g_order = {g_order.count + 1, point, flags, speed, radius, nullptr};
    return g_orderResult;
  }
  bool MoveToBeside(CPed*, const CVector& point, uint32_t flags, float speed, float radius,
                    CEntity* target) override {
    g_order = {g_order.count + 1, point, flags, speed, radius, target};
    return g_orderResult;
  }
  bool MoveToEntity(CPed*, CEntity* entity, uint32_t flags, float speed, float radius) override {
    g_order = {g_order.count + 1,
               entity ? entity->GetPosition() : CVector(),
               flags,
               speed,
               radius,
               entity};
    return g_orderResult;
  }
  CEntity* TargetEntity(CPed*) override { return g_target; }
  CPed* PlayerPed() override { return g_player; }
  uint8_t StationaryFlag(CPed*) override { return g_stationary; }
  void SetPedTarget(CPed*, CEntity* target, int32_t) override { g_targetSet = target; }
};

struct LocoAI : AIService {
  // The combat record's answer: the weapons' first ranged weapon.
  bool HasRangedWeapon(CPed* p) override { return svc::Weapons().FirstRangedWeapon(p) >= 0; }
  CEntity* SocialPartner(const CPed*) override { return g_partner; }
  bool IsReadyToBeKissed(CPed*) override { return g_kissable; }
  CEntity* Threat(const CPed*) override { return g_threat; }
  CEntity* GuardTarget(CPed*) override { return g_guarded; }
  bool TetherContains(CPed*, const CVector&) override { return g_inTether; }
  void ClampToTether(CPed*, CVector* point, float margin) override {
    EXPECT_FLOAT_EQ(margin, -0.3f);
    *point = g_tetherPoint;
  }
  bool IsLineOfAttackClearFrom(CPed*, const CVector&, CEntity*, int32_t flags) override {
    EXPECT_EQ(flags, 3);
    ++g_attackLineTests;
    return g_attackLineClear;
  }
  bool TetherMovesToCentre(CPed*) override { return g_pullsToCentre; }
  bool RequestAttackSlot(CPed*) override {
    ++g_slotRequests;
    return true;
  }
};

class TargetLocoTest : public WorldTest {
 protected:
  LocoPeds pedProvider_;
  LocoAI ai_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  CPed ped, other;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
  bool Strafing() const { return ped.GetPedFlag(kPedFlagStrafing) != 0; }
  void SetUp() override {
    WorldTest::SetUp();
    g_order = Order{};
    g_orderResult = true;
    g_target = nullptr;
    g_player = nullptr;
    g_partner = nullptr;
    g_kissable = false;
    g_threat = g_guarded = g_targetSet = nullptr;
    g_inTether = true;
    g_tetherPoint = CVector();
    g_stationary = 0;
    g_slotRequests = 0;
    g_attackLineClear = true;
    g_pullsToCentre = false;
    g_attackLineTests = 0;
    ped.SetHeading(0.0f);  // forward +y
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
  }
};

// k = (5 + 0.8) / 2 = 2.9 from the target, towards the ped; within 2k the ped holds and strafes.
struct KeepCase {
  const char* name;
  float targetY;
  bool orderOk;
  bool kissable;
  float destY;
  uint32_t flags;
  bool strafing;
};
class KeepDistanceTest : public TargetLocoTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepDistanceTest, ThePedHoversAtASocialDistance) {
  const KeepCase& c = GetParam();
  other.SetPositionXYZ(0.0f, c.targetY, 0.0f);
  g_target = &other;
  g_orderResult = c.orderOk;
  CPed player;
  g_player = &player;
  g_partner = &player;
  g_kissable = c.kissable;
  Requests().IntentionSpeed = 0.7f;
  Requests().FaceDirection[0] = 5.0f;
  KeepDistanceLocoTrack t;
  EXPECT_TRUE(t.KeepAlive());
  ped.SetPedFlag(kPedFlagStrafing, 1);
  t.Start(Context());
  EXPECT_FALSE(Strafing());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_NEAR(g_order.point.y, c.destY, 1e-4f);
  EXPECT_EQ(g_order.flags, c.flags);
  EXPECT_FLOAT_EQ(g_order.speed, 1.0f);
  EXPECT_NEAR(g_order.radius, c.targetY - c.destY, 1e-4f);
  EXPECT_EQ(Strafing(), c.strafing);
  // Facing the target while strafing or when the order failed; the stop only for a failure.
  const bool faces = c.strafing || !c.orderOk;
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], faces ? 0.0f : 5.0f);
  if (faces) EXPECT_FLOAT_EQ(Requests().FaceDirection[1], 1.0f);
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, c.orderOk ? 0.7f : 0.0f);
  t.End();
  EXPECT_FALSE(Strafing());
}

INSTANTIATE_TEST_SUITE_P(
    Keep, KeepDistanceTest,
    ::testing::Values(KeepCase{"FarApproaches", 10.0f, true, false, 7.1f, 0x18u, false},
                      KeepCase{"CloseHoldsAndStrafes", 4.0f, true, false, 1.1f, 0x10u, true},
                      KeepCase{"FailedOrderStopsFacingIt", 4.0f, false, false, 1.1f, 0x10u, false},
                      // (2.6 + 0.8) / 2 = 1.7 while the player may kiss it.
                      KeepCase{"KissCloser", 4.0f, true, true, 2.3f, 0x18u, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetLocoTest, NoTargetEndsEveryTrack) {
  KeepDistanceLocoTrack keep;
  keep.Start(Context());
  EXPECT_FALSE(keep.Update(0.02f));
  CircleAroundTargetLocoTrack circle;
  circle.Start(Context());
  EXPECT_FALSE(circle.Update(0.02f));
  ChaseLocoTrack chase;
  chase.Start(Context());
  EXPECT_FALSE(chase.Update(0.02f));
  PursuitLocoTrack pursuit;
  pursuit.Start(Context());
  EXPECT_FALSE(pursuit.Update(0.02f));
  // A guard with no guarded entity ends even with a target.
  g_target = &other;
  GuardLocoTrack guard;
  guard.Start(Context());
  EXPECT_FALSE(guard.Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
}

// Ped at the origin, target 5 ahead: the bearing from the target is pi; one step of 0.35 rad
// either way puts the aim point on the circle of radius 5 round the target.
TEST_F(TargetLocoTest, CirclingStepsTheBearingRoundTheTarget) {
  other.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  g_target = &other;
  for (bool clockwise : {true, false}) {
    CircleAroundTargetLocoTrack t;
    t.Image().Set<uint8_t>(32, clockwise ? 1 : 0);
    t.Image().Set<float>(24, 4.0f);
    t.Start(Context());
    g_orderResult = clockwise;
    EXPECT_EQ(t.Update(0.02f), clockwise);
    const float b = 3.14159265f + (clockwise ? 0.35f : -0.35f);
    EXPECT_NEAR(g_order.point.x, 4.0f * std::sin(b), 1e-4f);
    EXPECT_NEAR(g_order.point.y, 5.0f + 4.0f * std::cos(b), 1e-4f);
    EXPECT_EQ(g_order.flags, 0x18u);
    EXPECT_FLOAT_EQ(g_order.speed, 1.5f);
    EXPECT_FLOAT_EQ(g_order.radius, 0.0f);
    EXPECT_EQ(g_order.target, &other);
  }
}

// The pursued ped is the threat, met through the mover's ped order; the order's result ends the
// track, and a stationary ped is held still.
TEST_F(TargetLocoTest, PursuitRunsAfterTheThreat) {
  other.SetPositionXYZ(0.0f, 6.0f, 0.0f);
  g_threat = &other;
  CPed player;
  g_player = &player;
  g_target = &other;
  for (bool ok : {true, false}) {
    PursuitLocoTrack t;
    EXPECT_TRUE(t.KeepAlive());
    t.Image().Set<uint8_t>(24, ok ? 1 : 0);
    g_orderResult = ok;
    g_stationary = ok ? 1 : 0;
    g_targetSet = nullptr;
    ped.SetPedFlag(kPedFlagStrafing, 1);
    Requests().IntentionSpeed = 0.9f;
    EXPECT_TRUE(t.Start(Context()));
    EXPECT_FALSE(Strafing());
    EXPECT_EQ(t.Update(0.02f), ok);
    EXPECT_EQ(g_order.target, &other);
    EXPECT_EQ(g_order.flags, 0x2001Cu);
    EXPECT_FLOAT_EQ(g_order.speed, 1.1f);
    EXPECT_FLOAT_EQ(g_order.radius, 0.6f);
    // Parameter 24 makes the player the target, whatever it had.
    EXPECT_EQ(g_targetSet, ok ? player.AsEntity() : nullptr);
    EXPECT_FLOAT_EQ(Requests().IntentionSpeed, ok ? 0.0f : 0.9f);
  }
  // A dead threat is no one to pursue.
  other.isDead = true;
  PursuitLocoTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
}

// Both stop distances 1.0 unless given; the target straight ahead at `targetY`.
struct ChaseCase {
  const char* name;
  float targetY;
  bool inTether;
  int orders;
  CEntity* (*orderTarget)(CPed* other);
  float speed, radius, pointY;
  bool strafing;
};
class ChaseLocoTest : public TargetLocoTest, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(ChaseLocoTest, ThePedClosesAndStopsShort) {
  const ChaseCase& c = GetParam();
  other.SetPositionXYZ(0.0f, c.targetY, 0.0f);
  g_target = &other;
  g_inTether = c.inTether;
  g_tetherPoint = CVector(0.0f, 5.0f, 0.0f);
  Requests().FaceDirection[0] = 5.0f;
  Requests().IntentionDirection[0] = 5.0f;
  ChaseLocoTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, c.orders);
  if (c.orders) {
    EXPECT_EQ(g_order.target, c.orderTarget(&other));
    EXPECT_EQ(g_order.flags, 0x1Cu);
    EXPECT_NEAR(g_order.speed, c.speed, 1e-5f);
    EXPECT_FLOAT_EQ(g_order.radius, c.radius);
    EXPECT_FLOAT_EQ(g_order.point.y, c.pointY);
  }
  EXPECT_EQ(Strafing(), c.strafing);
  // A strafing ped faces the target; one standing turns its move that way too.
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], c.strafing ? 0.0f : 5.0f);
  EXPECT_FLOAT_EQ(Requests().IntentionDirection[0], c.orders ? 5.0f : 0.0f);
  if (c.strafing) EXPECT_FLOAT_EQ(Requests().FaceDirection[1], 1.0f);
}

CEntity* Itself(CPed* other) { return other->AsEntity(); }
CEntity* NoEntity(CPed*) { return nullptr; }

INSTANTIATE_TEST_SUITE_P(
    Chase, ChaseLocoTest,
    ::testing::Values(
        // (1.5 - 1) x 0.01 + 1.5.
        ChaseCase{"InsideTheTether", 1.5f, true, 1, Itself, 1.505f, 0.8f, 1.5f, false},
        ChaseCase{"FarRunsAtMost3", 400.0f, true, 1, Itself, 3.0f, 0.8f, 400.0f, false},
        ChaseCase{"WithinStopDistanceStands", 0.8f, true, 0, NoEntity, 0, 0, 0, true},
        // The tether's nearest point (0, 5): (5 - 2) x 0.5, kept to 1, radius 2 after no order.
        ChaseCase{"OutsideTheTetherToItsEdge", 10.0f, false, 1, NoEntity, 1.0f, 2.0f, 5.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Once stopped the stop distance is field 24's: a target stepping back within it moves no one.
TEST_F(TargetLocoTest, ChaseStaysStoppedWithinTheStoppedDistance) {
  g_target = &other;
  ChaseLocoTrack t;
  t.Image().Set<float>(24, 2.0f);
  t.Start(Context());
  other.SetPositionXYZ(0.0f, 0.5f, 0.0f);
  t.Update(0.02f);
  other.SetPositionXYZ(0.0f, 1.5f, 0.0f);
  t.Update(0.02f);
  EXPECT_EQ(g_order.count, 0);
  other.SetPositionXYZ(0.0f, 2.5f, 0.0f);
  t.Update(0.02f);
  EXPECT_EQ(g_order.count, 1);
}

// The post at `postY`, the ped at the origin, the intruder (if any) at `intruderY`.
struct GuardCase {
  const char* name;
  float postY;
  bool intruder;
  float intruderY;
  float destY, speed;
  bool atPost;
};
class GuardLocoTest : public TargetLocoTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardLocoTest, TheGuardKeepsBetweenPostAndIntruder) {
  const GuardCase& c = GetParam();
  CPed post;
  post.SetPositionXYZ(0.0f, c.postY, 0.0f);
  g_guarded = &post;
  other.SetPositionXYZ(0.0f, c.intruderY, 0.0f);
  g_target = c.intruder ? other.AsEntity() : nullptr;
  Requests().FaceDirection[0] = 5.0f;
  GuardLocoTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_EQ(g_order.flags, 0x11Cu);
  EXPECT_NEAR(g_order.point.y, c.destY, 1e-5f);
  EXPECT_NEAR(g_order.speed, c.speed, 1e-5f);
  // 0.15, widened half again after no order.
  EXPECT_FLOAT_EQ(g_order.radius, 0.225f);
  EXPECT_EQ(g_slotRequests, c.intruder ? 1 : 0);
  EXPECT_EQ(t.Image().Get<uint8_t>(53), c.atPost ? 1 : 0);
  EXPECT_EQ(Strafing(), c.atPost);
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], c.atPost && c.intruder ? 0.0f : 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Guard, GuardLocoTest,
    ::testing::Values(
        // Three from the post with 0.6 kept short: at most 2.4 out; 2.4 x 0.5 kept to 1, x 1.25.
        GuardCase{"IntruderThreeFromThePost", 0.0f, true, 3.0f, 2.4f, 1.25f, false},
        GuardCase{"FarIntruderHeldAtTheRing", 0.0f, true, 20.0f, 7.0f, 1.25f, false},
        // No intruder: the ped's own spot pushed out to the inner radius; 0.5 away is there.
        GuardCase{"AloneOutToTheInnerRing", -0.5f, false, 0.0f, 0.5f, 0.3125f, true},
        GuardCase{"IntruderOnThePostIsMetThere", 4.0f, true, 4.0f, 4.0f, 1.25f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- WaitForTargetLoco ----------------------------------------------------------------------

struct WaitWeapons : WeaponService {
  int32_t ranged = 5;  // -1: no ranged weapon with ammunition
  bool armed = false;
  float range = 0.0f;
  int32_t FirstRangedWeapon(CPed*) override { return ranged; }
  bool IsArmed(CPed*) override { return armed; }
  float WeaponRange(CPed*) override { return range; }
};

class WaitForTargetTest : public TargetLocoTest {
 protected:
  WaitWeapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  WaitForTargetLocoTrack t;
  CVector Spot() {
    return CVector(t.Image().Get<float>(52), t.Image().Get<float>(56), t.Image().Get<float>(60));
  }
  bool Chosen() { return t.Image().Get<uint8_t>(48) != 0; }
  void SetUp() override {
    TargetLocoTest::SetUp();
    // The threat stands on a ledge 4 ahead and 2 up.
    other.SetPositionXYZ(0.0f, 4.0f, 2.0f);
    g_threat = &other;
    ASSERT_TRUE(t.KeepAlive());
    ASSERT_TRUE(t.Start(Context()));
  }
};

// Without a gun with ammunition, or level with its threat, the ped only faces it.
struct OnlyFacesCase {
  const char* name;
  int32_t ranged;
  float threatZ;
};
class WaitOnlyFacesTest : public WaitForTargetTest,
                          public ::testing::WithParamInterface<OnlyFacesCase> {};

TEST_P(WaitOnlyFacesTest, FacesTheThreatAndOrdersNothing) {
  weapons_.ranged = GetParam().ranged;
  other.SetPositionXYZ(3.0f, 4.0f, GetParam().threatZ);
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
  EXPECT_EQ(g_attackLineTests, 0);
  EXPECT_TRUE(Strafing());
  EXPECT_NEAR(Requests().FaceDirection[0], 0.6f, 1e-5f);
  EXPECT_NEAR(Requests().FaceDirection[1], 0.8f, 1e-5f);
  EXPECT_NEAR(Requests().IntentionDirection[1], 0.8f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Wait, WaitOnlyFacesTest,
                         ::testing::Values(OnlyFacesCase{"NoRangedWeapon", -1, 2.0f},
                                           OnlyFacesCase{"LevelWithTheThreat", 5, 1.0f},
                                           OnlyFacesCase{"BelowByNoMoreThanOne", 5, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitForTargetTest, NoThreatEndsAndStartAndEndClearStrafing) {
  g_threat = nullptr;
  EXPECT_FALSE(t.Update(0.02f));
  ped.SetPedFlag(kPedFlagStrafing, 1);
  EXPECT_TRUE(t.End());
  EXPECT_FALSE(Strafing());
  // The ped is not its own threat.
  g_threat = &ped;
  EXPECT_FALSE(t.Update(0.02f));
}

TEST_F(WaitForTargetTest, OutsideAReturningTetherWalksBackFirst) {
  g_pullsToCentre = true;
  g_inTether = false;
  g_tetherPoint = CVector(1.0f, 2.0f, 0.0f);
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_FLOAT_EQ(g_order.point.x, 1.0f);
  EXPECT_EQ(g_order.flags, 0u);
  EXPECT_FLOAT_EQ(g_order.speed, 1.5f);
  EXPECT_FLOAT_EQ(g_order.radius, 0.3f);
  EXPECT_EQ(g_attackLineTests, 0);
}

// The first ring probe lies on the ped's side of the threat; once chosen the ped heads for it
// and stops strafing while the order holds.
TEST_F(WaitForTargetTest, ChoosesARingSpotThenRunsToIt) {
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  EXPECT_EQ(g_order.count, 0);
  EXPECT_TRUE(Strafing());
  const float radius = t.Image().Get<float>(64);
  const float step = t.Image().Get<float>(68);
  EXPECT_GE(step, 1.0f);
  EXPECT_LE(step, 3.0f);
  EXPECT_FLOAT_EQ(radius, step);
  EXPECT_NEAR(Spot().x, 0.0f, 1e-4f);
  EXPECT_NEAR(Spot().y, 4.0f - step, 1e-4f);
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_EQ(g_order.flags, 0x2261Cu);
  EXPECT_NEAR(g_order.point.y, 4.0f - step, 1e-4f);
  EXPECT_FALSE(Strafing());
  // A refused order leaves it strafing at the threat.
  g_orderResult = false;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(Strafing());
  // A spot that no longer fits is dropped and the rings start again.
  g_attackLineClear = false;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FALSE(Chosen());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(64), 4.0f * step);
}

// Other peds keep clear of the spot the ped runs to, only while the order to it holds; the ped's
// next frame gives the claim up.
TEST_F(WaitForTargetTest, TheSpotItRunsToIsClaimedWhileTheOrderHolds) {
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  EXPECT_EQ(ped.spotClaimed, 0) << "chosen, not yet ordered";
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_EQ(ped.spotClaimed, 1);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, Spot().x);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.y, Spot().y);
  ped.spotClaimed = 0;
  g_orderResult = false;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(ped.spotClaimed, 0) << "a refused order claims nothing";
}

// The attacked mark goes once the ped stands on its spot: where its frame began, or the
// spot it claimed once it runs there.
TEST_F(WaitForTargetTest, TheAttackedMarkClearsOnlyOnTheSpot) {
  ped.frameStartPosition = ped.GetPosition();
  ped.attackedFlag = 1;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  EXPECT_EQ(ped.attackedFlag, 0) << "standing where its frame began";
  ped.attackedFlag = 1;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(ped.spotClaimed, 1);
  EXPECT_EQ(ped.attackedFlag, 1) << "the claimed spot lies ahead";
}

// A threat walking towards the ped, a little to its right, rules out the probes ahead of it: the
// first fit is a quarter turn to its left, at the third ring.
TEST_F(WaitForTargetTest, AnAlwaysStrafingPedKeepsFacingTheThreatOnItsWayToTheSpot) {
  ped.alwaysStrafe = 1;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  EXPECT_TRUE(Strafing());
  EXPECT_NEAR(Requests().FaceDirection[1], 1.0f, 1e-5f);
  ped.alwaysStrafe = 0;
}

TEST_F(WaitForTargetTest, ProbesAheadOfAWalkingThreatFail) {
  other.Requests()->IntentionSpeed = 1.0f;
  other.Requests()->IntentionDirection[0] = 0.1f;
  other.Requests()->IntentionDirection[1] = -1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  const float step = t.Image().Get<float>(68);
  EXPECT_NEAR(Spot().x, -3.0f * step, 1e-3f);
  EXPECT_NEAR(Spot().y, 4.0f, 1e-3f);
  // Strafing, it keeps its spots whatever its heading.
  other.SetPedFlag(kPedFlagStrafing, 1);
  WaitForTargetLocoTrack fresh;
  fresh.Start(Context());
  EXPECT_TRUE(fresh.Update(0.02f));
  EXPECT_NEAR(fresh.Image().Get<float>(56), 4.0f - fresh.Image().Get<float>(68), 1e-3f);
}

// Rings past the reach (1.5 unarmed) give way to one random probe a frame, between 1 and the
// reach from the threat and a unit above the ped; a find restarts the rings.
TEST_F(WaitForTargetTest, PastTheReachRandomProbesTakeOver) {
  g_attackLineClear = false;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FALSE(Chosen());
  EXPECT_GE(t.Image().Get<float>(64), 1.5f);
  // A random probe behind the threat fails as well, so a few frames may pass.
  g_attackLineClear = true;
  for (int frame = 0; frame < 50 && !Chosen(); ++frame) EXPECT_TRUE(t.Update(0.02f));
  ASSERT_TRUE(Chosen());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(64), 0.0f);
  const CVector s = Spot();
  const float d = std::hypot(s.x, s.y - 4.0f);
  EXPECT_GE(d, 1.0f - 1e-4f);
  EXPECT_LE(d, 1.5f + 1e-4f);
  EXPECT_FLOAT_EQ(s.z, 1.0f);
  // Armed, the reach is the weapon's range: the rings go on.
  weapons_.armed = true;
  weapons_.range = 100.0f;
  WaitForTargetLocoTrack armed;
  armed.Start(Context());
  g_attackLineClear = false;
  EXPECT_TRUE(armed.Update(0.02f));
  EXPECT_TRUE(armed.Update(0.02f));
  EXPECT_FLOAT_EQ(armed.Image().Get<float>(64), 8.0f * armed.Image().Get<float>(68));
}

}  // namespace

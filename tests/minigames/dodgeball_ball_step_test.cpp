/*
 * Checks what ProcessDodgeballBallCollision does to a thrown ball: its bounce off the floor,
 * coming to rest, striking a ped and being caught. The fixture builds its own collision models,
 * points the global ball index at one of them and creates real projectiles through the slots.
 * Match adds nine participants in a running game, since who may be struck depends on the state of
 * the match. Recording services take the place of the script, stat and weapon services, so a test
 * can read what the step reported.
 */
#include <gtest/gtest.h>

#include <memory>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_tree.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "peds/ped.h"
#include "tests/world/entities/world_col_support.h"
#include "services/weapon_service.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"

namespace {

constexpr int32_t kFloorModel = 40;
constexpr int32_t kBallModel = 41;
constexpr int32_t kPedModel = 42;
constexpr float kBallRadius = 0.1f;

// Counts the bounce callbacks. withValue says how many carried a number, and last keeps the latest
// value even when the call marks it as absent.
struct BounceCalls : ScriptService {
  int32_t calls = 0, withValue = 0, last = -1;
  void CallBasketballBounce(int32_t value, bool with) override {
    ++calls;
    withValue += with ? 1 : 0;
    last = value;
  }
};

struct StatCount : GameplayService {
  int32_t leadHits = 0, otherHits = 0;
  void IncrementStat(int32_t stat, float) override {
    if (stat == 209) ++leadHits;
    if (stat == 211) ++otherHits;
  }
};

// The weapon entity's hold: what it was given and at which sockets.
struct HandHold : WeaponService {
  int32_t model = -1;
  PropSockets at;
  // Records the request and marks the ped as holding the model; returning true reports the hold as
  // made.
  bool HoldProp(CPed* ped, int32_t m, int32_t, const PropSockets& sockets) override {
    model = m;
    at = sockets;
    ped->heldWeapon = m;
    return true;
  }
};

// A flat floor with its top at z = 0, the ball a sphere of radius 0.1.
class BallStepTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    BoxModel(kFloorModel, CVector(-50, -50, -1), CVector(50, 50, 0));
    Building(kFloorModel, CVector());
    SphereModel(kBallModel, kBallRadius);
    SphereModel(kPedModel, 0.5f, CVector(0, 0, 0.5f));
    // The clock starts well above zero so that a pickupTime of 100 ms ago can be formed by
    // subtraction without going below zero.
    CFrameTimer::m_gameTimeMs = 100000;
    // MI_dodgeball is a global shared with other tests, so its value is kept here and put back in
    // TearDown.
    savedBallIndex_ = MI_dodgeball;
    MI_dodgeball = kBallModel;
    CProjectileSlots::ResetState();
    butes_ = std::make_unique<ProjectileButes>();
    butes_->Image().Set<uint8_t>(projectile_fields::kBall, 1);
    butes_->Image().Set<float>(projectile_fields::kGravityFactor, 1.0f);
  }
  void TearDown() override {
    // The match and the projectiles go first, because they were given pointers to the peds and to
    // butes_, which are freed after them.
    ResetDodgeballState();
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    for (CPed* p : peds_) {
      CWorld::Remove(p);
      delete p;
    }
    butes_.reset();
    MI_dodgeball = savedBallIndex_;
    WorldColTest::TearDown();
  }
  CProjectile* Throw(const CVector& at, const CVector& v, CEntity* owner = nullptr) {
    CProjectile* p =
        CProjectileSlots::AddProjectile(owner, kBallModel, at, v, butes_.get(), 0.0f, 0.0f, 0, 0,
                                        CVector(), CVector(), nullptr, false);
    if (p) p->physFlagsA |= kPhysAGravity;
    return p;
  }
  CPed* AddPed(const CVector& at) {
    CPed* p = new CPed;
    p->SetModelIndexNoCreate(kPedModel);
    p->AllocateMatrix();
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetFlag(kEfCollidable, true);
    p->facts.MaxHealth = p->facts.CurrentHealth = 100.0f;
    CWorld::Add(p);
    peds_.push_back(p);
    return p;
  }
  // Nine participants in a running match; player 0 (team 0's lead) and
  // player 1 stand where the tests put them, the rest far away.
  CDodgeballGame* Match(CPed* zero, CPed* one) {
    DodgeballArena a;
    a.corner1 = {10, -5, 0};
    a.corner2 = {-10, -5, 0};
    a.centre = {0, 0, 0};
    EXPECT_TRUE(CreateDodgeballGame(a));
    CDodgeballGame* g = CurrentDodgeballGame();
    // Players 0 to 3 fill team 0, 4 to 7 fill team 1, and 8 takes slot 0 of the third group: i = 5
    // gives team 1, slot 1.
    for (int32_t i = 0; i < kDbPlayers; ++i) {
      CPed* p = i == 0 ? zero : i == 1 ? one : AddPed(CVector(40.0f, 5.0f * i - 20.0f, 0));
      g->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, p, {});
      g->SetPlayerFlags(i, kDbIn | (i < 4 ? kDbTeamZero : 0u) | kDbBit12);
    }
    g->SetPlayerFlags(0, g->GetPlayerFlags(0) | kDbLead | kDbHasTurn);
    g->SetGameFlags(g->GetGameFlags() | kDbgRunning);
    return g;
  }

  std::unique_ptr<ProjectileButes> butes_;
  std::vector<CPed*> peds_;
  int32_t savedBallIndex_ = -1;
};

TEST_F(BallStepTest, ABallDroppedHardOnTheFloorBouncesUpNoFasterThanTheCap) {
  // Unhindered, the ball would go from z = 0.3 to 0 in this step, but its radius of 0.1 makes it
  // meet the floor first.
  CProjectile* ball = Throw(CVector(0, 0, 0.3f), CVector(0.05f, 0, -0.3f));
  ASSERT_NE(ball, nullptr);
  ASSERT_EQ(ball->objectKind, kObjectKindBall);
  EXPECT_TRUE(ProcessDodgeballBallCollision(ball));
  EXPECT_GT(ball->GetPosition().z, kBallRadius - 0.01f) << "never sunk into the floor";
  // A hard bounce: restitution up, capped at 0.15, then this step's gravity.
  EXPECT_GT(ball->moveSpeed.z, 0.1f);
  EXPECT_LE(ball->moveSpeed.z, 0.15f);
  EXPECT_FALSE(BallRolling(ball));
}

TEST_F(BallStepTest, ABasketballsHardBounceCallsItsScriptWithTheSurfacesNumber) {
  BounceCalls script;
  ScopedService<ScriptService> scriptGuard(&script);
  const int32_t saved = MI_anibball;
  MI_anibball = kBallModel;
  // For surface 0 the call comes without a number, so its -1 in the table is never compared.
  struct Case {
    uint8_t surface;
    int32_t withValue, value;
  } cases[] = {{19, 1, 1}, {34, 1, 0}, {0, 0, -1}};
  for (const Case& c : cases) {
    BoxModel(kFloorModel + 10 + c.surface, CVector(-5, -5, -1), CVector(5, 5, 0), c.surface);
    // The pad's top is at z = 0.5, above the main floor, so the falling ball meets the surface
    // under test first.
    CBuilding* floor = Building(kFloorModel + 10 + c.surface, CVector(20, 0, 0.5f));
    script = BounceCalls{};
    CProjectile* ball = Throw(CVector(20, 0, 0.9f), CVector(0, 0, -0.3f));
    ASSERT_NE(ball, nullptr);
    ProcessDodgeballBallCollision(ball);
    EXPECT_EQ(script.calls, 1) << int{c.surface};
    EXPECT_EQ(script.withValue, c.withValue) << int{c.surface};
    if (c.withValue) EXPECT_EQ(script.last, c.value);
    CProjectileSlots::RemoveAll();
    CWorld::Remove(floor);
    delete floor;
  }
  MI_anibball = saved;
}

TEST_F(BallStepTest, ARollingBallStopsInsteadOfReversing) {
  CProjectile* ball = Throw(CVector(), CVector(0.005f, 0, 0));
  ASSERT_NE(ball, nullptr);
  // Resting just above the floor: the sweep's sphere is the model's bound.
  ball->SetPosition(CVector(0, 0, ball->GetBoundRadius() + 0.0005f));
  // Rolling contact is set by hand, so the test starts in the rolling state without needing
  // earlier bounces.
  ball->physFlagsA |= kPhysARollingContact;
  ProcessDodgeballBallCollision(ball);
  EXPECT_GE(ball->moveSpeed.x, 0.0f);
  EXPECT_LT(ball->moveSpeed.Magnitude(), 0.01f);
  // Six slow bounces bring it to rest for good.
  for (int32_t i = 0; i < 8; ++i) ProcessDodgeballBallCollision(ball);
  EXPECT_TRUE(ball->GetFlag(kEfSkipCollisionOnce));
}

TEST_F(BallStepTest, OutsideAMatchAFastBallStrikesAPedAndBouncesBack) {
  // The ped's sphere has radius 0.5, so its near side is at x = 0.5 and the ball's centre can
  // reach about 0.4. Without a hit it would end at 0.6.
  CPed* ped = AddPed(CVector(1.0f, 0, 0));
  CProjectile* ball = Throw(CVector(0, 0, 0.5f), CVector(0.6f, 0, 0));
  ASSERT_NE(ball, nullptr);
  ProcessDodgeballBallCollision(ball);
  EXPECT_LT(ball->GetPosition().x, 0.6f) << "stopped at the ped";
  EXPECT_LT(ball->moveSpeed.x, 0.0f);
  (void)ped;
}

TEST_F(BallStepTest, DuringAMatchTeamMatesAndDuckersAreNotStruck) {
  StatCount stats;
  ScopedService<GameplayService> statsGuard(&stats);
  CPed* lead = AddPed(CVector(-3.0f, 0, 0));
  CPed* mate = AddPed(CVector(1.0f, 0, 0));
  CDodgeballGame* g = Match(lead, mate);
  // Thrown by the lead at its team-mate: it bounces off, but strikes nobody.
  g->SetPlayerFlags(1, g->GetPlayerFlags(1) | kDbHasTurn);
  CProjectile* ball = Throw(CVector(0, 0, 0.5f), CVector(0.6f, 0, 0), lead);
  ASSERT_NE(ball, nullptr);
  ProcessDodgeballBallCollision(ball);
  EXPECT_LT(ball->GetPosition().x, 0.5f);
  EXPECT_EQ(stats.otherHits, 0);
  EXPECT_FALSE(g->GetGameFlags() & kDbgBallHit);
  EXPECT_TRUE(g->GetPlayerFlags(1) & kDbHasTurn);

  // Thrown by a stranger: the participant is struck; a ducking one is not.
  CProjectileSlots::RemoveAll();
  g->GetPlayer(1)->duck = 0.6f;
  ball = Throw(CVector(0, 0, 0.5f), CVector(0.6f, 0, 0));
  ProcessDodgeballBallCollision(ball);
  // Reaching the full 0.6 shows that the ball passed the ducking player without even a bounce.
  EXPECT_NEAR(ball->GetPosition().x, 0.6f, 1e-3f);
  EXPECT_EQ(stats.otherHits, 0);
  g->GetPlayer(1)->duck = 0.0f;
  ball->SetPosition(CVector(0, 0, 0.5f));
  ball->moveSpeed = CVector(0.6f, 0, 0);
  ProcessDodgeballBallCollision(ball);
  EXPECT_EQ(stats.otherHits, 1);
  EXPECT_TRUE(g->GetGameFlags() & kDbgBallHit);
  EXPECT_FALSE(g->GetPlayerFlags(1) & kDbHasTurn);
}

TEST_F(BallStepTest, ACatchWithin150msPutsTheBallInTheHandAndAHitOnTheLeadCounts209) {
  StatCount stats;
  ScopedService<GameplayService> statsGuard(&stats);
  CPed* lead = AddPed(CVector(1.0f, 0, 0));
  CPed* other = AddPed(CVector(-30.0f, 0, 0));
  CDodgeballGame* g = Match(lead, other);
  CProjectile* ball = Throw(CVector(0, 0, 0.5f), CVector(0.6f, 0, 0));
  ASSERT_NE(ball, nullptr);
  ProcessDodgeballBallCollision(ball);
  EXPECT_EQ(stats.leadHits, 1);
  EXPECT_EQ(stats.otherHits, 0);

  CProjectileSlots::RemoveAll();
  // The ball starts 0.04 short of contact at about x = 0.4, so a slow step of 0.05 is enough to
  // touch the lead.
  ball = Throw(CVector(0.36f, 0, 0.5f), CVector(0.05f, 0, 0));
  // A pickupTime 100 ms old falls within the 150 ms allowed, and the catch uses it up by setting
  // it to 0.
  g->GetPlayer(0)->pickupTime = CFrameTimer::m_gameTimeMs - 100;
  const CVector before = ball->GetPosition();
  ProcessDodgeballBallCollision(ball);
  EXPECT_EQ(lead->heldWeapon, MI_dodgeball);
  EXPECT_EQ(g->GetPlayer(0)->pickupTime, 0u);
  // The match's ball reference now names the catcher, not the projectile.
  EXPECT_EQ(g->BallRef(), lead);
  EXPECT_EQ(ball->GetPosition().x, before.x) << "nothing of the ball written back";
}

TEST_F(BallStepTest, ACaughtBallHangsInTheRightHand) {
  HandHold hand;
  ScopedService<WeaponService> guard(&hand);
  CPed* lead = AddPed(CVector(1.0f, 0, 0));
  CPed* other = AddPed(CVector(-30.0f, 0, 0));
  CDodgeballGame* g = Match(lead, other);
  CProjectile* ball = Throw(CVector(0.36f, 0, 0.5f), CVector(0.05f, 0, 0));
  ASSERT_NE(ball, nullptr);
  g->GetPlayer(0)->pickupTime = CFrameTimer::m_gameTimeMs - 100;
  ProcessDodgeballBallCollision(ball);
  EXPECT_EQ(hand.model, MI_dodgeball);
  // One name serves both ends of the hold, the ped's socket and the ball's.
  EXPECT_EQ(hand.at.holderSocket, ComputeNameHash("RightHand"));
  EXPECT_EQ(hand.at.propSocket, ComputeNameHash("RightHand"));
  EXPECT_EQ(lead->heldWeapon, MI_dodgeball);
  EXPECT_EQ(g->BallRef(), lead);
}

}  // namespace

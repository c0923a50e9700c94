/*
 * Runs two movement tracks a frame at a time: one that places a ped in a melee, one that keeps a
 * bystander at a ring around a fight. The fakes answer what the tracks ask about player, target,
 * sight, range and neighbours from the globals and fields here, and MoveTo just records the order,
 * so no order moves the ped and a test sets its position itself. Results are read from that
 * record, from the flags and requests left on the ped, and from the track's image by plain byte
 * offsets. A separate test checks the speed curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "acttree/controller/cheer_fight_track.h"
#include "acttree/controller/combat_loco_track.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

struct Order {
  int count = 0;
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
};
Order g_order;
bool g_orderResult = true;
CPed* g_player = nullptr;
// One target for all peds: SetPedTarget writes it and TargetEntity reads it back, both ignoring
// which ped is meant.
CEntity* g_target = nullptr;
uint8_t g_stationary = 0;
std::vector<CPed*> g_nearby;
int g_stops = 0;

struct FightPeds : PedProvider {
  bool MoveTo(CPed*, const CVector& point, uint32_t flags, float speed, float radius) override {
    // The rest is overwritten with the latest order, while count carries on, so a test can tell
    // one order from none or several.
    g_order = {g_order.count + 1, point, flags, speed, radius};
    return g_orderResult;
  }
  void StopMoving(CPed*) override { ++g_stops; }
  CPed* PlayerPed() override { return g_player; }
  CEntity* TargetEntity(CPed*) override { return g_target; }
  void SetPedTarget(CPed*, CEntity* target, int32_t) override { g_target = target; }
  uint8_t StationaryFlag(CPed*) override { return g_stationary; }
  bool NearbyPeds(CPed*, CPed** out, int32_t max, int32_t* count) override {
    *count = 0;
    for (CPed* p : g_nearby)
      if (*count < max) out[(*count)++] = p;
    return true;
  }
};

// The engagement boundaries 1, 2, 4, 8, 12; the record at range level `level`.
struct FightAI : AIService {
  int32_t level = 1;
  int32_t emotion = 0;
  bool sees = true;
  bool clear = true;
  int leaves = 0;
  bool AIButes(CPed*, int32_t offset, float* value) override {
    static const float b[5] = {1.0f, 2.0f, 4.0f, 8.0f, 12.0f};
    // The five boundaries are floats from byte 40 on, so offset 48 gives index 2 and the value
    // 4.0. An offset past them answers false and leaves value untouched.
    const int32_t i = (offset - 40) / 4;
    if (i < 0 || i > 4) return false;
    *value = b[i];
    return true;
  }
  int32_t CombatZone(CPed*) override { return level; }
  bool JoinCombatZone(CPed*, CPed*, int32_t) override { return true; }
  bool IsLineOfAttackClearFrom(CPed*, const CVector&, CEntity*, int32_t) override { return clear; }
  bool CanSee(CPed*, CEntity*) override { return sees; }
  bool EmotionTowards(CPed*, CPed*, int32_t* e) override {
    *e = emotion;
    return true;
  }
  void LeaveCombat(CPed*) override { ++leaves; }
};

class FightLocoTest : public WorldTest {
 protected:
  // The fakes come ahead of the ScopedService members that take their addresses. Members are
  // destroyed in reverse, so the scopes end while the fakes still exist.
  FightPeds pedProvider_;
  FightAI ai_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  CPed ped, opponent;
  float savedStep_ = 1.0f;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
  void SetUp() override {
    WorldTest::SetUp();
    g_order = Order{};
    g_orderResult = true;
    // By default the opponent is the player, 3 units from the ped along +y, which lies inside the
    // 2 to 4 band of range level 1.
    g_player = &opponent;
    g_target = nullptr;
    g_stationary = 0;
    g_nearby.clear();
    g_stops = 0;
    savedStep_ = CFrameTimer::m_timeStep;
    CFrameTimer::m_timeStep = 1.0f;  // 20 ms a frame
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    opponent.SetPositionXYZ(0.0f, 3.0f, 0.0f);
  }
  void TearDown() override {
    CFrameTimer::m_timeStep = savedStep_;
    WorldTest::TearDown();
  }
  static CVector Destination(const CombatLocoTrack& t) {
    const ObjectImage& i = t.Image();
    return CVector(i.Get<float>(44), i.Get<float>(48), i.Get<float>(52));
  }
  static int32_t Kind(const CombatLocoTrack& t) { return t.Image().Get<int32_t>(36); }
  static int32_t SubState(const CombatLocoTrack& t) { return t.Image().Get<int32_t>(40); }
  // The caller owns the track and deletes it. Byte 24 has to be set before Start, which already
  // looks for the opponent.
  CombatLocoTrack* Fighter() {
    auto* t = new CombatLocoTrack;
    t->Image().Set<uint8_t>(24, 1);  // the opponent is the player
    return t;
  }
};

// Range level 1 keeps a melee ped between b1 and b2 of its opponent, never on the direct
// line; a riled ped stands half a unit further off.
struct FlankCase {
  const char* name;
  int32_t emotion;
  // The bounds on the distance from the opponent. With b1 = 2 and b2 = 4 that is 2 to 4, and 2.5
  // to 4.5 for a riled ped.
  float lo, hi;
};
class FlankTest : public FightLocoTest, public ::testing::WithParamInterface<FlankCase> {};

TEST_P(FlankTest, AMeleePedPicksFlankingSpotsAtItsRange) {
  const FlankCase& c = GetParam();
  ai_.emotion = c.emotion;
  // Seeded once, ahead of the loop, so the 40 tracks draw on along one repeatable sequence;
  // seeding inside the loop would give each the same draw.
  plat::CSRand(7);
  for (int i = 0; i < 40; ++i) {
    CombatLocoTrack* t = Fighter();
    ASSERT_TRUE(t->Start(Context()));
    EXPECT_EQ(g_target, &opponent) << "the player becomes the ped's target";
    ASSERT_EQ(Kind(*t), CombatLocoTrack::kFlank);
    EXPECT_EQ(SubState(*t), CombatLocoTrack::kWalk);
    const CVector d = Destination(*t) - opponent.GetPosition();
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    EXPECT_GE(r, c.lo - 1e-4f);
    EXPECT_LE(r, c.hi + 1e-4f);
    // At least 22.5 degrees off the line from the opponent to the ped.
    const float off = std::fabs(std::atan2(d.x, -d.y));
    // The opponent stands at y = 3 and the ped at 0, so the line to the ped runs along -y and has
    // the angle 0 here. An offset of (1, -1) would measure pi/4, or 0.785, well over the least
    // allowed pi/8, or 0.3927.
    EXPECT_GE(off, 0.3926990f - 1e-4f);
    EXPECT_EQ(g_order.count, 0) << "no move order at Start";
    delete t;
  }
}

INSTANTIATE_TEST_SUITE_P(Flank, FlankTest,
                         ::testing::Values(FlankCase{"Calm", 0, 2.0f, 4.0f},
                                           FlankCase{"Riled", 5, 2.5f, 4.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// What Decide makes of the fight before it reconsiders: the move kind, where to and how.
struct DecideCase {
  const char* name;
  float opponentZ;
  bool hold;
  int32_t kind;
  bool toOpponent;
  float speed;
  bool strafing;
};
class DecideTest : public FightLocoTest, public ::testing::WithParamInterface<DecideCase> {};

TEST_P(DecideTest, TheMoveOrderFollowsTheKind) {
  const DecideCase& c = GetParam();
  opponent.SetPositionXYZ(0.0f, 3.0f, c.opponentZ);
  CombatLocoTrack* t = Fighter();
  // Written before Start, because Start already makes a first decision.
  t->Image().Set<uint8_t>(25, c.hold ? 1 : 0);
  t->Start(Context());
  ASSERT_TRUE(t->Update(0.02f));
  EXPECT_EQ(Kind(*t), c.kind);
  ASSERT_EQ(g_order.count, 1);
  const CVector expect = c.toOpponent ? opponent.GetPosition() : ped.GetPosition();
  EXPECT_NEAR(g_order.point.x, expect.x, 1e-4f);
  EXPECT_NEAR(g_order.point.y, expect.y, 1e-4f);
  EXPECT_EQ(g_order.flags, 0x2241Cu);
  EXPECT_FLOAT_EQ(g_order.speed, c.speed);
  EXPECT_FLOAT_EQ(g_order.radius, 0.2f);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing) != 0, c.strafing);
  if (c.strafing) EXPECT_NEAR(Requests().FaceDirection[1], 1.0f, 1e-5f) << "faces the opponent";
  t->End();
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 0);
  EXPECT_EQ(ai_.leaves, 1) << "out of the opponent's places and claim";
  delete t;
}

INSTANTIATE_TEST_SUITE_P(Decide, DecideTest,
                         ::testing::Values(DecideCase{"HoldsPosition", 0.0f, true,
                                                      CombatLocoTrack::kHold, false, 0.0f, true},
                                           DecideCase{"RushesUpToAHigherOpponent", 2.5f, false,
                                                      CombatLocoTrack::kRushUp, true, 1.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FightLocoTest, AnOpponentOutOfSightForASecondIsIntercepted) {
  ai_.sees = false;
  CombatLocoTrack* t = Fighter();
  t->Start(Context());
  // 20 ms a frame, Start deciding too: the unseen time passes 1,000 ms on the 51st decision.
  for (int i = 0; i < 49; ++i) {
    ASSERT_TRUE(t->Update(0.02f));
    ASSERT_NE(SubState(*t), CombatLocoTrack::kIntercepting) << "update " << i;
  }
  // Start and the 49 updates make 50 decisions, exactly 1000 ms and not yet past it; this one
  // brings 1020.
  ASSERT_TRUE(t->Update(0.02f));
  EXPECT_EQ(SubState(*t), CombatLocoTrack::kIntercepting);
  ASSERT_TRUE(t->Update(0.02f));
  // The sub-state changed one update earlier; the kind and its order are read after the next
  // decision. The flags are those of the other moves plus the bit 0x40000.
  EXPECT_EQ(Kind(*t), CombatLocoTrack::kIntercept);
  EXPECT_EQ(g_order.flags, 0x6241Cu);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 0) << "rushing, not facing";
  delete t;
}

// Each destination the ped picks among its opponent's attackers is claimed, so the others' lines
// of attack and places keep clear of it.
TEST_F(FightLocoTest, TheChosenPlaceIsClaimed) {
  CombatLocoTrack* t = Fighter();
  t->Start(Context());
  EXPECT_EQ(ped.spotClaimed, 1);
  const CVector d = Destination(*t);
  // A claimed spot is kept in frameStartPosition, with spotClaimed telling that it is a claim.
  // PedSpotOf, which FightPeds does not override, must give the same place.
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, d.x);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.y, d.y);
  CVector spot;
  ASSERT_TRUE(pedProvider_.PedSpotOf(&ped, &spot));
  EXPECT_FLOAT_EQ(spot.y, d.y);
  // Walking on to it claims nothing new; the next choice claims its own place.
  ped.spotClaimed = 0;
  ASSERT_TRUE(t->Update(0.02f));
  EXPECT_EQ(ped.spotClaimed, 0);
  ped.SetPositionXYZ(d.x, d.y, d.z);
  // The ped has been put on its destination, since the fake does not walk it there. The next
  // choice may take some frames, so up to 100, or 2 s, are allowed.
  for (int i = 0; i < 100 && !ped.spotClaimed; ++i) ASSERT_TRUE(t->Update(0.02f));
  EXPECT_EQ(ped.spotClaimed, 1);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, Destination(*t).x);
  delete t;
}

TEST_F(FightLocoTest, NoOpponentEndsTheTrack) {
  g_player = nullptr;
  CombatLocoTrack* t = Fighter();
  t->Start(Context());
  EXPECT_FALSE(t->Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
  delete t;
}

TEST(CombatLocoSpeeds, ByDistanceAndByApproach) {
  struct Row {
    float d2, byDistance;
  } rows[] = {{0.0f, 0.2f}, {32.0f, 0.85f}, {64.0f, 1.5f}, {400.0f, 1.5f}};
  // The rows fit 0.2 + 1.3 * d2 / 64, held at 1.5 from 64 on: at 32 it gives 0.2 + 0.65 = 0.85.
  for (const Row& r : rows) EXPECT_FLOAT_EQ(CombatLocoTrack::SpeedByDistance(r.d2), r.byDistance);
  // x = (d2 - b1) * 0.04 within 0..1; 1.5 - (1 - x)^8.
  EXPECT_FLOAT_EQ(CombatLocoTrack::SpeedByApproach(2.0f, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(CombatLocoTrack::SpeedByApproach(27.0f, 2.0f), 1.5f);
  // Here x = 12.5 * 0.04 = 0.5, and 0.5^8 is about 0.004, so halfway up the range the speed is
  // already 1.496.
  EXPECT_NEAR(CombatLocoTrack::SpeedByApproach(14.5f, 2.0f), 1.5f - std::pow(0.5f, 8.0f), 1e-6f);
}

// --- CheerFight ---------------------------------------------------------------------------

class CheerFightTest : public FightLocoTest {
 protected:
  CPed fighter;
  void SetUp() override {
    FightLocoTest::SetUp();
    fighter.SetPositionXYZ(0.0f, 20.0f, 0.0f);
    // Comes after the base SetUp, which clears the target. The fighter at y = 20 is the centre of
    // the ring in the tests below.
    g_target = &fighter;
  }
  bool Cheering() const { return ped.GetPedFlag(kPedFlagCheering) != 0; }
};

TEST_F(CheerFightTest, AFarBystanderWalksToTheRing) {
  CheerFightTrack t;  // ring 8, tolerance 2
  t.Start(Context());
  ASSERT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  // Its own spot pulled onto the ring's band: 8 + 0.75 x 2 from the centre.
  EXPECT_NEAR(g_order.point.x, 0.0f, 1e-4f);
  EXPECT_NEAR(g_order.point.y, 20.0f - 9.5f, 1e-4f);
  EXPECT_EQ(g_order.flags, 0x214u);
  EXPECT_FLOAT_EQ(g_order.radius, 0.3f);
  EXPECT_GE(g_order.speed, 0.5f);
  EXPECT_LE(g_order.speed, 1.0f);
  EXPECT_FALSE(Cheering());
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 1);
  EXPECT_NEAR(Requests().FaceDirection[1], 1.0f, 1e-5f);
  t.End();
  EXPECT_FALSE(Cheering());
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 0);
}

TEST_F(CheerFightTest, AStationaryBystanderCheersWhereItStands) {
  g_stationary = 1;
  CheerFightTrack t;
  t.Start(Context());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_order.count, 0) << "never walks";
  EXPECT_GT(g_stops, 0);
  EXPECT_TRUE(Cheering());
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 0.0f);
  EXPECT_NEAR(Requests().FaceDirection[1], 1.0f, 1e-5f);
}

TEST_F(CheerFightTest, ATakenSpotIsLeftForAnother) {
  CPed neighbour;
  neighbour.SetPositionXYZ(0.3f, 10.5f, 0.0f);             // within 0.7 of the spot on the ring
  neighbour.frameStartPosition = neighbour.GetPosition();  // as its frame began
  g_nearby = {&neighbour};
  CheerFightTrack t;
  t.Start(Context());
  ASSERT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_order.count, 1);
  const float dx = g_order.point.x - 0.3f, dy = g_order.point.y - 10.5f;
  EXPECT_GE(dx * dx + dy * dy, 0.49f);
  // A random spot is drawn on the ring of 8 + 2.
  const float cx = g_order.point.x - 0.0f, cy = g_order.point.y - 20.0f;
  // A drawn spot lies at the outer edge, 10, not at the 9.5 used for the ped's own spot.
  EXPECT_NEAR(std::sqrt(cx * cx + cy * cy), 10.0f, 1e-3f);
}

// The ring spot is claimed; a neighbour's claimed spot counts where it is going, not where it
// stands.
TEST_F(CheerFightTest, ClaimedSpotsAreKeptClearOfAndNotWhereTheirPedsStand) {
  struct Case {
    const char* name;
    CVector standing;
    bool claimsTheRingSpot;
    bool keepsItsSpot;
  } cases[] = {{"a neighbour making for the spot", CVector(5.0f, 5.0f, 0.0f), true, false},
               {"a neighbour leaving the spot", CVector(0.3f, 10.5f, 0.0f), false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPed neighbour;
    neighbour.SetPositionXYZ(c.standing.x, c.standing.y, c.standing.z);
    neighbour.frameStartPosition = neighbour.GetPosition();
    // Comes after frameStartPosition is set, as a claimed spot is kept in that same field. The
    // claim at (9, 9) is about 9.1 from the ring spot at (0, 10.5), far outside the 0.7 clearance.
    neighbour.ClaimSpot(c.claimsTheRingSpot ? CVector(0.3f, 10.5f, 0.0f) : CVector(9, 9, 0));
    g_nearby = {&neighbour};
    // SetUp runs once for both cases, so the order count and the claim of the first have to be
    // cleared for the second.
    g_order = Order{};
    ped.spotClaimed = 0;
    CheerFightTrack t;
    t.Start(Context());
    ASSERT_TRUE(t.Update(0.02f));
    ASSERT_EQ(g_order.count, 1);
    EXPECT_EQ(std::fabs(g_order.point.y - 10.5f) < 1e-4f && std::fabs(g_order.point.x) < 1e-4f,
              c.keepsItsSpot);
    EXPECT_EQ(ped.spotClaimed, 1);
    EXPECT_FLOAT_EQ(ped.frameStartPosition.x, g_order.point.x);
    EXPECT_FLOAT_EQ(ped.frameStartPosition.y, g_order.point.y);
  }
}

TEST_F(CheerFightTest, NoFightEndsTheTrack) {
  g_target = nullptr;
  CheerFightTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_order.count, 0);
}

}  // namespace

/*
 * Checks the rules, court geometry, ball physics, camera, HUD and AI tracks of the dodgeball
 * minigame by setting state directly and reading back flags, positions and raw track images. Two
 * kinds of game appear: the fixture's own object, passed explicitly to the geometry and rule
 * functions, and the global current game, which the tracks and conditions look up for themselves.
 * A test that creates the global one must destroy it again. Time moves only when a test changes
 * the frame timer or calls code that steps it, so deadlines are checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "acttree/controller/controller_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "app/core/user_input.h"
#include "app/game_state.h"
#include "hud/hud_manager.h"
#include "hud/hud_dodgeball.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_camera.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/dodgeball/dodgeball_images.h"
#include "minigames/dodgeball/dodgeball_nodes.h"
#include "minigames/minigame_provider.h"
#include "peds/ped.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"
#include "weapons/crosshair_system.h"
#include "world/entities/object.h"
#include "world/entities/world.h"

namespace {
// A 10 x 10 court along the world axes: team 0's end line is y = 0, team
// 1's y = 10; N is +y and X is +x.
DodgeballArena TestArena() {
  // The corners give one end line, 10 long, and the centre gives the depth: it lies 5 from that
  // line, so the far end is at y = 10. Most expected numbers below rest on this, with u = (y - 5)
  // / 10 along the depth.
  DodgeballArena a;
  a.corner1 = {10.0f, 0.0f, 0.0f};
  a.corner2 = {0.0f, 0.0f, 0.0f};
  a.centre = {5.0f, 5.0f, 0.0f};
  return a;
}

// Holds a game that is not the global current one, plus nine peds. Team 0 is indices 0 to 3, team
// 1 is 4 to 7 and the neutral is 8. Global state is reset before and after each test, since
// timers, registries and input flags outlive a single test.
class DodgeballTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // A start well above zero lets a test set times in the past, such as now - 149, without the
    // unsigned value wrapping. It also keeps a recorded time distinct from a field cleared to 0.
    CFrameTimer::m_gameTimeMs = 100000;
    game_ = std::make_unique<CDodgeballGame>(TestArena());
    DodgeballRules rules;
    // With 100 health each, a share of 0.5 puts a player out once 50 is lost. The time limit is in
    // seconds while the clock counts milliseconds, so it has passed at 10001.
    rules.outShare = 0.5f;
    rules.timeLimit = 10.0f;
    game_->SetRules(rules);
    for (int32_t i = 0; i < kDbPlayers; ++i) {
      peds_[i].facts.MaxHealth = 100.0f;
      peds_[i].facts.CurrentHealth = 100.0f;
      // Turns the flat index into team and slot: 6 becomes team 1, slot 2, and 8 becomes team 2,
      // slot 0, the neutral's only place.
      const int32_t team = i < 8 ? i / 4 : 2;
      ASSERT_TRUE(game_->SetPlayer(team, i < 8 ? i % 4 : 0, &peds_[i], {}));
    }
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so the peds would go before the game that was given
    // pointers to them. Dropping the game here ends it while they still exist.
    game_.reset();
    ResetAllGameState();
  }
  // The flags a started match gives, without its trees and placing.
  void Begin() {
    // Replaces the whole flag word of each player, so anything an earlier step left there, such as
    // an assigned sideline, is gone. That is why the leads are added after the loop, and why a
    // test may call this again between cases.
    for (int32_t i = 0; i < kDbPlayers; ++i)
      game_->SetPlayerFlags(i, kDbIn | (i < 4 ? kDbTeamZero : 0u) | kDbBit12);
    // Only player 0 gets the turn; player 4 leads team 1 without it.
    game_->SetPlayerFlags(0, game_->GetPlayerFlags(0) | kDbLead | kDbHasTurn);
    game_->SetPlayerFlags(4, game_->GetPlayerFlags(4) | kDbLead);
    game_->SetGameFlags(game_->GetGameFlags() | kDbgRunning);
    // The rule tests pass times relative to the current game time, so the match clock has to count
    // from this moment and not from zero.
    game_->SetPaused(false);
  }

  // Owned by the fixture and never the current game. Code that asks for the current game finds
  // none until a test creates it.
  std::unique_ptr<CDodgeballGame> game_;
  // The game gets the addresses of these elements, so they must stay in place for its whole life.
  CPed peds_[kDbPlayers];
};

TEST_F(DodgeballTest, TheCourtIsLaidOutFromItsThreePoints) {
  const DodgeballCourt& c = game_->Court();
  EXPECT_FLOAT_EQ(c.Centre().x, 5.0f);
  EXPECT_FLOAT_EQ(c.Centre().y, 5.0f);
  // The far corner is not given in the arena; it follows from mirroring the known end line through
  // the centre: 5 + (5 - 0) = 10.
  EXPECT_FLOAT_EQ(c.p[kDbFarCorner].y, 10.0f);
  EXPECT_FLOAT_EQ(c.N().y, 1.0f);
  EXPECT_FLOAT_EQ(c.X().x, 1.0f);
  // Team 0's end line at u = -0.5, the side line at C2's end at v = +0.5.
  const CVector end0 = c.ToWorld(-0.5f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(end0.y, 0.0f);
  // v counts against X: +0.5 of the width of 10 goes from x = 5 down to x = 0, where corner2 lies.
  // A sign error here would swap the two side lines.
  const CVector side = c.ToWorld(0.0f, 0.5f, 0.0f);
  EXPECT_FLOAT_EQ(side.x, 0.0f);
  // Slot 3 of team 0 starts on the other side of the centre line.
  EXPECT_GT(c.p[7].y, c.Centre().y);
  // Start points 4 to 11 belong to players 0 to 7, so p[7] is player 3's. They sit 0.1 above the
  // court plane.
  EXPECT_FLOAT_EQ(c.p[7].z, 0.1f);
}

TEST_F(DodgeballTest, TeamsAreZeroToThreeAndFourToSevenWithTheNeutralOnTeamOnesSide) {
  EXPECT_TRUE(game_->AreTeammates(&peds_[0], &peds_[3]));
  EXPECT_FALSE(game_->AreTeammates(&peds_[3], &peds_[4]));
  for (int32_t i = 4; i < 8; ++i) EXPECT_TRUE(game_->AreTeammates(&peds_[8], &peds_[i]));
  // A ped that was not registered is nobody's team mate, and its index is -1, which callers must
  // test before indexing with it.
  CPed stranger;
  EXPECT_FALSE(game_->AreTeammates(&stranger, &peds_[0]));
  EXPECT_EQ(game_->GetPlayerIndex(&stranger), -1);
  // Asked before any lead flag has been set by the test, so the answers show the leads the game
  // starts with. Both calls take a player index: 2 is in team 0 and its opposing lead is 4, while
  // 6 is led by 4.
  EXPECT_EQ(game_->GetOpposingLeadIndex(2), 4);
  EXPECT_EQ(game_->GetTeamLeadIndex(6), 4);
}

// Player 1 is taken out first, so the search for a new lead has to skip it and stop at player 2.
// The turn moves along with the lead, and the match stays undecided because players 2 and 3 are
// still in.
TEST_F(DodgeballTest, AKnockedOutLeadPassesTheLeadAndItsPointsToTheFirstTeamMateIn) {
  Begin();
  peds_[0].SetSpecialPoints(300);
  game_->SetPlayerFlags(1, game_->GetPlayerFlags(1) & ~kDbIn);
  // Exactly at the limit counts as out: 100 - 50 equals the allowed loss of 0.5 * 100.
  peds_[0].facts.CurrentHealth = 50.0f;  // the whole budget lost
  game_->UpdateRules(CFrameTimer::m_gameTimeMs + 10);
  EXPECT_FALSE(game_->GetPlayerFlags(0) & kDbIn);
  EXPECT_EQ(game_->GetTeamLeadIndex(0), 2);
  EXPECT_TRUE(game_->GetPlayerFlags(2) & kDbLead);
  EXPECT_TRUE(game_->GetPlayerFlags(2) & kDbHasTurn);
  EXPECT_FALSE(game_->GetPlayerFlags(0) & kDbLead);
  EXPECT_FLOAT_EQ(game_->GetLeadSpecialPoints(0), 300.0f);
  // Special points are kept as a meter plus 200 for each level. The new lead has the 300, while
  // the old one is left with 100 in total.
  EXPECT_EQ(peds_[0].facts.SpecialMeter + peds_[0].facts.SpecialLevel * 200.0f, 100.0f);
  EXPECT_EQ(game_->GetWinner(), -1);
  EXPECT_FALSE(game_->GetGameFlags() & kDbgLateOut);
}

TEST_F(DodgeballTest, TheLastPlayerOutLosesAtOnceAndLateOutsAreMarked) {
  Begin();
  // 60 lost is over the budget of 50, so one rules update takes out the whole of team 1 and
  // settles the match long before the 10 s limit.
  for (int32_t i = 4; i < 8; ++i) peds_[i].facts.CurrentHealth = 40.0f;
  game_->UpdateRules(CFrameTimer::m_gameTimeMs + 4000);
  EXPECT_EQ(game_->GetWinner(), 0);
  EXPECT_TRUE(game_->GetGameFlags() & kDbgGameOver);
  EXPECT_TRUE(game_->GetGameFlags() & kDbgTeamZeroWon);
  // An out 4000 ms into the match sets the late mark; the out after 10 ms in the test before does
  // not.
  EXPECT_TRUE(game_->GetGameFlags() & kDbgLateOut);
}

TEST_F(DodgeballTest, AtTheTimeLimitTheLargerHealthShareWinsAndATieGoesOn) {
  Begin();
  const uint32_t late = CFrameTimer::m_gameTimeMs + 10001;
  // Two players stay in on each side, so the head count is level and the health sums have to
  // decide.
  for (int32_t i : {2, 3, 6, 7}) game_->SetPlayerFlags(i, game_->GetPlayerFlags(i) & ~kDbIn);
  // A loss of 20 is within the budget of 50, so nobody goes out and both sums are 160. Such a tie
  // leaves the match running past its limit.
  for (int32_t i : {0, 1, 4, 5}) peds_[i].facts.CurrentHealth = 80.0f;
  game_->UpdateRules(late);
  EXPECT_EQ(game_->GetWinner(), -1) << "equal sums: no winner yet";
  EXPECT_FALSE(game_->GetGameFlags() & kDbgGameOver);
  // Now 160 stands against 150, and the next update, still past the limit, picks team 0.
  peds_[5].facts.CurrentHealth = 70.0f;
  game_->UpdateRules(late + 20);
  EXPECT_EQ(game_->GetWinner(), 0);
  EXPECT_TRUE(game_->GetGameFlags() & kDbgTeamZeroWon);
}

// Four players against two makes team 0 the winner as soon as the limit passes, so the winner
// shows when the clock runs out. 18 s have gone by at the first check, but only 9 of them since
// the pause ended.
TEST_F(DodgeballTest, APauseGivesTheFullTimeLimitAgain) {
  Begin();
  game_->SetGameFlags(game_->GetGameFlags() & ~kDbgGameOver);
  for (int32_t i : {4, 5}) game_->SetPlayerFlags(i, game_->GetPlayerFlags(i) & ~kDbIn);
  CFrameTimer::m_gameTimeMs += 9000;
  game_->SetPaused(true);
  game_->SetPaused(false);
  game_->UpdateRules(CFrameTimer::m_gameTimeMs + 9000);
  EXPECT_EQ(game_->GetWinner(), -1);
  game_->UpdateRules(CFrameTimer::m_gameTimeMs + 10001);
  EXPECT_EQ(game_->GetWinner(), 0) << "more players in";
}

// The allowed area is the court scaled by two about its centre, from -5 to 15 on both axes. A
// point at (14, -4) is therefore left alone, while x = 20 is cut to 15. Height passes through
// unchanged.
TEST_F(DodgeballTest, ClampToCourtMovesOnlyPointsOutsideTheDoubledCourt) {
  struct Case {
    CVector in, out;
  } cases[] = {{{5.0f, 5.0f, 1.0f}, {5.0f, 5.0f, 1.0f}},
               {{14.0f, -4.0f, 0.0f}, {14.0f, -4.0f, 0.0f}},
               {{20.0f, 3.0f, 2.0f}, {15.0f, 3.0f, 2.0f}},
               {{-9.0f, 25.0f, 0.0f}, {-5.0f, 15.0f, 0.0f}}};
  // The fixture's game exists here but is not the current one, which is what the clamp looks for.
  CVector none{20.0f, 3.0f, 2.0f};
  ClampToCourt(none);
  EXPECT_FLOAT_EQ(none.x, 20.0f) << "no current game: nothing moves";
  ASSERT_TRUE(CreateDodgeballGame(TestArena()));
  for (const Case& c : cases) {
    CVector p = c.in;
    ClampToCourt(p);
    EXPECT_NEAR(p.x, c.out.x, 1e-4f);
    EXPECT_NEAR(p.y, c.out.y, 1e-4f);
    EXPECT_FLOAT_EQ(p.z, c.out.z);
  }
  // The first game must be destroyed before another can be made; until then creation returns
  // false.
  EXPECT_FALSE(CreateDodgeballGame()) << "a second game is refused";
  DestroyDodgeballGame();
  EXPECT_EQ(CurrentDodgeballGame(), nullptr);
}

// Constructing a game registers its tracks and conditions under the hashes of their names, and
// destroying it removes them. The registry entry must not be used after the reset, so the test
// looks everything up again.
TEST_F(DodgeballTest, TheNodeTypesExistOnlyWhileAGameExists) {
  EXPECT_EQ(game_->RegisteredTrackCount(), 27);
  EXPECT_EQ(game_->RegisteredConditionCount(), 14);
  const TrackRegistryEntry* target = gTrackRegistry.Find(ComputeNameHash("DodgeballTarget"));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->ObjectSize, 36u);
  // The factory hands over a heap object that the caller owns.
  std::unique_ptr<TrackOrCondition> made(target->HeapFactory());
  auto* t = static_cast<Track*>(made.get());
  EXPECT_EQ(t->Image().Get<int32_t>(24), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(29), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(30), 0);
  // Four bytes at 34 would end at 38, beyond the 36 of this type. Set checks the range and returns
  // false, so tests that plant fields assert on its result.
  EXPECT_FALSE(t->Image().Set<uint32_t>(34, 7u)) << "a write past the track is refused";
  // Compares what each factory really builds with the kind table, so a changed image size or
  // keep-alive setting in only one of the two places is caught.
  for (const DbKindInfo& k : kDbTrackKinds) {
    const TrackRegistryEntry* e = gTrackRegistry.Find(ComputeNameHash(k.name));
    ASSERT_NE(e, nullptr) << k.name;
    std::unique_ptr<TrackOrCondition> o(e->HeapFactory());
    EXPECT_EQ(static_cast<Track*>(o.get())->KeepAlive(), k.alive) << k.name;
    EXPECT_EQ(static_cast<Track*>(o.get())->Image().Size(), k.size) << k.name;
  }
  EXPECT_NE(gConditionRegistry.Find(ComputeNameHash("DodgeballMessage")), nullptr);
  game_.reset();
  for (const DbKindInfo& k : kDbTrackKinds)
    EXPECT_EQ(gTrackRegistry.Find(ComputeNameHash(k.name)), nullptr) << k.name;
  for (const DbKindInfo& k : kDbConditionKinds)
    EXPECT_EQ(gConditionRegistry.Find(ComputeNameHash(k.name)), nullptr) << k.name;
}

// The track acts on the current game, not on its context, which stays empty here. Each start moves
// the turn from one lead to the other: 0 to 4, then 4 to 0, and the third start to 4 again.
TEST_F(DodgeballTest, SetTurnHandsOverTwiceBackToWhereItWas) {
  ASSERT_TRUE(CreateDodgeballGame());
  CDodgeballGame* g = CurrentDodgeballGame();
  g->SetPlayerFlags(0, kDbIn | kDbLead | kDbHasTurn);
  g->SetPlayerFlags(4, kDbIn | kDbLead);
  // The game flag for team 1's turn and the players' turn flags must change together. Two starts
  // bring the game flag back to this value.
  const uint32_t before = g->GetGameFlags() & kDbgTeamOneTurn;
  DodgeballSetTurnTrack track;
  ActionContext context;
  for (int32_t i = 0; i < 2; ++i) track.Start(&context);
  EXPECT_EQ(g->GetGameFlags() & kDbgTeamOneTurn, before);
  EXPECT_FALSE(g->GetGameFlags() & kDbgBit2);
  EXPECT_TRUE(g->GetPlayerFlags(0) & kDbHasTurn);
  EXPECT_FALSE(g->GetPlayerFlags(4) & kDbHasTurn);
  track.Start(&context);
  EXPECT_TRUE(g->GetPlayerFlags(4) & kDbHasTurn);
  EXPECT_FALSE(g->GetPlayerFlags(0) & kDbHasTurn);
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, KeepInsideMovesOnlyASmallStepBackOntoTheEdge) {
  struct Case {
    float beyond;
    // At 0.3 beyond the edge the point is pulled back to y = 10. At 1.5 it is too far out to be
    // corrected, and 0.00005 is too small to count as outside. The output is checked only when the
    // call returns true.
    bool moves;
  } cases[] = {{0.3f, true}, {1.5f, false}, {0.00005f, false}};
  for (const Case& c : cases) {
    const CVector at{5.0f, 10.0f + c.beyond, 0.0f};
    CVector moved;
    EXPECT_EQ(KeepInsideCourtRect(*game_, -0.5f, -0.5f, 0.5f, 0.5f, at, &moved), c.moves)
        << c.beyond;
    if (c.moves) EXPECT_NEAR(moved.y, 10.0f, 1e-4f);
  }
  // Keep outside of team 1's half: a lead 0.2 inside goes out through the
  // nearest edge, the centre line.
  CVector moved;
  EXPECT_TRUE(KeepOutsideCourtRect(*game_, 0.0f, -0.5f, 0.5f, 0.5f, {5.0f, 5.2f, 0.0f}, &moved));
  EXPECT_NEAR(moved.y, 5.0f, 1e-4f);
}

TEST_F(DodgeballTest, ABallBeyondAnEdgeComesBackWithItsSpeedsScaled) {
  CVector at{5.0f, 10.1f, 1.0f}, v{0.1f, 0.2f, 0.0f};
  // The speed into the edge is reversed and halved, 0.2 to -0.1, and the speed along it is scaled
  // by 0.6, 0.1 to 0.06. Position and velocity are both changed in place.
  ASSERT_TRUE(KeepBallInCourtRect(*game_, -0.5f, -0.5f, 0.5f, 0.5f, 0.01f, 0.6f, 0.5f, &at, &v));
  EXPECT_NEAR(at.y, 10.0f, 1e-4f);
  EXPECT_NEAR(v.y, -0.1f, 1e-5f);
  EXPECT_NEAR(v.x, 0.06f, 1e-5f);
  // Below the floor the ball is lifted to just above it and gets a small upward speed even if it
  // had none.
  CVector low{5.0f, 5.0f, -0.5f}, still{};
  ASSERT_TRUE(
      KeepBallInCourtRect(*game_, -0.5f, -0.5f, 0.5f, 0.5f, 0.01f, 0.6f, 0.5f, &low, &still));
  EXPECT_NEAR(low.z, 0.011f, 1e-6f);
  EXPECT_FLOAT_EQ(still.z, 0.01f);
  // Inside the limits the call returns false, which tells the caller that no edge was met.
  CVector inside{5.0f, 5.0f, 1.0f};
  EXPECT_FALSE(
      KeepBallInCourtRect(*game_, -0.5f, -0.5f, 0.5f, 0.5f, 0.01f, 0.6f, 0.5f, &inside, &still));
}

// BounceBall needs no game, so this runs without the fixture. The motion struct carries the
// rolling state from one contact to the next, and that state chooses between friction and a
// bounce.
TEST(DodgeballBall, ARollingBallSlowsByFrictionAndStopsInsteadOfReversing) {
  const DodgeballPhysics phys;
  BallMotion m;
  m.rolling = true;
  m.velocity = {0.1f, 0.0f, 0.0f};
  const CVector up{0.0f, 0.0f, 1.0f};
  BounceBall(phys, 0.1f, 1.0f, up, true, {}, m);
  // Friction takes 0.97 * 0.008 = 0.00776 off the speed, leaving 0.09224.
  EXPECT_NEAR(m.velocity.x, 0.1f - 0.97f * 0.008f, 1e-6f);
  EXPECT_NEAR(m.velocity.z, 0.001f, 1e-7f);
  // 0.005 is less than the 0.00776 that friction would take. Plain subtraction would turn the ball
  // round, so it is set to exactly zero, the small upward speed included.
  m.velocity = {0.005f, 0.0f, 0.0f};
  BounceBall(phys, 0.1f, 1.0f, up, true, {}, m);
  EXPECT_EQ(m.velocity.x, 0.0f);
  EXPECT_EQ(m.velocity.z, 0.0f);
  // A first soft contact keeps the tangential share and starts rolling.
  BallMotion first;
  // An impact of 0.05 is soft enough to begin rolling, and 0.6 of the speed along the floor is
  // kept: 0.2 becomes 0.12.
  first.velocity = {0.2f, 0.0f, -0.05f};
  BounceBall(phys, 0.1f, 1.0f, up, true, {}, first);
  EXPECT_TRUE(first.rolling);
  EXPECT_NEAR(first.velocity.x, 0.12f, 1e-6f);
  // A hard bounce is capped and stops rolling.
  BallMotion hard;
  hard.rolling = true;
  // However hard the impact, the rebound here is held to 0.15; an impact speed of 1.0 does not
  // carry over in proportion.
  hard.velocity = {0.0f, 0.0f, -1.0f};
  BounceBall(phys, 0.1f, 1.0f, up, true, {}, hard);
  EXPECT_FALSE(hard.rolling);
  EXPECT_NEAR(hard.velocity.z, 0.15f, 1e-6f);
}

TEST_F(DodgeballTest, ASlowBallOrATeamMatesThrowStrikesNobody) {
  const DodgeballPhysics phys;
  const CVector n{0.0f, -1.0f, 0.0f};
  // Without a thrower there is no team to compare, so only the speed decides: 0.05 is too slow and
  // 0.3 is enough.
  EXPECT_FALSE(BallStrikes(phys, {0.0f, 0.05f, 0.0f}, n, game_.get(), nullptr, &peds_[4]));
  EXPECT_TRUE(BallStrikes(phys, {0.0f, 0.3f, 0.0f}, n, game_.get(), nullptr, &peds_[4]));
  Begin();
  // Same speed and normal as the strike that counted, so the refusal comes only from thrower and
  // target sharing a team.
  EXPECT_FALSE(BallStrikes(phys, {0.0f, 0.3f, 0.0f}, n, game_.get(), &peds_[0], &peds_[1]));
  EXPECT_TRUE(BallStrikes(phys, {0.0f, 0.3f, 0.0f}, n, game_.get(), &peds_[0], &peds_[5]));
  // The catch window is 150 ms after the pickup: 149 ms still catches, and one millisecond later,
  // at 150, it no longer does.
  game_->GetPlayer(0)->pickupTime = CFrameTimer::m_gameTimeMs - 149;
  EXPECT_TRUE(CatchesBall(*game_, &peds_[0], CFrameTimer::m_gameTimeMs));
  EXPECT_FALSE(CatchesBall(*game_, &peds_[0], CFrameTimer::m_gameTimeMs + 1));
  // Being struck also changes the player: ducking goes back to 0, the turn given by Begin is lost
  // and the game records the hit. The return value has to be taken from the same call that makes
  // these changes.
  game_->GetPlayer(0)->duck = 0.7f;
  EXPECT_EQ(StrikeParticipant(*game_, &peds_[0]), 209);
  EXPECT_EQ(game_->GetPlayer(0)->duck, 0.0f);
  EXPECT_FALSE(game_->GetPlayerFlags(0) & kDbHasTurn);
  EXPECT_TRUE(game_->GetGameFlags() & kDbgBallHit);
  EXPECT_EQ(StrikeParticipant(*game_, &peds_[5]), 211);
}

TEST_F(DodgeballTest, TheMessageAndNamesAreCutToTheirFields) {
  // Longer than both fields, so each copy must stop early and still end with a terminator for
  // strlen to be valid.
  const std::string longText(150, 'a');
  game_->SetMessage(longText.c_str());
  EXPECT_EQ(std::strlen(game_->Message()), 99u);
  DodgeballPlayerNames names;
  names.treeBank = longText.c_str();
  ASSERT_TRUE(game_->SetPlayer(0, 1, &peds_[1], names));
  EXPECT_EQ(std::strlen(game_->GetPlayer(1)->treeBank), 31u);
  // Team 2 has a single slot and there is no team 3, so both calls are refused.
  EXPECT_FALSE(game_->SetPlayer(2, 1, &peds_[1], names));
  EXPECT_FALSE(game_->SetPlayer(3, 0, &peds_[1], names));
}

TEST_F(DodgeballTest, TheCameraKeepsItsLeastDistanceAndNeverStandsTooFarBack) {
  Begin();
  const DodgeballCamSettings s;
  // With all participants on the centre there is no spread to frame, and the least distance alone
  // sets the camera's place. It stands toward team 0's end, so the distance is taken off y.
  for (CPed& p : peds_) p.SetPosition({5.0f, 5.0f, 0.0f});
  CVector at, look;
  ASSERT_TRUE(ComputeDodgeballCamera(*game_, 0x7F, 60.0f, s, &at, &look));
  EXPECT_NEAR(at.x, 5.0f, 1e-4f);
  EXPECT_NEAR(at.y, 5.0f - s.minDistance, 1e-4f);
  EXPECT_NEAR(at.z, s.cameraHeight, 1e-4f);
  EXPECT_NEAR(look.z, s.targetHeight, 1e-4f);
  // Everyone deep in team 0's half: pulled forward to the most distance
  // behind the court's centre.
  for (CPed& p : peds_) p.SetPosition({5.0f, -20.0f, 0.0f});
  ASSERT_TRUE(ComputeDodgeballCamera(*game_, 0x7E, 60.0f, s, &at, &look));
  EXPECT_NEAR(game_->Court().Centre().y - at.y, s.maxDistance, 1e-3f);
  // And never more than 6 above the centre before its own height.
  for (CPed& p : peds_) p.SetPosition({5.0f, 5.0f, 40.0f});
  ASSERT_TRUE(ComputeDodgeballCamera(*game_, 0x7E, 60.0f, s, &at, &look));
  EXPECT_LE(at.z, 6.0f + s.cameraHeight + 1e-4f);
}

// The track reads the global clock, so its delta argument stays 0. Updates fall 1, 1001, 2001,
// 3001 and 4001 ms after the start and show 5 down to 1. The 5500 ms spent paused are left out, so
// the last step reaches 5001 and the track ends.
TEST_F(DodgeballTest, TheTimerCountsFiveDownToOneAndFreezesWhilePaused) {
  ASSERT_TRUE(CreateDodgeballGame(TestArena()));
  // The format string lives in the tree body, and the track finds it through the text slot written
  // at offset 24. The array must outlive the timer's use of it.
  char bytes[] = "%d";
  TreeBody body(reinterpret_cast<uint8_t*>(bytes), sizeof(bytes));
  DodgeballGameTimerTrack timer;
  timer.SetTemplate({&body, 0});
  ASSERT_TRUE(timer.Image().Set<uint32_t>(24, TreeBody::TextSlot(0)));
  ASSERT_TRUE(timer.Image().Set<uint8_t>(33, 1));  // integer format
  HUDDodgeBall hud;
  std::u16string shown;
  const auto step = [&](uint32_t ms) {
    CFrameTimer::m_gameTimeMs += ms;
    const bool more = timer.Update(0.0f);
    // The text is read straight from the track's image, where it lies at offset 48 as terminated
    // UTF-16.
    shown = std::u16string(reinterpret_cast<const char16_t*>(timer.Image().Data() + 48));
    return more;
  };
  timer.Start(nullptr);
  EXPECT_TRUE(step(0));
  EXPECT_EQ(shown, u"") << "nothing in the first instant";
  std::u16string seen;
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(step(i == 0 ? 1 : 1000));
    seen += shown;
  }
  EXPECT_EQ(seen, u"54321");
  // Paused: the value freezes and the time spent paused is not counted.
  CurrentDodgeballGame()->SetGameFlags(CurrentDodgeballGame()->GetGameFlags() | kDbgPaused);
  EXPECT_TRUE(step(500));
  EXPECT_TRUE(step(5000));
  CurrentDodgeballGame()->SetGameFlags(CurrentDodgeballGame()->GetGameFlags() & ~kDbgPaused);
  // No time passes in this step: it only lets the track notice that the pause is over, still at
  // 4001 ms of counted time.
  EXPECT_TRUE(step(0));
  EXPECT_EQ(shown, u"1");
  EXPECT_FALSE(step(1000)) << "the count-down ran out";
  DestroyDodgeballGame();
}

TEST(DodgeballHud, TheTextLineIsCutAndHiddenUnderTheHelp) {
  HUDDodgeBall hud;
  std::u16string longText(150, u'x');
  // The text line keeps 98 characters, one fewer than the game's own message of 99, so a full
  // message loses its last one here.
  hud.SetText(longText.c_str());
  EXPECT_EQ(std::u16string(hud.Text()).size(), 98u);
  hud.Render();
  EXPECT_TRUE(hud.textDrawn);
  EXPECT_EQ(hud.helpLinesDrawn, 0);
  // Help and text line exclude each other; each Render decides again from the current helpShown.
  hud.helpShown = true;
  hud.Render();
  EXPECT_FALSE(hud.textDrawn);
  EXPECT_EQ(hud.helpLinesDrawn, 14);
  // A null text empties the line and does not keep the old one.
  hud.SetText(nullptr);
  EXPECT_EQ(hud.Text()[0], 0);
}

TEST(DodgeballHud, TheRecordsFifthAnchorPairPlacesTheTextLine) {
  DodgeballRecordSpec spec;
  // The numbers are stored as 16-bit little-endian values, so value 10 starts at byte 20, and -20
  // is 0xFFEC, stored as EC FF. Values 10 and 11 become the position of the text line.
  spec.values[0] = 7, spec.values[10] = -20, spec.values[11] = 60;
  spec.anchors[4][0] = "Center";
  const std::vector<uint8_t> record = BuildDodgeballRecord(spec);
  ASSERT_EQ(record.size(), HUDDodgeBall::kRecordSize);
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(record[20], 0xEC);
  EXPECT_EQ(record[21], 0xFF);
  // The anchor names follow the 24 bytes of numbers at 16 bytes a pair, so the fifth pair starts
  // at 24 + 4 * 16 = 88.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[24 + 64]), 6), "Center");
  const std::vector<uint8_t> table = BuildHtb({{"Dodgeball", record}});
  HtbArchive* archive = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(archive, nullptr);
  HUDDodgeBall hud;
  EXPECT_TRUE(archive->LoadRecord(&hud, "Dodgeball"));
  // The HUD is read after the archive is gone, so loading must have taken over the values and not
  // kept pointers into it.
  DeleteHtbArchive(archive);
  EXPECT_EQ(hud.anchorH, kHudAnchorCentreH);
  const HUDPoint want = hud.ConvertPoint(-20.0f, 60.0f);
  EXPECT_EQ(hud.textX, static_cast<int32_t>(want.x));
  EXPECT_EQ(hud.textY, static_cast<int32_t>(want.y));
}

// The hint on the prompt's first line: the back key under the help, the
// match's hint while undecided, gone once there is a winner; a prompt of
// someone else's stays.
TEST(DodgeballHud, TheHintFollowsTheHelpAndTheWinner) {
  // The prompt key is global and this test has no fixture, so it clears the state itself on both
  // sides.
  ResetAllGameState();
  HUDDodgeBall hud;
  struct Row {
    bool help, winner;
    const char* before;
    const char* want;
  };
  const Row rows[] = {{false, false, "", "DBH_Text1"}, {true, false, "DBH_Text1", "DBH_BACK"},
                      {true, true, "", "DBH_BACK"},    {false, true, "DBH_Text1", ""},
                      {false, true, "DBH_BACK", ""},   {false, true, "TALK", "TALK"}};
  for (const Row& r : rows) {
    // Cleared for each row, or the key left by the row before would decide the result. Render
    // replaces or removes only the two keys that belong to this HUD, so TALK survives.
    HUDManager::SetPromptKey(nullptr);
    if (r.before[0]) HUDManager::SetPromptKey(r.before);
    hud.helpShown = r.help;
    hud.hasWinner = r.winner;
    hud.Render();
    EXPECT_STREQ(HUDManager::GetPromptKey(), r.want) << r.help << r.winner << r.before;
  }
  ResetAllGameState();
}

// ShowHelp changes control only when the help really goes up or comes down. Hiding it twice must
// not hand control back while something else holds it.
TEST_F(DodgeballTest, TheHelpScreenTakesThePlayersControlOnlyWhileItIsUp) {
  UserInputManager::SetPlayerControl(true);
  game_->ShowHelp(true);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 0);
  // Flag 12 is checked on player 3 to show that the help reaches the participants, not only the
  // one on the pad.
  EXPECT_EQ(peds_[3].facts.PedFlags[12], 1);
  game_->ShowHelp(false);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 1);
  // A help that is not up hides without giving back what others took.
  UserInputManager::SetPlayerControl(false);
  game_->ShowHelp(false);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 0);
  // The control flags are global, so they are left the way the test found them.
  UserInputManager::SetPlayerControl(true);
}

TEST_F(DodgeballTest, TheBallIsTheParticipantHoldingItUntilItLeavesTheHand) {
  // A heldWeapon of -1 is an empty hand. Nothing tells the game about the change; GetBall finds
  // the holder by looking at the participants.
  peds_[6].heldWeapon = 5;
  EXPECT_EQ(game_->GetBall(), &peds_[6]);
  // No UpdateBall has run in this test yet, so the lookup itself marks the holder.
  EXPECT_TRUE(game_->GetPlayerFlags(6) & kDbHoldsBall);
  peds_[6].heldWeapon = -1;
  peds_[2].heldWeapon = 5;
  // The holder changed from 6 to 2. The update must clear the old mark as well as set the new one,
  // or two players would count as holding the ball.
  game_->UpdateBall();
  EXPECT_FALSE(game_->GetPlayerFlags(6) & kDbHoldsBall);
  EXPECT_EQ(game_->BallRef(), &peds_[2]);
  // Empties the hand and clears the holder's flag in one call, so the two cannot disagree.
  game_->DropAllBalls();
  EXPECT_EQ(peds_[2].heldWeapon, -1);
  EXPECT_FALSE(game_->GetPlayerFlags(2) & kDbHoldsBall);
  game_->UpdateBall();
  EXPECT_EQ(game_->BallRef(), nullptr) << "no match started: no ball served";
}

TEST_F(DodgeballTest, OutPlayersTakeSidelineIndicesInTheOrderTheyStart) {
  ASSERT_TRUE(CreateDodgeballGame(TestArena()));
  CDodgeballGame* g = CurrentDodgeballGame();
  for (int32_t i = 0; i < kDbPlayers; ++i)
    g->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, &peds_[i], {});
  for (int32_t i = 0; i < 8; ++i) g->SetPlayerFlags(i, kDbIn);
  ActionContext contexts[3];
  DodgeballSidelineAITrack tracks[3];
  // Out of index order on purpose: player 3 starts first and gets 0, then player 1 gets 1 and
  // player 2 gets 2.
  const int32_t order[] = {3, 1, 2};
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t i = order[k];
    // The player has to be out before the track starts; the index is then packed into the player's
    // own flag word with its assigned bit.
    g->SetPlayerFlags(i, g->GetPlayerFlags(i) & ~kDbIn);
    contexts[k].Ped = &peds_[i];
    tracks[k].Start(&contexts[k]);
    const uint32_t f = g->GetPlayerFlags(i);
    EXPECT_TRUE(f & kDbSidelineAssigned);
    EXPECT_EQ((f & kDbSidelineMask) >> kDbSidelineShift, static_cast<uint32_t>(k)) << i;
  }
  // Given once: a second start keeps it.
  tracks[0].Start(&contexts[0]);
  EXPECT_EQ((g->GetPlayerFlags(3) & kDbSidelineMask) >> kDbSidelineShift, 0u);
  // Holding the ball: request 2 in bursts of 500 ms.
  peds_[3].heldWeapon = 5;
  // Reads the request and clears them all, so each check sees only what the latest Update pressed.
  const auto pressed = [&] {
    const bool on = peds_[3].Requests()->IsActionRequestPressed(2);
    peds_[3].Requests()->ClearActionRequests();
    return on;
  };
  tracks[0].Update(0.0f);
  EXPECT_TRUE(pressed());
  CFrameTimer::m_gameTimeMs += 499;
  tracks[0].Update(0.0f);
  EXPECT_TRUE(pressed());
  // At exactly 500 ms the burst is over and one update goes without a press. The next update
  // starts a new burst even though the clock has not moved.
  CFrameTimer::m_gameTimeMs += 1;
  tracks[0].Update(0.0f);
  EXPECT_FALSE(pressed());
  tracks[0].Update(0.0f);
  EXPECT_TRUE(pressed()) << "the next burst";
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, ANegativePickupReachMarksTeamZerosNearestAtAnyDistance) {
  ASSERT_TRUE(CreateDodgeballGame(TestArena()));
  CDodgeballGame* g = CurrentDodgeballGame();
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    g->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, &peds_[i], {});
    // Every ped is at least 95 away from the ball and player 0 is the nearest, so a reach limit of
    // ordinary size would find nobody.
    peds_[i].SetPosition({0.0f, 100.0f + i, 0.0f});
  }
  CObject ball;
  ball.SetPosition({5.0f, 5.0f, 0.0f});
  g->SetBall(&ball);
  DodgeballCanPickupCond pickup;
  // The reach is the float at offset 4. A negative value removes the distance limit, and
  // evaluating the condition has a side effect: it gives the turn to the nearest player of team 0.
  ASSERT_TRUE(pickup.Image().Set<float>(4, -1.0f));
  EXPECT_TRUE(pickup.Evaluate(nullptr));
  EXPECT_TRUE(g->GetPlayerFlags(0) & kDbHasTurn) << "team 0's nearest";
  for (int32_t i = 1; i < 8; ++i) EXPECT_FALSE(g->GetPlayerFlags(i) & kDbHasTurn) << i;
  // The ball at rest and then moving.
  DodgeballBallStateCond state;
  EXPECT_TRUE(state.Evaluate(nullptr));
  ball.moveSpeed = {0.1f, 0.0f, 0.0f};
  EXPECT_FALSE(state.Evaluate(nullptr));
  // The field at offset 4 chooses what the condition asks: as built it is true for a resting ball,
  // and with 1 it is true for a moving one.
  ASSERT_TRUE(state.Image().Set<int32_t>(4, 1));
  EXPECT_TRUE(state.Evaluate(nullptr));
  // The ball is a local object, so the game must let go of it before it is destroyed.
  g->SetBall(nullptr);
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, ASupportPointStaysInTheOwnHalf) {
  Begin();
  for (int32_t i = 0; i < 8; ++i) peds_[i].SetPosition(game_->Court().p[4 + i]);
  for (int32_t i : {1, 2, 3, 5, 6}) {
    const CVector p = DodgeballSupportPoint(*game_, i);
    // Flips the sign so that one check serves both halves: team 0 must stay at y = 4 or below and
    // team 1 at y = 6 or above, 1.0 from the centre line.
    const float own = i < 4 ? 1.0f : -1.0f;
    EXPECT_GE(own * (game_->Court().Centre().y - p.y), 1.0f - 1e-4f) << i;
    EXPECT_FLOAT_EQ(p.z, game_->Court().Centre().z);
  }
}

// The court's edges hold the support point inside whichever way round its
// corners lie.
TEST_F(DodgeballTest, ASupportPointStaysOnTheCourt) {
  Begin();
  for (int32_t i = 0; i < 8; ++i) peds_[i].SetPosition(game_->Court().p[4 + i]);
  for (int32_t i : {1, 2, 3, 5, 6, 7}) {
    const CVector p = DodgeballSupportPoint(*game_, i);
    // The point keeps 0.4 away from every edge, so 0.4 to 9.6 on a side of 10.
    EXPECT_GE(p.x, 0.4f - 1e-4f) << i;
    EXPECT_LE(p.x, 9.6f + 1e-4f) << i;
    EXPECT_GE(p.y, 0.4f - 1e-4f) << i;
    EXPECT_LE(p.y, 9.6f + 1e-4f) << i;
  }
}

// Player 1 out on team 0's sideline, team 1's lead (player 4) standing at
// `lead`: the point leaves the court through its nearest side or end line to
// 1.0 outside, stays where it is more than 1.0 out, and never lies more than
// 1.0 beyond the outer rectangle (0.2 round the court).
TEST_F(DodgeballTest, ASidelinePointWaitsJustOffTheCourt) {
  struct Row {
    uint32_t side;
    CVector lead, want;
  };
  // Side 1 leads over x = 0 to -1, side 2 over x = 10 to 11, and side 0 over the end line behind
  // the lead to y = 11. In the last row the lead is already far out, and y is cut to 10 + 0.2 +
  // 1.0 = 11.2.
  const Row rows[] = {{1, {5.0f, 8.0f, 0.0f}, {-1.0f, 8.0f, 0.0f}},
                      {2, {5.0f, 8.0f, 0.0f}, {11.0f, 8.0f, 0.0f}},
                      {0, {5.0f, 8.0f, 0.0f}, {5.0f, 11.0f, 0.0f}},
                      {1, {5.0f, 20.0f, 0.0f}, {0.1f, 11.2f, 0.0f}}};
  for (const Row& r : rows) {
    Begin();
    // Begin has just rewritten the flags, so the side of the row before is gone and this one can
    // simply be or-ed in.
    game_->SetPlayerFlags(1, (game_->GetPlayerFlags(1) & ~kDbIn) | (r.side << kDbSidelineShift) |
                                 kDbSidelineAssigned);
    peds_[4].SetPosition(r.lead);
    const CVector p = DodgeballSidelinePoint(*game_, 1);
    EXPECT_NEAR(p.x, r.want.x, 1e-4f) << r.side << " " << r.lead.y;
    EXPECT_NEAR(p.y, r.want.y, 1e-4f) << r.side << " " << r.lead.y;
    EXPECT_FLOAT_EQ(p.z, game_->Court().Centre().z);
  }
}

TEST_F(DodgeballTest, OutsideAMatchABallIsDampedByThePhysicsSet) {
  MinigameProvider provider;
  BallFriction f;
  // False tells the caller to use its own damping. With a set in place, the factor for a fast ball
  // comes from offset 32, changed here, and the other three expected values are the set's
  // defaults.
  EXPECT_FALSE(provider.DodgeballFriction(nullptr, f)) << "no set: the built-in damping";
  butes::DodgeballPhysicsButes set;
  ASSERT_TRUE(set.Image().Set<float>(32, 0.95f));
  SetDefaultButes(ButesType::DodgeballPhysicsButes, &set);
  ASSERT_TRUE(provider.DodgeballFriction(nullptr, f));
  EXPECT_FLOAT_EQ(f.stopLimit, 0.0015f);
  EXPECT_FLOAT_EQ(f.slowLimit, 0.05f);
  EXPECT_FLOAT_EQ(f.fastFactor, 0.95f);
  EXPECT_FLOAT_EQ(f.slowFactor, 0.985f);
  // The set is a local object and the default is held by pointer, so it must be withdrawn before
  // the function returns.
  SetDefaultButes(ButesType::DodgeballPhysicsButes, nullptr);
}

TEST_F(DodgeballTest, DuckingCountsAboveHalfWhileAGameRuns) {
  ASSERT_TRUE(CreateDodgeballGame());
  CDodgeballGame* g = CurrentDodgeballGame();
  g->SetPlayer(0, 0, &peds_[0], {});
  // Two conditions are needed: a running game and a duck value strictly above 0.5. The same 0.6
  // fails before the running flag is set and passes after it, and 0.5 itself fails.
  g->GetPlayer(0)->duck = 0.6f;
  EXPECT_FALSE(IsDuckingInDodgeball(&peds_[0])) << "not started";
  g->SetGameFlags(g->GetGameFlags() | kDbgRunning);
  EXPECT_TRUE(IsDuckingInDodgeball(&peds_[0]));
  g->GetPlayer(0)->duck = 0.5f;
  EXPECT_FALSE(IsDuckingInDodgeball(&peds_[0]));
  DestroyDodgeballGame();
}
}  // namespace

namespace {
// A made match over the test court with its nine participants set, all in,
// the leads 0 and 4 at their half's start points.
CDodgeballGame* MadeMatch(CPed* peds) {
  // Returns null if a game already exists, so callers assert on it. The pointer stays owned by the
  // global game, and each caller ends with DestroyDodgeballGame.
  if (!CreateDodgeballGame(TestArena())) return nullptr;
  CDodgeballGame* g = CurrentDodgeballGame();
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    g->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, &peds[i], {});
    g->SetPlayerFlags(i, kDbIn | (i < 4 ? kDbTeamZero : 0u) | kDbBit12);
    peds[i].SetPosition({2.0f * static_cast<float>(i % 4), i < 4 ? 2.0f : 8.0f, 0.0f});
    // Stat 20 scales the lead AI's timing; at 100 the hold times apply unchanged.
    peds[i].SetStat(20, 100);
  }
  g->SetPlayerFlags(0, g->GetPlayerFlags(0) | kDbLead | kDbHasTurn);
  g->SetPlayerFlags(4, g->GetPlayerFlags(4) | kDbLead);
  return g;
}
template <class T>
T LeadField(DodgeballLeadAITrack& t, size_t offset) {
  // Reads a field from the track's raw image at its place in DbLeadAIImage. T has to be the
  // field's own type, as nothing here checks it.
  return t.Image().Get<T>(static_cast<uint32_t>(offset));
}
}  // namespace

TEST_F(DodgeballTest, ALeadWithoutTheTurnReactsOnlyToAThrowThatComesWithinReach) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  CObject ball;
  ball.SetPosition({5.0f, 50.0f, 1.0f});
  g->SetBall(&ball);
  ActionContext context;
  context.Ped = &peds_[4];
  DodgeballLeadAITrack lead;
  ASSERT_TRUE(lead.Start(&context));
  ASSERT_TRUE(lead.Update(0.0f));
  // Player 4 leads but has no turn, so the track defends and picks a reaction from 9 to 13. The
  // pick is not fixed, so the test reads it and derives what to expect from it.
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, mode)), 2) << "defends";
  const int32_t choice = LeadField<int32_t>(lead, offsetof(DbLeadAIImage, choice));
  EXPECT_GE(choice, 9);
  EXPECT_LE(choice, 13);
  // A throw flagged far away: nothing yet; then the ball comes close.
  g->SetPlayerFlags(0, g->GetPlayerFlags(0) | kDbThrew);
  CFrameTimer::m_gameTimeMs += 10;
  lead.Update(0.0f);
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, action)), 0);
  EXPECT_TRUE(g->GetPlayerFlags(0) & kDbThrew);
  ball.SetPosition(DodgeballPosition(&peds_[4]) + CVector{0.5f, 0.0f, 0.0f});
  CFrameTimer::m_gameTimeMs += 10;
  lead.Update(0.0f);
  // Choice 13 is the one that does nothing, so the action stays 0; the other choices become the
  // action themselves. In both cases the throw counts as handled.
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, action)), choice == 13 ? 0 : choice);
  EXPECT_FALSE(g->GetPlayerFlags(0) & kDbThrew) << "the reaction clears the throw flag";
  g->SetBall(nullptr);
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, AnAttackingLeadOverTheCentreLineRepositionsFirstAndHoldsScaleWithItsStat) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  peds_[0].heldWeapon = 5;
  peds_[0].SetPosition({5.0f, 6.5f, 0.0f});  // 0.15 of the depth into team 1's half
  ActionContext context;
  context.Ped = &peds_[0];
  DodgeballLeadAITrack lead;
  lead.Start(&context);
  lead.Update(0.0f);
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, mode)), 0);
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, choice)), 6);
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, action)), 0) << "no throw";

  // The charged throw at half speed: request 1 only after twice the hold.
  peds_[0].SetStat(20, 50);
  // Puts the track into the charged throw directly, with no start time yet. The next update
  // presses request 4 and starts timing the hold.
  lead.Image().Set<int32_t>(offsetof(DbLeadAIImage, action), 2);
  lead.Image().Set<uint32_t>(offsetof(DbLeadAIImage, actionTime), 0u);
  const auto pressed = [&](int32_t slot) {
    const bool on = peds_[0].Requests()->IsActionRequestPressed(slot);
    peds_[0].Requests()->ClearActionRequests();
    return on;
  };
  lead.Update(0.0f);
  EXPECT_TRUE(pressed(4));
  const uint32_t t0 = CFrameTimer::m_gameTimeMs;
  const Butes* set = GetDefaultButes(ButesType::DodgeballAIButes);
  // Uses the hold from the AI set if one is loaded, else 200 ms. At stat 50 it doubles, so 200
  // becomes 400: nothing is released at 400 ms, and request 1 comes at 404.
  const int32_t hold = set ? set->Image().Get<int32_t>(100) : 200;
  CFrameTimer::m_gameTimeMs = t0 + static_cast<uint32_t>(2 * hold);
  lead.Update(0.0f);
  EXPECT_FALSE(pressed(1));
  CFrameTimer::m_gameTimeMs = t0 + static_cast<uint32_t>(2 * hold + 4);
  lead.Update(0.0f);
  EXPECT_TRUE(pressed(1));
  peds_[0].heldWeapon = -1;
  lead.Update(0.0f);
  EXPECT_EQ(LeadField<int32_t>(lead, offsetof(DbLeadAIImage, action)), 0) << "the ball left";
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, ASidelineThrowEndsInHandBackPressesOnceTheBallLeaves) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  g->SetPlayerFlags(2, g->GetPlayerFlags(2) & ~kDbIn);
  peds_[2].heldWeapon = 5;
  ActionContext context;
  context.Ped = &peds_[2];
  DodgeballSidelineLeadAITrack side;
  side.Start(&context);
  // Written after Start so that the test does not depend on the throw the track would choose
  // itself.
  side.Image().Set<int32_t>(offsetof(DbSidelineLeadAIImage, throwKind), 1);
  side.Update(0.0f);
  EXPECT_TRUE(peds_[2].Requests()->IsActionRequestPressed(1));
  peds_[2].Requests()->ClearActionRequests();
  // The empty hand is how the track learns that the throw is done. It then moves to kind 5 and
  // presses request 2 from the following update on.
  peds_[2].heldWeapon = -1;
  side.Update(0.0f);
  EXPECT_EQ(side.Image().Get<int32_t>(offsetof(DbSidelineLeadAIImage, throwKind)), 5);
  peds_[2].Requests()->ClearActionRequests();
  side.Update(0.0f);
  EXPECT_TRUE(peds_[2].Requests()->IsActionRequestPressed(2));
  EXPECT_EQ(side.Image().Get<int32_t>(offsetof(DbSidelineLeadAIImage, throwKind)), 5) << "stays";
  DestroyDodgeballGame();
}

// The player's own tree is not its model's: the match gives back the trees
// it found, not the model's.
TEST_F(DodgeballTest, EndGivesEachPedBackTheTreesItHadBeforeTheMatch) {
  // Points each ped at its own action tree, so the names read from actionTree after End are those
  // the ped really uses.
  for (CPed& p : peds_) p.trees = &p.actionTree;
  peds_[0].actionTree.SetMainTree("/Global/PedLoco/Player", "Act/PedLoco.act");
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  g->Start(true);
  g->End();
  EXPECT_STREQ(peds_[0].actionTree.treeName, "/Global/PedLoco/Player");
  EXPECT_STREQ(peds_[0].actionTree.treeFile, "Act/PedLoco.act");
  EXPECT_STRNE(peds_[0].actionTree.overrideName, "/Global/DBAI/AIRoot")
      << "the match's AI tree goes with it";
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, StartPreparesTheNineAndEndRestoresThem) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // State from before the match, set so that End has something to give back: a held weapon,
  // another faction and lowered health.
  peds_[3].heldWeapon = 7;
  peds_[3].facts.Faction = 2;
  peds_[5].facts.CurrentHealth = 30.0f;
  g->Start(true);
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    const CPed& p = peds_[i];
    EXPECT_EQ(p.GetPedFlag(52), 1) << i;
    EXPECT_EQ(p.GetPedFlag(5), 1) << i;
    EXPECT_EQ(p.GetPedFlag(111), 1) << i;
    EXPECT_TRUE(p.GetFlag(kEfAlwaysPose)) << i;
    EXPECT_EQ(p.facts.Faction, 13) << i;
    EXPECT_EQ(p.minHealth, 1.0f) << i;
    EXPECT_EQ(p.GetStat(20), 100) << "no difficulty profile: full timing";
    EXPECT_EQ(p.GetStat(5), 0);
  }
  EXPECT_EQ(peds_[3].heldWeapon, -1) << "nobody holds anything";
  // Start empties the hands, so the model is saved in the player entry first; without it End could
  // not return weapon 7.
  EXPECT_EQ(g->GetPlayer(3)->savedWeaponModel, 7);
  EXPECT_TRUE(g->GetPlayerFlags(0) & kDbHasTurn);
  EXPECT_TRUE(g->GetPlayerFlags(8) & kDbNeutral);
  g->End();
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    const CPed& p = peds_[i];
    EXPECT_EQ(p.GetPedFlag(52), 0) << i;
    EXPECT_EQ(p.GetPedFlag(5), 0) << i;
    EXPECT_FALSE(p.GetFlag(kEfAlwaysPose)) << i;
    EXPECT_EQ(p.minHealth, 0.0f) << i;
    // Health ends at the maximum and not at its earlier value: player 5 came in with 30 and leaves
    // with 100.
    EXPECT_EQ(p.facts.CurrentHealth, p.facts.MaxHealth) << i;
    EXPECT_EQ(p.GetStat(10), 100) << "faction 13 gets its skill back";
  }
  EXPECT_EQ(peds_[3].heldWeapon, 7);
  EXPECT_EQ(GetPadControlledEntity(0), CWorld::FindPlayerPed()) << "the pad is the player's again";
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, DuringTheMatchThePadPlaysParticipantZero) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // Emptied first, so that only Start can be what puts participant 0 on the pad.
  SetPadControlledEntity(0, nullptr);
  g->Start(true);
  EXPECT_EQ(GetPadControlledEntity(0), &peds_[0]);
  DestroyDodgeballGame();
}

// A participant whose package has the ambient idle plays it on channel 0 once
// restored, from a random point in its first 0.3 s, at 0.9 to 1.1 speed.
TEST_F(DodgeballTest, RestoredParticipantsIdleOutOfStep) {
  ResetAnimationState();
  AM_Manager::Initialise();
  AM_KeyData keys{};
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  h->jointCount = 1;
  h->animations = new AM_Animation[1]();
  h->animationCount = 1;
  h->animations[0].hierarchy = h;
  h->animations[0].duration = 2.0f;
  // The idle is found by the hash of its name, so this package has exactly the one animation the
  // match looks for.
  h->animations[0].nameKey = ComputeNameHash("C_PLAYER\\AMBIENT_1");
  h->animations[0].keyData = &keys;
  h->groups = new AM_AnimGroup[1]();
  h->groupCount = 1;
  h->groups[0].flags = kGroupKept | kGroupResident;
  AM_Model* model = AM_Manager::TakeModel();
  model->hierarchy = h;
  AM_RenObj idle[2];
  // The peds' own models are kept aside, because the two render objects here are locals and the
  // peds outlive them.
  AM_RenObj* own[2] = {peds_[2].animModel, peds_[3].animModel};
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(AM_Manager::CreateRenObj(&idle[i], -1, model, false, false), 0);
    peds_[2 + i].animModel = &idle[i];
  }
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // Restoring happens in End, so a whole match is run just to reach it.
  g->Start(true);
  g->End();
  for (int32_t i = 0; i < 2; ++i) {
    const AM_AnimTrack* t = idle[i].GetAnimTrack(0);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->layers[0].animation, &h->animations[0]) << i;
    EXPECT_GE(t->layers[0].time, 0.0f) << i;
    EXPECT_LE(t->layers[0].time, 0.3f) << i;
    EXPECT_GE(t->layers[0].speed, 0.9f) << i;
    EXPECT_LE(t->layers[0].speed, 1.1f) << i;
  }
  EXPECT_EQ(peds_[1].animModel->GetAnimTrack(0), nullptr) << "no package, no idle";
  DestroyDodgeballGame();
  for (int32_t i = 0; i < 2; ++i) {
    // The ped gets its own model back before the borrowed one is released, so it never points at a
    // released object.
    peds_[2 + i].animModel = own[i];
    AM_Manager::ReleaseRenObj(&idle[i], false);
  }
  ResetAnimationState();
}

TEST_F(DodgeballTest, OnlyTeamZerosLeadWearsTheMarkerAndItsEndHidesIt) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // A reference to the live sprite, so each check below sees what the latest track call did.
  const CrosshairSprite& sprite = CrosshairSystem::State().sprites[2];
  ActionContext context;
  context.Ped = &peds_[0];
  CDodgeballPedMarkerTrack marker;
  ASSERT_TRUE(marker.Image().Set<int32_t>(offsetof(DbPedMarkerImage, reticle), 1));
  // 0x110 does not fit a byte; the sprite takes the low eight bits, 0x10, and does not clamp to
  // 255.
  ASSERT_TRUE(marker.Image().Set<int32_t>(offsetof(DbPedMarkerImage, red), 0x110));
  ASSERT_TRUE(marker.Image().Set<int32_t>(offsetof(DbPedMarkerImage, green), 20));
  ASSERT_TRUE(marker.Image().Set<int32_t>(offsetof(DbPedMarkerImage, blue), 30));
  ASSERT_TRUE(marker.Image().Set<float>(offsetof(DbPedMarkerImage, height), 0.5f));
  ASSERT_TRUE(marker.Start(&context));
  EXPECT_TRUE(sprite.visible) << "shown as it starts";
  EXPECT_TRUE(sprite.billboard);
  EXPECT_NEAR(sprite.position.z, peds_[0].GetPosition().z + 0.5f, 1e-5f);
  EXPECT_EQ(sprite.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(sprite.spin, 1.0f);
  EXPECT_FLOAT_EQ(sprite.size, 0.02f);
  EXPECT_EQ(sprite.colour[0], 0x10) << "the low byte";
  EXPECT_EQ(sprite.colour[1], 20);
  EXPECT_EQ(sprite.colour[2], 30);
  EXPECT_EQ(sprite.colour[3], 255);
  EXPECT_TRUE(marker.Update(0.0f));
  // The lead passes: the track ends and hides the marker.
  g->SetTeamLead(2);
  EXPECT_FALSE(marker.Update(0.0f));
  marker.End();
  EXPECT_FALSE(sprite.visible);
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, AScriptsFieldOfViewLocksItAgainstTheMatchCamera) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // Runs the same camera twice. Unlocked, it sets its own field of view and resets the zoom mode;
  // locked, both must keep the values given here.
  for (const bool locked : {false, true}) {
    TheCamera.fieldOfView = 50.0f;
    TheCamera.zoomMode = 1;
    TheCamera.fovOverride = locked;
    CDodgeballCameraCtrl camera;
    camera.InitFromDefaults();
    camera.Process();
    EXPECT_EQ(TheCamera.fieldOfView, locked ? 50.0f : DodgeballCamSettings{}.fieldOfView);
    EXPECT_EQ(TheCamera.zoomMode, locked ? 1 : 0);
  }
  // The camera is global, so the lock and the zoom mode are cleared for whatever runs next.
  TheCamera.fovOverride = 0;
  TheCamera.zoomMode = 0;
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, PreparingAndRestoringEachStepTheFrameTimerOnce) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  // Taken after the match is made, so the counts cover only Start and End: one frame each, and at
  // most 2 * 60 = 120 ms together.
  const uint32_t frames = CFrameTimer::m_frameCounter;
  const uint32_t time = CFrameTimer::m_gameTimeMs;
  g->Start(true);
  EXPECT_EQ(CFrameTimer::m_frameCounter, frames + 1);
  g->End();
  EXPECT_EQ(CFrameTimer::m_frameCounter, frames + 2);
  EXPECT_GE(CFrameTimer::m_gameTimeMs, time) << "game time never runs back";
  EXPECT_LE(CFrameTimer::m_gameTimeMs, time + 120) << "at most 60 ms a step";
  DestroyDodgeballGame();
}

TEST_F(DodgeballTest, APickupCatchesOnlyABallItsReachMeetsSlowEnough) {
  CDodgeballGame* g = MadeMatch(peds_);
  ASSERT_NE(g, nullptr);
  CPed& ped = peds_[0];
  CVector f;
  ped.GetForward(f);
  f.z = 0.0f;
  // Dropping z shortens the vector, so it is made unit length again; otherwise the distances in
  // the table would not be the real ones.
  f.Normalise();
  // Without a pose the reach is 3.6 from one unit above the ped.
  const CVector front = ped.GetPosition() + CVector{0.0f, 0.0f, 1.0f};
  struct Case {
    float distance, speed;  // the speed along the facing: negative comes toward the ped
    bool towardOnly, caught;
  } cases[] = {
      {2.0f, 0.0f, false, true}, {5.0f, 0.0f, false, false}, {2.0f, -1.5f, false, false},
      {2.0f, 0.5f, true, false}, {2.0f, -0.5f, true, true},  {2.0f, 0.5f, false, true},
  };
  for (const Case& c : cases) {
    CObject ball;
    ball.SetPosition(front + f * c.distance);
    ball.moveSpeed = f * c.speed;
    g->SetBall(&ball);
    // Update returns true whether or not the ball is caught, so the pickup time is the only sign
    // of a catch. It has to be cleared for each case.
    g->GetPlayer(0)->pickupTime = 0;
    ActionContext context;
    context.Ped = &ped;
    CDodgeballPickupBallTrack track;
    ASSERT_TRUE(track.Image().Set<uint8_t>(offsetof(DbPickupBallImage, towardOnly), c.towardOnly));
    ASSERT_TRUE(track.Start(&context));
    EXPECT_TRUE(track.Update(0.0f));
    EXPECT_EQ(g->GetPlayer(0)->pickupTime != 0, c.caught)
        << c.distance << " at " << c.speed << (c.towardOnly ? " toward only" : "");
    // The ball ends with this pass of the loop, so the game must not keep its address.
    g->SetBall(nullptr);
  }
  DestroyDodgeballGame();
}

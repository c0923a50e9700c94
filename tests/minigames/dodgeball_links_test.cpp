/*
 * Runs the dodgeball conditions, tracks and camera together with the ped navigators and targeting
 * systems they rely on. Nodes are set up, where needed, by writing fields into their image, then
 * asked through Evaluate, or through Start, Update and End. Area tests depend on the polygon group
 * under a ped, which its navigator works out in UpdatePedLocation, so players are moved with
 * Stand. The lock tests read the result back from the targeting system, where the tracks leave it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "ai/navigation/ped_navigator.h"
#include "app/core/frame_timer.h"
#include "minigames/dodgeball/dodgeball_camera.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/dodgeball/dodgeball_images.h"
#include "minigames/dodgeball/dodgeball_nodes.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/ai/navigation/nav_mesh_support.h"
#include "weapons/targeting_system.h"
#include "world/entities/object.h"

namespace {

// A match of pooled peds (the navigators and targeting systems are kept by
// pool slot) on the 10 x 10 court of y 0 to 10, laid with two walkable
// halves: team 0's in play (group 3) below y = 5, team 1's (group 2) above.
class MatchLinksTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    // Each half is 10 by 5, and the second is placed 5 further along y, so the halves meet at y =
    // 5.
    AddMesh(60, Half(3, 1), CVector(0.0f, 0.0f, 0.0f));
    AddMesh(61, Half(2, 2), CVector(0.0f, 5.0f, 0.0f));
    DodgeballArena a;
    a.corner1 = {10.0f, 0.0f, 0.0f};
    a.corner2 = {0.0f, 0.0f, 0.0f};
    a.centre = {5.0f, 5.0f, 0.0f};
    ASSERT_TRUE(CreateDodgeballGame(a));
    game_ = CurrentDodgeballGame();
    // Slot and place follow from the index: player 5 is team 1, slot 1, and stands at (3, 9).
    for (int32_t i = 0; i < kDbPlayers; ++i) {
      CPed* p = new CPed(-1, kPedCreatedAmbient);
      ASSERT_NE(p, nullptr);
      peds_.push_back(p);
      game_->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, p, {});
      game_->SetPlayerFlags(i, kDbIn | (i < 4 ? kDbTeamZero : 0u) | kDbBit12);
      // Each on its own half, away from the middle.
      Stand(i, {1.0f + 2.0f * static_cast<float>(i % 4), i < 4 ? 1.0f : 9.0f, 0.5f});
    }
    game_->SetPlayerFlags(0, game_->GetPlayerFlags(0) | kDbLead | kDbHasTurn);
    game_->SetPlayerFlags(4, game_->GetPlayerFlags(4) | kDbLead);
  }
  void TearDown() override {
    // The ball is a local object of the test body and is already gone here, so the game drops its
    // pointer before it is destroyed.
    game_->SetBall(nullptr);
    DestroyDodgeballGame();
    // Navigators are released while their peds still exist; being kept by pool slot, they would
    // otherwise outlive them.
    ReleaseAllPedNavigators();
    for (CPed* p : peds_) delete p;
    NavMeshTest::TearDown();
  }
  static ColFileModel Half(uint8_t group, uint16_t key) {
    ColFileModel m = MakeWalkableGrid(10, 5, 1.0f, 0.0f, {}, group);
    BuildColAdjacency(m, key);
    return m;
  }
  // Puts the ped there and lets its navigator find where it stands.
  void Stand(int32_t i, const CVector& at) {
    peds_[i]->SetPositionXYZ(at.x, at.y, at.z);
    PedNavigator* nav = GetPedNavigator(peds_[i]);
    ASSERT_NE(nav, nullptr);
    nav->UpdatePedLocation();
  }

  CDodgeballGame* game_ = nullptr;
  std::vector<CPed*> peds_;
};

TEST_F(MatchLinksTest, ABallInTheOtherHalfIsOnlyTheOtherTeamsToPickUp) {
  CObject ball;
  ball.SetPosition({5.0f, 7.0f, 0.25f});
  game_->SetBall(&ball);
  // Player 4 is about 1.03 from the ball, inside the reach of 3 set below, while team 0 stands on
  // the other half.
  Stand(4, {5.0f, 8.0f, 0.5f});
  DodgeballCanPickupCond pickup;
  ASSERT_TRUE(pickup.Image().Set<float>(offsetof(DbCondFloatImage, value), 3.0f));
  // The condition needs no context because it looks over the whole match; when it finds a player
  // able to pick up, it also gives that player the turn.
  EXPECT_TRUE(pickup.Evaluate(nullptr));
  EXPECT_TRUE(game_->GetPlayerFlags(4) & kDbHasTurn) << "team 1's nearest";
  for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(game_->GetPlayerFlags(i) & kDbHasTurn) << i;
  // A team-0 player standing off its area still counts, loses bit 12 with
  // empty hands, and out of reach keeps team 1 from the ball too.
  Stand(1, {0.5f, 9.5f, 0.5f});
  // Player 1 is 4.5 away in x and 2.5 in y, about 5.15 in all, and so beyond the reach of 3.
  EXPECT_FALSE(pickup.Evaluate(nullptr));
  EXPECT_FALSE(game_->GetPlayerFlags(1) & kDbBit12);
  EXPECT_FALSE(game_->GetPlayerFlags(4) & kDbHasTurn);
}

TEST_F(MatchLinksTest, AGoalIsReachableInTheOwnAreaOrInNone) {
  struct Case {
    int32_t player;
    CVector goal;
    bool reachable;
  } cases[] = {
      {5, {5.0f, 8.0f, 0.5f}, true},    // team 1 in its own half
      {5, {5.0f, 2.0f, 0.5f}, false},   // in team 0's
      {5, {50.0f, 50.0f, 0.5f}, true},  // on no polygon
      {0, {5.0f, 8.0f, 0.5f}, true},    // team 0's lead goes anywhere
      {8, {5.0f, 2.0f, 0.5f}, true},    // so does the neutral
  };
  game_->SetPlayerFlags(8, game_->GetPlayerFlags(8) | kDbNeutral);
  for (const Case& c : cases) {
    // The goal is not passed to the condition, which reads it from the ped's navigator.
    GetPedNavigator(peds_[c.player])->target = c.goal;
    ActionContext context;
    context.Ped = peds_[c.player];
    DodgeballCanPathToCond path;
    EXPECT_EQ(path.Evaluate(&context), c.reachable) << c.player << " to " << c.goal.y;
  }
}

TEST_F(MatchLinksTest, APedOffItsOwnAreaStopsPickingUp) {
  CObject ball;
  ball.SetPosition({5.0f, 7.0f, 0.25f});
  game_->SetBall(&ball);
  ActionContext context;
  context.Ped = peds_[4];
  CDodgeballPickupBallTrack track;
  ASSERT_TRUE(track.Start(&context));
  EXPECT_TRUE(track.Update(0.0f));
  Stand(4, {5.0f, 3.0f, 0.5f});
  EXPECT_FALSE(track.Update(0.0f));
}

TEST_F(MatchLinksTest, TheTargetTrackLocksTheTargetingSystemAndLetsGoUnlessKept) {
  CDodgeballGame* g = game_;
  CObject ball;
  ball.SetPosition({5.0f, 5.0f, 0.25f});
  g->SetBall(&ball);
  ActionContext context;
  context.Ped = peds_[0];
  TargetingSystem* t = TargetingSystemOf(peds_[0]);
  ASSERT_NE(t, nullptr);
  struct Case {
    // Kind 0 locks the ball, kind 2 the opposing lead, and 7 gives the ball as well. Kind 1 locks
    // player 0, who is both the track's own ped and team 0's lead.
    int32_t kind;
    CEntity* locked;
  } cases[] = {{0, &ball}, {1, peds_[0]}, {2, peds_[4]}, {7, &ball}};
  for (const Case& c : cases) {
    CDodgeballTargetTrack track;
    ASSERT_TRUE(track.Image().Set<int32_t>(offsetof(DbTargetImage, kind), c.kind));
    ASSERT_TRUE(track.Start(&context));
    EXPECT_TRUE(track.Update(0.0f));
    EXPECT_EQ(t->GetTarget(), c.locked) << "kind " << c.kind;
    track.End();
    EXPECT_EQ(t->GetTarget(), c.locked) << "kept by default, kind " << c.kind;
  }
  // The opposing lead's lock follows a new lead; a single update ends the
  // track and, not kept, the lock goes with it.
  CDodgeballTargetTrack follow;
  ASSERT_TRUE(follow.Image().Set<int32_t>(offsetof(DbTargetImage, kind), 2));
  ASSERT_TRUE(follow.Image().Set<uint8_t>(offsetof(DbTargetImage, keepLock), 0));
  ASSERT_TRUE(follow.Image().Set<uint8_t>(offsetof(DbTargetImage, singleUpdate), 1));
  ASSERT_TRUE(follow.Start(&context));
  // The lead changes after Start, so a lock on player 5 shows that Update looks the target up
  // afresh.
  g->SetTeamLead(5);
  EXPECT_FALSE(follow.Update(0.0f));
  EXPECT_EQ(t->GetTarget(), peds_[5]);
  follow.End();
  EXPECT_EQ(t->GetTarget(), nullptr);
}

TEST_F(MatchLinksTest, TheTargetFlagTrackActsOnTheLockedPed) {
  CDodgeballGame* g = game_;
  ActionContext context;
  context.Ped = peds_[0];
  CDodgeballTargetSetPedFlagTrack flag;
  // The field holds a bit number, not a mask: 9 sets 1u << 9, which is 512.
  ASSERT_TRUE(flag.Image().Set<int32_t>(offsetof(DbFlagTrackImage, bit), 9));
  EXPECT_FALSE(flag.Start(&context)) << "no lock";
  TargetingSystemOf(peds_[0])->SetTarget(peds_[6]);
  EXPECT_TRUE(flag.Start(&context));
  EXPECT_TRUE(g->GetPlayerFlags(6) & (1u << 9));
  EXPECT_FALSE(g->GetPlayerFlags(0) & (1u << 9));
}

TEST_F(MatchLinksTest, ChangingPlayerLocksOnTheTeamMateOnlyWhenTheLockIsKept) {
  for (const bool keep : {false, true}) {
    CDodgeballGame* g = game_;
    ActionContext context;
    context.Ped = peds_[0];
    TargetingSystem* t = TargetingSystemOf(peds_[0]);
    ASSERT_NE(t, nullptr);
    t->SetTarget(nullptr);
    CDodgeballChangePlayerTrack change;
    ASSERT_TRUE(change.Image().Set<uint8_t>(offsetof(DbChangePlayerImage, keepLock), keep));
    ASSERT_TRUE(change.Start(&context));
    EXPECT_TRUE(g->GetPlayerFlags(1) & kDbTargeted);
    EXPECT_EQ(t->GetTarget(), keep ? peds_[1] : nullptr) << keep;
    change.End();
    EXPECT_EQ(t->GetTarget(), keep ? peds_[1] : nullptr) << keep;
  }
}

TEST_F(MatchLinksTest, TheCameraSpringsSofterWhileThePlayersTargetingHoldsALock) {
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  TargetingSystem* t = TargetingSystemOf(player);
  ASSERT_NE(t, nullptr);
  CFrameTimer::m_timeStep = 1.0f;
  float pull[2] = {};
  for (const bool locked : {false, true}) {
    t->SetTarget(locked ? peds_[4] : nullptr);
    CDodgeballCameraCtrl camera;
    camera.InitFromDefaults();
    // The camera is moved 1 unit off and its velocities are zeroed, so the velocity after one
    // Process comes from the spring's pull on that displacement.
    camera.position.x += 1.0f;
    camera.velocity = camera.targetVelocity = CVector();
    camera.Process();
    // locked serves as the index, so pull[0] is unlocked and pull[1] locked; the sign is turned
    // because the pull is back towards -x.
    pull[locked] = -camera.velocity.x;
  }
  // The lock and the player are put back before the pulls are checked, because a failing ASSERT
  // returns at once and would skip the cleanup.
  t->SetTarget(nullptr);
  SetInterimPlayerExists(false);
  ASSERT_GT(pull[1], 0.0f);
  EXPECT_NEAR(pull[0] / pull[1], 1.3f, 1e-4f);
}

}  // namespace

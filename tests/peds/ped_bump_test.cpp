/*
 * Checks when one ped's movement bumps another and what the bump leaves behind. Speed is measured
 * against two thresholds, which give nothing, a slight bump or a shove, and the outcome is written
 * into the bumped ped's action state. A separate set of pair rules, partly answered by the AI
 * service, decides whether two peds bump at all. The fixture stands the other ped half a unit
 * ahead of the player, and tests move it or change the speed from there.
 */
#include "peds/ped_bump.h"

#include <gtest/gtest.h>

#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/peds/hit_services.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/minigame_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {

class PedBumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInterimPlayerExists(true);
    player = FindPlayerPed();
    ASSERT_NE(player, nullptr);
    player->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    other.SetPositionXYZ(0.0f, 0.5f, 0.0f);  // straight ahead of the player
  }
  void TearDown() override { SetInterimPlayerExists(false); }
  // A bump's questions get the neutral answers unless a test says otherwise.
  NeutralHitServices neutral_;
  ScopedService<StoryService> noStory_;
  ScopedService<MinigameService> noMinigames_;
  ScopedService<ActionTreeService> noTrees_;
  ScopedService<AudioService> noAudio_;
  CPed* player = nullptr;
  CPed other;
};

TEST(PedBumpThresholdsTable, ByPair) {
  struct Case {
    bool board, calm;
    float slight, shove;
  };
  // Calm lowers both limits on foot but changes nothing on a board. On foot and calm the two are
  // equal at 0.1, which leaves no room for a slight bump: whatever reaches the limit is a shove.
  const Case cases[] = {{false, false, 0.2f, 0.28f},
                        {false, true, 0.1f, 0.1f},
                        {true, false, 0.06f, 0.09f},
                        {true, true, 0.06f, 0.09f}};
  for (const Case& c : cases) {
    float slight = 0.0f, shove = 0.0f;
    PedBumpThresholds(c.board, c.calm, slight, shove);
    EXPECT_FLOAT_EQ(slight, c.slight);
    EXPECT_FLOAT_EQ(shove, c.shove);
  }
}

TEST_F(PedBumpTest, PlayerBumpLandsBySpeed) {
  struct Case {
    float speed;
    const char* node;
    bool shoved;
  };
  // Both limits are inclusive: 0.19 does nothing, 0.2 is already a slight bump, 0.27 still is, and
  // 0.28 shoves.
  const Case cases[] = {{0.19f, nullptr, false},
                        {0.2f, "SLIGHTBUMP", false},
                        {0.27f, "SLIGHTBUMP", false},
                        {0.28f, "BUMPSHOVE", true}};
  for (const Case& c : cases) {
    // The same ped is bumped in each case, so the mark of the last bump is wiped first.
    other.actionTree.actionState = PedActionState{};
    player->ownVelocity = CVector(0.0f, c.speed, 0.0f);
    PedBumpResult r;
    CPed::TestBump(player, &other, r);
    EXPECT_EQ(r.shoved, c.shoved) << c.speed;
    const PedActionState& s = other.actionTree.actionState;
    EXPECT_EQ(s.flagByte, c.node ? 1 : 0) << c.speed;
    EXPECT_EQ(s.hitKey, c.node ? ComputeNameHash(c.node) : 0u) << c.speed;
    if (c.node) {
      // A bump plays its reaction without hurting, and names no attacker who could be blamed for
      // it.
      EXPECT_FLOAT_EQ(s.damagePending, 0.0f);
      EXPECT_EQ(s.Attacker, nullptr);
    }
  }
}

TEST_F(PedBumpTest, OnlyThePlayerMovingTowardsTheOtherBumps) {
  // Far above the shove limit of 0.28, so only the direction or the kind of ped can prevent the
  // bump.
  player->ownVelocity = CVector(0.0f, 1.0f, 0.0f);
  PedBumpResult r;
  other.SetPositionXYZ(0.0f, -0.5f, 0.0f);  // behind
  CPed::TestBump(player, &other, r);
  EXPECT_EQ(other.actionTree.actionState.flagByte, 0);
  // An ordinary ped with the same velocity, to show that speed alone is not enough.
  CPed walker;
  walker.ownVelocity = CVector(0.0f, 1.0f, 0.0f);
  other.SetPositionXYZ(0.0f, 0.5f, 0.0f);
  CPed::TestBump(&walker, &other, r);
  EXPECT_EQ(other.actionTree.actionState.flagByte, 0);
  EXPECT_FALSE(r.shoved);
}

TEST_F(PedBumpTest, PairRulesDecideWhetherPedsBump) {
  // Counts the bump stimuli, which is how the test sees that a bump went through, and answers the
  // two pair questions from its fields.
  struct FakeAI : AIService {
    int32_t stimuli = 0;
    bool special = false, follows = false;
    void AddBumpStimulus(CPed*, CPed*) override { ++stimuli; }
    bool IsSpecialBumpPair(const CPed*, const CPed*) override { return special; }
    bool FollowsPlayer(const CPed*) override { return follows; }
  } ai;
  ScopedService<AIService> guard{&ai};
  struct Case {
    bool bothEnabled, special, follows;
    bool bumps;
  };
  // A ped that follows the player bumps in both of its rows, even as a special pair or with its
  // flag off. Otherwise both flags must be on and the pair must not be special.
  const Case cases[] = {{true, false, false, true},
                        {true, true, false, false},
                        {true, true, true, true},
                        {false, false, false, false},
                        {false, false, true, true}};
  for (const Case& c : cases) {
    ai.stimuli = 0;
    ai.special = c.special;
    ai.follows = c.follows;
    // Only the other ped's flag changes; the player's stays on, so this one decides whether both
    // are enabled.
    other.SetPedFlag(kPedFlagBumpEnabled, c.bothEnabled ? 1 : 0);
    player->SetPedFlag(kPedFlagBumpEnabled, 1);
    player->ProcessBump(&other);
    EXPECT_EQ(ai.stimuli, c.bumps ? 1 : 0) << c.bothEnabled << c.special << c.follows;
  }
}

}  // namespace

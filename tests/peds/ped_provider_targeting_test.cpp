// The peds' answers about targets, the player's weapon and items and the
// projectiles a ped heeds and catches.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "gameplay/player_items.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"

namespace {

// Keeps each AddStimulus call in order of arrival instead of acting on it, so a test can compare
// how many came and with which type, source and target.
struct Stimuli : AIService {
  struct Added {
    int32_t type;
    CPed* source;
    CPed* target;
  };
  std::vector<Added> added;
  void AddStimulus(int32_t type, CPed* source, CPed* target) override {
    added.push_back({type, source, target});
  }
};

// Pools have to exist before the first ped is made, and the peds have to be deleted before the
// pools shut down. The random state is saved on the way in and put back on the way out, so a
// test's draws do not carry over to the next.
class PedTargetingAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    randomState_ = plat::CRandState();
    CPools::Initialise();
  }
  void TearDown() override {
    SetInterimPlayerExists(false);
    for (CPed* p : made) delete p;
    CPools::ShutDown();
    plat::CSRand(randomState_);
  }
  CPed* Make() {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    // A full ped pool makes new return null, so only a real ped is listed for TearDown to delete.
    if (p) made.push_back(p);
    return p;
  }
  PedProvider peds;
  std::vector<CPed*> made;
  uint32_t randomState_ = 0;
};

TEST_F(PedTargetingAnswersTest, ThePlayersWeaponStateIsItsHeldWeapon) {
  EXPECT_FALSE(peds.PlayerHoldsWeapon()) << "no player";
  // Without a player both answers are false, so neither may be worked out as the negation of the
  // other.
  EXPECT_FALSE(peds.PlayerUnarmed()) << "no player";
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  struct Case {
    int32_t held;
    bool holds;
  };
  // Weapon 0 counts as held; of these rows only -1 means empty hands. A plain test for nonzero
  // would get both wrong.
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{330, true}}) {
    player->heldWeapon = c.held;
    EXPECT_EQ(peds.PlayerHoldsWeapon(), c.holds) << c.held;
    EXPECT_EQ(peds.PlayerUnarmed(), !c.holds) << c.held;
  }
  player->heldWeapon = -1;
}

// Heeding projectiles is on from creation; catching one follows the pickup flag.
TEST_F(PedTargetingAnswersTest, APedHeedsProjectilesAndCatchesThemWhileItsPickupFlagHolds) {
  CPed* a = Make();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(peds.NoticesProjectiles(a), 1);
  EXPECT_TRUE(peds.MayPickUpProjectiles(a));
  a->SetPedFlag(kPedFlagPickupEnabled, 0);
  EXPECT_FALSE(peds.MayPickUpProjectiles(a));
  a->noticesProjectiles = 0;
  EXPECT_EQ(peds.NoticesProjectiles(a), 0);
  EXPECT_EQ(peds.NoticesProjectiles(nullptr), 0);
  EXPECT_FALSE(peds.MayPickUpProjectiles(nullptr));
}

TEST_F(PedTargetingAnswersTest, ThePlayersItemCountIsTheItemsCount) {
  struct Limits : ActionTreeService {
    // Ten of any item may be carried, more than the 4 set below, so the limit does not cut the
    // count.
    int32_t MaxCarried(int32_t) override { return 10; }
  } trees;
  ScopedService<ActionTreeService> guard(&trees);
  CPlayerItems::ClearItemCounts();
  CPlayerItems::SetItemRange(700, 709);
  CPlayerItems::SetItemCount(703, 4);
  int32_t count = -1;
  ASSERT_TRUE(peds.PlayerItemCount(703, &count));
  EXPECT_EQ(count, 4);
  // Item 704 lies in the range 700 to 709 but was given no count. That is still a successful
  // answer, and the 0 must be written over the 4 left from the call before.
  ASSERT_TRUE(peds.PlayerItemCount(704, &count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(peds.PlayerItemCount(703, nullptr));
  // The item counts and range are reached through static calls and would outlive the fixture, so
  // they are put back here.
  ResetPlayerItemsState();
}

TEST_F(PedTargetingAnswersTest, TheTargetPedIsTheCurrentTargetWithItsMotionAndTheAttitude) {
  CPed* a = Make();
  CPed* b = Make();
  ASSERT_TRUE(a && b);
  CVector position, right, velocity;
  // Starts true so that the false expected for a target on foot has to come from the call itself.
  bool inAutomobile = true;
  int32_t attitude = -1;
  EXPECT_FALSE(peds.TargetPed(a, position, right, velocity, inAutomobile, attitude)) << "none";
  a->heldTarget.Set(a->AsEntity());
  EXPECT_FALSE(peds.TargetPed(a, position, right, velocity, inAutomobile, attitude)) << "itself";
  b->SetPosition(CVector(4.0f, 5.0f, 1.0f));
  b->SetMoveSpeed(CVector(0.1f, 0.0f, 0.0f));
  // The attitude handed back is a's towards b's faction, so b needs a known one, here 3, for the
  // comparison below.
  b->facts.Faction = 3;
  a->heldTarget.Set(b->AsEntity());
  ASSERT_TRUE(peds.TargetPed(a, position, right, velocity, inAutomobile, attitude));
  EXPECT_FLOAT_EQ(position.y, 5.0f);
  EXPECT_FLOAT_EQ(right.x, b->GetMatrix().right.x);
  EXPECT_FLOAT_EQ(velocity.x, 0.1f);
  EXPECT_FALSE(inAutomobile);
  EXPECT_EQ(attitude, a->GetAttitudeToType(3));
  EXPECT_FALSE(peds.TargetPed(nullptr, position, right, velocity, inAutomobile, attitude));
}

// The armed player aiming at a ped tells the AI once in eight frames; unarmed,
// at itself's own or at no ped, it tells nothing.
TEST_F(PedTargetingAnswersTest, TheArmedPlayerAimingAtAPedIsAStimulusOnItsSlice) {
  Stimuli ai;
  ScopedService<AIService> guard(&ai);
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  CPed* b = Make();
  ASSERT_TRUE(player && b);
  ASSERT_TRUE(player->IsPlayer());
  struct Case {
    const char* name;
    int32_t held;
    CEntity* target;
    size_t stimuli;
  };
  const Case cases[] = {
      {"armed, at a ped", 0, b->AsEntity(), 1},
      {"unarmed", -1, b->AsEntity(), 0},
      {"at nothing", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai.added.clear();
    player->heldWeapon = c.held;
    // Frames 0 to 7 hold each remainder of eight once, so the armed row collects exactly one
    // stimulus whichever frame the ped's slice falls on.
    for (uint32_t f = 0; f < 8; ++f) {
      CFrameTimer::m_frameCounter = f;
      peds.AimedAt(player, c.target);
    }
    ASSERT_EQ(ai.added.size(), c.stimuli);
    if (c.stimuli) {
      EXPECT_EQ(ai.added[0].type, 12);
      EXPECT_EQ(ai.added[0].source, player);
      EXPECT_EQ(ai.added[0].target, b);
    }
  }
  ai.added.clear();
  for (uint32_t f = 0; f < 8; ++f) {
    CFrameTimer::m_frameCounter = f;
    peds.AimedAt(b, player->AsEntity());
  }
  EXPECT_TRUE(ai.added.empty()) << "only the player's aim counts";
  player->heldWeapon = -1;
  // The frame counter is static, so it goes back to 0 for the tests that follow.
  CFrameTimer::m_frameCounter = 0;
}

TEST_F(PedTargetingAnswersTest, TheTrackAndCollisionMarksLandOnThePed) {
  CPed* a = Make();
  ASSERT_NE(a, nullptr);
  peds.SetFacingTarget(a, 1);
  EXPECT_EQ(a->facingTarget, 1);
  peds.SetFacingTarget(a, 0);
  EXPECT_EQ(a->facingTarget, 0);
  EXPECT_EQ(a->touchedTarget, 0);
  peds.SetTouchedTarget(a->AsEntity());
  EXPECT_EQ(a->touchedTarget, 1);
  peds.SetTouchedTarget(nullptr);
}

TEST_F(PedTargetingAnswersTest, EveryRubberBandInGivesTheWeaponListItsBall) {
  struct List : HudService {
    int32_t told = 0;
    // Counts the calls, so a second notice for one request would show as 2.
    void SetWeaponListRubberBandBall() override { ++told; }
  } hud;
  ScopedService<HudService> guard(&hud);
  peds.SetRubberBandBallFlag();
  EXPECT_EQ(hud.told, 1);
}

}  // namespace

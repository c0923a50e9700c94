// Perception, ally, gift and conversation conditions against stand-in peds.
#include <gtest/gtest.h>

#include "acttree/conditions/ally_condition_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Answers that belong to no single actor, so every ped gets the same one. The fakes below read
// them through g_ally without a null test, which limits their use to the time between SetUp and
// TearDown.
struct AllyWorld {
  CEntity* guard = nullptr;
  bool forbids = false;
  int32_t desired = 0;
  int32_t money = 0;
  int32_t stationary = 0;
  CVector ring[4];
  int32_t index = -1;
  int32_t priority = 0;
  int32_t stealth = 1;
};
AllyWorld* g_ally = nullptr;

struct FakeAllyPeds : ai_world::WorldPeds {
  bool DesiredGift(CPed*, int32_t* kind) override { return *kind = g_ally->desired, true; }
  // Cash gifts: 22, 23, 24 need 100, 500, 1000.
  bool PlayerHasGiftItem(int32_t kind, int32_t) override {
    // The limits are inclusive, so 500 is enough for kind 23 and 499 is not. Any other kind is
    // refused however much money there is.
    return kind >= 22 && kind <= 24 &&
           g_ally->money >= (kind == 22   ? 100
                             : kind == 23 ? 500
                                          : 1000);
  }
  uint8_t StationaryFlag(CPed*) override { return static_cast<uint8_t>(g_ally->stationary); }
  int32_t StealthBehavior(CPed*) override { return g_ally->stealth; }
};
struct FakeAllyAI : ai_world::WorldAI {
  CEntity* GuardTarget(CPed*) override { return g_ally->guard; }
  // Hands over all four positions and the index as they stand, and succeeds for any ped.
  bool MoveHistory(CPed*, CVector* r, int32_t* i) override {
    for (int k = 0; k < 4; ++k) r[k] = g_ally->ring[k];
    return *i = g_ally->index, true;
  }
  // Ignores the type it is asked about, which the test of a type past the table relies on.
  int32_t StimulusPriority(int32_t) override { return g_ally->priority; }
};
struct FakeAllyStory : StoryService {
  bool MissionForbidsAllies() override { return g_ally->forbids; }
};

// These fakes and guards are built after those of the base fixture and destroyed before them, so
// they are swapped in over the general ones and removed first. SetUp and TearDown nest in the same
// way around g_ally.
class AllyConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_ally = &ally;
  }
  void TearDown() override {
    g_ally = nullptr;
    AIWorldTest::TearDown();
  }
  FakeAllyPeds peds_;
  FakeAllyAI ai_;
  FakeAllyStory story_;
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<StoryService> storyGuard_{&story_};
  AllyWorld ally;
};

CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

// All three share faction 2, so only distance and list order decide. With a radius of 5, far at 6
// fails and close at 4.9 passes, and FactionNear gives the answer of whichever comes first.
TEST_F(AllyConditionTest, NeighboursInListOrder) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& far = world.Add(6, 0, 2);
  ai_world::Actor& close = world.Add(4.9f, 0, 2);
  me.nearby = {&far, &close};
  EXPECT_FALSE(Eval(me, "FactionNear", Words({F(5.0f)}))) << "only the first fellow counts";
  me.nearby = {&close, &far};
  EXPECT_TRUE(Eval(me, "FactionNear", Words({F(5.0f)})));
  EXPECT_FALSE(Eval(me, "FactionNear", Words({F(0.0f)}))) << "the default never passes";
  EXPECT_FALSE(Eval(me, "WantToBeStealthy", Words({F(5.0f)})));
  // With the flag set on close alone and far listed first, a pass shows that the search went on
  // past the first entry.
  close.ped.facts.PedFlags[33] = 1;
  me.nearby = {&far, &close};
  EXPECT_TRUE(Eval(me, "WantToBeStealthy", Words({F(5.0f)}))) << "every entry is tried";
  EXPECT_FALSE(Eval(me, "IsStealthMissionChar", {}));
  EXPECT_TRUE(Eval(close, "IsStealthMissionChar", {}));
}

// The player is left out of the nearby list on purpose, to separate the kinds that need the list
// from those that look at the player directly.
TEST_F(AllyConditionTest, SpottedByKinds) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& cop = world.Add(1, 0, 7);
  ai_world::Actor& girl = world.Add(2, 0, 5);
  ai_world::Actor& player = world.Add(3, 0, 13);
  girl.female = true;
  world.player = &player;
  me.nearby = {&cop, &girl};
  struct Case {
    int32_t kind;
    bool expected;
  } cases[] = {{0, true}, {1, false}, {2, true},  {3, true},  {4, true},
               {5, true}, {6, false}, {7, false}, {8, false}, {9, false}};
  for (const Case& c : cases) EXPECT_EQ(IsSpottedBy(&me.ped, c.kind), c.expected) << c.kind;
  // The flag sits on the ped being looked at, so no viewer can see it now and every kind must
  // fail.
  me.seen = false;
  for (int32_t kind = 0; kind <= 9; ++kind) EXPECT_FALSE(IsSpottedBy(&me.ped, kind)) << kind;
  me.seen = true;
  me.nearby = {};
  EXPECT_TRUE(IsSpottedBy(&me.ped, 2)) << "the player needs no list";
  EXPECT_FALSE(IsSpottedBy(&me.ped, 0));
}

TEST_F(AllyConditionTest, PlayerDistanceAndGuarding) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(0, 30.0f, 13);
  world.player = &player;
  EXPECT_TRUE(Eval(me, "IsPlayerNearby", Words({F(30.0f)})));
  // The distance becomes the square root of 900.01, just over 30, so the limit that passed exactly
  // at 30 now fails.
  player.ped.SetPositionXYZ(0, 30.0f, 0.1f);
  EXPECT_FALSE(Eval(me, "IsPlayerNearby", Words({F(30.0f)}))) << "measured in three dimensions";
  ai_world::VehicleEntity prop;
  prop.SetPositionXYZ(0, 29.0f, 0);
  // Built by hand because Eval always sets a ped, and this case needs a context with only an
  // object. From the prop at 29 the player is about 1.005 away, inside 2, while from the ped it
  // would be 30.
  cond_test::Stored near("IsPlayerNearby", Words({F(2.0f)}));
  ActionContext propContext;
  propContext.Object = &prop;
  EXPECT_TRUE(near.Evaluate(&propContext)) << "a prop's tree measures from the prop";

  EXPECT_TRUE(Eval(me, "HasLineOfSightToPlayer", {})) << "nothing stands between";
  world.player = nullptr;
  EXPECT_FALSE(Eval(me, "HasLineOfSightToPlayer", {}));
  world.player = &player;

  // Stands exactly 7 away, so the radius checks below show that the limit is inclusive. Before a
  // guard target is set, both conditions fail at any distance.
  ai_world::Actor& ward = world.Add(7.0f, 0);
  EXPECT_FALSE(Eval(me, "IsGuarding", {}));
  EXPECT_FALSE(Eval(me, "InGuardRadius", Words({F(7.0f)})));
  ally.guard = E(ward);
  EXPECT_TRUE(Eval(me, "IsGuarding", {}));
  EXPECT_TRUE(Eval(me, "InGuardRadius", Words({F(7.0f)}))) << "exactly 7.0";
  EXPECT_FALSE(Eval(me, "InGuardRadius", Words({F(6.99f)})));
}

TEST_F(AllyConditionTest, AlliesAndGifts) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& player = world.Add(1, 0, 13);
  world.player = &player;
  EXPECT_FALSE(Eval(me, "IsAllyLeader", {}));
  // Having a follower is what makes a leader, and below, having a leader is what makes a follower.
  me.allyFollower = &player;
  EXPECT_TRUE(Eval(me, "IsAllyLeader", {}));
  me.allyLeader = &player;
  EXPECT_TRUE(Eval(me, "IsAllyFollower", {}));
  // While the mission forbids allies, the player is refused, but another ped is refused only when
  // the first parameter byte is 1.
  ally.forbids = true;
  EXPECT_TRUE(Eval(me, "CanAcquireAlly", {0, 0, 0, 0})) << "not the player";
  EXPECT_FALSE(Eval(me, "CanAcquireAlly", {1, 0, 0, 0}));
  EXPECT_FALSE(Eval(player, "CanAcquireAlly", {0, 0, 0, 0}));
  ally.forbids = false;
  EXPECT_TRUE(Eval(player, "CanAcquireAlly", {0, 0, 0, 0}));

  ally.desired = 23;
  ally.money = 500;
  EXPECT_TRUE(Eval(me, "PlayerHasRequiredGift", Words({0, 0}))) << "exactly 500";
  ally.money = 499;
  EXPECT_FALSE(Eval(me, "PlayerHasRequiredGift", Words({0, 0})));
  ally.money = 500;
  // A second word of 1 makes the condition look at the ped's attacker, so it fails despite enough
  // money until the player is set as that attacker.
  EXPECT_FALSE(Eval(me, "PlayerHasRequiredGift", Words({0, 1}))) << "no attacker to ask";
  me.aiAttacker = E(player);
  EXPECT_TRUE(Eval(me, "PlayerHasRequiredGift", Words({0, 1})));
  EXPECT_TRUE(Eval(me, "TestRequiredGiftType", Words({23})));
  EXPECT_FALSE(Eval(me, "TestRequiredGiftType", Words({22})));
  EXPECT_FALSE(Eval(me, "TestFutureGiftType", Words({0}))) << "no table";
}

TEST_F(AllyConditionTest, StimulusStationaryAndHungUp) {
  ai_world::Actor& me = world.Add(0, 0);
  // The range 0 to 5 would accept a priority of 0, so the failure comes from the missing stimulus
  // and not from the range.
  EXPECT_FALSE(Eval(me, "IsStimulusPriority", Words({0, 5}))) << "no stimulus";
  me.hasStimulus = true;
  me.stimulus.type = 10;
  ally.priority = 3;
  EXPECT_TRUE(Eval(me, "IsStimulusPriority", Words({3, 5})));
  EXPECT_FALSE(Eval(me, "IsStimulusPriority", Words({4, 5})));
  // The fake would still answer 3 for this type, so passing the range 0 to 0 shows that the
  // condition settles on 0 without using that answer.
  me.stimulus.type = 87;
  EXPECT_TRUE(Eval(me, "IsStimulusPriority", Words({0, 0}))) << "a type past the table is 0";
  EXPECT_FALSE(Eval(me, "IsStationary", {}));
  ally.stationary = 1;
  EXPECT_TRUE(Eval(me, "IsStationary", {}));
  ally.ring[0] = CVector(0, 0, 0);
  // Height is ignored: the 5 units of z do not count, and the 0.19 moved on the ground is under
  // the limit. At exactly 0.2, tried below, the ped no longer counts as hung up.
  ally.ring[3] = CVector(0.19f, 0, 5);
  ally.index = 2;
  EXPECT_FALSE(Eval(me, "IsHungUp", {})) << "not four steps yet";
  ally.index = 3;
  EXPECT_TRUE(Eval(me, "IsHungUp", {}));
  ally.ring[3] = CVector(0.2f, 0, 0);
  EXPECT_FALSE(Eval(me, "IsHungUp", {}));
  EXPECT_TRUE(Eval(me, "StealthBehavior", Words({1})));
}

// With neither ped nor object in the context and no parameter bytes, these conditions must fail
// quietly instead of following a null pointer.
TEST_F(AllyConditionTest, WithoutAPed) {
  ActionContext none;
  for (const char* kind : {"FactionNear", "IsGuarding", "TestRequiredGiftType",
                           "TestFutureGiftType", "IsHungUp", "IsPlayerNearby"}) {
    cond_test::Stored c(kind, {});
    ASSERT_TRUE(c.condition) << kind;
    EXPECT_FALSE(c.Evaluate(&none)) << kind;
  }
  // The exception: it passes without a ped, as no mission forbids allies here.
  cond_test::Stored acquire("CanAcquireAlly", {});
  EXPECT_TRUE(acquire.Evaluate(&none));
}
}  // namespace

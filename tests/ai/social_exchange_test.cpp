/*
 * Checks when a social exchange between two peds opens, goes on and ends. Pair writes both sides
 * of a running exchange straight into the peds' emotions and stamps them with the current game
 * time. A test then changes one condition, may move the global clock m_gameTimeMs on, calls Update
 * on one side and reads IsSocializing. Other tests go in by ShouldAllowApology or
 * SetWantsToSocializeWith and read the targets, flags and actions these leave behind. Game time is
 * shared state, so the tests of time limits set it before they stamp an exchange.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {
using namespace social;

class SocialExchangeTest : public AiWorldTest {
 protected:
  // The emotions go first and the service forgets the player before it is deleted, so that nothing
  // reached through PedServices points at a freed ped while the base class takes the world down.
  void TearDown() override {
    ReleaseAllPedEmotions();
    PedServices().spawnedPlayer = nullptr;
    delete player_;
    player_ = nullptr;
    AiWorldTest::TearDown();
  }
  // Two peds in an exchange begun now, `apart` units from each other.
  void Pair(float apart, CPed** a, CPed** b) {
    *a = MakePed(CVector(0, 0, 0), 0.0f, 6);
    *b = MakePed(CVector(apart, 0, 0), 0.0f, 6);
    // Runs once from each side, so that both peds target each other. The first ped gets
    // socialActive 1 and the second 4; zero would mean that no exchange is on.
    for (auto [self, other] : {std::pair{*a, *b}, std::pair{*b, *a}}) {
      CPedEmotions* e = GetPedEmotions(self);
      e->socialActive = self == *a ? 1 : 4;
      e->socialTarget.Set(other->AsEntity());
      // Both stamps take the same moment, so a test's laterMs is the age of the turn as well as of
      // the whole exchange.
      e->turnTime = e->exchangeStartTime = CFrameTimer::m_gameTimeMs;
    }
  }
  // The player is made and registered at the first call and handed out again after that, so cases
  // in one test share a single player.
  CPlayerPed* Player() {
    if (!player_) {
      player_ = new CPlayerPed;
      player_->facts.Faction = kFactionPlayer1;
      PedServices().spawnedPlayer = player_;
    }
    return player_;
  }
  CPlayerPed* player_ = nullptr;
};

TEST_F(SocialExchangeTest, AnExchangeEndsTheFrameThePartnersStrayTooFar) {
  struct Case {
    const char* name;
    float distance2;
    bool critical, locked;
    uint32_t laterMs;
    bool ends;
  };
  // The limits work on the squared distance: Pair gets the root, so 201 puts the peds about 14.18
  // units apart. The limit is 200, or 500 for a critical ped, and a locked target lifts it even at
  // 30 units (900).
  const Case cases[] = {
      {"within 200", 199.0f, false, false, 0, false},
      {"past 200", 201.0f, false, false, 0, true},
      {"critical within 500", 499.0f, true, false, 0, false},
      {"critical past 500", 501.0f, true, false, 0, true},
      {"locked target far off", 900.0f, false, true, 0, false},
      {"near, but 45 s since the turn", 4.0f, false, false, 45001, true},
      {"near, at 45 s", 4.0f, false, false, 45000, false},
  };
  for (const Case& c : cases) {
    // The clock goes back before Pair stamps the new peds, since the round before may have moved
    // it. With a turn at 10000, Update at 55000 goes on and at 55001 ends the exchange.
    CFrameTimer::m_gameTimeMs = 10000;
    CPed *a = nullptr, *b = nullptr;
    Pair(std::sqrt(c.distance2), &a, &b);
    if (c.critical) a->SetPedFlag(kPedFlagMissionCritical, 1);
    CPedEmotions* e = GetPedEmotions(a);
    if (c.locked) e->flagsA |= CPedEmotions::kLockedTarget;
    CFrameTimer::m_gameTimeMs += c.laterMs;
    e->Update();
    EXPECT_EQ(e->socialActive == 0, c.ends) << c.name;
    EXPECT_EQ(e->IsSocializing(), !c.ends) << c.name;
    if (c.ends) {
      EXPECT_EQ(e->currentEmotion, kDismissive) << c.name;
      EXPECT_EQ(e->chosenAction, kNoAction) << c.name;
    }
  }
}

// Each side's second controller must keep to the exchange: the partner's to
// its social nodes once the owner has acted, the owner's once its tree had
// half a second to take the exchange up.
TEST_F(SocialExchangeTest, AnExchangeEndsWhenATreeGoesToSomethingElse) {
  // The nodes differ in nothing but their name hash, so a different outcome between two cases
  // comes from the name alone.
  ActionNodeBank wander, system, idle, response, exitNewKid, shop;
  wander.SetName(ComputeNameHash("Wander"));
  system.SetName(ComputeNameHash("Social_System"));
  idle.SetName(ComputeNameHash("Idle"));
  response.SetName(ComputeNameHash("Response"));
  exitNewKid.SetName(ComputeNameHash("ExitNewKid"));
  shop.SetName(ComputeNameHash("Shopping"));
  // Answers for controller 1 of the two peds and gives null for the rest. The player therefore has
  // no controller here, which the case with the player as partner relies on.
  struct Trees : PedService {
    ActionController* PedController(CPed* p, int32_t which) override {
      if (which != 1) return nullptr;
      return p == owner ? &mine : p == other ? &theirs : nullptr;
    }
    CPed *owner = nullptr, *other = nullptr;
    ActionController mine, theirs;
  } trees;
  struct Case {
    const char* name;
    ActionNode *mine, *theirs;
    bool acted, withPlayer;
    uint32_t laterMs;
    bool ends;
  };
  // The owner's tree is judged from 500 ms on, or at once when it has acted: 499 goes on, 500
  // ends, and 100 ends with kActed set. The partner's tree counts once the owner has acted and
  // more than 500 ms have gone by, so 500 goes on and 600 ends.
  const Case cases[] = {
      {"both wander", &wander, &wander, true, false, 600, false},
      {"idling beside a response", &idle, &response, true, false, 600, false},
      {"in the social system, no trees", &system, nullptr, true, false, 600, false},
      {"the owner shops after 500 ms", &shop, &wander, false, false, 500, true},
      {"the owner shops at 499 ms", &shop, &wander, false, false, 499, false},
      {"the owner shops once it acted", &shop, &wander, true, false, 100, true},
      {"the partner shops once acted", &wander, &shop, true, false, 600, true},
      {"the partner shops, not acted", &wander, &shop, false, false, 600, false},
      {"the partner shops at 500 ms", &wander, &shop, true, false, 500, false},
      {"the partner idles", &wander, &idle, true, false, 600, true},
      {"leaving the new kid with the player", &exitNewKid, nullptr, true, true, 600, false},
      {"leaving the new kid with a ped", &exitNewKid, &wander, true, false, 600, true},
  };
  // Declared after trees, so it is destroyed first, while the service it refers to still exists.
  ScopedService<PedService> guard{&trees};
  CPed *a = nullptr, *b = nullptr;
  Pair(2.0f, &a, &b);
  for (const Case& c : cases) {
    CFrameTimer::m_gameTimeMs = 10000;
    // The same two peds serve all the cases. StopSocializing has to come before the fields are
    // filled in, because afterwards it would end the exchange just built.
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
      CPedEmotions* r = GetPedEmotions(self);
      r->StopSocializing();
      r->socialActive = self == a ? 1 : 4;
      r->socialTarget.Set(other->AsEntity());
      r->turnTime = r->exchangeStartTime = CFrameTimer::m_gameTimeMs;
    }
    CPedEmotions* e = GetPedEmotions(a);
    if (c.withPlayer) e->socialTarget.Set(Player()->AsEntity());
    if (c.acted) e->flagsA |= CPedEmotions::kActed;
    trees.owner = a;
    trees.other = b;
    trees.mine.CurrentNode = c.mine;
    trees.theirs.CurrentNode = c.theirs;
    CFrameTimer::m_gameTimeMs += c.laterMs;
    e->Update();
    EXPECT_EQ(!e->IsSocializing(), c.ends) << c.name;
  }
  // The controllers borrow nodes from this stack frame and let go of them before either is
  // destroyed.
  trees.mine.CurrentNode = trees.theirs.CurrentNode = nullptr;
}

// The condition sits on the partner, while Update runs on the other side. No time passes and the
// peds stand 2 units apart, so neither the clock nor the distance can be what ends the exchange.
TEST_F(SocialExchangeTest, ADeadOrDeafPartnerEndsIt) {
  CPed *a = nullptr, *b = nullptr;
  Pair(2.0f, &a, &b);
  b->isDead = 1;
  GetPedEmotions(a)->Update();
  EXPECT_FALSE(GetPedEmotions(a)->IsSocializing());
  CPed *c = nullptr, *d = nullptr;
  Pair(2.0f, &c, &d);
  d->SetPedFlag(kPedFlagIgnoresStimuli, 1);
  GetPedEmotions(c)->Update();
  EXPECT_FALSE(GetPedEmotions(c)->IsSocializing());
}

TEST_F(SocialExchangeTest, HitByThePlayerATownpersonTurnsDismissiveAndHostile) {
  struct Case {
    const char* name;
    int32_t faction;
    bool hitByPlayer;
    bool opens;
  };
  const Case cases[] = {{"townperson", kFactionTownperson, true, true},
                        {"shopkeeper", kFactionShopkeep, true, true},
                        {"hit by a ped", kFactionTownperson, false, false}};
  for (const Case& c : cases) {
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, c.faction);
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CEntity* by = c.hitByPlayer ? Player()->AsEntity() : other->AsEntity();
    ped->lastAttacker.Set(by);
    CPedEmotions* e = GetPedEmotions(ped);
    // The call does more than answer: it takes lastAttacker over into specialTarget and attacker
    // even when it returns false, as the case of a hit by a ped shows.
    EXPECT_EQ(e->ShouldAllowApology(), c.opens) << c.name;
    EXPECT_EQ(e->specialTarget.Get(), by) << c.name;
    EXPECT_EQ(e->attacker.Get(), by) << c.name;
    if (!c.opens) continue;
    EXPECT_EQ(e->lockedEmotion, kDismissive) << c.name;
    EXPECT_EQ(e->emotionTarget.Get(), by) << c.name;
    EXPECT_TRUE(e->flagsC & CPedEmotions::kHostileExchange) << c.name;
    EXPECT_TRUE(e->flagsA & CPedEmotions::kLockedTarget) << c.name;
    EXPECT_EQ(e->receivedAction, kNoAction) << c.name;
    EXPECT_EQ(e->pendingAction, kNoAction) << c.name;
    // A second hit finds the player already to blame: nothing new opens.
    EXPECT_FALSE(e->ShouldAllowApology()) << c.name;
    // The player is deleted in TearDown before the world's peds are, so the ped gives up its
    // reference to it here.
    ped->lastAttacker.Set(nullptr);
  }
}

// A critical ped that asked to hear of the player's hits tells the scripts,
// which call it later: on a repeat hit and while it attacks the player.
TEST_F(SocialExchangeTest, ACriticalPedTellsTheScriptsOfThePlayersHits) {
  struct Scripts : ScriptService {
    int told = 0;
    void MissionCriticalAttacked(CPed*) override { ++told; }
  } scripts;
  ScopedService<ScriptService> guard(&scripts);
  struct Case {
    const char* name;
    int32_t mode;
    bool attackOrder;
    int told;  // after the two hits
  };
  // Two hits follow. The first opens the exchange and the second is a repeat, so a ped that asks
  // tells once. With an attack order on the player both hits are told, which makes two, and mode 0
  // stays silent.
  const Case cases[] = {
      {"asks", 1, false, 1}, {"does not ask", 0, false, 0}, {"attacking the player", 1, true, 2}};
  int held = 0;
  for (const Case& c : cases) {
    scripts.told = 0;
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, kFactionTownperson);
    ped->SetPedFlag(kPedFlagMissionCritical, 1);
    ped->SetPedFlag(kPedFlagMissionCriticalCallbackMode, c.mode);
    // The slot holds the address of a local variable, so it must be emptied again before the test
    // returns.
    ped->deathCallback.callback = &held;
    if (c.attackOrder)
      ASSERT_TRUE(
          GetPedAI(ped)->queue.AddObjective(new AttackPedObjective(ped, Player()->AsEntity(), 3)));
    ped->lastAttacker.Set(Player()->AsEntity());
    CPedEmotions* e = GetPedEmotions(ped);
    e->ShouldAllowApology();
    e->ShouldAllowApology();
    EXPECT_EQ(scripts.told, c.told) << c.name;
    ped->deathCallback.callback = nullptr;
    ped->lastAttacker.Set(nullptr);
  }
}

TEST_F(SocialExchangeTest, ARequestLocksTheTargetAndStartsItsMoodAfresh) {
  CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 2);
  CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 1);
  CPedEmotions* e = GetPedEmotions(ped);
  // Values other than the defaults go in first, so that the checks below can tell a reset from a
  // field that was left alone.
  e->adjusted = true;
  e->adjustAggression = 3;
  CFrameTimer::m_gameTimeMs = 12345;
  e->SetWantsToSocializeWith(other, true, kInsultLevel1, true);
  EXPECT_EQ(e->emotionTarget.Get(), other->AsEntity());
  EXPECT_FALSE(e->adjusted);
  EXPECT_EQ(e->adjustAggression, 0);
  EXPECT_EQ(e->requestTime, 12345u);
  EXPECT_EQ(e->pendingAction, kInsultLevel1);
  EXPECT_TRUE(e->flagsA & CPedEmotions::kFinishAfter);
  EXPECT_TRUE(e->flagsC & CPedEmotions::kHostileAnswer);
  e->StopSocializing();
  EXPECT_EQ(e->pendingAction, kNoAction);
  EXPECT_FALSE(e->flagsA & CPedEmotions::kLockedTarget);
  EXPECT_EQ(e->requestTime, 0u);
}

TEST_F(SocialExchangeTest, APedBusyWithAFightEndsItsOwnExchange) {
  CFrameTimer::m_gameTimeMs = 10000;
  CPed *a = nullptr, *b = nullptr;
  Pair(2.0f, &a, &b);
  CPedEmotions* e = GetPedEmotions(a);
  EXPECT_FALSE(CPedEmotions::IsBusy(a));
  // This Update is the control: with the same peds, place and time the exchange goes on, so the
  // attack order added below is what ends it.
  e->Update();
  EXPECT_TRUE(e->IsSocializing());
  // A fight to pick is business enough.
  PedAI* ai = GetPedAI(a);
  ASSERT_NE(ai, nullptr);
  ai->queue.AddObjectiveAtFront(new AttackPedObjective(a, b->AsEntity(), 2));
  EXPECT_TRUE(CPedEmotions::IsBusy(a));
  e->Update();
  EXPECT_FALSE(e->IsSocializing());
}
}  // namespace

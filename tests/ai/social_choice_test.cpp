// The choice of a ped's next social action, with the random draws fixed.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_refs.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/social_prompt_facts.h"
#include "tests/support/scoped_service.h"
#include "tests/ai/ai_world_support.h"

namespace {
using namespace social;

int32_t g_draw = 0;
// Draws handed out first, then g_draw for ever.
std::vector<int32_t> g_draws;
// Takes the listed draws from the front, one per call. When they run out each further call returns
// g_draw, so a rule that draws more often than a test lists still gets a fixed value.
int32_t FixedDraw() {
  if (g_draws.empty()) return g_draw;
  const int32_t r = g_draws.front();
  g_draws.erase(g_draws.begin());
  return r;
}

class SocialChoiceTest : public AiWorldTest {
 protected:
  // The draws are file-level state and outlive a test, so both are reset here and no test inherits
  // leftovers from the one before.
  void SetUp() override {
    AiWorldTest::SetUp();
    SetSocialRandom(FixedDraw);
    g_draw = 0;
    g_draws.clear();
  }
  // The emotion records go first, while the peds and the player they refer to still exist. The
  // global pointer to the player is cleared before the player is deleted.
  void TearDown() override {
    SetSocialRandom(nullptr);
    ReleaseAllPedEmotions();
    PedServices().spawnedPlayer = nullptr;
    delete player_;
    player_ = nullptr;
    AiWorldTest::TearDown();
  }
  CPlayerPed* Player() {
    if (!player_) {
      player_ = new CPlayerPed;
      player_->facts.Faction = kFactionPlayer1;
      PedServices().spawnedPlayer = player_;
    }
    return player_;
  }
  // A ped of the faction in an exchange with the partner, feeling `emotion`.
  CPedEmotions* Talking(int32_t faction, CPed* partner, int32_t emotion) {
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, faction);
    CPedEmotions* e = GetPedEmotions(ped);
    e->socialActive = 1;
    e->socialTarget.Set(partner->AsEntity());
    e->currentEmotion = emotion;
    return e;
  }
  CPlayerPed* player_ = nullptr;
};

TEST_F(SocialChoiceTest, APlayerWhoHumiliatesNarrowsTheDrawToColumnZero) {
  // One row: how many humiliating actions the ped remembers, and the action that the highest draw
  // should then give.
  struct Case {
    const char* name;
    int32_t humiliations;
    int32_t want;
  };
  // Unfriendly row of the first table: column 8 is Laugh, 2 InsultLevel1, 0 BringItOn.
  const Case cases[] = {
      {"none: the last column but one", 0, kLaugh},
      {"two: upper bound 3", 2, kInsultLevel1},
      {"three: column 0", 3, kBringItOn},
  };
  for (const Case& c : cases) {
    CPedEmotions* e = Talking(6, Player(), kUnfriendly);
    // Three different actions that count as humiliating. A row adds one of each in turn, so its
    // count can't go above three.
    const int32_t kinds[] = {kHumiliateAttack, kInsultLevel1, kInsultLevel3};
    for (int32_t i = 0; i < c.humiliations; ++i) ++e->memory[kinds[i]];
    // The highest draw takes the last column still allowed, which makes the narrowing visible.
    // With two humiliations the upper bound is 3, so column 2 comes out; with three only column 0
    // is left.
    g_draw = 32767;
    e->ChooseSocialAction(false, false, false);
    EXPECT_EQ(e->chosenAction, c.want) << c.name;
    EXPECT_EQ(e->responseTime, 1900) << c.name;
  }
}

TEST_F(SocialChoiceTest, SpecialRulesComeBeforeTheTables) {
  CPed* other = MakePed(CVector(2, 0, 0), 0.0f, 6);
  // One row sets up a single special rule: the emotion, the three flag bytes, an action handed in
  // from outside, the action just received, and whether the partner is one it fled from. The
  // remaining fields give the opening turn, whether the row is about a kiss, the ped's faction and
  // the action expected.
  struct Case {
    const char* name;
    bool withPlayer;
    int32_t emotion;
    uint8_t flagsA, flagsB, flagsC;
    int32_t pending, received;
    bool fledFrom, opening, kissable;
    int32_t faction;
    int32_t want;
  };
  const Case cases[] = {
      {"a pending action from outside", false, kFriendly, 0, 0, 0, kTattle, kNoAction, false, false,
       false, 6, kTattle},
      {"the ped it fled from", false, kFriendly, 0, 0, 0, kNoAction, kNoAction, true, false, false,
       6, kFlee},
      {"temper lost", false, kFriendly, CPedEmotions::kTemperLost, 0, 0, kNoAction, kNoAction,
       false, false, false, 6, kLostTemper},
      {"leaving on good terms", false, kFriendly, 0, CPedEmotions::kLeaving, 0, kNoAction,
       kNoAction, false, false, false, 6, kWave},
      {"a leaving bully laughs", false, kAnnoyed, 0, CPedEmotions::kLeaving, 0, kNoAction,
       kNoAction, false, false, false, 3, kLaugh},
      {"a leaving grown-up shrugs", false, kAnnoyed, 0, CPedEmotions::kLeaving, 0, kNoAction,
       kNoAction, false, false, false, 9, kDismissArmShrug},
      {"hostile exchange, the player says sorry", true, kAnnoyed, 0, 0,
       CPedEmotions::kHostileExchange, kNoAction, kApology, false, false, false, 6, kLaugh},
      {"hostile exchange, a scared ped cowers", false, kScared, 0, 0,
       CPedEmotions::kHostileExchange, kNoAction, kNoAction, false, false, false, 6, kReactCower},
      {"an opening greeting", false, kFriendly, 0, 0, 0, kNoAction, kNoAction, false, true, false,
       6, kGreeting},
      {"a kissable ped praises the player", true, kVFriendly, 0, CPedEmotions::kKissable, 0,
       kNoAction, kNoAction, false, true, true, 6, kPraise},
      {"a townperson chats instead", true, kVFriendly, 0, CPedEmotions::kKissable, 0, kNoAction,
       kNoAction, false, true, true, kFactionTownperson, kChitChat},
  };
  for (const Case& c : cases) {
    CPed* partner = c.withPlayer ? static_cast<CPed*>(Player()) : other;
    CPedEmotions* e = Talking(c.faction, partner, c.emotion);
    e->flagsA = c.flagsA;
    e->flagsB = c.flagsB;
    e->flagsC = c.flagsC;
    e->pendingAction = c.pending;
    e->receivedAction = c.received;
    if (c.fledFrom) e->fledFrom.Set(partner->AsEntity());
    e->ChooseSocialAction(c.opening, false, false);
    EXPECT_EQ(e->chosenAction, c.want) << c.name;
    // An action handed in is used up by the choice, so it can't be chosen a second time on the
    // next turn.
    EXPECT_EQ(e->pendingAction, kNoAction) << c.name;
    // An apology is remembered even where the ped only laughs at it: the partner is still stored
    // as the one who apologised.
    if (c.received == kApology) EXPECT_EQ(e->apologiser.Get(), partner->AsEntity()) << c.name;
  }
}

TEST_F(SocialChoiceTest, AnExtortionHandedInAsksForTheItem) {
  CPedEmotions* e = Talking(3, Player(), kAggressive);
  // The extortion comes in as a pending action, so no draw or table row is needed to reach it.
  e->pendingAction = kExtort;
  e->ChooseSocialAction(false, false, false);
  EXPECT_EQ(e->chosenAction, kExtort);
  EXPECT_TRUE(e->extorting);
  // The choice also stores on the ped which item it wants; the next test sets the same 22 to stand
  // for a demand already made.
  EXPECT_EQ(e->owner->requiredGift, 22);
  EXPECT_EQ(e->pendingAction, kNoAction);
}

TEST_F(SocialChoiceTest, APaidExtortionMovesTheMoneyAndThePedLeaves) {
  CPlayerPed* player = Player();
  player->AddMoney(1000);
  CPedEmotions* e = Talking(3, player, kDismissive);
  e->extorting = true;
  e->owner->SetRequiredGift(22);
  // The player's giving is what settles the demand; ContinueSocializing reads it together with the
  // extorting mark.
  e->receivedAction = kGive;
  const uint32_t playerBefore = player->money, pedBefore = e->owner->money;
  e->ContinueSocializing();
  EXPECT_GT(e->owner->money, pedBefore);
  // The sum itself is left open. What must hold is that the player loses exactly what the ped
  // gains, so no money is made or lost on the way.
  EXPECT_EQ(playerBefore - player->money, e->owner->money - pedBefore);
  EXPECT_FALSE(e->extorting);
  EXPECT_EQ(e->owner->requiredGift, 0);
  // Paying counts like an apology, and the ped then leaves: it shrugs in state 3 with the leaving
  // flag set.
  EXPECT_EQ(e->apologiser.Get(), player->AsEntity());
  EXPECT_NE(e->flagsB & CPedEmotions::kLeaving, 0);
  EXPECT_EQ(e->socialActive, 3);
  EXPECT_EQ(e->chosenAction, kDismissArmShrug);
  EXPECT_EQ(e->previousAction, kDismissArmShrug);
}

TEST_F(SocialChoiceTest, AnAggressivePedFacingThePlayerUsesTheHostileReplies) {
  // A male dropout, Aggressive and unrestrained: the hostile rules for the player.
  CPedEmotions* e = Talking(3, Player(), kAggressive);
  e->previousAction = kInsultLevel1;
  e->ChooseSocialAction(false, false, false);
  EXPECT_NE(e->flagsC & CPedEmotions::kPlayerHostileRules, 0);
  EXPECT_EQ(e->chosenAction, kExtort);

  // The faction and emotion are the same as above, but a lost temper is looked at before the
  // hostile replies, so the ped loses its temper instead of extorting.
  CPedEmotions* calm = Talking(3, Player(), kAggressive);
  calm->flagsA = CPedEmotions::kTemperLost;
  calm->ChooseSocialAction(false, false, false);
  EXPECT_EQ(calm->chosenAction, kLostTemper);
}

TEST_F(SocialChoiceTest, TheKissFlagMakesAPedReadyUnlessThePlayerWrongedIt) {
  // One row: whether ped flag 84 is set, whether the player is stored as the ped's attacker, as
  // its special target or as one who apologised, and the answer expected. The apology lifts the
  // block of the special target.
  struct Case {
    const char* name;
    bool flag, attacker, special, apologised;
    bool want;
  };
  const Case cases[] = {
      {"flagged", true, false, false, false, true},
      {"flagged, hit by the player", true, true, false, false, false},
      {"flagged, wronged by the player", true, false, true, false, false},
      {"flagged, wronged but forgiven", true, false, true, true, true},
      {"unflagged boy", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    CPedEmotions* e = Talking(6, Player(), kVFriendly);
    e->owner->SetPedFlag(84, c.flag ? 1 : 0);
    if (c.attacker) e->attacker.Set(Player()->AsEntity());
    if (c.special) e->specialTarget.Set(Player()->AsEntity());
    if (c.apologised) e->apologiser.Set(Player()->AsEntity());
    CFrameTimer::m_gameTimeMs = 12345;
    EXPECT_EQ(e->IsReadyToBeKissed(), c.want) << c.name;
    // The time is stamped only when the answer is yes; a refusal leaves it at 0.
    EXPECT_EQ(e->kissReadyTime, c.want ? 12345u : 0u) << c.name;
  }
}

TEST_F(SocialChoiceTest, TheConditionsSeeTheRecordAndTheirWritesReachIt) {
  CPed* other = MakePed(CVector(2, 0, 0), 0.0f, 6);
  CPedEmotions* e = Talking(6, other, kFriendly);
  e->chosenAction = kChitChat;
  e->kissCount = 2;
  e->flagsB = CPedEmotions::kGreetedByPlayer;
  e->attacker.Set(other->AsEntity());
  // Facts copies the record into a view the conditions read. Writes made to the view reach the
  // record at the next call of Facts, so the two can differ in between.
  PedSocialFacts* f = e->Facts();
  EXPECT_EQ(f->SocialState, 1);
  EXPECT_EQ(f->SocialPartner, other);
  EXPECT_EQ(f->SocialAnim, kChitChat);
  EXPECT_EQ(f->SocialEmotion, kFriendly);
  EXPECT_EQ(f->KissCount, 2);
  EXPECT_EQ(f->AssaultedBy, other);
  // The view's second flag byte mirrors flagsB, where 0x80 is the greeted-by-player bit.
  EXPECT_EQ(f->SocialFlags[1] & 0x80, 0x80);
  // A condition moves the turn on and marks a callback run.
  f->SocialState = 2;
  f->LastSocialActionTime = 777;
  // Bit 0x04 of the first flag byte is the acted flag in flagsA, checked there after the next
  // sync.
  f->SocialFlags[0] |= 0x04;
  f->CallbackDone[kChitChat] = 1;
  // A change made on the record's side between the same two calls. It has to survive the sync, so
  // only fields written in the view may be carried back.
  e->currentEmotion = kAnnoyed;
  // This call does both directions: the state, time, flag and callback mark move into the record,
  // and the new emotion moves out to the view.
  f = e->Facts();
  EXPECT_EQ(e->socialActive, 2);
  EXPECT_EQ(e->turnTime, 777u);
  EXPECT_NE(e->flagsA & CPedEmotions::kActed, 0);
  EXPECT_EQ(e->callbackDone[kChitChat], 1);
  EXPECT_EQ(f->SocialEmotion, kAnnoyed);
  // Untouched, the view follows the record.
  e->socialActive = 5;
  EXPECT_EQ(e->Facts()->SocialState, 5);
}

TEST_F(SocialChoiceTest, APedWaitsTenSecondsBeforeTryingAgain) {
  CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 6);
  CPedEmotions* e = GetPedEmotions(ped);
  // One millisecond short of the ten seconds, so the ped may not even look for a partner.
  e->turnTime = CFrameTimer::m_gameTimeMs - 9999;
  EXPECT_FALSE(e->ShouldSocialize());
  // Later, with nobody found, there is nothing to do.
  e->turnTime = CFrameTimer::m_gameTimeMs - 10001;
  EXPECT_FALSE(e->ShouldSocialize());
  EXPECT_EQ(e->socialActive, 0);
}

TEST_F(SocialChoiceTest, ALockedTargetStartsAnExchangeAndBothChoose) {
  CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 6);
  CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
  CPedEmotions* e = GetPedEmotions(ped);
  // A turn just taken would normally make the ped wait ten seconds. The locked target set next
  // starts the exchange all the same.
  e->turnTime = CFrameTimer::m_gameTimeMs;
  e->SetWantsToSocializeWith(other, true, kNoAction, false);
  ASSERT_TRUE(e->ShouldSocialize());
  CPedEmotions* theirs = GetPedEmotions(other);
  // The ped that begins is in state 1 and the one that was addressed in state 4, each with the
  // other as its partner.
  EXPECT_EQ(e->socialActive, 1);
  EXPECT_EQ(theirs->socialActive, 4);
  EXPECT_EQ(e->Partner(), other);
  EXPECT_EQ(theirs->Partner(), ped);
  EXPECT_EQ(e->previousAction, e->chosenAction);
  EXPECT_NE(e->chosenAction, kNoAction);
  // The memory is indexed by action and counts what the other side did, so each record holds the
  // other's choice and not its own.
  EXPECT_EQ(theirs->memory[e->chosenAction], 1);
  EXPECT_EQ(e->memory[theirs->chosenAction], 1);
  EXPECT_NE(e->flagsC & CPedEmotions::kOpeningTurn, 0);
  // Its action under way, the next ask keeps the turn.
  EXPECT_TRUE(e->ShouldSocialize());
}

TEST_F(SocialChoiceTest, ADismissivePedBeginsOnlyWhenTwoDrawsPass) {
  // One row: the draws handed out in order and whether the exchange begins. The first draw is held
  // against 60 and the second against 25, so 1 fails either check and 99 passes both.
  struct Case {
    const char* name;
    std::vector<int32_t> draws;
    bool begins;
  };
  // RandomInRange(1, 100): 1 for a draw of 0, 99 for 32767.
  const Case cases[] = {
      {"first draw below 60", {0}, false},
      {"second draw below 25", {32767, 0}, false},
      {"both pass", {32767, 32767}, true},
  };
  for (const Case& c : cases) {
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 6);
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CPedEmotions* e = GetPedEmotions(ped);
    e->emotionTarget.Set(other->AsEntity());
    // Locking the emotion towards this ped makes it dismissive whatever its other feelings would
    // give, so the two draws are what decides.
    e->lockedEmotion = kDismissive;
    e->turnTime = 0;
    g_draws = c.draws;
    // Draws beyond the listed ones come out high, so the choice of an action after a successful
    // start is fixed too.
    g_draw = 32767;
    EXPECT_EQ(e->BeginTurnWithPed(other), c.begins) << c.name;
    EXPECT_EQ(e->socialActive, c.begins ? 1 : 0) << c.name;
    // A refusal stamps the turn time as well, which makes the ped wait again before its next try.
    if (!c.begins) EXPECT_EQ(e->turnTime, CFrameTimer::m_gameTimeMs) << c.name;
  }
}

TEST_F(SocialChoiceTest, ThePlayersMovesBecomeReceivedActions) {
  CBroadcastStimulusManager::Create();
  StimulusTypeEntry entry;
  entry.duration = 5.0f;
  entry.defaultRange = 10.0f;
  // One row: the stimulus the player sends, the action the ped takes it for, and the action its
  // memory counts. The last two differ for the taunt, which is received as a laugh but remembered
  // as BringItOn.
  struct Case {
    const char* name;
    int32_t kind;
    int32_t received, counted;
  };
  const Case cases[] = {
      {"a gift", 28, kGive, kGive},
      {"an apology", 32, kApology, kApology},
      {"a taunt", 31, kLaugh, kBringItOn},
      {"a shrug", 56, kDismissArmShrug, kDismissArmShrug},
  };
  for (const Case& c : cases) {
    // Old stimuli are cleared so that the one at index 0 below belongs to this row.
    CBroadcastStimulusManager::RemoveAll();
    CBroadcastStimulusManager::SetTypeEntry(c.kind, &entry);
    CPedEmotions* e = Talking(6, Player(), kDismissive);
    e->previousAction = kGreeting;
    e->exchangeStartTime = e->turnTime = CFrameTimer::m_gameTimeMs;
    // True means the ped goes on waiting. It becomes false once a move of the player has been
    // taken in.
    EXPECT_TRUE(e->ReactToPlayerAction(false)) << c.name << ": nothing yet";
    CBroadcastStimulusManager::AddStimulus(c.kind, Player()->AsEntity(), e->owner->AsEntity(),
                                           nullptr, -1.0f, -1.0f);
    EXPECT_FALSE(e->ReactToPlayerAction(false)) << c.name;
    EXPECT_EQ(e->receivedAction, c.received) << c.name;
    EXPECT_EQ(e->memory[c.counted], 1) << c.name;
    // The stimulus is marked as handled, so the same move isn't meant to be answered twice.
    EXPECT_EQ(CBroadcastStimulusManager::LiveAt(0)->handled, 1) << c.name;
  }
}

TEST_F(SocialChoiceTest, AnInterruptedActionRaisesFlag96UntilTheExchangeEnds) {
  CPed* other = MakePed(CVector(2, 0, 0), 0.0f, 6);
  CPedEmotions* e = Talking(6, other, kFriendly);
  e->chosenAction = kAngryShove;
  EXPECT_TRUE(e->IsSocialActionInterrupted());
  // Flag 96 tells others that the action was cut short. It stays on after the call and is cleared
  // only when the exchange stops.
  EXPECT_EQ(e->owner->GetPedFlag(96), 1);
  e->StopSocializing();
  EXPECT_EQ(e->owner->GetPedFlag(96), 0);
}

// Follows one full round. The ped that began goes from state 1 to 2 while its partner goes from 4
// to 3 and may answer; when the answer is done the partner goes from 3 to 6 and the first ped from
// 2 to 5.
TEST_F(SocialChoiceTest, ACompletedActionPassesTheTurnBackAndForth) {
  CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
  CPedEmotions* a = Talking(6, other, kFriendly);
  CPedEmotions* b = GetPedEmotions(other);
  // The partner's side is set by hand, because Talking fills in only one record and the turn can
  // pass only between two that point at each other.
  b->socialActive = 4;
  b->socialTarget.Set(a->owner->AsEntity());
  a->exchangeStartTime = CFrameTimer::m_gameTimeMs;
  a->chosenAction = kChitChat;
  EXPECT_FALSE(a->CompleteSocialAction());
  EXPECT_EQ(a->socialActive, 2);
  EXPECT_EQ(b->socialActive, 3);
  b->chosenAction = kStopHand;
  EXPECT_FALSE(b->CompleteSocialAction());
  EXPECT_EQ(b->socialActive, 6);
  EXPECT_EQ(a->socialActive, 5);
}

TEST_F(SocialChoiceTest, BetweenPedsAMildWordEndsItAndAHumiliationIsLaughedOff) {
  struct Case {
    const char* name;
    int32_t action;
    bool follows;
    bool ends;
    int32_t next;
  };
  const Case cases[] = {
      {"a shrug", kDismissArmShrug, false, true, kNoAction},
      {"a laugh", kLaugh, false, true, kNoAction},
      {"a wave", kWave, false, true, kNoAction},
      {"an accepted apology", kAcceptApology, false, true, kNoAction},
      {"a humiliation", kHumiliateAttack, false, false, kLaugh},
      {"a follow by one that will not", kFollow, false, true, kNoAction},
  };
  for (const Case& c : cases) {
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CPedEmotions* a = Talking(6, other, kFriendly);
    CPedEmotions* b = GetPedEmotions(other);
    b->socialActive = 4;
    b->socialTarget.Set(a->owner->AsEntity());
    // State 3 makes this ped the one answering, so its action closes the round and may end the
    // exchange.
    a->socialActive = 3;
    a->chosenAction = c.action;
    EXPECT_FALSE(a->CompleteSocialAction()) << c.name;
    // State 0 means no exchange. Each row either ends it or keeps this ped acting with a new
    // action.
    EXPECT_EQ(a->socialActive == 0, c.ends) << c.name;
    if (c.action == kAcceptApology) EXPECT_EQ(PedIn(a->apologiser), other) << c.name;
    if (!c.ends) {
      EXPECT_EQ(a->chosenAction, c.next) << c.name;
      EXPECT_EQ(a->socialActive, 3) << c.name;
      // After the laugh the humiliated partner is told to leave, while the ped that did it keeps
      // the turn in state 3.
      EXPECT_NE(b->flagsB & CPedEmotions::kLeaving, 0) << c.name;
    }
  }
}

TEST_F(SocialChoiceTest, FleeingOrGivingEndsTheExchange) {
  // One row: the final action, the emotion behind it, and the money that should change hands. The
  // emotion sets the size of a gift: 100 when intimidated, 1000 when very scared.
  struct Case {
    const char* name;
    int32_t action, emotion;
    uint32_t moved;
  };
  const Case cases[] = {
      {"flee", kFlee, kScared, 0},
      {"intimidated gives 100", kGive, kIntimidated, 100},
      {"very scared gives 1000", kGive, kVScared, 1000},
  };
  for (const Case& c : cases) {
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CPedEmotions* a = Talking(6, other, c.emotion);
    // Enough to cover the larger gift, so the sum handed over is not cut by what the ped owns.
    a->owner->AddMoney(5000);
    const uint32_t before = a->owner->money;
    a->chosenAction = c.action;
    EXPECT_FALSE(a->CompleteSocialAction()) << c.name;
    EXPECT_EQ(a->socialActive, 0) << c.name;
    EXPECT_EQ(before - a->owner->money, c.moved) << c.name;
    // A newly made ped starts without money, so its purse must equal the sum moved; for fleeing
    // both are 0.
    EXPECT_EQ(other->money, c.moved) << c.name;
    if (c.action == kFlee) EXPECT_EQ(a->fledFrom.Get(), other->AsEntity()) << c.name;
  }
}

TEST_F(SocialChoiceTest, AWaitingPedLeavesAPartnerThatWentAway) {
  for (uint32_t waited : {900u, 1000u}) {
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    // Only this side is in the exchange: the partner's record was never set up, which makes it a
    // partner that has gone away.
    CPedEmotions* a = Talking(6, other, kFriendly);
    a->socialActive = 2;
    a->turnTime = CFrameTimer::m_gameTimeMs - waited;
    // The two waits lie on either side of the ped's patience; 950 here only tells them apart.
    const bool waits = waited < 950;
    EXPECT_EQ(a->UpdateSocializing(), waits) << waited;
    EXPECT_EQ((a->flagsB & CPedEmotions::kLeaving) != 0, !waits) << waited;
    // A ped that gives up doesn't stop at once: it gets a last turn of its own in state 3, marked
    // as leaving.
    EXPECT_EQ(a->socialActive, waits ? 2 : 3) << waited;
  }
}

// While the player says its line the ped's wait stands still.
TEST_F(SocialChoiceTest, ThePlayersLineHoldsTheTurnTime) {
  struct Speaking : AudioService {
    bool IsPedSpeaking(CEntity*) override { return speaking; }
    bool speaking = false;
  } audio;
  ScopedService<AudioService> guard{&audio};
  const uint32_t saved = CFrameTimer::m_gameTimeMs,
                 savedPrevious = CFrameTimer::m_previousGameTimeMs;
  for (bool speaking : {false, true}) {
    audio.speaking = speaking;
    CFrameTimer::m_gameTimeMs = 10000;
    CFrameTimer::m_previousGameTimeMs = 9967;
    CPedEmotions* a = Talking(6, Player(), kFriendly);
    a->socialActive = 2;
    a->turnTime = 9900;
    EXPECT_TRUE(a->UpdateSocializing()) << speaking;
    // The last frame took 10000 - 9967 = 33 ms. While the player speaks the turn time moves on by
    // that much, from 9900 to 9933, so the time waited so far stays the same.
    EXPECT_EQ(a->turnTime, speaking ? 9933u : 9900u) << speaking;
  }
  // Both clock values are global and are put back for the tests that follow.
  CFrameTimer::m_gameTimeMs = saved;
  CFrameTimer::m_previousGameTimeMs = savedPrevious;
}

TEST_F(SocialChoiceTest, ThePlayerBeginsAnExchangeThePedAnswers) {
  CPed* ped = MakePed(CVector(1, 0, 0), 0.0f, 6);
  CPedEmotions* mine = GetPedEmotions(Player());
  // The result is false although the exchange has begun; the proof is in the two records below.
  EXPECT_FALSE(mine->BeginPlayerSocializing(ped));
  CPedEmotions* theirs = GetPedEmotions(ped);
  EXPECT_EQ(mine->Partner(), ped);
  EXPECT_EQ(theirs->Partner(), static_cast<CPed*>(Player()));
  // The ped starts out waiting in state 2, since the first move belongs to the player.
  EXPECT_EQ(theirs->socialActive, 2);
  EXPECT_EQ(theirs->responseTime, 3800);
  EXPECT_NE(theirs->flagsA & CPedEmotions::kBegunByPlayer, 0);
  EXPECT_NE(theirs->flagsB & CPedEmotions::kGreetedByPlayer, 0);
  // The emotion the ped has at the start is stored beside the current one, so the two are equal at
  // this point.
  EXPECT_EQ(theirs->emotionToKeep, theirs->currentEmotion);
}
TEST_F(SocialChoiceTest, AGreetingBeginsTheExchangeAndIsHeard) {
  CBroadcastStimulusManager::Create();
  StimulusTypeEntry entry;
  entry.duration = 5.0f;
  // Stimuli are global, so leftovers are removed before the count of exactly one is checked.
  CBroadcastStimulusManager::RemoveAll();
  CBroadcastStimulusManager::SetTypeEntry(56, &entry);
  CPed* ped = MakePed(CVector(1, 0, 0), 0.0f, 6);
  // The greeting does two things: it begins the exchange with the ped and sends a stimulus of type
  // 56 from the player to it.
  GetPedEmotions(Player())->PlayerGreet(ped);
  EXPECT_EQ(GetPedEmotions(ped)->socialActive, 2);
  ASSERT_EQ(CBroadcastStimulusManager::LiveCount(), 1);
  const CStimulus* heard = CBroadcastStimulusManager::LiveAt(0);
  EXPECT_EQ(heard->type, 56);
  EXPECT_EQ(heard->source.Get(), Player()->AsEntity());
  EXPECT_EQ(heard->target.Get(), ped->AsEntity());
}

TEST_F(SocialChoiceTest, OnlyAPairOfAmbientPedsEndsItsExchangeForAVehicle) {
  // One row: who made the partner, whether the partner is the player instead, and whether the
  // exchange ends. It ends only when the partner is an ambient ped and not the player.
  struct Case {
    const char* name;
    uint8_t partnerMadeBy;
    bool withPlayer, ends;
  };
  const Case cases[] = {
      {"two ambient peds", kPedCreatedAmbient, false, true},
      {"a mission partner", kPedCreatedMission, false, false},
      {"the player", kPedCreatedAmbient, true, false},
  };
  for (const Case& c : cases) {
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    other->createdBy = c.partnerMadeBy;
    CPedEmotions* e = Talking(6, c.withPlayer ? static_cast<CPed*>(Player()) : other, kFriendly);
    e->EndAmbientPairSocializing();
    EXPECT_EQ(e->socialActive == 0, c.ends) << c.name;
  }
}
TEST_F(SocialChoiceTest, ATurnBetweenTwoPedsEndsInBoredomOrOnGoodTerms) {
  // One row: the last action of both sides, an action each remembers once, the length of the
  // exchange so far and the draw. The time needed for good terms lies between 20000 and 30000 ms,
  // and in both kinds of ending only the low draw lets it happen.
  struct Case {
    const char* name;
    int32_t previous;
    int32_t remembered;  // one of it in each memory
    uint32_t elapsedMs;
    int32_t draw;
    bool leave, goodTerms;
  };
  // Faction 6 has a temper threshold of 5; one SmoothTalk each gives both sides a liking of 6.
  const Case cases[] = {
      {"a rude last word, low draw", kLaugh, kNoAction, 0, 0, true, false},
      {"a rude last word, high draw", kLaugh, kNoAction, 0, 32767, false, false},
      {"liked, long enough: good terms", kSmoothTalk, kSmoothTalk, 30000, 0, false, true},
      {"liked, not yet long enough", kSmoothTalk, kSmoothTalk, 20000, 0, false, false},
      {"liked, high draw", kSmoothTalk, kSmoothTalk, 30000, 32767, false, false},
  };
  for (const Case& c : cases) {
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CPedEmotions* a = Talking(6, other, kFriendly);
    CPedEmotions* theirs = GetPedEmotions(other);
    theirs->socialActive = 4;
    theirs->socialTarget.Set(a->owner->AsEntity());
    theirs->currentEmotion = kFriendly;
    a->socialActive = 3;
    // Not one of the actions that end an exchange by themselves, so the last action, the memories,
    // the time and the draw decide.
    a->chosenAction = kReactCower;
    a->previousAction = theirs->previousAction = c.previous;
    if (c.remembered != kNoAction) a->memory[c.remembered] = theirs->memory[c.remembered] = 1;
    a->exchangeStartTime = CFrameTimer::m_gameTimeMs - c.elapsedMs;
    g_draw = c.draw;
    EXPECT_FALSE(a->CompleteSocialAction()) << c.name;
    EXPECT_EQ((a->flagsB & CPedEmotions::kLeaving) != 0, c.leave) << c.name;
    // Both records must get the same flag, or one ped would go on talking to a partner that has
    // left.
    EXPECT_EQ((theirs->flagsB & CPedEmotions::kLeaving) != 0, c.leave) << c.name;
    EXPECT_EQ((a->flagsA & CPedEmotions::kGoodTerms) != 0, c.goodTerms) << c.name;
    EXPECT_EQ((theirs->flagsA & CPedEmotions::kGoodTerms) != 0, c.goodTerms) << c.name;
    if (!c.leave) {
      // Without a leave the turn passes on as in a normal round, also when good terms were
      // reached: this ped goes to 6 and the partner to 5.
      EXPECT_EQ(a->socialActive, 6) << c.name;
      EXPECT_EQ(theirs->socialActive, 5) << c.name;
    }
  }
}
TEST_F(SocialChoiceTest, ThePlayerSteppingInTurnsTheBullyToThePlayer) {
  // One row: what the player sends and to whom, whether the bully turns to the player, and whether
  // the player then becomes its partner. Only a move aimed at the bully itself makes the player
  // its partner; greeting the victim just draws its attention.
  struct Case {
    const char* name;
    int32_t kind;  // the player's stimulus; 0 none
    bool atVictim;
    bool turned, playerTalks;
  };
  const Case cases[] = {
      {"nothing: interrupted", 0, false, false, false},
      {"a greeting to the victim", 10, true, true, false},
      {"a greeting to the bully", 10, false, true, true},
      {"a humiliation of the bully", 9, false, true, true},
      {"a humiliation of the victim: interrupted", 9, true, false, false},
  };
  StimulusTypeEntry entry;
  entry.duration = 5.0f;
  for (const Case& c : cases) {
    CBroadcastStimulusManager::Create();
    CBroadcastStimulusManager::RemoveAll();
    CBroadcastStimulusManager::SetTypeEntry(9, &entry);
    CBroadcastStimulusManager::SetTypeEntry(10, &entry);
    CPed* victimPed = MakePed(CVector(1, 0, 0), 0.0f, 6);
    CPedEmotions* bully = Talking(6, victimPed, kAnnoyed);
    CPedEmotions* victim = GetPedEmotions(victimPed);
    victim->socialActive = 4;
    victim->socialTarget.Set(bully->owner->AsEntity());
    // This field together with the annoyed and scared emotions makes the pair a bully and a
    // victim, which the two assertions confirm before the real check.
    victim->specialTarget.Set(bully->owner->AsEntity());
    victim->currentEmotion = kScared;
    ASSERT_TRUE(bully->IsPickingOn()) << c.name;
    ASSERT_TRUE(victim->IsPickedOn()) << c.name;
    bully->chosenAction = kInsultLevel1;
    if (c.kind)
      CBroadcastStimulusManager::AddStimulus(
          c.kind, Player()->AsEntity(),
          c.atVictim ? victimPed->AsEntity() : bully->owner->AsEntity(), nullptr, -1.0f, -1.0f);
    // Turning to the player replaces the interruption, so the result is the opposite of the turned
    // column.
    EXPECT_EQ(bully->IsSocialActionInterrupted(), !c.turned) << c.name;
    if (c.turned) {
      EXPECT_EQ(PedIn(bully->emotionTarget), static_cast<CPed*>(Player())) << c.name;
      EXPECT_NE(victim->flagsB & CPedEmotions::kLeaving, 0) << c.name;
    }
    EXPECT_EQ(GetPedEmotions(Player())->Partner() == bully->owner, c.playerTalks) << c.name;
    // The player and its record are shared by the rows, so its exchange is ended here; otherwise
    // Partner would still name the bully of an earlier row.
    GetPedEmotions(Player())->StopSocializing();
  }
}
}  // namespace

namespace {
// What the HUD's prompts are told: the player's target within reach, read
// from its record when it has one and never making one.
TEST_F(SocialChoiceTest, ThePromptsSeeThePlayersTargetAndItsRecord) {
  SocialPromptPlayerFacts p;
  SocialPromptTargetFacts t;
  EXPECT_FALSE(FillSocialPromptFacts(&p, &t)) << "no player";
  CPlayerPed* me = Player();
  me->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  // With a player but no target the call succeeds and the target's ped is null, so a caller has to
  // check both.
  ASSERT_TRUE(FillSocialPromptFacts(&p, &t));
  EXPECT_EQ(t.ped, nullptr);

  CPed* ped = MakePed(CVector(2, 0, 0), 0.0f, 6);
  me->SetTarget(ped->AsEntity());
  ped->facts.CurrentHealth = 25.0f;
  ped->facts.MaxHealth = 100.0f;
  ASSERT_TRUE(FillSocialPromptFacts(&p, &t));
  EXPECT_EQ(t.ped, ped);
  // The distance to the player is 2, inside the reach of the prompts. The health fraction below is
  // 25 / 100 = 0.25.
  EXPECT_FLOAT_EQ(t.position[0], 2.0f);
  EXPECT_EQ(t.faction, 6);
  EXPECT_FLOAT_EQ(t.healthFraction, 0.25f);
  EXPECT_TRUE(t.free);
  EXPECT_FALSE(t.exchangeInProgress);
  EXPECT_EQ(FindPedEmotions(ped), nullptr) << "asking made no record";

  CFrameTimer::m_gameTimeMs = 50000;
  CPedEmotions* e = Talking(6, me, kFriendly);
  // State 3 with the player as partner means the ped is answering, which is what counts as an
  // exchange in progress.
  e->socialActive = 3;
  me->SetTarget(e->owner->AsEntity());
  // The first flag chooses between disabling and overriding an action, the second turns the switch
  // on. Only a disabled entry shows up in the blocked list.
  e->SetPlayerActionSwitch(5, true, true);
  e->SetPlayerActionSwitch(6, false, true);
  ASSERT_TRUE(FillSocialPromptFacts(&p, &t));
  EXPECT_TRUE(t.exchangeInProgress) << "answering the player";
  EXPECT_EQ(t.socialState, 3);
  EXPECT_EQ(t.blocked[5], 1);
  EXPECT_EQ(t.blocked[6], 0) << "an override on does not block";
  EXPECT_EQ(t.emotion, kFriendly) << "the exchange's own emotion";
  e->StopSocializing();
  // The exchange stopped at 50000, so 50399 is still inside the 400 ms that the display lasts and
  // 50400 is the first moment outside it.
  CFrameTimer::m_gameTimeMs += 399;
  ASSERT_TRUE(FillSocialPromptFacts(&p, &t));
  EXPECT_TRUE(t.exchangeInProgress) << "399 ms after its last action";
  CFrameTimer::m_gameTimeMs += 1;
  ASSERT_TRUE(FillSocialPromptFacts(&p, &t));
  EXPECT_FALSE(t.exchangeInProgress);
  me->SetTarget(nullptr);
}

// A script's switches for the player's actions against a ped, through the AI:
// the disabled flag blocks the action's prompt, the override flag is what the
// player's override condition reads.
TEST_F(SocialChoiceTest, TheScriptsSwitchThePlayersActionsAgainstAPed) {
  ScopedProvider<AIService, AIProvider> ai;
  // One row: the table entry, which of the two switches is used, on or off, and where each table
  // should hold a 1 afterwards. Valid entries run from 0 to 13.
  struct Case {
    const char* name;
    int32_t entry;
    bool disable, on;
    int32_t disabledAt, overrideAt;  // -1 none set
  };
  const Case cases[] = {
      {"disable the first", 0, true, true, 0, -1},
      {"override the last", 13, false, true, -1, 13},
      {"disable, then enable again", 4, true, false, -1, -1},
      {"before the table", -1, true, true, -1, -1},
      {"past the table", 14, false, true, -1, -1},
  };
  for (const Case& c : cases) {
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 6);
    CPedEmotions* e = GetPedEmotions(ped);
    // A row that switches off first switches on, so there is something to undo; without this step
    // the tables would be zero anyway.
    if (!c.on) svc::AI().SetPlayerSocialSwitch(ped, c.entry, c.disable, true);
    svc::AI().SetPlayerSocialSwitch(ped, c.entry, c.disable, c.on);
    // All 14 entries of both tables are compared, so a write to the wrong place or for an entry
    // outside the table would be found.
    for (int32_t i = 0; i < 14; ++i) {
      EXPECT_EQ(e->playerActionDisabled[i], i == c.disabledAt ? 1 : 0) << c.name << " " << i;
      EXPECT_EQ(e->playerActionOverride[i], i == c.overrideAt ? 1 : 0) << c.name << " " << i;
    }
    if (c.overrideAt >= 0) EXPECT_EQ(e->Facts()->PlayerActionOverride[c.overrideAt], 1) << c.name;
  }
  svc::AI().SetPlayerSocialSwitch(nullptr, 0, true, true);  // no ped: nothing
}

TEST_F(SocialChoiceTest, TheSocialDisplayStaysOnWhileThePedActsAndFor400MsAfter) {
  // One row: the partner, the state and action, the flags, whether the action was cut short,
  // whether the player holds the ped, and the age of the last display time. The last two fields
  // tell whether the display is on and whether the call renews its time.
  struct Case {
    const char* name;
    bool withPlayer;
    int32_t state;
    int32_t chosen;
    uint8_t flagsA;
    bool interrupted;  // ped flag 96
    bool grappled;     // its grapple target is the player
    int32_t stampAgo;  // ms since the display time; INT32_MIN for never
    bool want;
    bool restamped;
  };
  constexpr int32_t kNever = INT32_MIN;
  const Case cases[] = {
      {"answering the player", true, 3, kGreeting, 0, false, false, kNever, true, true},
      {"answering, but finishing after", true, 3, kGreeting, CPedEmotions::kFinishAfter, false,
       false, kNever, false, false},
      {"its action cut in on", true, 2, kGreeting, 0, true, false, kNever, true, true},
      {"waiting for the player", true, 2, kWave, 0, false, false, kNever, false, false},
      {"held by the player", true, 2, kGreeting, 0, false, true, kNever, true, true},
      {"399 ms after", true, 2, kGreeting, 0, false, false, 399, true, false},
      {"400 ms after", true, 2, kGreeting, 0, false, false, 400, false, false},
      {"a stamp still ahead", true, 2, kGreeting, 0, false, false, -300, true, false},
      {"a ped partner answering", false, 3, kGreeting, 0, false, false, kNever, false, false},
      {"a ped partner, 100 ms after", false, 3, kGreeting, 0, false, false, 100, true, false},
  };
  CPed* other = MakePed(CVector(3, 0, 0), 0.0f, 6);
  for (const Case& c : cases) {
    CFrameTimer::m_gameTimeMs = 80000;
    CPedEmotions* e = Talking(6, c.withPlayer ? static_cast<CPed*>(Player()) : other, kFriendly);
    e->socialActive = c.state;
    e->chosenAction = c.chosen;
    e->flagsA = c.flagsA;
    e->owner->SetPedFlag(96, c.interrupted ? 1 : 0);
    e->owner->grapplePartner = c.grappled ? Player() : nullptr;
    // Never is stored as a time of 0. An age of -300 puts the stamp 300 ms ahead of the clock, and
    // it must still count as recent, where a plain unsigned difference would wrap to a huge age.
    e->displayTime = c.stampAgo == kNever ? 0 : social::Now() - c.stampAgo;
    const uint32_t before = e->displayTime;
    EXPECT_EQ(e->IsSocialHudActive(), c.want) << c.name;
    // The time is renewed only while the ped is acting with the player. During the 400 ms after
    // that it must stay as it was, or asking would keep the display on for ever.
    EXPECT_EQ(e->displayTime, c.restamped ? social::Now() : before) << c.name;
    // TearDown deletes the player before the base class cleans up, so no ped may still hold a
    // pointer to it.
    e->owner->grapplePartner = nullptr;
  }
}

TEST_F(SocialChoiceTest, ThePlayersFocusHoldsASecondAndSkipsPedsInAnExchange) {
  CPedEmotions* mine = GetPedEmotions(Player());
  CPed* a = MakePed(CVector(1, 0, 0), 0.0f, 6);
  CPed* b = MakePed(CVector(2, 0, 0), 0.0f, 6);
  // A ped with an exchange of its own; only this record is active, so the ped it talks to can
  // still be offered and taken below.
  CPedEmotions* busy = Talking(6, a, kFriendly);
  const uint32_t saved = CFrameTimer::m_gameTimeMs;
  const uint32_t start = saved + 5000;
  struct Step {
    uint32_t at;
    CPed* offered;
    CPed* want;
  };
  // The focus on the first ped holds against an offer after 999 ms and gives way at 1000. At 3000
  // the hold is long over, so the busy ped is refused for its exchange alone, and at 4000 a free
  // ped is taken again.
  const Step steps[] = {
      {start, a, a},        {start + 999, b, a},
      {start + 1000, b, b}, {start + 3000, busy->owner, b},
      {start + 4000, a, a},
  };
  for (const Step& s : steps) {
    CFrameTimer::m_gameTimeMs = s.at;
    mine->SetPlayerSocialFocus(s.offered);
    EXPECT_EQ(mine->socialFocus.Get(), s.want->AsEntity()) << s.at - start;
  }
  CFrameTimer::m_gameTimeMs = saved;
}
}  // namespace

namespace {
// The partner search runs only while the seeker's second controller plays
// "Wander" or "Social_System", and takes only a ped whose own plays "Wander";
// an ambient seeker passes by anyone of status 6.
TEST_F(SocialChoiceTest, TheSearchTakesOnlyWanderersTheirTreesLetTalk) {
  // Nodes are told apart by the hash of their name, so these need a name and nothing else.
  ActionNodeBank wander, system, idle;
  wander.SetName(ComputeNameHash("Wander"));
  system.SetName(ComputeNameHash("Social_System"));
  idle.SetName(ComputeNameHash("Idle"));
  struct Trees : PedService {
    // Index 1 is the second controller, the one the search asks about. Any other index or ped gets
    // null.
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
    uint8_t theirStatus;
    bool found;
  };
  const Case cases[] = {
      {"both wander", &wander, &wander, 0, true},
      {"the seeker in its social system", &system, &wander, 0, true},
      {"the seeker idles", &idle, &wander, 0, false},
      {"the other idles", &wander, &idle, 0, false},
      {"the other's status 6", &wander, &wander, 6, false},
  };
  ScopedService<PedService> guard{&trees};
  for (const Case& c : cases) {
    CPed* ped = MakePed(CVector(0, 0, 0), 0.0f, 6);
    CPed* other = MakePed(CVector(1, 0, 0), 0.0f, 6);
    // Both peds wander by default, so in each row only the playing node or the status can stop the
    // search.
    GetPedAI(ped)->queue.SetDefaultObjective(new WanderObjective(ped, 0.3f));
    GetPedAI(other)->queue.SetDefaultObjective(new WanderObjective(other, 0.3f));
    other->SetStatus(c.theirStatus);
    // The nearby list is filled in by hand: the search picks from the first nearbyCount slots.
    ped->nearbyPeds[0].Set(other->AsEntity());
    ped->nearbyCount = 1;
    // The peds are new in each row, so the fake has to be pointed at them before the search asks
    // for their controllers.
    trees.owner = ped;
    trees.other = other;
    trees.mine.CurrentNode = c.mine;
    trees.theirs.CurrentNode = c.theirs;
    EXPECT_EQ(GetPedEmotions(ped)->SearchPartner(), c.found ? other : nullptr) << c.name;
  }
  // The nodes are locals of this test, so the controllers let go of them before either is
  // destroyed.
  trees.mine.CurrentNode = trees.theirs.CurrentNode = nullptr;
}
}  // namespace

namespace {
// A ped's action done with the player: what the player did meanwhile decides
// whether the ped takes another turn, loses its temper, leaves or ends it.
TEST_F(SocialChoiceTest, WhatThePlayerDidMeanwhileEndsOrKeepsTheExchange) {
  CBroadcastStimulusManager::Create();
  StimulusTypeEntry entry;
  entry.duration = 5.0f;
  for (int32_t k : {9, 28, 55, 56}) CBroadcastStimulusManager::SetTypeEntry(k, &entry);
  // One row: the ped's finished action, the player's stimulus or 0 for none, the flags, and the
  // state, flags and actions expected afterwards. A state or chosen action of -1 is not checked.
  struct Case {
    const char* name;
    int32_t action, stimulus;
    uint8_t flagsA;
    int32_t state;  // afterwards
    bool temperLost, leaving;
    int32_t chosen, received;
  };
  const Case cases[] = {
      {"a wave, nothing: over", kWave, 0, 0, 0, false, false, kNoAction, kNoAction},
      {"a wave, a shrug back: again", kWave, 56, 0, 5, false, false, kWave, kDismissArmShrug},
      {"a wave, the shove: again", kWave, 55, 0, 5, false, false, kWave, kAngryShove},
      {"a laugh, an insult: temper", kLaugh, 9, 0, -1, true, false, -1, kLaugh},
      {"a shrug, a gift not wanted: over", kDismissArmShrug, 28, 0, 0, false, false, kNoAction,
       kNoAction},
      {"chit-chat, nothing: leaving", kChitChat, 0, 0, -1, false, true, -1, kNoAction},
      {"a humiliation laughed off", kHumiliateAttack, 0, 0, 3, false, false, kLaugh, kNoAction},
      {"a humiliation to finish on", kHumiliateAttack, 0, CPedEmotions::kFinishAfter, 0, false,
       false, kNoAction, kNoAction},
  };
  for (const Case& c : cases) {
    // The last row's stimulus would still be alive, so it is removed before it can answer for the
    // player in this row.
    CBroadcastStimulusManager::RemoveAll();
    CPedEmotions* e = Talking(6, Player(), kFriendly);
    e->socialActive = 3;
    e->chosenAction = c.action;
    e->flagsA = c.flagsA;
    e->receivedAction = kNoAction;
    if (c.stimulus)
      CBroadcastStimulusManager::AddStimulus(c.stimulus, Player()->AsEntity(), e->owner->AsEntity(),
                                             nullptr, 5.0f, 0.0f);
    EXPECT_FALSE(e->CompleteSocialAction()) << c.name;
    if (c.state >= 0) EXPECT_EQ(e->socialActive, c.state) << c.name;
    EXPECT_EQ((e->flagsA & CPedEmotions::kTemperLost) != 0, c.temperLost) << c.name;
    EXPECT_EQ((e->flagsB & CPedEmotions::kLeaving) != 0, c.leaving) << c.name;
    // Once the exchange is over, in state 0, the chosen action is not compared.
    if (c.chosen >= 0 && c.state != 0) EXPECT_EQ(e->chosenAction, c.chosen) << c.name;
    // A gift that answers a shrug is not taken in: it stays unreceived and the exchange ends as if
    // the player had done nothing.
    EXPECT_EQ(e->receivedAction, c.received) << c.name;
    // The shove lets the exchange go on, but the player is now stored as the ped's attacker, which
    // later choices such as the kiss look at.
    if (c.stimulus == 55) EXPECT_EQ(e->attacker.Get(), Player()->AsEntity()) << c.name;
  }
  CBroadcastStimulusManager::RemoveAll();
}
}  // namespace

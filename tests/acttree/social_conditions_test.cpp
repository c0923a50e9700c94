// Social conditions against stand-in peds, each with a social record.
#include <gtest/gtest.h>

#include <map>

#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/conditions/social_condition_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::Words;

namespace {
// The state behind the three social fakes. The maps are read with operator[], so a ped the test
// never filled in gets a value-initialised entry instead of a missing one. The remaining members
// hold a single answer that applies to whichever ped is asked about.
struct SocialWorld {
  std::map<CPed*, PedSocialFacts> records;
  std::map<CPed*, int32_t> sizes;
  std::map<CPed*, HashID> stats;
  bool decision = false;
  bool callbackRegistered = true;
  int32_t callbacksRun = 0;
  int32_t emotion = 3;
};
// The fakes dereference this without a check, so it must be set before a condition is evaluated.
// SetUp does that, and TearDown clears it before the fixture's members are destroyed.
SocialWorld* g_social = nullptr;

struct FakeSocialPeds : ai_world::WorldPeds {
  // Hands out the address of the map's own entry, so what a condition writes is visible to the
  // test. Adding further peds does not move existing std::map entries, so the pointer stays valid.
  PedSocialFacts* SocialFacts(CPed* p) override { return &g_social->records[p]; }
  bool StatsKey(CPed* p, HashID* k) override { return *k = g_social->stats[p], true; }
  bool EmotionTowards(CPed*, CPed*, int32_t* e) override { return *e = g_social->emotion, true; }
  bool CharacterSize(CPed* p, int32_t* v) override { return *v = g_social->sizes[p], true; }
};
// Four separate judgements share one flag, so a test can flip it and see each condition follow the
// service's answer.
struct FakeSocialAI : ai_world::WorldAI {
  bool ShouldSocialize(CPed*) override { return g_social->decision; }
  bool ShouldAllowApology(CPed*) override { return g_social->decision; }
  bool IsReadyToBeKissed(CPed*) override { return g_social->decision; }
  bool CheckSocialActionInterrupted(CPed*) override { return g_social->decision; }
};
struct FakeSocialScript : ScriptService {
  bool HasSocialCallback(CPed*, int32_t) override { return g_social->callbackRegistered; }
  void RunSocialCallback(CPed*, int32_t) override { ++g_social->callbacksRun; }
};

class SocialConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_social = &social;
  }
  void TearDown() override {
    g_social = nullptr;
    AIWorldTest::TearDown();
  }
  // Gives the same record that SocialFacts returns for this actor, creating it on first use. Tests
  // use it both to prepare input and to check what a condition wrote.
  PedSocialFacts& R(ai_world::Actor& a) { return social.records[&a.ped]; }

  FakeSocialPeds peds_;
  FakeSocialAI ai_;
  FakeSocialScript script_;
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<ScriptService> scriptGuard_{&script_};
  SocialWorld social;
};

std::vector<uint8_t> Int(int32_t v) { return Words({static_cast<uint32_t>(v)}); }

TEST_F(SocialConditionTest, StatesAndPartners) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  // The last four columns are the expected answers. With a partner, states 3 and 4 make the ped a
  // target, 2, 4 and 6 are waiting and 1, 3 and 5 are acting. State 2 appears twice to show that
  // without a partner it does not count as waiting.
  struct Case {
    int32_t state;
    bool partner;
    bool target, wait, act, animNone;
  } cases[] = {
      {0, false, false, false, false, true}, {1, true, false, false, true, false},
      {2, false, false, false, false, true}, {2, true, false, true, false, true},
      {3, true, true, false, true, false},   {4, true, true, true, false, true},
      {5, true, false, false, true, true},   {6, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    R(me).SocialState = c.state;
    R(me).SocialPartner = c.partner ? &other.ped : nullptr;
    // The stored animation is 7 in every row, so an answer of 25 comes from the state and not from
    // the field. Only states 1 and 3 let the 7 through. State 5 is an acting state and still reads
    // as 25.
    R(me).SocialAnim = 7;
    EXPECT_EQ(Eval(me, "IsSocialTarget", {}), c.target) << c.state;
    EXPECT_EQ(Eval(me, "IsSocialStateWait", {}), c.wait) << c.state;
    EXPECT_EQ(Eval(me, "IsSocialStateAct", {}), c.act) << c.state;
    EXPECT_EQ(Eval(me, "SocialAnimIs", Int(25)), c.animNone) << c.state;
    EXPECT_EQ(Eval(me, "SocialAnimIs", Int(7)), c.state == 1 || c.state == 3) << c.state;
    // The four zero bytes leave the with-player flag off, so the ped's own record decides: it
    // needs a nonzero state and a partner.
    EXPECT_EQ(Eval(me, "IsSocializing", {0, 0, 0, 0}), c.state != 0 && c.partner) << c.state;
  }
}

// With the first byte set, the player is judged by the records of peds that name it as partner.
// The player's own record is still untouched when the answer turns true.
TEST_F(SocialConditionTest, SocializingWithThePlayer) {
  ai_world::Actor& player = world.Add(0, 0, 13);
  ai_world::Actor& a = world.Add(1, 0);
  ai_world::Actor& b = world.Add(2, 0);
  world.player = &player;
  EXPECT_FALSE(Eval(player, "IsSocializing", {1, 0, 0, 0}));
  R(a).SocialState = 2;
  R(a).SocialPartner = &player.ped;
  R(a).SocialFlags[0] = 1;  // not counted as busy
  EXPECT_FALSE(Eval(player, "IsSocializing", {1, 0, 0, 0}));
  // Unlike a, whose flag bit 0 keeps it from counting, b has no such flag, so b alone turns the
  // answer to true.
  R(b).SocialState = 1;
  R(b).SocialPartner = &player.ped;
  EXPECT_TRUE(Eval(player, "IsSocializing", {1, 0, 0, 0}));
  EXPECT_TRUE(Eval(b, "IsSocializingWithPlayer", {}));
  // The with-player flag on another ped reads its own record.
  EXPECT_TRUE(Eval(b, "IsSocializing", {1, 0, 0, 0}));
  // Is the target busy: the player by others' records, a ped by its partner.
  a.target = player.ped.AsEntity();
  EXPECT_TRUE(Eval(a, "IsTargetBusySocializing", {})) << "b talks to the player";
  // The asking ped is left out of the search. That leaves a, which also has the player as partner
  // but carries the flag, so nobody counts.
  b.target = player.ped.AsEntity();
  EXPECT_FALSE(Eval(b, "IsTargetBusySocializing", {})) << "b itself does not count";
  ai_world::Actor& c = world.Add(3, 0);
  c.target = b.ped.AsEntity();
  EXPECT_TRUE(Eval(c, "IsTargetBusySocializing", {}));
  // For a target that is not the player, the partner's record matters too. Setting bit 0 on the
  // player makes the answer false although b's state and partner are as before.
  R(player).SocialFlags[0] = 1;
  R(b).SocialPartner = &player.ped;
  EXPECT_FALSE(Eval(c, "IsTargetBusySocializing", {})) << "the partner is not busy";
}

TEST_F(SocialConditionTest, RecordFields) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  world.nowMs = 1000;
  R(me).SocialEmotion = 5;
  R(me).HumiliationGroup = 2;
  R(me).SocialOverride[4] = 1;
  R(me).KissCount = 3;
  // The clock is at 1000, so the last action is 600 old. With 5 as the second word, a threshold of
  // 600 passes and 601 fails, so the limit itself is included.
  R(me).LastSocialActionTime = 400;
  EXPECT_TRUE(Eval(me, "SocialEmotionIs", Int(5)));
  EXPECT_TRUE(Eval(me, "HumiliationGroupIs", Int(2)));
  EXPECT_TRUE(Eval(me, "UseSocialOverride", Int(4)));
  EXPECT_FALSE(Eval(me, "UseSocialOverride", Int(26))) << "past the table";
  EXPECT_TRUE(Eval(me, "IsKissCount", Words({3, 0})));
  EXPECT_FALSE(Eval(me, "IsKissCount", Words({4, 5})));
  EXPECT_TRUE(Eval(me, "TimeOfLastSocialAction", Words({600, 5})));
  EXPECT_FALSE(Eval(me, "TimeOfLastSocialAction", Words({601, 5})));
  // The stamp is now later than the clock. 1000 - 2000 taken as an unsigned 32-bit number is
  // 4294966296, well over the 1000000 asked for.
  R(me).LastSocialActionTime = 2000;
  EXPECT_TRUE(Eval(me, "TimeOfLastSocialAction", Words({1000000, 5})))
      << "a stamp ahead of the clock counts as a huge age";
  EXPECT_FALSE(Eval(me, "IsWantingToSocialize", {}));
  // The condition was false on the untouched record. Here the flag bit and the wished-for ped are
  // both supplied before it is expected to pass.
  R(me).SocialFlags[0] = 0x10;
  R(me).SocialWish = &other.ped;
  EXPECT_TRUE(Eval(me, "IsWantingToSocialize", {}));
  // The two initial conditions overlap: 0x80 in the second flag byte satisfies both, while bit 0
  // of the third byte satisfies the action but not the reaction.
  R(me).SocialFlags[1] = 0x80;
  EXPECT_TRUE(Eval(me, "IsSocialInitialReaction", {}));
  EXPECT_TRUE(Eval(me, "IsSocialInitialAction", {}));
  R(me).SocialFlags[1] = 0;
  R(me).SocialFlags[2] = 1;
  EXPECT_FALSE(Eval(me, "IsSocialInitialReaction", {}));
  EXPECT_TRUE(Eval(me, "IsSocialInitialAction", {}));
  me.target = other.ped.AsEntity();
  // Each field sits in the target's record and names the ped that did the deed, so the test writes
  // to other and asks me. Fields set in earlier rounds stay set, so the false check at the start
  // of each round also shows that the conditions do not read one another's fields.
  for (auto [field, kind] : {std::pair{&PedSocialFacts::AssaultedBy, "HaveIAssaultedTargetPed"},
                             {&PedSocialFacts::HarassedBy, "HaveIHarassedTargetPed"},
                             {&PedSocialFacts::DismissedBy, "HaveIDismissedTargetPed"}}) {
    EXPECT_FALSE(Eval(me, kind, {}));
    R(other).*field = &me.ped;
    EXPECT_TRUE(Eval(me, kind, {}));
  }
}

TEST_F(SocialConditionTest, PlayerOverridesAndEmotions) {
  ai_world::Actor& player = world.Add(0, 0, 13);
  ai_world::Actor& other = world.Add(1, 0);
  world.player = &player;
  player.target = other.ped.AsEntity();
  // Entry 0 of the target's table answers for action 23, so the index is the action minus 23.
  // Action 24 falls on entry 1, which is still clear.
  R(other).PlayerActionOverride[0] = 1;
  EXPECT_TRUE(Eval(player, "PlayerUseSocialOverride", Int(23)));
  EXPECT_FALSE(Eval(player, "PlayerUseSocialOverride", Int(24)));
  // The ped targets itself, so the record with the override is the very one it would read. The
  // answer is still false because it is not the player.
  other.target = other.ped.AsEntity();
  EXPECT_FALSE(Eval(other, "PlayerUseSocialOverride", Int(23))) << "only in the player's tree";
  social.emotion = 4;
  EXPECT_TRUE(Eval(other, "IsEmotionTowardsPlayer", Int(4)));
  EXPECT_TRUE(Eval(other, "IsEmotionTowardsTarget", Int(4)));
  EXPECT_FALSE(Eval(other, "IsEmotionTowardsPlayer", Int(3)));
}

// Each row is tried against all eight types and must match just the one it lists, so overlaps are
// caught as well as misses. Age goes before size: the old man of size 3 is OLD and not FAT. A nerd
// girl is neither NERD nor GIRL, and a female prefect changes from GIRL at size 2 to AUTH at size
// 4.
TEST_F(SocialConditionTest, SocialTypes) {
  ai_world::Actor& p = world.Add(0, 0);
  const HashID old = ComputeNameHash("STAT_CV_MALE_OLD");
  struct Case {
    const char* what;
    int32_t faction, size;
    bool female;
    HashID stats;
    std::vector<const char*> types;
  } cases[] = {
      {"fat jock", 2, 3, false, 0, {"SocialTypeFAT"}},
      {"old fat man", 9, 3, false, old, {"SocialTypeOLD"}},
      {"girl", 5, 1, true, 0, {"SocialTypeGIRL"}},
      {"nerd girl", 1, 1, true, 0, {"SocialTypeNERDGIRL"}},
      {"greaser", 4, 1, false, 0, {"SocialTypeZELKO"}},
      {"nerd", 1, 0, false, 0, {"SocialTypeNERD"}},
      {"prefect", 0, 2, false, 0, {"SocialTypeAUTH"}},
      {"female prefect", 0, 2, true, 0, {"SocialTypeGIRL"}},
      {"huge female prefect", 0, 4, true, 0, {"SocialTypeAUTH"}},
      {"townsman", 9, 1, false, 0, {"SocialTypeGEN"}},
      {"huge townswoman", 9, 4, true, 0, {"SocialTypeGEN"}},
      {"old townswoman", 9, 1, true, ComputeNameHash("STAT_CV_FEMALE_OLD"), {"SocialTypeOLD"}},
  };
  const char* all[] = {"SocialTypeFAT",  "SocialTypeGIRL", "SocialTypeZELKO", "SocialTypeNERD",
                       "SocialTypeAUTH", "SocialTypeGEN",  "SocialTypeOLD",   "SocialTypeNERDGIRL"};
  for (const Case& c : cases) {
    // One ped serves all rows, so its faction, size, sex and stats are written each time. A stats
    // key of 0 matches neither of the old-age names.
    p.ped.facts.Faction = c.faction;
    social.sizes[&p.ped] = c.size;
    p.female = c.female;
    social.stats[&p.ped] = c.stats;
    for (const char* kind : all) {
      bool expected = false;
      // The std::string makes this compare the text. Two const char* values would compare
      // addresses.
      for (const char* t : c.types) expected = expected || std::string(t) == kind;
      EXPECT_EQ(Eval(p, kind, {}), expected) << c.what << ": " << kind;
    }
  }
}

TEST_F(SocialConditionTest, ScriptCallbackAdvancesThePair) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  ai_world::Actor& player = world.Add(2, 0, 13);
  world.player = &player;
  world.nowMs = 5000;
  // The last two columns are the states expected afterwards. State 1 becomes 2 and moves the
  // partner to 3, while 3 becomes 6 and moves the partner to 5. When the partner is the player,
  // its state stays 0, and the approached ped goes to 5 instead of 6.
  struct Case {
    const char* what;
    int32_t state;
    ai_world::Actor* partner;
    int32_t myState, partnerState;
  } cases[] = {
      {"from acting", 1, &other, 2, 3},       {"from being approached", 3, &other, 6, 5},
      {"other states stay", 4, &other, 4, 0}, {"with the player, approached", 3, &player, 5, 0},
      {"with the player", 1, &player, 2, 0},
  };
  for (const Case& c : cases) {
    // The condition changes the records of both sides, so all three are reset before each row.
    // Otherwise an earlier row's state could pass for this row's result.
    R(me) = PedSocialFacts{};
    R(other) = PedSocialFacts{};
    R(player) = PedSocialFacts{};
    R(me).SocialState = c.state;
    R(me).SocialPartner = &c.partner->ped;
    // The flag is raised first so the test can see the condition lower it. That, and bit 4 in
    // SocialFlags[0], is expected even in the row where the state stays put.
    me.ped.facts.PedFlags[96] = 1;
    EXPECT_TRUE(Eval(me, "SocialScriptCallback", {})) << c.what;
    EXPECT_EQ(R(me).SocialState, c.myState) << c.what;
    EXPECT_EQ(R(*c.partner).SocialState, c.partnerState) << c.what;
    EXPECT_EQ(R(me).SocialFlags[0] & 4, 4) << c.what;
    EXPECT_EQ(me.ped.facts.PedFlags[96], 0) << c.what;
  }
  R(me) = PedSocialFacts{};
  // On a fresh record, entry 25 of CallbackDone is the one that stops the callback.
  R(me).CallbackDone[25] = 1;
  EXPECT_FALSE(Eval(me, "SocialScriptCallback", {})) << "already done";
  // This ped flag gets past the entry marked done just above. It does not replace a registered
  // callback: with none registered, the last check fails while the flag is still up.
  me.ped.facts.PedFlags[76] = 1;
  EXPECT_TRUE(Eval(me, "SocialScriptCallback", {})) << "speech preloading";
  social.callbackRegistered = false;
  EXPECT_FALSE(Eval(me, "SocialScriptCallback", {}));
}

TEST_F(SocialConditionTest, DecisionsPassThrough) {
  ai_world::Actor& me = world.Add(0, 0);
  world.nowMs = 777;
  for (const char* kind :
       {"ShouldSocialize", "ShouldAllowApology", "IsReadyToBeKissed", "SocialActionInterrupted"}) {
    social.decision = false;
    EXPECT_FALSE(Eval(me, kind, {})) << kind;
    social.decision = true;
    EXPECT_TRUE(Eval(me, kind, {})) << kind;
  }
  // The loop ran at 777, and the kiss condition wrote that time into the record. Asking again at
  // 900 must keep the first stamp.
  EXPECT_EQ(R(me).KissReadyTime, 777u);
  world.nowMs = 900;
  EXPECT_TRUE(Eval(me, "IsReadyToBeKissed", {}));
  EXPECT_EQ(R(me).KissReadyTime, 777u) << "stamped once";
}
}  // namespace

// Opponent health and playing node, own playing node and chance conditions
// against stand-in peds with their own controllers.
#include <gtest/gtest.h>

#include "acttree/nodes/action_node_names.h"
#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "peds/ped.h"
#include "tests/acttree/act_test_support.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tools/lib/act_tree_writer.h"

using cond_test::F;
using cond_test::Words;

namespace {
struct StandInPed {
  CPed ped;
  ActionController main, ai;
  ActionContext context;
  CPed* target = nullptr;
  CPed* best = nullptr;
  float frameRandom = 0.5f;
  bool givesAttackRights = false;
  bool rightsTaken = false;
  float stat = 0.0f;  // every statistic
  int32_t fightClass = 0;
  int32_t size = 1;
  int32_t points = 0;
  uint32_t times[3] = {0, 0, 0};  // last attack, block, evade
};
// Slot 0 is `me` and slot 1 is `them`, an order that `IndexOf` relies on. The pointers refer to
// fixture members, so they are set in SetUp and cleared in TearDown.
StandInPed* g_peds[2] = {nullptr, nullptr};
// Matches on the address of the embedded ped. An unknown or null ped gives null, and the overrides
// below turn that into a null or false answer.
StandInPed* Find(CPed* p) {
  for (StandInPed* s : g_peds)
    if (s && &s->ped == p) return s;
  return nullptr;
}

// The real peds, with the stand-ins' controllers, targets and records.
struct StandInPeds : PedProvider {
  // Index 0 is the main controller and 1 the AI one; other indexes give null, as an unknown ped
  // does.
  ActionController* PedController(CPed* p, int32_t which) override {
    StandInPed* s = Find(p);
    if (!s) return nullptr;
    return which == 0 ? &s->main : which == 1 ? &s->ai : nullptr;
  }
  CPed* CurrentTargetPed(CPed* p) override { return Find(p) ? Find(p)->target : nullptr; }
  CPed* BestTargetPed(CPed* p) override { return Find(p) ? Find(p)->best : nullptr; }
  // On false the output is left untouched, so a caller has to look at the result before the value.
  bool FrameRandom(CPed* p, float* v) override {
    if (!Find(p)) return false;
    *v = Find(p)->frameRandom;
    return true;
  }
  // Only the target decides. The asking ped is ignored, so one flag grants or refuses the place to
  // everybody.
  bool HoldsAttackRights(CPed* t, CPed*) override { return Find(t) && Find(t)->givesAttackRights; }
  bool AttackRightsTaken(CPed* p) override { return Find(p) && Find(p)->rightsTaken; }
  // The index is checked against 0 to 63 but does not select anything: valid indexes all read the
  // same `stat`.
  bool StatValue(CPed* p, int32_t i, float* v) override {
    if (!Find(p) || i < 0 || i >= 64) return false;
    *v = Find(p)->stat;
    return true;
  }
  // The comma expression stores the value only once the ped is found and then yields true, so a
  // class of 0 is not mistaken for a failure.
  bool FightClass(CPed* p, int32_t* v) override {
    return Find(p) && (*v = Find(p)->fightClass, true);
  }
  bool CharacterSize(CPed* p, int32_t* v) override { return Find(p) && (*v = Find(p)->size, true); }
  bool PunishmentPoints(CPed* p, int32_t* v) override {
    return Find(p) && (*v = Find(p)->points, true);
  }
  bool LastActionTime(CPed* p, int32_t which, uint32_t* ms) override {
    return Find(p) && which >= 0 && which < 3 && (*ms = Find(p)->times[which], true);
  }
  // An unknown ped or an index outside 0 to 2 is dropped silently, which keeps the write inside
  // `times`.
  void MarkActionTime(CPed* p, int32_t which, uint32_t now) override {
    if (Find(p) && which >= 0 && which < 3) Find(p)->times[which] = now;
  }
};

class TargetStateConditionTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    InitialiseActionNodeNames();
    // The slots must be filled before any condition runs, since the provider knows a ped only
    // through them.
    g_peds[0] = &me;
    g_peds[1] = &them;
    for (StandInPed* s : g_peds) {
      // The context leads a condition from `me.context` to its ped. Only the main controller is
      // bound to it; the AI controller stays unbound.
      s->context.Ped = &s->ped;
      s->main.BindContext(&s->context);
    }
    // The clock is a static shared with other tests. It is saved before the ASSERT below, because
    // TearDown still runs when SetUp fails and would otherwise restore a wrong time.
    savedNowMs_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 0;
    ActTreeWriter w;
    // Three leaves are enough: one under Default_KEY for the neutral and ancestor checks, one
    // under Controller for the AI, and Swing directly under the bank as a node outside both.
    w.SetRoot(ActNodeSpec::Bank("Fights")
                  .Add(ActNodeSpec::Bank("Default_KEY").Add(ActNodeSpec::Leaf("Idle")))
                  .Add(ActNodeSpec::Bank("Controller").Add(ActNodeSpec::Leaf("Drive")))
                  .Add(ActNodeSpec::Leaf("Swing")));
    // Kept in a member so that the image lives as long as the fixture, not just as long as SetUp.
    bytes_ = w.Build();
    ASSERT_NE(Load(bytes_), nullptr);
  }
  void TearDown() override {
    // The controllers stop while the provider can still find their peds; clearing the slots first
    // would make those lookups fail.
    me.main.Stop();
    them.main.Stop();
    me.ai.Stop();
    g_peds[0] = g_peds[1] = nullptr;
    CFrameTimer::m_gameTimeMs = savedNowMs_;
    ActTreeTest::TearDown();
  }
  static ActionNode* Node(const char* path) { return FindActionNode(path, nullptr); }
  // Each call makes a new condition, so nothing carries over inside it; what persists between
  // calls is in the peds, the context and the clock. Evaluation is from the side of `me`, which
  // reaches `them` only as a target, partner or sensed ped.
  bool Eval(const char* kind, std::vector<uint8_t> params) {
    cond_test::Stored c(kind, std::move(params));
    EXPECT_TRUE(c.condition) << kind;
    return c.Evaluate(&me.context);
  }

  StandInPeds standIns_;
  // Declared after the provider it points to, so it is destroyed first and does not outlast it.
  ScopedService<PedService> standInGuard_{&standIns_};
  uint32_t savedNowMs_ = 0;

 public:
  // Public because the tables' lambdas take a `TargetStateConditionTest&`. Each TEST_F body is in
  // a derived class, which may not reach protected members through a reference to the base.
  static ActionNode* At(const char* path) { return FindActionNode(path, nullptr); }
  StandInPed me, them;
  std::vector<uint8_t> bytes_;
};
}  // namespace

TEST_F(TargetStateConditionTest, PlayingNodes) {
  const HashID idle = ComputeNameHash("Idle"), swing = ComputeNameHash("Swing");
  const HashID defaultKey = ComputeNameHash("Default_KEY");
  me.main.PlayNode(Node("/Global/Fights/Default_KEY/Idle"));
  them.main.PlayNode(Node("/Global/Fights/Swing"));
  // Written directly instead of running the controller for 0.75 s, so the play time is exact.
  them.main.Elapsed = 0.75f;
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    bool withTarget;
    bool expected;
  };
  // The second word of MePlaying says whether ancestors count: Idle lies under Default_KEY, so the
  // parent's hash matches with 1 and not with 0. For TargetPlayTime the second word is the
  // comparison, where 5 means "at least".
  const Case cases[] = {
      {"I play Idle", "MePlaying", Words({idle, 1}), false, true},
      {"I play under Default_KEY", "MePlaying", Words({defaultKey, 1}), false, true},
      {"the parent only counts with ancestors", "MePlaying", Words({defaultKey, 0}), false, false},
      {"I do not play Swing", "MePlaying", Words({swing, 1}), false, false},
      {"my AI plays nothing", "AIIsPlaying", Words({idle, 1}), false, false},
      {"the target plays Swing", "TargetPlaying", Words({swing, 1}), true, true},
      {"no target, no node", "TargetPlaying", Words({swing, 1}), false, false},
      {"target's node played 0.75 >= 0.5", "TargetPlayTime", Words({F(0.5f), 5}), true, true},
      {"no target measures 0", "TargetPlayTime", Words({F(0.5f), 5}), false, false},
      {"neutral under Default_KEY", "MePlayingDefaultNeutralState", Words({0}), false, true},
  };
  for (const Case& c : cases) {
    // Set for both outcomes in each row, so a target does not leak into the next one.
    me.target = c.withTarget ? &them.ped : nullptr;
    EXPECT_EQ(Eval(c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
  // The playing node is still Idle under Default_KEY, which passed in the last row, so the flag
  // alone turns the answer to false.
  me.ped.facts.PedFlags[70] = 1;  // aiming is not neutral
  EXPECT_FALSE(Eval("MePlayingDefaultNeutralState", Words({0})));
}

TEST_F(TargetStateConditionTest, TargetHealthAndChances) {
  // 30 differs from the 0 that a missing target reads as, so the rows can tell whether the best
  // target or the grapple partner was found.
  them.ped.facts.CurrentHealth = 30.0f;
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    // A plain function pointer, so the lambdas cannot capture and get the fixture as an argument.
    // Null means the row runs on the loop's reset state.
    void (*arrange)(TargetStateConditionTest&);
    bool expected;
  };
  // Comparison words are 3 for greater, 4 for at most and 5 for at least. In Random's third word,
  // 0x10000 selects the context's numbers and 1 refuses while the AI is under Controller. Index 0
  // there reads `Random[1]`, as `Random[0]` is the draw of WeightedRandom. In the out-of-range row
  // the limit is 1, so it is the index 5 that makes it fail.
  const Case cases[] = {
      {"no target has health 0", "TargetHealth", Words({F(0.0f), 4}), nullptr, true},
      {"best target's health 30 <= 0", "TargetHealth", Words({F(0.0f), 4}),
       [](TargetStateConditionTest& t) { t.me.best = &t.them.ped; }, false},
      {"grapple partner's health 30 > 20", "TargetHealth", Words({F(20.0f), 3}),
       [](TargetStateConditionTest& t) { t.me.ped.facts.GrappleTarget = t.them.ped.AsEntity(); },
       true},
      {"frame random 0.5 <= 0.6", "Random", Words({F(0.6f), 4, 0, 0}), nullptr, true},
      {"frame random 0.5 <= 0.4", "Random", Words({F(0.4f), 4, 0, 0}), nullptr, false},
      {"context random 1 at 0.2 <= 0.3", "Random", Words({F(0.3f), 4, 0x10000, 0}),
       [](TargetStateConditionTest& t) { t.me.context.Random[1] = 0.2f; }, true},
      {"context random index out of range", "Random", Words({F(1.0f), 4, 0x10000, 5}), nullptr,
       false},
      {"not while under controller", "Random", Words({F(1.0f), 4, 1, 0}),
       [](TargetStateConditionTest& t) { t.me.ai.PlayNode(At("/Global/Fights/Controller/Drive")); },
       false},
      {"attack role never passes", "AttackRole", Words({1}), nullptr, false},
      {"weighted: draw 0.3 within 0.5", "WeightedRandom", Words({F(1.0f), F(0.5f), 0}),
       [](TargetStateConditionTest& t) { t.me.context.Random[0] = 0.3f; }, true},
      {"weighted: draw 0.7 beyond 0.5", "WeightedRandom", Words({F(1.0f), F(0.5f), 0}),
       [](TargetStateConditionTest& t) { t.me.context.Random[0] = 0.7f; }, false},
      {"weighted: target holds no place for me", "WeightedRandom", Words({F(1.0f), F(1.0f), 0x100}),
       [](TargetStateConditionTest& t) { t.me.target = &t.them.ped; }, false},
      {"weighted: target gives me a place", "WeightedRandom", Words({F(1.0f), F(1.0f), 0x100}),
       [](TargetStateConditionTest& t) {
         // The draw was reset to 0 and the limit is 1, so the draw passes and only the attack
         // rights decide. The row before has the same target without rights and fails.
         t.me.target = &t.them.ped;
         t.them.givesAttackRights = true;
       },
       true},
      {"weighted: rights skipped without a target", "WeightedRandom",
       Words({F(1.0f), F(1.0f), 0x100}), nullptr, true},
  };
  for (const Case& c : cases) {
    me.target = me.best = nullptr;
    me.ped.facts.GrappleTarget = nullptr;
    // Ends the Drive node that one row starts; otherwise later rows would still count as under
    // controller.
    me.ai.Stop();
    them.givesAttackRights = false;
    // Needed for each row, not only after those that set a number: a weighted condition that
    // passes writes a new draw into the context.
    for (float& r : me.context.Random) r = 0.0f;
    if (c.arrange) c.arrange(*this);
    EXPECT_EQ(Eval(c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
}

// A pass draws the next number; redraw refreshes the context's number first.
TEST_F(TargetStateConditionTest, DrawsWriteTheContext) {
  // A draw of 0 lies within the limit of 1, so the first evaluation is sure to pass and therefore
  // to draw again.
  me.context.Random[0] = 0.0f;
  EXPECT_TRUE(Eval("WeightedRandom", Words({F(1.0f), F(1.0f), 0})));
  const float next = me.context.Random[0];
  // The new number cannot be predicted, so only its range is checked, with both ends allowed.
  EXPECT_GE(next, 0.0f);
  EXPECT_LE(next, 1.0f);
  // No draw can be -5, so a value of 0 or more afterwards proves the number was replaced. The test
  // asks for at least 0, which -5 would fail, so the redraw has to come before the comparison.
  // Index 1 lands in `Random[2]`.
  me.context.Random[2] = -5.0f;
  EXPECT_TRUE(Eval("Random", Words({F(0.0f), 5, 0x10100, 1})));  // redraw + context, index 1
  EXPECT_GE(me.context.Random[2], 0.0f);
}

TEST_F(TargetStateConditionTest, WeightedSiblingsShareTheDraw) {
  ActTreeWriter w;
  // Only the weights are given; PrepareWeights fills in the limits.
  const int a = w.AddCondition("WeightedRandom", Words({F(1.0f)}));
  const int b = w.AddCondition("WeightedRandom", Words({F(1.0f)}));
  const int c = w.AddCondition("WeightedRandom", Words({F(2.0f)}));
  w.SetRoot(ActNodeSpec::Bank("Pick")
                .Add(ActNodeSpec::Leaf("A").When(a))
                .Add(ActNodeSpec::Leaf("B").When(b))
                .Add(ActNodeSpec::Leaf("Plain"))
                .Add(ActNodeSpec::Leaf("C").When(c)));
  const std::vector<uint8_t> bytes = w.Build();
  ActionNodeBankWithCompressedData* root = Load(bytes);
  ASSERT_NE(root, nullptr);
  // Turns weights into running shares of their sum. The weights 1, 1 and 2 add up to 4, so the
  // limits are 1/4, 2/4 and 4/4. Plain has no weighted condition and takes no share, although it
  // stands between B and C.
  root->PrepareWeights();
  auto threshold = [&](const char* path) {
    // Offset 8 holds the limit that the draw is compared with. Each of the three leaves asked for
    // has a single condition, hence index 0.
    return Node(path)->GetCondition(0)->Image().Get<float>(8);
  };
  EXPECT_FLOAT_EQ(threshold("/Global/Pick/A"), 0.25f);
  EXPECT_FLOAT_EQ(threshold("/Global/Pick/B"), 0.5f);
  EXPECT_FLOAT_EQ(threshold("/Global/Pick/C"), 1.0f);
  ConditionWeightedRandom made;
  // The type test accepts the condition's own type and its base, but not the sibling kind
  // ConditionRandom below.
  EXPECT_TRUE(made.IsA(ConditionWeightedRandom::GetTypeId()));
  EXPECT_TRUE(made.IsA(Condition::GetTypeId()));
  ConditionRandom other;
  EXPECT_FALSE(other.IsA(ConditionWeightedRandom::GetTypeId()));
}

TEST_F(TargetStateConditionTest, TimersStatisticsAndTargetRecords) {
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    void (*arrange)(TargetStateConditionTest&);
    bool expected;
  };
  auto target = [](TargetStateConditionTest& t) { t.me.target = &t.them.ped; };
  // Timer words are seconds, reset flag and comparison, while the records and the clock are in
  // milliseconds. A record of 0 means never: at 1500 ms an attack wait of 0.5 s still fails
  // because of the 2 s start guard, yet a block wait passes at 1000 ms.
  const Case cases[] = {
      {"never attacked: false in the first 2 s", "AttackTimer", Words({F(0.5f), 0, 5}),
       [](TargetStateConditionTest&) { CFrameTimer::m_gameTimeMs = 1500; }, false},
      {"never attacked: after 2 s, 0.5 s have passed", "AttackTimer", Words({F(0.5f), 0, 5}),
       [](TargetStateConditionTest&) { CFrameTimer::m_gameTimeMs = 2500; }, true},
      {"attacked 0.3 s ago, 0.5 wanted", "AttackTimer", Words({F(0.5f), 0, 5}),
       [](TargetStateConditionTest& t) {
         // 10000 - 9700 is 300 ms, short of the 500 wanted. The clock is well past the first 2 s,
         // so the start guard plays no part.
         CFrameTimer::m_gameTimeMs = 10000;
         t.me.times[0] = 9700;
       },
       false},
      {"blocks have no start guard", "BlockTimer", Words({F(0.5f), 0, 5}),
       [](TargetStateConditionTest&) { CFrameTimer::m_gameTimeMs = 1000; }, true},
      {"evaded 1 s ago, 0.5 wanted", "EvadeTimer", Words({F(0.5f), 0, 5}),
       [](TargetStateConditionTest& t) {
         // `times[2]` is the evade record; 5000 - 4000 gives 1000 ms, more than the 500 wanted.
         CFrameTimer::m_gameTimeMs = 5000;
         t.me.times[2] = 4000;
       },
       true},
      {"statistic 40 reaches 30", "Stat", Words({F(30.0f), 0, 14}),
       [](TargetStateConditionTest& t) { t.me.stat = 40.0f; }, true},
      {"statistic 20 short of 30", "Stat", Words({F(30.0f), 0, 14}),
       [](TargetStateConditionTest& t) { t.me.stat = 20.0f; }, false},
      {"chance 50 beats a draw of 40", "Stat", Words({0, 1, 14, 1, 0}),
       [](TargetStateConditionTest& t) {
         // The draw is scaled to a percentage: 0.4 becomes 40, which 50 exceeds.
         t.me.stat = 50.0f;
         t.me.context.Random[1] = 0.4f;
       },
       true},
      {"chance 100 never beats a draw of 100", "Stat", Words({0, 1, 14, 1, 0}),
       [](TargetStateConditionTest& t) {
         // The comparison is strict. A draw of 1.0 becomes 100, and 100 is not greater than 100.
         t.me.stat = 100.0f;
         t.me.context.Random[1] = 1.0f;
       },
       false},
      {"chance 0 never passes", "Stat", Words({0, 1, 14, 0, 0}), nullptr, false},
      {"fight class 2", "FightClass", Words({2}),
       [](TargetStateConditionTest& t) { t.me.fightClass = 2; }, true},
      {"fight class 1 is not 2", "FightClass", Words({2}), nullptr, false},
      {"medium size", "CharacterSize", Words({1}), nullptr, true},
      {"not huge", "CharacterSize", Words({4}), nullptr, false},
      {"target's points 3 >= 2", "TargetsPunishPoints", Words({F(2.0f), 5}),
       [](TargetStateConditionTest& t) {
         // 3 is at least 2. The next row asks for at least 0 without a target and still fails, so
         // missing points are not read as 0, unlike the health in TargetHealth.
         t.me.target = &t.them.ped;
         t.them.points = 3;
       },
       true},
      {"no target, no points", "TargetsPunishPoints", Words({F(0.0f), 5}), nullptr, false},
      {"target's attack rights taken",
       "IsTargetAttackRightsTaken",
       {},
       [](TargetStateConditionTest& t) {
         t.me.target = &t.them.ped;
         t.them.rightsTaken = true;
       },
       true},
      {"target's attack rights free", "IsTargetAttackRightsTaken", {}, target, false},
  };
  for (const Case& c : cases) {
    me.target = nullptr;
    me.stat = 0.0f;
    // Class 1 is the base value here, so the FightClass row without an arrangement has a class to
    // reject.
    me.fightClass = 1;
    me.size = 1;
    them.points = 0;
    them.rightsTaken = false;
    // Zero stands for "never happened", which the start guard rows depend on.
    for (uint32_t& t : me.times) t = 0;
    for (float& r : me.context.Random) r = 0.0f;
    CFrameTimer::m_gameTimeMs = 0;
    if (c.arrange) c.arrange(*this);
    EXPECT_EQ(Eval(c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
}

// A pass with the reset flag starts the timer again from now.
TEST_F(TargetStateConditionTest, TimerResetMarksNow) {
  // 8000 - 1000 is 7 s, so a wait of 1 s passes and the record moves to 8000. The same test then
  // measures 0 s and fails.
  CFrameTimer::m_gameTimeMs = 8000;
  me.times[0] = 1000;
  EXPECT_TRUE(Eval("AttackTimer", Words({F(1.0f), 1, 5})));
  EXPECT_EQ(me.times[0], 8000u);
  EXPECT_FALSE(Eval("AttackTimer", Words({F(1.0f), 1, 5})));
  // The same 7 s fall short of 9, so the reset flag is set but has no effect.
  me.times[1] = 1000;
  EXPECT_FALSE(Eval("BlockTimer", Words({F(9.0f), 1, 5})));
  EXPECT_EQ(me.times[1], 1000u);  // a failing test leaves it
}

namespace {
// Who the peds are: factions, attitudes, the player's clothes and the
// opinions of faction 2.
struct Identity {
  // 2 is the one faction with clothing opinions below, and 13 is the player's, whose clothes the
  // conditions look at.
  int32_t faction[2] = {2, 13};  // me, them
  int32_t attitude = 2;          // mine towards any faction
  bool hasSensed = false;
  CPed* sensed = nullptr;
  CPed* ofKind = nullptr;  // the ped of every kind
  // By slot; -1 is an empty slot, other values are clothing types that index `opinion`.
  int32_t worn[6] = {-1, -1, -1, -1, -1, -1};
  bool tattoo = false;
  // By clothing type: 0 is like, 1 neutral and 2 dislike. Type 10 is the tattoo.
  int32_t opinion[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};
Identity g_id;

// Needs both slots filled: an unknown ped makes `Find` return null, which would equal an empty
// slot.
int32_t IndexOf(CPed* p) { return Find(p) == g_peds[0] ? 0 : Find(p) == g_peds[1] ? 1 : -1; }

struct IdentityPeds : StandInPeds {
  CPed* PedOfKind(CPed*, int32_t) override { return g_id.ofKind; }
  bool HasSensedEntity(CPed*) override { return g_id.hasSensed; }
  CPed* SensedPed(CPed*) override { return g_id.sensed; }
  // A faction of -1 is still reported with true; having no faction is a value here, not a failure.
  bool PedFaction(CPed* p, int32_t* f) override {
    const int32_t i = IndexOf(p);
    return i >= 0 && (*f = g_id.faction[i], true);
  }
  bool AttitudeToFaction(CPed*, int32_t, int32_t* a) override { return (*a = g_id.attitude, true); }
  // The bound of 10 matches the eleven entries of `opinion`. Other factions get false and leave
  // the output alone.
  bool ClothingOpinion(int32_t f, int32_t type, int32_t* o) override {
    return f == 2 && type >= 0 && type <= 10 && (*o = g_id.opinion[type], true);
  }
  bool WornClothingType(int32_t slot, int32_t* type) override {
    return slot >= 0 && slot < 6 && g_id.worn[slot] >= 0 && (*type = g_id.worn[slot], true);
  }
  bool HasTattoo() override { return g_id.tattoo; }
};

class IdentityConditionTest : public TargetStateConditionTest {
 protected:
  void SetUp() override {
    TargetStateConditionTest::SetUp();
    // `g_id` is a global and would otherwise carry one test's changes into the next.
    g_id = Identity{};
  }
  IdentityPeds identities_;
  // Built after the base fixture's guard and destroyed before it, so the two providers nest.
  ScopedService<PedService> identityGuard_{&identities_};
};
}  // namespace

TEST_F(IdentityConditionTest, FactionClothingAndRelativeSize) {
  using Arrange = void (*)(IdentityConditionTest&);
  const Arrange target = [](IdentityConditionTest& t) { t.me.target = &t.them.ped; };
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> params;
    Arrange arrange;
    bool expected;
  };
  // TargetFaction wants an exact attitude. TargetClothing takes an opinion and then a mode: 1
  // weighs likes against dislikes, 0 is content with one matching slot. In the vehicle kind row
  // the sizes are 1 and 1, which "at most" would accept, so the kind is what fails.
  const Case cases[] = {
      {"indifferent to the target's faction", "TargetFaction", Words({2}), target, true},
      {"not adoring it", "TargetFaction", Words({4}), target, false},
      {"no target, no faction", "TargetFaction", Words({2}), nullptr, false},
      {"the sensed ped comes first", "TargetFaction", Words({4}),
       [](IdentityConditionTest& t) {
         // `me.target` is null here, so the pass can only come from the sensed ped.
         g_id.hasSensed = true;
         g_id.sensed = &t.them.ped;
         g_id.attitude = 4;
       },
       true},
      {"a sensed entity that is no ped", "TargetFaction", Words({2}),
       [](IdentityConditionTest& t) {
         // Something was sensed but it is not a ped. The valid target is not used as a fallback,
         // so the test fails.
         t.me.target = &t.them.ped;
         g_id.hasSensed = true;
       },
       false},
      {"majority like: nothing worn, 0 against 0", "TargetClothing", Words({0, 1}), target, true},
      {"majority dislike: nothing worn, 0 against 0", "TargetClothing", Words({2, 1}), target,
       true},
      {"majority neutral is never true", "TargetClothing", Words({1, 1}), target, false},
      {"any slot neutral: nothing worn", "TargetClothing", Words({1, 0}), target, true},
      {"any slot liked: none is", "TargetClothing", Words({0, 0}), target, false},
      {"a disliked jacket", "TargetClothing", Words({2, 0}),
       [](IdentityConditionTest& t) {
         t.me.target = &t.them.ped;
         g_id.worn[1] = 6;
         g_id.opinion[6] = 2;
       },
       true},
      {"a liked jacket against a disliked tattoo: like wins ties", "TargetClothing", Words({0, 1}),
       [](IdentityConditionTest& t) {
         // One like, type 4 in slot 1, stands against one dislike, the tattoo. An equal count is
         // enough for the majority test.
         t.me.target = &t.them.ped;
         g_id.worn[1] = 4;
         g_id.opinion[4] = 0;
         g_id.tattoo = true;
         g_id.opinion[10] = 2;
       },
       true},
      {"two dislikes outvote a like", "TargetClothing", Words({0, 1}),
       [](IdentityConditionTest& t) {
         // Types 4 and 5 are disliked and the tattoo is liked, so 1 like against 2 dislikes fails.
         t.me.target = &t.them.ped;
         g_id.worn[0] = 4;
         g_id.worn[5] = 5;
         g_id.opinion[4] = 2;
         g_id.opinion[5] = 2;
         g_id.tattoo = true;
         g_id.opinion[10] = 0;
       },
       false},
      {"the target is not the player", "TargetClothing", Words({1, 0}),
       [](IdentityConditionTest& t) {
         // With nothing worn a neutral slot would be found, as an earlier row shows; faction 4
         // instead of 13 is what makes this fail.
         t.me.target = &t.them.ped;
         g_id.faction[1] = 4;
       },
       false},
      {"no faction: every opinion neutral", "TargetClothing", Words({1, 0}),
       [](IdentityConditionTest& t) {
         // The provider has opinions for faction 2 only, so the dislike stored for type 6 is never
         // reached.
         t.me.target = &t.them.ped;
         g_id.faction[0] = -1;
         g_id.worn[2] = 6;
         g_id.opinion[6] = 2;
       },
       true},
      {"no larger than the target", "TargetRelativeCharacterSize", Words({4, 0}),
       [](IdentityConditionTest& t) {
         // Comparison 4 puts my size on the left: 1 is at most 2.
         g_id.ofKind = &t.them.ped;
         t.them.size = 2;
       },
       true},
      {"larger than the target", "TargetRelativeCharacterSize", Words({3, 8}),
       [](IdentityConditionTest& t) {
         g_id.ofKind = &t.them.ped;
         t.them.size = 0;
       },
       true},
      {"kind 3 is a vehicle kind", "TargetRelativeCharacterSize", Words({4, 3}),
       [](IdentityConditionTest& t) { g_id.ofKind = &t.them.ped; }, false},
      {"nobody of the kind", "TargetRelativeCharacterSize", Words({4, 0}), nullptr, false},
  };
  for (const Case& c : cases) {
    me.target = nullptr;
    me.size = 1;
    them.size = 1;
    // Also clears `ofKind`, so the row with nobody of the kind really finds nobody.
    g_id = Identity{};
    if (c.arrange) c.arrange(*this);
    EXPECT_EQ(Eval(c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
}

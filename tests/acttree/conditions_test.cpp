// Condition lists, comparisons, group conditions and the ped conditions,
// against the stand-in ped.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_node.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "acttree/action_tree_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"

namespace {
// A condition with a fixed answer that counts its evaluations.
class Fixed : public ConditionOf<ConditionBaseImage> {
 public:
  explicit Fixed(bool v) : value(v) {}
  // The context is not touched, so lists made of these and the markers can be evaluated with a
  // null context.
  bool Evaluate(ActionContext*) override {
    ++evaluations;
    return value;
  }
  bool value;
  // Shows whether a list reached this condition or stopped before it.
  int evaluations = 0;
};

// A letter picks its answer by name, but evaluated counts by position: "ABCA" with three answers
// has four digits there, since the second A is a condition of its own.
struct ListCase {
  const char* text;     // A B C ordinary, N = NOT, O = OR
  const char* answers;  // answers of A B C in order ('1'/'0')
  bool expected;
  const char* evaluated;  // which ordinary conditions ran ('1'/'0')
};

// Turns the text into a real list, evaluates it once and appends to ran one digit for each
// ordinary condition, in list order. Markers get no digit.
bool RunList(const ListCase& c, std::string* ran) {
  // The list takes plain pointers, so the conditions are owned here until the evaluation and the
  // reading of the counters are done.
  std::vector<std::unique_ptr<Condition>> owned;
  std::vector<Fixed*> ordinary;
  ConditionList list;
  for (const char* p = c.text; *p; ++p) {
    if (*p == 'N')
      owned.emplace_back(new ConditionNOT);
    else if (*p == 'O')
      owned.emplace_back(new ConditionOR);
    else {
      // 'B' reads answers[1], so a text may use a letter only if answers has a digit for it.
      auto* f = new Fixed(c.answers[*p - 'A'] == '1');
      ordinary.push_back(f);
      owned.emplace_back(f);
    }
    list.Append(owned.back().get());
  }
  const bool r = list.Evaluate(nullptr);
  for (Fixed* f : ordinary) *ran += f->evaluations ? '1' : '0';
  return r;
}
}  // namespace

// Lists without markers take a shorter walk: it must stop where the marker
// walk stops, and a list emptied of its markers must walk plainly again.
TEST(ConditionListTest, PlainListsStopAtTheFirstNo) {
  // With "101", A says yes and B says no, so C is not asked and the digits are "110".
  const ListCase cases[] = {
      {"ABC", "111", true, "111"},  {"ABC", "011", false, "100"},  {"ABC", "101", false, "110"},
      {"ABC", "110", false, "111"}, {"ABCA", "111", true, "1111"},
  };
  for (const ListCase& c : cases) {
    std::string ran;
    EXPECT_EQ(RunList(c, &ran), c.expected) << c.text << " " << c.answers;
    EXPECT_EQ(ran, c.evaluated) << c.text << " " << c.answers;
  }
  Fixed no(false), yes(true);
  ConditionNOT negate;
  ConditionList list;
  list.Append(&negate);
  list.Append(&no);
  // The lone condition says no and the marker turns that into a yes. This is its first evaluation.
  EXPECT_TRUE(list.Evaluate(nullptr));
  // Clear drops the members but the conditions live on in this test, so the same object can be
  // appended again.
  list.Clear();
  list.Append(&yes);
  list.Append(nullptr);  // a hole passes
  list.Append(&no);
  EXPECT_FALSE(list.Evaluate(nullptr));
  // One evaluation under the NOT and one in the plain walk. A second count proves that the walk
  // went on past the hole.
  EXPECT_EQ(no.evaluations, 2);
}

TEST(ConditionListTest, AndNotOrTruthTable) {
  // In "AOB" with "10" B still runs although A has said yes, so an OR does not spare the
  // conditions after it. In "ABOC" with "000" no OR follows A, so its no ends the walk at once.
  // "AOBC" passes with "100" but fails with "010": a yes before the OR stands even if C says no,
  // while a yes from B alone does not.
  const ListCase cases[] = {
      {"AOB", "01", true, "11"},
      {"AOB", "10", true, "11"},
      {"AOB", "00", false, "11"},
      {"ABOC", "000", false, "100"},
      {"ABOC", "101", true, "111"},
      {"ABOC", "100", false, "111"},
      {"AOBC", "100", true, "111"},
      {"AOBC", "011", true, "111"},
      {"AOBC", "010", false, "111"},
      {"AOBNC", "111", false, "111"},
      {"AOBNC", "010", true, "111"},
      {"NA", "0", true, "1"},
      {"NA", "1", false, "1"},
      {"AONB", "11", false, "11"},
      {"AONB", "00", true, "11"},
      {"AB", "01", false, "10"},
      {"", "", true, ""},
  };
  for (const ListCase& c : cases) {
    std::string ran;
    EXPECT_EQ(RunList(c, &ran), c.expected) << c.text << " " << c.answers;
    EXPECT_EQ(ran, c.evaluated) << c.text << " " << c.answers;
  }
  ConditionFalse f;
  ConditionNOT n;
  ConditionList one;
  one.Append(&f);
  EXPECT_FALSE(one.Evaluate(nullptr));
  ConditionList notFalse;
  // The same condition object sits in both lists, and the marker belongs to the list's order, so
  // the first list's answer is unaffected.
  notFalse.Append(&n);
  notFalse.Append(&f);
  EXPECT_TRUE(notFalse.Evaluate(nullptr));
}

TEST(ConditionListTest, CapacitiesGrowInSteps) {
  ConditionFalse f;
  ConditionList list;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 72; ++i) {
    list.Append(&f);
    // The capacity is read after each append and noted only when it changes. The leading 0 is
    // therefore the reading with one member already in the list, and 72 appends are enough to pass
    // 70 and see 140.
    if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 2, 4, 6, 12, 35, 70, 140}));
  ConditionList reserved;
  reserved.Reserve(5);
  // Reserving 5 gives 4, so a caller cannot take the argument as a guaranteed minimum.
  EXPECT_EQ(reserved.Capacity(), 4u);
}

TEST(CompareTest, FloatAndIntCodes) {
  // Code 0 is equality with a tolerance: a difference of about one millionth still counts as
  // equal.
  EXPECT_TRUE(CompareFloatsByOperator(1.000001f, 1.0f, 0));
  EXPECT_FALSE(CompareFloatsByOperator(1.0f, 1.0f, 2));
  EXPECT_TRUE(CompareFloatsByOperator(1.0f, 1.000001f, 4));
  // Codes 6 and -1 answer no even for equal values, so an unknown code fails instead of passing.
  EXPECT_FALSE(CompareFloatsByOperator(1.0f, 1.0f, 6));
  EXPECT_FALSE(CompareFloatsByOperator(1.0f, 1.0f, -1));
  EXPECT_TRUE(CompareIntsByOperator(-1, 0, 2));
  // SumTimes can return FLT_MAX, and such a value must fail both "less" and "less or equal"
  // against an ordinary limit.
  EXPECT_FALSE(CompareFloatsByOperator(FLT_MAX, 5.0f, 2));
  EXPECT_FALSE(CompareFloatsByOperator(FLT_MAX, 5.0f, 4));
}

// --- Against the stand-in ped -----------------------------------------------------------

namespace {
// Holds two peds, each with a context that points back at it, so that a condition can be asked
// about one ped and, through a target or an attacker, about the other. Conditions are built over
// raw parameter bytes by Eval, or on the heap by the tests that need them in a list.
class PedConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset runs before and after each test because the interim controller peds and the
    // control flag are set through free functions, outside the fixture's own members.
    ResetPedState();
    context.Ped = &ped;
    context.ActionState = &ped.actionState;
    // The link goes both ways: a condition gets from the context to its ped, and from another ped
    // to that ped's context.
    ped.context = &context;
    other.context = &otherContext;
    otherContext.Ped = &other;
    otherContext.ActionState = &other.actionState;
  }
  void TearDown() override { ResetPedState(); }
  ScopedProvider<PedService, PedProvider> pedService_;

 public:
  // A stored image: the dispatch slot and the parameter bytes.
  template <class C>
  bool Eval(std::vector<uint8_t> params) {
    // Four zero bytes take the place of the dispatch slot, so the first parameter lands at offset
    // 4. Bytes({19}) thus puts 19 where the heap form's Set<int32_t>(4, ...) writes it.
    params.insert(params.begin(), 4, 0);
    // Parameters that a test leaves out read as zero, and the image is large enough for a kind
    // that reads past the given bytes.
    params.resize(64, 0);
    // The condition is built over this buffer, which therefore has to stay alive and unmoved until
    // Evaluate returns.
    C c(params.data());
    return c.Evaluate(&context);
  }

  // Members go in reverse order, so the peds are destroyed before the provider object declared
  // above them.
  CPed ped, other;
  ActionContext context, otherContext;
};

// The low byte goes first, whatever the host's order: 0x01020304 becomes 04 03 02 01.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}
uint32_t F(float f) {
  uint32_t u;
  // Copying the bits keeps the float's stored form. A cast would turn 0.5 into 0.
  std::memcpy(&u, &f, 4);
  return u;
}
}  // namespace

TEST_F(PedConditionTest, GroupOnTheTargetsContext) {
  // The target is taken from the ped's own field, so the test can set and change it without a
  // world.
  struct Targets : PedProvider {
    CEntity* TargetEntity(CPed* p) override { return p->target; }
  } targets;
  ScopedService<PedService> guard{&targets};
  ConditionPedFlags flag5;  // heap form, flag 0
  // The flag index is the first parameter, at offset 4 of the image.
  flag5.Image().Set<int32_t>(4, 5);
  ConditionList sub;
  // Both groups share this one list. Only the context they hand to it differs, so any difference
  // in their answers comes from whose flags are read.
  sub.Append(&flag5);
  ConditionTargetConditionGroup onTarget;
  onTarget.SetSubList(&sub);
  ConditionNOT n;
  ConditionOR o;
  ConditionGroupCondition mine;
  mine.SetSubList(&sub);

  // [TargetGroup(flag5), OR, NOT, Group(flag5)] against both peds' flags.
  ConditionList list;
  list.Append(&onTarget);
  list.Append(&o);
  list.Append(&n);
  list.Append(&mine);
  EXPECT_FALSE(onTarget.Evaluate(&context));  // no target
  ped.target = &other;
  struct Case {
    int32_t mineFlag, targetFlag;
    bool expected;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, true}, {1, 1, false}};
  // The expected answer is the opposite of mineFlag in all four rows, and the target's flag does
  // not change it: with the NOT right after the OR, the negated second group decides. With flags 0
  // and 1 the first group says yes, the second says no, and the list passes.
  for (const Case& c : cases) {
    ped.facts.PedFlags[5] = c.mineFlag;
    other.facts.PedFlags[5] = c.targetFlag;
    EXPECT_EQ(onTarget.Evaluate(&context), c.targetFlag != 0);
    EXPECT_EQ(list.Evaluate(&context), c.expected) << c.mineFlag << c.targetFlag;
  }
  ConditionGroupCondition empty;
  // A group with no list behind it passes, as an empty list does.
  EXPECT_TRUE(empty.Evaluate(&context));
  EXPECT_EQ(empty.GetConditionCount(), 0);
  // The group has one member, so index 1 is past its end and gives null instead of reading beyond
  // the list.
  EXPECT_EQ(mine.GetCondition(1), nullptr);
}

// A list made only of flag tests reads the flags itself: it must answer as
// its members do one by one, holes passing, indexes read at each test.
TEST_F(PedConditionTest, FlagOnlyListsAnswerAsTheirMembers) {
  struct Case {
    const char* name;
    std::vector<int32_t> indexes;  // -100: a hole
    bool withPed;
  } cases[] = {
      {"all set", {1, 2, 3}, true},     {"last clear", {1, 2, 4}, true},
      {"first clear", {4, 1, 2}, true}, {"hole passes", {1, -100, 3}, true},
      {"past the end", {1, 144}, true}, {"negative", {-1, 1}, true},
      {"last flag", {143, 1}, true},    {"no ped", {1, 2}, false},
      {"one member", {3}, true},        {"holes and a clear flag", {-100, 4}, true},
  };
  // Flags 1, 2, 3 and 143 are set and 4 is clear. 143 is the last valid index, so 144 and -1 test
  // both sides of the table.
  ped.facts.PedFlags[1] = ped.facts.PedFlags[2] = ped.facts.PedFlags[3] = 1;
  ped.facts.PedFlags[143] = 1;
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ConditionPedFlags>> owned;
    ConditionList list;
    bool expected = true;
    context.Ped = c.withPed ? &ped : nullptr;
    for (int32_t i : c.indexes) {
      // A hole adds nothing to the expected answer, which is how "hole passes" comes out true with
      // flags 1 and 3 set.
      if (i == -100) {
        list.Append(nullptr);
        continue;
      }
      owned.emplace_back(new ConditionPedFlags);
      owned.back()->Image().Set<int32_t>(4, i);
      list.Append(owned.back().get());
      // The expected answer comes from the members' own Evaluate, not from a constant, so the
      // list's flag walk is checked against the one-by-one path. Without a ped each member says
      // no.
      expected = expected && owned.back()->Evaluate(&context);
    }
    EXPECT_EQ(list.Evaluate(&context), expected) << c.name;
    // The index is read when the list runs, not when it was built.
    if (!owned.empty()) {
      // Flag 4 is clear, so pointing the first member at it must make any of these lists fail. An
      // index copied when the list was built would still give the old answer.
      owned.front()->Image().Set<int32_t>(4, 4);
      EXPECT_FALSE(list.Evaluate(&context)) << c.name << " after the index changed";
    }
  }
  context.Ped = &ped;
}

TEST_F(PedConditionTest, ActionRequestModes) {
  // The pointer is taken once and written through for each row. The first parameter word, 2, makes
  // the condition look at this same slot.
  ActionRequestSlot* s = ped.requests.GetActionRequest(2);
  // The parameters are stored as slot, press, threshold, op and mode. In mode 1 the row with 0.1
  // and 0.3 sums to 0.4 and passes op 5 (at least) against 0.3. The next row has 0.4 as well but
  // fails, because its previous time is 0.
  struct Case {
    uint8_t flags;
    float value, previous;
    int32_t press, op, mode;
    float threshold;
    bool expected;
  } cases[] = {
      {1, 0.0f, 0.0f, 1, 5, 0, 0.0f, true},   // pressed this update
      {2, 0.0f, 0.0f, 1, 5, 0, 0.0f, false},  // held only
      {2, 0.0f, 0.0f, 2, 5, 0, 0.0f, true},   // pressed or held
      {0, 0.5f, 0.0f, 3, 5, 0, 0.2f, true},   // idle and old enough
      {0, 0.1f, 0.0f, 3, 5, 0, 0.2f, false},  // idle but too recent
      {0, 0.1f, 0.3f, 1, 5, 1, 0.3f, true},   // value + previous, previous > 0
      {0, 0.4f, 0.0f, 1, 5, 1, 0.3f, false},  // previous is 0
      {1, 0.0f, 0.0f, 1, 5, 2, 0.0f, false},  // mode 2 never passes
  };
  for (const Case& c : cases) {
    // All three fields are written for each row, so no row depends on the one before it.
    s->flags = c.flags;
    s->value = c.value;
    s->previous = c.previous;
    EXPECT_EQ(Eval<ConditionActionIntentionActionRequest>(
                  Bytes({2, static_cast<uint32_t>(c.press), F(c.threshold),
                         static_cast<uint32_t>(c.op), static_cast<uint32_t>(c.mode)})),
              c.expected)
        << int(c.flags) << " " << c.press << " " << c.mode;
  }
  // The button form: mode 2 passes as soon as the largest float passes.
  {
    // Button 1 maps to slot 2, the slot filled by the table above. It still holds the last row's
    // state, with flags 1, and the checks below work on that.
    struct MappedButtons : PedProvider {
      bool ButtonSlot(int32_t button, int32_t* slot) override {
        *slot = button + 1;
        return true;
      }
    } mapped;
    ScopedService<PedService> map{&mapped};
    // FLT_MAX is at least 5, so op 5 passes here, while op 2 (less) on the next line fails with
    // the same values.
    EXPECT_TRUE(Eval<ConditionActionRequestButton>(Bytes({1, 1, F(5.0f), 5, 2})));
    EXPECT_FALSE(Eval<ConditionActionRequestButton>(Bytes({1, 1, F(5.0f), 2, 2})));
    // Button 20 goes to slot 21, which fails even with a threshold of 0.
    EXPECT_FALSE(Eval<ConditionActionRequestButton>(Bytes({20, 1, F(0.0f), 5, 2})));
  }
  EXPECT_FALSE(Eval<ConditionActionIntentionActionRequest>(Bytes({47, 1, 0, 5, 0})));
  // The second argument picks how much is summed: 3 gives the largest float and -1 gives nothing.
  // This is the value behind mode 2 of the button form.
  EXPECT_EQ(ActionRequestSlot::SumTimes(*s, 3), FLT_MAX);
  EXPECT_EQ(ActionRequestSlot::SumTimes(*s, -1), 0.0f);
}

TEST_F(PedConditionTest, SetPedFlagsWritesWhenReachedEvenIfTheNodeIsNotChosen) {
  ConditionFalse f;
  ConditionSetPedFlags set;  // heap defaults: value 1, flag 0
  // The value byte is at offset 4 and the flag index at offset 8, so only the index has to change
  // from the defaults.
  set.Image().Set<int32_t>(8, 42);
  ConditionList list;
  list.Append(&set);
  list.Append(&f);
  // The setter passes and has already written when the next condition says no. The write is not
  // undone, so a condition of this kind has an effect even in a list that fails.
  EXPECT_FALSE(list.Evaluate(&context));
  EXPECT_EQ(ped.facts.PedFlags[42], 1);
  // Not reached after an earlier false: no write.
  ConditionList blocked;
  ConditionSetPedFlags clear;
  // This one would write 0. Flag 42 staying at 1 is the proof that the list stopped before
  // reaching it.
  clear.Image().Set<uint8_t>(4, 0);
  clear.Image().Set<int32_t>(8, 42);
  blocked.Append(&f);
  blocked.Append(&clear);
  EXPECT_FALSE(blocked.Evaluate(&context));
  EXPECT_EQ(ped.facts.PedFlags[42], 1);
  // The index is one past the last flag, 143, so the condition fails.
  EXPECT_FALSE(Eval<ConditionSetPedFlags>(Bytes({1, 144})));
}

TEST_F(PedConditionTest, StateConditionsOnATableOfCases) {
  ped.facts.CurrentHealth = 40.0f;
  ped.facts.MaxHealth = 80.0f;
  ped.facts.SpecialMeter = 150.0f;
  ped.facts.SpecialLevel = 2;
  ped.facts.SprintEnergy = 120.0f;
  ped.facts.FightingSystem = 1;
  ped.facts.PedFlags[19] = 1;
  ped.requests.IntentionSpeed = 2.0f;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. They reach the
    // fixture through a base pointer, which a derived test class may use only for public members,
    // so Eval has to be public.
    bool (*run)(PedConditionTest*);
    bool expected;
  } cases[] = {
      {"health <= 40",
       [](PedConditionTest* t) {
         // The threshold comes first and the operator second. 40 is not above 40, so code 4 (at
         // most) passes and code 3 (greater) in the next row fails.
         return t->Eval<ConditionHealth>(Bytes({F(40.0f), 4}));
       },
       true},
      {"health > 40",
       [](PedConditionTest* t) {
         return t->Eval<ConditionHealth>(Bytes({F(40.0f), 3}));
       },
       false},
      {"half health",
       [](PedConditionTest* t) {
         // 40 of 80 is 0.5, compared with code 0, so the ratio has to match within the tolerance.
         return t->Eval<ConditionPercentageHealth>(Bytes({F(0.5f), 0}));
       },
       true},
      {"special < 200",
       [](PedConditionTest* t) {
         return t->Eval<ConditionSpecial>(Bytes({F(200.0f), 2}));
       },
       true},
      {"special % below six levels",
       [](PedConditionTest* t) {
         // The meter holds 150, yet the percentage is expected to be 0, because the level is 2 and
         // not 6.
         return t->Eval<ConditionPercentageSpecial>(Bytes({F(0.0f), 0}));
       },
       true},
      {"special points >= 2",
       [](PedConditionTest* t) {
         // Both parameters are integers here, so the 2 is passed without F().
         return t->Eval<ConditionSpecialPoints>(Bytes({2, 5}));
       },
       true},
      {"sprint <= 100",
       [](PedConditionTest* t) {
         // 120 is above 100, so "at most" fails.
         return t->Eval<ConditionSprint>(Bytes({F(100.0f), 4}));
       },
       false},
      {"boxing",
       [](PedConditionTest* t) { return t->Eval<ConditionPedFightingSystem>(Bytes({1})); }, true},
      {"normal",
       [](PedConditionTest* t) { return t->Eval<ConditionPedFightingSystem>(Bytes({0})); }, false},
      {"ignore attacks", [](PedConditionTest* t) { return t->Eval<ConditionIgnoreAttacks>({}); },
       true},
      {"flag 19", [](PedConditionTest* t) { return t->Eval<ConditionPedFlags>(Bytes({19})); },
       true},
      {"flag 143", [](PedConditionTest* t) { return t->Eval<ConditionPedFlags>(Bytes({143})); },
       false},
      {"flag 200", [](PedConditionTest* t) { return t->Eval<ConditionPedFlags>(Bytes({200})); },
       false},
      {"speed >= 1.5",
       [](PedConditionTest* t) {
         return t->Eval<ConditionMotionIntentionSpeed>(Bytes({F(1.5f), 5}));
       },
       true},
      {"no motion track",
       [](PedConditionTest* t) {
         // A ped without a motion track fails although the comparison is 0 with code 5, which a
         // phase of 0 would pass.
         return t->Eval<ConditionMotionCycle>(Bytes({0, 5}));
       },
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(this), c.expected) << c.what;
  ped.facts.SpecialMeter = 100.0f;
  // At level 6 the same condition no longer reads 0: a meter of 100 now gives 1.0.
  ped.facts.SpecialLevel = 6;
  EXPECT_TRUE(Eval<ConditionPercentageSpecial>(Bytes({F(1.0f), 0})));
  // Without a ped every condition is false.
  context.Ped = nullptr;
  // A health of 40 would pass "at most 1000", so the no can only come from the missing ped.
  EXPECT_FALSE(Eval<ConditionHealth>(Bytes({F(1000.0f), 4})));
}

TEST_F(PedConditionTest, DamagePassesOncePerBatchAndHealingDoesNotMoveTheMark) {
  ConditionDamage damage;  // threshold 0
  // The drop to 90 passes and moves the mark to 90. Staying at 90 and healing to 95 do nothing.
  // The fall to 91 is still above the mark and fails, where a mark raised to 95 would have let it
  // pass. 89 is below 90, so it passes and becomes the new mark.
  const float healths[] = {100.0f, 90.0f, 90.0f, 95.0f, 91.0f, 89.0f};
  const bool expected[] = {false, true, false, false, false, true};
  for (size_t i = 0; i < std::size(healths); ++i) {
    ped.facts.CurrentHealth = healths[i];
    EXPECT_EQ(damage.Evaluate(&context), expected[i]) << i;
  }
  EXPECT_EQ(ped.facts.DamageMark, 89.0f);
}

TEST_F(PedConditionTest, ControllerFollowsThePlayerControlFlag) {
  SetInterimControllerPed(0, &ped);
  SetInterimControllerPed(1, &other);
  // The first byte is the controller and the second inverts the test: the ped holds controller 0,
  // so asking for controller 1 passes only in the inverted form.
  EXPECT_TRUE(Eval<ConditionController>({0, 0}));
  EXPECT_FALSE(Eval<ConditionController>({1, 0}));
  EXPECT_TRUE(Eval<ConditionController>({1, 1}));
  // With player control off both forms fail, so the inverted form is not a plain negation of the
  // other.
  SetInterimPlayerControl(false);
  EXPECT_FALSE(Eval<ConditionController>({0, 0}));
  EXPECT_FALSE(Eval<ConditionController>({0, 1}));
}

TEST_F(PedConditionTest, HitsAndWalls) {
  ped.actionState.Attacker = other.AsEntity();
  // Bits 1 and 3 are set. The parameter at offset 4 of the list is a bit number, not a mask: 1
  // finds 0x02, while 2 looks for 0x04 and fails.
  ped.actionState.HitFlags = 0x02 | 0x08;
  ped.actionState.HitTime = 0.0f;
  EXPECT_TRUE(Eval<ConditionHitFlag>({1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_FALSE(Eval<ConditionHitFlag>({1, 0, 0, 0, 2, 0, 0, 0}));
  // With the first byte set the hit must be from this update, at time 0. With it clear, the same
  // older hit still passes two lines below.
  ped.actionState.HitTime = 0.1f;  // a later update
  EXPECT_FALSE(Eval<ConditionHitFlag>({1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(Eval<ConditionHitFlag>({0, 0, 0, 0, 1, 0, 0, 0}));
  ped.facts.GrappleTarget = other.AsEntity();
  // The second byte rules out a hit whose attacker is the ped being grappled.
  EXPECT_FALSE(Eval<ConditionHitFlag>({0, 1, 0, 0, 1, 0, 0, 0}));

  // Hit by a ped on foot; the on-foot test fails when the attacker rides.
  EXPECT_TRUE(Eval<ConditionHitByPed>({1, 0, 1}));
  EXPECT_FALSE(Eval<ConditionHitByPed>({0, 1, 1}));
  other.facts.InVehicle = true;
  EXPECT_FALSE(Eval<ConditionHitByPed>({1, 0, 1}));
  // The third byte turns the on-foot test on. With it clear, an attacker in a vehicle counts as
  // well.
  EXPECT_TRUE(Eval<ConditionHitByPed>({1, 0, 0}));
  ped.actionState.Attacker = nullptr;
  EXPECT_FALSE(Eval<ConditionHitByPed>({0, 0, 1}));

  // Facing the wall (heading 0 faces +y; the wall's normal points back at -y).
  ped.facts.WallHitActive = true;
  ped.facts.WallHitNormal = CVector(0.0f, -1.0f, 0.0f);
  // A heading of 0.3 radians is about 17 degrees off the straight line to the wall and still
  // counts as facing it. Direction 1 accepts that and so does 3, while 2 and 0 do not.
  ped.facts.Heading = 0.3f;
  EXPECT_TRUE(Eval<ConditionWallHitDirection>(Bytes({1})));
  EXPECT_FALSE(Eval<ConditionWallHitDirection>(Bytes({2})));
  EXPECT_TRUE(Eval<ConditionWallHitDirection>(Bytes({3})));
  EXPECT_FALSE(Eval<ConditionWallHitDirection>(Bytes({0})));
  // The normal keeps its old value, so the active flag has to be checked before it is used.
  ped.facts.WallHitActive = false;
  EXPECT_FALSE(Eval<ConditionWallHitDirection>(Bytes({1})));
}

TEST_F(PedConditionTest, MotionIntentionWithinTheHalfAngle) {
  // The forward vector is neither unit length nor level, so the angle must not depend on its
  // length or on its z part. The intention points along +y as well, which makes the angle 0
  // against a limit of about 45 degrees.
  ped.facts.Forward = CVector(0.0f, 2.0f, 0.5f);
  ped.requests.IntentionDirection[1] = 1.0f;
  EXPECT_TRUE(Eval<ConditionMotionIntentionDirection>(Bytes({F(0.0f), F(0.785f)})));
  // Offset a quarter turn: the desired direction is now 90 degrees off.
  EXPECT_FALSE(Eval<ConditionMotionIntentionDirection>(Bytes({F(1.5708f), F(0.785f)})));
  EXPECT_NEAR(MotionCyclePhase(0.5f, 1.0f, 0.0f, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(MotionCyclePhase(0.25f, 1.0f, 0.0f, 0.5f), 0.25f, 1e-6f);
  // 1.5 gives 0 and not 0.5, so a time past the end does not wrap round into the next cycle here.
  EXPECT_EQ(MotionCyclePhase(1.5f, 1.0f, 0.0f, 0.5f), 0.0f);
}

TEST_F(PedConditionTest, NodeRequestMatchesTheEvaluatedNode) {
  ActionNodeBank node;
  node.SetName(ComputeNameHash("Kick"));
  // The request is compared with the node being evaluated at the moment, so the condition needs
  // this pointer as well as the ped's request. Both names are stored as hashes of the same text.
  context.EvaluatedNode = &node;
  ped.requests.SetRequestedNodeName(ComputeNameHash("Kick"));
  EXPECT_TRUE(Eval<ConditionIntentionActionNodeRequest>({}));
  // One ageing step is enough to drop the request, so it has to be asked about in the update in
  // which it was made.
  ped.requests.AgeActionRequests(0.03f);
  EXPECT_FALSE(Eval<ConditionIntentionActionNodeRequest>({}));
}

namespace {
// Children built from a text each: digits and X (144) are flag indexes, h a
// hole, T and F fixed answers, N and O markers, e an empty list, b a bank
// holding one leaf that asks for flag 1; an empty text has no list.
struct BankCase {
  const char* name;
  std::vector<const char*> children;
  bool withPed;
  int chosen;  // child index, 10 + i for the leaf inside child i, -1 none
};

// Owns the nodes and conditions it builds and hands out plain pointers, because banks and lists do
// not take ownership in these tests. It therefore has to outlive the bank that uses them.
class BankBuilder {
 public:
  ActionNode* Child(const char* text) {
    if (std::strcmp(text, "b") == 0) {
      auto* inner = Keep(std::make_unique<ActionNodeBank>());
      // Flag 1 is set in the tests, so the inner leaf is chosen. As child 1 of the outer bank it
      // is written as 11 in the table.
      inner->AddChild(Leaf("1"));
      return inner;
    }
    return Leaf(text);
  }
  ActionNodePlayableLeafImplementation* Leaf(const char* text) {
    auto* leaf = Keep(std::make_unique<ActionNodePlayableLeafImplementation>());
    // An empty text skips this, so the leaf has no list at all. 'e' gets a list but adds nothing
    // to it, which keeps the two cases apart.
    if (*text) leaf->ReserveConditions(1);
    for (const char* p = text; *p; ++p) {
      // 'h' matches none of the branches below, so the null itself is appended as the hole.
      Condition* c = nullptr;
      if (*p >= '0' && *p <= '9')
        c = Flag(*p - '0');
      else if (*p == 'X')
        c = Flag(144);
      else if (*p == 'T' || *p == 'F')
        c = Keep(std::make_unique<Fixed>(*p == 'T'));
      else if (*p == 'N')
        c = Keep(std::make_unique<ConditionNOT>());
      else if (*p == 'O')
        c = Keep(std::make_unique<ConditionOR>());
      if (*p != 'e') leaf->GetConditions()->Append(c);
    }
    return leaf;
  }
  ConditionPedFlags* Flag(int32_t index) {
    auto* c = Keep(std::make_unique<ConditionPedFlags>());
    c->Image().Set<int32_t>(4, index);
    return c;
  }
  template <class T>
  T* Keep(std::unique_ptr<T> p) {
    // The raw pointer must be read before the move, which leaves p empty.
    T* raw = p.get();
    // The container is chosen by type at compile time, since nodes and conditions share no base
    // used here.
    if constexpr (std::is_base_of_v<ActionNode, T>)
      nodes_.emplace_back(std::move(p));
    else
      conditions_.emplace_back(std::move(p));
    return raw;
  }

 private:
  // Declared before nodes_, so it is destroyed after it: the conditions still exist while the
  // leaves that point at them go away.
  std::vector<std::unique_ptr<Condition>> conditions_;
  std::vector<std::unique_ptr<ActionNode>> nodes_;
};

// What a bank chooses when each child is asked in turn.
ActionNode* AskInTurn(ActionNodeBank& bank, ActionContext* context) {
  // The first child that yields a node wins, and the children after it are not asked, so their
  // order is their priority.
  for (int i = 0; i < bank.GetChildCount(); ++i)
    if (ActionNode* chosen = bank.GetChild(i)->SelectPlayable(context)) return chosen;
  return nullptr;
}
}  // namespace

// A bank reads its children's flag lists in one loop: it must choose the
// child, and leave the evaluated node, that asking each child in turn does.
TEST_F(PedConditionTest, BanksChooseAsTheirChildrenAskedInTurn) {
  const BankCase cases[] = {
      {"flags, last passes", {"124", "134", "123"}, true, 2},
      {"no list is chosen at once", {"4", "", "1"}, true, 1},
      {"empty list passes", {"4", "e", "1"}, true, 1},
      {"holes only pass", {"4", "hh"}, true, 1},
      {"hole among flags", {"4h", "1h2"}, true, 1},
      {"past the table", {"1X", "1"}, true, 1},
      {"ordinary conditions between", {"T4", "F", "1T"}, true, 2},
      {"markers", {"N1", "N4"}, true, 1},
      {"a bank inside", {"4", "b"}, true, 11},
      {"one member", {"4", "3"}, true, 1},
      {"none passes", {"4", "5X", "F"}, true, -1},
      {"no ped", {"1", "", "4"}, false, 1},
      {"no ped, flags only", {"1", "2"}, false, -1},
  };
  // Flags 4 and 5 stay clear. In the first row "124" and "134" both fail on 4, so child 2 is
  // chosen. In the markers row "N1" negates a set flag and fails, and "N4" negates a clear one and
  // passes.
  ped.facts.PedFlags[1] = ped.facts.PedFlags[2] = ped.facts.PedFlags[3] = 1;
  for (const BankCase& c : cases) {
    // Built before the bank, so the children outlive the bank that holds them.
    BankBuilder b;
    ActionNodeBank bank;
    for (const char* text : c.children) bank.AddChild(b.Child(text));
    context.Ped = c.withPed ? &ped : nullptr;
    // 11 means child 1 of the outer bank and then its only leaf. Values below 10 are the outer
    // children themselves.
    ActionNode* want = c.chosen < 0    ? nullptr
                       : c.chosen < 10 ? bank.GetChild(c.chosen)
                                       : bank.GetChild(c.chosen - 10)->GetChild(0);
    context.EvaluatedNode = nullptr;
    // The reference walk runs first and must agree with the table, so the rounds below are
    // compared with a result that is already known to be right.
    ASSERT_EQ(AskInTurn(bank, &context), want) << c.name;
    ActionNode* evaluated = context.EvaluatedNode;
    // The second round asks a bank that has already chosen once, so whatever it kept from the
    // first must give the same answer.
    for (int round = 0; round < 2; ++round) {
      // Without this reset a stale pointer from the reference walk would pass the check even if
      // the bank had not set the node.
      context.EvaluatedNode = nullptr;
      EXPECT_EQ(bank.SelectPlayable(&context), want) << c.name << " round " << round;
      EXPECT_EQ(context.EvaluatedNode, evaluated) << c.name << " round " << round;
    }
  }
  context.Ped = &ped;
}

// What the bank keeps from its children must follow every change to them.
TEST_F(PedConditionTest, BankChoiceFollowsChangesToItsChildren) {
  ped.facts.PedFlags[1] = ped.facts.PedFlags[2] = 1;
  BankBuilder b;
  ActionNodeBank bank;
  auto* first = b.Leaf("4");
  auto* second = b.Leaf("1");
  bank.AddChild(first);
  bank.AddChild(second);
  // Flag 4 is clear, so the first leaf fails, and flag 1 lets the second one through.
  EXPECT_EQ(bank.SelectPlayable(&context), second);
  // An index written in place is read at the next choice.
  first->GetCondition(0)->Image().Set<int32_t>(4, 2);
  // The first leaf now asks for flag 2, which is set, and it stands before the second.
  EXPECT_EQ(bank.SelectPlayable(&context), first);
  // A condition added to a child.
  first->AddCondition(b.Flag(5));
  // The first list now asks for 2 and 5. Flag 5 is clear, so the choice falls to the second leaf
  // again.
  EXPECT_EQ(bank.SelectPlayable(&context), second);
  // A child's list emptied, then given an ordinary condition.
  first->GetConditions()->Clear();
  EXPECT_EQ(bank.SelectPlayable(&context), first);
  // The list was empty and passed. A condition that is not a flag test brings the ordinary
  // evaluation back for this child.
  first->AddCondition(b.Keep(std::make_unique<Fixed>(false)));
  EXPECT_EQ(bank.SelectPlayable(&context), second);
  // Children removed and added.
  bank.RemoveChild(second);
  // The first leaf is still a child and still says no, so nothing is left to choose.
  EXPECT_EQ(bank.SelectPlayable(&context), nullptr);
  auto* third = b.Leaf("");
  bank.AddChild(third);
  EXPECT_EQ(bank.SelectPlayable(&context), third);
  // The ped's flags change between choices.
  auto* fourth = b.Leaf("12");
  // The third leaf has no list and would be chosen before the fourth, so it has to go first.
  bank.RemoveChild(third);
  bank.AddChild(fourth);
  EXPECT_EQ(bank.SelectPlayable(&context), fourth);
  ped.facts.PedFlags[2] = 0;
  // No child or condition has changed since the last choice, only the ped's flag 2, so an answer
  // must not be kept from one choice to the next.
  EXPECT_EQ(bank.SelectPlayable(&context), nullptr);
}

// Node look-up by path and by name, selection, and the path tokenizer.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <string>

#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/path_tokenizer.h"
#include "tests/acttree/act_test_support.h"

namespace {
// Builds trees with ActTreeWriter, loads them, and compares the node pointers that look-ups return
// with pointers reached by child index. The fixture loads its two trees afresh before each of its
// tests, so a test may add, unload or search trees without upsetting the next. Expected keys are
// hashed from the name on the spot instead of being written out as numbers. The tests of the
// well-known names, the tokenizer and the multi-parent reference need no tree and stand outside
// the fixture.
HashID Key(const char* name) { return ComputeNameHash(name); }

class ActionNodeTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    ActTreeWriter w;
    const int no = w.AddCondition("False");
    // The order of the Add calls fixes the indices used throughout: 0 Default_KEY, 1 Hidden, 2
    // ActionNode, 3 Empty, 4 Door. Inside Default_KEY, Locomotion is 0 and Idle is 1. A child
    // inserted earlier would shift the expectations of several tests.
    w.SetRoot(ActNodeSpec::Bank("Player")
                  .Add(ActNodeSpec::Bank("Default_KEY")
                           .Add(ActNodeSpec::Playable("Locomotion").Add(ActNodeSpec::Leaf("Walk")))
                           .Add(ActNodeSpec::Leaf("Idle")))
                  .Add(ActNodeSpec::Bank("Hidden").When(no).Add(ActNodeSpec::Leaf("Behind")))
                  .Add(ActNodeSpec::Bank("ActionNode"))
                  .Add(ActNodeSpec::Bank("Empty"))
                  .Add(ActNodeSpec::Leaf("Door")));
    player_ = Load(w.Build());
    ActTreeWriter w2;
    // This second Door gives a plain name search two candidates. The path table expects the one in
    // Player, whose tree was loaded first.
    w2.SetRoot(ActNodeSpec::Bank("Props").Add(ActNodeSpec::Leaf("Door")));
    props_ = Load(w2.Build());
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use both
    // pointers unchecked.
    ASSERT_NE(player_, nullptr);
    ASSERT_NE(props_, nullptr);
  }
  ActionNode* player_ = nullptr;
  ActionNode* props_ = nullptr;
};
}  // namespace

TEST_F(ActionNodeTest, FindActionNodeByPath) {
  // The expected nodes are taken by index, so they do not depend on the look-up being tested.
  ActionNode* defaults = player_->GetChild(0);
  ActionNode* idle = defaults->GetChild(1);
  ActionNode* walk = defaults->GetChild(0)->GetChild(0);
  // A leading separator starts at the global bank and the first name after it is not compared,
  // which is why "/Anything/Player" still finds Player. Without one, a null start means a search
  // by name through the trees, while dots need a real start node. Slashes of either kind, repeated
  // or trailing, count as one separator, and letter case is ignored.
  struct Case {
    const char* path;
    ActionNode* start;
    ActionNode* expected;
  } cases[] = {
      {"/", nullptr, gGlobalBank},
      {"\\//", nullptr, gGlobalBank},
      {"/Global", nullptr, gGlobalBank},
      {"/Global/Player", nullptr, player_},
      {"/Anything/Player", nullptr, player_},
      {"\\Global\\player\\DEFAULT_key\\idle", nullptr, idle},
      {"/Global/Player/Default_KEY/Locomotion/Walk", nullptr, walk},
      {"/Global/Player/Nope/Idle", nullptr, nullptr},
      {"Door", nullptr, player_->GetChild(4)},
      {"Walk", nullptr, walk},
      {"ActionNode", nullptr, nullptr},
      {"Behind", nullptr, player_->GetChild(1)->GetChild(0)},
      {"..", idle, defaults},
      {"./Idle", defaults, idle},
      {"../../Door", idle, player_->GetChild(4)},
      {".", nullptr, nullptr},
      {"./Idle", nullptr, nullptr},
      {"/Global/Props/Door", nullptr, props_->GetChild(0)},
      {"/Global/Player/Default_KEY/", nullptr, defaults},
      {"//Global//Player\\\\Door//", nullptr, player_->GetChild(4)},
      {"../", idle, defaults},
      {"..\\..\\", walk, defaults},
      {"..Door", idle, nullptr},
      {"/Global/Player/Door.", nullptr, nullptr},
  };
  // Each row goes through both the direct look-up and the kept path, which have to agree.
  for (const Case& c : cases) {
    EXPECT_EQ(FindActionNode(c.path, c.start), c.expected) << c.path;
    EXPECT_EQ(ActionNodePath(c.path).Find(c.start), c.expected) << c.path;
  }
  // A token longer than any name is read as its first 255 characters.
  const std::string longName = "/Global/Player/" + std::string(300, 'D');
  EXPECT_EQ(FindActionNode(longName.c_str(), nullptr), nullptr);
  EXPECT_EQ(ActionNodePath(longName.c_str()).Find(nullptr), nullptr);
  // More tokens than a kept path holds: the plain look-up answers.
  std::string deep = "/Global/Player/Default_KEY/Idle";
  // Each round climbs to Default_KEY and comes back to Idle, so the path ends where it began. It
  // grows from 4 tokens to 24.
  for (int i = 0; i < 10; ++i) deep += "/../Idle";
  EXPECT_EQ(FindActionNode(deep.c_str(), nullptr), idle);
  EXPECT_EQ(ActionNodePath(deep.c_str()).Find(nullptr), idle);
  EXPECT_EQ(ActionNodePath(nullptr).Find(idle), nullptr);
}

TEST_F(ActionNodeTest, AKeptPathFindsTheTreesAsTheyStandAtTheCall) {
  // Both paths are made before their tree exists, so a result settled in the constructor would
  // stay null after the load below.
  const ActionNodePath late("/Global/Late/Leaf");
  const ActionNodePath byName("Leaf");
  EXPECT_EQ(late.Find(nullptr), nullptr);
  EXPECT_EQ(byName.Find(nullptr), nullptr);
  ActTreeWriter w;
  w.SetRoot(ActNodeSpec::Bank("Late").Add(ActNodeSpec::Leaf("Leaf")));
  ActionNode* tree = Load(w.Build());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(late.Find(nullptr), tree->GetChild(0));
  EXPECT_EQ(byName.Find(nullptr), tree->GetChild(0));
  // The node found a moment ago leaves with its tree. A kept path that remembered the pointer
  // would now hand out a stale one.
  UnloadActionTree("/Global/Late");
  EXPECT_EQ(late.Find(nullptr), nullptr);
  EXPECT_EQ(byName.Find(nullptr), nullptr);
}

TEST_F(ActionNodeTest, FindByKeyPathAndTopTreeKeys) {
  // The parent and current directory keys used below are globals, so they are set up before the
  // first key path is built.
  InitialisePathKeys();
  const HashID keys[] = {Key("Global"), Key("Player"), Key("Default_KEY"), Key("Idle")};
  ActionNode* idle = player_->GetChild(0)->GetChild(1);
  EXPECT_EQ(FindNodeByHashIDPath(HashIDPath(4, keys), nullptr), idle);
  // Idle's parent is Default_KEY. The parent key climbs from there to Player, and Door is then
  // looked for among Player's children.
  EXPECT_EQ(FindNodeByHashIDPath(HashIDPath{gParentDirKey, Key("Door")}, idle->GetParent(-1)),
            player_->GetChild(4));
  EXPECT_EQ(FindNodeByHashIDPath(HashIDPath{gCurrentDirKey, Key("Idle")}, player_->GetChild(0)),
            idle);
  EXPECT_EQ(FindNodeByHashIDPath(HashIDPath(), nullptr), nullptr);
  // The result is the key of the tree directly beneath the global bank. The global bank has no
  // such tree above it and answers -1.
  EXPECT_EQ(GetTopTreeKey(idle), static_cast<int>(Key("Player")));
  EXPECT_EQ(GetTopTreeKey(gGlobalBank), -1);
  EXPECT_TRUE(idle->HasAncestor(player_, -1));
  // The lower-case spelling matches the node written as Default_KEY, because the name hash ignores
  // case.
  const HashID defaults = Key("default_key");
  EXPECT_TRUE(idle->HasAncestorNamed(&defaults, -1));
  EXPECT_EQ(FindFirstPlayable(player_), player_->GetChild(0)->GetChild(0));
}

TEST_F(ActionNodeTest, SelectionFollowsConditionsAndTakesPlayablesWhole) {
  ActionContext context;
  ActionNode* loco = player_->GetChild(0)->GetChild(0);
  EXPECT_EQ(player_->SelectPlayable(&context), loco);                  // never its child "Walk"
  EXPECT_EQ(player_->GetChild(1)->SelectPlayable(&context), nullptr);  // hidden by its condition
  // The bank whose condition failed is still recorded as evaluated, although the selection gave
  // null.
  EXPECT_EQ(context.EvaluatedNode, player_->GetChild(1));
  EXPECT_EQ(player_->GetChild(3)->SelectPlayable(&context), nullptr);  // empty bank
}

TEST_F(ActionNodeTest, ChildListsGrowThroughTheirSeries) {
  ActionNodeBank bank;
  ActionNodeBank kids[40];
  NodeList list;
  // These are the capacities the list must pass through, in this order.
  const uint32_t series[] = {3, 6, 12, 30, 70, 125, 200, 400};
  size_t step = 0;
  for (int i = 0; i < 40; ++i) {
    bank.AddChild(&kids[i]);
    EXPECT_EQ(kids[i].GetParent(-1), &bank);
  }
  for (int i = 0; i < 401; ++i) {
    // Only forty nodes exist, so the index wraps and the same pointers are appended again. The
    // list accepts duplicates.
    list.Append(&kids[i % 40]);
    // The step moves by one at most for each append, and the check below then wants exactly the
    // next capacity. A growth that skips a value therefore fails.
    if (i >= 1 && list.RestCapacity() != series[step]) ++step;
    if (i >= 1) {
      EXPECT_EQ(list.RestCapacity(), series[step]) << i;
    }
  }
  // Removal closes the gap and keeps the order: kids[1] moves to index 0 and kids[39] to index 38.
  // A second removal of the same node answers false and leaves the count at 39.
  EXPECT_TRUE(bank.RemoveChild(&kids[0]));
  EXPECT_EQ(bank.GetChild(0), &kids[1]);
  EXPECT_EQ(bank.GetChild(38), &kids[39]);
  EXPECT_FALSE(bank.RemoveChild(&kids[0]));
  EXPECT_EQ(bank.GetChildCount(), 39);
}

namespace {
// A condition that carries a weight (or not) and keeps the threshold it is given.
class WeightCondition : public Condition {
 public:
  WeightCondition(float weight, bool weighted)
      : Condition(new uint8_t[4](), 4, true), weight_(weight), weighted_(weighted) {}
  bool Evaluate(ActionContext*) override { return true; }
  // The output is written only when the answer is true, so a caller may not read it after false.
  bool GetRandomWeight(float* w) const override {
    if (weighted_) *w = weight_;
    return weighted_;
  }
  // The result is the upper end of this child's share of the total. A total of zero leaves the
  // running value as it is, which avoids the division.
  float SetThreshold(float running, float total) override {
    threshold = total > 0.0f ? weight_ / total + running : running;
    return threshold;
  }
  // No share computed in these tests is negative, so -1 marks a condition whose threshold was not
  // set.
  float threshold = -1.0f;

 private:
  float weight_;
  bool weighted_;
};
}  // namespace

// A child's weighted-random condition counts wherever it stands in its list.
TEST_F(ActionNodeTest, PrepareWeightsTakesTheFirstWeightedConditionOfEachChild) {
  ActionNodeBank bank;
  ActionNodePlayableLeafImplementation first, second, none;
  WeightCondition plain(9.0f, false), weighted(1.0f, true), later(5.0f, true), only(3.0f, true);
  first.AddCondition(&plain);
  first.AddCondition(&weighted);
  first.AddCondition(&later);  // not the first weighted one: left alone
  second.AddCondition(&only);
  bank.AddChild(&first);
  bank.AddChild(&none);
  bank.AddChild(&second);
  // The total is 1 + 3 = 4. The first child gets 1/4 + 0 = 0.25 and the last 3/4 + 0.25 = 1.0. Had
  // the unweighted 9 or the later 5 been counted, both shares would differ. The child without
  // conditions in between adds nothing.
  bank.PrepareWeights();
  EXPECT_FLOAT_EQ(weighted.threshold, 0.25f);
  EXPECT_FLOAT_EQ(only.threshold, 1.0f);
  EXPECT_FLOAT_EQ(later.threshold, -1.0f);
  EXPECT_FLOAT_EQ(plain.threshold, -1.0f);
}

TEST_F(ActionNodeTest, UnboundReferencesAnswerNeutrally) {
  ActionNodeFileReference ref;
  EXPECT_EQ(ref.NameKey(), Key("UNRESOLVED_NODE"));
  EXPECT_EQ(ref.GetChildCount(), 0);
  EXPECT_EQ(ref.CreateTrack(0), nullptr);
  EXPECT_EQ(ref.SelectPlayable(nullptr), nullptr);
  const HashID k = Key("UNRESOLVED_NODE");
  // The placeholder name is reported by NameKey, yet a search for that name does not find the
  // unbound reference.
  EXPECT_EQ(ref.FindByName(&k), nullptr);
  EXPECT_STREQ(ref.GetTypeName(), "FileReference");
  // The stored directory begins at the Act folder, and its backslashes are kept as given.
  ref.SetDirectory("C:\\Game\\Act\\Anim\\");
  EXPECT_STREQ(ref.Directory(), "Act\\Anim\\");
  // The letters Act inside a longer folder name do not count as that folder, so the directory
  // becomes empty.
  ref.SetDirectory("NoActHere/x");
  EXPECT_STREQ(ref.Directory(), "");
  // A node inside a loaded tree is not destroyed on its own.
  EXPECT_FALSE(DestroyNode(player_->GetChild(0)));
}

TEST(ActionNodeNamesTest, WellKnownNamesAreComputedOnce) {
  InitialiseActionNodeNames();
  EXPECT_EQ(kActionNodeNameCount, 193);
  EXPECT_EQ(gNodeName_Attacks, ComputeNameHash("Attacks"));
  EXPECT_EQ(gNodeName_JumpActions, gNodeName_JumpActions2);
  EXPECT_EQ(gNodeName_DOOR, gNodeName_Door);
  EXPECT_EQ(gNodeName_Default, gNodeName_default);
  EXPECT_EQ(gNodeName_Door_Cameras, ComputeNameHash("Door_Cameras"));
}

TEST(PathTokenizerTest, TokensNumbersAndSavedPositions) {
  PathTokenizer tok;
  char text[] = "//Act\\Anim//12 3.5 end";
  tok.Init(text, "/\\ ");
  EXPECT_TRUE(tok.Matches("Act"));
  EXPECT_FALSE(tok.Matches("Ac"));
  EXPECT_TRUE(tok.MatchesNoCase("aCT"));
  char buf[8];
  EXPECT_STREQ(tok.CopyToken(tok.Position(), buf, sizeof(buf), 0, true), "Act");
  // Eight bytes hold seven characters and the terminator. A longer token gives null, but its cut
  // text stays in the buffer.
  EXPECT_EQ(tok.CopyToken("LongerThanEight", buf, sizeof(buf), 0, true), nullptr);
  EXPECT_STREQ(buf, "LongerT");
  EXPECT_STREQ(tok.CopyToken("/x", buf, sizeof(buf), 0, true), "");
  // The position saved here is still at "Act". The pop further down has to return to it after the
  // text has been read to its end.
  ASSERT_TRUE(tok.PushPosition());
  tok.SkipTo("12");
  // Reading a number does not move on, so Next is needed before 3.5 can be read.
  EXPECT_EQ(tok.NextInt(), 12);
  tok.Next();
  EXPECT_FLOAT_EQ(tok.NextFloat(), 3.5f);
  tok.Next();
  tok.Next();
  EXPECT_TRUE(tok.AtEnd());
  tok.Next();
  EXPECT_TRUE(tok.AtEnd());
  ASSERT_TRUE(tok.PopPosition());
  EXPECT_TRUE(tok.Matches("Act"));
  EXPECT_FALSE(tok.PopPosition());
  // The pop above emptied the stack, so exactly kStackSize pushes fit and the next is refused.
  for (int i = 0; i < PathTokenizer::kStackSize; ++i) EXPECT_TRUE(tok.PushPosition());
  EXPECT_FALSE(tok.PushPosition());
}

TEST(MultiParentReferenceTest, CopiedTextsAreItsOwnAndFreedWhenReplaced) {
  auto ref = std::make_unique<ActionNodeMultiParentReference>("Shared.act", "Act/Globals/");
  char name[] = "First.act";
  ref->SetOwnedFileName(name, true);
  name[0] = 'X';
  EXPECT_STREQ(ref->FileName(), "First.act");
  ref->SetOwnedFileName("Second.act", true);  // the first copy goes
  EXPECT_STREQ(ref->FileName(), "Second.act");
  // A borrowed text is kept by address, as the pointer comparison below shows, so it has to
  // outlive the reference. Replacing it with a copy must not free this static array.
  static const char borrowed[] = "Act/Anim/";
  ref->SetOwnedDirectory(borrowed, false);
  EXPECT_EQ(ref->Directory(), borrowed);
  ref->SetOwnedDirectory("Act/AI/", true);
  EXPECT_STREQ(ref->Directory(), "Act/AI/");
}

// Sequence, execute and spawn tracks acting on nodes named by path.
#include <gtest/gtest.h>

#include "acttree/registered_kinds.h"
#include "controller_test_support.h"

namespace {
HashID K(const char* s) { return ComputeNameHash(s); }

class NodeReferenceTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
  }
  void TearDown() override {
    controller.Reset();
    ActTreeTest::TearDown();
  }
  void Build(bool transparent) {
    ActTreeWriter w;
    const int seq = w.AddTemplate("Sequence", {ActPatch::Text(32, "../Next")});
    const int exe = w.AddTemplate("Execute", {ActPatch::Text(32, "../Extra")});
    const int spawn = w.AddTemplate(
        "Spawn", {ActPatch::Text(32, "../Sub"), ActPatch::U8(42, transparent ? 1 : 0)});
    const int main = AddLogTrack(&w, 20, true, 0.0f, -1.0f, 3);
    const int extra = AddLogTrack(&w, 11, false, 0.0f, -1.0f, -1);
    const int sub = AddLogTrack(&w, 12, true, 0.0f, -1.0f, -1);
    const int next = AddLogTrack(&w, 10, true, 0.0f, -1.0f, -1);
    ASSERT_GE(seq, 0);
    ASSERT_GE(exe, 0);
    ASSERT_GE(spawn, 0);
    w.SetRoot(ActNodeSpec::Bank("T")
                  .Add(ActNodeSpec::Leaf("Main").Plays(seq).Plays(exe).Plays(spawn).Plays(main))
                  .Add(ActNodeSpec::Leaf("Extra").Plays(extra))
                  .Add(ActNodeSpec::Bank("Sub").Add(ActNodeSpec::Leaf("SubLeaf").Plays(sub)))
                  .Add(ActNodeSpec::Leaf("Next").Plays(next)));
    root = Load(w.Build());
    ASSERT_NE(root, nullptr);
    controller.BindContext(&context);
    context.SetRootNode(root);
  }
  bool HasActiveLogTrack(uint32_t id) {
    for (int i = 0; controller.GetActiveTrack(i); ++i) {
      auto* t = dynamic_cast<LogTrack*>(controller.GetActiveTrack(i));
      if (t && t->Id() == id) return true;
    }
    return false;
  }

  ActionNode* root = nullptr;
  ActionContext context;
  ActionController controller;
};
}  // namespace

TEST_F(NodeReferenceTest, SequenceExecuteSpawnAndIsPlaying) {
  Build(false);
  ActionNode* main = root->GetChild(0);
  ActionNode* subLeaf = root->GetChild(2)->GetChild(0);
  controller.PlayNode(main);
  EXPECT_TRUE(controller.Update(0.05f));
  // The execute merged Extra's track; the spawn runs SubLeaf in its own controller.
  EXPECT_TRUE(HasActiveLogTrack(11));
  EXPECT_TRUE(HasActiveLogTrack(20));
  EXPECT_FALSE(HasActiveLogTrack(12));
  EXPECT_TRUE(controller.IsPlaying(K("Main"), false, false));
  EXPECT_TRUE(controller.IsPlaying(K("T"), true, false));
  EXPECT_FALSE(controller.IsPlaying(K("T"), false, false));
  EXPECT_TRUE(controller.IsPlaying(K("SubLeaf"), false, true));
  EXPECT_FALSE(controller.IsPlaying(K("SubLeaf"), false, false));
  EXPECT_TRUE(controller.IsPlaying(K("Sub"), true, true));
  EXPECT_FALSE(controller.IsPlaying(K("Sub"), false, true));
  EXPECT_TRUE(controller.IsPlayingNode(subLeaf, false, true));
  EXPECT_FALSE(controller.IsPlayingNode(subLeaf, false, false));
  EXPECT_TRUE(controller.IsPlayingPath("/Global/T/Main", false));

  // The execute had no end time: it ended after one update, Extra's track stays.
  EXPECT_TRUE(controller.Update(0.05f));
  EXPECT_TRUE(HasActiveLogTrack(11));
  for (int i = 0; controller.GetActiveTrack(i); ++i)
    EXPECT_EQ(dynamic_cast<ExecuteTrack*>(controller.GetActiveTrack(i)), nullptr);

  // Main's own track stops: the node ends and the sequence's node plays.
  EXPECT_FALSE(controller.Update(0.05f));
  ASSERT_NE(controller.CurrentNode, nullptr);
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Next"));
  EXPECT_FALSE(controller.IsPlaying(K("SubLeaf"), false, true));
}

// The questions of what plays nested skip their walk when the active list
// says it holds no spawn track: it never says so while a walk finds one, it
// says so once the spawn has gone, and under another kind number it asks for
// the walk.
TEST_F(NodeReferenceTest, TheActiveListKnowsWhetherItHoldsASpawn) {
  Build(false);
  const TypeId spawn = SpawnTrack::GetTypeId();
  const auto walkFinds = [&] {
    for (int i = 0; controller.GetActiveTrack(i); ++i)
      if (controller.GetActiveTrack(i)->IsA(spawn)) return true;
    return false;
  };
  const auto sound = [&] { return !walkFinds() || controller.ActiveTracks.MayHoldSpawns(spawn); };
  for (int round = 0; round < 2; ++round) {
    controller.PlayNode(root->GetChild(0));
    EXPECT_TRUE(sound());
    controller.Update(0.05f);
    EXPECT_TRUE(walkFinds());
    EXPECT_TRUE(sound());
    // The execute ends, then Main's own track: Next plays, with no spawn.
    controller.Update(0.05f);
    EXPECT_TRUE(sound());
    controller.Update(0.05f);
    ASSERT_NE(controller.CurrentNode, nullptr);
    EXPECT_EQ(controller.CurrentNode->NameKey(), K("Next"));
    EXPECT_FALSE(walkFinds());
    EXPECT_FALSE(controller.ActiveTracks.MayHoldSpawns(spawn));
    EXPECT_TRUE(controller.ActiveTracks.MayHoldSpawns(static_cast<TypeId>(spawn + 1)));
    EXPECT_FALSE(controller.IsPlaying(K("SubLeaf"), false, true));
    controller.Stop();
    EXPECT_FALSE(controller.ActiveTracks.MayHoldSpawns(spawn));
  }
}

TEST_F(NodeReferenceTest, TransparentSpawnCountsWhileItRuns) {
  Build(true);
  ActionNode* subLeaf = root->GetChild(2)->GetChild(0);
  controller.PlayNode(root->GetChild(0));
  controller.Update(0.05f);
  EXPECT_EQ(context.TransparentChildren, 1);
  // Identity tests search the nested controller while it is transparent; name tests do not.
  EXPECT_TRUE(controller.IsPlayingNode(subLeaf, false, false));
  EXPECT_FALSE(controller.IsPlaying(K("SubLeaf"), false, false));
  controller.Stop();
  EXPECT_EQ(context.TransparentChildren, 0);
}

TEST_F(NodeReferenceTest, AHigherOpportunityOfferBeatsTheSequence) {
  Build(false);
  controller.PlayNode(root->GetChild(0));
  ActionNode* extra = root->GetChild(1);
  LogTrack::actions[20] = [&](ActionController* k, int n) {
    if (n == 1) k->OfferNextNode(extra, 4, true);
  };
  EXPECT_FALSE(controller.Update(0.05f));
  ASSERT_NE(controller.CurrentNode, nullptr);
  EXPECT_EQ(controller.CurrentNode, extra);
}

namespace {
SpawnTrack* ActiveSpawn(ActionController& k) {
  for (int i = 0; k.GetActiveTrack(i); ++i)
    if (auto* t = dynamic_cast<SpawnTrack*>(k.GetActiveTrack(i))) return t;
  return nullptr;
}
}  // namespace

// The nested context is a copy of the owner's, its count of transparent
// children included.
TEST_F(NodeReferenceTest, TheNestedContextCopiesTheTransparentCount) {
  for (bool transparent : {false, true}) {
    Build(transparent);
    context.TransparentChildren = 2;
    controller.PlayNode(root->GetChild(0));
    controller.Update(0.05f);
    SpawnTrack* spawn = ActiveSpawn(controller);
    ASSERT_NE(spawn, nullptr);
    ASSERT_NE(spawn->Nested().Context, nullptr);
    EXPECT_EQ(spawn->Nested().Context->TransparentChildren, transparent ? 3 : 2);
    EXPECT_EQ(spawn->Nested().Context->ParentContext, &context);
    controller.Reset();
    context.TransparentChildren = 0;
  }
}

// Adopting makes the track's reference node the target's parent; the
// reference's own parent is the node the track was bound to.
TEST_F(NodeReferenceTest, SetTargetAdoptsUnderTheReference) {
  Build(false);
  ActionNode* owner = root->GetChild(0);
  ActionNode* next = root->GetChild(3);
  {
    SequenceTrack track;
    track.Bind(owner);
    track.SetTarget(next, false);
    EXPECT_EQ(track.Target(), next);
    EXPECT_EQ(next->GetParent(-1), root);
    track.SetTarget(next, true);
    EXPECT_EQ(track.Target(), next);
    EXPECT_EQ(track.Parent(), owner);
    EXPECT_EQ(next->GetParent(-1), track.Reference());
    EXPECT_EQ(track.Reference()->GetParent(-1), owner);
  }
  // The track is gone: the adopted node climbs to the owner, not into it.
  EXPECT_EQ(next->GetParent(-1), owner);
}

// A track keeps its answer for the last kind asked: asked in any order and
// again, for kinds it is and is not, it answers as IsA does; so do the
// tracks made in the recycled blocks of ended ones.
TEST_F(NodeReferenceTest, AKeptKindAnswersAsIsA) {
  Build(false);
  const TypeId kinds[] = {SpawnTrack::GetTypeId(),         Track::GetTypeId(),
                          NodeReferenceTrack::GetTypeId(), SequenceTrack::GetTypeId(),
                          ExecuteTrack::GetTypeId(),       SpawnTrack::GetTypeId()};
  const auto checkAll = [&] {
    int32_t tracks = 0;
    for (int32_t i = 0; Track* t = controller.GetActiveTrack(i); ++i, ++tracks)
      for (int32_t round = 0; round < 2; ++round)
        for (TypeId k : kinds) EXPECT_EQ(t->IsKind(k), t->IsA(k)) << i << " kind " << k;
    return tracks;
  };
  controller.PlayNode(root->GetChild(0));
  ASSERT_TRUE(controller.Update(0.05f));
  EXPECT_GE(checkAll(), 3);
  controller.PlayNode(root->GetChild(3));
  controller.Update(0.05f);
  controller.PlayNode(root->GetChild(0));
  controller.Update(0.05f);
  EXPECT_GE(checkAll(), 3);
}

// Any of several keys in one walk answers as the keys asked one by one: the
// playing node, its ancestors and a spawned node, each with and without the
// ancestors and the nested controllers.
TEST_F(NodeReferenceTest, PlayingAnyKeyAnswersAsEachKeyAsked) {
  Build(false);
  controller.PlayNode(root->GetChild(0));
  ASSERT_TRUE(controller.Update(0.05f));
  const std::vector<std::vector<HashID>> sets = {
      {K("Main")},
      {K("Nothing")},
      {K("Nothing"), K("T")},
      {K("SubLeaf")},
      {K("Nothing"), K("Sub")},
      {K("Next"), K("Extra")},
      {K("Sub"), K("Main")},
      {},
  };
  for (const std::vector<HashID>& keys : sets)
    for (int flags = 0; flags < 4; ++flags) {
      const bool ancestors = flags & 1, nested = flags & 2;
      bool each = false;
      for (HashID k : keys) each = each || controller.IsPlaying(k, ancestors, nested);
      EXPECT_EQ(
          controller.IsPlayingAny(keys.data(), static_cast<int>(keys.size()), ancestors, nested),
          each)
          << keys.size() << " keys, flags " << flags;
    }
}

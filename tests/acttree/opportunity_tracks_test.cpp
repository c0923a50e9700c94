// Opportunity and play tracks against a stand-in ped.
#include <gtest/gtest.h>

#include "acttree/registered_kinds.h"
#include "controller_test_support.h"
#include "peds/ped.h"

namespace {
// Drives an action controller over a small tree built in memory and watches which node it plays.
// In most tests the Main leaf plays an opportunity track whose condition reads ped flag 7, next to
// a log track that keeps the node alive. Setting the flag or a button request on the ped lets the
// track take its target; Update then returns false and the current node has changed. The context
// must be bound and given its root before a node is played.
HashID K(const char* s) { return ComputeNameHash(s); }

struct OppSpec {
  std::vector<ActPatch> patches;
  const char* kind = "Opportunity";
};

class OpportunityTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
    // The ped and the context point at each other and share the ped's action state, so what a test
    // writes on the ped is what conditions and tracks read.
    ped.context = &context;
    context.Ped = &ped;
    context.ActionState = &ped.actionState;
    controller.BindContext(&context);
  }
  void TearDown() override {
    controller.Reset();
    ActTreeTest::TearDown();
  }
  // Main plays the opportunity (its conditions: ped flag 7) and a track that
  // keeps it alive; Target and Other are plain nodes.
  void Build(const char* kind, std::vector<ActPatch> patches, const char* path = "../Target") {
    ActTreeWriter w;
    const int flag7 = w.AddCondition("PedFlags", {7, 0, 0, 0});
    w.AddConditionListGroup({flag7}, {});
    // The path and the condition group are added to each caller's patches, so a test lists only
    // the fields it varies.
    patches.push_back(ActPatch::Text(32, path));
    patches.push_back(ActPatch::U32(60, 1));
    const int opp = w.AddTemplate(kind, patches);
    ASSERT_GE(opp, 0);
    const int keep = AddLogTrack(&w, 20, true, 0.0f, -1.0f, -1);
    const int target = AddLogTrack(&w, 10, true, 0.0f, -1.0f, -1);
    w.SetRoot(ActNodeSpec::Bank("T")
                  .Add(ActNodeSpec::Leaf("Main").Plays(opp).Plays(keep))
                  .Add(ActNodeSpec::Leaf("Target").Plays(target)));
    root = Load(w.Build());
    ASSERT_NE(root, nullptr);
    context.SetRootNode(root);
    controller.PlayNode(root->GetChild(0));
  }
  // Looked up afresh on each call, because an update can end the track; null means it is not
  // active.
  OpportunityTrack* Opp() {
    for (int i = 0; controller.GetActiveTrack(i); ++i)
      if (auto* o = dynamic_cast<OpportunityTrack*>(controller.GetActiveTrack(i))) return o;
    return nullptr;
  }

  CPed ped;
  ActionContext context;
  ActionController controller;
  ActionNode* root = nullptr;
};
}  // namespace

TEST_F(OpportunityTest, TakenOnTheThirdUpdateInterruptsAtItsEnd) {
  Build("Opportunity", {});
  EXPECT_TRUE(controller.Update(0.1f));
  ASSERT_NE(Opp(), nullptr);
  EXPECT_EQ(Opp()->GetConditionCount(), 1);
  EXPECT_EQ(Opp()->GetCondition(1), nullptr);
  EXPECT_TRUE(controller.Update(0.1f));
  // Two updates with the flag clear have returned true, so the change on the third is due to the
  // condition alone.
  ped.facts.PedFlags[7] = 1;
  EXPECT_FALSE(controller.Update(0.1f));
  ASSERT_NE(controller.CurrentNode, nullptr);
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Target"));
}

TEST_F(OpportunityTest, NeverTakesTheCurrentNodeUnlessAllowed) {
  Build("Opportunity", {}, "../Main");
  ped.facts.PedFlags[7] = 1;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(controller.Update(0.1f));
  EXPECT_FALSE(Opp()->Taken());
  controller.Reset();
  // Byte 48 allows the playing node as a target. The flag is still set from above, so the first
  // update already takes it and Main plays again.
  Build("Opportunity", {ActPatch::U8(48, 1)}, "../Main");
  EXPECT_FALSE(controller.Update(0.1f));
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Main"));
}

TEST_F(OpportunityTest, ExpiresWithoutOffering) {
  Build("Opportunity", {ActPatch::F32(40, 1.5f)});
  controller.Update(0.25f);
  int updates = 1;
  // Steps of 0.25 add up exactly: the seventh update starts at 1.5, which is not yet past the
  // limit, and the eighth at 1.75. The cap of 40 ends the loop if the track never expires.
  while (Opp() && updates < 40) {
    controller.Update(0.25f);
    ++updates;
  }
  EXPECT_EQ(updates, 8);  // the first update that starts with Elapsed > 1.5 (1.75)
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Main"));
  EXPECT_EQ(controller.RequestedNode, nullptr);
}

TEST_F(OpportunityTest, StruggleNeedsThreePresses) {
  Build("OpportunityStruggle", {});
  ped.facts.PedFlags[7] = 1;
  for (int press = 1; press <= 2; ++press) {
    ped.requests.SetActionRequest(3, 1, 0.0f);
    EXPECT_TRUE(controller.Update(0.1f)) << press;
    // Ageing the request makes the next update see no new press, so the count stays at 1, then 2,
    // and only the third press takes the target.
    ped.requests.AgeActionRequests(0.1f);
    EXPECT_TRUE(controller.Update(0.1f)) << press;  // not pressed this frame
  }
  ped.requests.SetActionRequest(3, 1, 0.0f);
  EXPECT_FALSE(controller.Update(0.1f));
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Target"));
}

TEST_F(OpportunityTest, ElseActionSetsItsRequestUntilTaken) {
  Build("OpportunityElseAction", {ActPatch::U32(76, 5), ActPatch::U32(80, 2)});
  EXPECT_TRUE(controller.Update(0.1f));
  // The track was given flags 2 for request 5 and the request reads 3, so the lowest bit is set as
  // well.
  EXPECT_EQ(ped.requests.GetActionRequest(5)->flags, 3);
  ped.facts.PedFlags[7] = 1;
  EXPECT_FALSE(controller.Update(0.1f));
  EXPECT_EQ(controller.CurrentNode->NameKey(), K("Target"));
}

TEST_F(OpportunityTest, PlayMergesIntoThePedsOwnController) {
  ActTreeWriter w;
  const int play = w.AddTemplate("Play", {ActPatch::Text(32, "../Extra"), ActPatch::U8(41, 0)});
  const int keep = AddLogTrack(&w, 20, true, 0.0f, -1.0f, -1);
  const int extra = AddLogTrack(&w, 11, true, 0.0f, -1.0f, -1);
  w.SetRoot(ActNodeSpec::Bank("P")
                .Add(ActNodeSpec::Leaf("Main").Plays(play).Plays(keep))
                .Add(ActNodeSpec::Leaf("Extra").Plays(extra)));
  root = Load(w.Build());
  ASSERT_NE(root, nullptr);
  controller.PlayNode(root->GetChild(0));
  EXPECT_TRUE(controller.Update(0.1f));  // play ran once (not continuous) and merged
  EXPECT_TRUE(controller.Update(0.1f));
  EXPECT_EQ(controller.ActiveTracks.count, 2);  // the keep track and the merged one
  // Track 11 starts after 20's first update and is updated once to 20's twice, which shows it
  // joined this controller's list without restarting Main.
  EXPECT_EQ(LogTrack::Joined(), "S20 U20 S11 U20 U11");
}

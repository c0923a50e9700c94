// One ped update runs its three controllers in a fixed order.
#include <gtest/gtest.h>

#include "acttree/controller/ped_controllers.h"
#include "controller_test_support.h"

namespace {
class PedControllersTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
    ActTreeWriter w;
    const int m = AddLogTrack(&w, 1, true, 0.0f, -1.0f, -1);
    const int s = AddLogTrack(&w, 2, true, 0.0f, -1.0f, -1);
    const int f = AddLogTrack(&w, 3, true, 0.0f, -1.0f, -1);
    w.SetRoot(ActNodeSpec::Bank("R")
                  .Add(ActNodeSpec::Bank("Main").Add(ActNodeSpec::Leaf("M1").Plays(m)))
                  .Add(ActNodeSpec::Bank("Second").Add(ActNodeSpec::Leaf("S1").Plays(s)))
                  .Add(ActNodeSpec::Bank("Face").Add(ActNodeSpec::Leaf("F1").Plays(f))));
    root = Load(w.Build());
    ASSERT_NE(root, nullptr);
    trees = std::make_unique<PedActionControllers>();
    trees->Bind(nullptr, root->GetChild(0), root->GetChild(1), root->GetChild(2));
  }
  void TearDown() override {
    trees.reset();
    ActTreeTest::TearDown();
  }
  static void Move(void*, float) { LogTrack::log.push_back("move"); }

  ActionNode* root = nullptr;
  std::unique_ptr<PedActionControllers> trees;
};
}  // namespace

TEST_F(PedControllersTest, OrderOfOneUpdate) {
  PedTreeUpdateInputs in;
  in.facialInRange = true;
  in.movementStep = Move;
  trees->Update(0.05f, in);
  // Second and facial trees play and update; the main tree is chosen after
  // the movement step and updated; nothing else starts at the end.
  EXPECT_EQ(LogTrack::Joined(), "S2 U2 S3 U3 move S1 U1");
  trees->actionState.HitTime = 0.0f;
  trees->requests.SetActionRequest(4, 1, 0.0f);
  trees->Update(0.05f, in);
  EXPECT_EQ(LogTrack::Joined(), "U2 U3 move U1");
  EXPECT_FLOAT_EQ(trees->actionState.HitTime, 0.05f);
  EXPECT_EQ(trees->actionState.SecondHitTime, -1.0f);
  EXPECT_EQ(trees->requests.GetActionRequest(4)->flags, 0);

  // Out of the camera's range the facial tree stops.
  in.facialInRange = false;
  trees->Update(0.05f, in);
  EXPECT_EQ(LogTrack::Joined(), "U2 E3 move U1");
  EXPECT_EQ(trees->controllers[2].CurrentNode, nullptr);

  // Asleep: requests cleared, the second tree not updated.
  in.asleep = true;
  trees->requests.SetActionRequest(4, 2, 0.0f);
  trees->Update(0.05f, in);
  EXPECT_EQ(LogTrack::Joined(), "move U1");
  EXPECT_EQ(trees->requests.GetActionRequest(4)->flags, 0);

  // Dead: the second tree stops.
  in.dead = true;
  trees->Update(0.05f, in);
  EXPECT_EQ(LogTrack::Joined(), "E2 move U1");
  EXPECT_EQ(trees->controllers[1].CurrentNode, nullptr);

  // A zero step with the skip flag does nothing.
  in.skip = true;
  trees->Update(0.0f, in);
  EXPECT_EQ(LogTrack::Joined(), "");
}

TEST_F(PedControllersTest, AMainNodeChosenAfterTheUpdateStartsItsTracksAtOnce) {
  PedTreeUpdateInputs in;
  trees->Update(0.05f, in);
  LogTrack::Joined();
  // M1's track ends: the node ends in the update, and the reselected M1
  // starts its time-0 track in the same frame.
  trees->controllers[0].GetActiveTrack(0)->Image().Set<int32_t>(28, 1);
  trees->Update(0.05f, in);
  EXPECT_EQ(LogTrack::Joined(), "U2 U1 E1 S1");
  EXPECT_EQ(trees->controllers[0].ActiveTracks.count, 1);
}

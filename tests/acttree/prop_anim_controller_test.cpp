// A prop-anim steps its own action controller through the shared prop
// context: set-up plays the bank's chosen child, the frame updates it.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>

#include "acttree/action_tree_provider.h"
#include "acttree/controller/prop_anim_controller.h"
#include "acttree/core/prop_track_images.h"
#include "acttree/registered_kinds.h"
#include "controller_test_support.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"

namespace {
// Runs real prop-anims against small action trees built in memory. Each case loads a bank, hands
// it to a new CPropAnim and lets SetupActionTree choose a child. It then reads the outcome through
// the prop's controller, the shared prop context, the tree service or the LogTrack log. Pools and
// safe references must exist before a prop is made, and each prop is deleted before TearDown shuts
// the pools down. The LogTrack log is static, so SetUp empties it to keep one test's entries out
// of the next.
class PropAnimControllerTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    CPools::Initialise();
    InitSafeReferences();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
    ActTreeWriter w;
    // The 1 given here is the number that later shows up in the log entries S1 and U1.
    const int t = AddLogTrack(&w, 1, true, 0.0f, -1.0f, -1);
    w.SetRoot(ActNodeSpec::Bank("Prop").Add(ActNodeSpec::Leaf("Idle").Plays(t)));
    root = Load(w.Build());
    ASSERT_NE(root, nullptr);
  }
  void TearDown() override {
    CPools::ShutDown();
    ActTreeTest::TearDown();
  }
  ScopedProvider<ActionTreeService, ActionTreeProvider> actionTrees_;
  ActionNode* root = nullptr;
};
}  // namespace

TEST_F(PropAnimControllerTest, SetupPlaysTheChosenChildAndTheFrameUpdatesIt) {
  auto* prop = new CPropAnim(-1, nullptr);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(prop->controller, nullptr);
  // The bank has to be in place before SetupActionTree, which picks the child to play from it.
  prop->bank = root;
  prop->SetupActionTree();
  // Only the first two characters are compared, so whatever set-up logs after the start does not
  // matter.
  EXPECT_EQ(LogTrack::Joined().substr(0, 2), "S1");
  ActionContext* context = prop->BindActionContext();
  // BindActionContext fills the one shared context and returns that same object, not a context of
  // the prop's own.
  ASSERT_EQ(context, GetPropActionContext());
  EXPECT_EQ(context->Object, prop);
  // The state is a pointer to the prop's own lastHit, so tracks and conditions see a hit as soon
  // as it is recorded.
  EXPECT_EQ(context->ActionState, &prop->lastHit);
  EXPECT_EQ(context->Controller, prop->controller);
  EXPECT_TRUE(prop->controller->IsPlayingName("Idle", true, true));
  // The node a tag would be stored with is the controller's own.
  ASSERT_TRUE(ServiceSlot<ActionTreeService>::HasProvider());
  ActionNode* playing = svc::ActionTrees().PropCurrentNode(prop);
  EXPECT_NE(playing, nullptr);
  EXPECT_EQ(playing, prop->controller->CurrentNode);
  prop->bank = nullptr;  // no re-choice: the node keeps running
  prop->Update(0.05f);
  // The whole log must be U1: the S1 read above is no longer in it, and a child chosen again would
  // have added another start.
  EXPECT_EQ(LogTrack::Joined(), "U1");
  delete prop;
  // The context outlives the prop, so deleting the prop has to clear the controller pointer or it
  // would dangle.
  EXPECT_EQ(GetPropActionContext()->Controller, nullptr);
}

TEST_F(PropAnimControllerTest, AHitReadsAsNewForOneStepOnly) {
  auto* prop = new CPropAnim(-1, nullptr);
  ASSERT_NE(prop, nullptr);
  prop->bank = root;
  prop->SetupActionTree();
  // Without a bank the updates below cannot choose a child again, so only the hit timer is under
  // test.
  prop->bank = nullptr;
  EXPECT_EQ(prop->lastHit.HitTime, -1.0f);
  prop->Update(0.05f);
  EXPECT_EQ(prop->lastHit.HitTime, -1.0f);  // no hit yet: the timer stays off
  ASSERT_TRUE(prop->ApplyDamage(10.0f, nullptr));
  // A hit sets the timer from -1, which means off, to 0. The steps after it then add their time: 0
  // + 0.05 = 0.05, then 0.1.
  EXPECT_EQ(prop->lastHit.HitTime, 0.0f);
  prop->Update(0.05f);
  EXPECT_FLOAT_EQ(prop->lastHit.HitTime, 0.05f);
  prop->Update(0.05f);
  EXPECT_FLOAT_EQ(prop->lastHit.HitTime, 0.1f);
  EXPECT_EQ(prop->lastHit.SecondHitTime, -1.0f);
  delete prop;
}

namespace {

// A broken object switches the usable prop beside it to a node of the prop's
// own tree, found by a path relative to that tree.
TEST_F(PropAnimControllerTest, TheUsablePropNoticePlaysThePathInThePropsTree) {
  ScopedProvider<ActionTreeService, ActionTreeProvider> trees;
  ActTreeWriter w;
  const int t = AddLogTrack(&w, 1, true, 0.0f, -1.0f, -1);
  // Idle comes first because set-up plays the first child here. Destroyed sits one bank deeper, so
  // its path has to pass through NotUseable.
  w.SetRoot(ActNodeSpec::Bank("Usable")
                .Add(ActNodeSpec::Leaf("Idle").Plays(t))
                .Add(ActNodeSpec::Leaf("Off").Plays(t))
                .Add(ActNodeSpec::Bank("NotUseable").Add(ActNodeSpec::Leaf("Destroyed").Plays(t))));
  ActionNode* tree = Load(w.Build());
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* path;
    const char* playing;
  };
  // The last path names no node, and the prop must then go on playing Idle.
  const Case cases[] = {
      {"./Off", "Off"}, {"./NotUseable/Destroyed", "Destroyed"}, {"./Gone", "Idle"}};
  ASSERT_TRUE(ServiceSlot<ActionTreeService>::HasProvider());
  for (const Case& c : cases) {
    // A new prop for each path, so that each case starts from Idle and not from the node the last
    // notice chose.
    auto* prop = new CPropAnim(-1, nullptr);
    ASSERT_NE(prop, nullptr);
    prop->bank = tree;
    prop->SetupActionTree();
    ASSERT_TRUE(prop->controller->IsPlayingName("Idle", true, true));
    svc::ActionTrees().NotifyUsableProp(prop, c.path);
    EXPECT_TRUE(prop->controller->IsPlayingName(c.playing, true, true)) << c.path;
    delete prop;
  }
}

}  // namespace

TEST_F(PropAnimControllerTest, PropConditionsReadThePropOfTheirContext) {
  auto* prop = new CPropAnim(-1, nullptr);
  ASSERT_NE(prop, nullptr);
  prop->bank = root;
  prop->SetupActionTree();
  prop->propFlags[3] = 1;
  cond_test::EnsureRegistered();
  // A context of the test's own, left empty at first, so the first evaluation has no prop to ask.
  ActionContext context;
  cond_test::Stored playing("PropIsPlaying", cond_test::Words({ComputeNameHash("Idle"), 1}));
  cond_test::Stored other("PropIsPlaying", cond_test::Words({ComputeNameHash("Open"), 1}));
  cond_test::Stored flag("PropFlags", cond_test::Words({3}));
  cond_test::Stored unset("PropFlags", cond_test::Words({4}));
  // 99 lies outside the prop's flags and must read as not set.
  cond_test::Stored outside("PropFlags", cond_test::Words({99}));
  EXPECT_FALSE(playing.Evaluate(&context)) << "no prop";
  context.Object = prop;
  EXPECT_TRUE(playing.Evaluate(&context));
  EXPECT_FALSE(other.Evaluate(&context));
  // Evaluating with a private context still leaves the shared prop context pointing at this prop.
  EXPECT_EQ(GetPropActionContext()->Object, prop) << "bound first";
  EXPECT_TRUE(flag.Evaluate(&context));
  EXPECT_FALSE(unset.Evaluate(&context));
  EXPECT_FALSE(outside.Evaluate(&context));
  delete prop;
}

// A tag spot that goes keeps its tag's texture key with the screen effects while it plays
// "Tagged"; the spot made again hands the kept key to its tag track.
TEST_F(PropAnimControllerTest, AKeptTagIsItsTagTracksKeyAndGoesBackToTheTagTrack) {
  RegisterTrackTypes();
  constexpr HashID kKey = 0x7654321u;
  ActTreeWriter w;
  const int idle = AddLogTrack(&w, 1, true, 0.0f, -1.0f, -1);
  // Builds a tag track whose key, at offset 24 of the template, is the given name. The other
  // patches are the same for both tracks.
  auto tagged = [&](HashID name) {
    return w.AddRawTemplate(ComputeNameHash("PropTagged"), true,
                            {ActPatch::U8(8, 1), ActPatch::F32(12, 0.0f), ActPatch::F32(16, 300.0f),
                             ActPatch::U32(24, name)});
  };
  const int named = tagged(kKey);
  const int unnamed = tagged(0);
  w.SetRoot(ActNodeSpec::Bank("Spot")
                .Add(ActNodeSpec::Leaf("Idle").Plays(idle))
                .Add(ActNodeSpec::Leaf("Tagged").Plays(named))
                .Add(ActNodeSpec::Leaf("Fresh").Plays(unnamed)));
  ActionNode* bank = Load(w.Build());
  ASSERT_NE(bank, nullptr);
  auto* prop = new CPropAnim(-1, nullptr);
  ASSERT_NE(prop, nullptr);
  prop->bank = bank;
  prop->SetupActionTree();
  ASSERT_TRUE(prop->controller->IsPlayingName("Idle", true, true));
  // A value no answer would give, so the check below shows that a failed call leaves the output
  // alone.
  float value = -1.0f;
  EXPECT_FALSE(svc::ActionTrees().PropTaggedTrackValue(prop, value)) << "not tagged";
  EXPECT_EQ(value, -1.0f);
  prop->PlayActionNode(FindActionNode("./Tagged", bank));
  ASSERT_TRUE(svc::ActionTrees().PropTaggedTrackValue(prop, value));
  // The key travels in a float as raw bits, not as a number, so it must be cast back bit by bit
  // and not converted.
  EXPECT_EQ(std::bit_cast<HashID>(value), kKey);
  // Made again: its tag track starts unnamed and takes the kept key.
  prop->PlayActionNode(FindActionNode("./Fresh", bank));
  // The tag track is told from the other active tracks by the size of its image. With no match the
  // walk ends on null, which the assert catches.
  Track* track = prop->controller->ActiveTracks.head;
  while (track && track->Image().Size() != sizeof(PropTaggedTrackImage)) track = track->next;
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)), 0u);
  // -1 is the value for no kept key, so it must not be written over the track's key as bits.
  svc::ActionTrees().SetPropFirstTrackValue(prop, -1.0f);  // nothing kept: unchanged
  EXPECT_EQ(track->Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)), 0u);
  svc::ActionTrees().SetPropFirstTrackValue(prop, value);
  EXPECT_EQ(track->Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)), kKey);
  delete prop;
}

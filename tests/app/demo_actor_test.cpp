// The demo's actor from files the demo-data writer makes: it loads on its
// own node, every ask of the round hands over (a transition of each kind),
// the listener hears the actor's events, two runs match, and a missing or
// broken actor file leaves the run without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo_actor.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_init.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_actor.h"

namespace {

class DemoActorTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetDemoActorState();
    NiInit(nullptr);
    NiAnimationLibraryInit();
  }
  void TearDown() override {
    ResetDemoActorState();
    NiAnimationLibraryShutdown();
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  // The summary and the state hash after each run of `frames` frames.
  struct Run {
    std::string summary;
    std::vector<uint64_t> hashes;
  };
  Run Play(uint32_t frames) {
    Run run;
    for (uint32_t f = 0; f < frames; ++f) {
      StepDemoActor();
      run.hashes.push_back(HashDemoActorState(0));
    }
    run.summary = DemoActorSummary();
    return run;
  }
};

TEST_F(DemoActorTest, EveryAskOfTheRoundHandsOverAndIsHeard) {
  ASSERT_TRUE(BuildDemoActor(root_));
  // The idle, then the round of six asks, each 60 frames apart.
  const Run run = Play(7 * 60);
  const size_t slash = run.summary.find('/');
  ASSERT_NE(slash, std::string::npos) << run.summary;
  const uint32_t transitions = uint32_t(std::stoul(run.summary.substr(0, slash)));
  const uint32_t events = uint32_t(std::stoul(run.summary.substr(slash + 1)));
  // The chain hands over twice (through the walk).
  EXPECT_EQ(transitions, 7u) << run.summary;
  EXPECT_GT(events, transitions) << "activations, ends and step keys are heard";
  EXPECT_NE(run.hashes[30], run.hashes[200]) << "the sequence and its time are in the hash";
  EXPECT_TRUE(plat::RecentLogLines().empty());
  // The summary and the hash are read after the actor goes with the engine.
  ReleaseDemoActor();
  EXPECT_EQ(DemoActorSummary(), run.summary);
  EXPECT_EQ(HashDemoActorState(0), run.hashes.back());

  ResetDemoActorState();
  const Run again = Play(7 * 60);
  EXPECT_EQ(again.summary, run.summary);
  EXPECT_EQ(again.hashes, run.hashes);
}

TEST_F(DemoActorTest, WithoutItsFileTheRunGoesOnWithoutIt) {
  EXPECT_EQ(Play(3).summary, "none");
  EXPECT_TRUE(plat::RecentLogLines().empty()) << "a tree without the actor is not an error";
}

TEST_F(DemoActorTest, ABrokenFileIsLoggedOnceAndLeftOut) {
  ASSERT_TRUE(BuildDemoActor(root_));
  Put(kDemoActorFile, "not an actor file");
  EXPECT_EQ(Play(3).summary, "none");
  EXPECT_TRUE(LogMentions("demo actor"));
  ResetDemoActorState();
  ASSERT_TRUE(BuildDemoActor(root_));
  Put(kDemoActorClipFile, "");
  EXPECT_EQ(Play(3).summary, "none");
  EXPECT_TRUE(LogMentions("model or clips"));
}

}  // namespace

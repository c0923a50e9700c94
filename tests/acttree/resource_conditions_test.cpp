// Animation groups, speech, nodes, prop usage, intervals and timers against
// stand-in answers, and animation groups against the animated models' own.
#include <gtest/gtest.h>

#include <cstring>

#include "acttree/conditions/combat_condition_hooks.h"
#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "services/prop_usage_facts.h"
#include "app/core/frame_timer.h"
#include "services/animation_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/anim_records.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

using cond_test::F;
using cond_test::Words;

namespace {
// One record shared by the test and the three fakes below. The test sets resident, streaming,
// prop, usage and timerEnd as inputs. The fakes count requests and holds and note releaseSeconds
// for the test to read back. RequestAnimGroup also sets streaming, so one evaluation can change
// what the next one sees.
struct Streams {
  bool resident = false;
  bool streaming = false;
  int32_t requests = 0, holds = 0, releaseSeconds = 0;
  CEntity* prop = nullptr;
  ConditionPropUsage usage;
  float timerEnd = 0.0f;
};
// The animated models, the ped's timer and the prop's usage, each from the test's record.
struct FakeAnimation : AnimationService {
  Streams* s = nullptr;
  // Residency is written before the name is looked up, so the caller gets it even when the answer
  // is -1. The match is exact: "Boxing" is group 3 and any other spelling is unknown.
  int32_t FindAnimGroup(CPed*, const char* name, bool* resident) override {
    *resident = s->resident;
    return std::strcmp(name, "Boxing") == 0 ? 3 : -1;
  }
  void HoldAnimGroup(CPed*, int32_t) override { ++s->holds; }
  bool PedAnimGroupStreaming(CPed*, int32_t) override { return s->streaming; }
  void RequestAnimGroup(CPed*, int32_t, int32_t seconds) override {
    ++s->requests;
    // A request leaves the group streaming, so the next evaluation meets a pending group. Without
    // this the "not asked again" check would count a second request.
    s->streaming = true;
    s->releaseSeconds = seconds;
  }
};
struct FakeTimerPeds : ai_world::WorldPeds {
  Streams* s = nullptr;
  // The comma stores the time first and then yields true, so the ped is reported as having a timer
  // even when the test left timerEnd at 0.
  bool ActionTimerEnd(CPed*, float* seconds) override { return *seconds = s->timerEnd, true; }
  CEntity* TargetProp(CPed*) override { return s->prop; }
};
struct FakeProps : WorldService {
  Streams* s = nullptr;
  bool PropUsage(CEntity*, ConditionPropUsage* u) override { return *u = s->usage, true; }
};
Streams* g_streams = nullptr;

class ResourceConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_streams = &streams;
    anim.s = peds.s = props.s = &streams;
    // The text block the conditions' names are read from. Each copy includes its terminator:
    // "Boxing" fills bytes 1 to 7, "Nothing" 9 to 16 and "GirlA" 18 to 23. The offsets passed to
    // TextSlot in the tests must match these starts.
    body_.assign(32, 0);
    std::memcpy(body_.data() + 1, "Boxing", 7);
    std::memcpy(body_.data() + 9, "Nothing", 8);
    std::memcpy(body_.data() + 18, "GirlA", 6);
  }
  void TearDown() override {
    g_streams = nullptr;
    AIWorldTest::TearDown();
  }
  // Evaluates a condition whose parameters hold text slots. The tree wraps body_ for the length of
  // the call, so a slot such as TextSlot(9) resolves to "Nothing".
  bool Named(ai_world::Actor& a, const char* kind, std::vector<uint8_t> params) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, kind, std::move(params), nullptr, &tree);
  }
  Streams streams;
  FakeAnimation anim;
  FakeTimerPeds peds;
  FakeProps props;
  // The guards are declared after the fakes they point to. Members are destroyed in reverse order,
  // so each guard is gone before its fake.
  ScopedService<AnimationService> animGuard_{&anim};
  ScopedService<PedService> pedGuard_{&peds};
  ScopedService<WorldService> propGuard_{&props};
  std::vector<uint8_t> body_;
};

// Follows one group through its states. Not resident gives one request and false, pending gives
// false with no new request, and resident gives true and one hold. The 20.0 parameter arrives at
// the service as 20 whole seconds.
TEST_F(ResourceConditionTest, AnimationGroupIsAskedForOnce) {
  ai_world::Actor& me = world.Add(0, 0);
  const auto boxing = Words({TreeBody::TextSlot(1), 1, F(20.0f)});
  EXPECT_FALSE(Named(me, "AnimationGroupLoaded", boxing));
  EXPECT_EQ(streams.requests, 1);
  EXPECT_EQ(streams.releaseSeconds, 20);
  EXPECT_FALSE(Named(me, "AnimationGroupLoaded", boxing));
  EXPECT_EQ(streams.requests, 1) << "pending: not asked again";
  streams.resident = true;
  EXPECT_TRUE(Named(me, "AnimationGroupLoaded", boxing));
  EXPECT_EQ(streams.holds, 1);
  // Assigning in place clears the flags and counts while the fakes' pointers still lead to the
  // same object.
  streams = Streams{};
  EXPECT_FALSE(Named(me, "AnimationGroupLoaded", Words({TreeBody::TextSlot(1), 0, F(20.0f)})));
  EXPECT_EQ(streams.requests, 0) << "asked not to request";
  // "Nothing" is a real string in the body but names no group, so the lookup gives -1 and the
  // condition fails even with the request parameter set.
  EXPECT_FALSE(Named(me, "AnimationGroupLoaded", Words({TreeBody::TextSlot(9), 1, F(20.0f)})));
  EXPECT_FALSE(Named(me, "AnimationGroupLoaded", Words({0, 1, F(20.0f)}))) << "no name";
}

TEST_F(ResourceConditionTest, PropUsageStates) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  ai_world::VehicleEntity prop;
  EXPECT_FALSE(Eval(me, "CanPropSetUsageState", Words({1}))) << "no targeted prop";
  streams.prop = &prop;
  // Each row pairs a usage record with the state asked for. State 0 needs the ped itself as the
  // user. State 1 takes a free prop or one idle for more than 20: 20.5 passes and 20.0 does not.
  // State 2 needs the ped's own recent use, so 1.0 passes and 21.0 fails. State 3 depends on being
  // the player, and state 4 fails even for the player.
  struct Case {
    const char* what;
    int32_t state;
    ConditionPropUsage usage;
    bool player;
    bool expected;
  } cases[] = {
      {"mine", 0, {1, &me.ped, false, 0}, false, true},
      {"someone else's", 0, {1, &other.ped, false, 0}, false, false},
      {"free", 1, {0, nullptr, false, 0}, false, true},
      {"idle too long", 1, {1, &other.ped, true, 20.5f}, false, true},
      {"idle but fresh", 1, {1, &other.ped, true, 20.0f}, false, false},
      {"mine, in use, fresh", 2, {1, &me.ped, true, 1.0f}, false, true},
      {"mine, in use, stale", 2, {1, &me.ped, true, 21.0f}, false, false},
      {"player, not taken fresh", 3, {2, &other.ped, false, 0}, true, true},
      {"player, taken fresh", 3, {2, &other.ped, true, 5.0f}, true, false},
      {"not the player", 3, {0, nullptr, false, 0}, false, false},
      {"unknown state", 4, {0, nullptr, false, 0}, true, false},
  };
  for (const Case& c : cases) {
    streams.usage = c.usage;
    // Faction 13 makes the ped count as the player. The ped is reused between rows, so the value
    // is written each time.
    me.ped.facts.Faction = c.player ? 13 : 12;
    EXPECT_EQ(Eval(me, "CanPropSetUsageState", Words({static_cast<uint32_t>(c.state)})), c.expected)
        << c.what;
  }
}

TEST_F(ResourceConditionTest, IntervalsAndTimers) {
  ai_world::Actor& me = world.Add(0, 0);
  for (uint32_t frame = 0; frame < 8; ++frame) {
    CFrameTimer::m_frameCounter = frame;
    EXPECT_TRUE(Eval(me, "Interval", Words({1})));
    // An interval of 0 must pass on every frame, just as 1 does.
    EXPECT_TRUE(Eval(me, "Interval", Words({0})));
  }
  // The 64 frames are two whole periods of 32, so the count is 2 whichever frame of the period
  // passes. The check therefore does not depend on the ped's phase.
  int32_t passes = 0;
  for (uint32_t frame = 0; frame < 64; ++frame) {
    CFrameTimer::m_frameCounter = frame;
    passes += Eval(me, "Interval", Words({32})) ? 1 : 0;
  }
  EXPECT_EQ(passes, 2) << "one frame in 32";
  passes = 0;
  for (uint32_t frame = 0; frame < 64; ++frame) {
    CFrameTimer::m_frameCounter = frame;
    passes += Eval(me, "Interval", Words({2})) ? 1 : 0;
  }
  EXPECT_EQ(passes, 32) << "every other frame";
  // With no ped in the context the frame number alone decides: 8 is a multiple of 4 and passes, 9
  // is not and fails.
  cond_test::Stored noPed("Interval", Words({4}));
  ActionContext none;
  CFrameTimer::m_frameCounter = 8;
  EXPECT_TRUE(noPed.Evaluate(&none));
  CFrameTimer::m_frameCounter = 9;
  EXPECT_FALSE(noPed.Evaluate(&none));
  // The counter is static and outlives the test, so it is put back to 0.
  CFrameTimer::m_frameCounter = 0;

  // The clock is in milliseconds and the timer's end in seconds. At 5000 ms an end of 5.0 has been
  // reached, since equality passes, while 5.01 is still ahead.
  world.nowMs = 5000;
  EXPECT_TRUE(Eval(me, "CheckActionTimer", {})) << "never set";
  streams.timerEnd = 5.0f;
  EXPECT_TRUE(Eval(me, "CheckActionTimer", {}));
  streams.timerEnd = 5.01f;
  EXPECT_FALSE(Eval(me, "CheckActionTimer", {}));
}

TEST_F(ResourceConditionTest, ModelName) {
  ai_world::Actor& me = world.Add(0, 0);
  // The model is stored as a name hash, so the condition has to match the text in slot 18 by its
  // hash.
  me.model = ComputeNameHash("GirlA");
  EXPECT_TRUE(Named(me, "PedModelID", Words({TreeBody::TextSlot(18)})));
  EXPECT_FALSE(Named(me, "PedModelID", Words({TreeBody::TextSlot(9)})));
  EXPECT_FALSE(Named(me, "PedModelID", Words({0}))) << "no name";
  // These go through Eval directly, with no tree given, and both node conditions then come back
  // false.
  EXPECT_FALSE(Eval(me, "HasActionNode", Words({0})));
  EXPECT_FALSE(Eval(me, "OpeningBranchChildHasChild", Words({1, 0})));
}
}  // namespace

namespace {

// The condition against the animated models' own answers: the ped's package
// is registered with streaming, whose request list shows what was asked.
struct HoldingPeds : ai_world::WorldPeds {
  // held starts at -1, which no group index uses, so the later check for 1 can pass only after a
  // real hold.
  int32_t holds = 0, held = -1;
  void HoldPedAnimGroup(CPed*, int32_t group) override {
    ++holds;
    held = group;
  }
};

class AnimationGroupStreamingTest : public ai_world::AIWorldTest {
 protected:
  // The order matters: the package has to be loaded before it can be registered, and the group
  // directory is set up before the registration under index 0. A failed ASSERT leaves SetUp early,
  // and gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    AIWorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    package_ = LoadTestHierarchy("Peds", {"Walk", "Boxing"});
    ASSERT_NE(package_, nullptr);
    CStreaming::ResetState();
    CStreaming::InitAnimGroupDirectory(1);
    ASSERT_TRUE(CStreaming::RegisterAnimPackage(package_, 0));
    CStreaming::Init();
    model_.hierarchy = package_;
    instance_.model = &model_;
    body_.assign(16, 0);
    // The name is in capitals while the package's group is "Boxing", so the test also relies on
    // the lookup ignoring case, unlike the strcmp in FakeAnimation.
    std::memcpy(body_.data() + 1, "BOXING", 7);
  }
  void TearDown() override {
    instance_.model = nullptr;
    CStreaming::ResetState();
    ResetAnimationState();
    AIWorldTest::TearDown();
  }
  // Repeats the same question each time, with requesting on and a release time of 20 seconds, so
  // differing answers come from the streaming state.
  bool Loaded(ai_world::Actor& a) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, "AnimationGroupLoaded", Words({TreeBody::TextSlot(1), 1, F(20.0f)}), nullptr,
                &tree);
  }
  ScopedProvider<AnimationService, AnimationProvider> animation_;
  HoldingPeds peds_;
  ScopedService<PedService> pedGuard_{&peds_};
  AM_Hierarchy* package_ = nullptr;
  AM_Model model_;
  AM_RenObj instance_;
  std::vector<uint8_t> body_;
};

TEST_F(AnimationGroupStreamingTest, AMissingGroupIsRequestedOnceThenHeldWhenResident) {
  ai_world::Actor& me = world.Add(0, 0);
  // The actor's own model is kept and put back at the end, so the actor does not stay tied to the
  // fixture's instance_.
  AM_RenObj* own = me.ped.animModel;
  me.ped.animModel = &instance_;
  const int32_t id = CStreaming::GetAnimGroupStreamId(package_, 1);
  const int32_t before = CStreaming::GetRequestedCount();
  EXPECT_FALSE(Loaded(me));
  EXPECT_TRUE(CStreaming::IsOnRequestList(id));
  EXPECT_EQ(CStreaming::GetRequestedCount(), before + 1);
  EXPECT_EQ(package_->groups[1].refCount, 1);
  // 20 seconds from the condition become 20 * 1000 = 20000 in the group's timer.
  EXPECT_EQ(package_->groups[1].releaseTimer, 20000u);
  EXPECT_FALSE(Loaded(me));
  EXPECT_EQ(package_->groups[1].refCount, 1) << "on its way: not asked again";
  EXPECT_EQ(peds_.holds, 0);
  // The test sets the flag itself in place of a finished load. The next evaluation then succeeds
  // and holds group 1, "Boxing", the second name given to LoadTestHierarchy.
  package_->groups[1].flags |= kGroupResident;
  EXPECT_TRUE(Loaded(me));
  EXPECT_EQ(peds_.holds, 1);
  EXPECT_EQ(peds_.held, 1);
  me.ped.animModel = own;
}

}  // namespace

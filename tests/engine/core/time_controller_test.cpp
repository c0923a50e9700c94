/*
 * Checks how a controller turns application time into scaled time, when it lets an update be
 * skipped, and how it is tied to its target. A table of cases runs through ComputeScaledTime, each
 * on a fresh controller because calls leave state behind. The other tests drive DontDoUpdate step
 * by step, where each answer depends on the calls before it, and send a node with its controller
 * through a stream.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "tests/support/engine_scope.h"

namespace {

class TimeControllerTest : public EngineTest {};

// One row of the table: the key range lo to hi, the time put in and the scaled time wanted. The
// comparison is exact, so values should be ones a float can hold exactly.
struct ScaledCase {
  const char* name;
  NiTimeController::CycleType cycle;
  float lo, hi;
  bool backwards;
  float input;
  float want;
};

// Makes GoogleTest show the case name in its messages instead of the raw bytes of the struct.
void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }

class ScaledTime : public EngineTest, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledTime, CycleClampAndDirection) {
  const ScaledCase& c = GetParam();
  NiPointer<NiTimeController> controller = new NiTimeController;
  controller->SetCycleType(c.cycle);
  controller->SetBeginKeyTime(c.lo);
  controller->SetEndKeyTime(c.hi);
  controller->SetPlayBackwards(c.backwards);
  // Application time: the first call's elapsed time is the time itself.
  EXPECT_EQ(controller->ComputeScaledTime(c.input), c.want);
}

// Looping over 1 to 3 has a span of 2, so 6 drops two spans to 2 and 0.5 rises one span to 2.5.
// Reversing over 0 to 2 takes 3 to 1 on the way back. Over 1 to 3, reverse adds the input to the
// low end: 1 gives 1 + 1 = 2. Clamping backwards holds 7 at 5 and mirrors it to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ScaledTime,
    ::testing::Values(
        ScaledCase{"LoopWraps", NiTimeController::LOOP, 1, 3, false, 6, 2},
        ScaledCase{"LoopBelowTheRange", NiTimeController::LOOP, 1, 3, false, 0.5f, 2.5f},
        ScaledCase{"LoopOfNoSpan", NiTimeController::LOOP, 2, 2, false, 7, 2},
        ScaledCase{"ReverseComesBack", NiTimeController::REVERSE, 0, 2, false, 3, 1},
        ScaledCase{"ReverseOfANegativeTime", NiTimeController::REVERSE, 0, 2, false, -1, 1},
        ScaledCase{"ReverseTakesTheInputItself", NiTimeController::REVERSE, 1, 3, false, 1, 2},
        ScaledCase{"ClampHoldsTheEnd", NiTimeController::CLAMP, 0, 5, false, 7, 5},
        ScaledCase{"ClampBackwards", NiTimeController::CLAMP, 0, 5, true, 7, 0},
        ScaledCase{"NoKeyRange", NiTimeController::CLAMP, FLT_MAX, -FLT_MAX, false, 3, -FLT_MAX}),
    [](const ::testing::TestParamInfo<ScaledCase>& info) { return std::string(info.param.name); });

TEST_F(TimeControllerTest, UpdatesAreSkippedWhenNothingChanged) {
  NiPointer<NiTimeController> c = new NiTimeController;
  c->SetBeginKeyTime(0);
  c->SetEndKeyTime(10);
  EXPECT_FALSE(c->DontDoUpdate(1));
  EXPECT_EQ(c->GetScaledTime(), 1.0f);
  EXPECT_TRUE(c->DontDoUpdate(1));  // same time
  c->ForceNextUpdate();
  EXPECT_FALSE(c->DontDoUpdate(1));  // forced once
  EXPECT_TRUE(c->DontDoUpdate(1));
  EXPECT_FALSE(c->DontDoUpdate(2));
  // The last scaled time was 2, and with the end at 2 a time of 3 clamps to 2 again.
  c->SetEndKeyTime(2);
  EXPECT_TRUE(c->DontDoUpdate(3));  // clamped: the scaled time did not move
  c->Stop();
  EXPECT_TRUE(c->DontDoUpdate(4));
  // Stop blocks updates until this call; afterwards even a time before the start time gets
  // through.
  c->Start(5);
  EXPECT_FALSE(c->DontDoUpdate(0.5f));
}

TEST_F(TimeControllerTest, AControllerWithNoKeyRangeUpdatesOnce) {
  NiPointer<NiTimeController> c = new NiTimeController;
  EXPECT_FALSE(c->DontDoUpdate(1));
  EXPECT_EQ(c->GetScaledTime(), -FLT_MAX);
  EXPECT_TRUE(c->DontDoUpdate(2));  // every time maps to the same value
  // Forcing gets past the check even though the scaled time is still -FLT_MAX.
  c->ForceNextUpdate();
  EXPECT_FALSE(c->DontDoUpdate(3));
}

TEST_F(TimeControllerTest, TargetsHoldTheirControllers) {
  NiPointer<NiNode> a = new NiNode, b = new NiNode;
  NiPointer<NiTimeController> c = new NiTimeController;
  c->SetTarget(a);
  EXPECT_EQ(a->GetControllers(), c.Get());
  // Setting a new target also takes the controller off the old one, so it is never in two lists.
  // The local pointer keeps it alive meanwhile.
  c->SetTarget(b);
  EXPECT_EQ(a->GetControllers(), nullptr);
  EXPECT_EQ(b->GetControllers(), c.Get());
  EXPECT_EQ(c->GetTarget(), b.Get());
  c->SetTarget(nullptr);
  EXPECT_EQ(b->GetControllers(), nullptr);
}

TEST_F(TimeControllerTest, RecordRoundTripsAndADetachedTargetIsDropped) {
  // The stream creates objects by class name, so the loader must be registered before
  // LoadFromBuffer meets the controller.
  NiStream::RegisterLoader("NiTimeController",
                           [] { return static_cast<NiObject*>(new NiTimeController); });
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiTimeController> c = new NiTimeController;
  c->SetFrequency(2);
  c->SetPhase(0.5f);
  c->SetCycleType(NiTimeController::LOOP);
  c->SetTarget(root);
  NiStream out;
  // Only the node is inserted; the controller gets into the file because the node holds it.
  out.InsertObject(root);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(buffer, size));
  // SaveToBuffer hands the buffer over to the caller, who frees it with the engine's own function
  // once loading is done.
  NiMemFree(buffer);
  auto* loaded = NiDynamicCast<NiNode>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  NiTimeController* back = loaded->GetControllers();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(c));
  // The target must be the loaded node, not the original root, which is still alive.
  EXPECT_EQ(back->GetTarget(), loaded);
  EXPECT_EQ(back->GetCycleType(), NiTimeController::LOOP);
}

}  // namespace

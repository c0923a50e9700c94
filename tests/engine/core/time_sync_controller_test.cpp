/*
 * Checks how time controllers map an input time onto their key range, what attaching one does to
 * the scene object, and what is left of a controller chain after a save and load. Most cases turn
 * on SetTarget: it links the controller into the target's list and, depending on the kind of
 * controller, also attaches extra data or changes the consistency of the geometry data. Update
 * then writes the application time into that extra data, where the tests read it back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_sync_controller.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class TimeSyncControllerTest : public EngineTest {};

// A streamable controller that says it rewrites vertices.
class VertexController : public NiTimeController {
 public:
  bool IsVertexController() const override { return true; }
};

TEST_F(TimeSyncControllerTest, TheSharedMappingTellsControllersApartByEveryKeyPart) {
  // Alternating controllers that differ in one key part each get their own
  // result, however often the same input comes round.
  struct Case {
    const char* what;
    NiTimeController::CycleType cycle;
    float lo, hi;
    bool backwards;
    float want;
  };
  // The range 1 to 3 is 2 long, so input 6 lands 1 past the start, at 2; mirrored, that is still
  // 2. Clamping 6 to 0..5 gives 5, or 0 when played backwards. Reverse over 0..2 takes 4 for a
  // full trip there and back, so input 4 is at 0 again.
  const Case cases[] = {{"loop", NiTimeController::LOOP, 1, 3, false, 2},
                        {"loop backwards", NiTimeController::LOOP, 1, 3, true, 2},
                        {"clamp", NiTimeController::CLAMP, 0, 5, false, 5},
                        {"clamp backwards", NiTimeController::CLAMP, 0, 5, true, 0},
                        {"reverse", NiTimeController::REVERSE, 0, 2, false, 0}};
  // The second round repeats each key after the others have been used in between, so a result kept
  // under an incomplete key would come back wrong.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      NiPointer<NiTimeController> t = new NiTimeController;
      t->SetCycleType(c.cycle);
      t->SetBeginKeyTime(c.lo);
      t->SetEndKeyTime(c.hi);
      t->SetPlayBackwards(c.backwards);
      EXPECT_EQ(t->ComputeScaledTime(c.cycle == NiTimeController::REVERSE ? 4.0f : 6.0f), c.want);
    }
}

TEST_F(TimeSyncControllerTest, NewShaderControllersAndTheSyncController) {
  NiPointer<NiTimeSyncController> sync = new NiTimeSyncController;
  EXPECT_EQ(sync->GetBeginKeyTime(), 0.0f);
  EXPECT_EQ(sync->GetEndKeyTime(), 0.0f);
  EXPECT_FALSE(sync->GetFlags() & NiTimeController::COMPUTE_SCALED_TIME_MASK);
  EXPECT_FALSE(sync->IsStreamable());
  EXPECT_TRUE(sync->IsKindOf(&NiShaderTimeController::ms_RTTI));
}

TEST_F(TimeSyncControllerTest, UpdatePublishesTheApplicationTime) {
  NiPointer<NiTriShape> shape = MakeBoxShape({0, 0, 0}, 1);
  NiPointer<NiTimeSyncController> sync = new NiTimeSyncController;
  EXPECT_FALSE(sync->TargetIsRequiredType());
  sync->SetTarget(shape);
  EXPECT_TRUE(sync->TargetIsRequiredType());
  auto* extra = NiDynamicCast<NiFloatExtraData>(shape->GetExtraData("ZOV_UpdateTime"));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(sync->GetUpdateTimeData(), extra);
  sync->Update(12.5f);
  EXPECT_EQ(extra->GetValue(), 12.5f);
  // A second controller finds the same extra data.
  NiPointer<NiTimeSyncController> other = new NiTimeSyncController;
  other->SetTarget(shape);
  EXPECT_EQ(other->GetUpdateTimeData(), extra);
  EXPECT_EQ(shape->GetExtraDataSize(), 1u);
  // Stopped, it publishes nothing.
  sync->Stop();
  sync->Update(20.0f);
  EXPECT_EQ(extra->GetValue(), 12.5f);
}

TEST_F(TimeSyncControllerTest, SavingAChainSkipsTheSyncController) {
  // Loading creates objects by class name, so the plain controller needs a loader before the scene
  // is read back.
  NiStream::RegisterLoader("NiTimeController",
                           [] { return static_cast<NiObject*>(new NiTimeController); });
  NiPointer<NiNode> node = new NiNode;
  NiPointer<NiTimeController> b = new NiTimeController;
  NiPointer<NiTimeSyncController> sync = new NiTimeSyncController;
  NiPointer<NiTimeController> a = new NiTimeController;
  b->SetTarget(node);
  sync->SetTarget(node);
  a->SetTarget(node);
  a->SetFrequency(2.0f);
  // SetTarget puts the newest controller at the head, so the chain is a, sync, b, with the one to
  // be skipped in the middle.
  ASSERT_EQ(a->GetNext(), sync.Get());
  NiObjectPtr back = LoadScene(SaveScene(node));
  auto* loaded = NiDynamicCast<NiNode>(back.Get());
  ASSERT_NE(loaded, nullptr);
  NiTimeController* first = loaded->GetControllers();
  ASSERT_NE(first, nullptr);
  // The frequency of 2 marks the head as a; exactly one more controller may follow it, which
  // leaves room for b but not for sync.
  EXPECT_EQ(first->GetFrequency(), 2.0f);
  ASSERT_NE(first->GetNext(), nullptr);
  EXPECT_EQ(first->GetNext()->GetNext(), nullptr);
}

TEST_F(TimeSyncControllerTest, AVertexControllerMakesItsTargetsDataVolatile) {
  NiPointer<NiTriShape> shape = MakeBoxShape({0, 0, 0}, 1);
  // The mask drops the top four bits: the lower twelve must stay as they were while the
  // consistency changes.
  const uint16_t before = shape->GetModelData()->GetDirtyFlags() & 0x0FFF;
  NiPointer<VertexController> c = new VertexController;
  c->SetTarget(shape);
  EXPECT_EQ(shape->GetModelData()->GetConsistency(), uint16_t(NiGeometryData::VOLATILE));
  EXPECT_EQ(shape->GetModelData()->GetDirtyFlags() & 0x0FFF, before);
  NiPointer<NiTriShape> other = MakeBoxShape({0, 0, 0}, 1);
  NiPointer<NiTimeController> plain = new NiTimeController;
  plain->SetTarget(other);
  EXPECT_NE(other->GetModelData()->GetConsistency(), uint16_t(NiGeometryData::VOLATILE));
}

}  // namespace

/*
 * Checks which shapes an alpha accumulator draws as they are registered and which it holds back
 * and sorts until the pass finishes. Box makes shapes at chosen depths, Run takes them through one
 * pass, and Drawn reads the headless renderer's call log. A pass must start with the camera, then
 * register the shapes, then finish. Splitting the log between the last two steps tells early draws
 * from sorted ones. The remaining tests cover the sort arrays' capacity, cloning and saving.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_switch_node.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class AlphaAccumulatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    renderer_ = new NiHeadlessRenderer;
    camera_ = new NiCamera;  // at the origin, looking along +x
    camera_->Update(0.0f);
  }
  // Fixture members would otherwise live until the destructor, which runs after the base teardown,
  // so their references are dropped first.
  void TearDown() override {
    renderer_ = nullptr;
    camera_ = nullptr;
    EngineTest::TearDown();
  }
  // A box at depth x with the given radius; blended when asked.
  NiTriShapePtr Box(float x, float half, bool blended, bool noSorter = false) {
    NiTriShapePtr box = MakeBoxShape({}, half);
    box->SetTranslate({x, 0, 0});
    // An opaque box gets no alpha property at all, so noSorter has no effect without blended.
    if (blended) {
      auto* alpha = new NiAlphaProperty;
      alpha->SetAlphaBlending(true);
      alpha->SetNoSorter(noSorter);
      box->AddProperty(alpha);
    }
    // Both updates must follow the changes above: the first carries the new position into the
    // world transform and bound, the second makes the attached property take effect on the shape.
    box->Update(0.0f);
    box->UpdateProperties();
    return box;
  }
  // The shapes drawn since the last call, in order.
  std::vector<const void*> Drawn() {
    std::vector<const void*> out;
    for (const NiHeadlessRenderer::Call& c : renderer_->GetCalls())
      if (c.kind == NiHeadlessRenderer::CALL_DRAW_SHAPE) out.push_back(c.object);
    // Clearing the log is what lets two calls in one pass report separate phases.
    renderer_->ClearCalls();
    return out;
  }
  // Returns what was drawn by FinishAccumulating when atRegistration is given. Without it the log
  // is not read in between, so the result holds the draws of both phases.
  std::vector<const void*> Run(NiAlphaAccumulator& acc, const std::vector<NiTriShape*>& shapes,
                               std::vector<const void*>* atRegistration = nullptr) {
    NiVisibleArray visible;
    for (NiTriShape* s : shapes) visible.Add(*s);
    renderer_->ClearCalls();
    acc.StartAccumulating(camera_);
    acc.RegisterObjectArray(visible);
    if (atRegistration) *atRegistration = Drawn();
    acc.FinishAccumulating();
    return Drawn();
  }

  NiPointer<NiHeadlessRenderer> renderer_;
  NiCameraPtr camera_;
};

TEST_F(AlphaAccumulatorTest, OpaqueDrawsAtOnceAndBlendedDrawsFarthestFirst) {
  NiTriShapePtr opaque = Box(7, 1, false), a = Box(10, 1, true), b = Box(5, 1, true);
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  std::vector<const void*> early;
  const std::vector<const void*> late = Run(*acc, {opaque, a, b}, &early);
  EXPECT_EQ(early, std::vector<const void*>({opaque.Get()}));
  EXPECT_EQ(late, std::vector<const void*>({a.Get(), b.Get()}));
  EXPECT_FALSE(acc->IsAccumulating());
  EXPECT_EQ(acc->GetHeldCount(), 0u);
}

TEST_F(AlphaAccumulatorTest, TheClosestPointMeasuresToTheNearSideOfTheSphere) {
  // Radius 8 at depth 10 is 2 deep; radius 1 at depth 5 is 4 deep.
  NiTriShapePtr big = Box(10, 1, true), small = Box(5, 1, true);
  NiBound wide = big->GetWorldBound();
  // The radii are put straight into the world bounds after Box has updated them; another Update
  // would work them out afresh.
  wide.m_fRadius = 8;
  big->SetWorldBound(wide);
  NiBound narrow = small->GetWorldBound();
  narrow.m_fRadius = 1;
  small->SetWorldBound(narrow);
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  acc->SetSortByClosestPoint(true);
  // By near side, small at 4 is farther than big at 2 and draws first. By centre, 10 beats 5 and
  // the order turns round.
  EXPECT_EQ(Run(*acc, {big, small}), std::vector<const void*>({small.Get(), big.Get()}));
  acc->SetSortByClosestPoint(false);
  EXPECT_EQ(Run(*acc, {big, small}), std::vector<const void*>({big.Get(), small.Get()}));
}

TEST_F(AlphaAccumulatorTest, TheNoSorterBitCountsOnlyWhileObserved) {
  NiTriShapePtr hinted = Box(3, 1, true, true);
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  std::vector<const void*> early;
  EXPECT_TRUE(Run(*acc, {hinted}, &early).empty());
  EXPECT_EQ(early, std::vector<const void*>({hinted.Get()}));
  acc->SetObserveNoSortHint(false);
  // Run assigns a new list to early, so nothing from the first pass is left in it.
  EXPECT_EQ(Run(*acc, {hinted}, &early), std::vector<const void*>({hinted.Get()}));
  EXPECT_TRUE(early.empty());
}

TEST_F(AlphaAccumulatorTest, GeometryUnderAnUnsortedNodeDrawsAtRegistration) {
  NiSortAdjustNodePtr node = new NiSortAdjustNode;
  node->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
  NiTriShapePtr blended = Box(3, 1, true);
  node->AttachChild(blended);
  node->Update(0.0f);
  NiVisibleArray visible;
  NiCullingProcess process(&visible);
  // With no active planes the frustum culls nothing, so the node's one child has to arrive in the
  // array.
  process.SetActivePlanes(0);
  process.TestObject(node);
  ASSERT_EQ(visible.GetCount(), 1u);
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  std::vector<const void*> early;
  // Box left the no-sorter bit unset, so drawing early here is owed to the node's sorting mode.
  EXPECT_TRUE(Run(*acc, {blended}, &early).empty());
  EXPECT_EQ(early, std::vector<const void*>({blended.Get()}));
}

TEST_F(AlphaAccumulatorTest, AnEmptyArrayDrawsNothingAndTheSortArraysGrowToFit) {
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  EXPECT_TRUE(Run(*acc, {}).empty());
  EXPECT_EQ(acc->GetMaxItems(), 0u);
  NiTriShapePtr a = Box(1, 1, true), b = Box(2, 1, true), c = Box(3, 1, true);
  Run(*acc, {a, b});
  EXPECT_EQ(acc->GetMaxItems(), 2u);
  // Capacity is a high-water mark: one shape after two leaves it at 2, and three raise it to 3.
  Run(*acc, {a});
  EXPECT_EQ(acc->GetMaxItems(), 2u);
  EXPECT_EQ(Run(*acc, {a, b, c}), std::vector<const void*>({c.Get(), b.Get(), a.Get()}));
  EXPECT_EQ(acc->GetMaxItems(), 3u);
}

TEST_F(AlphaAccumulatorTest, BothNamesMakeTheAccumulatorAndACloneKeepsItsFlags) {
  for (const char* name : {"NiAlphaAccumulator", "NiClusterAccumulator"}) {
    NiObjectPtr made = NiStream::GetLoader(name)();
    EXPECT_NE(NiDynamicCast<NiAlphaAccumulator>(made.Get()), nullptr) << name;
  }
  NiAlphaAccumulatorPtr acc = new NiAlphaAccumulator;
  // Observing the hint is the default, as the no-sorter test relies on, so a clone that merely
  // took defaults would fail here.
  acc->SetObserveNoSortHint(false);
  acc->SetSortByClosestPoint(true);
  NiObjectPtr clone = acc->Clone();
  auto* copy = static_cast<NiAlphaAccumulator*>(clone.Get());
  EXPECT_FALSE(copy->GetObserveNoSortHint());
  EXPECT_TRUE(copy->GetSortByClosestPoint());
  NiObjectPtr loaded = LoadScene(SaveScene(acc));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(acc));
}

}  // namespace

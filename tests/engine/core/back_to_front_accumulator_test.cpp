#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_lod_node.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class BackToFrontTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    renderer_ = new NiHeadlessRenderer;
    camera_ = new NiCamera;  // at the origin, looking along +x
    camera_->Update(0.0f);
  }
  void TearDown() override {
    // The shapes are released here along with the renderer and camera, before the base teardown
    // instead of in the destructor after it.
    shapes_.clear();
    renderer_ = nullptr;
    camera_ = nullptr;
    EngineTest::TearDown();
  }
  NiTriShape* Box(float depth) {
    NiTriShapePtr box = MakeBoxShape({}, 0.5f);
    box->SetTranslate({depth, 0, 0});
    box->Update(0.0f);
    // shapes_ keeps the box alive after the local pointer goes, so the raw pointer returned stays
    // valid until TearDown.
    shapes_.push_back(box);
    return box;
  }
  // One pass over the given shapes; the depths (x) of what was drawn, in order.
  std::vector<float> Pass(NiBackToFrontAccumulator& acc, const std::vector<NiTriShape*>& shapes) {
    NiVisibleArray visible;
    for (NiTriShape* s : shapes) visible.Add(*s);
    renderer_->ClearCalls();
    acc.StartAccumulating(camera_);
    acc.RegisterObjectArray(visible);
    // The held count must equal the input right after registration, which shows that nothing was
    // drawn early, though these boxes are opaque.
    EXPECT_EQ(acc.GetHeldCount(), shapes.size());
    acc.FinishAccumulating();
    std::vector<float> out;
    for (const NiHeadlessRenderer::Call& c : renderer_->GetCalls())
      if (c.kind == NiHeadlessRenderer::CALL_DRAW_SHAPE)
        out.push_back(static_cast<const NiTriShape*>(c.object)->GetWorldTranslate().x);
    return out;
  }

  NiPointer<NiHeadlessRenderer> renderer_;
  NiCameraPtr camera_;
  std::vector<NiTriShapePtr> shapes_;
};

TEST_F(BackToFrontTest, EverythingIsDrawnFarthestFirst) {
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  EXPECT_EQ(Pass(*acc, {Box(5), Box(1), Box(3)}), std::vector<float>({5, 3, 1}));
  EXPECT_FALSE(acc->IsAccumulating());
  EXPECT_EQ(acc->GetHeldCount(), 0u);
}

TEST_F(BackToFrontTest, AnEmptyPassDrawsNothingAndKeepsTheArrays) {
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  Pass(*acc, {Box(1), Box(2)});
  EXPECT_EQ(acc->GetMaxItems(), 2u);
  EXPECT_TRUE(Pass(*acc, {}).empty());
  EXPECT_EQ(acc->GetMaxItems(), 2u);
  // A smaller pass keeps them too; a larger one grows them to exactly its count.
  Pass(*acc, {Box(1)});
  EXPECT_EQ(acc->GetMaxItems(), 2u);
  Pass(*acc, {Box(1), Box(2), Box(3), Box(4), Box(5)});
  EXPECT_EQ(acc->GetMaxItems(), 5u);
}

TEST_F(BackToFrontTest, ASecondPassDoesNotDrawTheFirstPassAgain) {
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  Pass(*acc, {Box(1), Box(2), Box(3)});
  // Entries left from the first pass would show up as 3, 2 and 1 beside the 7, and would also
  // break the held count checked in Pass.
  EXPECT_EQ(Pass(*acc, {Box(7)}), std::vector<float>({7}));
}

TEST_F(BackToFrontTest, EqualDepthsAreAllDrawn) {
  // Boxes at one depth may come out in either order, since only depths are compared; a lost or
  // doubled box would still change the list.
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  EXPECT_EQ(Pass(*acc, {Box(2), Box(4), Box(2), Box(2), Box(4)}),
            std::vector<float>({4, 4, 2, 2, 2}));
}

TEST_F(BackToFrontTest, TheQuicksortOrdersAnyInputLikeTheStandardSort) {
  // The fixed seed keeps the inputs the same from run to run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-50, 50);
  for (int size : {0, 1, 2, 3, 10, 257, 2000}) {
    std::vector<float> depths(static_cast<size_t>(size));
    for (float& d : depths) d = float(value(random));
    // Sorted and all-equal inputs are the classic hard cases for a quicksort, so two of the sizes
    // are turned into them.
    if (size == 257) std::sort(depths.begin(), depths.end());       // already sorted
    if (size == 10) std::fill(depths.begin(), depths.end(), 3.0f);  // all equal
    std::vector<NiGeometry*> items(depths.size());
    // Each pointer encodes its depth: -50 becomes 1 and 50 becomes 101, never null. They point at
    // no object, so the sort may move them but must not dereference them.
    for (size_t i = 0; i < items.size(); ++i)
      items[i] = reinterpret_cast<NiGeometry*>(uintptr_t(1 + int(depths[i]) + 50));
    std::vector<float> expected = depths;
    std::sort(expected.begin(), expected.end());
    // The bounds are inclusive, so size 0 passes a last index of -1, which must do nothing.
    NiBackToFrontAccumulator::SortByDepth(items.data(), depths.data(), 0, size - 1);
    EXPECT_EQ(depths, expected) << size;
    // Each object moved with its depth.
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(uintptr_t(items[i]), uintptr_t(1 + int(depths[i]) + 50)) << size;
  }
}

TEST_F(BackToFrontTest, TheCloneIsANewEmptyAccumulatorOfTheSameKind) {
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  // The source has grown its arrays to 2, so the clone's capacity of 0 shows that they are not
  // copied.
  Pass(*acc, {Box(1), Box(2)});
  NiObjectPtr clone = acc->Clone();
  auto* copy = NiDynamicCast<NiBackToFrontAccumulator>(clone.Get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(NiDynamicCast<NiAlphaAccumulator>(clone.Get()), nullptr);
  EXPECT_EQ(copy->GetMaxItems(), 0u);
  EXPECT_EQ(copy->GetHeldCount(), 0u);
  EXPECT_STREQ(copy->GetClassRecord()->GetName(), "NiBackToFrontAccumulator");
}

// A kind of level-of-detail data that keeps the interface's comparison.
class PlainLODData : public NiLODData {
 public:
  // These overrides are the least needed to create an object; IsEqualTo is left out on purpose, so
  // the test reaches the inherited version.
  int32_t GetLODLevel(const NiCamera*, const NiLODNode*) const override { return 0; }
  void UpdateWorldData(NiLODNode*) override {}
  NiLODData* Duplicate() const override { return new PlainLODData; }
  int32_t GetLODIndex(int32_t forced) const override { return forced; }
};

TEST_F(BackToFrontTest, LevelOfDetailDataThatKeepsTheInterfacesComparisonEqualsAnyObject) {
  NiPointer<NiLODData> plain = new PlainLODData;
  NiNodePtr node = new NiNode;
  NiPointer<NiRangeLODData> range = new NiRangeLODData;
  // The inherited comparison accepts whatever object is not null, even a node. Equality is
  // therefore one-sided: plain equals range, but range does not equal plain.
  EXPECT_TRUE(plain->IsEqualTo(node));
  EXPECT_TRUE(plain->IsEqualTo(range));
  EXPECT_FALSE(plain->IsEqualTo(nullptr));
  // The concrete kinds still compare their kind and fields.
  EXPECT_FALSE(range->IsEqualTo(plain));
  EXPECT_STREQ(NiLODData::ms_RTTI.GetName(), "NiLODData");
  EXPECT_EQ(NiLODData::ms_RTTI.GetParent(), &NiObject::ms_RTTI);
}

}  // namespace

/*
 * Checks a sample animated scene in two ways: its raw bytes must name ten controller and
 * interpolator classes, and a stream must load it, save it back byte for byte and play it. The
 * fixture registers the scene's loaders before each test body runs. The playing half works on the
 * objects left by the load, so a failed load ends that test early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/animated_scene.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class AnimatedSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAnimatedSceneLoaders();
  }
};

TEST_F(AnimatedSceneTest, NamesEveryControllerAndBlendClass) {
  const std::vector<uint8_t> bytes = BuildAnimatedSceneBytes();
  ASSERT_FALSE(bytes.empty());
  for (const char* name :
       {"NiMultiTargetTransformController", "NiTransformController", "NiRollController",
        "NiBlendTransformInterpolator", "NiBlendAccumTransformInterpolator",
        "NiBlendFloatInterpolator", "NiBlendPoint3Interpolator", "NiBlendQuaternionInterpolator",
        "NiBlendColorInterpolator", "NiBlendBoolInterpolator"}) {
    NifBytes sized;
    sized.SizedText(name);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), sized.Bytes().begin(), sized.Bytes().end()),
              bytes.end())
        << name;
  }
}

TEST_F(AnimatedSceneTest, LoadsSavesTheSameBytesAndPlays) {
  const std::vector<uint8_t> bytes = BuildAnimatedSceneBytes();
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) << in.GetErrorMessage();
  ASSERT_EQ(in.GetObjectCount(), 6u);
  NiStream out;
  // Inserting in load order keeps the objects in their original sequence, which the byte
  // comparison below depends on.
  for (uint32_t i = 0; i < in.GetObjectCount(); ++i) out.InsertObject(in.GetObjectAt(i));
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(out.SaveToBuffer(buffer, size));
  // A mismatch here does not leave the test, so the buffer is still freed below.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), bytes);
  NiMemFree(buffer);

  auto* root = NiDynamicCast<NiNode>(in.GetObjectAt(0));
  ASSERT_NE(root, nullptr);
  auto* hips = NiDynamicCast<NiNode>(root->GetAt(0));
  ASSERT_NE(hips, nullptr);
  auto* multi = NiDynamicCast<NiMultiTargetTransformController>(root->GetControllers());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetTargetAt(0), hips);
  // The hips walk 2 a loop and keep going: 0 at the first update (it starts
  // the accumulation), 1 half a loop later, 1.7 after the wrap to 0.1.
  const float times[] = {0.25f, 0.75f, 1.1f};
  const float want[] = {0.0f, 1.0f, 1.7f};
  // The updates must run in this order, as the walk builds on the earlier ones: 1.1 - 0.25 = 0.85
  // of a loop, times 2, is 1.7.
  for (int i = 0; i < 3; ++i) {
    root->Update(times[i]);
    EXPECT_NEAR(hips->GetTranslate().x, want[i], 1e-5f) << "at " << times[i];
  }
}

}  // namespace

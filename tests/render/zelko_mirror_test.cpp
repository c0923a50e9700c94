/*
 * Checks a mirror from its corners to the drawn frame: four corners and a viewing camera give it a
 * plane and a frustum, the viewing camera is reflected through that plane, and the main view's
 * click draws the mirror's pass before its own. Init has to come first, because without it there
 * is no camera to write the reflection into. Cull reversal lives in flags that outlast a test, so
 * the tests that change the effect shaders' flag set it back to true at their end.
 */
#include "render/zelko_mirror.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "render/main_view_click.h"
#include "render/zelko_shadow_click.h"
#include "tests/support/engine_scope.h"

namespace {

class ZelkoMirrorTest : public EngineTest {};

// A mirror standing in the plane x = 5, its corners in order round it.
void SetWallAtFive(QmZelkoMirror& mirror, const NiCamera* camera) {
  mirror.SetPlane(NiPoint3(5, 0, 0), NiPoint3(5, 1, 0), NiPoint3(5, 1, 1), NiPoint3(5, 0, 1),
                  camera);
}

TEST_F(ZelkoMirrorTest, ThePlaneComesFromTheCornersAndTheFrustumFromTheCamera) {
  QmZelkoMirrorPtr mirror = new QmZelkoMirror;
  mirror->Init();
  ASSERT_NE(mirror->GetCamera(), nullptr);
  EXPECT_FLOAT_EQ(mirror->GetCamera()->GetMinNearPlaneDist(), 0.1f);
  EXPECT_FLOAT_EQ(mirror->GetCamera()->GetMaxFarNearRatio(), 1000.0f);
  EXPECT_FALSE(mirror->IsActive());
  NiCameraPtr camera = new NiCamera;
  // Near 0.5 and far 400 give a ratio of 800, inside the limits checked above (0.1 and 1000), so
  // the frustum can be copied unchanged.
  camera->SetViewFrustum(NiFrustum(-0.4f, 0.4f, 0.3f, -0.3f, 0.5f, 400.0f, false));
  SetWallAtFive(*mirror, camera);
  EXPECT_TRUE(mirror->IsActive());
  const float* plane = mirror->GetPlane();
  EXPECT_FLOAT_EQ(plane[0], -1.0f);
  EXPECT_FLOAT_EQ(plane[1], 0.0f);
  EXPECT_FLOAT_EQ(plane[2], 0.0f);
  // On the wall -1 * 5 + 5 = 0; the origin gives +5, so the normal points to the origin's side.
  EXPECT_FLOAT_EQ(plane[3], 5.0f) << "n.p + d = 0 on the plane";
  EXPECT_FLOAT_EQ(mirror->GetCamera()->GetViewFrustum().m_fFar, 400.0f);
  EXPECT_FLOAT_EQ(mirror->GetCamera()->GetViewFrustum().m_fLeft, -0.4f);
  mirror->ClearActive();
  EXPECT_FALSE(mirror->IsActive());
}

// The camera is moved through the plane; its axes only turn in it, however
// far the plane lies from the origin.
TEST_F(ZelkoMirrorTest, TheReflectedCameraStandsBehindTheMirrorLookingBack) {
  QmZelkoMirrorPtr mirror = new QmZelkoMirror;
  mirror->Init();
  NiCameraPtr camera = new NiCamera;
  camera->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
  // Update carries the local translation into the world transform; SetTranslate alone would leave
  // the world position behind.
  camera->Update(0.0f, true);
  SetWallAtFive(*mirror, camera);
  NiCamera* seen = mirror->BuildReflectedCamera(camera);
  ASSERT_EQ(seen, mirror->GetCamera());
  // The camera stands 4 in front of the wall at x = 1, so its image stands 4 behind it: 2 * 5 - 1
  // = 9.
  EXPECT_FLOAT_EQ(seen->GetWorldTranslate().x, 9.0f);
  EXPECT_FLOAT_EQ(seen->GetWorldTranslate().y, 2.0f);
  EXPECT_FLOAT_EQ(seen->GetWorldTranslate().z, 3.0f);
  // A direction must leave out the plane's distance: (1, 0, 0) turns into (-1, 0, 0), whereas
  // reflected as a point it would get x = 9.
  const NiPoint3 ahead = seen->GetWorldRotate().GetColumn(0);
  EXPECT_FLOAT_EQ(ahead.x, -1.0f);
  EXPECT_FLOAT_EQ(ahead.y, 0.0f);
  const NiPoint3 up = seen->GetWorldRotate().GetColumn(1);
  EXPECT_FLOAT_EQ(up.y, 1.0f);
  // Only the first axis flips, so the three axes change handedness and triangles wind the other
  // way on screen. That is why the mirror's pass needs its cull mode reversed.
  const NiPoint3 third = seen->GetWorldRotate().GetColumn(2);
  EXPECT_FLOAT_EQ(third.z, 1.0f) << "the second axis crossed with the first";
}

TEST_F(ZelkoMirrorTest, WithoutInitThereIsNoReflectedCamera) {
  QmZelkoMirrorPtr mirror = new QmZelkoMirror;
  NiCameraPtr camera = new NiCamera;
  SetWallAtFive(*mirror, camera);
  EXPECT_EQ(mirror->BuildReflectedCamera(camera), nullptr);
  EXPECT_STREQ(mirror->GetClassRecord()->GetName(), "QmZelkoMirror");
}

TEST_F(ZelkoMirrorTest, TheShadowClickLeavesTheCullReversedFlagClearAndItsMapDrawn) {
  QmShadowRenderClickFactory factory;
  NiPointer<NiShadowRenderClick> click = factory.CreateClick();
  ASSERT_NE(click, nullptr);
  EXPECT_STREQ(click->GetClassRecord()->GetName(), "QmZelkoShadowRenderClick");
  EXPECT_TRUE(click->GetClassRecord()->IsKindOf(&NiShadowRenderClick::ms_RTTI));
  click->SetShadowFlags(NiShadowRenderClick::RENDER_PENDING);
  // Set beforehand, so that finding it clear afterwards shows the click itself cleared it.
  SetCullReverseFlag(true);
  click->PerformRendering(1);
  EXPECT_FALSE(CullReverseFlag());
  EXPECT_FALSE(NiD3DXEffectShader::GetCullModeFromGeometry()) << "the effect shaders' own flag";
  EXPECT_EQ(click->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING, 0);
  NiD3DXEffectShader::SetCullModeFromGeometry(true);
}

// Notes, for each world pass, whether it was the mirror's and whether the
// effect shaders were told to reverse their cull mode.
class PassNotingAccumulator : public QmZelkoAccumulator {
 public:
  void StartAccumulating(const NiCamera* camera) override {
    // Noted before the base class runs, so the pair holds the state in which the pass begins.
    passes.push_back({IsMirrorPass(), NiD3DXEffectShader::GetCullModeFromGeometry()});
    QmZelkoAccumulator::StartAccumulating(camera);
  }
  std::vector<std::pair<bool, bool>> passes;
};

TEST_F(ZelkoMirrorTest, OnlyTheMirrorsPassDrawsWithTheEffectCullModeReversed) {
  NiCameraPtr camera = new NiCamera;
  camera->SetViewFrustum(NiFrustum(-0.4f, 0.4f, 0.3f, -0.3f, 0.5f, 400.0f, false));
  camera->Update(0.0f);
  QmZelkoMirrorPtr mirror = new QmZelkoMirror;
  mirror->Init();
  QmZelkoMainViewRenderClickPtr click = new QmZelkoMainViewRenderClick;
  NiPointer<PassNotingAccumulator> accumulator = new PassNotingAccumulator;
  click->SetCamera(camera);
  click->SetSceneRoot(new NiNode);
  click->SetAccumulator(accumulator);
  click->SetMirror(mirror);
  // Starts as true, so the false seen in the main pass must come from the click.
  NiD3DXEffectShader::SetCullModeFromGeometry(true);
  click->PerformRendering(1);
  ASSERT_EQ(accumulator->passes.size(), 1u) << "no mirror chosen";
  EXPECT_FALSE(accumulator->passes[0].second);

  accumulator->passes.clear();
  SetWallAtFive(*mirror, camera);
  ASSERT_TRUE(mirror->IsActive());
  click->PerformRendering(2);
  ASSERT_EQ(accumulator->passes.size(), 2u);
  // The mirror's pass comes first with the flag set, and the click has to clear it again before
  // the main pass.
  EXPECT_EQ(accumulator->passes[0], std::make_pair(true, true)) << "the mirror's pass";
  EXPECT_EQ(accumulator->passes[1], std::make_pair(false, false)) << "the main pass";
  EXPECT_FALSE(CullReverseFlag());
  NiD3DXEffectShader::SetCullModeFromGeometry(true);
}

}  // namespace

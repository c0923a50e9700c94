/*
 * Drives the scene-drawing path against a headless renderer that logs the calls it receives, then
 * checks that log, the draw counters and the culling results. A frame runs its steps, a step its
 * clicks and a click its views; a view gathers geometry through a culling process, or by walking
 * its scenes when it has none, and the renderer records the draws. The tests take this path in
 * pieces, from camera matrices and plane masks up to whole frames and their heap use. Tests that
 * cull a scene call Update on it first so that world bounds are current, or else place the bounds
 * by hand.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_render_state_properties.h"

#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_standard_allocator.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"

namespace {

using Kind = NiHeadlessRenderer::CallKind;

class RenderTest : public EngineTest {};

// The near plane kept is the largest of the requested value, a floor of 0.1 and the far plane
// divided by 10000. With far at 5000 the ratio gives 0.5; with far at 500 it gives 0.05, so the
// floor of 0.1 wins; a request of 2 beats both.
TEST_F(RenderTest, CameraNearPlaneTakesTheLargestOfItsLimits) {
  struct Case {
    float nearPlane, farPlane, expected;
  };
  const Case cases[] = {{0.01f, 5000.0f, 0.5f}, {0.01f, 500.0f, 0.1f}, {2.0f, 500.0f, 2.0f}};
  for (const Case& c : cases) {
    NiCameraPtr cam = new NiCamera;
    cam->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, c.nearPlane, c.farPlane, false));
    EXPECT_FLOAT_EQ(cam->GetViewFrustum().m_fNear, c.expected) << c.nearPlane << " " << c.farPlane;
  }
}

// The last row (1, 0, 0, 0) makes the divisor w equal to world x, so an unturned camera looks
// along +x. A new camera has its near plane at 1 and its far plane at 2.
TEST_F(RenderTest, NewCameraProjectsDepthZeroAtNearAndOneAtFar) {
  NiCameraPtr cam = new NiCamera;
  const auto& m = cam->GetWorldToCameraMatrix();
  EXPECT_FLOAT_EQ(m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(m[3][1], 0.0f);
  EXPECT_FLOAT_EQ(m[3][2], 0.0f);
  EXPECT_FLOAT_EQ(m[3][3], 0.0f);
  // Projects the point (d, 0, 0): row 2 gives z, and the division by d stands for the division by
  // w.
  auto depth = [&](float d) { return (m[2][0] * d + m[2][3]) / d; };
  EXPECT_NEAR(depth(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(depth(2.0f), 1.0f, 1e-6f);
}

// The horizontal range 1 to 5 needs a scale of 2 / (5 - 1) = 0.5 and an offset of -(5 + 1) / (5 -
// 1) = -1.5. So 1 maps to 0.5 - 1.5 = -1 and 5 maps to 2.5 - 1.5 = 1. A range centred on zero
// would need no offset and leave that term untested.
TEST_F(RenderTest, OrthographicCameraMapsAnOffCentreFrustumToMinusOneAndOne) {
  NiCameraPtr cam = new NiCamera;
  cam->SetViewFrustum(NiFrustum(1.0f, 5.0f, 2.0f, -2.0f, 1.0f, 10.0f, true));
  cam->Update(0.0f);
  const auto& m = cam->GetWorldToCameraMatrix();
  // Right is +z for an identity rotation.
  EXPECT_NEAR(m[0][2] * 1.0f + m[0][3], -1.0f, 1e-6f);
  EXPECT_NEAR(m[0][2] * 5.0f + m[0][3], 1.0f, 1e-6f);
}

// The camera sits at the origin, so the first target gives no direction at all and the second lies
// along the up vector, which leaves no way to derive a right vector. Both are reported by a false
// return; the third target is at right angles to up and turns the camera to +z.
TEST_F(RenderTest, LookAtRefusesItsOwnPositionAndAParallelUp) {
  NiCameraPtr cam = new NiCamera;
  EXPECT_FALSE(cam->LookAtWorldPoint({0, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(cam->LookAtWorldPoint({0, 5, 0}, {0, 1, 0}));
  EXPECT_TRUE(cam->LookAtWorldPoint({0, 0, 5}, {0, 1, 0}));
  const NiPoint3 dir = cam->GetWorldDirection();
  EXPECT_NEAR(dir.z, 1.0f, 1e-6f);
}

// A geometry with a bound placed by hand.
NiGeometry* Probe(const NiPoint3& centre, float radius) {
  NiGeometry* g = MakeBoxShape({}, 1.0f);
  // Set directly, so the bound under test has nothing to do with the size or place of the box.
  g->SetWorldBound(NiBound(centre, radius));
  return g;
}

// A sphere is rejected when its centre is exactly one radius behind a plane and accepted when it
// is one radius in front. With a radius of 0.25, x = 0.75 is culled at the near plane while x =
// 1.25 is kept, and x = 2.25 is culled at the far plane while x = 1.75 is kept.
TEST_F(RenderTest, CullingTreatsABoundExactlyItsRadiusFromAPlaneAsOnOneSide) {
  // Camera at the origin looking along +x; near plane at x = 1, far at x = 2.
  NiCameraPtr cam = new NiCamera;
  struct Case {
    float x;
    bool visible;
    const char* what;
  };
  // A power of two, so that 1 + r and 2 - r are exact in floating point and the cases land on the
  // boundary itself rather than near it.
  const float r = 0.25f;
  const Case cases[] = {{1.0f + r, true, "exactly radius in front of near"},
                        {1.0f - r, false, "exactly radius behind near"},
                        {2.0f - r, true, "exactly radius in front of far"},
                        {2.0f + r, false, "exactly radius behind far"},
                        {1.0f, true, "straddling near"}};
  for (const Case& c : cases) {
    NiVisibleArray visible;
    NiCullingProcess process(&visible);
    process.SetCamera(cam);
    ASSERT_TRUE(process.SetFrustum(cam->GetViewFrustum()));
    NiGeometryPtr g = Probe({c.x, 0, 0}, r);
    process.TestObject(g);
    EXPECT_EQ(visible.GetCount(), c.visible ? 1u : 0u) << c.what;
    // The six low bits stand for the six frustum planes. Testing an object may clear some on the
    // way down, but they must be back afterwards or the next object would skip planes it still has
    // to be tested against.
    EXPECT_EQ(process.GetActivePlanes(), 0x3Fu) << c.what;
  }
}

// Records the plane mask each visible geometry was accepted under.
class MaskRecorder : public NiCullingProcess {
 public:
  // Virtual append sends accepted geometry to the override below. Since that override just notes
  // the mask, the visible array may be null.
  explicit MaskRecorder(NiVisibleArray* v) : NiCullingProcess(v) { SetUseVirtualAppend(true); }
  void AppendObject(NiGeometry&) override { masks.push_back(GetActivePlanes()); }
  std::vector<uint32_t> masks;
};

// The node's sphere reaches from x = 1.4 to 1.6, well between the planes at 1 and 2, so no plane
// can cut anything within it. Its children are therefore accepted under a mask of 0, and the full
// mask 0x3F returns once the node is done.
TEST_F(RenderTest, AnObjectInsideAllPlanesClearsTheMaskForItsChildrenOnly) {
  NiCameraPtr cam = new NiCamera;
  NiNodePtr inside = new NiNode;
  inside->AttachChild(MakeBoxShape({}, 1.0f));
  inside->AttachChild(MakeBoxShape({}, 1.0f));
  inside->SetWorldBound(NiBound({1.5f, 0, 0}, 0.1f));
  // The children's bounds are placed by hand too, inside the parent's, since a cleared mask relies
  // on the parent's bound enclosing them.
  for (uint32_t i = 0; i < 2; ++i) inside->GetAt(i)->SetWorldBound(NiBound({1.5f, 0, 0}, 0.05f));
  MaskRecorder process(nullptr);
  process.SetCamera(cam);
  process.SetFrustum(cam->GetViewFrustum());
  process.TestObject(inside);
  EXPECT_EQ(process.masks, (std::vector<uint32_t>{0u, 0u}));
  EXPECT_EQ(process.GetActivePlanes(), 0x3Fu);
}

// A null scene makes Process return before it takes the camera, so GetCamera still gives null.
TEST_F(RenderTest, ProcessWithoutASceneLeavesTheArrayAndCameraAlone) {
  NiCameraPtr cam = new NiCamera;
  NiVisibleArray visible;
  NiCullingProcess process(&visible);
  process.Process(cam, nullptr, nullptr);
  EXPECT_EQ(visible.GetCount(), 0u);
  EXPECT_EQ(process.GetCamera(), nullptr);
}

TEST_F(RenderTest, VisibleArrayShrinkKeepsTheLeadingEntries) {
  NiVisibleArray visible(0, 2);
  // Holds references to the shapes, so the address compared at the end belongs to a live object.
  std::vector<NiGeometryPtr> shapes;
  for (int i = 0; i < 5; ++i) {
    shapes.push_back(MakeBoxShape({}, 1.0f));
    visible.Add(*shapes.back());
  }
  // Shrinking below the count of 5 must cut the count as well, or indices 2 to 4 would reach past
  // the storage.
  visible.SetAllocatedSize(2);
  EXPECT_EQ(visible.GetCount(), 2u);
  EXPECT_EQ(&visible.GetAt(1), shapes[1].Get());
}

TEST_F(RenderTest, RendererConvertsPixelsAndRestoresTheInitialMaterial) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer(640, 480);
  uint32_t x = 0, y = 0;
  // 0.999 x 640 = 639.36 becomes pixel 639, the last column, and 0.5 x 480 becomes row 240.
  renderer->ConvertNormalizedToPixels(0.999f, 0.5f, x, y);
  EXPECT_EQ(x, 639u);
  EXPECT_EQ(y, 240u);
  NiMaterial* initial = renderer->GetDefaultMaterial();
  // The least a material needs in order to be created; the test compares its address and asks it
  // for no shader.
  class Plain : public NiMaterial {
   public:
    Plain() : NiMaterial("Plain") {}
    bool IsShaderCurrent(NiShader*, const NiGeometry*, const NiSkinInstance*,
                         const NiPropertyState*, const NiDynamicEffectState*, uint32_t) override {
      return true;
    }
    NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                               const NiDynamicEffectState*, uint32_t) override {
      return nullptr;
    }
    void UnloadShaders() override {}
  };
  NiMaterialPtr other = new Plain;
  renderer->SetDefaultMaterial(other);
  EXPECT_EQ(renderer->GetDefaultMaterial(), other.Get());
  // Null does not leave the renderer without a material: it brings back the one the renderer
  // started with.
  renderer->SetDefaultMaterial(nullptr);
  EXPECT_EQ(renderer->GetDefaultMaterial(), initial);
  // Outside a frame the camera is not passed on.
  NiCameraPtr cam = new NiCamera;
  renderer->SetCameraData(cam);
  EXPECT_TRUE(renderer->GetCalls().empty());
}

// Two view clicks over one scene: the first binds and clears the default
// target, the second finds it bound and clears it in place.
struct TwoClickFrame {
  // Declared first, so the renderer exists before the other members are built and goes after them.
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiNodePtr scene = new NiNode;
  NiCameraPtr camera = new NiCamera;
  NiVisibleArray culled;
  // Keeps the address of culled, which therefore has to be declared above it. Both clicks share
  // this one culler and its array.
  NiCullingProcessPtr culler = new NiCullingProcess(&culled);
  NiRenderFramePtr frame = new NiRenderFrame;
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  NiViewRenderClickPtr first = new NiViewRenderClick, second = new NiViewRenderClick;

  TwoClickFrame() {
    // Looking along +x with planes at 1 and 100, the camera sees the boxes at x = 10, 11 and 12
    // but not the one at -10.
    camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f, false));
    for (int i = 0; i < 3; ++i) scene->AttachChild(MakeBoxShape({10.0f + i, 0, 0}, 0.5f));
    scene->AttachChild(MakeBoxShape({-10, 0, 0}, 0.5f));  // behind the camera
    // Culling reads world bounds, so the scene must be updated after the boxes are attached and
    // before a frame is drawn.
    scene->Update(0.0f);
    camera->Update(0.0f);
    for (NiViewRenderClick* click : {first.Get(), second.Get()}) {
      // Each click gets a view of its own, because a view caches the geometry it gathers.
      auto* view = new Ni3DRenderView(camera, culler);
      view->AppendScene(scene);
      click->AppendRenderView(view);
      click->SetClearFlags(NiRenderer::CLEAR_ALL);
      step->AppendRenderClick(click);
    }
    frame->AppendRenderStep(step);
  }
};

// Two clicks of three boxes give six draws. The first click's clear travels with the group
// binding, so no separate clear call appears for it; the second finds the group bound and issues
// one. The group is unbound once, after the last click, and the frame ends before it is displayed.
TEST_F(RenderTest, AFrameOfTwoViewClicksBindsClearsAndDrawsInOrder) {
  TwoClickFrame f;
  f.frame->Draw();
  f.frame->Display();
  std::vector<Kind> kinds;
  for (const auto& c : f.renderer->GetCalls()) kinds.push_back(c.kind);
  const std::vector<Kind> expected = {
      Kind::CALL_BEGIN_FRAME, Kind::CALL_BIND_GROUP,   Kind::CALL_SET_CAMERA,
      Kind::CALL_DRAW_SHAPE,  Kind::CALL_DRAW_SHAPE,   Kind::CALL_DRAW_SHAPE,
      Kind::CALL_CLEAR,       Kind::CALL_SET_CAMERA,   Kind::CALL_DRAW_SHAPE,
      Kind::CALL_DRAW_SHAPE,  Kind::CALL_DRAW_SHAPE,   Kind::CALL_UNBIND_GROUP,
      Kind::CALL_END_FRAME,   Kind::CALL_DISPLAY_FRAME};
  EXPECT_EQ(kinds, expected);
  // Call 1 is the group binding, and its value carries the clear flags of the first click.
  EXPECT_EQ(f.renderer->GetCalls()[1].value, uint32_t(NiRenderer::CLEAR_ALL));
  EXPECT_EQ(f.step->GetNumObjectsDrawn(), 6u);
  EXPECT_EQ(f.frame->GetNumObjectsDrawn(), 6u);
  // Display is what brings the state back to outside the frame, ready for the next Draw.
  EXPECT_EQ(f.renderer->GetFrameState(), uint32_t(NiRenderer::FRAMESTATE_OUTSIDE_FRAME));
  EXPECT_EQ(f.renderer->GetFrameID(), 1u);
}

// A pre-processing callback vetoes its frame or step by returning false.
bool Refuse(NiRenderFrame*, void*) { return false; }
bool RefuseStep(NiRenderStep*, void*) { return false; }

class NeverValid : public NiRenderClickValidator {
 public:
  bool ValidateClick(NiRenderClick*, uint32_t) override { return false; }
};

// A refusal stops the level it is made at and what lies below. A refused frame never reaches the
// renderer, a refused step draws no object, and a click turned down by its validator leaves the
// other click to draw its three boxes.
TEST_F(RenderTest, RefusedFramesStepsAndClicksDrawNothing) {
  {
    TwoClickFrame f;
    f.frame->SetPreProcessingCallback(&Refuse, nullptr);
    f.frame->Draw();
    EXPECT_TRUE(f.renderer->GetCalls().empty());
    EXPECT_EQ(f.renderer->GetFrameState(), 0u);
  }
  {
    TwoClickFrame f;
    f.step->SetPreProcessingCallback(&RefuseStep, nullptr);
    f.frame->Draw();
    EXPECT_EQ(f.renderer->GetDrawCount(), 0u);
  }
  {
    TwoClickFrame f;
    f.first->SetValidator(new NeverValid);
    f.frame->Draw();
    EXPECT_EQ(f.step->GetNumObjectsDrawn(), 3u);
  }
}

// A click that has neither the renderer's colour nor the persist flag clears with its own colour
// and then puts the renderer's back. With PERSIST_BG_COLOR the click's red stays in the renderer
// after rendering.
TEST_F(RenderTest, ClickDefaultsAndTheBackgroundColourRule) {
  NiViewRenderClickPtr click = new NiViewRenderClick;
  EXPECT_TRUE(click->GetActive());
  EXPECT_EQ(click->GetClearAllBuffers(), 0u);
  EXPECT_EQ(click->GetViewport().m_left, 0.0f);
  EXPECT_EQ(click->GetViewport().m_right, 1.0f);
  // Top is 1 and bottom is 0, so viewport y grows upwards.
  EXPECT_EQ(click->GetViewport().m_top, 1.0f);
  EXPECT_EQ(click->GetViewport().m_bottom, 0.0f);

  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  const NiColorA before{0.1f, 0.2f, 0.3f, 1.0f};
  renderer->SetBackgroundColor(before);
  click->SetFlags(NiRenderClick::ACTIVE);  // neither renderer colour nor lasting
  click->SetBackgroundColor({1, 0, 0, 1});
  click->SetClearFlags(NiRenderer::CLEAR_BACKBUFFER);
  click->Render(0);
  NiColorA after;
  renderer->GetBackgroundColor(after);
  EXPECT_EQ(after, before);
  click->SetFlags(NiRenderClick::ACTIVE | NiRenderClick::PERSIST_BG_COLOR);
  click->Render(0);
  renderer->GetBackgroundColor(after);
  EXPECT_EQ(after, (NiColorA{1, 0, 0, 1}));
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  // A step refuses a null target group and says so through its return value.
  EXPECT_FALSE(step->SetOutputRenderTargetGroup(nullptr));
}

TEST_F(RenderTest, AShadowClickStartsWhiteAndClearsItsPendingBitAfterDrawing) {
  NiPointer<NiShadowRenderClick> click = new NiShadowRenderClick;
  EXPECT_EQ(click->GetBackgroundColor(), (NiColorA{1, 1, 1, 1}));
  EXPECT_FALSE(click->GetFlags() & NiRenderClick::USE_RENDERER_BG_COLOR);
  EXPECT_TRUE(click->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING);
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  // The view has no camera and no scene, which shows that the pending bit is cleared by rendering
  // itself and not by anything being drawn.
  click->AppendRenderView(new Ni3DRenderView);
  click->Render(0);
  EXPECT_FALSE(click->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING);
}

// Hands its own geometry to the click without culling.
class FixedView : public NiRenderView {
 public:
  explicit FixedView(int count) {
    for (int i = 0; i < count; ++i) shapes.push_back(MakeBoxShape({}, 1.0f));
  }
  // Empty because these shapes need no camera.
  void SetCameraData(const NiRect&) override {}
  std::vector<NiGeometryPtr> shapes;

 protected:
  // Runs when the click asks for geometry under a frame ID the view has not gathered for. It fills
  // the cached array that the click then draws from.
  void CalculatePVGeometry() override {
    for (auto& g : shapes) m_kCachedPVGeometry.Add(*g);
  }
};

TEST_F(RenderTest, AViewClickCountsEveryViewAndASwapProcessorDrawsThroughTheClick) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiViewRenderClickPtr click = new NiViewRenderClick;
  click->AppendRenderView(new FixedView(3));
  click->AppendRenderView(new FixedView(5));
  // The highest 32-bit ID on fresh views: they must not take it as a frame they have already
  // gathered for. The counts are 3 + 5 = 8, so the total covers both views rather than the last
  // one.
  click->Render(0xFFFFFFFFu);
  EXPECT_EQ(click->GetNumObjectsDrawn(), 8u);
  EXPECT_EQ(renderer->GetDrawCount(), 8u);
  renderer->ResetDrawCount();
  click->SetProcessor(new NiMaterialSwapProcessor);
  // With the same ID again the cached lists serve, and the processor must draw them once: still 8,
  // neither none nor 16.
  click->Render(0xFFFFFFFFu);
  EXPECT_EQ(renderer->GetDrawCount(), 8u);
}

// The renderer returns the camera's world position (1, 2, 3). Under a parent at (0, 0, 10) the
// target's local translation has to be (1, 2, 3 - 10), or the next update would move it away from
// there.
TEST_F(RenderTest, CameraDataReadBackInsideAFramePlacesTheCameraUnderItsParent) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiNodePtr parent = new NiNode;
  parent->SetTranslate({0, 0, 10});
  NiCameraPtr source = new NiCamera, target = new NiCamera;
  source->SetTranslate({1, 2, 3});
  source->Update(0.0f);
  parent->AttachChild(target);
  parent->Update(0.0f);
  // Set by hand, since outside a frame SetCameraData would not reach the renderer and there would
  // be nothing to read back.
  renderer->SetFrameState(NiRenderer::FRAMESTATE_INTERNAL_FRAME);
  renderer->SetCameraData(source);
  renderer->GetCameraData(target);
  EXPECT_EQ(target->GetTranslate(), NiPoint3(1, 2, -7));
  EXPECT_EQ(target->GetWorldTranslate(), NiPoint3(1, 2, 3));
  renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

TEST_F(RenderTest, CameraDataReadBackKeepsTheFrustumTheRendererUsed) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiCameraPtr source = new NiCamera, target = new NiCamera;
  // A near plane the camera's own limits would raise to far / ratio.
  const NiFrustum used(-0.5f, 0.5f, 0.5f, -0.5f, 0.01f, 5000.0f, false);
  // StoreViewFrustum keeps 0.01 as given, where SetViewFrustum would raise it to 5000 / 10000 =
  // 0.5. Reading back must take the unlimited way too, or the target would hold a different
  // frustum from the one drawn with.
  source->StoreViewFrustum(used);
  source->Update(0.0f);
  renderer->SetFrameState(NiRenderer::FRAMESTATE_INTERNAL_FRAME);
  renderer->SetCameraData(source);
  renderer->GetCameraData(target);
  renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  EXPECT_EQ(target->GetViewFrustum().m_fNear, 0.01f);
  EXPECT_EQ(target->GetViewFrustum().m_fFar, 5000.0f);
  // The camera's matrix follows the frustum it now holds.
  NiCameraPtr same = new NiCamera;
  same->StoreViewFrustum(used);
  same->Update(0.0f);
  // Row 2 holds the depth terms, which depend on near and far, so a matrix left over from the old
  // frustum would differ here.
  EXPECT_EQ(target->GetWorldToCameraMatrix()[2][0], same->GetWorldToCameraMatrix()[2][0]);
  EXPECT_EQ(target->GetWorldToCameraMatrix()[2][3], same->GetWorldToCameraMatrix()[2][3]);
}

// Which camera call a scene view makes, and with which viewport.
struct SceneViewCameraCase {
  const char* what;
  uint32_t frameState;
  bool withCamera;
  bool useCameraViewport;
  int expectedKind;  // -1 no call
  // Compared just when a call is expected; rows with -1 carry 0 here.
  float expectedLeft;
};

class SceneViewCameraTest : public RenderTest,
                            public ::testing::WithParamInterface<SceneViewCameraCase> {};

// The viewports differ in their left edge, 0.25 for the camera's own and 0.5 for the one passed
// in, so that edge alone tells which was used.
TEST_P(SceneViewCameraTest, ASceneViewSetsTheCameraOnlyInsideAFrame) {
  const SceneViewCameraCase& k = GetParam();
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiCameraPtr camera = new NiCamera;
  camera->SetViewPort(NiRect{0.25f, 1.0f, 1.0f, 0.0f});
  camera->Update(0.0f);
  NiPointer<Ni3DRenderView> view = new Ni3DRenderView(k.withCamera ? camera.Get() : nullptr);
  view->SetAlwaysUseCameraViewport(k.useCameraViewport);
  renderer->SetFrameState(k.frameState);
  // Empties the log, so a call found below comes from the view.
  renderer->ClearCalls();
  view->SetCameraData(NiRect{0.5f, 1.0f, 1.0f, 0.0f});
  int kind = -1;
  for (const auto& c : renderer->GetCalls())
    if (c.kind == NiHeadlessRenderer::CALL_SET_CAMERA ||
        c.kind == NiHeadlessRenderer::CALL_SET_SCREEN_CAMERA)
      kind = int(c.kind);
  EXPECT_EQ(kind, k.expectedKind) << k.what;
  if (kind >= 0) {
    NiPoint3 at, dir, up, right;
    NiFrustum frustum;
    NiRect port;
    renderer->Do_GetCameraData(at, dir, up, right, frustum, port);
    EXPECT_EQ(port.m_left, k.expectedLeft) << k.what;
  }
  renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

// Of the states listed, INTERNAL_FRAME alone lets the camera through. In the last row the view is
// told to use the camera's viewport but has no camera, so it falls back on the one passed in, with
// a left edge of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneViewCameraTest,
    ::testing::Values(
        SceneViewCameraCase{"outside a frame", NiRenderer::FRAMESTATE_OUTSIDE_FRAME, true, true, -1,
                            0.0f},
        SceneViewCameraCase{"in a frame with no target", NiRenderer::FRAMESTATE_INSIDE_FRAME, true,
                            true, -1, 0.0f},
        SceneViewCameraCase{"waiting for display", NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY, true,
                            true, -1, 0.0f},
        SceneViewCameraCase{"the camera's own viewport", NiRenderer::FRAMESTATE_INTERNAL_FRAME,
                            true, true, NiHeadlessRenderer::CALL_SET_CAMERA, 0.25f},
        SceneViewCameraCase{"the viewport passed in", NiRenderer::FRAMESTATE_INTERNAL_FRAME, true,
                            false, NiHeadlessRenderer::CALL_SET_CAMERA, 0.5f},
        SceneViewCameraCase{"no camera: screen space", NiRenderer::FRAMESTATE_INTERNAL_FRAME, false,
                            true, NiHeadlessRenderer::CALL_SET_SCREEN_CAMERA, 0.5f}));

// With no culling process the view walks its scenes in child order and ignores the app-culled
// flag, so the hidden box in the inner node comes second. Nothing is updated beforehand because no
// bounds are read.
TEST_F(RenderTest, ASceneViewWithoutACullerGathersHiddenGeometryToo) {
  NiNodePtr root = new NiNode;
  NiNodePtr inner = new NiNode;
  root->AttachChild(MakeBoxShape({}, 1.0f));
  root->AttachChild(inner);
  NiGeometryPtr hidden = MakeBoxShape({}, 1.0f);
  hidden->SetAppCulled(true);
  inner->AttachChild(hidden);
  NiPointer<Ni3DRenderView> view = new Ni3DRenderView(new NiCamera);
  view->AppendScene(root);
  NiVisibleArray& seen = view->GetPVGeometry(7);
  ASSERT_EQ(seen.GetCount(), 2u);
  EXPECT_EQ(&seen.GetAt(1), hidden.Get());
}

// A derived class adds its base's strings before its own, so the last entry names the object's
// class and the one before it names its base.
TEST_F(RenderTest, ScreenElementsAndPalettesEndTheirDescriptionWithTheirClassName) {
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 1, 1, 1, 4, 4, 2, 2);
  NiScreenElementsPtr elements = new NiScreenElements(data);
  NiViewerStringsArray strings;
  elements->AddDescriptionStrings(&strings);
  ASSERT_GT(strings.GetSize(), 1u);
  EXPECT_NE(std::string(strings.GetAt(strings.GetSize() - 1)).find("NiScreenElements"),
            std::string::npos);
  EXPECT_NE(std::string(strings.GetAt(strings.GetSize() - 2)).find("NiTriShape"),
            std::string::npos);
  NiPointer<NiDefaultAVObjectPalette> palette = new NiDefaultAVObjectPalette;
  NiViewerStringsArray paletteStrings;
  // The qualified name bypasses virtual dispatch, so the base class's own strings are checked and
  // not those of the default palette.
  palette->NiAVObjectPalette::AddDescriptionStrings(&paletteStrings);
  ASSERT_GT(paletteStrings.GetSize(), 0u);
  EXPECT_NE(
      std::string(paletteStrings.GetAt(paletteStrings.GetSize() - 1)).find("NiAVObjectPalette"),
      std::string::npos);
  // A clone is screen elements over the same data.
  NiCloningContext context;
  NiObjectPtr clone = elements->CreateClone(context);
  auto* copy = NiDynamicCast<NiScreenElements>(clone.Get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetScreenData(), data.Get());
}

TEST_F(RenderTest, AViewIsCulledOncePerFrameID) {
  TwoClickFrame f;
  auto* view = f.first->GetRenderViews().GetAt(0);
  NiVisibleArray& a = view->GetPVGeometry(7);
  EXPECT_EQ(a.GetCount(), 3u);
  // Child 0 is the box at x = 10, one of the visible three. Under ID 7 the cached count stays 3;
  // ID 8 gathers again and finds 2.
  f.scene->DetachChildAt(0);
  EXPECT_EQ(view->GetPVGeometry(7).GetCount(), 3u);
  EXPECT_EQ(view->GetPVGeometry(8).GetCount(), 2u);
}

// A reused view (a shadow map's click handed to the next light) names only
// the scenes it now holds, even within the frame it last gathered in: the
// old scene's shapes may be gone.
TEST_F(RenderTest, AViewWhoseScenesChangeGathersAnewInTheSameFrame) {
  // Changing the list of scenes drops the cache even though the frame ID stays 7: 3 shapes, then
  // none, then the one new shape.
  TwoClickFrame f;
  auto* view = static_cast<Ni3DRenderView*>(f.first->GetRenderViews().GetAt(0));
  EXPECT_EQ(view->GetPVGeometry(7).GetCount(), 3u);
  view->RemoveAllScenes();
  EXPECT_EQ(view->GetPVGeometry(7).GetCount(), 0u);
  NiNodePtr other = new NiNode;
  NiAVObjectPtr shape = MakeBoxShape({12, 0, 0}, 0.5f);
  other->AttachChild(shape);
  // The new scene needs its world bounds before the culler can find the box at x = 12.
  other->Update(0.0f);
  view->AppendScene(other);
  NiVisibleArray& seen = view->GetPVGeometry(7);
  ASSERT_EQ(seen.GetCount(), 1u);
  EXPECT_EQ(&seen.GetAt(0), shape.Get());
}

TEST_F(RenderTest, TheHeadlessRendererMakesAShaderFactoryWithoutLibraries) {
  // The factory is global, so a leftover from an earlier test would make the checks below
  // meaningless.
  ASSERT_EQ(NiShaderFactory::GetInstance(), nullptr);
  {
    NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
    ASSERT_NE(NiShaderFactory::GetInstance(), nullptr);
    EXPECT_EQ(NiShaderFactory::GetInstance()->GetLibraryCount(), 0u);
    // The single-shader library answers any name with a material of its own.
    NiMaterialPtr made = NiMaterial::FindOrCreate("Unknown");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassRecord(), &NiSingleShaderMaterial::ms_RTTI);
  }
  EXPECT_EQ(NiShaderFactory::GetInstance(), nullptr);
}

TEST_F(RenderTest, TheDemoSceneDrawsOnlyTheBoxesInFrontOfItsCamera) {
  NiObjectPtr loaded = LoadScene(BuildDemoSceneBytes(3, 4, 2));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  auto* camera = NiDynamicCast<NiCamera>(root->GetObjectByName(kDemoSceneCamera));
  ASSERT_NE(camera, nullptr);
  root->Update(0.0f);
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  // Declared before the click, step and frame, so the array outlives the culler that keeps its
  // address.
  NiVisibleArray culled;
  NiViewRenderClickPtr click = new NiViewRenderClick;
  auto* view = new Ni3DRenderView(camera, new NiCullingProcess(&culled));
  view->AppendScene(root);
  click->AppendRenderView(view);
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  step->AppendRenderClick(click);
  NiRenderFramePtr frame = new NiRenderFrame;
  frame->AppendRenderStep(step);
  frame->Draw();
  EXPECT_EQ(frame->GetNumObjectsDrawn(), 8u);
  EXPECT_EQ(renderer->GetDrawCount(), 8u);
}

// Counts calls to Allocate and passes them on unchanged, so the engine runs on its standard
// allocator.
class CountingAllocator : public NiStandardAllocator {
 public:
  uint64_t allocations = 0;
  void* Allocate(size_t& size, size_t& alignment, NiMemEventType event, bool known,
                 const char* file, unsigned line, const char* function) override {
    ++allocations;
    return NiStandardAllocator::Allocate(size, alignment, event, known, file, line, function);
  }
};

// Starts and stops the engine itself instead of using the fixture, because the counting allocator
// has to be handed over at NiInit.
TEST(RenderAllocationTest, ARepeatedFrameOfAnUnchangedSceneAllocatesNothing) {
  CountingAllocator allocator;
  NiInitOptions options;
  options.allocator = &allocator;
  NiInit(&options);
  {
    TwoClickFrame f;
    // With recording on, the call log would grow from frame to frame.
    f.renderer->SetRecording(false);
    auto frame = [&] {
      f.scene->Update(0.0f);
      f.frame->Draw();
      f.frame->Display();
    };
    // The first frame may allocate while arrays and caches reach their size; the count is taken
    // after it.
    frame();
    const uint64_t before = allocator.allocations;
    frame();
    frame();
    EXPECT_EQ(allocator.allocations, before);
    // Guards against passing because nothing was drawn.
    EXPECT_EQ(f.frame->GetNumObjectsDrawn(), 6u);
  }
  NiShutdown();
  NiSetAllocator(nullptr);  // the counting allocator ends with the test
}

}  // namespace

// The fifth argument of the scene builder adds the textured box, giving 9 objects instead of 8.
// The bind count runs on over both draws, one each, while the object count is that of the last
// frame.
TEST_F(RenderTest, TheDemoScenesTexturedBoxBindsItsTextureOnceADraw) {
  NiObjectPtr loaded = LoadScene(BuildDemoSceneBytes(3, 4, 2, false, true));
  auto* root = NiDynamicCast<NiNode>(loaded.Get());
  ASSERT_NE(root, nullptr);
  auto* camera = NiDynamicCast<NiCamera>(root->GetObjectByName(kDemoSceneCamera));
  ASSERT_NE(camera, nullptr);
  root->Update(0.0f);
  // Fills in the property state that is read from the box further down.
  root->UpdateProperties();
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiVisibleArray culled;
  NiViewRenderClickPtr click = new NiViewRenderClick;
  auto* view = new Ni3DRenderView(camera, new NiCullingProcess(&culled));
  view->AppendScene(root);
  click->AppendRenderView(view);
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  step->AppendRenderClick(click);
  NiRenderFramePtr frame = new NiRenderFrame;
  frame->AppendRenderStep(step);
  frame->Draw();
  frame->Draw();
  EXPECT_EQ(frame->GetNumObjectsDrawn(), 9u);
  EXPECT_EQ(renderer->GetTextureBindCount(), 2u);
  auto* textured = NiDynamicCast<NiNode>(root->GetObjectByName("demo_textured"));
  ASSERT_NE(textured, nullptr);
  ASSERT_EQ(textured->GetChildCount(), 1u);
  auto* box = NiDynamicCast<NiGeometry>(textured->GetAt(0));
  ASSERT_NE(box, nullptr);
  NiPropertyState* state = box->GetPropertyState();
  ASSERT_NE(state, nullptr);
  auto* alpha = NiDynamicCast<NiAlphaProperty>((*state)[NiProperty::ALPHA]);
  auto* fog = NiDynamicCast<NiFogProperty>((*state)[NiProperty::FOG]);
  ASSERT_TRUE(alpha && fog);
  EXPECT_TRUE(alpha->GetAlphaBlending());
  EXPECT_TRUE(fog->GetFog());
}

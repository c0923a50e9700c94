/*
 * Tests how the main view picks and orders what it draws, from single comparisons up to a whole
 * render click. The culling process walks a scene and files geometry that passes into an
 * accumulator, or into a separate close array when one is given; the accumulator then sorts by
 * flags and distance. Shapes here carry no mesh, only hand-set bounds and flags, so each expected
 * result follows from a few numbers. Bounds must therefore be set after any update that could
 * replace them.
 */
#include "render/main_view_click.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_tri_shape.h"
#include "render/geometry_params.h"
#include "services/minigame_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace {

NiTriShape* Shape(float x, float y, float z, float radius = 0.5f, uint16_t flags = 0) {
  auto* shape = new NiTriShape;
  shape->SetWorldBound(NiBound(NiPoint3(x, y, z), radius));
  shape->SetTranslate(NiPoint3(x, y, z));
  shape->Update(0.0f, false);
  // Set a second time because Update may work the world bound out anew, and a shape without a mesh
  // has nothing to give it this centre and radius. The shape is returned unowned: the caller must
  // put it in a NiPointer or attach it to a node.
  shape->SetWorldBound(NiBound(NiPoint3(x, y, z), radius));
  shape->SetFlags(uint16_t(shape->GetFlags() | flags));
  return shape;
}

// Six planes far out, then the near plane at x = 0 looking along +x and the
// left plane at y = 0 facing +y.
NiFrustumPlanes TestPlanes() {
  NiFrustumPlanes planes;
  // A plane at x = -1000 facing +x has every test shape in front of it, so only the two planes
  // replaced below can cull.
  for (NiPlane& p : planes.m_akCullingPlanes) p = NiPlane(NiPoint3(1.0f, 0.0f, 0.0f), -1000.0f);
  planes.m_akCullingPlanes[NiFrustumPlanes::NEAR_PLANE] = NiPlane(NiPoint3(1.0f, 0.0f, 0.0f), 0.0f);
  planes.m_akCullingPlanes[NiFrustumPlanes::LEFT_PLANE] = NiPlane(NiPoint3(0.0f, 1.0f, 0.0f), 0.0f);
  return planes;
}

class MainViewClickTest : public EngineTest {};

// --- The sort ---

TEST_F(MainViewClickTest, NearerOpaqueGeometryIsDrawnFirst) {
  NiPointer<NiTriShape> a(Shape(3.5f, 0, 0)), b(Shape(4.2f, 0, 0));
  const NiPoint3 eye(0, 0, 0);
  // Squared distances are compared: 12.25 and 17.64 lie more than one apart, so the nearer wins,
  // and swapping the arguments must flip the sign.
  EXPECT_LT(CompareForDrawing(a, b, eye), 0);
  EXPECT_GT(CompareForDrawing(b, a, eye), 0);
  // 12.25 and 12.96: within one, equal.
  NiPointer<NiTriShape> c(Shape(3.6f, 0, 0));
  EXPECT_EQ(CompareForDrawing(a, c, eye), 0);
}

TEST_F(MainViewClickTest, BlendedGeometryComesAfterTheRestFarthestFirst) {
  NiPointer<NiTriShape> nearBlend(Shape(3.0f, 0, 0, 0.5f, kObjectAlphaBlending));
  NiPointer<NiTriShape> farBlend(Shape(9.0f, 0, 0, 0.5f, kObjectAlphaBlending));
  NiPointer<NiTriShape> farOpaque(Shape(50.0f, 0, 0));
  QmZelkoAccumulator acc;
  NiGeometry* entries[] = {nearBlend, farOpaque, farBlend};
  EXPECT_EQ(acc.RegisterGeometry(entries, 3), 3u);
  // Blended surfaces mix with what is already drawn behind them, hence the opaque shape first even
  // at 50, then the blended ones at 9 and 3. The entries go in out of order so that the sort has
  // work to do.
  acc.Sort(NiPoint3(0, 0, 0));
  EXPECT_EQ(acc.GetAt(0), farOpaque.Get());
  EXPECT_EQ(acc.GetAt(1), farBlend.Get());
  EXPECT_EQ(acc.GetAt(2), nearBlend.Get());
}

struct ChainCase {
  const char* name;
  uint16_t flags;
  uint32_t bits;
  bool drawnFirst;  // before a plain geometry farther away
};
class SortChainTest : public MainViewClickTest, public ::testing::WithParamInterface<ChainCase> {};

// The marked shape stands at 1 and the plain one at 100, so distance alone would draw the marked
// one first. Cases expecting it last therefore show a flag beating distance; "Plain" is the
// control.
TEST_P(SortChainTest, FlagsDecideBeforeDistance) {
  const ChainCase& c = GetParam();
  NiPointer<NiTriShape> marked(Shape(1.0f, 0, 0, 0.5f, c.flags));
  marked->m_uiRenderFlags = c.bits;
  NiPointer<NiTriShape> plain(Shape(100.0f, 0, 0));
  const int order = CompareForDrawing(marked, plain, NiPoint3(0, 0, 0));
  if (c.drawnFirst)
    EXPECT_LT(order, 0);
  else
    EXPECT_GT(order, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SortChainTest,
    ::testing::Values(ChainCase{"Plain", 0, 0, true}, ChainCase{"FlagA", kObjectFlagA, 0, true},
                      ChainCase{"FlagB", kObjectFlagB, 0, false},
                      ChainCase{"Blending", kObjectAlphaBlending, 0, false},
                      ChainCase{"Additive", 0, kRenderBitAdditive, false},
                      ChainCase{"Faded", kObjectFadedAlpha, 0, false},
                      ChainCase{"AlphaTested", 0, kRenderBitAlphaTested, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both distance and flag B would put this shape last, so only flag A can bring it first. The FlagA
// case above cannot show that, as its shape is also the nearer.
TEST_F(MainViewClickTest, FlagAOutranksEveryLaterTest) {
  NiPointer<NiTriShape> a(Shape(100.0f, 0, 0, 0.5f, kObjectFlagA | kObjectFlagB));
  NiPointer<NiTriShape> b(Shape(1.0f, 0, 0));
  EXPECT_LT(CompareForDrawing(a, b, NiPoint3(0, 0, 0)), 0);
}

TEST_F(MainViewClickTest, WithoutARendererTheFinishKeepsTheArray) {
  NiPointer<NiTriShape> a(Shape(1, 0, 0));
  QmZelkoAccumulator acc;
  acc.StartAccumulating(nullptr);
  NiGeometry* entries[] = {a, nullptr};
  // Null entries keep their slot and are counted here; only GetNonNullCount leaves them out.
  EXPECT_EQ(acc.RegisterGeometry(entries, 2), 2u);
  EXPECT_EQ(acc.GetNonNullCount(), 1u);
  acc.FinishAccumulating();
  EXPECT_EQ(acc.GetCount(), 2u);
  EXPECT_EQ(acc.GetDrawnCount(), 0u);
  acc.StartAccumulating(nullptr);
  EXPECT_EQ(acc.GetCount(), 0u) << "starting empties it";
}

// --- Culling ---

TEST_F(MainViewClickTest, ABoundMoreThanOneUnitBeyondItsRadiusBehindAPlaneIsCulled) {
  QmZelkoCullingProcess culler(nullptr);
  culler.SetPlanes(TestPlanes());
  const float r = 0.5f;
  // The left plane is y = 0 facing +y, and a bound is kept down to radius + 1 behind it. With
  // radius 0.5 the limit is -1.5: the centre at -1.5 stays, the one at -2.0 goes.
  NiPointer<NiTriShape> kept(Shape(10.0f, -(r + 1.0f), 0, r));
  NiPointer<NiTriShape> culled(Shape(10.0f, -(r + 1.5f), 0, r));
  EXPECT_TRUE(culler.PassesFrustum(kept));
  EXPECT_FALSE(culler.PassesFrustum(culled));
  kept->SetAppCulled(true);
  EXPECT_FALSE(culler.PassesFrustum(kept));
}

TEST_F(MainViewClickTest, EachPassTakesItsOwnRenderBits) {
  QmZelkoCullingProcess culler(nullptr);
  culler.SetPlanes(TestPlanes());
  // Both shapes stand at the same spot in front of all the planes, so the render bits alone
  // decide.
  NiPointer<NiTriShape> mirrorOnly(Shape(10.0f, 5.0f, 0));
  mirrorOnly->m_uiRenderFlags = kRenderBitMirrorPass;
  NiPointer<NiTriShape> mainOnly(Shape(10.0f, 5.0f, 0));
  mainOnly->m_uiRenderFlags = kRenderBitMainPass;
  EXPECT_FALSE(IsMirrorPass());
  EXPECT_FALSE(culler.PassesFrustum(mirrorOnly));
  EXPECT_TRUE(culler.PassesFrustum(mainOnly));
}

TEST_F(MainViewClickTest, ASmallRenderCloseGeometryNearTheEyeGoesToTheCloseArray) {
  QmZelkoCullingProcess culler(nullptr);
  culler.SetPlanes(TestPlanes());
  // Each rejected shape fails for one reason: "big" differs from "close" only in radius, 2.0
  // against 1.9; "far" is smaller than "close" but stands at x = 2.25; "unmarked" is small and
  // near but lacks the flag.
  NiPointer<NiTriShape> close(Shape(2.0f, 5.0f, 0, 1.9f, kObjectRenderClose));
  NiPointer<NiTriShape> big(Shape(2.0f, 5.0f, 0, 2.0f, kObjectRenderClose));
  NiPointer<NiTriShape> far(Shape(2.25f, 5.0f, 0, 1.0f, kObjectRenderClose));
  NiPointer<NiTriShape> unmarked(Shape(2.0f, 5.0f, 0, 1.0f));
  EXPECT_TRUE(culler.PassesClose(close));
  EXPECT_FALSE(culler.PassesClose(big));
  EXPECT_FALSE(culler.PassesClose(far));
  EXPECT_FALSE(culler.PassesClose(unmarked));
}

TEST_F(MainViewClickTest, TheWalkFilesCloseGeometryOnlyWhenAskedAndSkipsHiddenSubtrees) {
  NiPointer<NiCamera> camera(new NiCamera);
  camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 1000.0f, false));
  camera->Update(0.0f);
  NiPointer<NiNode> root(new NiNode);
  // The camera looks along +x from the origin.
  NiTriShape* close = Shape(2.0f, 0, 0, 1.9f, kObjectRenderClose);
  NiTriShape* ahead = Shape(50.0f, 0, 0, 1.0f);
  NiTriShape* behind = Shape(-50.0f, 0, 0, 1.0f);
  // The child at x = 40 would be in view by itself, so its absence from the results shows that the
  // walk stops at the culled parent.
  auto* hiddenNode = new NiNode;
  hiddenNode->SetAppCulled(true);
  hiddenNode->AttachChild(Shape(40.0f, 0, 0, 1.0f));
  for (NiAVObject* o : {static_cast<NiAVObject*>(close), static_cast<NiAVObject*>(ahead),
                        static_cast<NiAVObject*>(behind), static_cast<NiAVObject*>(hiddenNode)})
    root->AttachChild(o);
  // The walk reads the bounds set above, not ones an update would make.
  for (NiAVObject* o : {static_cast<NiAVObject*>(close), static_cast<NiAVObject*>(ahead),
                        static_cast<NiAVObject*>(behind)})
    ASSERT_GT(o->GetWorldBound().m_fRadius, 0.0f);

  QmZelkoCullingProcess culler(nullptr);
  QmZelkoAccumulator acc;
  std::vector<NiGeometry*> closeArray;
  culler.Cull(camera, root, &acc, &closeArray);
  ASSERT_EQ(closeArray.size(), 1u);
  EXPECT_EQ(closeArray[0], close);
  ASSERT_EQ(acc.GetCount(), 1u);
  EXPECT_EQ(acc.GetAt(0), ahead);

  // The mirror's pass gives no close array: the close geometry is culled
  // into the accumulator.
  QmZelkoAccumulator mirror;
  culler.Cull(camera, root, &mirror, nullptr);
  EXPECT_EQ(mirror.GetCount(), 2u);

  // Missing parts cull nothing.
  QmZelkoAccumulator none;
  culler.Cull(nullptr, root, &none, &closeArray);
  culler.Cull(camera, nullptr, &none, &closeArray);
  culler.Cull(camera, root, nullptr, &closeArray);
  EXPECT_EQ(none.GetCount(), 0u);
  // The entry from the first walk is still there: a call with a missing part returns without
  // clearing the array.
  EXPECT_EQ(closeArray.size(), 1u);
}

TEST_F(MainViewClickTest, AGeometryListIsTestedAsOneBoundThenFiled) {
  NiPointer<NiCamera> camera(new NiCamera);
  camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 1000.0f, false));
  camera->Update(0.0f);
  NiPointer<NiNode> model(new NiNode);
  NiTriShape* a = Shape(30.0f, 0, 0);
  NiTriShape* b = Shape(-30.0f, 0, 0);  // behind, and tested alone
  model->AttachChild(a);
  model->AttachChild(b);
  model->m_kGeometryBelow.push_back(a);
  model->m_kGeometryBelow.push_back(b);
  // The bound is set by hand to cover only the shape ahead. The model passes as a whole, and the
  // shape at x = -30 must then be dropped by its own test.
  model->SetWorldBound(NiBound(NiPoint3(30.0f, 0, 0), 5.0f));
  QmZelkoCullingProcess culler(nullptr);
  QmZelkoAccumulator acc;
  culler.Cull(camera, model, &acc, nullptr);
  ASSERT_EQ(acc.GetCount(), 1u);
  EXPECT_EQ(acc.GetAt(0), a);
  model->SetWorldBound(NiBound(NiPoint3(-30.0f, 0, 0), 1.0f));
  QmZelkoAccumulator none;
  culler.Cull(camera, model, &none, nullptr);
  EXPECT_EQ(none.GetCount(), 0u) << "the model's own bound is culled first";
}

TEST_F(MainViewClickTest, TheEngineEntryDropsPlanesTheBoundIsWhollyInFrontOf) {
  QmZelkoCullingProcess culler(nullptr);
  NiFrustumPlanes planes = TestPlanes();
  culler.SetPlanes(planes);
  NiPointer<NiTriShape> behind(Shape(-5.0f, 5.0f, 0, 1.0f));
  // Accepted geometry calls its visible hook, which a plain culling process
  // takes as nothing: the planes are what the test reads.
  culler.TestObject(behind);
  // A set left reduced after one object would let the next skip planes it was never tested
  // against.
  EXPECT_EQ(culler.GetActivePlanes(), NiFrustumPlanes::ALL_PLANES_SET) << "restored";
}

class HidingMinigames : public MinigameService {
 public:
  bool MinigameHidesWorld() override { return true; }
};

TEST_F(MainViewClickTest, AGameThatHidesTheWorldLeavesTheCloseArrayEmpty) {
  NiPointer<NiCamera> camera(new NiCamera);
  camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 1000.0f, false));
  camera->Update(0.0f);
  NiPointer<NiNode> root(new NiNode);
  root->AttachChild(Shape(2.0f, 0, 0, 1.9f, kObjectRenderClose));
  QmZelkoMainViewRenderClickPtr click(new QmZelkoMainViewRenderClick);
  click->SetCamera(camera);
  click->SetSceneRoot(root);
  click->SetCullingProcess(new QmZelkoCullingProcess(nullptr));
  click->SetAccumulator(new QmZelkoAccumulator);
  // This first pass is the control: it shows that the shape does reach the close array, so the
  // empty array after the second pass is due to the minigame service.
  click->PerformRendering(1);
  EXPECT_EQ(click->GetCloseObjects().size(), 1u);
  // Declared before the guard so that it is destroyed after it, and the registered service
  // outlives its registration.
  HidingMinigames hiding;
  ScopedService<MinigameService> guard(&hiding);
  click->PerformRendering(2);
  EXPECT_TRUE(click->GetCloseObjects().empty());
  EXPECT_EQ(click->GetNumObjectsDrawn(), 0u);
}

TEST_F(MainViewClickTest, TheClickCarriesItsOwnClassRecord) {
  QmZelkoMainViewRenderClickPtr click(new QmZelkoMainViewRenderClick);
  EXPECT_STREQ(click->GetClassRecord()->GetName(), "QmZelkoMainViewRenderClick");
  QmZelkoAccumulator acc;
  EXPECT_TRUE(acc.IsKindOf(&NiAccumulator::ms_RTTI));
  EXPECT_STREQ(acc.GetClassRecord()->GetName(), "QmZelkoAccumulator");
}
}  // namespace

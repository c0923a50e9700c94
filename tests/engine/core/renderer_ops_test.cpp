#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_tri_strips.h"
#include "tests/support/engine_scope.h"

namespace {

using Kind = NiHeadlessRenderer::CallKind;

class RendererOpsTest : public EngineTest {};

// Copies a list into engine heap memory, because the arrays go to the strip data and are not freed
// here. The copy assigns into raw memory, so T has to be a plain type such as uint16_t.
template <typename T>
T* Array(std::initializer_list<T> values) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * values.size()));
  std::copy(values.begin(), values.end(), out);
  return out;
}

// The objects whose destructors call the purges are not all built, so the
// forwards are driven with stand-in addresses; only the pointer travels.
struct PurgeCase {
  // Also becomes the suffix of the test's name, so it must be unique and made of letters and
  // digits.
  const char* name;
  // A plain function pointer: the table's lambdas capture nothing and so convert to it. They cast
  // the address to the type their purge takes.
  void (*purge)(void* object);
  Kind kind;
};

const PurgeCase kPurgeCases[] = {
    {"GeometryData",
     [](void* o) { NiRenderer::PurgeGeometryData(static_cast<NiGeometryData*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_DATA},
    {"Material", [](void* o) { NiRenderer::PurgeMaterial(static_cast<NiProperty*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_MATERIAL},
    {"Effect", [](void* o) { NiRenderer::PurgeEffect(static_cast<NiDynamicEffect*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_EFFECT},
    {"ScreenTexture",
     [](void* o) { NiRenderer::PurgeScreenTexture(static_cast<NiScreenTexture*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_SCREEN_TEXTURE},
    {"SkinPartition",
     [](void* o) { NiRenderer::PurgeSkinPartition(static_cast<NiSkinPartition*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_SKIN_PARTITION},
    {"Palette", [](void* o) { NiRenderer::PurgePalette(static_cast<NiPalette*>(o)); },
     NiHeadlessRenderer::CALL_PURGE_PALETTE},
};

class PurgeForwardTest : public RendererOpsTest, public testing::WithParamInterface<PurgeCase> {};

// Takes the three situations in turn: an object but no renderer, a renderer but a null object,
// then both. Exactly one call may be logged, with the address unchanged.
TEST_P(PurgeForwardTest, ReachesTheCurrentRendererOnlyWhenThereIsOneAndAnObject) {
  alignas(16) char object[16];
  GetParam().purge(object);  // no renderer: nothing happens
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  GetParam().purge(nullptr);
  EXPECT_TRUE(renderer->GetCalls().empty());
  GetParam().purge(object);
  ASSERT_EQ(renderer->GetCalls().size(), 1u);
  EXPECT_EQ(renderer->GetCalls()[0].kind, GetParam().kind);
  EXPECT_EQ(renderer->GetCalls()[0].object, static_cast<const void*>(object));
}

INSTANTIATE_TEST_SUITE_P(Purges, PurgeForwardTest, testing::ValuesIn(kPurgeCases),
                         [](const testing::TestParamInfo<PurgeCase>& info) {
                           return std::string(info.param.name);
                         });

// Two strips, lengths 4 and 3, over seven vertices in a row.
NiTriStripsData* MakeStrips(std::initializer_list<uint16_t> lengths,
                            std::initializer_list<uint16_t> list, uint16_t triangles) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 7));
  // Each vertex has its index as x, so a position read back tells which index was used.
  for (uint16_t i = 0; i < 7; ++i) v[i] = NiPoint3(float(i), 0, 0);
  // The triangle count is passed apart from the strips and must agree with them: a strip of n
  // indices gives n - 2, so lengths 4 and 3 give 2 + 1 = 3.
  return new NiTriStripsData(7, v, nullptr, nullptr, nullptr, 0, 0, triangles,
                             uint16_t(lengths.size()), Array(lengths), Array(list));
}

// Triangle i of a strip takes entries i to i + 2 and swaps the first two when i is odd: entries 1,
// 2, 3 come out as 2, 1, 3. The count starts afresh in the next strip, so triangle 2 is 4, 5, 6
// unswapped. Triangles with a repeated index, such as 0, 1, 1, keep their number.
TEST_F(RendererOpsTest, StripTrianglesAlternateTheirWindingAndKeepDegenerateOnes) {
  struct Case {
    std::initializer_list<uint16_t> lengths, list;
    uint16_t triangles, index, a, b, c;
  };
  const Case cases[] = {
      {{4, 3}, {0, 1, 2, 3, 4, 5, 6}, 3, 0, 0, 1, 2},
      {{4, 3}, {0, 1, 2, 3, 4, 5, 6}, 3, 1, 2, 1, 3},
      {{4, 3}, {0, 1, 2, 3, 4, 5, 6}, 3, 2, 4, 5, 6},
      {{4}, {0, 1, 1, 2}, 2, 0, 0, 1, 1},
      {{4}, {0, 1, 1, 2}, 2, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    NiPointer<NiTriStripsData> data = MakeStrips(c.lengths, c.list, c.triangles);
    uint16_t a, b, t;
    data->GetTriangleIndices(c.index, a, b, t);
    EXPECT_EQ(a, c.a) << "triangle " << c.index;
    EXPECT_EQ(b, c.b) << "triangle " << c.index;
    EXPECT_EQ(t, c.c) << "triangle " << c.index;
  }
  NiPointer<NiTriStripsData> two = MakeStrips({4, 3}, {0, 1, 2, 3, 4, 5, 6}, 3);
  EXPECT_EQ(two->GetStripLengthSum(), 7u);
  // Past the last strip nothing outside the list is read.
  uint16_t a = 9, b = 9, c = 9;
  // Index 5 is past the 3 triangles. The outputs start at 9, so a sum of 0 shows that all three
  // were written as zero.
  two->GetTriangleIndices(5, a, b, c);
  EXPECT_EQ(a + b + c, 0);
}

TEST_F(RendererOpsTest, DrawingStripsSetsTheirStatesAndReachesTheStripDrawing) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiTriStripsPtr strips = new NiTriStrips(MakeStrips({4, 3}, {0, 1, 2, 3, 4, 5, 6}, 3));
  strips->Update(0.0f);
  NiPoint3 *p0, *p1, *p2;
  // Triangle 1 is 2, 1, 3 after the swap, and the x values repeat those indices.
  strips->GetTrianglePositions(1, p0, p1, p2);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p0->x, 2.0f);
  EXPECT_EQ(p1->x, 1.0f);
  EXPECT_EQ(p2->x, 3.0f);

  // Cleared first, so the states found after drawing are the ones RenderImmediate set.
  renderer->SetStates(nullptr, nullptr);
  strips->RenderImmediate(renderer);
  ASSERT_FALSE(renderer->GetCalls().empty());
  EXPECT_EQ(renderer->GetCalls().back().kind, NiHeadlessRenderer::CALL_DRAW_STRIPS);
  EXPECT_EQ(renderer->GetCalls().back().object, strips.Get());
  EXPECT_EQ(renderer->GetDrawCount(), 1u);
  EXPECT_EQ(renderer->GetCurrentPropertyState(), strips->GetPropertyState());
  EXPECT_EQ(renderer->GetCurrentEffectState(), strips->GetEffectState());
}

// The depth buffer takes the renderer's size, 320 by 240. It suits the back buffer of that size
// but not one of 256 by 256, and a null depth buffer suits nothing.
TEST_F(RendererOpsTest, DepthBuffersSuitColourBuffersOfTheirOwnSize) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer(320, 240);
  NiDepthStencilBuffer* depth = renderer->GetDefaultDepthStencilBuffer();
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->GetWidth(), 320u);
  EXPECT_EQ(depth->GetHeight(), 240u);
  EXPECT_TRUE(renderer->IsDepthBufferCompatible(renderer->GetDefaultBackBuffer(), depth));
  NiPointer<Ni2DBuffer> other = new Ni2DBuffer(256, 256);
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(other, depth));
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(renderer->GetDefaultBackBuffer(), nullptr));
}

TEST_F(RendererOpsTest, TheDefaultDepthFormatAsksForThirtyTwoDepthAndEightStencilBits) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  // Just an address to follow through the call; the format is not read.
  int colorFormat = 0;
  auto* format = reinterpret_cast<const NiPixelFormat*>(&colorFormat);
  renderer->GetDefaultDepthStencilFormat(format);
  ASSERT_EQ(renderer->GetCalls().size(), 1u);
  EXPECT_EQ(renderer->GetCalls()[0].kind, NiHeadlessRenderer::CALL_FIND_DEPTH_FORMAT);
  // The value packs the depth bits above the stencil bits: 32 x 256 + 8 = 8200.
  EXPECT_EQ(renderer->GetCalls()[0].value, 32u << 8 | 8u);
  EXPECT_EQ(renderer->GetCalls()[0].object, static_cast<const void*>(format));
}

TEST_F(RendererOpsTest, RenderedTextureDataIsAskedOfTheRendererWithItsFlags) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  // The request is made through the base class, which passes it on to the headless renderer.
  NiRenderer* base = renderer;
  int texture = 0;
  EXPECT_TRUE(
      base->CreateRenderedTextureRendererData(reinterpret_cast<NiRenderedTexture*>(&texture), 5));
  EXPECT_FALSE(base->CreateRenderedTextureRendererData(nullptr, 0));
  // The null texture is refused but still logged, which makes two calls.
  ASSERT_EQ(renderer->GetCalls().size(), 2u);
  EXPECT_EQ(renderer->GetCalls()[0].kind, NiHeadlessRenderer::CALL_MAKE_RENDERED_TEXTURE_DATA);
  EXPECT_EQ(renderer->GetCalls()[0].value, 5u);
}

// LockPrecache takes both the frame lock and the precache lock, and UnlockPrecache gives both
// back. The frame lock counts nested takes by its owner: 1 after LockPrecache, 2 while a group is
// bound, and 0 at the end.
TEST_F(RendererOpsTest, ThePrecacheLockHoldsTheFrameLockFirstAndTheTextureLockStandsAlone) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  renderer->LockPrecache();
  EXPECT_TRUE(renderer->GetFrameLock().IsOwnedByCaller());
  EXPECT_TRUE(renderer->GetPrecacheLock().IsOwnedByCaller());
  EXPECT_EQ(renderer->GetFrameLock().GetLockCount(), 1u);
  // Binding a group inside takes the frame lock again, nested.
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_ALL));
  EXPECT_EQ(renderer->GetFrameLock().GetLockCount(), 2u);
  renderer->EndUsingRenderTargetGroup();
  renderer->UnlockPrecache();
  EXPECT_EQ(renderer->GetFrameLock().GetLockCount(), 0u);
  EXPECT_EQ(renderer->GetPrecacheLock().GetLockCount(), 0u);
  EXPECT_FALSE(renderer->GetFrameLock().IsOwnedByCaller());

  renderer->LockSourceDataCriticalSection();
  EXPECT_TRUE(renderer->GetSourceDataLock().IsOwnedByCaller());
  EXPECT_EQ(renderer->GetFrameLock().GetLockCount(), 0u);
  // Another thread gets the lock once it is given up.
  bool taken = false;
  // The main thread still holds the lock here, so the other thread waits if it gets there early. A
  // plain bool is enough for the result, since it is read after the join.
  std::thread other([&] {
    renderer->LockSourceDataCriticalSection();
    taken = renderer->GetSourceDataLock().IsOwnedByCaller();
    renderer->UnlockSourceDataCriticalSection();
  });
  // Must come before the join, or each thread would wait for the other.
  renderer->UnlockSourceDataCriticalSection();
  other.join();
  EXPECT_TRUE(taken);
}

TEST_F(RendererOpsTest, ScreenElementsForwardRectanglesAndTexturesToTheirData) {
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 1, 1, 1, 4, 4, 2, 2);
  NiScreenElementsPtr elements = new NiScreenElements(data);
  const int32_t quad = data->Insert(4);
  ASSERT_EQ(quad, 0);
  // A polygon of n vertices becomes a fan of n - 2 triangles around its first vertex, so four
  // vertices give 0, 1, 2 and 0, 2, 3.
  EXPECT_EQ(data->GetTriangleCount(), 2u);
  const uint16_t fan[] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(data->GetTriList()[i], fan[i]) << i;

  // The arguments are left, top, width and height: the right edge is 10 + 30 = 40 and the bottom
  // 20 + 40 = 60. Vertices run top left, bottom left, bottom right, top right.
  EXPECT_TRUE(elements->SetRectangle(quad, 10, 20, 30, 40));
  const NiPoint3* v = data->GetPolygonVertices(quad);
  const NiPoint3 rect[] = {{10, 20, 0}, {10, 60, 0}, {40, 60, 0}, {40, 20, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], rect[i]) << i;

  // Unlike the rectangle, this takes four edges: left 0.25, top 0.5, right 0.75, bottom 1. The
  // corners follow the same order as the vertices.
  EXPECT_TRUE(elements->SetTextures(quad, 0, 0.25f, 0.5f, 0.75f, 1.0f));
  const NiPoint2* t = data->GetPolygonTextures(quad, 0);
  const float uv[][2] = {{0.25f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[i].x, uv[i][0]) << i;
    EXPECT_EQ(t[i].y, uv[i][1]) << i;
  }
  // Refusals: a missing texture set, a bad handle, a polygon of three.
  EXPECT_FALSE(elements->SetTextures(quad, 1, 0, 0, 1, 1));
  EXPECT_FALSE(elements->SetRectangle(7, 0, 0, 1, 1));
  EXPECT_FALSE(elements->SetRectangle(-1, 0, 0, 1, 1));
  const int32_t tri = data->Insert(3);
  EXPECT_EQ(tri, 1);
  EXPECT_FALSE(elements->SetRectangle(tri, 0, 0, 1, 1));
  // Fewer than three vertices make no polygon, and -1 marks the failure.
  EXPECT_EQ(data->Insert(2), -1);
  // The second polygon's fan starts at its own first vertex.
  EXPECT_EQ(data->GetTriList()[6], 4u);
  EXPECT_EQ(data->GetTriList()[7], 5u);
  EXPECT_EQ(data->GetTriList()[8], 6u);
}

TEST_F(RendererOpsTest, ScreenElementsGrowByWholeStepsAndKeepWhatTheyHeld) {
  // A vertex capacity of 10 with step 10, needing 25: 10 + 10 x (2 + 1).
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 1, 1, 1, 10, 10, 1, 1);
  const int32_t first = data->Insert(4);
  ASSERT_TRUE(data->SetRectangle(first, 1, 2, 3, 4));
  ASSERT_TRUE(data->SetTextures(first, 0, 0.1f, 0.2f, 0.3f, 0.4f));
  // 4 + 21 = 25 vertices exceed the capacity of 10, so the arrays are replaced after the first
  // polygon was filled, and its contents must be carried over.
  const int32_t big = data->Insert(21);
  ASSERT_EQ(big, 1);
  EXPECT_EQ(data->GetVertexCount(), 25u);
  EXPECT_EQ(data->GetVertexCapacity(), 40u);
  EXPECT_EQ(data->GetTriangleCount(), 2u + 19u);
  // Vertex 2 is the bottom right corner: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(data->GetPolygonVertices(first)[2], NiPoint3(4, 6, 0));
  EXPECT_EQ(data->GetPolygonTextures(first, 0)[2].x, 0.3f);
  // Triangle 20 is the last of 21. Its third corner is vertex 20 of the second polygon, which
  // starts at 4, so the index is 24.
  EXPECT_EQ(data->GetTriList()[3 * 20 + 2], uint16_t(4 + 20));
}

}  // namespace

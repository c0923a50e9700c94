/*
 * Covers two-dimensional buffers, rendered cube maps and source cube maps against a headless
 * renderer that records the calls it receives. Tests count those calls to tell whether a request
 * was refused early or reached the renderer, and which kind of data was asked for. For old cube
 * map files, OldCubeMapFile links one cube record to six pixel-data records from OldPixelData,
 * each filled with its own value so that faces can be told apart after loading. Preloading is a
 * static switch, so tests that turn it off must turn it on again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_cube_map.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using PF = NiPixelFormat;
using Calls = NiHeadlessRenderer;

class RenderTargetTest : public EngineTest {};

uint32_t CountCalls(const NiHeadlessRenderer& r, NiHeadlessRenderer::CallKind kind) {
  uint32_t n = 0;
  for (const auto& c : r.GetCalls()) n += c.kind == kind;
  return n;
}

TEST_F(RenderTargetTest, BuffersAreMadeEmptyOrAroundDataThatNamesAFormat) {
  Ni2DBufferPtr plain = Ni2DBuffer::Create(64, 32);
  EXPECT_EQ(plain->GetWidth(), 64u);
  EXPECT_EQ(plain->GetRendererData(), nullptr);
  EXPECT_FALSE(plain->CreateRendererData(&PF::BGRA32, 0));

  // Missing data and data without a format are both answered with a null buffer, so callers have
  // to test the result before using it.
  EXPECT_EQ(Ni2DBuffer::CreateWithRendererData(8, 8, nullptr), nullptr);
  NiPointer<Ni2DBufferData> formatless = new Ni2DBufferData(nullptr);
  EXPECT_EQ(Ni2DBuffer::CreateWithRendererData(8, 8, formatless), nullptr);
  NiPointer<Ni2DBufferData> data = new Ni2DBufferData(&PF::BGRA32);
  Ni2DBufferPtr made = Ni2DBuffer::CreateWithRendererData(8, 4, data);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRendererData(), data.Get());
  EXPECT_EQ(made->GetHeight(), 4u);
}

TEST_F(RenderTargetTest, CopiesNeedDataOnBothSidesAndARenderer) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  Ni2DBufferPtr bare = Ni2DBuffer::Create(8, 8);
  Ni2DBufferPtr a = Ni2DBuffer::CreateWithRendererData(8, 8, new Ni2DBufferData(&PF::BGRA32));
  Ni2DBufferPtr b = Ni2DBuffer::CreateWithRendererData(8, 8, new Ni2DBufferData(&PF::BGRA32));
  const NiPixelRect rect{-1, 4, -2, 4};
  // A side without renderer data, whether the buffer called or the one passed in, makes the copy
  // return false before the renderer hears of it. With data on both sides, null rectangles and
  // negative positions are passed on and not refused.
  EXPECT_FALSE(a->FastCopy(bare, &rect, -3, 0));
  EXPECT_FALSE(bare->Copy(a, nullptr, nullptr, 0));
  EXPECT_EQ(CountCalls(*renderer, Calls::CALL_FAST_COPY), 0u);
  EXPECT_TRUE(a->FastCopy(b, &rect, -3, 0));
  EXPECT_TRUE(a->Copy(b, nullptr, &rect, 1));
  EXPECT_EQ(CountCalls(*renderer, Calls::CALL_FAST_COPY), 1u);
  EXPECT_EQ(CountCalls(*renderer, Calls::CALL_COPY), 1u);
}

TEST_F(RenderTargetTest, CubeMapEdgesMustBePowersOfTwo) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  struct Case {
    uint32_t edge;
    bool made;
  };
  // 0 is refused although the usual single-bit test would let it through, and 96 is 64 + 32. A
  // refused edge must not reach the renderer, while an accepted one makes a single data call for
  // the whole cube and not one per face.
  for (const Case& c :
       {Case{0, false}, Case{3, false}, Case{96, false}, Case{1, true}, Case{256, true}}) {
    SCOPED_TRACE(c.edge);
    renderer->ClearCalls();
    NiRenderedCubeMapPtr cube = NiRenderedCubeMap::Create(c.edge, renderer);
    EXPECT_EQ(cube != nullptr, c.made);
    EXPECT_EQ(CountCalls(*renderer, Calls::CALL_MAKE_RENDERED_CUBE_DATA), c.made ? 1u : 0u);
    if (!cube) continue;
    for (uint32_t f = 0; f < NiRenderedCubeMap::FACE_NUM; ++f) {
      ASSERT_NE(cube->GetFaceBuffer(f), nullptr);
      EXPECT_EQ(cube->GetFaceBuffer(f)->GetWidth(), c.edge);
      EXPECT_NE(cube->GetFaceBuffer(f)->GetRendererData(), nullptr);
    }
    // The faces own the buffers, so the cube has none of its own to return.
    EXPECT_EQ(cube->GetBuffer(), nullptr);
    EXPECT_NE(cube->GetRendererData(), nullptr);
  }
  EXPECT_EQ(NiRenderedCubeMap::Create(16, nullptr), nullptr);
}

TEST_F(RenderTargetTest, RefusedCubeMapDataDestroysTheCubeAndItsFaces) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  renderer->SetCubeMapResult(false);
  // Both counts are taken once the renderer exists, so they cover just what Create makes. When the
  // data call fails, the cube, its faces and its place in the texture list must all be gone again.
  const uint32_t textures = NiTexture::GetListCount();
  const uint32_t live = NiRefObject::GetTotalObjectCount();
  EXPECT_EQ(NiRenderedCubeMap::Create(32, renderer), nullptr);
  EXPECT_EQ(NiTexture::GetListCount(), textures);
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live);
}

TEST_F(RenderTargetTest, CubeMapSizeIsFaceZeros) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 1;
  NiRenderedCubeMapPtr cube = NiRenderedCubeMap::Create(16, renderer, prefs);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetFormatPreferences().m_ePixelLayout, 1u);
  // Face 3 may have another size without any effect on the cube; replacing face 0 changes both
  // width and height.
  cube->SetFaceBuffer(3, Ni2DBuffer::Create(64, 64));
  EXPECT_EQ(cube->GetWidth(), 16u);
  cube->SetFaceBuffer(0, Ni2DBuffer::Create(8, 4));
  EXPECT_EQ(cube->GetWidth(), 8u);
  EXPECT_EQ(cube->GetHeight(), 4u);
}

// A 10.3.0.5 pixel-data record: 4x4, two levels, 8-8-8-8, every byte `fill`.
std::vector<uint8_t> OldPixelData(uint8_t fill) {
  NifBytes b;
  b.U32(PF::FORMAT_RGBA).U8(32).S32(-1).U32(0).U8(1).U32(0);
  const uint32_t comps[4] = {PF::COMP_RED, PF::COMP_GREEN, PF::COMP_BLUE, PF::COMP_ALPHA};
  for (uint32_t c : comps) b.U32(c).U32(PF::REP_NORM_INT).U8(8);
  b.U32(kNifNullLink);
  b.U32(2).U32(4);
  // Level 0 is 4 x 4 x 4 = 64 bytes, so the 2x2 level starts at 64 and its 16 bytes bring the
  // total to 80. No face count follows in this version.
  b.U32(4).U32(4).U32(0).U32(2).U32(2).U32(64).U32(80);
  b.Raw(std::vector<uint8_t>(80, fill));
  return b.Bytes();
}

std::vector<uint8_t> OldCubeMapFile(uint32_t version, bool withFaces) {
  NifBytes cube;
  cube.SizedText("sky").U32(0).U32(kNifNullLink);  // name, no extra data, no controller
  cube.U8(0);                                      // faces are linked, not named
  for (int i = 0; i < 6; ++i) cube.U32(0);
  // The cube is object 0 and the pixel records are pushed after it in face order, so face i links
  // to object i + 1.
  for (uint32_t i = 0; i < 6; ++i) cube.U32(withFaces ? i + 1 : kNifNullLink);
  cube.U32(1).U32(2).U32(3).U8(1);
  NifFileSpec spec;
  spec.version = version;
  spec.headerLine = "Zuridoze File Format, Version 10.3.0.5";
  spec.classes = {"NiSourceCubeMap", "NiPixelData"};
  spec.objects = {{0, cube.Bytes()}};
  if (withFaces)
    for (uint8_t i = 0; i < 6; ++i) spec.objects.push_back({1, OldPixelData(uint8_t(10 + i))});
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(RenderTargetTest, OldCubeMapRecordCombinesItsSixLinkedFaces) {
  NiSourceTexture::SetUsePreloading(false);
  NiObjectPtr loaded = LoadScene(OldCubeMapFile(NifVersion(10, 3, 0, 5), true));
  // Restored before the first ASSERT, because a failing one returns from the test at once and
  // would leave preloading off for the tests that run later.
  NiSourceTexture::SetUsePreloading(true);
  auto* cube = NiDynamicCast<NiSourceCubeMap>(loaded.Get());
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetFormatPreferences().m_ePixelLayout, 1u);
  EXPECT_EQ(cube->GetFormatPreferences().m_eMipMapped, 2u);
  EXPECT_EQ(cube->GetFormatPreferences().m_eAlphaFmt, 3u);
  const NiPixelData* pixels = cube->GetSourcePixelData();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->GetNumFaces(), 6u);
  EXPECT_EQ(pixels->GetNumMipmapLevels(), 2u);
  EXPECT_EQ(pixels->GetPixelFormat(), PF::RGBA32);
  for (uint32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(pixels->GetPixels(0, f)[0], 10 + f);
    // Byte 15 is the last of the 2x2 level, so the smaller level is shown to be copied to its end
    // for each face.
    EXPECT_EQ(pixels->GetPixels(1, f)[15], 10 + f);
  }
}

TEST_F(RenderTargetTest, OldCubeMapWithoutFacesHasNoPixels) {
  NiSourceTexture::SetUsePreloading(false);
  NiObjectPtr loaded = LoadScene(OldCubeMapFile(NifVersion(10, 3, 0, 5), false));
  NiSourceTexture::SetUsePreloading(true);
  auto* cube = NiDynamicCast<NiSourceCubeMap>(loaded.Get());
  ASSERT_NE(cube, nullptr);
  // Null face links are not an error: the cube loads and simply has no pixels.
  EXPECT_EQ(cube->GetSourcePixelData(), nullptr);
}

TEST_F(RenderTargetTest, NewerCubeMapRecordsAreSourceTextureRecords) {
  NiSourceTexture::SetUsePreloading(false);
  NiSourceCubeMapPtr cube = new NiSourceCubeMap;
  cube->SetFilename("sky.nif");
  cube->SetStatic(false);
  NiObjectPtr loaded = LoadScene(SaveScene(cube));
  NiSourceTexture::SetUsePreloading(true);
  auto* back = NiDynamicCast<NiSourceCubeMap>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(cube));
  EXPECT_FALSE(back->GetStatic());
}

TEST_F(RenderTargetTest, SourceCubeMapDataComesFromTheCubeMapCall) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiSourceCubeMapPtr cube = new NiSourceCubeMap;
  NiPixelDataPtr face = new NiPixelData(4, 4, PF::RGBA32, 1);
  // One image may stand for all six faces. A single null entry, as in missing below, makes
  // CombineFaces return false and leaves the cube without pixel data.
  NiPixelData* faces[6] = {face, face, face, face, face, face};
  ASSERT_TRUE(cube->CombineFaces(faces));
  EXPECT_TRUE(cube->CreateRendererData());
  EXPECT_EQ(CountCalls(*renderer, Calls::CALL_MAKE_SOURCE_CUBE_DATA), 1u);
  EXPECT_EQ(CountCalls(*renderer, Calls::CALL_MAKE_SOURCE_TEXTURE_DATA), 0u);
  ASSERT_NE(cube->GetRendererData(), nullptr);
  // Unlike a flat texture the pixels stay after upload.
  EXPECT_NE(cube->GetSourcePixelData(), nullptr);
  NiPixelData* missing[6] = {face, face, nullptr, face, face, face};
  NiSourceCubeMapPtr broken = new NiSourceCubeMap;
  EXPECT_FALSE(broken->CombineFaces(missing));
  EXPECT_EQ(broken->GetSourcePixelData(), nullptr);
}

}  // namespace

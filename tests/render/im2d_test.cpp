// The 2D primitive renderer and the 2D drawing on the virtual screen: the
// store's vertex layout and batching, lists and their growth, the refusal
// outside a bound target, and the placement, texture-coordinate and colour
// rules of the drawing operations, over the recording device.
#include "render/im2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "render/screen_device.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace gpu = plat::gpu;

namespace {

class Im2DTest : public EngineTest {
 protected:
  // The back end is chosen before the renderer is set, since the device is expected right after
  // that; the OpenGL test repeats the same order. The recording back end keeps its calls as text
  // and counts, which most checks here read. A failed assertion in SetUp makes googletest skip the
  // test body.
  void SetUp() override {
    EngineTest::SetUp();
    ResetIm2D();
    ResetRendererFrameState();
    ResetRenderStatesState();
    InstallScreenDeviceSystem();
    SelectScreenBackEnd(ScreenBackEnd::kRecording);
    SetScreenRenderer(NiDX9Renderer::Create(64, 48, 0, 0, 0));
    ASSERT_NE(ScreenDevice(), nullptr);
  }
  // The drawing state is reset while the device its buffers were made on still exists. The 2D
  // scales are static and several tests change them, so they go back to 1 or the next test would
  // place its vertices differently.
  void TearDown() override {
    ResetIm2D();
    ResetRendererFrameState();
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    for (float& f : CPreferences::s_scale2D) f = 1.0f;
    EngineTest::TearDown();
  }
  // No application renderer: the frame's steps are taken as accepted; the
  // screen renderer's own frame is begun so its device takes draws.
  static void BindTarget() {
    ScreenBeginFrame();
    BeginRendererFrame();
    BeginDefaultRenderTarget(0);
    ASSERT_TRUE(IsRenderTargetInUse());
  }
  // How often the recording device has received the named call. Comparing it with Im2DStoredQuads
  // tells a quad that is waiting in the store from one that has been drawn.
  static uint64_t Calls(const char* name) {
    return gpu::record::CallCount(*ScreenBackEndDevice(), name);
  }
  // Corners go in as A, B, C, D, that is top left, top right, bottom left, bottom right, three
  // coordinates apiece.
  static void AddUnitQuad(float at) { Im2DAddQuad(at, 0, 0, at + 1, 0, 0, at, 1, 0, at + 1, 1, 0); }
};

// One colour for the quad stores the corners the four-colour call stores
// with that colour four times, after corners of other colours.
TEST_F(Im2DTest, OneQuadColourStoresWhatFourOfItDo) {
  const CColourRGBA colour{10, 20, 30, 40};
  const auto stored = [](const auto& setColours) {
    // Four other colours are set first, so a call that changed only some corners would leave one
    // of these behind and fail the comparison.
    Im2DSetQuadColours({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    setColours();
    Im2DDrawQuad(0, 0, 0, 640, 0, 0, 0, 480, 0, 320, 240, 1);
    std::vector<uint8_t> bytes(4 * sizeof(Im2DVertex));
    // No target is bound, so quads pile up: the first run reads from vertex 0, the second from
    // vertex 4. The whole vertices are compared, positions and texture coordinates included.
    std::memcpy(bytes.data(), Im2DStoredVertices() + 4 * (Im2DStoredQuads() - 1), bytes.size());
    return bytes;
  };
  const std::vector<uint8_t> four =
      stored([&] { Im2DSetQuadColours(colour, colour, colour, colour); });
  const std::vector<uint8_t> one = stored([&] { Im2DSetQuadColour(colour); });
  EXPECT_EQ(one, four);
  // Colours are stored blue first: {10, 20, 30, 40} puts 30 in byte 0 and 10 in byte 2.
  EXPECT_EQ(Im2DStoredVertices()[0].colour[0], 30);
  EXPECT_EQ(Im2DStoredVertices()[0].colour[2], 10);
}

TEST_F(Im2DTest, AStoredQuadIsTheUnitSquareInACDBOrderWithSwappedColours) {
  // One pair per corner in the order A, B, C, D, with no number repeated, so each stored vertex
  // shows which corner it came from.
  const float uv[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  Im2DSetQuadTexCoords(uv);
  Im2DSetQuadColours({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
  // No target bound: the quad stays in the store to be read.
  Im2DDrawQuad(0, 0, 0, 640, 0, 0, 0, 480, 0, 320, 240, 1);
  ASSERT_EQ(Im2DStoredQuads(), 1);
  const Im2DVertex* v = Im2DStoredVertices();
  // Positions are divided by 640 and 480, so corner D at (320, 240) becomes (0.5, 0.5), and 0.01
  // is added to z, turning 0 into 0.01 and 1 into 1.01. The second row is corner C: pair (4, 5)
  // and colour {9, 10, 11, 12}, seen as blue 11 and red 9.
  const struct {
    float x, y, z, u, v;
    uint8_t b, r;
  } expected[4] = {{0, 0, 0.01f, 0, 1, 3, 1},
                   {0, 1, 0.01f, 4, 5, 11, 9},
                   {0.5f, 0.5f, 1.01f, 6, 7, 15, 13},
                   {1, 0, 0.01f, 2, 3, 7, 5}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(v[i].y, expected[i].y);
    EXPECT_FLOAT_EQ(v[i].z, expected[i].z);
    EXPECT_FLOAT_EQ(v[i].u, expected[i].u);
    EXPECT_FLOAT_EQ(v[i].v, expected[i].v);
    EXPECT_EQ(v[i].colour[0], expected[i].b);
    EXPECT_EQ(v[i].colour[2], expected[i].r);
  }
}

TEST_F(Im2DTest, TexelsAreDividedByTheRastersSizeUnlessItIsZero) {
  // Each axis is handled by itself. The width of 0 leaves u at 4 texels instead of dividing by it,
  // while v becomes 4 / 8 = 0.5.
  RwRasterImage raster;
  raster.width = 0;
  raster.height = 8;
  Im2DSetCurrentRaster(&raster);
  const float uv[8] = {4, 4, 4, 4, 4, 4, 4, 4};
  Im2DSetQuadTexCoords(uv);
  Im2DAddQuad(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0);
  EXPECT_FLOAT_EQ(Im2DStoredVertices()[0].u, 4.0f);
  EXPECT_FLOAT_EQ(Im2DStoredVertices()[0].v, 0.5f);
}

TEST_F(Im2DTest, OutsideABoundTargetNothingIsDrawnAndTheQuadsAndListStay) {
  AddUnitQuad(0);
  EXPECT_EQ(Im2DFlushQuads(), 0);
  EXPECT_EQ(Im2DStoredQuads(), 1);
  // A refused Im2DEnd leaves the strip open, so its type still reads 5, and the quad also waits.
  // Nothing is lost by ending a list too early.
  Im2DBeginStrip(4);
  Im2DEnd();
  EXPECT_EQ(Im2DListType(), 5);
  EXPECT_EQ(Calls("DrawIndexedPrimitive") + Calls("DrawPrimitive"), 0u);
  BindTarget();
  // One call now draws both: the waiting quad as an indexed draw and the strip as a plain one. A
  // list type of 0 means that no list is open.
  Im2DEnd();
  EXPECT_EQ(Im2DStoredQuads(), 0);
  EXPECT_EQ(Im2DListType(), 0);
  EXPECT_EQ(Calls("DrawIndexedPrimitive"), 1u);
  EXPECT_EQ(Calls("DrawPrimitive"), 1u);
}

TEST_F(Im2DTest, FiveHundredBatchedQuadsAreOneDrawAndTheNextStartsANewBatch) {
  BindTarget();
  // One short of a full store, so nothing may be drawn yet. The next quad fills it, and the adding
  // call itself flushes without waiting for Im2DFlushQuads.
  for (int i = 0; i < kIm2DMaxQuads - 1; ++i) AddUnitQuad(float(i));
  EXPECT_EQ(Calls("DrawIndexedPrimitive"), 0u);
  AddUnitQuad(0);
  EXPECT_EQ(Calls("DrawIndexedPrimitive"), 1u);
  EXPECT_EQ(Im2DStoredQuads(), 0);
  AddUnitQuad(0);
  EXPECT_EQ(Im2DStoredQuads(), 1);
  Im2DFlushQuads();
  EXPECT_EQ(Calls("DrawIndexedPrimitive"), 2u);
  // 500 from the full batch and one from the flush asked for by hand.
  EXPECT_EQ(Im2DQuadsDrawn(), uint64_t(kIm2DMaxQuads + 1));
  // Every flush re-locks both buffers from the start, discarding.
  const std::string frame = gpu::record::CurrentFrame(*ScreenBackEndDevice());
  EXPECT_NE(frame.find("DrawIndexedPrimitive"), std::string::npos) << frame;
}

TEST_F(Im2DTest, ARefusedStoreThatFillsStartsAgainRatherThanOverrun) {
  // With no target the flush at the 500th quad is refused, yet the store has to be emptied or the
  // next quad would be written past its end. Those 500 are dropped and the last 3 remain.
  for (int i = 0; i < kIm2DMaxQuads + 3; ++i) AddUnitQuad(float(i));
  EXPECT_EQ(Im2DStoredQuads(), 3);
}

TEST_F(Im2DTest, ListPrimitivesCountAsTheirKindDrawsThem) {
  BindTarget();
  Im2DBeginStrip(2);
  Im2DEnd();
  Im2DBeginList(5);
  Im2DEmitVertex();  // fewer than asked: the asked count is drawn
  Im2DEnd();
  const std::string frame = gpu::record::CurrentFrame(*ScreenBackEndDevice());
  // The numbers are the primitive type, the first vertex and the primitive count. A strip has two
  // triangles fewer than vertices, so 2 vertices give 0; a list takes three apiece, so 5 give 5 /
  // 3 = 1.
  EXPECT_NE(frame.find("DrawPrimitive 5 0 0"), std::string::npos) << frame;
  EXPECT_NE(frame.find("DrawPrimitive 4 0 1"), std::string::npos) << frame;
}

TEST_F(Im2DTest, TheVertexArrayGrowsInWholeBlocksOf512AboveTheRequest) {
  Im2DBeginFan(10);
  EXPECT_EQ(Im2DListCapacity(), 512);
  // The size is the next multiple of 512 strictly above the request: 511 stays at 512, but exactly
  // 512 moves to 1,024. A smaller request afterwards keeps the larger array; only freeing it
  // brings the capacity back down. RingStepsMatchTheirVerticesGivenInTurn depends on both rules.
  Im2DBeginFan(511);
  EXPECT_EQ(Im2DListCapacity(), 512);
  Im2DBeginFan(512);
  EXPECT_EQ(Im2DListCapacity(), 1024);
  Im2DBeginFan(3);
  EXPECT_EQ(Im2DListCapacity(), 1024);
  Im2DFreeVertices();
  Im2DBeginFan(3);
  EXPECT_EQ(Im2DListCapacity(), 512);
}

TEST_F(Im2DTest, TheProgramsAndLayoutsAreMadeOnceOnTheFirstDraw) {
  BindTarget();
  // Two flushes, because objects made again on the second one would push the counts above five
  // programs and two declarations.
  AddUnitQuad(0);
  Im2DFlushQuads();
  AddUnitQuad(0);
  Im2DFlushQuads();
  EXPECT_EQ(Calls("CreateProgram"), 5u);
  EXPECT_EQ(Calls("CreateVertexDeclaration"), 2u);
  EXPECT_EQ(gpu::record::RefusedCalls(*ScreenBackEndDevice()), 0u);
}

TEST_F(Im2DTest, TheBuffersGoBeforeADeviceResetAndEverythingWithTheDevice) {
  NiDX9Renderer* r = ScreenRenderer();
  const uint32_t notified = r->GetResetNotificationFuncCount();
  BindTarget();
  AddUnitQuad(0);
  Im2DFlushQuads();
  // The first draw registers one reset notification with the renderer. It is counted against the
  // number taken before drawing, as the renderer may already have others.
  EXPECT_EQ(r->GetResetNotificationFuncCount(), notified + 1);
  const uint32_t live = ScreenDevice()->LiveResources();
  Im2DReleaseDeviceObjects();
  EXPECT_EQ(ScreenDevice()->LiveResources(), live - 2);  // the quad and index buffers
  Im2DForgetDevice();
  EXPECT_EQ(r->GetResetNotificationFuncCount(), notified);
  // The nine are the two buffers already released plus the five programs and two vertex
  // declarations, which last until the device is forgotten. The notification has to go too, or the
  // renderer would keep calling it.
  EXPECT_EQ(ScreenDevice()->LiveResources(), live - 9);
}

// On OpenGL: the virtual screen's top-left lands at the picture's top-left
// and colours arrive as red, green, blue.
TEST_F(Im2DTest, OnOpenGLARectLandsWhereTheVirtualScreenPutsItInItsColour) {
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here";
  // SetUp has already installed the recording device, so it is taken down and the whole sequence
  // is run again for the offscreen back end.
  ResetScreenDevice();
  InstallScreenDeviceSystem();
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  SetScreenRenderer(NiDX9Renderer::Create(64, 48, 0, 0, 0));
  ASSERT_NE(ScreenDevice(), nullptr);
  ScreenBeginFrame();
  ScreenClear(0, 0, 0, 255);
  BindTarget();
  ScreenRenderer()->SetScreenSpaceCameraData(nullptr);
  // With the depth test and vertex alpha off, the rectangles simply replace what is beneath them,
  // and the exact values 255 and 0 can be expected.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsVertexAlpha, 0);
  const float topLeft[4] = {0, 240, 320, 0};  // min x, max y, max x, min y
  DrawColouredRect(topLeft, CColourRGBA{255, 0, 0, 255});
  const float bottomRight[4] = {320, 480, 640, 240};
  DrawColouredRect(bottomRight, CColourRGBA{0, 0, 255, 255});
  ScreenPresent();
  gpu::Image image;
  ASSERT_EQ(ScreenDevice()->ReadBack(ScreenDevice()->BackBuffer(), &image), gpu::Result::kOk);
  // Rows are stored top first with four bytes to a pixel. The picture is 64 by 48, so one pixel
  // spans 10 virtual units: pixel (60, 44) lies at about (600, 440), inside the second rectangle.
  auto pixel = [&](uint32_t x, uint32_t y) { return &image.rgba[(y * image.width + x) * 4]; };
  EXPECT_EQ(pixel(4, 4)[0], 255);
  EXPECT_EQ(pixel(4, 4)[2], 0);
  EXPECT_EQ(pixel(60, 44)[0], 0);
  EXPECT_EQ(pixel(60, 44)[2], 255);
  // The top right quarter is covered by neither rectangle and keeps the black of the clear. A
  // picture flipped on one axis would bring a coloured quarter here.
  EXPECT_EQ(pixel(60, 4)[0] + pixel(60, 4)[2], 0);
}

// --- 2D drawing on the virtual screen ---

struct AnchorCase {
  const char* name;
  float x, y;
  int h, v;
  float sx;
  float outX, outY;
};

class AnchorTest : public Im2DTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorTest, PlacesFromTheAnchorByTheScreenFactors) {
  const AnchorCase& c = GetParam();
  CPreferences::s_scale2D[kScale2DX] = c.sx;
  float out[2];
  AnchoredScreenPos(out, c.x, c.y, c.h, c.v);
  EXPECT_FLOAT_EQ(out[0], c.outX);
  EXPECT_FLOAT_EQ(out[1], c.outY);
}

// The far anchors sit on the last unit, 639 and 479, not on 640 and 480. In the wide case only x
// is scaled: 100 * 0.75 = 75, and y stays 100.
INSTANTIATE_TEST_SUITE_P(Table, AnchorTest,
                         ::testing::Values(AnchorCase{"BottomRight", 0, 0, 2, 2, 1, 639, 479},
                                           AnchorCase{"KindThreeIsZero", 5, 6, 3, 3, 1, 5, 6},
                                           AnchorCase{"Centre", 0, 0, 1, 1, 1, 320, 240},
                                           AnchorCase{"Wide", 100, 100, 0, 0, 0.75f, 75, 100}),
                         CaseName());

TEST_F(Im2DTest, AnchoredRectsAlignAndLeaveUnknownAlignsUnset) {
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  float r[4];
  // The width is scaled and the height is not: 100 * 0.75 = 75 centred on 320 runs from 282.5 to
  // 357.5, and 50 centred on 240 from 215 to 265. The result holds min x, min y, max x, max y,
  // which is not the order DrawColouredRect takes.
  AnchoredScreenRect(r, 0, 0, 100, 50, 1, 1);
  EXPECT_FLOAT_EQ(r[0], 282.5f);
  EXPECT_FLOAT_EQ(r[1], 215.0f);
  EXPECT_FLOAT_EQ(r[2], 357.5f);
  EXPECT_FLOAT_EQ(r[3], 265.0f);
  AnchoredScreenRect(r, 0, 0, 100, 50, 3, 0);
  // An align of 3 matches no case, so the left edge keeps the value 1000000, and the scaled width
  // of 75 is still added to it for the right edge.
  EXPECT_FLOAT_EQ(r[0], 1000000.0f);
  EXPECT_FLOAT_EQ(r[2], 1000075.0f);
}

TEST_F(Im2DTest, BoxTexelsAreInsetHalfATexelAndNeverBelowZero) {
  // The four pairs belong to A, B, C and D. Left and top corners move in by +0.5, right and bottom
  // ones by -0.5, so 8 becomes 7.5, and B's 0 would become -0.5 but for the clamp.
  Set2DQuadTexCoords(0, 0, 0, 0, 8, 8, 8, 8);
  Im2DAddQuad(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0);
  const Im2DVertex* v = Im2DStoredVertices();
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);  // A
  EXPECT_FLOAT_EQ(v[3].u, 0.0f);  // B: 0 - 0.5 clamped
  EXPECT_FLOAT_EQ(v[1].v, 7.5f);  // C
  EXPECT_FLOAT_EQ(v[2].u, 7.5f);  // D
}

TEST_F(Im2DTest, AGradientTurnsBlendOnOnlyWhenNoCornerIsOpaque) {
  RwSetRenderState(kRsVertexAlpha, 0);
  const CColourRGBA o{0, 0, 0, 255}, t{0, 0, 0, 0};
  // Two opaque corners are enough to keep blending as it was, even though the other two are fully
  // transparent. The state starts at 0, so the 1 read later can only come from the second quad.
  DrawGradientQuad(0, 0, 1, 0, 0, 1, 1, 1, o, o, t, t);
  int blend = -1;
  RwGetRenderState(kRsVertexAlpha, &blend);
  EXPECT_EQ(blend, 0);
  DrawGradientQuad(0, 0, 1, 0, 0, 1, 1, 1, t, t, t, t);
  RwGetRenderState(kRsVertexAlpha, &blend);
  EXPECT_EQ(blend, 1);
}

TEST_F(Im2DTest, AFadedSpriteIsNothingNearAndScaledInItsFadeBand) {
  // At depth 1.2 the sprite is nearer than 1.3, where the fade begins, so no quad is stored at
  // all. The later call at 1.8 lies inside the band.
  DrawRotatedScreenSpriteFaded(10, 10, 1.2f, 4, 4, 255, 255, 255, 256, 0, 255);
  EXPECT_EQ(Im2DStoredQuads(), 0);
  DrawRotatedScreenSpriteFaded(10, 10, 1.8f, 4, 4, 255, 255, 255, 256, 0, 255);
  ASSERT_EQ(Im2DStoredQuads(), 1);
  // k = 127 on the colour and on the intensity: 255 * 127 >> 8, then * 126 >> 8.
  const int k = int((1.8f - 1.3f) * 255.0f);
  const int scaledIntensity = (256 * k) >> 8;
  // With k = 127 the colour is 255 * 127 >> 8 = 126 and the red 126 * 127 >> 8 = 62. Each shift
  // drops its fraction, so the steps must stay in this order to give the same byte.
  const int red = (((255 * k) >> 8) * scaledIntensity) >> 8;
  EXPECT_EQ(Im2DStoredVertices()[0].colour[2], red);
}

TEST_F(Im2DTest, OutlinesAreDrawnAsListsOfTheirSize) {
  BindTarget();
  const float centre[2] = {320, 240};
  DrawFilledCircle(centre, 10, CColourRGBA{255, 0, 0, 255}, 8);
  DrawRingArc(centre, 5, 10, CColourRGBA{255, 0, 0, 128}, 4, 0, 3.14159f);
  const std::string frame = gpu::record::CurrentFrame(*ScreenBackEndDevice());
  // Type 6 is a fan: 8 segments need the centre and 9 rim points, 10 vertices in all, hence 8
  // triangles. The ring arc of 4 segments is a strip of 2 * 4 + 2 = 10 vertices, which gives 8 as
  // well.
  EXPECT_NE(frame.find("DrawPrimitive 6 0 8"), std::string::npos) << frame;
  EXPECT_NE(frame.find("DrawPrimitive 5 0 8"), std::string::npos) << frame;
}

// The last vertex upload's line ("UnlockBuffer <buffer> <hash>").
std::string LastUpload() {
  const std::string frame = gpu::record::CurrentFrame(*ScreenBackEndDevice());
  // Searching from the end picks the newest upload. The line carries a hash in place of the
  // vertices, so two equal lines stand for equal bytes in the same buffer. With no upload yet the
  // result is empty, which the callers rule out first, as two empty strings would also compare
  // equal.
  const size_t at = frame.rfind("UnlockBuffer");
  return at == std::string::npos ? std::string() : frame.substr(at, frame.find('\n', at) - at);
}

// A ring arc one vertex at a time, through the list's plain calls.
void PlainRingArc(const float* centre, float inner, float outer, int32_t segments, float from,
                  float to) {
  // Must be the same colour that the ring test passes to DrawRingArc, since the colour is part of
  // the hashed vertices.
  Im2DSetListColour(CColourRGBA{200, 100, 50, 255});
  Im2DSetCurrentRaster(nullptr);
  Im2DBeginStrip(2 * segments + 2);
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  for (int32_t i = 0; i <= segments; ++i) {
    // Taking off a quarter turn makes angle 0 point up, as y grows downwards. The uploads are
    // compared by hash, so even the last bit counts: regrouping this sum or the position products
    // below may change the result.
    const float a = (from - 1.5707964f) + float(i) * (to - from) / float(segments);
    const float c = std::cos(a), s = std::sin(a);
    Im2DVertexPos(centre[0] + sx * inner * c, centre[1] + sy * inner * s, 0);
    Im2DEmitVertex();
    Im2DVertexPos(centre[0] + sx * outer * c, centre[1] + sy * outer * s, 0);
    Im2DEmitVertex();
  }
  Im2DEnd();
}

TEST_F(Im2DTest, RingArcsUploadThePlainPathsVerticesWhetherKeptEvictedOrTooFine) {
  BindTarget();
  // Unequal scales, so a drawing path that left one out or swapped them would not match.
  CPreferences::s_scale2D[kScale2DX] = 1.25f;
  CPreferences::s_scale2D[kScale2DY] = 0.8f;
  const float centre[2] = {100.5f, 80.25f};
  const CColourRGBA colour{200, 100, 50, 255};
  // 40 steps cross the drawing's chunks; 100 are more than are kept.
  for (const int32_t segments : {7, 40, 100}) {
    SCOPED_TRACE(segments);
    PlainRingArc(centre, 30.0f, 36.5f, segments, 0.3f, 2.9f);
    const std::string plain = LastUpload();
    ASSERT_FALSE(plain.empty());
    DrawRingArc(centre, 30.0f, 36.5f, colour, segments, 0.3f, 2.9f);
    EXPECT_EQ(LastUpload(), plain) << "first drawn";
    DrawRingArc(centre, 30.0f, 36.5f, colour, segments, 0.3f, 2.9f);
    EXPECT_EQ(LastUpload(), plain) << "drawn again";
    // Enough other arcs to push it out of what is kept.
    for (int k = 0; k < 64; ++k)
      DrawRingArc(centre, 30.0f, 36.5f, colour, segments, 0.3f + float(k) * 0.01f, 2.0f);
    // By now this arc has been pushed out and must be built afresh, to the same bytes as when it
    // was first drawn or reused.
    DrawRingArc(centre, 30.0f, 36.5f, colour, segments, 0.3f, 2.9f);
    EXPECT_EQ(LastUpload(), plain) << "after the others";
    // Another radius on the same angles, and another end angle.
    PlainRingArc(centre, 10.0f, 20.0f, segments, 0.3f, 2.9f);
    const std::string other = LastUpload();
    DrawRingArc(centre, 10.0f, 20.0f, colour, segments, 0.3f, 2.9f);
    EXPECT_EQ(LastUpload(), other);
    PlainRingArc(centre, 30.0f, 36.5f, segments, 0.3f, 2.5f);
    const std::string shorter = LastUpload();
    DrawRingArc(centre, 30.0f, 36.5f, colour, segments, 0.3f, 2.5f);
    EXPECT_EQ(LastUpload(), shorter);
    // Shows that the end angle really changes the upload; otherwise the match just above could be
    // met by handing back the earlier arc.
    EXPECT_NE(shorter, plain);
  }
}

// A filled circle one vertex at a time, through the list's plain calls.
void PlainFilledCircle(const float* centre, float radius, int32_t segments) {
  Im2DSetListColour(CColourRGBA{20, 40, 60, 255});
  Im2DSetCurrentRaster(nullptr);
  // The centre plus one rim point more than there are segments, because the last point returns to
  // the start to close the circle.
  Im2DBeginFan(segments + 2);
  Im2DVertexPos(centre[0], centre[1], 0);
  Im2DEmitVertex();
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  // The step is divided out once and then multiplied by i, whereas the ring arc multiplies before
  // it divides. The two roundings differ, so this form must be kept for the hashes to agree.
  const float step = 6.2831855f / float(segments);
  for (int32_t i = 0; i <= segments; ++i) {
    const float a = float(i) * step;
    Im2DVertexPos(centre[0] + sx * radius * std::cos(a), centre[1] + sy * radius * std::sin(a), 0);
    Im2DEmitVertex();
  }
  Im2DEnd();
}

TEST_F(Im2DTest, FilledCirclesUploadThePlainPathsVerticesWhetherKeptEvictedOrTooFine) {
  BindTarget();
  CPreferences::s_scale2D[kScale2DX] = 1.25f;
  CPreferences::s_scale2D[kScale2DY] = 0.8f;
  const float centre[2] = {100.5f, 80.25f};
  const CColourRGBA colour{20, 40, 60, 255};
  // 100 segments are more than are kept.
  for (const int32_t segments : {8, 13, 100}) {
    SCOPED_TRACE(segments);
    PlainFilledCircle(centre, 6.5f, segments);
    const std::string plain = LastUpload();
    ASSERT_FALSE(plain.empty());
    DrawFilledCircle(centre, 6.5f, colour, segments);
    EXPECT_EQ(LastUpload(), plain) << "first drawn";
    DrawFilledCircle(centre, 6.5f, colour, segments);
    EXPECT_EQ(LastUpload(), plain) << "drawn again";
    // Enough other counts to push it out of what is kept.
    for (int32_t k = 1; k <= 16; ++k) DrawFilledCircle(centre, 6.5f, colour, 20 + k);
    // The counts 21 to 36 drawn just before contain none of the tested ones, so this circle could
    // not have been renewed in the meantime.
    DrawFilledCircle(centre, 6.5f, colour, segments);
    EXPECT_EQ(LastUpload(), plain) << "after the others";
    // The same segment count with a smaller radius: whatever is kept for a count must not have the
    // radius fixed in it.
    PlainFilledCircle(centre, 3.0f, segments);
    const std::string smaller = LastUpload();
    DrawFilledCircle(centre, 3.0f, colour, segments);
    EXPECT_EQ(LastUpload(), smaller) << "another radius";
    EXPECT_NE(smaller, plain);
  }
}

TEST_F(Im2DTest, EmittingVerticesAtOnceMatchesOneAtATime) {
  BindTarget();
  const float xy[6] = {10, 20, 30.5f, 40, 50, 60.25f};
  const float uv[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  Im2DSetListColour(CColourRGBA{1, 2, 3, 4});
  Im2DBeginFan(3);
  for (int i = 0; i < 3; ++i) {
    Im2DVertexPos(xy[2 * i], xy[2 * i + 1], 2);
    Im2DVertexUV(uv[2 * i], uv[2 * i + 1]);
    Im2DEmitVertex();
  }
  Im2DEnd();
  const std::string plain = LastUpload();
  Im2DBeginFan(3);
  // The list, coordinates, depth and colour are those of the loop above, so both ways must leave
  // the same vertex bytes.
  Im2DEmitVertices(xy, uv, 3, 2);
  Im2DEnd();
  EXPECT_EQ(LastUpload(), plain);
  // Without texture coordinates those already in the list stay.
  Im2DBeginFan(3);
  // This relies on the fan before it, whose texture coordinates are still in the array. Another
  // list placed in between would change what is left there.
  Im2DEmitVertices(xy, nullptr, 3, 2);
  Im2DEnd();
  EXPECT_EQ(LastUpload(), plain);
  // No open list keeps nothing; the count still moves as one at a time.
  Im2DEmitVertices(xy, uv, 3, 0);
  EXPECT_EQ(Im2DListType(), 0);
}

// A ring's steps give the vertices their pairs give in turn, also where the
// list's room ends between a step's two vertices.
TEST_F(Im2DTest, RingStepsMatchTheirVerticesGivenInTurn) {
  BindTarget();
  constexpr int kSteps = 512;
  const float centre[2] = {320.5f, 200.25f}, inner[2] = {10.1f, 12.3f}, outer[2] = {20.7f, 24.9f};
  // A step is a cosine and sine pair, two floats; it stands for an inner and an outer vertex, four
  // floats of x and y.
  std::vector<float> steps(2 * kSteps), xy(4 * kSteps);
  for (int k = 0; k < kSteps; ++k) {
    const float c = std::cos(0.01f * float(k)), s = std::sin(0.01f * float(k));
    steps[2 * k] = c;
    steps[2 * k + 1] = s;
    // Inner vertex first, then outer, each as centre + radius * direction, because the hashes
    // compared later demand the same rounding as the call under test.
    xy[4 * k] = centre[0] + inner[0] * c;
    xy[4 * k + 1] = centre[1] + inner[1] * s;
    xy[4 * k + 2] = centre[0] + outer[0] * c;
    xy[4 * k + 3] = centre[1] + outer[1] * s;
  }
  const float lead[2] = {1, 2};
  Im2DSetListColour(CColourRGBA{9, 8, 7, 6});
  // Lists of 512 and 1,024 vertices, one taken first: both rooms are odd.
  for (const int32_t asked : {6, 1023}) {
    SCOPED_TRACE(asked);
    Im2DBeginStrip(asked);
    Im2DEmitVertices(lead, nullptr, 1, 3);
    Im2DEmitVertices(xy.data(), nullptr, 2 * kSteps, 3);
    Im2DEnd();
    const std::string plain = LastUpload();
    ASSERT_FALSE(plain.empty());
    Im2DBeginStrip(asked);
    Im2DEmitVertices(lead, nullptr, 1, 3);
    Im2DEmitRingSteps(centre, inner, outer, steps.data(), kSteps, 3);
    Im2DEnd();
    EXPECT_EQ(LastUpload(), plain);
  }
}

// The caller has to hold the returned pointer for as long as it uses the texture, since the quad
// lists below keep bare pointers only.
NiPointer<NiSourceTexture> SmallTexture() {
  NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1);
  return NiSourceTexture::Create(pixels);
}

// Gives 0 when the texture has no renderer data or data of another kind. The batch test asks only
// after its flush and insists on a handle that is not 0.
gpu::Handle PreparedHandle(NiTexture* texture) {
  const auto* data = dynamic_cast<NiDX9TextureData*>(texture->GetRendererData());
  return data ? data->GetD3DTexture() : 0;
}

// Place, colour and coordinates are the same for every quad, so the texture is the only thing that
// can differ within a batch.
void AddQuadOn(NiTexture* texture) {
  AddTexturedQuad(0, 0, 8, 0, 0, 8, 8, 8, texture, CColourRGBA{255, 255, 255, 255}, CUVPair{0, 0},
                  CUVPair{1, 1});
}

// A batch draws with its last quad's texture, however the quads before it
// took turns.
TEST_F(Im2DTest, ABatchOfQuadsOnTexturesInTurnDrawsWithTheLastOnesTexture) {
  BindTarget();
  NiPointer<NiSourceTexture> a = SmallTexture(), b = SmallTexture();
  // Repeats, alternation, two runs and a mix. The last quad's texture also appears earlier in
  // several of them, so remembering only the first change would not pass.
  const struct {
    std::vector<NiTexture*> quads;
  } kCases[] = {{{a, a, b}}, {{a, b, a}}, {{b, b, a, a}}, {{a, b, b, a, b}}};
  for (const auto& c : kCases) {
    for (NiTexture* t : c.quads) AddQuadOn(t);
    Im2DFlushQuads();
    const std::string frame = gpu::record::CurrentFrame(*ScreenBackEndDevice());
    // The recording still holds the earlier cases, as no new frame is begun between them;
    // searching from the end finds this batch's own line.
    const size_t at = frame.rfind("SetTexture 0 ");
    ASSERT_NE(at, std::string::npos) << frame;
    const gpu::Handle last = PreparedHandle(c.quads.back());
    ASSERT_NE(last, 0u);
    // The line is cut at its end and compared whole, so handle 1 cannot pass for handle 12.
    EXPECT_EQ(frame.substr(at, frame.find('\n', at) - at), "SetTexture 0 " + std::to_string(last));
  }
}

// --- World to screen ---

class ProjectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The main camera is a global pointer. It is kept here and put back in TearDown so that later
    // tests do not see a destroyed camera.
    kept_ = g_pMainCamera;
    camera_ = RwCamera::Create();
    // 10 units up the y axis looking along +x, up +z.
    RwTransformFrame* frame = RwTransformFrame::Create();
    RwTransform& m = RwTransformFrame::GetMatrix(frame);
    // The columns are the right, up and view axes: +y, +z and +x. The loop below writes them into
    // a matrix addressed as row, then column.
    const float cols[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m.rotation[r][c] = cols[c][r];
    m.translation = CVector(0, 10, 0);
    // The matrix was written through a reference, which tells the frame nothing; it must be marked
    // for the next sync to take the change up.
    RwTransformFrame::MarkDirty(frame);
    RwCamera::SetFrame(camera_, frame);
    RwCamera::SetNearClipPlane(camera_, 1.0f);
    RwCamera::SetFarClipPlane(camera_, 100.0f);
    g_pMainCamera = camera_;
  }
  void TearDown() override {
    g_pMainCamera = kept_;
    // The frame is fetched first, because it can be reached only through the camera that the next
    // call destroys.
    RwTransformFrame* frame = RwCamera::GetFrame(camera_);
    RwCamera::Destroy(camera_);
    RwTransformFrame::Destroy(frame);
    RwTransformFrame::SyncDirtyFrames();
    EngineTest::TearDown();
  }
  void FieldOfView(float degrees) {
    // The window is the tangent of half the angle, with 57.29578 degrees to a radian: 70 degrees
    // give tan 35 = 0.70. Both axes get the same value. Dirty frames are synced before the camera,
    // which takes its view from its frame.
    const float t = std::tan(degrees * 0.5f / 57.29578f);
    const float window[2] = {t, t};
    RwCamera::SetViewWindow(camera_, window);
    RwTransformFrame::SyncDirtyFrames();
    RwCamera::SyncToFrame(camera_);
  }
  RwCamera* camera_ = nullptr;
  RwCamera* kept_ = nullptr;
};

TEST_F(ProjectTest, APointAheadLandsMidScreenWithScalesOfItsDepthAndFieldOfView) {
  FieldOfView(70.0f);
  CVector at;
  float sx = 0, sy = 0;
  ASSERT_TRUE(ProjectToScreen(CVector(20, 10, 0), &at, &sx, &sy, true, 0, 0, true));
  EXPECT_NEAR(at.x, 320.0f, 1e-3f);
  EXPECT_NEAR(at.y, 240.0f, 1e-3f);
  EXPECT_FLOAT_EQ(at.z, 20.0f);
  // 640 / 20 = 32 across and 480 / 20 = 24 down: at 70 degrees the scale is the screen's size over
  // the depth.
  EXPECT_NEAR(sx, 32.0f, 1e-3f);
  EXPECT_NEAR(sy, 24.0f, 1e-3f);
  FieldOfView(35.0f);
  ASSERT_TRUE(ProjectToScreen(CVector(20, 10, 0), &at, &sx, &sy, true, 0, 0, true));
  // Half the angle doubles the scale, 32 * 70 / 35 = 64. It follows the ratio of the angles; the
  // ratio of their tangents would give about 71.
  EXPECT_NEAR(sx, 64.0f, 1e-2f);
}

// The view matrix maps onto the unit screen, its rows scaled by the view
// window and mixed with the view axis: the camera's place and right axis are
// its frame's, whatever the field of view.
TEST_F(ProjectTest, TheCamerasPlaceAndRightAxisAreItsFramesAtAnyFieldOfView) {
  for (float degrees : {70.0f, 35.0f}) {
    FieldOfView(degrees);
    const CVector at = MainCameraPosition(), right = MainCameraRight();
    EXPECT_NEAR(at.x, 0.0f, 1e-5f) << degrees;
    EXPECT_NEAR(at.y, 10.0f, 1e-5f) << degrees;
    EXPECT_NEAR(at.z, 0.0f, 1e-5f) << degrees;
    EXPECT_NEAR(right.x, 0.0f, 1e-6f);
    EXPECT_NEAR(right.y, 1.0f, 1e-6f);
    EXPECT_NEAR(right.z, 0.0f, 1e-6f);
    // Level at the ground's height: the ground far ahead meets the middle row.
    EXPECT_NEAR(GetGroundPointScreenY(), 240.0f, 1e-3f) << degrees;
  }
}

TEST_F(ProjectTest, NearFarAndOffScreenPointsFail) {
  FieldOfView(70.0f);
  CVector at;
  float sx = 0, sy = 0;
  // Not beyond near + 1: refused only when asked.
  EXPECT_FALSE(ProjectToScreen(CVector(1.5f, 10, 0), &at, &sx, &sy, false, 0, 0, true));
  // The depth is written even though the point was refused. It is 1.5, short of the near plane at
  // 1 plus 1.
  EXPECT_FLOAT_EQ(at.z, 1.5f);
  EXPECT_TRUE(ProjectToScreen(CVector(1.5f, 10, 0), &at, &sx, &sy, false, 0, 0, false));
  // 150 ahead is past the far plane at 100.
  EXPECT_FALSE(ProjectToScreen(CVector(150, 10, 0), &at, &sx, &sy, true, 0, 0, true));
  // Far to the side: off screen without a margin, on it with one.
  EXPECT_FALSE(ProjectToScreen(CVector(20, -30, 0), &at, &sx, &sy, true, 0, 0, true));
  // The point lies 40 to the side at depth 20, well outside the window, and the horizontal margin
  // of 100 lets it through.
  EXPECT_TRUE(ProjectToScreen(CVector(20, -30, 0), &at, &sx, &sy, true, 100, 0, true));
  EXPECT_FALSE(ProjectToScreenWithScale(CVector(150, 10, 0), &at, &sx, &sy));
  // For a point within range this variant gives the same scale as ProjectToScreen, 640 / 20 = 32.
  ASSERT_TRUE(ProjectToScreenWithScale(CVector(20, 10, 0), &at, &sx, &sy));
  EXPECT_NEAR(sx, 32.0f, 1e-3f);
}

}  // namespace

// The OpenGL back end on whatever context the machine gives (Mesa's software
// rasteriser offscreen): the shared scenes read back as expected, within a
// small tolerance, and programs translate with their registers in place.
// Skipped where the build or the machine has no OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/faults.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "tests/support/case_names.h"
#include "tests/support/gpu_scenes.h"
#include "platform/effect.h"
#include "tools/lib/effect_box_fx.h"

namespace gpu = plat::gpu;
using gpu::Result;
using gpu_scenes::Scene;

namespace {

std::unique_ptr<gpu::Device> MakeGlDevice(std::unique_ptr<gpu::System>* system) {
  std::string why;
  *system = gpu::CreateGlSystem(&why);
  if (!*system) return nullptr;
  std::unique_ptr<gpu::Device> device;
  EXPECT_EQ(
      gpu::CreateDeviceWithFallbacks(**system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      Result::kOk);
  return device;
}

struct Probe {
  uint32_t x, y;
  uint8_t r, g, b;
};

struct GoldenCase {
  const char* name;
  Scene scene;
  std::vector<Probe> probes;
};

// The clear colour, the yellow triangle (left middle), the texture's four
// quarters, the triangle moved right by c10 and with red halved by c4, and
// the triangle moved right by the world transform and modulated to red, and
// that red half into blue fog, and the programs' triangle dropped by the
// alpha test where it stands and kept moved right, the triangle lit, the
// spot light's cones, and the specular highlight on and off; the red texel
// through three later stages (blue); a vertex program moving the triangle
// beside the fixed-function pixel stage (red), and the fixed-function
// vertices moved by the world beside a pixel program halving red; and a
// pixel program reading integer and bool registers. Then the device's own
// effects (tests/support/gpu_scenes.h): the green texel by a texture
// transform; screen quarters by generated, projected coordinates (blue
// times yellow is black); the triangle moved by blended and indexed world
// matrices; a green diffuse material over yellow vertices; stencil (two-sided
// last: green), scissor, depth bias, a textured point sprite, a red-only
// write mask, mirrored addressing, fog after a pixel program, a cube map's -z
// face, a target copied onto a quarter, a dynamic texture's quarters, and a
// bump stage moving the next stage's coordinates; and a vertex program's fog
// factor (a quarter) fogging the pixel program's yellow.
const GoldenCase kGolden[] = {
    {"Clear", Scene::kClear, {{1, 1, 0x40, 0x80, 0xC0}, {62, 62, 0x40, 0x80, 0xC0}}},
    {"Triangle",
     Scene::kTriangle,
     {{12, 32, 255, 255, 0}, {40, 32, 0x40, 0x80, 0xC0}, {12, 2, 0x40, 0x80, 0xC0}}},
    {"TexturedQuad",
     Scene::kTexturedQuad,
     {{8, 8, 255, 0, 0}, {56, 8, 0, 255, 0}, {8, 56, 0, 0, 255}, {56, 56, 255, 255, 255}}},
    {"SparseConstants",
     Scene::kSparseConstants,
     {{28, 32, 128, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"FixedFunction", Scene::kFixedFunction, {{28, 32, 255, 0, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"Fog", Scene::kFog, {{28, 32, 128, 0, 128}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"ProgramAlphaTest",
     Scene::kProgramAlphaTest,
     {{12, 32, 0x40, 0x80, 0xC0}, {28, 32, 255, 255, 0}}},
    {"Lit", Scene::kLit, {{12, 32, 255, 128, 64}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"Spot", Scene::kSpot, {{13, 32, 255, 255, 255}, {32, 32, 148, 148, 148}, {51, 32, 0, 0, 0}}},
    {"Specular", Scene::kSpecular, {{16, 32, 177, 89, 0}, {48, 32, 0, 0, 0}}},
    {"Stages", Scene::kStages, {{28, 32, 0, 0, 255}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"VertexProgramFixedPixel",
     Scene::kVertexProgramFixedPixel,
     {{28, 32, 255, 0, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"FixedVertexPixelProgram",
     Scene::kFixedVertexPixelProgram,
     {{28, 32, 128, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"RegisterConstants",
     Scene::kRegisterConstants,
     {{12, 32, 128, 255, 0}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"TextureTransform",
     Scene::kTextureTransform,
     {{28, 32, 0, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"TexGen", Scene::kTexGen, {{28, 20, 255, 0, 0}, {28, 44, 0, 0, 0}, {40, 28, 0, 255, 0}}},
    {"VertexBlend", Scene::kVertexBlend, {{28, 32, 255, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"IndexedBlend", Scene::kIndexedBlend, {{28, 32, 255, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"MaterialSource", Scene::kMaterialSource, {{12, 32, 0, 128, 64}}},
    {"Stencil", Scene::kStencil, {{12, 32, 0, 255, 0}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"Scissor", Scene::kScissor, {{12, 32, 255, 0, 0}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"DepthBias", Scene::kDepthBias, {{32, 32, 0, 255, 0}}},
    {"PointSprite",
     Scene::kPointSprite,
     {{28, 28, 255, 0, 0}, {35, 35, 255, 255, 255}, {20, 20, 0x40, 0x80, 0xC0}}},
    {"ColourMask", Scene::kColourMask, {{12, 32, 255, 0x80, 0xC0}}},
    {"Mirror", Scene::kMirror, {{8, 8, 255, 0, 0}, {40, 8, 0, 255, 0}, {56, 56, 255, 0, 0}}},
    {"ProgramFog", Scene::kProgramFog, {{12, 32, 128, 128, 128}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"CubeMap", Scene::kCubeMap, {{12, 32, 255, 0, 255}, {40, 32, 0x40, 0x80, 0xC0}}},
    {"StretchRect", Scene::kStretchRect, {{8, 8, 255, 0, 0}, {40, 40, 0x40, 0x80, 0xC0}}},
    {"DynamicTexture",
     Scene::kDynamicTexture,
     {{8, 8, 255, 0, 0}, {56, 8, 0, 255, 0}, {8, 56, 0, 0, 255}, {56, 56, 255, 255, 255}}},
    {"Bump", Scene::kBump, {{28, 32, 0, 255, 0}, {12, 32, 0x40, 0x80, 0xC0}}},
    {"ProgramVertexFog", Scene::kProgramVertexFog, {{12, 32, 64, 64, 191}}},
    {"SphereMap",
     Scene::kSphereMap,
     {{12, 32, 0, 255, 0}, {52, 32, 0, 0, 255}, {32, 4, 0x40, 0x80, 0xC0}}},
    {"PointScale",
     Scene::kPointScale,
     {{20, 20, 255, 0, 0}, {44, 44, 255, 255, 255}, {12, 12, 0x40, 0x80, 0xC0}}},
    // Unwrapped, the middle would take the red and blue texels.
    {"CylinderWrap", Scene::kCylinderWrap, {{32, 16, 0, 255, 0}, {40, 40, 255, 255, 255}}},
    {"ProgramWrap", Scene::kProgramWrap, {{32, 16, 0, 255, 0}, {40, 40, 255, 255, 255}}},
    // Unwrapped, the lines' middle would take the red texel.
    {"LineWrap", Scene::kLineWrap, {{32, 16, 0, 255, 0}, {32, 40, 0x40, 0x80, 0xC0}}},
};

// A failing case names itself and its probes instead of its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name << " (" << gpu_scenes::SceneName(c.scene) << "):";
  for (const Probe& p : c.probes)
    *os << " (" << p.x << "," << p.y << ")=" << int(p.r) << "," << int(p.g) << "," << int(p.b);
}

class GlGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GlGolden, ReadsBackWithinTolerance) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  const gpu::Image image = gpu_scenes::Draw(*d, GetParam().scene);
  ASSERT_EQ(image.width, gpu_scenes::kSize);
  ASSERT_EQ(image.rgba.size(), size_t(gpu_scenes::kSize) * gpu_scenes::kSize * 4);
  for (const Probe& p : GetParam().probes) {
    const uint8_t* px = &image.rgba[(size_t(p.y) * image.width + p.x) * 4];
    EXPECT_NEAR(px[0], p.r, 3) << "red at " << p.x << "," << p.y;
    EXPECT_NEAR(px[1], p.g, 3) << "green at " << p.x << "," << p.y;
    EXPECT_NEAR(px[2], p.b, 3) << "blue at " << p.x << "," << p.y;
    EXPECT_EQ(px[3], 255) << "alpha at " << p.x << "," << p.y;
  }
  EXPECT_EQ(d->LiveResources(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlGolden, ::testing::ValuesIn(kGolden), CaseName());

// A rectangle clear fills its rectangle alone, as the recording back end does.
TEST(GlDevice, ARectangleClearFillsOnlyItsRectangle) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  ASSERT_EQ(d->SetViewport(0, 0, gpu_scenes::kSize, gpu_scenes::kSize), Result::kOk);
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, 0xFF204060, 1.0f, 0), Result::kOk);
  ASSERT_EQ(d->ClearRect({16, 8, 48, 24}, gpu::clear::kTarget, 0xFFFF0000, 1.0f, 0), Result::kOk);
  ASSERT_EQ(d->EndScene(), Result::kOk);
  gpu::Image image;
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &image), Result::kOk);
  const auto red = [&](uint32_t x, uint32_t y) { return image.rgba[(y * image.width + x) * 4]; };
  EXPECT_EQ(red(20, 10), 255);
  EXPECT_EQ(red(47, 23), 255);
  for (auto [x, y] : {std::pair{1u, 1u}, {15u, 10u}, {48u, 10u}, {20u, 7u}, {20u, 24u}, {60u, 60u}})
    EXPECT_EQ(red(x, y), 0x20) << x << "," << y;
}

TEST(GlDevice, LossAndOutOfMemoryFollowTheFaults) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  struct Disarm {
    ~Disarm() { plat::DisarmAllFaults(); }
  } disarm;
  plat::ArmFault(plat::Fault::kGpuOutOfMemory, 1, 1);
  gpu::Handle a = 0, b = 0;
  EXPECT_EQ(d->CreateVertexBuffer(64, 0, gpu::Pool::kManaged, &a), Result::kOk);
  EXPECT_EQ(d->CreateTexture(4, 4, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &b),
            Result::kOutOfMemory);
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  EXPECT_EQ(d->Present(), Result::kDeviceLost);
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceLost);
  EXPECT_EQ(d->TestCooperativeLevel(), Result::kDeviceNotReset);
  EXPECT_EQ(d->Reset(gpu_scenes::SmallTarget()), Result::kOk);
  gpu_scenes::Draw(*d, Scene::kTriangle);
}

// Two triangles over the whole target through the fixed-function path, from
// the given declaration and vertex bytes (six vertices); the centre pixel.
std::array<uint8_t, 3> DrawFixedQuad(gpu::Device& d, std::span<const gpu::VertexElement> elements,
                                     const std::vector<uint8_t>& vertices, uint32_t stride) {
  EXPECT_EQ(d.BeginScene(), Result::kOk);
  EXPECT_EQ(d.SetViewport(0, 0, gpu_scenes::kSize, gpu_scenes::kSize), Result::kOk);
  EXPECT_EQ(d.Clear(gpu::clear::kTarget, gpu_scenes::kClearColour, 1.0f, 0), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
  EXPECT_EQ(d.SetRenderState(gpu::rs::kLighting, 0), Result::kOk);
  gpu::Handle declaration = 0, vb = 0;
  EXPECT_EQ(d.CreateVertexDeclaration(elements, &declaration), Result::kOk);
  EXPECT_EQ(d.SetVertexDeclaration(declaration), Result::kOk);
  const uint32_t bytes = uint32_t(vertices.size());
  EXPECT_EQ(d.CreateVertexBuffer(bytes, gpu::usage::kWriteOnly, gpu::Pool::kManaged, &vb),
            Result::kOk);
  void* p = nullptr;
  EXPECT_EQ(d.LockBuffer(vb, 0, bytes, 0, &p), Result::kOk);
  if (p) std::memcpy(p, vertices.data(), bytes);
  EXPECT_EQ(d.UnlockBuffer(vb), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, vb, 0, stride), Result::kOk);
  EXPECT_EQ(d.DrawPrimitive(gpu::Primitive::kTriangleList, 0, 2), Result::kOk);
  EXPECT_EQ(d.SetStreamSource(0, 0, 0, 0), Result::kOk);
  EXPECT_EQ(d.Release(vb), Result::kOk);
  EXPECT_EQ(d.Release(declaration), Result::kOk);
  EXPECT_EQ(d.EndScene(), Result::kOk);
  gpu::Image image;
  EXPECT_EQ(d.ReadBack(d.BackBuffer(), &image), Result::kOk);
  if (image.rgba.size() < size_t(gpu_scenes::kSize) * gpu_scenes::kSize * 4) return {};
  const uint8_t* px = &image.rgba[(size_t(gpu_scenes::kSize / 2) * image.width + 32) * 4];
  return {px[0], px[1], px[2]};
}

// The corners of two triangles over the whole target.
constexpr float kQuadCorners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};

// The alpha test compares the fragment's alpha with the reference as the
// 8-bit values they are: a vertex alpha against a reference one below, equal
// and one above under each comparison, for alphas whose float forms do not
// round alike (7 and 100 failed equality as floats) and for 128.
TEST(GlDevice, TheAlphaTestComparesAtEquality) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  const gpu::VertexElement elements[] = {{0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
                                         {0, 12, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0},
                                         {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};
  // Stage 0 passes the vertex colour and its alpha on.
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kSelectArg2), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kColorArg2, gpu::ta::kDiffuse), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kAlphaOp, gpu::tss::kSelectArg2), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kAlphaArg2, gpu::ta::kDiffuse), Result::kOk);
  EXPECT_EQ(d->SetRenderState(gpu::rs::kAlphaTestEnable, 1), Result::kOk);
  struct Case {
    const char* name;
    uint32_t func;
    bool below, equal, above;  // passes with the reference one above, equal, one below
  };
  const Case cases[] = {
      {"never", gpu::cmp::kNever, false, false, false},
      {"less", gpu::cmp::kLess, true, false, false},
      {"equal", gpu::cmp::kEqual, false, true, false},
      {"less or equal", gpu::cmp::kLessEqual, true, true, false},
      {"greater", gpu::cmp::kGreater, false, false, true},
      {"not equal", gpu::cmp::kNotEqual, true, false, true},
      {"greater or equal", gpu::cmp::kGreaterEqual, false, true, true},
      {"always", gpu::cmp::kAlways, true, true, true},
  };
  for (uint32_t alpha : {7u, 100u, 128u}) {
    std::vector<uint8_t> vertices;
    for (const auto& corner : kQuadCorners) {
      const float position[3] = {corner[0], corner[1], 0.5f};
      const uint32_t colour = alpha << 24 | 0xFFFFFF;  // white
      const auto* at = reinterpret_cast<const uint8_t*>(position);
      vertices.insert(vertices.end(), at, at + 12);
      at = reinterpret_cast<const uint8_t*>(&colour);
      vertices.insert(vertices.end(), at, at + 4);
    }
    for (const Case& c : cases) {
      EXPECT_EQ(d->SetRenderState(gpu::rs::kAlphaFunc, c.func), Result::kOk);
      const struct {
        uint32_t ref;
        bool passes;
      } refs[] = {{alpha + 1, c.below}, {alpha, c.equal}, {alpha - 1, c.above}};
      for (const auto& r : refs) {
        EXPECT_EQ(d->SetRenderState(gpu::rs::kAlphaRef, r.ref), Result::kOk);
        const auto px = DrawFixedQuad(*d, elements, vertices, 16);
        EXPECT_NEAR(px[0], r.passes ? 255 : 0x40, 3)
            << "alpha " << alpha << ", " << c.name << " against " << r.ref;
      }
    }
  }
  EXPECT_EQ(d->Present(), Result::kOk);
}

// Each fixed-function vertex element reaches the attribute the generated
// vertex half reads it from: a stage sampling through any of the eight
// coordinate sets, declared out of order beside a normal and a white
// colour, gets that set's texel; without a colour element the diffuse
// colour is white.
TEST(GlDevice, FixedFunctionElementsReachTheirAttributes) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  // Eight texels in a row, one colour each (A R G B).
  const uint32_t texels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                              0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF};
  gpu::Handle texture = 0;
  ASSERT_EQ(d->CreateTexture(8, 1, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture),
            Result::kOk);
  gpu::LockedRect lr;
  ASSERT_EQ(d->LockTexture(texture, 0, nullptr, 0, &lr), Result::kOk);
  std::memcpy(lr.bits, texels, sizeof texels);
  ASSERT_EQ(d->UnlockTexture(texture, 0), Result::kOk);
  EXPECT_EQ(d->SetTexture(0, texture), Result::kOk);
  EXPECT_EQ(d->SetSamplerState(0, gpu::ss::kMagFilter, gpu::filter::kPoint), Result::kOk);
  EXPECT_EQ(d->SetSamplerState(0, gpu::ss::kMinFilter, gpu::filter::kPoint), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kModulate), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kColorArg1, gpu::ta::kTexture), Result::kOk);
  EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kColorArg2, gpu::ta::kDiffuse), Result::kOk);

  // Sets declared in this order, each pointing at its own texel.
  const uint8_t setOrder[8] = {3, 0, 7, 1, 6, 2, 4, 5};
  for (bool withColour : {true, false}) {
    std::vector<gpu::VertexElement> elements;
    uint16_t offset = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
      elements.push_back({0, offset, type, 0, usage, index});
      offset = uint16_t(offset + gpu::ElementSize(type));
    };
    add(gpu::decl::kFloat3, gpu::decl::kPosition, 0);
    add(gpu::decl::kFloat2, gpu::decl::kTexCoord, setOrder[0]);
    add(gpu::decl::kFloat3, gpu::decl::kNormal, 0);
    if (withColour) add(gpu::decl::kColor, gpu::decl::kColorUsage, 0);
    for (int i = 1; i < 8; ++i) add(gpu::decl::kFloat2, gpu::decl::kTexCoord, setOrder[i]);
    elements.push_back({0xFF, 0, gpu::decl::kUnused, 0, 0, 0});
    std::vector<uint8_t> vertices;
    auto put = [&](const void* data, size_t n) {
      const auto* at = static_cast<const uint8_t*>(data);
      vertices.insert(vertices.end(), at, at + n);
    };
    auto putSet = [&](uint8_t set) {
      const float uv[2] = {(float(set) + 0.5f) / 8.0f, 0.5f};
      put(uv, sizeof uv);
    };
    for (const auto& corner : kQuadCorners) {
      const float position[3] = {corner[0], corner[1], 0.5f};
      const float normal[3] = {0, 0, -1};
      const uint32_t white = 0xFFFFFFFF;
      put(position, sizeof position);
      putSet(setOrder[0]);
      put(normal, sizeof normal);
      if (withColour) put(&white, 4);
      for (int i = 1; i < 8; ++i) putSet(setOrder[i]);
    }
    for (uint32_t set = 0; set < 8; ++set) {
      EXPECT_EQ(d->SetTextureStageState(0, gpu::tss::kTexCoordIndex, set), Result::kOk);
      const auto px = DrawFixedQuad(*d, elements, vertices, offset);
      const uint32_t want = texels[set];
      const std::string what =
          "set " + std::to_string(set) + (withColour ? " beside a colour" : " without a colour");
      EXPECT_NEAR(px[0], uint8_t(want >> 16), 3) << what;
      EXPECT_NEAR(px[1], uint8_t(want >> 8), 3) << what;
      EXPECT_NEAR(px[2], uint8_t(want), 3) << what;
    }
  }
  EXPECT_EQ(d->SetTexture(0, 0), Result::kOk);
  EXPECT_EQ(d->Release(texture), Result::kOk);
  EXPECT_EQ(d->Present(), Result::kOk);
  EXPECT_EQ(d->LiveResources(), 0u);
}

// A locked range goes up alone: the triangle written into the second half
// of a large buffer after the first half was drawn reads back, and only its
// bytes were sent. The transforms the renderer sets are taken, the numbers
// between refused.
TEST(GlDevice, RangeUploadsAndTransformSlots) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t which : {2u, 3u, 16u, 23u, 256u, 257u, 259u})
    EXPECT_EQ(d->SetTransform(gpu::Transform(which), identity), Result::kOk) << which;
  for (uint32_t which : {0u, 7u, 24u, 260u})
    EXPECT_EQ(d->SetTransform(gpu::Transform(which), identity), Result::kInvalidCall) << which;
  gpu::Handle decl = 0, vb = 0;
  ASSERT_EQ(d->CreateVertexDeclaration(gpu_scenes::kElements, &decl), Result::kOk);
  constexpr uint32_t kBytes = 65536, kHalf = kBytes / 2;
  ASSERT_EQ(d->CreateVertexBuffer(kBytes, gpu::usage::kDynamic, gpu::Pool::kDefault, &vb),
            Result::kOk);
  const auto write = [&](uint32_t offset, uint32_t argb) {
    const std::vector<gpu_scenes::Vertex> v = gpu_scenes::LeftTriangle(argb);
    void* p = nullptr;
    ASSERT_EQ(
        d->LockBuffer(vb, offset, uint32_t(v.size() * sizeof v[0]), gpu::lock::kNoOverwrite, &p),
        Result::kOk);
    std::memcpy(p, v.data(), v.size() * sizeof v[0]);
    ASSERT_EQ(d->UnlockBuffer(vb), Result::kOk);
  };
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  ASSERT_EQ(d->SetViewport(0, 0, gpu_scenes::kSize, gpu_scenes::kSize), Result::kOk);
  ASSERT_EQ(d->Clear(gpu::clear::kTarget | gpu::clear::kZBuffer, gpu_scenes::kClearColour, 1.0f, 0),
            Result::kOk);
  ASSERT_EQ(d->SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
  ASSERT_EQ(d->SetRenderState(gpu::rs::kLighting, 0), Result::kOk);
  ASSERT_EQ(d->SetVertexDeclaration(decl), Result::kOk);
  write(0, 0xFFFF0000);
  ASSERT_EQ(d->SetStreamSource(0, vb, 0, sizeof(gpu_scenes::Vertex)), Result::kOk);
  ASSERT_EQ(d->DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kOk);
  const uint64_t before = d->UploadedBytes();
  write(kHalf, 0xFF00FF00);
  EXPECT_EQ(d->UploadedBytes() - before, 3 * sizeof(gpu_scenes::Vertex));
  ASSERT_EQ(d->SetStreamSource(0, vb, kHalf, sizeof(gpu_scenes::Vertex)), Result::kOk);
  ASSERT_EQ(d->DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1), Result::kOk);
  ASSERT_EQ(d->EndScene(), Result::kOk);
  gpu::Image image;
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &image), Result::kOk);
  const uint8_t* px = &image.rgba[(32 * image.width + 12) * 4];
  EXPECT_NEAR(px[0], 0, 3);
  EXPECT_NEAR(px[1], 255, 3) << "the second triangle, from the range sent last";
  ASSERT_EQ(d->SetStreamSource(0, 0, 0, 0), Result::kOk);
  EXPECT_EQ(d->Release(vb), Result::kOk);
  EXPECT_EQ(d->Release(decl), Result::kOk);
}

// The report matches what the back end does: blend matrices, dynamic
// textures and cube textures in every texture format.
TEST(GlDevice, CapabilitiesMatchWhatItDoes) {
  std::unique_ptr<gpu::System> system;
  auto d = MakeGlDevice(&system);
  if (!d) GTEST_SKIP() << "no OpenGL here";
  EXPECT_EQ(d->GetCaps().maxVertexBlendMatrices, gpu::kBlendMatrices);
  EXPECT_TRUE(d->GetCaps().dynamicTextures);
  EXPECT_EQ(system->CheckFormat(0, gpu::DeviceKind::kHardware, gpu::fmt::kX8R8G8B8,
                                gpu::ResourceKind::kCubeTexture, gpu::fmt::kA8R8G8B8),
            Result::kOk);
  gpu::Handle cube = 0, face = 0;
  ASSERT_EQ(d->CreateCubeTexture(8, 0, gpu::usage::kRenderTarget, gpu::fmt::kA8R8G8B8,
                                 gpu::Pool::kDefault, &cube),
            Result::kOk);
  // A cube face is a target: cleared, it reads back.
  ASSERT_EQ(d->GetCubeMapSurface(cube, 3, 0, &face), Result::kOk);
  ASSERT_EQ(d->BeginScene(), Result::kOk);
  ASSERT_EQ(d->SetRenderTarget(0, face), Result::kOk);
  ASSERT_EQ(d->SetViewport(0, 0, 8, 8), Result::kOk);
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, 0xFF00FF00, 1.0f, 0), Result::kOk);
  ASSERT_EQ(d->EndScene(), Result::kOk);
  gpu::Image image;
  ASSERT_EQ(d->ReadBack(face, &image), Result::kOk);
  ASSERT_EQ(image.rgba.size(), 8u * 8 * 4);
  EXPECT_NEAR(image.rgba[1], 255, 3);
  ASSERT_EQ(d->SetRenderTarget(0, d->BackBuffer()), Result::kOk);
  EXPECT_EQ(d->Release(cube), Result::kOk);
}

// A shader-model-2 system reports that adapter's limits on the same
// context, compiles 2.0 programs and refuses 3.0 ones; a profile that is no
// shader model gets no system.
TEST(GlDevice, AShaderModel2SystemRunsOnlyVersion2Programs) {
  std::string why;
  auto system = gpu::CreateGlSystem(&why, gpu::Profile::kShaderModel2);
  if (!system) GTEST_SKIP() << "no OpenGL here: " << why;
  gpu::Caps caps;
  ASSERT_EQ(system->GetDeviceCaps(0, gpu::DeviceKind::kHardware, &caps), Result::kOk);
  EXPECT_EQ(caps.pixelShaderVersion, 0x200u);
  EXPECT_EQ(caps.vertexShaderVersion, 0x200u);
  EXPECT_EQ(caps.maxPixelShaderConstants, 32u);
  std::unique_ptr<gpu::Device> d;
  ASSERT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &d, nullptr),
            Result::kOk);
  EXPECT_EQ(d->GetCaps().pixelShaderVersion, 0x200u);
  const std::string body = "float4 main() : COLOR0 { return float4(1, 0, 0, 1); }";
  std::vector<uint8_t> blob;
  std::string errors;
  EXPECT_EQ(d->CompileProgram({body, "main", "ps_2_0"}, &blob, &errors), Result::kOk) << errors;
  EXPECT_EQ(d->CompileProgram({body, "main", "ps_3_0"}, &blob, &errors), Result::kNotAvailable);
  d.reset();
  system.reset();
  why.clear();
  EXPECT_EQ(gpu::CreateGlSystem(&why, gpu::Profile::kNoCompressedTextures), nullptr);
  EXPECT_FALSE(why.empty());
}

// Registers c4 and c10 keep their places in the translated text, and the
// sampler keeps its unit.
TEST(HlslToGlsl, RegistersAndSemanticsSurvive) {
  std::vector<uint8_t> blob;
  std::string errors;
  if (!gpu::gl::CompileHlsl({gpu_scenes::kVertexProgram, "main", "vs_2_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  EXPECT_EQ(info.constantArray, "vs_c");
  EXPECT_EQ(info.constantRegisters, 11u);
  EXPECT_NE(info.glsl.find("vs_c[10]"), std::string::npos) << info.glsl;
  EXPECT_NE(info.glsl.find("gl_Position = v_POSITION0"), std::string::npos) << info.glsl;
  ASSERT_EQ(info.inputs.size(), 3u);
  EXPECT_EQ(info.inputs[0].usage, gpu::decl::kPosition);
  ASSERT_TRUE(gpu::gl::CompileHlsl({gpu_scenes::kTextureProgram, "main", "ps_2_0"}, &blob, &errors))
      << errors;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  ASSERT_EQ(info.samplers.size(), 1u);
  EXPECT_EQ(info.samplers[0].unit, 0u);
  EXPECT_NE(info.glsl.find("v_TEXCOORD0"), std::string::npos) << info.glsl;
  EXPECT_TRUE(info.alphaTested) << "the colour output's alpha is tested";
  EXPECT_NE(info.glsl.find("if (!gpu_alpha_passes(o_colour0.a)) discard;"), std::string::npos)
      << info.glsl;
  // Bad text is refused with the compiler's words; a bad blob is refused.
  EXPECT_FALSE(gpu::gl::CompileHlsl({"float4 main( : COLOR {", "main", "ps_2_0"}, &blob, &errors));
  EXPECT_FALSE(errors.empty());
  std::vector<uint8_t> bad(blob.begin(), blob.begin() + 12);
  EXPECT_FALSE(gpu::gl::TranslateBlob(bad, &info, &errors));
}

// Integer and bool registers keep their numbers and stage, each in a block
// of its own; a block past the register file is refused.
// Bone indices declared int are marked, so the device hands whole-number
// vertex data to them as integers rather than as float bits.
TEST(HlslToGlsl, IntegerVertexInputsAreMarked) {
  const char* text =
      "float4 Bones[8];\n"
      "float4 main(float3 p : POSITION, int4 i : BLENDINDICES) : POSITION {\n"
      "  return float4(p, 1.0) + Bones[i[0]] + Bones[i[3]];\n"
      "}\n";
  std::vector<uint8_t> blob;
  std::string errors;
  if (!gpu::gl::CompileHlsl({text, "main", "vs_2_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  ASSERT_EQ(info.inputs.size(), 2u);
  for (const auto& in : info.inputs)
    EXPECT_EQ(in.integer, in.usage == gpu::decl::kBlendIndices) << int(in.usage);
}

TEST(HlslToGlsl, IntegerAndBoolRegisters) {
  std::vector<uint8_t> blob;
  std::string errors;
  if (!gpu::gl::CompileHlsl({gpu_scenes::kRegisterProgram, "main", "ps_3_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  EXPECT_EQ(info.constantRegisters, 1u) << "only Base is a float register";
  struct Want {
    const char* name;
    bool isBool;
    uint32_t start;
  };
  const Want want[] = {{"ps_i1", false, 1}, {"ps_b2", true, 2}, {"ps_b0", true, 0}};
  ASSERT_EQ(info.registerBlocks.size(), std::size(want));
  for (const Want& w : want) {
    const auto it = std::find_if(info.registerBlocks.begin(), info.registerBlocks.end(),
                                 [&](const auto& b) { return b.name == w.name; });
    ASSERT_NE(it, info.registerBlocks.end()) << w.name << " in\n" << info.glsl;
    EXPECT_EQ(it->isBool, w.isBool) << w.name;
    EXPECT_EQ(it->start, w.start) << w.name;
    EXPECT_EQ(it->count, 1u) << w.name;
  }
  const char* wide = "int4 Many[3] : register(i14);\nfloat4 main() : COLOR { return Many[2]; }";
  ASSERT_TRUE(gpu::gl::CompileHlsl({wide, "main", "ps_3_0"}, &blob, &errors)) << errors;
  EXPECT_FALSE(gpu::gl::TranslateBlob(blob, &info, &errors));
  EXPECT_NE(errors.find("past the register file"), std::string::npos) << errors;
}

// A constant array passed whole to a function (as generated programs pass
// their bone matrices) reads each element from its registers; the indexing
// by a vertex's bone indices survives.
TEST(HlslToGlsl, ConstantArraysPassedToFunctions) {
  const char* text =
      "float4x3 Bones[30];\n"
      "float4 Tint;\n"
      "void Pick(float4x3 B[30], int4 i, out float4 o) { o = float4(B[i.y][1], 1) * Tint; }\n"
      "float4 main(float4 p : POSITION, int4 i : BLENDINDICES) : POSITION {\n"
      "  float4 o; Pick(Bones, i, o); return o; }\n";
  std::vector<uint8_t> blob;
  std::string errors;
  if (!gpu::gl::CompileHlsl({text, "main", "vs_2_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  EXPECT_TRUE(errors.empty()) << errors;
  EXPECT_EQ(info.constantRegisters, 91u) << "30 matrices of three registers, then the tint";
  EXPECT_NE(info.glsl.find("vs_c[87], vs_c[88], vs_c[89]"), std::string::npos) << info.glsl;
  EXPECT_NE(info.glsl.find("vs_c[90]"), std::string::npos) << info.glsl;
}

// Each float global starts a register of its own, as the callers' constant
// tables number them: the scalar after a float2 does not share its register,
// and what follows moves on with it; an explicit register stays where it is
// and one already taken is moved to a free run.
TEST(HlslToGlsl, EachGlobalStartsARegisterOfItsOwn) {
  const std::string text = "/*" + std::string(600, ' ') +
                           "*/\n"
                           "float4 A;\n"
                           "// a comment; with a float B2;\n"
                           "float2 B;\n"
                           "float C; /* float D; */\n"
                           "row_major float4x4 M;\n"
                           "float4 E : register(c20);\n"
                           "float4 F : register(c1);\n"
                           "float3x4 G;\n"
                           "float4 H : register(c20);\n"
                           "float4 main(float4 p : TEXCOORD0) : COLOR {\n"
                           "  float4 local; local = A;\n"
                           "  return local + float4(B, C, 1) + mul(p, M) + E + F + G[2] + H; }\n";
  std::vector<uint8_t> blob;
  std::string errors;
  if (!gpu::gl::CompileHlsl({text, "main", "ps_3_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  // E 20 and F 1 as asked; then A 0, B 2, C 3, M 4-7, G 8-11 and H
  // (c20 taken) 12.
  EXPECT_EQ(info.constantRegisters, 21u);
  for (const char* read : {"ps_c[0]", "ps_c[1]", "ps_c[2].xy", "ps_c[3].x", "ps_c[7]", "ps_c[11]",
                           "ps_c[12]", "ps_c[20]"})
    EXPECT_NE(info.glsl.find(read), std::string::npos) << read << " in\n" << info.glsl;
  EXPECT_EQ(info.glsl.find("ps_c[2].z"), std::string::npos) << info.glsl;
}

TEST(HlslToGlsl, SemanticNames) {
  uint8_t usage = 0, index = 0;
  ASSERT_TRUE(gpu::gl::ParseSemantic("texcoord3", &usage, &index));
  EXPECT_EQ(usage, gpu::decl::kTexCoord);
  EXPECT_EQ(index, 3);
  ASSERT_TRUE(gpu::gl::ParseSemantic("POSITIONT", &usage, &index));
  EXPECT_EQ(usage, gpu::decl::kPositionT);
  ASSERT_TRUE(gpu::gl::ParseSemantic("COLOR", &usage, &index));
  EXPECT_EQ(usage, gpu::decl::kColorUsage);
  EXPECT_EQ(index, 0);
  for (const char* bad : {"", "SV_Target", "TEXCOORD123", "7"})
    EXPECT_FALSE(gpu::gl::ParseSemantic(bad, &usage, &index)) << bad;
}

}  // namespace

namespace {

// The windowed path (SDL's offscreen driver on a machine without a display):
// the same scene reads back the same, and present puts it in the window.
TEST(GlWindow, DrawsAndPresents) {
  std::string why;
  auto system = gpu::CreateGlWindowSystem("gpu test", gpu_scenes::kSize, gpu_scenes::kSize, &why);
  if (!system) GTEST_SKIP() << why;
  std::unique_ptr<gpu::Device> d;
  ASSERT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &d, nullptr),
            Result::kOk);
  const gpu::Image image = gpu_scenes::Draw(*d, Scene::kTexturedQuad);
  ASSERT_EQ(image.rgba.size(), size_t(gpu_scenes::kSize) * gpu_scenes::kSize * 4);
  EXPECT_NEAR(image.rgba[0], 255, 3) << "red texel at the top left";
  EXPECT_NEAR(image.rgba[1], 0, 3);
  EXPECT_EQ(d->Present(), Result::kOk) << "a second present of the same frame";
}

}  // namespace

// An effect's program source compiles pass by pass: its parameters keep the
// registers the effect gave them and its sampler its unit.
TEST(HlslToGlsl, AnEffectsPassesCompileAtTheirRegisters) {
  std::string errors;
  auto effect = plat::fx::CreateEffect(tools::kEffectBoxFx, nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  const std::string& source = effect->GetProgramSource();
  std::vector<uint8_t> blob;
  if (!gpu::gl::CompileHlsl({source, "BoxVs", "vs_2_0"}, &blob, &errors) &&
      errors == "no HLSL compiler in this build")
    GTEST_SKIP() << errors;
  ASSERT_FALSE(blob.empty()) << errors << "\n" << source;
  gpu::gl::ProgramInfo info;
  ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  int32_t eye = -1;
  ASSERT_TRUE(effect->GetParameterRegisters(effect->GetParameterByName("EyePos"), &eye, nullptr));
  EXPECT_EQ(eye, 8);
  EXPECT_NE(info.glsl.find("vs_c[8]"), std::string::npos) << info.glsl;
  for (const char* pixel : {"BasePs", "RimPs"}) {
    ASSERT_TRUE(gpu::gl::CompileHlsl({source, pixel, "ps_2_0"}, &blob, &errors)) << errors;
    ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
  }
  EXPECT_NE(info.glsl.find("ps_c[10]"), std::string::npos) << "RimColour\n" << info.glsl;
}

// Samplers declared without a register take the free units in order, as the
// shader compiler gives them; one with a register keeps it.
TEST(HlslToGlsl, SamplersWithoutARegisterTakeFreeUnits) {
  struct Case {
    const char* declarations;
    const char* use;  // what the body reads, A then B
  };
  const Case cases[] = {
      {"sampler2D A; sampler2D B;", "texture(ps_s0, t) + texture(ps_s1, t)"},
      {"sampler2D A : register(s0); sampler2D B;", "texture(ps_s0, t) + texture(ps_s1, t)"},
      {"sampler2D A; sampler2D B : register(s0);", "texture(ps_s1, t) + texture(ps_s0, t)"},
      {"sampler2D A : register(s3); sampler2D B;", "texture(ps_s3, t) + texture(ps_s0, t)"},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string(c.declarations) +
        "\nfloat4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(A, t) + tex2D(B, t); }\n";
    std::vector<uint8_t> blob;
    std::string errors;
    if (!gpu::gl::CompileHlsl({text, "main", "ps_2_0"}, &blob, &errors) &&
        errors == "no HLSL compiler in this build")
      GTEST_SKIP() << errors;
    ASSERT_FALSE(blob.empty()) << errors;
    gpu::gl::ProgramInfo info;
    ASSERT_TRUE(gpu::gl::TranslateBlob(blob, &info, &errors)) << errors;
    EXPECT_EQ(info.samplers.size(), 2u) << c.declarations;
    EXPECT_NE(info.glsl.find(c.use), std::string::npos) << c.declarations << "\n" << info.glsl;
  }
}

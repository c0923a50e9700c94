// Immediate-mode triangles drawn on OpenGL offscreen through the demo tree's
// own effects, as the game loads them: each vertex's colour reaches the
// screen (before the demo had an effect for the Im3D materials, they fell
// back to the world's shader, which reads no vertex colour, and every
// marker drew dark grey). Skips where there is no OpenGL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/paths_control.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "tests/render/demo_models_frame.h"
#include "tools/lib/zelko_def_fx.h"

namespace gpu = plat::gpu;

namespace {

struct ColourCase {
  const char* name;
  uint8_t bgra[4];
  int rgb[3];
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class Im3DGlTest : public demo_frame::DemoModelsFrameTest {
 protected:
  void SetUp() override {
    DemoModelsFrameTest::SetUp();
    char tmpl[] = "/tmp/zgame_im3d_gl_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    ASSERT_TRUE(tools::WriteZelkoDefEffect(root_));
    ASSERT_TRUE(tools::WriteZelkoRwIm3DEffect(root_));
    RwIm3DShutdown();
    // The pooled shapes hold the renderer's buffers: they go before it does.
    afterRender = [](ZelkoMain&) { RwIm3DShutdown(); };
  }
  void TearDown() override {
    RwIm3DEndBatch();
    RwIm3DShutdown();
    DemoModelsFrameTest::TearDown();
    plat::SetDataRoot("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A triangle across the middle of the view, 4 ahead of the camera, in one colour.
  static bool DrawTriangle(const uint8_t bgra[4]) {
    RwIm3DVertex v[3] = {};
    const float corners[3][3] = {{-2.0f, 0.0f, -1.0f}, {2.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 3.0f}};
    for (int i = 0; i < 3; ++i) {
      v[i].x = corners[i][0];
      v[i].y = corners[i][1];
      v[i].z = corners[i][2];
      for (int k = 0; k < 4; ++k) v[i].colour[k] = bgra[k];
    }
    if (!RwIm3DBeginBatch(v, 3, nullptr, 0)) return false;
    const bool drawn = RwIm3DDrawPrimitive(kIm3DTriList) == 1;
    RwIm3DEndBatch();
    return drawn;
  }
  // The frame from in front of the triangles; the middle pixel's colour.
  const uint8_t* Shoot(gpu::Image& frame) {
    NiTransform camera;
    camera.m_Rotate.SetColumns(NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f),
                               NiPoint3(1.0f, 0.0f, 0.0f));
    camera.m_Translate = NiPoint3(0.0f, -4.0f, 0.0f);
    if (!Draw([](NiNode*) { return true; }, camera, &frame)) return nullptr;
    return &frame
                .rgba[(size_t(demo_frame::kHeight / 2) * frame.width + demo_frame::kWidth / 2) * 4];
  }
  std::string root_;
};

class Im3DColoursGlTest : public Im3DGlTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Im3DColoursGlTest, ATriangleDrawsInItsVertexColour) {
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const ColourCase& c = GetParam();
  bool shaders = false, drawn = false;
  beforeRender = [&](ZelkoMain& app) {
    shaders = app.CreateShaderSystem();
    RwSetRenderState(kRsCullMode, 1);
    RwSetRenderState(kRsZTest, 0);
    RwSetRenderStateRaster(nullptr);
    drawn = DrawTriangle(c.bgra);
  };
  gpu::Image frame;
  const uint8_t* p = Shoot(frame);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(shaders);
  ASSERT_TRUE(drawn);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(int(p[k]), c.rgb[k], 4) << "channel " << k;
}

// The draw's render states reach the effect: over a green triangle a red one
// drawn additively (blend one, one) leaves yellow, and one at half alpha
// (source alpha, inverse source alpha) half of each.
struct BlendCase {
  const char* name;
  int src, dest;
  uint8_t alpha;
  int rgb[3];
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class Im3DBlendGlTest : public Im3DGlTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Im3DBlendGlTest, TheDrawsBlendStatesApplyUnderTheEffect) {
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const BlendCase& c = GetParam();
  constexpr int kStates[] = {kRsCullMode,    kRsZTest,    kRsZWrite,
                             kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
  int kept[6] = {};
  for (int i = 0; i < 6; ++i) RwGetRenderState(kStates[i], &kept[i]);
  bool shaders = false;
  beforeRender = [&](ZelkoMain& app) {
    shaders = app.CreateShaderSystem();
    RwSetRenderState(kRsCullMode, 1);
    RwSetRenderState(kRsZTest, 0);
    RwSetRenderState(kRsZWrite, 0);
    RwSetRenderStateRaster(nullptr);
    RwSetRenderState(kRsVertexAlpha, 0);
    const uint8_t green[4] = {0, 200, 0, 128}, red[4] = {0, 0, 255, c.alpha};
    DrawTriangle(green);
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsSrcBlend, c.src);
    RwSetRenderState(kRsDestBlend, c.dest);
    DrawTriangle(red);
  };
  gpu::Image frame;
  const uint8_t* p = Shoot(frame);
  for (int i = 0; i < 6; ++i) RwSetRenderState(kStates[i], kept[i]);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(shaders);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(int(p[k]), c.rgb[k], 4) << "channel " << k;
}

INSTANTIATE_TEST_SUITE_P(Blends, Im3DBlendGlTest,
                         ::testing::Values(BlendCase{"Additive", 2, 2, 128, {255, 200, 0}},
                                           BlendCase{"HalfAlpha", 5, 6, 64, {128, 100, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Colours are stored blue, green, red, alpha.
INSTANTIATE_TEST_SUITE_P(Colours, Im3DColoursGlTest,
                         ::testing::Values(ColourCase{"Red", {0, 0, 255, 128}, {255, 0, 0}},
                                           ColourCase{"Green", {0, 200, 0, 128}, {0, 200, 0}},
                                           ColourCase{"Blue", {180, 0, 0, 128}, {0, 0, 180}},
                                           ColourCase{"Yellow", {0, 220, 230, 255}, {230, 220, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

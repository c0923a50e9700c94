/*
 * Checks how particles become coloured quads and batches. The colour arithmetic and the camera
 * basis are tried on a local ParticleRenderer; the geometry, batch count and blend states go
 * through the shared g_particleRenderer. For those, a test loads an effect, Start attaches it to a
 * proxy and runs one step, and DrawParticleSystem leaves vertices and render states behind to be
 * read. Since that renderer is shared, the fixture resets it and sets a fixed view before each
 * test.
 */
#include "fx/particle_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fx/effect_texture_table.h"
#include "render/objects/render_states.h"
#include "render/rw_camera.h"
#include "tests/fx/fx_fixture.h"
#include "tests/support/case_names.h"

namespace {

using tools::FxInfo;
using tools::FxValue;

struct ColourCase {
  const char* name;
  float fade;
  uint8_t base[4];
  uint8_t colour[4];
  uint8_t want[4];
};

class ParticleColourTest : public ::testing::TestWithParam<ColourCase> {};

// Each component is base × fade × colour / 255. Red, green and blue are then doubled and held at
// 255, so 128 becomes 256 and clamps, while an alpha of 200 stays 200. The fraction is dropped
// only after the doubling: at half fade 127.5 doubles to 255, but the alpha is cut to 127.
TEST_P(ParticleColourTest, VertexColourDoublesAndClampsTheColourButNotTheAlpha) {
  const ColourCase& c = GetParam();
  ParticleRenderer r;
  r.SetBaseColour(c.base);
  r.SetFade(c.fade);
  r.SetColour(c.colour);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.VertexColour()[i], c.want[i]) << "component " << i;
}

// BaseColourScales shows that neither input alone decides the result: base 255 with colour 51
// gives 51, doubled to 102, just as base 50 with colour 255 gives 50, doubled to 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ParticleColourTest,
    ::testing::Values(
        ColourCase{"HalfFadeWhite",
                   0.5f,
                   {255, 255, 255, 255},
                   {255, 255, 255, 255},
                   {255, 255, 255, 127}},
        ColourCase{
            "FullFadeHalfGrey", 1.0f, {255, 255, 255, 255}, {128, 64, 0, 200}, {255, 128, 0, 200}},
        ColourCase{"BaseColourScales",
                   1.0f,
                   {100, 50, 255, 128},
                   {255, 255, 51, 255},
                   {200, 100, 102, 128}},
        ColourCase{"Faded", 0.0f, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}}),
    CaseName());

class ParticleRendererTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    g_particleRenderer.Reset();
    // An unturned view basis 10 behind the effects: quads lie in x and y.
    ParticleBasis view;
    view.t = CVector(0.0f, -10.0f, 0.0f);
    g_particleRenderer.SetFaceBasis(view);
    g_particleRenderer.SetCamera(nullptr);
  }

  // One system of `n` particles at rest, drawn with a ColorSize of `size`.
  static tools::FxEffect Resting(int n, float size) {
    // The emission rate is 0, so the initial burst is the only source of particles and the count
    // is exactly n. Zero velocity keeps them where they were made, which lets the tests measure
    // corners from a particle's position.
    tools::FxEffect e = Simple("Resting", 0.0f, 100.0f);
    e.systems[0].initialParticles = n;
    e.systems[0].velocity = FxValue::Const(0.0f);
    e.systems[0].systemRender = {FxInfo{
        "ColorSize", {FxValue::Const(1, 1, 1), FxValue::Const(1), FxValue::Const(size)}, 1.0f}};
    return e;
  }

  // Load must have run first, since id 0 names the first loaded effect. The single step is needed
  // because the burst arrives with the first update; before it the system would be empty.
  ParticleSystemInstance* Start(TestProxy& proxy) {
    const EffectId id = 0;
    g_effectManager.CreateEffect(&id, &proxy, 0);
    proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
    Steps(1);
    return System(proxy);
  }
};

TEST_F(ParticleRendererTest, ABillboardsHalfExtentIsItsSize) {
  ASSERT_TRUE(Load({Resting(2, 0.5f)}));
  TestProxy proxy;
  ParticleSystemInstance* system = Start(proxy);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->particleCount, 2);
  // The counter runs on across draws, so only the difference counts: two particles of one system
  // share a single batch.
  const uint64_t before = g_particleRenderer.BatchesSent();
  g_particleRenderer.DrawParticleSystem(system);
  EXPECT_EQ(g_particleRenderer.BatchesSent(), before + 1);
  const CVector& centre = system->head->position;
  // The size is a distance from the centre, not a width: 0.5 gives a quad 1 unit across. The order
  // runs top left, bottom left, bottom right, top right, the same order the texture coordinates
  // below follow.
  const float want[4][3] = {{-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
  for (int k = 0; k < 4; ++k) {
    const RwIm3DVertex& v = g_particleRenderer.Vertices()[k];
    EXPECT_NEAR(v.x - centre.x, want[k][0], 1e-5f) << "corner " << k;
    EXPECT_NEAR(v.y - centre.y, want[k][1], 1e-5f) << "corner " << k;
    EXPECT_NEAR(v.z - centre.z, want[k][2], 1e-5f) << "corner " << k;
  }
  // Corner texture coordinates (0, 1), (0, 0), (1, 0), (1, 1).
  EXPECT_EQ(g_particleRenderer.Vertices()[0].v, 1.0f);
  EXPECT_EQ(g_particleRenderer.Vertices()[2].u, 1.0f);
}

TEST_F(ParticleRendererTest, APseudoBillboardAtRestStandsAlongZAndScalesWithTheSquareOfItsSize) {
  tools::FxEffect e = Resting(1, 0.5f);
  e.systems[0].pseudoBillboard = true;
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  ParticleSystemInstance* system = Start(proxy);
  ASSERT_NE(system, nullptr);
  g_particleRenderer.DrawParticleSystem(system);
  const CVector& centre = system->head->position;
  // Corner 0 is (-1, 1) on the flat quad: along -z by 0.5 × 0.5.
  const RwIm3DVertex& v0 = g_particleRenderer.Vertices()[0];
  EXPECT_NEAR(v0.z - centre.z, -0.25f, 1e-5f);
  const RwIm3DVertex& v2 = g_particleRenderer.Vertices()[2];
  // For this corner only the distance is checked: half extents of 0.25 both ways give 0.25 × √2,
  // about 0.354.
  const CVector half(v2.x - centre.x, v2.y - centre.y, v2.z - centre.z);
  EXPECT_NEAR(half.Magnitude(), 0.25f * std::sqrt(2.0f), 1e-5f);
}

TEST_F(ParticleRendererTest, ARectangleShapesTheCornersBeforeSize) {
  tools::FxEffect e = Resting(1, 1.0f);
  // The first pair of values reaches left and down, the second right and up, so the centre need
  // not be the middle: x runs from -1 to 3 and y from -2 to 4. The ColorSize of 1 adds no scaling
  // of its own.
  e.systems[0].systemRender.push_back(
      FxInfo{"Rectangle2d", {FxValue::Const(1.0f, 2.0f), FxValue::Const(3.0f, 4.0f)}, 1.0f});
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  ParticleSystemInstance* system = Start(proxy);
  ASSERT_NE(system, nullptr);
  g_particleRenderer.DrawParticleSystem(system);
  const float want[4][2] = {{-1, 4}, {-1, -2}, {3, -2}, {3, 4}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(g_particleRenderer.FlatCorners()[k].x, want[k][0], 1e-5f) << "corner " << k;
    EXPECT_NEAR(g_particleRenderer.FlatCorners()[k].y, want[k][1], 1e-5f) << "corner " << k;
  }
}

TEST_F(ParticleRendererTest, ASystemWithoutParticlesSendsNoBatch) {
  // With no burst and a rate of 0 the system exists but stays empty, so the draw must leave both
  // the batch count and the pending quads alone.
  ASSERT_TRUE(Load({Resting(0, 1.0f)}));
  TestProxy proxy;
  ParticleSystemInstance* system = Start(proxy);
  ASSERT_NE(system, nullptr);
  const uint64_t before = g_particleRenderer.BatchesSent();
  g_particleRenderer.DrawParticleSystem(system);
  EXPECT_EQ(g_particleRenderer.BatchesSent(), before);
  EXPECT_EQ(g_particleRenderer.QuadsInBatch(), 0);
}

TEST_F(ParticleRendererTest, TheBlendModeSetsBothFactors) {
  // Rows are modes 0 to 2, columns the source and destination factors. Mode 2 shares its source
  // with mode 1 and its destination with mode 0, so setting just one factor on a change of mode
  // would show up here.
  const int want[3][2] = {{2, 2}, {5, 6}, {5, 2}};
  for (int mode = 0; mode < 3; ++mode) {
    tools::FxEffect e = Resting(1, 1.0f);
    e.systems[0].blendMode = mode;
    ASSERT_TRUE(Load({e}));
    TestProxy proxy;
    ParticleSystemInstance* system = Start(proxy);
    ASSERT_NE(system, nullptr);
    g_particleRenderer.DrawParticleSystem(system);
    int src = 0, dst = 0;
    RwGetRenderState(kRsSrcBlend, &src);
    RwGetRenderState(kRsDestBlend, &dst);
    EXPECT_EQ(src, want[mode][0]) << "mode " << mode;
    EXPECT_EQ(dst, want[mode][1]) << "mode " << mode;
    // Ends this mode's effect before the next pass loads a new definition under the same id.
    proxy.KillEffect();
  }
}

TEST_F(ParticleRendererTest, TheCameraPositionIsTheInverseViewsTranslation) {
  // A view matrix of a camera at P looking along +y: rows u, v, w and t = -R P.
  RwViewMatrix view;
  view.u = CVector(-1.0f, 0.0f, 0.0f);
  view.v = CVector(0.0f, 0.0f, -1.0f);
  view.w = CVector(0.0f, 1.0f, 0.0f);
  const CVector p(3.0f, -4.0f, 2.0f);
  // For p = (3, -4, 2) the dot products are -3, -2 and -4, so t is (3, 2, 4). SetViewBasis has to
  // undo both the rotation and the sign to get p back.
  view.t = CVector(-view.u.Dot(p), -view.v.Dot(p), -view.w.Dot(p));
  ParticleRenderer r;
  r.SetViewBasis(view);
  EXPECT_NEAR(r.Basis().t.x, p.x, 1e-5f);
  EXPECT_NEAR(r.Basis().t.y, p.y, 1e-5f);
  EXPECT_NEAR(r.Basis().t.z, p.z, 1e-5f);
  // The rotation is orthonormal: its inverse's first column is u.
  EXPECT_NEAR(r.Basis().m[0][0], -1.0f, 1e-5f);
}

}  // namespace

/*
 * These tests check the functions that set up a texture unit for generated coordinates, chosen by
 * mode number from NiD3DTextureEffectCoords. Each function receives a matrix, a translation, the
 * unit and an optional renderer; the tests then read back the unit's stage states and transform
 * matrix. The function table exists only between library init and shutdown, so the fixture
 * brackets each of its tests with that pair.
 */
#include <cstring>

#include "engine/dx9/ni_d3d_texture_effect_coords.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace dx9_test {
namespace {

// The base fixture is set up before the library and torn down after it, so the library lives
// entirely inside the base fixture's lifetime.
class TextureEffectCoordsTest : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    NiDX9LibraryInit();
  }
  void TearDown() override {
    NiDX9LibraryShutdown();
    Dx9Test::TearDown();
  }
  uint32_t State(NiD3DTextureUnit& unit, uint32_t state) {
    // A recognisable starting value, so that a state the lookup leaves unwritten fails the
    // comparison instead of passing by chance.
    uint32_t value = 0xDEAD;
    bool saved = false;
    unit.GetStateSet()->GetTextureStageState(state, value, saved);
    return value;
  }
};

struct ModeCase {
  const char* name;
  uint32_t mode;
  uint32_t index;
  uint32_t flags;
  bool cameraThroughProjection;
};
// GoogleTest finds this by its signature and prints the case name in failures instead of the raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class CoordModes : public TextureEffectCoordsTest,
                   public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CoordModes, StatesAndTheTranslationRow) {
  const ModeCase& c = GetParam();
  NiD3DCoordGenFunction f = NiD3DTextureEffectCoords::Get(c.mode);
  ASSERT_TRUE(f);
  NiD3DTextureUnit unit;
  NiMatrix3 m;  // scale 2 on x, identity otherwise
  m.m[0][0] = 2.0f;
  // Without a renderer the camera-to-world matrix is the identity.
  f(m, {1, 2, 3}, unit, false, nullptr);
  EXPECT_EQ(State(unit, d3dtss::TEXCOORDINDEX), c.index);
  // World-perspective stages project once a device with that support was read
  // (the flags are process-wide); before, they count two coordinates.
  const uint32_t projected = NiDX9Renderer::GetProjectedTextureFlags();
  // Mode 1 alone follows the process-wide flags: while they are zero it expects the table's 2,
  // afterwards their current value. The case therefore holds whichever tests ran earlier in the
  // process.
  EXPECT_EQ(State(unit, d3dtss::TEXTURETRANSFORMFLAGS),
            c.mode == 1 && projected ? projected : c.flags);
  EXPECT_TRUE(unit.GetTransformEnabled());
  const float* t = unit.GetTransformMatrix();
  // Four rows of four: the scaled matrix fills the first three, and the translation 1, 2, 3 lands
  // in elements 12 to 14. The last element is expected to be 0, not 1.
  const float expect[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], expect[i]) << i;
}

// Modes 2 and 3 share an index value and differ only in their flags, so both columns are needed to
// tell the cases apart.
INSTANTIATE_TEST_SUITE_P(Table, CoordModes,
                         ::testing::Values(ModeCase{"WorldParallel", 0, 0x20000, 2, true},
                                           ModeCase{"WorldPerspective", 1, 0x20000, 2, true},
                                           ModeCase{"SphereMap", 2, 0x30000, 2, false},
                                           ModeCase{"SpecularCubeMap", 3, 0x30000, 3, false},
                                           ModeCase{"DiffuseCubeMap", 4, 0x10000, 3, false}),
                         CaseName());

TEST_F(TextureEffectCoordsTest, TheCameraPositionPassesThroughTheProjectionForPositionsOnly) {
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
  ASSERT_TRUE(renderer);
  NiFrustum frustum(-1, 1, 1, -1, 1, 100, false);
  // The camera at (5, 0, 0) looking down x.
  renderer->Do_SetCameraData({5, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, frustum, NiRect{});
  const float* v = renderer->GetInverseViewMatrix();
  NiD3DTextureUnit parallel, sphere;
  NiMatrix3 m;
  NiD3DTextureEffectCoords::Get(0)(m, {1, 2, 3}, parallel, false, renderer);
  NiD3DTextureEffectCoords::Get(2)(m, {1, 2, 3}, sphere, false, renderer);
  // Mode 0 adds the camera's place from the inverse view matrix to the translation, while mode 2
  // keeps the bare 1. A camera at the origin would hide that difference.
  EXPECT_FLOAT_EQ(parallel.GetTransformMatrix()[12], v[12] + 1);
  EXPECT_FLOAT_EQ(parallel.GetTransformMatrix()[13], v[13] + 2);
  EXPECT_FLOAT_EQ(sphere.GetTransformMatrix()[12], 1);
  // The rotation part is the camera's rotation rows through M (M = I).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_FLOAT_EQ(sphere.GetTransformMatrix()[i * 4 + j], v[i * 4 + j]);
  // Once the device is read, world-perspective stages project.
  NiD3DTextureUnit perspective;
  NiD3DTextureEffectCoords::Get(1)(m, {}, perspective, true, renderer);
  EXPECT_EQ(State(perspective, d3dtss::TEXTURETRANSFORMFLAGS), 0x103u);
}

TEST_F(TextureEffectCoordsTest, TheTableAndNameLiveWithTheLibrary) {
  EXPECT_STREQ(NiD3DTextureEffectCoords::SCMDataName(), "__ZOV_SCMData");
  // The table has modes 0 to 4, so 5 is the first number past its end.
  EXPECT_EQ(NiD3DTextureEffectCoords::Get(5), nullptr);
  NiDX9LibraryShutdown();
  EXPECT_EQ(NiD3DTextureEffectCoords::SCMDataName(), nullptr);
  EXPECT_EQ(NiD3DTextureEffectCoords::Get(0), nullptr);
  // Starting the library again proves the table can be rebuilt, and leaves it running for the
  // shutdown in TearDown.
  NiDX9LibraryInit();
  EXPECT_TRUE(NiD3DTextureEffectCoords::Get(0));
}

// The flags are worked out from the caps passed in, so no device or library setup is needed.
// Default caps give 0x2, and projected texture support alone changes that to 0x103.
TEST(ProjectedTextureFlags, FollowTheDevicesSupport) {
  plat::gpu::Caps caps;
  EXPECT_EQ(NiDX9Renderer::ProjectedTextureFlagsFor(caps), 0x2u);
  caps.projectedTextures = true;
  EXPECT_EQ(NiDX9Renderer::ProjectedTextureFlagsFor(caps), 0x103u);
}

}  // namespace
}  // namespace dx9_test

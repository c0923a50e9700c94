// What the second renderer's constant maps compute at a draw: engine
// values, extra data, operators and the values of lights and texture
// effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {
namespace {

using Map = NiD3D10ShaderConstantMap;
using MapEntry = NiD3DShaderConstantMapEntry;

// Null is how an evaluation says it has no value. The assertion then ends this helper before the
// reads, but the calling test goes on.
void Expect4(const float* v, float a, float b, float c, float d) {
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v[0], a, 1e-5f);
  EXPECT_NEAR(v[1], b, 1e-5f);
  EXPECT_NEAR(v[2], c, 1e-5f);
  EXPECT_NEAR(v[3], d, 1e-5f);
}

class ConstantValuesTest : public ConstantMapFixture {
 protected:
  void SetUp() override {
    ConstantMapFixture::SetUp();
    args.properties = &state;
  }
  const float* Predefined(const char* key, bool transpose = false) {
    // A second addition of the same key would be refused as a duplicate, so the entry is made once
    // and evaluated afresh on each call. That lets a test change the state and ask again.
    if (!map->GetEntry(key)) EXPECT_EQ(map->AddPredefinedEntry(key, 0, 0, nullptr), 0u) << key;
    MapEntry* e = map->GetEntry(key);
    // Set on every call, so that a transposed request does not carry over to the next one for the
    // same key.
    e->m_bTranspose = transpose;
    uint32_t bytes = 0;
    return static_cast<const float*>(map->EvaluatePredefined(e, args, out, bytes));
  }
  const float* Object(const char* key, uint32_t objectType) {
    // Unlike Predefined, this adds the entry each time, so a test can ask for a key only once.
    EXPECT_EQ(map->AddObjectEntry(key, 0, nullptr, 0, objectType), 0u) << key;
    uint32_t bytes = 0;
    return static_cast<const float*>(map->EvaluateObject(map->GetEntry(key), args, out, bytes));
  }

  NiPropertyState state;
  // Sixteen floats hold the largest value asked for, a 4x4 matrix. Results may point into this
  // array, so the next evaluation can overwrite them.
  float out[16] = {};
};

TEST_F(ConstantValuesTest, FogValuesFollowTheCameraDistances) {
  NiPointer<NiFogProperty> fog = new NiFogProperty;
  fog->m_fDepth = 0.5f;
  state.SetProperty(fog);
  const NiFrustum frustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 101.0f, false);
  renderer->Do_SetCameraData(NiPoint3(), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 0),
                             frustum, NiRect{0, 1, 1, 0});
  // The depth is a fraction of the camera range: 0.5 * (101 - 1) = 50 units of fog. The density is
  // 1 / 50 = 0.02, and the fog starts at 101 - 50 = 51 and ends at the far plane.
  Expect4(Predefined("FogDensity"), 0.02f, 0.02f, 0.02f, 0.02f);
  Expect4(Predefined("FogNearFar"), 51, 101, 0, 0);
}

TEST_F(ConstantValuesTest, AlphaTestValues) {
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  alpha->SetTestMode(3);
  alpha->SetTestRef(255);
  // Without an alpha property the reference is 0. With one it is scaled to the range 0 to 1, so
  // 255 becomes 1 below.
  Expect4(Predefined("AlphaTestRef"), 0, 0, 0, 0);
  state.SetProperty(alpha);
  const float* f = Predefined("AlphaTestFunction");
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(Predefined("AlphaTestRef")[0], 1.0f);
}

TEST_F(ConstantValuesTest, TextureTransformsAreNeverInverted) {
  const float* plain = Predefined("TexTransformBase");
  // Copied out, because the inverse is evaluated into the same array before the two are compared.
  std::vector<float> identity(plain, plain + 16);
  EXPECT_EQ(identity, std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  float m[16];
  const float t[9] = {2, 0, 5, 0, 3, 7, 0, 0, 1};
  Map::BuildTextureMatrix(m, t, false);
  // The 3x3 input has its translation in the third column, 5 and 7. Untransposed output moves it
  // to the fourth row, floats 12 and 13, and the input's last 1 is not carried over. Transposed
  // output has it at the ends of the first two rows, floats 3 and 7.
  EXPECT_EQ(std::vector<float>(m, m + 16),
            std::vector<float>({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 5, 7, 0, 0}));
  Map::BuildTextureMatrix(m, t, true);
  EXPECT_EQ(m[3], 5.0f);
  EXPECT_EQ(m[7], 7.0f);
  const float* inverse = Predefined("InvTexTransformBase");
  EXPECT_EQ(std::vector<float>(inverse, inverse + 16), identity);
}

TEST_F(ConstantValuesTest, TheTransposeFieldReversesAMatrixIdsTransposition) {
  NiTransform world;
  world.m_Translate = {1, 2, 3};
  world.m_fScale = 2.0f;
  renderer->SetModelTransform(world);
  const float* f = Predefined("InvWorldTranspose");
  std::vector<float> transposedInverse(f, f + 16);
  // The key already asks for a transposed matrix, so setting the field undoes that and yields the
  // plain inverse.
  f = Predefined("InvWorldTranspose", true);
  std::vector<float> inverse(f, f + 16);
  // The inverse of a scale of 2 moved by (1, 2, 3): its last row undoes the move.
  EXPECT_NEAR(inverse[0], 0.5f, 1e-6f);
  EXPECT_NEAR(inverse[12], -0.5f, 1e-6f);
  EXPECT_NEAR(inverse[14], -1.5f, 1e-6f);
  // The same -0.5 that sits at float 12 in the plain inverse, which is -1 / 2 for the x move.
  EXPECT_NEAR(transposedInverse[3], -0.5f, 1e-6f);
  EXPECT_NEAR(transposedInverse[12], 0.0f, 1e-6f);
}

TEST_F(ConstantValuesTest, TimeValuesNeedTheGeometrysUpdateTime) {
  // The time comes from extra data on the geometry. Until that is attached there is no value, not
  // a time of 0.
  EXPECT_EQ(Predefined("time_sin_cos_tan"), nullptr);
  shape->AddExtraData(NiFixedString("ZOV_UpdateTime"), new NiFloatExtraData(0.0f));
  // At time 0 the four parts are the time, its sine, its cosine and its tangent: 0, 0, 1, 0.
  Expect4(Predefined("time_sin_cos_tan"), 0, 0, 1, 0);
  EXPECT_EQ(Predefined("LightPosWS"), nullptr);
  EXPECT_EQ(Predefined("SkinWorld"), nullptr) << "no skin instance";
  Expect4(Predefined("TaylorSin"), 1.0f, -0.16161616f, 0.0083333f, -0.00019841f);
}

TEST_F(ConstantValuesTest, ASuffixGivesTheRegisterCount) {
  ASSERT_EQ(map->AddPredefinedEntry("WorldViewProj_3", 0, 0, nullptr), 0u);
  const MapEntry* e = map->GetEntry("WorldViewProj_3");
  EXPECT_EQ(e->GetAttributeType(), 8u);
  // Three registers of 16 bytes, where the whole 4x4 matrix would take 64. The count word agrees:
  // 3 whole registers and no left-over components.
  EXPECT_EQ(map->LayoutBuffer(nullptr), 48u);
  EXPECT_EQ(e->m_uiRegisterCount, NiD3D10RegisterWord::Make(3, 0, true));
}

TEST_F(ConstantValuesTest, AttributesReadTheGeometrysExtraData) {
  const float fallback[4] = {9, 9, 9, 9};
  map->AddAttributeEntry("Tint", 7, 0, 0, 0, nullptr, 16, 16, fallback, true);
  // This entry has no default, so until the geometry carries a "Flag" the evaluation returns null.
  // "Tint" falls back to its four nines instead.
  map->AddAttributeEntry("Flag", 1, 0, 0, 0, nullptr, 0, 0, nullptr, false);
  uint32_t bytes = 0;
  const auto* v = static_cast<const float*>(
      map->EvaluateAttribute(map->GetEntry("Tint"), args, nullptr, out, bytes));
  Expect4(v, 9, 9, 9, 9);
  EXPECT_EQ(map->EvaluateAttribute(map->GetEntry("Flag"), args, nullptr, out, bytes), nullptr);
  shape->AddExtraData(NiFixedString("Tint"), new NiColorExtraData(0.1f, 0.2f, 0.3f, 1));
  shape->AddExtraData(NiFixedString("Flag"), new NiBooleanExtraData(true));
  NiPointer<NiSCMExtraData> cache = new NiSCMExtraData(NiFixedString("__ZOV_SCMData"), 4, 4, 4);
  // Extra data under the entry's key wins over the default. With a cache passed in, this first
  // evaluation also stores the value there as a record.
  v = static_cast<const float*>(
      map->EvaluateAttribute(map->GetEntry("Tint"), args, cache, out, bytes));
  Expect4(v, 0.1f, 0.2f, 0.3f, 1);
  EXPECT_EQ(bytes, 16u);
  EXPECT_EQ(cache->GetCount(0), 1u);
  // Rewinding sends the next evaluation back to the first record. It is read in place of a new one
  // being added, so the count stays 1.
  cache->Rewind();
  v = static_cast<const float*>(
      map->EvaluateAttribute(map->GetEntry("Tint"), args, cache, out, bytes));
  Expect4(v, 0.1f, 0.2f, 0.3f, 1);
  EXPECT_EQ(cache->GetCount(0), 1u) << "the kept record is read again";
  const auto* flag = static_cast<const uint32_t*>(
      map->EvaluateAttribute(map->GetEntry("Flag"), args, nullptr, out, bytes));
  ASSERT_NE(flag, nullptr);
  // A boolean is widened to a 32-bit 1, so it must be read as an integer and not as a float.
  EXPECT_EQ(*flag, 1u);
}

// ---- Operators -------------------------------------------------------------

struct OperatorCase {
  const char* name;
  std::vector<float> left;
  // The type decides how the floats are read. In these cases 3 is an unsigned integer, 4 a float,
  // 7 four floats and 9 a 4x4 matrix.
  uint32_t leftType;
  std::vector<float> right;
  uint32_t rightType;
  uint32_t operation;  // bits 24-31 of the extra
  // False means the combination has no result: the evaluation must return null, and the expected
  // list is left empty.
  bool valued;
  std::vector<float> expected;
};

class OperatorTest : public ConstantValuesTest,
                     public ::testing::WithParamInterface<OperatorCase> {};

// Carries an integer's bit pattern in a float, so that unsigned operands fit the same vectors as
// real floats. Converting the number instead would change the bits.
float Bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST_P(OperatorTest, CombinesTwoEntries) {
  const OperatorCase& c = GetParam();
  map->AddAttributeEntry("L", c.leftType, 0, 0, 0, nullptr, uint32_t(c.left.size() * 4),
                         uint32_t(c.left.size() * 4), c.left.data(), true);
  map->AddAttributeEntry("R", c.rightType, 0, 0, 0, nullptr, uint32_t(c.right.size() * 4),
                         uint32_t(c.right.size() * 4), c.right.data(), true);
  // The low bits of the extra name the operands by slot, 0 for "L" and 1 for "R" shifted by 12.
  // This relies on the two being the first entries added to an empty map.
  map->AddOperatorEntry("Op", 0x50000000u, (c.operation << 24) | (1u << 12) | 0u, 0, 0, nullptr);
  uint32_t bytes = 0;
  const auto* v =
      static_cast<const float*>(map->EvaluateOperator(map->GetEntry("Op"), args, out, bytes));
  if (!c.valued) {
    EXPECT_EQ(v, nullptr);
    return;
  }
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(bytes, c.expected.size() * 4);
  // Compared bit by bit, because a result may be an integer held in a float. It also makes the
  // check exact, down to the sign of a zero.
  for (size_t i = 0; i < c.expected.size(); ++i)
    EXPECT_EQ(std::memcmp(&v[i], &c.expected[i], 4), 0) << i << ": " << v[i];
}

// The last row differs from the last column, so a product taken in the wrong order would show.
const std::vector<float> kMatrix = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};

// The high digit of the operation picks the arithmetic: 1 multiplies, 2 divides, 3 adds and 4
// subtracts. A mixed sum is done in floats, 0.5 + 2 = 2.5. A vector is multiplied as a row from
// the left: (1, 1, 1, 1) with kMatrix gives 1 + 1, 2 + 2, 4 + 3 and 1. Operand order matters,
// since a scalar on the left can be subtracted from but not multiplied with a vector. The names
// become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Operations, OperatorTest,
    ::testing::Values(
        OperatorCase{"UnsignedAdd", {Bits(3)}, 3, {Bits(4)}, 3, 0x30, true, {Bits(7)}},
        OperatorCase{"FloatPlusUnsigned", {0.5f}, 4, {Bits(2)}, 3, 0x30, true, {2.5f}},
        OperatorCase{"ScalarMinusVector", {1}, 4, {1, 2, 3, 4}, 7, 0x40, true, {0, -1, -2, -3}},
        OperatorCase{"VectorMinusScalar", {1, 2, 3, 4}, 7, {1}, 4, 0x40, true, {0, 1, 2, 3}},
        OperatorCase{"MatrixDividedByHalf",
                     kMatrix,
                     9,
                     {0.5f},
                     4,
                     0x20,
                     true,
                     {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 4, 6, 2}},
        OperatorCase{"ScalarTimesVector", {2}, 4, {1, 2, 3, 4}, 7, 0x10, false, {}},
        OperatorCase{"MatrixTimesVectorIgnoresInverse",
                     kMatrix,
                     9,
                     {1, 1, 1, 1},
                     7,
                     0x11,
                     true,
                     {2, 4, 7, 1}},
        OperatorCase{"MatricesDoNotAdd", kMatrix, 9, kMatrix, 9, 0x30, false, {}},
        OperatorCase{"UnknownOperation", {1}, 4, {1}, 4, 0x70, false, {}}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) { return info.param.name; });

// ---- Lights and texture effects ---------------------------------------------

TEST_F(ConstantValuesTest, LightValuesAndTheirDefaults) {
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiSpotLight> spot = new NiSpotLight;
  spot->SetInnerSpotAngle(60);
  spot->SetSpotAngle(90);
  spot->SetSpotExponent(2);
  NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
  // Both lights are updated before their world values are read.
  sun->Update(0.0f);
  spot->Update(0.0f);
  effects->AddEffect(spot);
  effects->AddEffect(sun);
  args.effects = effects;
  NiTransform world;
  args.world = &world;
  Expect4(Object("Attenuation", 4), 1, 0, 0, 0);
  // The angles are in degrees and arrive as cosines: cos 60 = 0.5 for the inner cone, cos 90 = 0
  // for the outer one, then the exponent 2.
  Expect4(Object("SpotAttenuation", 4), 0.5f, 0, 2, 0);
  // A directional light has no place of its own, so it is put 2^20 = 1048576 units back along the
  // x axis.
  Expect4(Object("WorldPosition", 3), -1048576.0f, 0, 0, 1);
  const float* identity = Object("WorldTransform", 2);
  EXPECT_EQ(std::vector<float>(identity, identity + 16),
            std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))
      << "no point light: the identity";
  // No effect of this type was added, so the values are the default direction along x.
  Expect4(Object("WorldDirection", 8), 1, 0, 0, 1);
  // The name is accepted when the entry is added; only the evaluation comes back empty.
  EXPECT_EQ(Object("ShadowMap", 3), nullptr) << "a mapping without a value type has none";
}

TEST_F(ConstantValuesTest, TextureEffectValues) {
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiTextureEffect> env = new NiTextureEffect;
  env->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
  env->SetTextureCoordGen(4);
  args.effects = effects;
  // With no matching effect yet, the plane is all zeros and not null.
  Expect4(Object("WorldClippingPlane", 8), 0, 0, 0, 0);
  // The arguments point at this same state object, so the next evaluation sees the added effect
  // without further setup.
  effects->AddEffect(env);
  EXPECT_EQ(Object("TexCoordGen", 8)[0], 1.0f);
}

}  // namespace
}  // namespace d3d10_test

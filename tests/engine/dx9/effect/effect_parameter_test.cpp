/*
 * Turns the parameters of small effect texts into engine parameter objects and checks what each
 * one writes into the effect when it is set. Load compiles a text, then parses and binds its
 * parameters. Set runs one of them against args_, to which a test adds lights, a skin or extra
 * data on the shape. Results are read back from the effect itself, so the whole path is covered.
 * No renderer is created, which is why transforms come out as identities.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/effect/ni_d3dx_effect_parameter.h"
#include "tests/support/engine_scope.h"

namespace {

class EffectParameter : public EngineTest {
 protected:
  // The shader factory comes first because global parameters register their constants with it. The
  // object property table has to exist before a text is parsed.
  void SetUp() override {
    EngineTest::SetUp();
    factory_ = new NiShaderFactory;
    NiD3DXEffectParser::CreateObjectPropertyTable();
    shape_ = new NiTriShape;
    args_.geometry = shape_;
  }
  void TearDown() override {
    // Parameters go while the factory is still alive, because destroying a global one also removes
    // its registered constant.
    parameters_.clear();
    list_.reset();
    effect_.reset();
    shape_ = nullptr;
    NiD3DXEffectParser::DestroyObjectPropertyTable();
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  // Every parameter of the text made and bound, in order (null where the
  // parser leaves one out).
  void Load(const std::string& text) {
    std::string errors;
    effect_ = plat::fx::CreateEffect(text, nullptr, nullptr, &errors);
    ASSERT_TRUE(effect_) << errors;
    // Object indices and shader map numbers count up across parses, so each text starts them again
    // from 0.
    NiD3DXEffectParser::ResetCounters();
    list_ = std::make_unique<NiD3DXEffectAttributeList>();
    for (uint32_t i = 0; i < effect_->GetDesc().parameters; ++i) {
      auto p = std::make_unique<NiD3DXEffectParameter>();
      const NiD3DXEffectParameterDesc* d = NiD3DXEffectParser::ParseParameter(effect_.get(), i);
      if (!d || !p->Initialize(d, list_.get())) {
        // The null keeps positions in parameters_ equal to the effect's parameter indices. Set and
        // Vector do not check for it, so a test may ask only for parameters that were made.
        parameters_.push_back(nullptr);
        continue;
      }
      p->Bind(effect_.get());
      parameters_.push_back(std::move(p));
    }
  }
  // In these tests 0 means nothing went wrong, 16 that the source was absent and the effect keeps
  // its value, 96 that defaults were written, and 80 that setting failed.
  uint32_t Set(uint32_t i) { return parameters_[i]->SetParameter(effect_.get(), args_, true); }
  std::vector<float> Vector(uint32_t i) {
    float v[4] = {};
    effect_->GetVector(parameters_[i]->GetHandle(), v);
    // Two pointers in the braces select the iterator range constructor, which gives four floats.
    // They start as zeros.
    return {v, v + 4};
  }

  NiPointer<NiShaderFactory> factory_;
  NiPointer<NiTriShape> shape_;
  std::unique_ptr<plat::fx::Effect> effect_;
  std::unique_ptr<NiD3DXEffectAttributeList> list_;
  std::vector<std::unique_ptr<NiD3DXEffectParameter>> parameters_;
  NiD3DShaderConstantMap::DrawArgs args_;
};

TEST_F(EffectParameter, AttributesComeFromTheGeometrysExtraData) {
  Load(
      "float4x4 M : ATTRIBUTE = {1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1};\n"
      "float4 Tint : ATTRIBUTE = {9, 9, 9, 9};\n");
  EXPECT_EQ(Set(0), 16u) << "no extra data: the effect keeps its value";
  float m[16];
  effect_->GetMatrix(parameters_[0]->GetHandle(), m);
  // Element 12 is the first of the fourth row, where the text wrote 5.
  EXPECT_EQ(m[12], 5.0f);
  const float xyz[3] = {1, 2, 3};
  shape_->AddExtraData(NiFixedString("Tint"), new NiFloatsExtraData(3, xyz));
  EXPECT_EQ(Set(1), 0u);
  // Three floats fill a float4: x, y and z come from the extra data and w becomes 1, not the 9 the
  // effect started with.
  EXPECT_EQ(Vector(1), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(list_->GetCount(), 2u);
}

TEST_F(EffectParameter, GlobalsRegisterTheirTypeAndSizeAndReadTheSharedValue) {
  Load("float3x3 Turn : GLOBAL;\nfloat4x4 Full : GLOBAL;\nfloat3 Wind : GLOBAL;\n");
  NiGlobalShaderConstant* turn =
      NiShaderFactory::RetrieveGlobalShaderConstant(NiFixedString("Turn"));
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->GetType(), 8u);
  // Twelve floats of 4 bytes, although a float3x3 has nine values. The 4x4 below takes 16 * 4 =
  // 64.
  EXPECT_EQ(turn->GetDataSize(), 48u);
  NiGlobalShaderConstant* full =
      NiShaderFactory::RetrieveGlobalShaderConstant(NiFixedString("Full"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->GetDataSize(), 64u);
  const float wind[3] = {4, 5, 6};
  // The size is in bytes: three floats of 4.
  NiShaderFactory::UpdateGlobalShaderConstant(NiFixedString("Wind"), 12, wind);
  EXPECT_EQ(Set(2), 0u);
  // The fourth value reads 0 because Wind is a float3. An attribute widened to a float4 gets 1
  // there instead.
  EXPECT_EQ(Vector(2), (std::vector<float>{4, 5, 6, 0}));
  EXPECT_EQ(list_->GetCount(), 0u) << "globals are not described";
  parameters_.clear();
  // The parameters were what kept the constant registered, so once they are destroyed the name is
  // unknown again.
  EXPECT_EQ(NiShaderFactory::RetrieveGlobalShaderConstant(NiFixedString("Turn")), nullptr);
}

TEST_F(EffectParameter, EngineValuesAndMissingLights) {
  Load(
      "float4 Sin : TaylorSin;\n"
      "float4x4 WVP : WorldViewProjection;\n"
      "float4 Att : Attenuation <string Object = \"SpotLight\";>;\n"
      "float T : time;\n");
  EXPECT_EQ(Set(0), 0u);
  EXPECT_EQ(Vector(0), (std::vector<float>{1, -0.16161616f, 0.0083333f, -0.00019841f}));
  EXPECT_EQ(Set(1), 0u) << "without a renderer the transforms are identities";
  float m[16];
  effect_->GetMatrix(parameters_[1]->GetHandle(), m);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[1], 0.0f);
  // An effect state with no lights in it makes the spot light lookup come up empty.
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  args_.effects = effects;
  EXPECT_EQ(Set(2), 96u) << "the light is missing: defaults are set";
  EXPECT_EQ(Vector(2), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(Set(3), 80u) << "no time on the geometry";
  // The time is read from extra data on the geometry, not from a clock. The same parameter that
  // just failed succeeds once the value is attached.
  shape_->AddExtraData(NiFixedString("ZOV_UpdateTime"), new NiFloatExtraData(2.5f));
  EXPECT_EQ(Set(3), 0u);
  float t = 0;
  effect_->GetFloat(parameters_[3]->GetHandle(), &t);
  EXPECT_EQ(t, 2.5f);
}

TEST_F(EffectParameter, TextureMapsBySelector) {
  Load(
      "texture Decal <string NTM = \"decal\"; int NTMIndex = 1;>;\n"
      "texture Glow <string NTM = \"glow\";>;\n"
      "texture Free;\n"
      "texture Procedural <string function = \"Make\";>;\n");
  // The low bits agree with the map index: decal with NTMIndex 1 ends in 1, while the other two
  // maps, with no index given, end in 0.
  EXPECT_EQ(parameters_[0]->GetMap(), 0x1000001u);
  EXPECT_EQ(parameters_[1]->GetMap(), 0x600000u);
  // Named maps do not use up shader maps, so Free is the third texture and still gets number 0.
  EXPECT_EQ(parameters_[2]->GetMap(), 0x2000000u) << "the first free texture is shader map 0";
  EXPECT_EQ(Set(0), 16u) << "no texturing property";
  EXPECT_EQ(Set(3), 16u) << "procedural textures are never made";
}

}  // namespace

namespace {

// Bones stored in the palette out of partition order, each with its own
// number in every element so the upload's order and rows show.
TEST_F(EffectParameter, BoneMatricesFollowThePartitionWithARowAddedToThreeRowBones) {
  Load("float4x4 Bones3[20] : BoneMatrix3;\nfloat4x4 Bones4[2] : SkinBoneMatrix4;\n");
  ASSERT_TRUE(parameters_[0] && parameters_[1]);
  EXPECT_EQ(Set(0), 0u) << "no skin: nothing is sent";
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  NiSkinPartition::Partition part;
  part.m_usBones = 20;
  // Slot i of the partition names palette bone 19 - i, so slot 0 must upload bone 19. An upload in
  // palette order would fail the checks below.
  for (uint16_t i = 0; i < 20; ++i) part.m_pusBones.push_back(uint16_t(19 - i));
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  // Three rows of four floats make 12 per bone, so the palette holds 20 * 12 = 240.
  palette.m_uiRows = 3;
  palette.m_uiBones = 20;
  palette.m_kPalette.assign(20 * 12, 0.0f);
  // Element k of bone b holds b * 100 + k. As k stays below 12, no two bones share a value:
  // element 4 of bone 19 is 1904.
  for (uint32_t b = 0; b < 20; ++b)
    for (uint32_t k = 0; k < 12; ++k) palette.m_kPalette[b * 12 + k] = float(b * 100 + k);
  args_.skin = skin;
  // args_ keeps the address of this local, so later changes to the partition are seen by the next
  // Set.
  args_.partition = &part;
  ASSERT_EQ(Set(0), 0u);
  // The effect stores 16 floats per bone, four more than the palette, which leaves room for the
  // added row.
  std::vector<float> uploaded(20 * 16);
  ASSERT_TRUE(effect_->GetFloatArray(parameters_[0]->GetHandle(), uploaded.data(), 20 * 16));
  for (uint32_t i = 0; i < 20; ++i) {
    const float* m = &uploaded[i * 16];
    // For i = 0 this is 1900. Transposing puts palette element 1 (1901) at m[4] and element 4
    // (1904) at m[1].
    const float bone = float((19 - i) * 100);
    // Uploaded transposed: the added row (0, 0, 0, 1) is the last column.
    EXPECT_EQ(m[0], bone + 0) << i;
    EXPECT_EQ(m[4], bone + 1) << i;
    EXPECT_EQ(m[1], bone + 4) << i;
    EXPECT_EQ(m[3], 0.0f) << i;
    EXPECT_EQ(m[7], 0.0f) << i;
    EXPECT_EQ(m[11], 0.0f) << i;
    EXPECT_EQ(m[15], 1.0f) << i;
  }
  // A partition naming a bone the palette lacks sends nothing.
  part.m_pusBones[3] = 20;
  // The palette has bones 0 to 19, so index 20 is one past its end.
  EXPECT_EQ(Set(0), 80u);
  // More bones than the array holds is refused by the effect.
  part.m_pusBones[3] = 0;
  // Slot 3 names a valid bone again, so the refusal comes from the count: twenty bones for an
  // array of two.
  EXPECT_EQ(Set(1), 80u);
  // This static call is not part of TearDown, so the test that uploads bones makes it itself.
  NiD3DXEffectParameter::ReleaseBoneScratch();
}

}  // namespace

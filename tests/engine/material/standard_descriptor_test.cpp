// The standard material's descriptor of a geometry: streams, properties,
// maps and their slots, lights, the environment map.
#include <gtest/gtest.h>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using TP = NiTexturingProperty;

// Shifts the field down to bit 0 and masks it to `width` bits: word 0, shift 12, width 3 gives
// bits 12 to 14. The width must stay below 32, since shifting a 32-bit value by 32 is undefined.
uint32_t Bits(const NiMaterialDescriptor& d, int word, int shift, int width) {
  return (d.m_aulWords[word] >> shift) & ((1u << width) - 1u);
}

// Holds one material and the state a descriptor is made from. `shape_` is null until a test calls
// MakeShape, so that call comes before Describe; maps, properties and effects may be added between
// two Describe calls to see what they change.
class StandardDescriptorTest : public material_test::MaterialTest {
 protected:
  // The texturing property is put into the property state once and also kept in `texturing_`, so
  // maps that AddMap sets later reach the descriptor without setting the property again.
  void SetUp() override {
    MaterialTest::SetUp();
    material_ = new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
    props_ = new NiPropertyState;
    effects_ = new NiDynamicEffectState;
    texturing_ = new NiTexturingProperty;
    texturing_->SetApplyMode(TP::APPLY_MODULATE);
    props_->SetProperty(texturing_);
  }
  // The references are dropped before the base class tears down, so the objects do not outlive
  // what the base set up for them.
  void TearDown() override {
    shape_ = nullptr;
    texturing_ = nullptr;
    effects_ = nullptr;
    props_ = nullptr;
    material_ = nullptr;
    MaterialTest::TearDown();
  }
  // A shape with normals (and binormals and tangents with `nbt`) and
  // `sets` texture-coordinate sets.
  void MakeShape(bool normals, uint16_t sets, bool nbt = false) {
    // The arrays get their sizes but no values: the tests look at which streams a geometry has,
    // not at what is in them.
    const uint16_t n = 3;
    auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * n));
    NiPoint3* nrm = nullptr;
    // With `nbt` one array carries normals, binormals and tangents, so three vertices need nine
    // vectors.
    if (normals) nrm = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * n * (nbt ? 3 : 1)));
    NiPoint2* uv = nullptr;
    if (sets) uv = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * n * sets));
    auto* data = new NiTriShapeData;
    // The flag says that the normal array is the tripled one, so both depend on `nbt`. Asking for
    // `nbt` without normals would pass the flag with a null array.
    data->Replace(n, v, nrm, nullptr, uv, sets, nbt ? 0x1000 : 0);
    shape_ = new NiTriShape(data);
  }
  static NiSourceTexture* Texture() {
    NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 1);
    return NiSourceTexture::Create(pixels);
  }
  // `index` picks the kind of map and `set` the texture-coordinate set it reads. A null transform
  // leaves the map's coordinates as they are.
  void AddMap(uint32_t index, uint32_t set = 0, NiTextureTransform* transform = nullptr) {
    texturing_->SetMap(
        index, new TP::Map(Texture(), set, TP::WRAP_S_WRAP_T, TP::FILTER_BILERP, transform));
  }
  // Starts from an empty descriptor and reads the current state again on each call. The checks are
  // EXPECT, which do not return early, so a failed generation still hands back `d` and the test
  // goes on.
  NiMaterialDescriptor Describe() {
    NiMaterialDescriptor d;
    EXPECT_TRUE(material_->GenerateDescriptor(shape_, nullptr, props_, effects_, d));
    EXPECT_STREQ(d.m_kName, "NiStandardMaterialDescriptor");
    return d;
  }
  NiPointer<NiStandardMaterial> material_;
  NiPointer<NiPropertyState> props_;
  NiPointer<NiDynamicEffectState> effects_;
  NiPointer<TP> texturing_;
  NiPointer<NiTriShape> shape_;
};

// The shape and the effects are valid here, which leaves the null property state as the one reason
// for failure.
TEST_F(StandardDescriptorTest, NoPropertyStateNoDescriptor) {
  MakeShape(true, 1);
  NiMaterialDescriptor d;
  EXPECT_FALSE(material_->GenerateDescriptor(shape_, nullptr, nullptr, effects_, d));
}

TEST_F(StandardDescriptorTest, MapsSlotsAndNormals) {
  MakeShape(true, 2);
  AddMap(TP::BASE_INDEX, 1, new NiTextureTransform);
  AddMap(TP::NORMAL_INDEX, 5);  // past the sets: reads the set count
  AddMap(TP::BUMP_INDEX);       // no environment map: ignored
  AddMap(TP::GLOSS_INDEX);      // no specular, no environment map: ignored
  // The decal field is two bits wide and cannot hold a 4, so a fourth decal must not spill into
  // the next field.
  for (uint32_t i = 0; i < 4; ++i) texturing_->SetDecalMap(i, new TP::Map(Texture(), 0));
  const NiMaterialDescriptor d = Describe();
  // The shape itself was made with plain normals; the value 2 comes from the normal map.
  EXPECT_EQ(Bits(d, 0, 2, 2), 2u) << "a normal map asks for binormals and tangents";
  EXPECT_EQ(Bits(d, 0, 16, 1), 1u) << "base";
  EXPECT_EQ(Bits(d, 0, 17, 1), 1u) << "normal";
  EXPECT_EQ(Bits(d, 0, 22, 1), 0u) << "bump";
  EXPECT_EQ(Bits(d, 0, 23, 1), 0u) << "gloss";
  EXPECT_EQ(Bits(d, 1, 1, 2), 3u) << "four decals count as three";
  EXPECT_EQ(Bits(d, 0, 12, 3), 2u) << "two sets";
  EXPECT_EQ(Bits(d, 0, 9, 1), 1u) << "modulate lights";
  // The 9 is a value no slot here can give, so an output left unwritten shows. Slot 0 is the base
  // map with its transform, slot 1 the normal map, whose set 5 becomes 2 on a shape with two sets.
  uint32_t set = 9;
  bool transform = false;
  NiStandardMaterialDescriptorGetTextureSlot(d, 0, set, transform);
  EXPECT_EQ(set, 1u);
  EXPECT_TRUE(transform);
  NiStandardMaterialDescriptorGetTextureSlot(d, 1, set, transform);
  EXPECT_EQ(set, 2u);
  EXPECT_FALSE(transform);
  set = 9;
  NiStandardMaterialDescriptorGetTextureSlot(d, 12, set, transform);
  EXPECT_EQ(set, 9u) << "no slot 12";

  // With specular on, the gloss map counts.
  auto* specular = new NiSpecularProperty;
  specular->SetSpecular(true);
  props_->SetProperty(specular);
  EXPECT_EQ(Bits(Describe(), 0, 23, 1), 1u);
}

TEST_F(StandardDescriptorTest, FogFunctions) {
  MakeShape(true, 0);
  struct Case {
    bool on;
    uint32_t function;
    uint32_t fog;
  };
  // Functions 0 and 1 are stored as 1 and 2, leaving 0 for no fog; functions 2 and 3 fall back to
  // 0. The last case repeats function 0 with fog off, so the switch alone turns its 1 into 0.
  for (const Case& c : {Case{true, 0, 1}, Case{true, 1, 2}, Case{true, 2, 0}, Case{true, 3, 0},
                        Case{false, 0, 0}}) {
    auto* fog = new NiFogProperty;
    fog->SetFog(c.on);
    fog->SetFogFunction(c.function);
    props_->SetProperty(fog);
    EXPECT_EQ(Bits(Describe(), 0, 10, 2), c.fog) << c.function;
  }
}

TEST_F(StandardDescriptorTest, LightsAndTheEnvironmentMap) {
  MakeShape(true, 1);
  // The count field is four bits wide and could hold 9, so the 8 expected below is a limit on
  // lights and not a cut-off value. Order matters: the directional light is added when the places
  // are already gone.
  for (int i = 0; i < 9; ++i) effects_->AddEffect(new NiPointLight);
  effects_->AddEffect(new NiDirectionalLight);
  NiMaterialDescriptor d = Describe();
  EXPECT_EQ(Bits(d, 1, 4, 4), 8u) << "the ninth light takes no place";
  EXPECT_EQ(Bits(d, 1, 12, 4), 0u) << "the directional light comes after nine";
  EXPECT_EQ(Bits(d, 1, 3, 1), 1u) << "lit per vertex";

  auto* env = new NiTextureEffect;
  env->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
  env->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
  effects_->AddEffect(env);
  EXPECT_EQ(Bits(Describe(), 0, 25, 3), 3u) << "sphere";
  // The effects stay as they were, so both zeros below come from the missing normals.
  MakeShape(false, 1);
  d = Describe();
  EXPECT_EQ(Bits(d, 0, 25, 3), 0u) << "a sphere map needs normals";
  EXPECT_EQ(Bits(d, 1, 4, 4), 0u) << "so do lights";

  // Textures that replace the colour are not lit.
  texturing_->SetApplyMode(TP::APPLY_REPLACE);
  // Normals are back, which leaves the apply mode as the reason the light fields are zero.
  MakeShape(true, 1);
  d = Describe();
  EXPECT_EQ(Bits(d, 0, 9, 1), 0u);
  EXPECT_EQ(Bits(d, 1, 4, 4), 0u);
}

}  // namespace

namespace {

TEST_F(StandardDescriptorTest, VertexInputsAndTheShaderDeclaration) {
  MakeShape(true, 2, true);
  NiShaderElementList list;
  ASSERT_TRUE(material_->GetVertexInputSemantics(shape_, 99, list));
  struct Want {
    uint32_t kind, type;
    const char* semantic;
    uint32_t usage;
  };
  // Binormals and tangents come last, binormal first.
  const Want want[] = {{0, 2, "POSITION", 0}, {3, 2, "NORMAL", 0},    {5, 1, "TEXCOORD", 0},
                       {6, 1, "TEXCOORD", 1}, {14, 2, "BINORMAL", 0}, {13, 2, "TANGENT", 0}};
  // One more than the wanted elements, for the end marker checked after the loop.
  ASSERT_EQ(list.size(), std::size(want) + 1);
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(list[i].m_uiStream, 0u);
    EXPECT_EQ(list[i].m_uiKind, want[i].kind) << i;
    EXPECT_EQ(list[i].m_uiType, want[i].type) << i;
    EXPECT_STREQ(list[i].m_kSemantic, want[i].semantic) << i;
    EXPECT_EQ(list[i].m_uiUsageIndex, want[i].usage) << i;
  }
  EXPECT_EQ(list.back().m_uiUsageIndex, NiShaderElement::kEndOfList);

  // A skinned, normal-mapped descriptor with two sets: position, weights,
  // indices, normal, the sets, binormal then tangent.
  class DeclShader : public NiShader, public NiGeneratedProgramShader {
   public:
    uint32_t AddPass() override { return kNoPass; }
    bool SetAlphaOverride(uint32_t, bool, bool, uint32_t, bool, uint32_t) override { return true; }
    void SetShaderDeclaration(NiShaderDeclaration* d) override { decl = d; }
    NiPointer<NiShaderDeclaration> decl;
  };
  NiPointer<DeclShader> shader = new DeclShader;
  NiMaterialDescriptor d;
  // Gives 1 + 8 + 8192 = 0x2009: skinning in the low bits, normals with binormals and tangents in
  // bits 2 and 3, two sets in bits 12 to 14.
  d.m_aulWords[0] = 1u | (2u << 2) | (2u << 12);
  EXPECT_TRUE(material_->InitializeShader(shader, d, nullptr, 0)) << "without a renderer too";
  EXPECT_EQ(shader->decl, nullptr);
  {
    // The renderer lives for this one call; the shader's reference keeps the declaration for the
    // checks that follow.
    NiHeadlessRenderer renderer;
    EXPECT_TRUE(material_->InitializeShader(shader, d, nullptr, 0));
  }
  ASSERT_NE(shader->decl, nullptr);
  ASSERT_EQ(shader->decl->GetStreamCount(), 1u);
  EXPECT_EQ(shader->decl->GetMaxElementsPerStream(), 15u);
  const uint32_t kinds[] = {0, 1, 2, 3, 5, 6, 14, 13};
  // The weights are asked for as four floats; the declaration keeps three.
  const uint32_t types[] = {2, 2, 5, 2, 1, 1, 2, 2};
  ASSERT_EQ(shader->decl->GetElementsInUse(0), std::size(kinds));
  for (uint32_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(shader->decl->GetElement(0, i).m_uiKind, kinds[i]) << i;
    EXPECT_EQ(shader->decl->GetElement(0, i).m_uiType, types[i]) << i;
  }
}

}  // namespace

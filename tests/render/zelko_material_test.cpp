// The game material: technique names from the bits, the fallback to simpler
// techniques and to the default shader, one factory question per bit
// pattern, the descriptor's bits, the library and the depth pass.
#include "render/zelko_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_d3d_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "render/technique_bits.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

// Checks the way from a geometry's state to its shader: properties fill a descriptor, the
// descriptor becomes technique bits, the bits spell a name, and the material asks the shader
// factory for that name and caches the answer by bits. The name and kind tables need no engine.
// The fixture puts in a factory with a single library that logs each question, so tests can read
// back which names were tried and in what order. Descriptor tests come last and work on bare
// fields or on a small textured shape.
struct NameCase {
  const char* name;
  uint32_t bits;
  const char* technique;
};
class TechniqueNameTest : public ::testing::TestWithParam<NameCase> {};
TEST_P(TechniqueNameTest, TheBitsSpellTheName) {
  char out[technique::kMaxTechniqueName];
  // The caller supplies the buffer, and kMaxTechniqueName is the size it has to have.
  BuildTechniqueName(GetParam().bits, out);
  EXPECT_STREQ(out, GetParam().technique);
}
// 0x3001 is 0x2000 for S, 0x1000 for N and 0x1 for the first P, each letter in its fixed place and
// x where a bit is clear. Some bits replace the letters with a whole word: depth keeps only the
// skin prefix, and 0x00800000 reads as _vert_norm alone but as _norm_map together with N. 0x110
// sets both the S and the W of one slot, and W is written.
INSTANTIATE_TEST_SUITE_P(
    Table, TechniqueNameTest,
    ::testing::Values(NameCase{"SpecularNormalPoint", 0x00003001u, "_xxxxSN_Pxxx_xxxx"},
                      NameCase{"SkinAlone", 0x80000000u, "_skin_xxxxxx_xxxx_xxxx"},
                      NameCase{"Depth", 0x40000000u, "_depth"},
                      NameCase{"SkinDepth", 0xC0000000u, "_skin_depth"},
                      NameCase{"NormalOnePerKind", 0x00001011u, "_xxxxxN_Pxxx_Sxxx"},
                      NameCase{"ShadowWinsInItsSlot", 0x00000110u, "_xxxxxx_xxxx_Wxxx"},
                      NameCase{"AllLetters", 0x0005F0FFu, "_ERGLSN_PPPP_SSSS"},
                      NameCase{"BaseMap", 0x00400000u, "_base_map"},
                      NameCase{"VertexNormals", 0x00800000u, "_vert_norm"},
                      NameCase{"NormalMapWord", 0x00801000u, "_norm_map"},
                      NameCase{"WdBeatsSd", 0x00180000u, "_wd_x_xxxx_xxxx"},
                      NameCase{"Pd", 0x00200001u, "_pd_x_Pxxx_xxxx"}),
    CaseName());

// Every named bit is in the table once with its text.
TEST(TechniqueTable, EveryBitHasItsText) {
  EXPECT_STREQ(technique::BitText(technique::kVertexColourNotLit), "E");
  EXPECT_STREQ(technique::BitText(technique::kShadowedSlots[3]), "W");
  EXPECT_STREQ(technique::BitText(technique::kUnshadowedSlots[0]), "S");
  // A bit with no entry in the table answers null, so the result has to be tested before it is
  // used as text.
  EXPECT_EQ(technique::BitText(0x20000u), nullptr);
  // Compares each pair once; two entries for one bit would make its text depend on the order of
  // the table.
  for (size_t i = 0; i < std::size(technique::kBitTexts); ++i)
    for (size_t j = i + 1; j < std::size(technique::kBitTexts); ++j)
      EXPECT_NE(technique::kBitTexts[i].bit, technique::kBitTexts[j].bit) << i << " " << j;
}

struct KindCase {
  const char* name;
  const char* material;
  QmZelkoMaterial::Kind kind;
};
class MaterialKindTest : public ::testing::TestWithParam<KindCase> {};
TEST_P(MaterialKindTest, TheNameDecidesTheKind) {
  EXPECT_EQ(QmZelkoMaterial::KindOfName(GetParam().material), GetParam().kind);
}
// ZelkoDef has to match as a whole, while Qm is a prefix that needs more behind it: "QmX" is still
// plain and "QmWater" is of the family.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialKindTest,
    ::testing::Values(KindCase{"ZelkoDef", "ZelkoDef", QmZelkoMaterial::kZelkoDef},
                      KindCase{"QmFamily", "QmWater", QmZelkoMaterial::kQm},
                      KindCase{"TwoLettersQm", "Qm", QmZelkoMaterial::kPlain},
                      KindCase{"ThreeLetters", "QmX", QmZelkoMaterial::kPlain},
                      KindCase{"LongerZelkoDef", "ZelkoDefX", QmZelkoMaterial::kPlain},
                      KindCase{"Other", "Stone", QmZelkoMaterial::kPlain}),
    CaseName());

class NamedShader : public NiD3DShaderInterface {
 public:
  explicit NamedShader(const char* name) { SetName(NiFixedString(name)); }
  // Usable without a renderer.
  bool IsInitialized() override { return true; }
  // Answers the value with its name's length added, so the test sees which
  // shader was asked.
  uint32_t Query(uint32_t value) override {
    asked = value;
    return value + uint32_t(GetName().GetLength());
  }
  // The last value put to Query. It starts at zero, so the tests ask with other values to tell an
  // asked shader from an untouched one.
  uint32_t asked = 0;
};

// Serves the shaders of the names it holds; counts the questions.
class Shelf : public NiShaderLibrary {
 public:
  Shelf() : NiShaderLibrary("Shelf") {}
  NiShader* GetShader(NiRenderer*, const char* name, uint32_t) override {
    // Logged before the search, so names that are not found are counted too; the fallback tests
    // depend on seeing the misses.
    asked.push_back(name);
    for (auto& s : shaders)
      if (s->GetName().Equals(name)) return s;
    // Null is what sends the material on to its next simpler name.
    return nullptr;
  }
  NiShader* Add(const char* name) {
    // The vector owns the shader; the plain pointer handed back is good for as long as the shelf
    // lives.
    shaders.push_back(new NamedShader(name));
    return shaders.back();
  }
  std::vector<NiPointer<NamedShader>> shaders;
  std::vector<std::string> asked;
};

class ZelkoMaterialTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The renderer's factory of the test engine steps aside for the test's.
    NiD3DShaderFactory::Destroy();
    // Made only after the engine's own factory is gone, so that the material's questions reach
    // this one and its shelf.
    factory_ = new NiShaderFactory;
    shelf_ = new Shelf;
    factory_->InsertLibrary(shelf_);
  }
  void TearDown() override {
    // Comes first, while the factory and the shelf that supplied the shaders are still held by the
    // fixture.
    ResetZelkoMaterialState();
    shelf_ = nullptr;
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
  NiPointer<Shelf> shelf_;
};

TEST_F(ZelkoMaterialTest, AMissingTechniqueFallsBackBitByBit) {
  NiShader* wanted = shelf_->Add("ZelkoDef_xxxxxN_Pxxx_xxxx");
  NiMaterialPtr m = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  auto* material = static_cast<QmZelkoMaterial*>(m.Get());
  // 0x11001 is R (0x10000), N (0x1000) and the first P (0x1). The full name is missing, R is
  // dropped first, and 0x1001 spells the name on the shelf.
  EXPECT_EQ(material->GetShaderForBits(0x11001u), wanted);
  ASSERT_GE(shelf_->asked.size(), 2u);
  EXPECT_EQ(shelf_->asked[0], "ZelkoDef_xRxxxN_Pxxx_xxxx");
  EXPECT_EQ(shelf_->asked[1], "ZelkoDef_xxxxxN_Pxxx_xxxx");
}

TEST_F(ZelkoMaterialTest, NothingFoundEndsWithTheDefaultShaderOfTheSkinning) {
  NiShader* plain = shelf_->Add("ZelkoDef");
  NiShader* skin = shelf_->Add("ZelkoDef_skin");
  NiMaterialPtr m = CreateZelkoMaterial(NiFixedString("QmRock"));
  auto* material = static_cast<QmZelkoMaterial*>(m.Get());
  // A Qm material ends at the ZelkoDef shader as well; the last resort is not built from the
  // material's own name.
  EXPECT_EQ(material->GetShaderForBits(0x2001u), plain);
  // Emptied so that the count below covers the skinned lookup alone.
  shelf_->asked.clear();
  EXPECT_EQ(material->GetShaderForBits(0x80002001u), skin);
  // The skin bit is never dropped on the way down: the whole technique, one
  // name per droppable bit, then the default.
  ASSERT_EQ(shelf_->asked.size(), 19u);
  // The 19 questions are the full name, 17 for the droppable bits and the default. Only 0x2000 and
  // 0x1 are set besides the skin bit, so clear bits cost a question too and names repeat. The loop
  // leaves out the last entry, which is the default.
  for (size_t i = 0; i + 1 < shelf_->asked.size(); ++i)
    EXPECT_EQ(shelf_->asked[i].rfind("QmRock_skin_", 0), 0u) << shelf_->asked[i];
  EXPECT_EQ(shelf_->asked.back(), "ZelkoDef_skin");
  // Index 17 is the last name before the default, with each letter dropped and the skin prefix
  // kept.
  EXPECT_EQ(shelf_->asked[17], "QmRock_skin_xxxxxx_xxxx_xxxx");
}

TEST_F(ZelkoMaterialTest, ABitPatternIsResolvedOnceEvenWhenNothingIsFound) {
  NiMaterialPtr m = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  auto* material = static_cast<QmZelkoMaterial*>(m.Get());
  // The shelf is empty, so even the default is missing and the answer is null.
  EXPECT_EQ(material->GetShaderForBits(0x2000u), nullptr);
  const size_t asked = shelf_->asked.size();
  EXPECT_GT(asked, 0u);
  EXPECT_EQ(material->GetShaderForBits(0x2000u), nullptr);
  // An unchanged log shows that the null came from the cache; without caching misses, each draw
  // would go through the whole fallback again.
  EXPECT_EQ(shelf_->asked.size(), asked);
  EXPECT_EQ(material->GetCachedTechniqueCount(), 1u);
  // Unloading forgets the answers.
  material->UnloadShaders();
  EXPECT_FALSE(material->HasCaches());
  // The same bits are asked of the factory again, so a shader added after an unload can be found.
  material->GetShaderForBits(0x2000u);
  EXPECT_GT(shelf_->asked.size(), asked);
}

TEST_F(ZelkoMaterialTest, APlainMaterialUsesItsOwnShaderElseZelkoDef) {
  NiShader* stone = shelf_->Add("Stone");
  NiShader* fallback = shelf_->Add("ZelkoDef");
  NiMaterialPtr own = CreateZelkoMaterial(NiFixedString("Stone"));
  EXPECT_EQ(own->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 0), stone);
  // "Qm" is too short for the family and counts as plain; no shader bears its name, so it gets the
  // one called ZelkoDef.
  NiMaterialPtr other = CreateZelkoMaterial(NiFixedString("Qm"));
  EXPECT_EQ(other->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 0), fallback);
  // A shader is current when it is the one the material would choose now.
  EXPECT_TRUE(own->IsShaderCurrent(stone, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST_F(ZelkoMaterialTest, WithoutPropertiesTheBitsAreTheSkinningAlone) {
  NiShader* plain = shelf_->Add("ZelkoDef_xxxxxx_xxxx_xxxx");
  NiMaterialPtr m = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  EXPECT_EQ(m->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 0), plain);
  // A null shader is not current here, because the lookup has a shader to offer.
  EXPECT_FALSE(m->IsShaderCurrent(nullptr, nullptr, nullptr, nullptr, nullptr, 0));
}

// The query reaches the plain technique's shader, the skinned one for a
// skinned geometry, whatever the geometry's properties would choose.
TEST_F(ZelkoMaterialTest, TheQueryGoesToThePlainTechniqueOrThePlainShader) {
  NamedShader* plain = static_cast<NamedShader*>(shelf_->Add("ZelkoDef_xxxxxx_xxxx_xxxx"));
  NamedShader* skinned = static_cast<NamedShader*>(shelf_->Add("ZelkoDef_skin_xxxxxx_xxxx_xxxx"));
  NamedShader* stone = static_cast<NamedShader*>(shelf_->Add("Stone"));
  NiMaterialPtr zelkoHeld = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  auto* zelko = static_cast<QmZelkoMaterial*>(zelkoHeld.Get());
  // The name has 25 characters, 8 for ZelkoDef and 17 for the empty technique, so 7 comes back as
  // 32; the skinned name below is 5 longer.
  EXPECT_EQ(zelko->QueryCurrentShader(nullptr, nullptr, nullptr, nullptr, 0, 7u), 7u + 25u);
  EXPECT_EQ(plain->asked, 7u);
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  EXPECT_EQ(zelko->QueryCurrentShader(nullptr, skin, nullptr, nullptr, 0, 9u), 9u + 30u);
  EXPECT_EQ(skinned->asked, 9u);
  NiMaterialPtr ownHeld = CreateZelkoMaterial(NiFixedString("Stone"));
  auto* own = static_cast<QmZelkoMaterial*>(ownHeld.Get());
  // The skin instance makes no difference to a plain material: it asks Stone, whose name adds 5.
  EXPECT_EQ(own->QueryCurrentShader(nullptr, skin, nullptr, nullptr, 0, 3u), 3u + 5u);
  EXPECT_EQ(stone->asked, 3u);
  // Nothing to ask: no answer.
  NiMaterialPtr noneHeld = CreateZelkoMaterial(NiFixedString("QmNothing"));
  auto* none = static_cast<QmZelkoMaterial*>(noneHeld.Get());
  // The shelf holds neither a QmNothing technique nor a shader called just ZelkoDef, so the
  // fallback runs out. The answer is 0 and not the 3 that was passed in.
  EXPECT_EQ(none->QueryCurrentShader(nullptr, nullptr, nullptr, nullptr, 0, 3u), 0u);
}

TEST_F(ZelkoMaterialTest, AnExistingMaterialOfTheNameIsReturned) {
  // Held for the whole test, so the name stays taken when the second call looks for it.
  NiMaterialPtr first = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  EXPECT_EQ(CreateZelkoMaterial(NiFixedString("ZelkoDef")), first.Get());
}

TEST_F(ZelkoMaterialTest, TheLibraryKeepsItsMaterialsByName) {
  CreateZelkoMaterialLibrary();
  QmZelkoMaterialLibrary* library = GetZelkoMaterialLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(NiMaterialLibrary::FindByName(NiFixedString("QmZelkoMaterialLibrary")), library);
  EXPECT_EQ(library->CreateMaterial(nullptr), nullptr);
  EXPECT_EQ(library->CreateMaterial(""), nullptr);
  // The test takes no reference of its own; the library keeps the material, which is why asking
  // again gives the same pointer.
  NiMaterial* a = library->CreateMaterial("ZelkoDef");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(library->CreateMaterial("ZelkoDef"), a);
  EXPECT_EQ(NiMaterial::FindByName(NiFixedString("ZelkoDef")), a);
  EXPECT_EQ(a->GetClassRecord(), &QmZelkoMaterial::ms_RTTI);
  DestroyZelkoMaterialLibrary();
  EXPECT_EQ(GetZelkoMaterialLibrary(), nullptr);
  // With the library gone nothing holds the material and its name is free again, so the pointer a
  // is dead from here on.
  EXPECT_EQ(NiMaterial::FindByName(NiFixedString("ZelkoDef")), nullptr);
}

TEST_F(ZelkoMaterialTest, FlushingEmptiesEveryGameMaterialsCache) {
  NiMaterialPtr m = CreateZelkoMaterial(NiFixedString("ZelkoDef"));
  auto* material = static_cast<QmZelkoMaterial*>(m.Get());
  // Nothing is on the shelf, but the null answer for pattern 0 is stored as well, and that is
  // enough to give the material a cache to flush.
  material->GetShaderForBits(0u);
  ASSERT_TRUE(material->HasCaches());
  FlushZelkoMaterials();
  EXPECT_FALSE(material->HasCaches());
}

// A list of no objects still passes through the depth pass and leaves the
// flag clear; the processor draws what it gets and hands nothing on.
TEST_F(ZelkoMaterialTest, TheSwapProcessorLeavesTheDepthFlagClear) {
  NiPointer<QmZelkoMaterialSwapProcessor> swap = new QmZelkoMaterialSwapProcessor(nullptr);
  NiVisibleArray input(4, 4), output(4, 4);
  swap->PreProcessList(&input, output, nullptr);
  EXPECT_FALSE(IsDepthPass());
  EXPECT_EQ(output.GetCount(), 0u);
}

// --- descriptor bits ---

QmMaterialDescriptor Lit(std::initializer_list<QmMaterialDescriptor::Light> lights) {
  // The arguments of SetField are the first bit, the width in bits and the value. The light tests
  // start from these two fields and change the one at bit 6 where vertex colours matter.
  QmMaterialDescriptor d;
  d.SetField(2, 2, 1);
  d.SetField(6, 2, 2);
  // Lights go in as listed, and this order decides which slot each one gets.
  for (const auto& l : lights) d.AddLight(l.kind, l.shadow);
  return d;
}

TEST(DescriptorBits, VertexColoursThatAreNotLitGiveEAndNoLights) {
  QmMaterialDescriptor d = Lit({{1, false}});
  // Replaces the 2 that Lit stored in the same two bits; a field that was merged and not
  // overwritten would read 3.
  d.SetField(6, 2, 1);
  EXPECT_EQ(DescriptorToTechniqueBits(d, true), technique::kVertexColourNotLit);
}

TEST(DescriptorBits, LightsFillTheirSlotsInOrderAndFurtherOnesAreIgnored) {
  QmMaterialDescriptor d =
      Lit({{1, false}, {2, true}, {2, false}, {1, false}, {1, false}, {1, false}, {1, false}});
  // Slots are counted per kind. The five lights of kind 1 fill four slots, 0xF, and the fifth is
  // dropped. Of kind 2 the first is shadowed and takes 0x100, and the second is not and takes
  // 0x20.
  EXPECT_EQ(DescriptorToTechniqueBits(d, false), 0xFu | 0x100u | 0x20u);
}

TEST(DescriptorBits, OnlyTheZelkoDefKindReadsTheMaps) {
  QmMaterialDescriptor d = Lit({});
  d.SetField(17, 1, 1);
  d.SetField(4, 1, 1);
  d.SetField(23, 1, 1);
  d.SetField(24, 1, 1);
  // 5 needs all three bits of this field, yet it yields just one technique bit: what counts is
  // that it is not empty.
  d.SetField(25, 3, 5);
  d.SetField(0, 2, 1);
  EXPECT_EQ(DescriptorToTechniqueBits(d, true),
            0x80000000u | 0x1000u | 0x2000u | 0x4000u | 0x8000u | 0x10000u);
  // The same descriptor read for another kind keeps only the skin bit, which comes from the field
  // at bit 0.
  EXPECT_EQ(DescriptorToTechniqueBits(d, false), 0x80000000u);
}

TEST_F(ZelkoMaterialTest, NoPropertiesFillNothing) {
  QmMaterialDescriptor d;
  EXPECT_FALSE(FillMaterialDescriptor(nullptr, true, nullptr, nullptr, d));
  NiPointer<NiPropertyState> props = new NiPropertyState;
  // An empty property state is enough for success; only a missing one is refused, and the geometry
  // may be null.
  EXPECT_TRUE(FillMaterialDescriptor(nullptr, true, props, nullptr, d));
  EXPECT_EQ(d.Field(0, 2), 1u);
  // Without normals there are no lights.
  EXPECT_EQ(d.kindOneLights + d.kindTwoLights, 0u);
}

}  // namespace

namespace {
// A shape with `sets` texture-coordinate sets and a base map on set 1, a
// dark map on set 5 and a decal on set 0, its texturing property in a
// property state.
struct TexturedShape {
  NiPointer<NiTriShape> shape;
  NiPointer<NiPropertyState> props = new NiPropertyState;
  explicit TexturedShape(uint16_t sets) {
    auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
    // One coordinate per vertex and set, so three sets take nine. Nothing here frees the two
    // arrays once Replace has handed them to the data.
    auto* t = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 3 * sets));
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, v, nullptr, nullptr, t, sets, 0);
    shape = new NiTriShape(data);
    NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1);
    NiTexture* texture = NiSourceTexture::Create(pixels);
    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    // All maps share one texture and differ only in the set index, the one thing these tests look
    // at.
    texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 1));
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, new NiTexturingProperty::Map(texture, 5));
    texturing->SetDecalMap(0, new NiTexturingProperty::Map(texture, 0));
    props->SetProperty(texturing);
  }
};
}  // namespace

// Each used map carries its texture-coordinate set, no higher than the
// geometry's last set.
TEST_F(ZelkoMaterialTest, EachUsedMapKeepsItsTextureSetWithinTheGeometrysSets) {
  // Three sets make 0 to 2 the valid indices: the base map's 1 and the decal's 0 stay, and the
  // dark map's 5 comes down to 2.
  TexturedShape three(3);
  QmMaterialDescriptor d;
  ASSERT_TRUE(FillMaterialDescriptor(three.shape, false, three.props, nullptr, d));
  EXPECT_EQ(d.Field(16, 1), 1u);
  EXPECT_EQ(d.Field(18, 1), 1u);
  EXPECT_EQ(d.mapSets[NiTexturingProperty::BASE_INDEX], 1);
  EXPECT_EQ(d.mapSets[NiTexturingProperty::DARK_INDEX], 2) << "set 5 of 3 is the last";
  EXPECT_EQ(d.Field(21, 2), 1u);
  EXPECT_EQ(d.decalSets[0], 0);
  // An unused map reads 0, the same as a map on set 0, so the set means something only together
  // with the map's own field.
  EXPECT_EQ(d.mapSets[NiTexturingProperty::GLOW_INDEX], 0) << "unused";

  TexturedShape one(1);
  // The descriptor is used again on purpose of the smaller shape: its dark set was 2 and has to be
  // overwritten. With one set the last index is 0, so both maps end there.
  ASSERT_TRUE(FillMaterialDescriptor(one.shape, false, one.props, nullptr, d));
  EXPECT_EQ(d.mapSets[NiTexturingProperty::BASE_INDEX], 0);
  EXPECT_EQ(d.mapSets[NiTexturingProperty::DARK_INDEX], 0);
}

// The shadow-write materials: what the shadow manager makes of them, the
// descriptors they take from a caster, their one pass, and the programs
// they write for each light kind, caster kind and technique.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_shadow_write_library.h"
#include "engine/material/ni_shadow_write_material.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::CompileErrors;
using material_test::ProfileCache;
using TP = NiTexturingProperty;
using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;

// Shifts the field down and masks it to its width. With 0x11000 in word 0, shift 12 and width 3
// give 1, and shift 16 and width 1 give 1 as well. The width must stay below 32, since shifting a
// 32-bit one by 32 is undefined.
uint32_t Bits(const NiMaterialDescriptor& d, int word, int shift, int width) {
  return (d.m_aulWords[word] >> shift) & ((1u << width) - 1u);
}

// The caster kinds the tests draw.
enum Caster { RIGID, SKINNED, SKINNED_NO_INDICES, ALPHA_TESTED };
// Indexed by Caster, so the order must follow the enum. The strings become parts of test names,
// which googletest limits to letters, digits and underscores.
const char* const kCasterNames[] = {"rigid", "skinned", "skinnedNoIndices", "alphaTested"};

// Holds one caster as three parts, shape, skin and property state, which Describe hands to a
// material. Call Writer before anything that reads vertex_ or pixel_, since it creates those
// caches, and MakeCaster before Describe.
class ShadowWriteMaterialTest : public material_test::MaterialTest {
 protected:
  // The material library comes up before the shadow manager and goes down after it.
  void SetUp() override {
    MaterialTest::SetUp();
    NiMaterialLibraryInit();
    ASSERT_TRUE(NiShadowManager::Initialize());
    shadows_ = NiShadowManager::GetShadowManager();
    props_ = new NiPropertyState;
  }
  // Drops the shape, the state and the caches first, while the systems they were made under are
  // still running, and then shuts those down in the reverse order of SetUp.
  void TearDown() override {
    shape_ = nullptr;
    props_ = nullptr;
    vertex_ = pixel_ = nullptr;
    NiShadowManager::Shutdown();
    NiMaterialLibraryShutdown();
    MaterialTest::TearDown();
  }
  // Returns null when the manager's material for this kind is not a shadow-write material, which
  // the tests assert on. The two caches are made once per test and installed again on each call,
  // so two kinds used in one test would share their counters and last texts.
  NiShadowWriteMaterial* Writer(uint32_t kind) {
    auto* m = dynamic_cast<NiShadowWriteMaterial*>(shadows_->GetShadowWriteMaterial(kind));
    if (m && !vertex_) {
      vertex_ = new ProfileCache("vs_2_0", {"vs_2_0", "vs_1_1"});
      pixel_ = new ProfileCache("ps_2_0", {"ps_2_0", "ps_1_4"});
    }
    if (m) {
      m->SetProgramCache(vertex_, NiFragmentMaterial::PROGRAM_VERTEX);
      m->SetProgramCache(pixel_, NiFragmentMaterial::PROGRAM_PIXEL);
    }
    return m;
  }
  // The pixels are not filled in here, as the tests depend on a map being present and not on what
  // it shows.
  static NiSourceTexture* Texture() {
    NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 1);
    return NiSourceTexture::Create(pixels);
  }
  // A three-vertex caster with `sets` texture sets, skinned as asked.
  void MakeCaster(Caster kind, uint16_t sets = 1) {
    auto* data = new NiTriShapeData;
    // The arrays come from NiMemAlloc and are handed over to the geometry data, so nothing is
    // freed here. Coordinates are laid out per set: two sets for three vertices need six points,
    // and zero sets pass null.
    data->Replace(3, static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3)), nullptr, nullptr,
                  sets ? static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 3 * sets)) : nullptr,
                  sets, 0);
    auto* triangle = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3));
    triangle[0] = 0, triangle[1] = 1, triangle[2] = 2;
    data->ReplaceTriangles(1, triangle);
    shape_ = new NiTriShape(data);
    // Clears the skin of an earlier caster. The descriptor table builds rigid shapes after skinned
    // ones in one test, and Describe would otherwise pass the old skin along.
    skin_ = nullptr;
    if (kind == SKINNED || kind == SKINNED_NO_INDICES) {
      NiPointer<NiSkinData> skinData = new NiSkinData;
      // Two bones cover the three vertices: bone 0 takes vertices 0 and 2, bone 1 takes vertex 1,
      // each with full weight.
      skinData->SetBoneCount(2);
      skinData->SetBoneWeights(0, {{0, 1.0f}, {2, 1.0f}});
      skinData->SetBoneWeights(1, {{1, 1.0f}});
      NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
      // The last argument decides whether the partitions carry bone indices, which is what later
      // separates transform 1 from transform 2 in the descriptor. The assertion leaves only this
      // helper, not the test that called it.
      ASSERT_TRUE(partitions->MakePartitions(*data, *skinData, 2, 2, kind == SKINNED));
      skin_ = new NiSkinInstance;
      skin_->SetSkinPartition(partitions);
      shape_->SetSkinInstance(skin_);
    }
    if (kind == ALPHA_TESTED) AlphaTest(NiAlphaProperty::TEST_GREATER, true);
  }
  // Writes into the current props_, so replace the state first if an earlier property must not
  // remain. Without a texture, the state keeps its default texturing property.
  void AlphaTest(uint32_t mode, bool textured) {
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(mode);
    props_->SetProperty(alpha);
    if (textured) {
      auto* texturing = new NiTexturingProperty;
      texturing->SetMap(TP::BASE_INDEX, new TP::Map(Texture(), 0));
      props_->SetProperty(texturing);
    }
  }
  // A failure is recorded but does not stop the test, so the caller still gets a descriptor,
  // possibly an unfilled one.
  NiMaterialDescriptor Describe(NiShadowWriteMaterial* m) {
    NiMaterialDescriptor d;
    EXPECT_TRUE(m->GenerateDescriptor(shape_, skin_, props_, nullptr, d));
    return d;
  }
  // The pass's programs' texts for the caster.
  bool Programs(NiShadowWriteMaterial* m, std::string& vertexText, std::string& pixelText) {
    NiRenderPassDescriptor pass;
    uint32_t count = 0;
    // Zero means success, and the 1 is the room in the pass array. A shadow writer needs exactly
    // one pass, so another count is treated as failure too.
    if (m->GenerateShaderDescArray(Describe(m), &pass, 1, count) != 0 || count != 1) return false;
    NiMaterialResourceSet uniforms;
    NiGPUProgram* vertex = m->GenerateVertexProgram(pass.m_kVertexDesc, uniforms);
    // The text is copied straight after generation, since lastText only remembers the latest
    // program. It is copied even when the program is null; the return value reports that.
    vertexText = vertex_->lastText;
    NiGPUProgram* pixel = m->GeneratePixelProgram(pass.m_kPixelDesc, uniforms);
    pixelText = pixel_->lastText;
    return vertex && pixel;
  }

  NiShadowManager* shadows_ = nullptr;
  NiPointer<NiPropertyState> props_;
  NiPointer<NiTriShape> shape_;
  NiPointer<NiSkinInstance> skin_;
  NiPointer<ProfileCache> vertex_, pixel_;
};

TEST_F(ShadowWriteMaterialTest, TheManagerMakesOneOfEachKind) {
  struct Row {
    uint32_t kind;
    const char* name;
    const NiClassRecord* record;
  } const rows[] = {
      {NiShadowTechnique::DIRECTIONAL, "NiDirShadowWriteMat",
       &NiDirectionalShadowWriteMaterial::ms_RTTI},
      {NiShadowTechnique::POINT, "NiPointShadowWriteMat", &NiPointShadowWriteMaterial::ms_RTTI},
      {NiShadowTechnique::SPOT, "NiSpotShadowWriteMat", &NiSpotShadowWriteMaterial::ms_RTTI}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Fetched from the manager directly and not through Writer, because no program is generated
    // here and no caches are needed.
    auto* m = static_cast<NiFragmentMaterial*>(shadows_->GetShadowWriteMaterial(r.kind));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), r.name);
    EXPECT_EQ(m->GetClassRecord(), r.record);
    EXPECT_TRUE(m->GetClassRecord()->IsKindOf(&NiFragmentMaterial::ms_RTTI));
    // The writers use the standard material's descriptor name without deriving from it, so code
    // must not cast one to NiStandardMaterial on the strength of that name.
    EXPECT_FALSE(m->GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI));
    EXPECT_EQ(m->GetVertexProgramVersion(), 2u);
    EXPECT_EQ(m->GetGeometryProgramVersion(), 0u);
    EXPECT_EQ(m->GetPixelProgramVersion(), 3u);
    EXPECT_STREQ(m->GetDescriptorName(), "NiStandardMaterialDescriptor");
    EXPECT_EQ(NiMaterial::FindByName(r.name), m);
    EXPECT_EQ(static_cast<NiShadowWriteMaterial*>(m)->GetLightKind(), r.kind);
    // Its body searches its own library first.
    auto* body = dynamic_cast<NiFragmentMaterialGenerator*>(m->GetBody());
    ASSERT_NE(body, nullptr);
    NiMaterialNodePtr vsm = body->FindFragment("WriteVSMDepthToColor");
    EXPECT_EQ(vsm != nullptr, r.kind != NiShadowTechnique::POINT);
  }
  NiShadowManager::Shutdown();
  EXPECT_EQ(NiMaterial::FindByName("NiDirShadowWriteMat"), nullptr) << "they go with the manager";
  // Started again because TearDown shuts the manager down as well, and because shadows_ still
  // points at the one that has just gone.
  ASSERT_TRUE(NiShadowManager::Initialize());
  shadows_ = NiShadowManager::GetShadowManager();
}

TEST_F(ShadowWriteMaterialTest, DescriptorsRecordSkinningAlphaTestAndTheBaseMap) {
  struct Row {
    const char* name;
    Caster caster;
    uint32_t alphaMode;  // 8: no alpha property
    bool textured;
    // The expected fields. A passed alpha test brings in one texture set even without a base map,
    // so sets can be 1 while baseMap is 0, as in the last row.
    uint32_t transform, alphaTest, baseMap, sets;
  } const rows[] = {
      {"rigid", RIGID, 8, false, 0, 0, 0, 0},
      {"skinnedWithIndices", SKINNED, 8, false, 1, 0, 0, 0},
      {"skinnedWithoutIndices", SKINNED_NO_INDICES, 8, false, 2, 0, 0, 0},
      {"greaterTextured", RIGID, NiAlphaProperty::TEST_GREATER, true, 0, 1, 1, 1},
      {"greaterEqualIsOff", RIGID, NiAlphaProperty::TEST_GREATEREQUAL, true, 0, 0, 0, 0},
      {"lessIsOff", RIGID, NiAlphaProperty::TEST_LESS, true, 0, 0, 0, 0},
      // The state's default texturing property has no base map.
      {"greaterUntextured", RIGID, NiAlphaProperty::TEST_GREATER, false, 0, 1, 0, 1},
  };
  NiShadowWriteMaterial* m = Writer(NiShadowTechnique::SPOT);
  ASSERT_NE(m, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new state for each row; otherwise the alpha property of one row would still be set in the
    // next.
    props_ = new NiPropertyState;
    MakeCaster(r.caster);
    if (r.alphaMode < 8) AlphaTest(r.alphaMode, r.textured);
    const NiMaterialDescriptor d = Describe(m);
    EXPECT_STREQ(d.m_kName, "NiStandardMaterialDescriptor");
    // Word 0 holds the transform in bits 0 and 1, the texture sets in bits 12 to 14 and the base
    // map flag in bit 16; word 3 holds the alpha test in bit 30. For greaterTextured these fields
    // give 0x11000 in word 0 and 0x40000000 in word 3.
    EXPECT_EQ(Bits(d, 0, 0, 2), r.transform);
    EXPECT_EQ(Bits(d, 3, 30, 1), r.alphaTest);
    EXPECT_EQ(Bits(d, 0, 16, 1), r.baseMap);
    EXPECT_EQ(Bits(d, 0, 12, 3), r.sets);
    // Nothing else: no normals, colours, lights or other maps.
    EXPECT_EQ(d.m_aulWords[1], 0u);
    NiRenderPassDescriptor pass;
    // Starts at a wrong value so that the check for 1 proves the call wrote it.
    uint32_t count = 9;
    ASSERT_EQ(m->GenerateShaderDescArray(d, &pass, 1, count), 0u);
    ASSERT_EQ(count, 1u);
    PD p;
    VD v;
    // The pass carries untyped words; copying them into the typed descriptors lets the checks
    // below read fields by name.
    for (int i = 0; i < 4; ++i) {
      p.m_aulDWords[i] = pass.m_kPixelDesc.m_aulWords[i];
      v.m_aulDWords[i] = pass.m_kVertexDesc.m_aulWords[i];
    }
    EXPECT_EQ(v.Get(VD::TRANSFORM), r.transform);
    EXPECT_EQ(p.Get(PD::ALPHATEST), r.alphaTest);
    EXPECT_EQ(p.Get(PD::BASEMAPCOUNT), r.baseMap);
    // Compared with baseMap and not with sets: an alpha test without a base map counts a texture
    // set, yet the vertex program passes no coordinate on.
    EXPECT_EQ(v.Get(VD::OUTPUTUVCOUNT), r.baseMap);
  }
  NiMaterialDescriptor none;
  // Without a property state there is nothing to read the alpha test from, so the call reports
  // failure.
  EXPECT_FALSE(m->GenerateDescriptor(shape_, nullptr, nullptr, nullptr, none));
}

TEST_F(ShadowWriteMaterialTest, OnePassThatForcesBlendingOff) {
  NiShadowWriteMaterial* m = Writer(NiShadowTechnique::DIRECTIONAL);
  ASSERT_NE(m, nullptr);
  MakeCaster(RIGID);
  NiRenderPassDescriptor pass;
  uint32_t count = 0;
  ASSERT_EQ(m->GenerateShaderDescArray(Describe(m), &pass, 1, count), 0u);
  EXPECT_TRUE(pass.m_bUsesRendererState);
  EXPECT_TRUE(pass.m_bAlphaOverride);
  EXPECT_FALSE(pass.m_bAlphaBlend);
  EXPECT_TRUE(pass.m_bResetObjectOffsets);
  EXPECT_EQ(pass.m_uiSrcBlendMode, 6u);
  EXPECT_EQ(pass.m_uiDestBlendMode, 7u);
  EXPECT_STREQ(pass.m_kVertexDesc.m_kName, "NiStandardVertexProgramDescriptor");
  EXPECT_STREQ(pass.m_kPixelDesc.m_kName, "NiStandardPixelProgramDescriptor");
  // A descriptor with another material's name is refused with 8, and the count goes from 5 to 0,
  // so a caller that looks only at the count sees no passes.
  NiMaterialDescriptor blur;
  blur.m_kName = "NiVSMBlurMaterialDescriptor";
  count = 5;
  EXPECT_EQ(m->GenerateShaderDescArray(blur, &pass, 1, count), 8u);
  EXPECT_EQ(count, 0u);
}

// Maps, texture sets and specular leave the descriptor alone as long as the alpha test is off. If
// one of them leaked in, casters with the same depth output would need separate programs.
TEST_F(ShadowWriteMaterialTest, CastersThatDifferInLookShareOneProgram) {
  NiShadowWriteMaterial* m = Writer(NiShadowTechnique::SPOT);
  ASSERT_NE(m, nullptr);
  MakeCaster(RIGID, 2);
  const NiMaterialDescriptor plain = Describe(m);
  auto* texturing = new NiTexturingProperty;
  texturing->SetMap(TP::NORMAL_INDEX, new TP::Map(Texture(), 1));
  texturing->SetMap(TP::BASE_INDEX, new TP::Map(Texture(), 0));
  props_->SetProperty(texturing);
  props_->SetProperty(new NiSpecularProperty);
  const NiMaterialDescriptor dressed = Describe(m);
  // The four words are compared whole, so a stray bit in a field that the other tests do not read
  // is caught too.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plain.m_aulWords[i], dressed.m_aulWords[i]) << i;
}

TEST_F(ShadowWriteMaterialTest, ProgramsAreCachedAndFailuresRemembered) {
  NiShadowWriteMaterial* m = Writer(NiShadowTechnique::SPOT);
  ASSERT_NE(m, nullptr);
  MakeCaster(RIGID);
  NiRenderPassDescriptor pass;
  uint32_t count = 0;
  ASSERT_EQ(m->GenerateShaderDescArray(Describe(m), &pass, 1, count), 0u);
  NiMaterialResourceSet uniforms;
  NiGPUProgram* first = m->GenerateVertexProgram(pass.m_kVertexDesc, uniforms);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vertex_->generated, 1);
  // The test cache does not store what it generates, so the test puts the program in under the
  // name the cache was last asked for.
  vertex_->Keep(vertex_->lastName.c_str(), first, vertex_->lastUniforms);  // as a compile would
  EXPECT_EQ(m->GenerateVertexProgram(pass.m_kVertexDesc, uniforms), first);
  EXPECT_EQ(vertex_->generated, 1) << "the second request is the cache's";
  // A transform kind past the three fails once and is never built again.
  NiMaterialDescriptor bad = pass.m_kVertexDesc;
  // Sets both low bits, turning the rigid 0 into 3, one past the highest known transform of 2.
  bad.m_aulWords[0] |= 3;
  EXPECT_EQ(m->GenerateVertexProgram(bad, uniforms), nullptr);
  EXPECT_EQ(m->GenerateVertexProgram(bad, uniforms), nullptr);
  // Still 1 from the good program: neither request for the bad descriptor got as far as generating
  // a text.
  EXPECT_EQ(vertex_->generated, 1);
  // The pixel program names the active technique; an unknown one fails
  // without being remembered.
  NiMaterialDescriptor unknown = pass.m_kPixelDesc;
  // Puts a number that matches no technique into the bits above 24 of the pixel descriptor's last
  // word. The graph cannot pick a depth writer, so the pixel cache is never asked to generate.
  unknown.m_aulWords[3] |= 9u << 24;
  EXPECT_EQ(m->GeneratePixelProgram(unknown, uniforms), nullptr);
  EXPECT_EQ(pixel_->generated, 0);
}

// One row of the program table. The light is the manager's kind number, which also indexes the
// names in PrintTo: 0 directional, 1 point, 2 spot.
struct ProgramCase {
  uint32_t light;
  Caster caster;
  bool vsm;
};
// Found by googletest through its name when it prints a parameter, and used by CaseName too, so a
// failure message and the test's name agree. Light 2 with a rigid caster and vsm gives
// spot_rigid_vsm.
void PrintTo(const ProgramCase& c, std::ostream* os) {
  static const char* const kLights[] = {"directional", "point", "spot"};
  *os << kLights[c.light] << "_" << kCasterNames[c.caster] << (c.vsm ? "_vsm" : "");
}

class ShadowWritePrograms : public ShadowWriteMaterialTest,
                            public ::testing::WithParamInterface<ProgramCase> {};

// The variance cases check the pixel program alone and return early; the others build both
// programs through Programs and also look for text that only their caster or light should produce.
TEST_P(ShadowWritePrograms, CompileOnBothBackEnds) {
  const ProgramCase& c = GetParam();
  NiShadowWriteMaterial* m = Writer(c.light);
  ASSERT_NE(m, nullptr);
  MakeCaster(c.caster);
  if (c.vsm) {
    // The variance technique in the slot the caster's light would name.
    NiShadowTechnique* vsm = shadows_->GetActiveShadowTechnique("NiVSMShadowTechnique");
    ASSERT_NE(vsm, nullptr);
    NiRenderPassDescriptor pass;
    uint32_t count = 0;
    NiMaterialDescriptor d = Describe(m);
    // The technique's slot goes in from bit 28, so slot 2 adds 0x20000000. Bit 30 is the alpha
    // test flag, which means a slot has to stay below 4 to leave it alone.
    d.m_aulWords[3] |= uint32_t(vsm->GetActiveTechniqueSlot()) << 28;
    ASSERT_EQ(m->GenerateShaderDescArray(d, &pass, 1, count), 0u);
    NiMaterialResourceSet uniforms;
    ASSERT_NE(m->GeneratePixelProgram(pass.m_kPixelDesc, uniforms), nullptr);
    const std::string text = pixel_->lastText;
    const bool point = c.light == NiShadowTechnique::POINT;
    // The point library has no variance writer, so even with that technique active its program
    // must not contain the square.
    EXPECT_EQ(text.find("Depth * Depth") != std::string::npos, !point) << text;
    // An empty string means the text compiled; on failure the errors and the whole program are
    // printed.
    EXPECT_EQ(CompileErrors(text, "ps_2_0"), "") << text;
    return;
  }
  std::string vertexText, pixelText;
  ASSERT_TRUE(Programs(m, vertexText, pixelText));
  EXPECT_EQ(CompileErrors(vertexText, "vs_2_0"), "") << vertexText;
  EXPECT_EQ(CompileErrors(pixelText, "ps_2_0"), "") << pixelText;
  // Bone palettes as long as the skinning fragment's.
  if (c.caster == SKINNED) EXPECT_NE(vertexText.find("[30]"), std::string::npos) << vertexText;
  if (c.caster == SKINNED_NO_INDICES)
    EXPECT_NE(vertexText.find("[4]"), std::string::npos) << vertexText;
  // Checked both ways: the clip must be there for the alpha-tested caster and absent for the other
  // three, which would otherwise pay for a test they do not use.
  EXPECT_EQ(pixelText.find("clip(") != std::string::npos, c.caster == ALPHA_TESTED) << pixelText;
  EXPECT_NE(
      pixelText.find(c.light == NiShadowTechnique::POINT ? "sqrt(Depth)" : "WorldPosProjected.z"),
      std::string::npos)
      << pixelText;
}

// Four plain casters and one variance case for each of the three lights make 15 cases. The
// variance case uses the rigid caster only, since its branch never looks at the vertex program.
std::vector<ProgramCase> AllCases() {
  std::vector<ProgramCase> out;
  for (uint32_t light = 0; light < 3; ++light) {
    for (Caster caster : {RIGID, SKINNED, SKINNED_NO_INDICES, ALPHA_TESTED})
      out.push_back({light, caster, false});
    out.push_back({light, RIGID, true});
  }
  return out;
}

// Names have to be unique within the suite. Light, caster and the _vsm ending together tell the 15
// cases apart.
std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info) {
  std::ostringstream os;
  PrintTo(info.param, &os);
  return os.str();
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowWritePrograms, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace

// The multi-pass shader base: walking its passes, the layout it reads, the
// program queries, and a whole draw through the renderer in the protocol's
// order.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::EngineArray;

// Gives each test a fresh shader without passes on a 64 by 64 renderer. The shader is let go
// before the base class is torn down; some tests drop it or the renderer earlier on purpose.
class D3DShader : public dx9_test::RendererTest {
 protected:
  D3DShader() : RendererTest(64, 64) {}
  void SetUp() override {
    RendererTest::SetUp();
    shader = new NiD3DShader;
  }
  void TearDown() override {
    shader = nullptr;
    RendererTest::TearDown();
  }
  // Passes, each saving FOGENABLE = its number + 1 for itself.
  void AddPasses(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      NiD3DShaderPass* pass = NiD3DShaderPass::CreateNewPass();
      pass->GetOrCreateRenderStateList()->SetRenderState(d3drs::FOGENABLE, i + 1, true);
      shader->AppendPass(pass);
      // AppendPass keeps its own reference, so the one that came from CreateNewPass is given back
      // here. Otherwise the pass would outlive the shader.
      pass->DecRefCount();
    }
  }
  NiTriShape* Triangle() {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr,
                  EngineArray<NiColorF>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}), nullptr, 0, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    return Keep(data);
  }
  // The frame's calls of interest since `from` bytes of it, by name only.
  std::vector<std::string> Calls(size_t from) const {
    std::vector<std::string> out;
    // The offset must be a length taken earlier in this same frame, as substr throws when it lies
    // past the end.
    std::istringstream lines(plat::gpu::record::CurrentFrame(*device).substr(from));
    for (std::string line; std::getline(lines, line);) {
      // A recorded line is the call's name, then a space and its arguments, so cutting at the
      // first space leaves the name.
      const std::string name = line.substr(0, line.find(' '));
      for (const char* keep : {"SetTransform", "SetStreamSource", "SetIndices",
                               "SetVertexDeclaration", "DrawIndexedPrimitive", "DrawPrimitive"})
        if (name == keep) out.push_back(name);
    }
    return out;
  }
  NiD3DShaderPtr shader;
};

TEST_F(D3DShader, ProgramQueriesWithoutPasses) {
  // With no passes, "all have a program" holds trivially and "any has one" does not. One pass
  // without programs then turns "all" false as well.
  EXPECT_TRUE(shader->GetVertexShaderPresentAll());
  EXPECT_FALSE(shader->GetVertexShaderPresentAny());
  EXPECT_TRUE(shader->GetPixelShaderPresentAll());
  EXPECT_FALSE(shader->GetPixelShaderPresentAny());
  AddPasses(1);
  EXPECT_FALSE(shader->GetVertexShaderPresentAll());
  EXPECT_FALSE(shader->GetPixelShaderPresentAny());
}

TEST_F(D3DShader, PassesCountDownAndStopAtTheEnd) {
  AddPasses(3);
  // The result counts the passes still to draw, the current one included: 3, 2, 1, and then 0 once
  // the walk is over.
  EXPECT_EQ(shader->FirstPass(), 3u);
  EXPECT_EQ(shader->GetCurrentPass(), shader->GetPass(0));
  EXPECT_EQ(shader->NextPass(), 2u);
  EXPECT_EQ(shader->NextPass(), 1u);
  EXPECT_EQ(shader->GetCurrentPass(), shader->GetPass(2));
  EXPECT_EQ(shader->NextPass(), 0u);
  EXPECT_EQ(shader->GetCurrentPassIndex(), 3u) << "the index stops at the count";
  shader->ReleasePasses();
  EXPECT_EQ(shader->GetPassCount(), 0u);
  EXPECT_EQ(shader->FirstPass(), 0u);
}

TEST_F(D3DShader, AnUninitialisedShaderRefusesToDraw) {
  NiShader::DrawContext context;
  // 0xFFFFFFFF is the refusal and 0 lets the draw go on. Losing the device brings the refusal back
  // until the reset is handled.
  EXPECT_EQ(shader->PreProcessPipeline(context), 0xFFFFFFFFu);
  ASSERT_TRUE(shader->Initialize());
  EXPECT_EQ(shader->PreProcessPipeline(context), 0u);
  shader->HandleLostDevice();
  EXPECT_EQ(shader->PreProcessPipeline(context), 0xFFFFFFFFu);
  shader->HandleResetDevice();
  EXPECT_EQ(shader->PreProcessPipeline(context), 0u);
}

// Walks the renderer's linked list and compares addresses only, so it may be asked about a shader
// that has already been freed.
bool Listed(const NiDX9Renderer& r, const NiD3DShaderInterface* s) {
  for (auto* node = r.GetShaderListHead(); node; node = node->m_pkNext)
    if (node->m_pkShader == s) return true;
  return false;
}

TEST_F(D3DShader, AShaderFreedBeforeItsRendererLeavesTheList) {
  // The renderer may have listed shaders of its own already, so the counts are taken relative to
  // this one.
  const uint32_t before = renderer->GetShaderListCount();
  ASSERT_TRUE(shader->Initialize());
  EXPECT_EQ(renderer->GetShaderListCount(), before + 1);
  EXPECT_EQ(renderer->GetShaderListHead()->m_pkShader, shader.Get()) << "newest first";
  shader->SetD3DRenderer(renderer);
  EXPECT_EQ(renderer->GetShaderListCount(), before + 1) << "listed once";
  // Kept for its address alone; the shader is freed on the next line and this pointer must not be
  // followed.
  const NiD3DShaderInterface* gone = shader.Get();
  shader = nullptr;
  EXPECT_EQ(renderer->GetShaderListCount(), before);
  EXPECT_FALSE(Listed(*renderer, gone));
}

TEST_F(D3DShader, TheRenderersEndReleasesTheShadersStillListed) {
  ASSERT_TRUE(shader->Initialize());
  NiD3DShaderPtr other = new NiD3DShader;
  // Setting the renderer is enough to be listed, even without Initialize.
  other->SetD3DRenderer(renderer);
  NiD3DShaderPtr early = new NiD3DShader;
  early->SetD3DRenderer(renderer);
  // Freed while the renderer still lives, so the renderer's end must no longer find it in the
  // list.
  early = nullptr;
  // Ends the renderer while two listed shaders live on. Their renderer pointers must be cleared,
  // or they would later reach into a freed renderer.
  renderer = nullptr;
  for (NiD3DShader* s : {shader.Get(), other.Get()}) {
    EXPECT_EQ(s->GetD3DRenderer(), nullptr);
    EXPECT_FALSE(s->IsInitialized()) << "its device objects were let go";
  }
}

TEST_F(D3DShader, SemanticsStopAtFifteen) {
  NiShaderElementList list;
  // Without a declaration the call returns false but still leaves one record, marked as wanting
  // the defaults.
  EXPECT_FALSE(shader->GetVertexInputSemantics(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_uiUsageIndex, NiShaderElement::kWantDefaults);
  struct Case {
    uint32_t entries, records;
  } cases[] = {{1, 1}, {15, 15}, {20, 15}};
  for (const Case& c : cases) {
    NiPointer<NiShaderDeclaration> declaration = new NiShaderDeclaration(c.entries, 1);
    for (uint32_t i = 0; i < c.entries; ++i) declaration->SetEntry(i, i % 8, 1, 0);
    shader->SetShaderDecl(declaration);
    ASSERT_TRUE(shader->GetVertexInputSemantics(list));
    // The extra record is the end marker, so 20 entries give 15 + 1 = 16 records. The list is
    // reused between cases, which shows that it is refilled and not appended to.
    ASSERT_EQ(list.size(), c.records + 1) << c.entries;
    EXPECT_EQ(list.back().m_uiUsageIndex, NiShaderElement::kEndOfList);
  }
}

TEST_F(D3DShader, SetupGeometryDropsStaleAttributeData) {
  NiTriShape* shape = Triangle();
  // Any extra data under this name counts as stale, even a plain string, and SetupGeometry must
  // take it off.
  shape->AddExtraData(NiFixedString("__ZOV_SCMData"), new NiStringExtraData("old"));
  ASSERT_NE(shape->GetExtraData(NiFixedString("__ZOV_SCMData")), nullptr);
  EXPECT_TRUE(shader->SetupGeometry(shape));
  EXPECT_EQ(shape->GetExtraData(NiFixedString("__ZOV_SCMData")), nullptr);
}

TEST_F(D3DShader, SetupGeometryCachesTheExtraDataTheAttributeEntriesName) {
  AddPasses(2);
  // The second argument tells the two maps apart: 0 for the vertex program here and 1 for the
  // pixel program below. The cache is indexed by the same numbers.
  NiPointer<NiD3DShaderConstantMap> vertexMap = new NiD3DShaderConstantMap(nullptr, 0);
  vertexMap->AddAttributeEntry("Tint", 10, 0, 4, 1, nullptr, 0, 0, nullptr, false);
  // The geometry has no extra data of this name, so the entry adds to the capacity but not to the
  // count.
  vertexMap->AddAttributeEntry("Missing", 10, 0, 5, 1, nullptr, 0, 0, nullptr, false);
  NiPointer<NiD3DShaderConstantMap> pixelMap = new NiD3DShaderConstantMap(nullptr, 1);
  pixelMap->AddAttributeEntry("Tint", 10, 0, 2, 1, nullptr, 0, 0, nullptr, false);
  shader->GetPass(0)->SetVertexConstantMap(vertexMap);
  shader->GetPass(1)->SetPixelConstantMap(pixelMap);
  NiTriShape* shape = Triangle();
  NiColorExtraData* tint = new NiColorExtraData(1, 0, 0, 1);
  shape->AddExtraData(NiFixedString("Tint"), tint);
  ASSERT_TRUE(shader->SetupGeometry(shape));
  auto* cache = NiDynamicCast<NiSCMExtraData>(shape->GetExtraData(NiFixedString("__ZOV_SCMData")));
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetCapacity(0), 2u) << "room for every vertex attribute entry";
  EXPECT_EQ(cache->GetCapacity(1), 1u);
  EXPECT_EQ(cache->GetCapacity(2), 0u);
  EXPECT_EQ(cache->GetCount(0), 1u) << "only the extra data the geometry has";
  EXPECT_EQ(cache->GetCount(1), 1u);
  // Entries are handed out in sequence, so reading starts with a rewind. The first argument of
  // each lookup is the register given to AddAttributeEntry, 4 for the vertex map and 2 for the
  // pixel map.
  cache->Rewind();
  EXPECT_EQ(cache->GetNextEntry(4, 0, 0, false), tint);
  EXPECT_EQ(cache->GetNextEntry(2, 0, 1, false), tint);

  // Maps without attribute entries leave no record behind.
  shader->GetPass(0)->SetVertexConstantMap(nullptr);
  shader->GetPass(1)->SetPixelConstantMap(nullptr);
  ASSERT_TRUE(shader->SetupGeometry(shape));
  EXPECT_EQ(shape->GetExtraData(NiFixedString("__ZOV_SCMData")), nullptr);
}

TEST_F(D3DShader, ADrawWalksThePassesInTheProtocolsOrder) {
  ASSERT_TRUE(shader->Initialize());
  AddPasses(2);
  NiTriShape* shape = Triangle();
  shape->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true), 0);
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  // The passes set this state to 1 and 2, so finding 0 after the draw proves that it was restored.
  cache->SetRenderState(d3drs::FOGENABLE, 0);
  // Marks the end of the text recorded so far, so that only calls made by the draw are compared.
  const size_t before = plat::gpu::record::CurrentFrame(*device).size();
  renderer->Do_RenderShape(shape);
  // World once, then per pass: streams and indices, the layout, one draw.
  const std::vector<std::string> expected = {
      "SetTransform",         "SetStreamSource", "SetIndices", "SetVertexDeclaration",
      "DrawIndexedPrimitive", "SetStreamSource", "SetIndices", "DrawIndexedPrimitive"};
  // The second pass sets its streams and indices again, but not the transform or the unchanged
  // vertex declaration.
  EXPECT_EQ(Calls(before), expected);
  EXPECT_EQ(cache->GetRenderState(d3drs::FOGENABLE), 0u) << "each pass gave its state back";
}

// A note kept for later reads as the same text the formatted note would be,
// long words cut where the buffer cuts, and the newest note wins.
TEST(D3DXEffectMessages, ANoteKeptForLaterReadsAsTheFormattedNote) {
  static constexpr char kFormat[] = "Shader %s - Parameter %s on \"%s\"\n";
  const std::string longWord(1500, 'w');
  struct Case {
    const char* first;
    const char* second;
    const char* third;
  };
  const Case cases[] = {{"Skin", "BoneMatrix", "Ped01"},
                        {"", "", ""},
                        {"Skin", longWord.c_str(), "after"},
                        {longWord.c_str(), "x", "y"}};
  for (const Case& c : cases) {
    NiD3DXEffectMessage(kFormat, c.first, c.second, c.third);
    const std::string plain = NiD3DXEffectGetLastMessage();
    // Replaces the first note, so the comparison below cannot succeed on text left over from it.
    NiD3DXEffectMessage("other");
    // The words must stay alive until the note is read; here they belong to the table and to
    // longWord.
    NiD3DXEffectMessageLater(kFormat, c.first, c.second, c.third);
    EXPECT_EQ(NiD3DXEffectGetLastMessage(), plain) << c.first << " " << c.third;
  }
  NiD3DXEffectMessageLater(kFormat, "a", "b", "c");
  // A note still waiting to be formatted must not come back over a newer one.
  NiD3DXEffectMessage("newest %d", 1);
  EXPECT_STREQ(NiD3DXEffectGetLastMessage(), "newest 1");
  NiD3DXEffectSetMessages(false);
  NiD3DXEffectMessageLater(kFormat, "a", "b", "c");
  EXPECT_STREQ(NiD3DXEffectGetLastMessage(), "newest 1") << "notes off keep the last one";
  // The switch is global, so it goes back on for whatever runs after this test.
  NiD3DXEffectSetMessages(true);
}

}  // namespace

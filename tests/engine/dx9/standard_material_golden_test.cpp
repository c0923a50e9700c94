// The standard material against the fixed-function default shader on the
// OpenGL back end, on a shader-model-2 and a shader-model-3 adapter: each
// row is one small scene drawn by both, whose pictures must agree within a
// small tolerance. A row over it fails and keeps both pictures beside the
// test. And the standard material's saved program caches, loaded at the
// next start.
#include <gtest/gtest.h>

#include <array>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::EngineArray;

using plat::gpu::Profile;

std::unique_ptr<plat::gpu::System> LoadGl3() { return plat::gpu::CreateGlSystem(); }
std::unique_ptr<plat::gpu::System> LoadGl2() {
  return plat::gpu::CreateGlSystem(nullptr, Profile::kShaderModel2);
}

struct Scene {
  std::vector<NiPointer<NiNode>> bones;  // a skinned shape's, outliving it
  NiPointer<NiTriShape> shape;
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  float far = 100.0f;  // fog starts at far - (far - near) * depth
};

// A white ambient light, so a lit scene with no other light still shows.
void Ambient(Scene& s) {
  NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
  ambient->SetAmbientColor({1.0f, 1.0f, 1.0f});
  s.effects->AddEffect(ambient);
}

NiPointer<NiSourceTexture> Solid(uint8_t r, uint8_t g, uint8_t b) {
  NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32);
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t* p = pixels->GetPixels() + i * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  }
  return NiSourceTexture::Create(pixels);
}

// A base map whose left half is opaque white and right half transparent
// white, sampled nearest so the cut stays where the texels change.
NiPointer<NiSourceTexture> Halves() {
  NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32);
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t* p = pixels->GetPixels() + i * 4;
    p[0] = p[1] = p[2] = 255, p[3] = (i & 1) ? 0 : 255;
  }
  return NiSourceTexture::Create(pixels);
}

// A wall across the view at x = 5, facing the camera (normals -x).
NiTriShape* Wall(bool colours) {
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  NiColorF* vertexColours = nullptr;
  if (colours) {
    vertexColours = EngineArray<NiColorF>(
        {{0.2f, 0.8f, 0.4f, 1}, {0.2f, 0.8f, 0.4f, 1}, {0.2f, 0.8f, 0.4f, 1}});
  }
  data->Replace(3, EngineArray<NiPoint3>({{5, -20, -20}, {5, 20, -20}, {5, 0, 20}}),
                EngineArray<NiPoint3>({{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}), vertexColours,
                EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0, 1}}), 1, 0);
  data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 0, 2, 1}));
  return new NiTriShape(data);
}

// A point or spot light in front of the wall, far enough back that every
// corner (where the lighting is worked out) faces it, with no ambient part.
void Lamp(Scene& s, NiPointLight* lamp) {
  lamp->SetTranslate({-40, 0, 0});
  lamp->SetAmbientColor({0.0f, 0.0f, 0.0f});
  lamp->SetConstantAttenuation(1.0f);
  lamp->SetLinearAttenuation(0.0f);
  lamp->Update(0.0f);
  s.effects->AddEffect(lamp);
}

// A grey wall that shines: specular on, a white highlight of power 4 over a
// darker diffuse, so the highlight neither vanishes nor saturates.
void Shiny(Scene& s) {
  s.shape = Wall(false);
  auto* material = new NiMaterialProperty;
  material->m_amb = {0.0f, 0.0f, 0.0f};
  material->m_diff = {0.4f, 0.4f, 0.4f};
  material->m_spec = {1.0f, 1.0f, 1.0f};
  material->m_fShine = 4.0f;
  s.properties->SetProperty(material);
  auto* specular = new NiSpecularProperty;
  specular->SetSpecular(true);
  s.properties->SetProperty(specular);
}

// A triangle inside the view skinned to two bones: the left corner follows
// bone 0, the right corner bone 1, the top corner both by half. Bone 1
// moves 1 along +y (to the picture's left) and 1 down, so the picture
// shows the blend.
void TwoBoneSkin(Scene& s) {
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(3, EngineArray<NiPoint3>({{5, 2, -2}, {5, -2, -2}, {5, 0, 2}}),
                EngineArray<NiPoint3>({{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}),
                EngineArray<NiColorF>({{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}}), nullptr, 0, 0);
  data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 0, 2, 1}));
  s.shape = new NiTriShape(data);
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  skinData->SetBoneWeights(0, {{0, 1.0f}, {2, 0.5f}});
  skinData->SetBoneWeights(1, {{1, 1.0f}, {2, 0.5f}});
  NiSkinInstance* skin = new NiSkinInstance(skinData, s.shape);
  for (uint32_t i = 0; i < 2; ++i) {
    NiPointer<NiNode> bone = new NiNode;
    if (i == 1) bone->SetTranslate({0, 1, -1});
    bone->Update(0.0f);
    skin->SetBone(i, bone);
    s.bones.push_back(bone);
  }
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  EXPECT_TRUE(partitions->MakePartitions(*data, *skinData, 2, 2, true));
  skin->SetSkinPartition(partitions);
  s.shape->SetSkinInstance(skin);
  auto* colours = new NiVertexColorProperty;
  colours->SetFlags(1 << 4);  // emissive from the vertex colours, unlit
  s.properties->SetProperty(colours);
}

struct Row {
  const char* name;
  std::function<void(Scene&)> setup;
  // The picture's centre as both paths must draw it; negative: unchecked.
  std::array<int, 3> centre = {-1, -1, -1};
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"BaseMap",
     [](Scene& s) {
       s.shape = Wall(false);
       auto* texturing = new NiTexturingProperty;
       texturing->SetBaseMap(new NiTexturingProperty::Map(Solid(255, 0, 0), 0));
       s.properties->SetProperty(texturing);
       Ambient(s);
     },
     {128, 0, 0}},  // the default material's ambient is half
    {"WhiteAmbient",
     [](Scene& s) {
       s.shape = Wall(false);
       auto* texturing = new NiTexturingProperty;
       texturing->SetBaseMap(new NiTexturingProperty::Map(Solid(255, 255, 255), 0));
       s.properties->SetProperty(texturing);
       auto* material = new NiMaterialProperty;
       material->m_amb = {1.0f, 1.0f, 1.0f};
       s.properties->SetProperty(material);
       Ambient(s);
     },
     {255, 255, 255}},
    {"DirectionalLight",
     [](Scene& s) {
       s.shape = Wall(false);
       auto* texturing = new NiTexturingProperty;
       texturing->SetBaseMap(new NiTexturingProperty::Map(Solid(200, 200, 40), 0));
       s.properties->SetProperty(texturing);
       NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
       s.effects->AddEffect(sun);
     }},
    {"VertexColours",
     [](Scene& s) {
       s.shape = Wall(true);
       auto* colours = new NiVertexColorProperty;
       colours->SetFlags(1 << 4);  // emissive from the vertex colours, unlit
       s.properties->SetProperty(colours);
     }},
    {"PointLight",
     [](Scene& s) {
       s.shape = Wall(false);
       Lamp(s, new NiPointLight);
     },
     {112, 112, 112}},
    {"SpotLight",
     [](Scene& s) {
       s.shape = Wall(false);
       NiPointer<NiSpotLight> lamp = new NiSpotLight;
       lamp->SetSpotAngle(60.0f);
       lamp->SetSpotExponent(1.0f);  // fading from the axis to the cone's edge
       Lamp(s, lamp);
     },
     {86, 86, 86}},
    {"DirectionalSpecular",
     [](Scene& s) {
       Shiny(s);
       NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
       sun->SetDiffuseColor({0.5f, 0.5f, 0.5f});
       sun->SetSpecularColor({1.0f, 0.8f, 0.6f});
       s.effects->AddEffect(sun);
     }},
    {"PointSpecular",
     [](Scene& s) {
       Shiny(s);
       NiPointer<NiPointLight> lamp = new NiPointLight;
       lamp->SetSpecularColor({0.6f, 0.8f, 1.0f});
       Lamp(s, lamp);
     }},
    {"SpotSpecular",
     [](Scene& s) {
       Shiny(s);
       NiPointer<NiSpotLight> lamp = new NiSpotLight;
       lamp->SetSpotAngle(60.0f);
       lamp->SetSpotExponent(2.0f);
       lamp->SetSpecularColor({1.0f, 1.0f, 1.0f});
       Lamp(s, lamp);
     }},
    {"AmbientAndDirectional",
     [](Scene& s) {
       s.shape = Wall(true);
       auto* colours = new NiVertexColorProperty;
       colours->SetFlags(2 << 4 | 1 << 3);  // lit, ambient and diffuse from the vertex colours
       s.properties->SetProperty(colours);
       NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
       ambient->SetAmbientColor({0.25f, 0.25f, 0.25f});
       s.effects->AddEffect(ambient);
       NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
       sun->SetDiffuseColor({0.5f, 0.5f, 1.0f});
       s.effects->AddEffect(sun);
     }},
    {"LinearFog",
     [](Scene& s) {
       s.shape = Wall(true);
       auto* colours = new NiVertexColorProperty;
       colours->SetFlags(1 << 4);
       s.properties->SetProperty(colours);
       auto* fog = new NiFogProperty;
       fog->SetFog(true);
       fog->SetFogFunction(NiFogProperty::FOG_Z_LINEAR);
       fog->m_fDepth = 1.0f;
       s.far = 10.0f;  // the wall at 5 sits inside the fog's ramp
       fog->m_kColor = {1.0f, 0.5f, 0.0f};
       s.properties->SetProperty(fog);
     }},
    {"AlphaTest",
     [](Scene& s) {
       s.shape = Wall(false);
       auto* texturing = new NiTexturingProperty;
       texturing->SetBaseMap(new NiTexturingProperty::Map(Halves(), 0));
       s.properties->SetProperty(texturing);
       auto* alpha = new NiAlphaProperty;
       alpha->SetAlphaTesting(true);
       alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
       alpha->SetTestRef(128);
       s.properties->SetProperty(alpha);
       Ambient(s);
     }},
};

using Picture = plat::gpu::Image;

class GoldenDraw : public dx9_test::Dx9Test {
 protected:
  // The row's scene drawn once on an adapter of that shader model, by the
  // standard material or by the default shader; false when no OpenGL is
  // here. `profile` gets the pixel programs' profile.
  bool Draw(const Row& row, Profile model, bool standard, Picture& picture, bool& generated,
            std::string& profile) {
    NiDX9Renderer::ReleaseDirect3D();
    NiDX9Renderer::SetSystemLoader(model == Profile::kShaderModel2 ? &LoadGl2 : &LoadGl3);
    if (NiDX9Renderer::GetDirect3D() != 0) return false;
    // As the application does: RGBA sources reach the device's formats
    // rather than becoming the error image.
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    NiDX9LibraryInit();
    if (standard) NiMaterialLibraryInit();
    {
      NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
      EXPECT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
      if (renderer) {
        Scene scene;
        row.setup(scene);
        // The material describes the geometry by its own states.
        scene.shape->UpdatePropertiesDown(scene.properties);
        scene.shape->UpdateEffectsDown(scene.effects);
        renderer->SetBackgroundColor(0.0f, 0.0f, 1.0f);
        EXPECT_TRUE(renderer->Do_BeginFrame());
        EXPECT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                          NiRenderer::CLEAR_ALL));
        renderer->Do_SetCameraData({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0},
                                   NiFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, scene.far, false},
                                   NiRect{0.0f, 1.0f, 1.0f, 0.0f});
        renderer->SetStates(scene.properties, scene.effects);
        renderer->Do_RenderShape(scene.shape);
        const bool bound = renderer->GetRenderState()->GetPixelShader() != 0;
        renderer->SetStates(nullptr, nullptr);
        EXPECT_TRUE(renderer->EndUsingRenderTargetGroup());
        EXPECT_TRUE(renderer->Do_EndFrame());
        plat::gpu::Device* device = renderer->GetD3DDevice();
        EXPECT_EQ(device->ReadBack(device->BackBuffer(), &picture), plat::gpu::Result::kOk);
        EXPECT_TRUE(renderer->Do_DisplayFrame());
        // Programs the default material generated for the draw.
        auto* material = dynamic_cast<NiFragmentMaterial*>(renderer->GetDefaultMaterial());
        auto* pixels = material ? dynamic_cast<NiGPUProgramCache*>(
                                      material->GetProgramCache(NiFragmentMaterial::PROGRAM_PIXEL))
                                : nullptr;
        generated = bound && pixels && pixels->GetProgramCount() > 0;
        profile = pixels ? pixels->GetShaderProfile().c_str() : "";
      }
    }
    if (standard) NiMaterialLibraryShutdown();
    NiDX9LibraryShutdown();
    NiImageConverter::CreateDefault();
    return true;
  }
};

class StandardGolden : public GoldenDraw, public ::testing::WithParamInterface<Row> {};

// The largest difference of any channel of any pixel.
int Difference(const Picture& a, const Picture& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return worst;
}

constexpr int kTolerance = 12;

// Some pixel is neither the clear colour nor black: a row whose pictures
// both show nothing proves nothing.
bool ShowsTheScene(const Picture& p) {
  for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    const bool clear = p.rgba[i] == 0 && p.rgba[i + 1] == 0 && p.rgba[i + 2] == 255;
    const bool black = p.rgba[i] == 0 && p.rgba[i + 1] == 0 && p.rgba[i + 2] == 0;
    if (!clear && !black) return true;
  }
  return false;
}

TEST_P(StandardGolden, GeneratedProgramsMatchTheFixedFunctionPicture) {
  const Row& row = GetParam();
  const struct {
    Profile model;
    const char* pixelProfile;
  } kModels[] = {{Profile::kShaderModel2, "ps_2_0"}, {Profile::kShaderModel3, "ps_3_0"}};
  for (const auto& m : kModels) {
    const std::string name = std::string(row.name) + "_" + m.pixelProfile;
    Picture fixed, generated;
    bool usedPrograms = false, fixedPrograms = false;
    std::string profile;
    if (!Draw(row, m.model, false, fixed, fixedPrograms, profile)) GTEST_SKIP() << "no OpenGL here";
    ASSERT_TRUE(Draw(row, m.model, true, generated, usedPrograms, profile));
    EXPECT_FALSE(fixedPrograms) << name;
    EXPECT_TRUE(usedPrograms) << name << ": the standard material drew the scene";
    EXPECT_EQ(profile, m.pixelProfile);
    EXPECT_TRUE(ShowsTheScene(fixed)) << name;
    EXPECT_TRUE(ShowsTheScene(generated)) << name;
    if (row.centre[0] >= 0) {
      const size_t c = (32 * 64 + 32) * 4;
      for (const Picture* p : {&fixed, &generated})
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(int(p->rgba.size() > c + 3 ? p->rgba[c + k] : 0), row.centre[k], kTolerance)
              << name << (p == &fixed ? " fixed" : " generated") << " channel " << k;
    }
    const int difference = Difference(fixed, generated);
    EXPECT_LE(difference, kTolerance) << name;
    if (difference > kTolerance) {
      plat::gpu::WritePng(fixed, name + "_fixed.png");
      plat::gpu::WritePng(generated, name + "_generated.png");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StandardGolden, ::testing::ValuesIn(kRows), CaseName());

// The skinned row: its program reads the bone indices as whole numbers.
const Row kSkinRows[] = {{"TwoBoneSkin", TwoBoneSkin}};
INSTANTIATE_TEST_SUITE_P(Skin, StandardGolden, ::testing::ValuesIn(kSkinRows), CaseName());

// Base, dark and detail maps: three samplers, each on its own texture stage;
// both paths darken by twice the detail map's colour.
const Row kDetailRows[] = {
    {"BaseDarkDetail",
     [](Scene& s) {
       s.shape = Wall(false);
       auto* texturing = new NiTexturingProperty;
       texturing->SetBaseMap(new NiTexturingProperty::Map(Solid(255, 255, 255), 0));
       texturing->SetMap(NiTexturingProperty::DARK_INDEX,
                         new NiTexturingProperty::Map(Solid(255, 128, 255), 0));
       texturing->SetMap(NiTexturingProperty::DETAIL_INDEX,
                         new NiTexturingProperty::Map(Solid(96, 96, 160), 0));
       s.properties->SetProperty(texturing);
       auto* material = new NiMaterialProperty;
       material->m_amb = {1.0f, 1.0f, 1.0f};
       s.properties->SetProperty(material);
       Ambient(s);
     },
     {192, 96, 255}},
};
INSTANTIATE_TEST_SUITE_P(DarkDetail, StandardGolden, ::testing::ValuesIn(kDetailRows), CaseName());

// A spot light's inner cone: the standard material reads its cosine (full
// light inside it), the default shader's device light has none (its inner
// angle is always 0). Every corner of the wall lies inside an inner cone of
// 40 degrees, so the generated picture is the point light's, while the
// fixed-function one stays the spot light's without an inner cone.
using SpotInnerCone = GoldenDraw;

TEST_F(SpotInnerCone, OnlyTheStandardMaterialHonoursIt) {
  auto spot = [](float inner) {
    return Row{"Spot", [inner](Scene& s) {
                 s.shape = Wall(false);
                 NiPointer<NiSpotLight> lamp = new NiSpotLight;
                 lamp->SetSpotAngle(60.0f);
                 lamp->SetInnerSpotAngle(inner);
                 lamp->SetSpotExponent(1.0f);
                 Lamp(s, lamp);
               }};
  };
  const Row point{"Point", [](Scene& s) {
                    s.shape = Wall(false);
                    Lamp(s, new NiPointLight);
                  }};
  Picture fixedInner, fixedPlain, generatedInner, generatedPoint;
  bool programs = false;
  std::string profile;
  if (!Draw(spot(40.0f), Profile::kShaderModel3, false, fixedInner, programs, profile))
    GTEST_SKIP() << "no OpenGL here";
  ASSERT_TRUE(Draw(spot(0.0f), Profile::kShaderModel3, false, fixedPlain, programs, profile));
  ASSERT_TRUE(Draw(spot(40.0f), Profile::kShaderModel3, true, generatedInner, programs, profile));
  ASSERT_TRUE(programs);
  ASSERT_TRUE(Draw(point, Profile::kShaderModel3, true, generatedPoint, programs, profile));
  EXPECT_LE(Difference(fixedInner, fixedPlain), 1);
  EXPECT_LE(Difference(generatedInner, generatedPoint), kTolerance);
  EXPECT_GT(Difference(generatedInner, fixedInner), kTolerance) << "the cones differ";
}

// Programs saved by one start load at the next: asked again, the material
// builds and compiles nothing.
using StandardCaches = dx9_test::Dx9Test;

TEST_F(StandardCaches, SavedCachesLoadAtTheNextStartWithNoProgramGenerated) {
  char root[] = "/tmp/zgame_test_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  plat::SetDataRoot(root);
  NiDX9LibraryInit();
  NiMaterialLibraryInit();
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  struct Restore {
    const char* root;
    NiDX9RendererPtr& renderer;
    ~Restore() {
      renderer = nullptr;
      NiMaterialLibraryShutdown();
      NiDX9LibraryShutdown();
      plat::SetDataRoot("");
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    }
  } restore{root, renderer};
  ASSERT_NE(renderer, nullptr);
  plat::gpu::Device* device = renderer->GetD3DDevice();
  auto compiles = [&] { return plat::gpu::record::CallCount(*device, "CompileProgram"); };
  using VD = NiStandardVertexProgramDescriptor;
  using PD = NiStandardPixelProgramDescriptor;
  VD v;
  PD p;
  v.Set(VD::APPLYMODE, 1);
  v.Set(VD::VERTEXLIGHTSONLY, 1);
  v.Set(VD::OUTPUTUVCOUNT, 1);
  p.Set(PD::APPLYMODE, 1);
  p.Set(PD::PERVERTEXLIGHTING, 1);
  p.Set(PD::BASEMAPCOUNT, 1);
  NiMaterialDescriptor vertex, pixel;
  vertex.m_kName = "NiStandardVertexProgramDescriptor";
  pixel.m_kName = "NiStandardPixelProgramDescriptor";
  for (int i = 0; i < 4; ++i) {
    vertex.m_aulWords[i] = v.m_aulDWords[i];
    pixel.m_aulWords[i] = p.m_aulDWords[i];
  }
  auto make = [&](bool load) {
    NiPointer<NiStandardMaterial> m = new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
    renderer->SetupGPUProgramCaches(m, "Shaders\\Generated", false, false, false, load);
    return m;
  };
  auto cache = [](NiStandardMaterial& m, uint32_t type) {
    return dynamic_cast<NiGPUProgramCache*>(m.GetProgramCache(type));
  };
  {
    NiPointer<NiStandardMaterial> first = make(false);
    NiMaterialResourceSet uniforms;
    ASSERT_NE(first->GenerateVertexProgram(vertex, uniforms), nullptr);
    ASSERT_NE(first->GeneratePixelProgram(pixel, uniforms), nullptr);
    ASSERT_TRUE(cache(*first, NiFragmentMaterial::PROGRAM_VERTEX)->Save());
    ASSERT_TRUE(cache(*first, NiFragmentMaterial::PROGRAM_PIXEL)->Save());
  }
  const uint64_t compiled = compiles();
  ASSERT_GT(compiled, 0u);
  NiPointer<NiStandardMaterial> next = make(true);
  NiMaterialResourceSet uniforms;
  EXPECT_NE(next->GenerateVertexProgram(vertex, uniforms), nullptr);
  EXPECT_NE(next->GeneratePixelProgram(pixel, uniforms), nullptr);
  EXPECT_EQ(compiles(), compiled) << "nothing generated or compiled";
  EXPECT_FALSE(uniforms.empty()) << "the saved uniforms come back with the programs";
  next = nullptr;
}

}  // namespace

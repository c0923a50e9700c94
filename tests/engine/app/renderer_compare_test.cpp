// Scenes drawn by both renderers over OpenGL offscreen (Mesa's software
// rasteriser here) through the standard material's generated programs: the
// two frames agree within the golden tolerance. The engine scene holds a lit,
// a textured, an alpha-tested and a blended box under fog, and a
// box no material can draw, which each renderer's error shader draws in a
// colour of its own and which is left out of the compare. Skips where the
// machine has no OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/ni_draw_scene_utility.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/material/ni_material_library.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_runtime.h"
#include "tests/render/golden_picture.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

// A box of 24 vertices with normals and texture coordinates, half a unit
// across, at `at`.
NiTriShape* NewBox(const NiPoint3& at) {
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
  auto* normals = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
  auto* uvs = static_cast<NiPoint2*>(NiMemAlloc(24 * sizeof(NiPoint2)));
  auto* triangles = static_cast<uint16_t*>(NiMemAlloc(36 * sizeof(uint16_t)));
  for (uint32_t f = 0; f < 6; ++f) {
    const float sign = f & 1 ? -1.0f : 1.0f;
    const uint32_t axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (uint32_t c = 0; c < 4; ++c) {
      float p[3], n[3] = {0, 0, 0};
      p[axis] = 0.25f * sign;
      p[u] = c & 1 ? 0.25f : -0.25f;
      p[v] = c & 2 ? 0.25f : -0.25f;
      n[axis] = sign;
      points[f * 4 + c] = NiPoint3{p[0], p[1], p[2]};
      normals[f * 4 + c] = NiPoint3{n[0], n[1], n[2]};
      uvs[f * 4 + c] = NiPoint2{c & 1 ? 1.0f : 0.0f, c & 2 ? 1.0f : 0.0f};
    }
    // Both windings: whichever way a renderer culls, each face shows once.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t k = 0; k < 6; ++k)
      triangles[f * 6 + k] = uint16_t(f * 4 + quad[(f & 1) ? 5 - k : k]);
  }
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(24, points, normals, nullptr, uvs, 1, 0);
  data->ReplaceTriangles(12, triangles);
  auto* box = new NiTriShape(data);
  box->SetTranslate(at);
  return box;
}

// A 4 x 4 checker of two colours; with `holed` its middle four texels are
// transparent.
NiTexturingProperty* Checker(bool holed) {
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      uint8_t* p = pixels->GetPixels() + (y * 4 + x) * 4;
      const bool light = ((x ^ y) & 1) != 0;
      p[0] = light ? 240 : 40;
      p[1] = light ? 200 : 90;
      p[2] = light ? 60 : 160;
      p[3] = holed && (x == 1 || x == 2) && (y == 1 || y == 2) ? 0 : 255;
    }
  auto* texturing = new NiTexturingProperty;
  auto* map = new NiTexturingProperty::Map;
  map->InitWithTexture(NiSourceTexture::Create(pixels), 0, 3, NiTexturingProperty::FILTER_NEAREST,
                       nullptr);
  texturing->SetBaseMap(map);
  return texturing;
}

// A material whose shaders never come: what it is on draws with the
// renderer's error shader.
class UnusableMaterial : public NiMaterial {
 public:
  UnusableMaterial() : NiMaterial(NiFixedString("RendererCompareUnusable")) {}
  bool IsShaderCurrent(NiShader*, const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                       const NiDynamicEffectState*, uint32_t) override {
    return false;
  }
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t) override {
    return nullptr;
  }
  void UnloadShaders() override {}
};

enum class Kind { kUnlit, kLit, kEngine };

struct Scene {
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiCamera> camera = new NiCamera;
  std::vector<NiPointer<NiNode>> bones;  // the skinned box's, outliving it
  NiPointer<NiTriShape> unusable;        // the box the error shader draws
  NiPointer<NiMaterial> unusableMaterial;
  explicit Scene(Kind kind) {
    auto* material = new NiMaterialProperty;
    material->m_emit = NiColor{0.6f, 0.3f, 0.1f};
    material->m_amb = NiColor{0.2f, 0.2f, 0.2f};
    material->m_diff = NiColor{0.3f, 0.5f, 0.2f};
    root->AddProperty(material);
    if (kind == Kind::kEngine)
      BuildEngineScene();
    else
      for (int i = 0; i < 3; ++i) root->AttachChild(NewBox(NiPoint3{3.0f, 0.6f * float(i - 1), 0}));
    if (kind != Kind::kUnlit) {
      auto* light = new NiDirectionalLight;
      light->SetDiffuseColor(NiLightColor{0.8f, 0.8f, 0.7f});
      light->AttachAffectedNode(root);
      root->AttachChild(light);
    }
    root->UpdateProperties();
    root->UpdateEffects();
    root->Update(0.0f);
    camera->SetViewFrustum(NiFrustum(-0.4f, 0.4f, 0.3f, -0.3f, 1.0f, 100.0f, false));
    camera->Update(0.0f);
  }

  // Two rows of boxes: plain and textured above; alpha-tested, blended and
  // unusable below; all under fog.
  void BuildEngineScene() {
    auto* fog = new NiFogProperty;
    fog->SetFog(true);
    fog->m_fDepth = 0.6f;
    fog->m_kColor = NiColor{0.5f, 0.5f, 0.6f};
    root->AddProperty(fog);
    const float top = 0.4f, bottom = -0.4f;
    root->AttachChild(NewBox({3.0f, top, -0.7f}));
    NiTriShape* textured = NewBox({3.5f, top, 0.0f});
    textured->AddProperty(Checker(false));
    root->AttachChild(textured);
    root->AttachChild(SkinnedBox({3.0f, top, 0.7f}));
    NiTriShape* tested = NewBox({3.0f, bottom, -0.7f});
    tested->AddProperty(Checker(true));
    auto* cut = new NiAlphaProperty;
    cut->SetAlphaTesting(true);
    cut->SetTestMode(NiAlphaProperty::TEST_GREATER);
    cut->SetTestRef(128);
    tested->AddProperty(cut);
    root->AttachChild(tested);
    NiTriShape* blended = NewBox({3.0f, bottom, 0.0f});
    auto* half = new NiMaterialProperty;
    half->m_emit = NiColor{0.1f, 0.4f, 0.8f};
    half->m_diff = NiColor{0.2f, 0.2f, 0.6f};
    half->m_fAlpha = 0.5f;
    blended->AddProperty(half);
    auto* blend = new NiAlphaProperty;
    blend->SetAlphaBlending(true);
    blended->AddProperty(blend);
    root->AttachChild(blended);
    unusable = NewBox({3.0f, bottom, 0.7f});
    unusableMaterial = new UnusableMaterial;
    unusable->ApplyAndSetActiveMaterial(unusableMaterial);
    root->AttachChild(unusable);
  }

  // A box skinned to two bones at its place: its -z half follows bone 0,
  // its +z half bone 1, a tenth higher; the box shows the bent pose.
  NiTriShape* SkinnedBox(const NiPoint3& at) {
    NiTriShape* box = NewBox(at);
    auto* data = static_cast<NiTriShapeData*>(box->GetModelData());
    NiPointer<NiSkinData> skinData = new NiSkinData;
    skinData->SetBoneCount(2);
    std::vector<NiSkinData::BoneVertData> near, far;
    for (uint16_t i = 0; i < 24; ++i)
      (data->GetVertices()[i].z < 0.0f ? near : far).push_back({i, 1.0f});
    skinData->SetBoneWeights(0, near);
    skinData->SetBoneWeights(1, far);
    auto* skin = new NiSkinInstance(skinData, box);
    for (uint32_t i = 0; i < 2; ++i) {
      NiPointer<NiNode> bone = new NiNode;
      bone->SetTranslate(i == 1 ? at + NiPoint3{0, 0.1f, 0} : at);
      bone->Update(0.0f);
      skin->SetBone(i, bone);
      bones.push_back(bone);
    }
    NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
    EXPECT_TRUE(partitions->MakePartitions(*data, *skinData, 2, 2, true));
    skin->SetSkinPartition(partitions);
    box->SetSkinInstance(skin);
    return box;
  }
};

// The scene's boxes in order; with `only` just that one.
void Draw(NiRenderer& renderer, const Scene& scene, const NiAVObject* only = nullptr) {
  renderer.Do_BeginFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                       NiRenderer::CLEAR_ALL);
  renderer.SetCameraData(scene.camera);
  NiPointer<NiMaterial> standing = renderer.GetDefaultMaterial();
  for (uint32_t i = 0; i < scene.root->GetChildCount(); ++i)
    if (auto* box = NiDynamicCast<NiTriShape>(scene.root->GetAt(i))) {
      if (only && box != only) continue;
      // Nothing stands in for the unusable box's material.
      const bool unusable = box == scene.unusable;
      if (unusable) renderer.SetDefaultMaterial(scene.unusableMaterial);
      box->RenderImmediate(&renderer);
      if (unusable) renderer.SetDefaultMaterial(standing);
    }
  renderer.EndUsingRenderTargetGroup();
  renderer.Do_EndFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

// Letters as a font draws them: a white atlas opaque only on its glyphs
// (here every other 8-texel square), tinted red by the rectangle's colour
// and blended over the background.
NiScreenTexture* Letters() {
  NiPointer<NiPixelData> pixels = new NiPixelData(64, 64, NiPixelFormat::RGBA32);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      uint8_t* p = pixels->GetPixels() + (y * 64 + x) * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = ((x / 8 + y / 8) & 1) != 0 ? 255 : 0;
    }
  auto* texturing = new NiTexturingProperty;
  auto* map = new NiTexturingProperty::Map;
  map->SetTexture(NiSourceTexture::Create(pixels));
  texturing->SetBaseMap(map);
  texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
  auto* text = new NiScreenTexture(texturing);
  text->AddNewScreenRect(100, 200, 64, 64, 0, 0, NiColorA{1.0f, 0.0f, 0.0f, 1.0f});
  return text;
}

void DrawLetters(NiRenderer& renderer, NiScreenTexture* text) {
  renderer.Do_BeginFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                       NiRenderer::CLEAR_ALL);
  renderer.SetScreenSpaceCameraData(nullptr);
  NiRenderScreenTexture(&renderer, text);
  renderer.EndUsingRenderTargetGroup();
  renderer.Do_EndFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

// Which way the caster's triangles are wound: both ways, or only turned up
// toward the light or down away from it.
enum class Facing { kBoth, kUp, kDown };

// A spot light, or a sun slanting toward +y, over a triangle and the ground
// under it, its map written and read by the standard material: the view from
// above, which `read` reads back.
struct ShadowScene {
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiLight> light;
  NiPointer<NiCamera> camera = new NiCamera;
  explicit ShadowScene(bool sun = false, Facing facing = Facing::kBoth) {
    auto* material = new NiMaterialProperty;
    material->m_diff = NiColor{1, 1, 1};
    material->m_amb = NiColor{0, 0, 0};
    material->m_emit = NiColor{0, 0, 0};
    root->AddProperty(material);
    root->AttachChild(Flat({{-2, -1.5f, 5}, {2, -1.5f, 5}, {0, 2, 5}}, facing));
    root->AttachChild(Flat({{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}}));
    root->AttachChild(Flat({{-8, -8, 0}, {8, 8, 0}, {-8, 8, 0}}));
    NiMatrix3 down;
    // Columns: the direction, up, right.
    down.SetColumns({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    if (sun) {
      // Down and toward +y, 1 in 2: the triangle's shadow falls 2.5 past it.
      const float k = 1.0f / std::sqrt(1.25f);
      NiMatrix3 slant;
      slant.SetColumns({0, 0.5f * k, -k}, {0, k, 0.5f * k}, {1, 0, 0});
      light = new NiDirectionalLight;
      light->SetRotate(slant);
    } else {
      auto* spot = new NiSpotLight;
      spot->SetSpotAngle(30.0f);
      spot->SetRotate(down);
      light = spot;
    }
    light->SetTranslate({0, 0, 10});
    light->Update(0.0f);
    light->AttachAffectedNode(root);
    root->Update(0.0f);
    root->UpdateProperties();
    root->UpdateEffects();
    camera->SetRotate(down);
    camera->SetTranslate({0, 0, 20});
    camera->SetViewFrustum(NiFrustum(-0.4f, 0.4f, 0.3f, -0.3f, 1.0f, 100.0f, false));
    camera->Update(0.0f);
  }
  ~ShadowScene() { light->DetachAllAffectedNodes(); }
  // A triangle facing +z, wound both ways or only the one way.
  static NiTriShape* Flat(const NiPoint3 (&corners)[3], Facing facing = Facing::kBoth) {
    auto* points = static_cast<NiPoint3*>(NiMemAlloc(3 * sizeof(NiPoint3)));
    auto* normals = static_cast<NiPoint3*>(NiMemAlloc(3 * sizeof(NiPoint3)));
    const uint16_t count = facing == Facing::kBoth ? 2 : 1;
    auto* triangles = static_cast<uint16_t*>(NiMemAlloc(3 * count * sizeof(uint16_t)));
    const uint16_t order[6] = {0, 1, 2, 0, 2, 1};
    const float up = facing == Facing::kDown ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i) points[i] = corners[i], normals[i] = NiPoint3{0, 0, up};
    const int first = facing == Facing::kDown ? 3 : 0;
    for (int i = 0; i < 3 * count; ++i) triangles[i] = order[first + i];
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, points, normals, nullptr, nullptr, 0, 0);
    data->ReplaceTriangles(count, triangles);
    return new NiTriShape(data);
  }

  template <typename Read>
  void Draw(NiRenderer& renderer, Read read) {
    NiShadowManager* shadows = NiShadowManager::GetShadowManager();
    ASSERT_NE(shadows, nullptr);
    NiShadowGeneratorPtr generator = new NiShadowGenerator(light);
    generator->SetShadowTechnique(
        shadows->GetActiveShadowTechnique(NiFixedString("NiStandardShadowTechnique")));
    generator->SetSizeHint(256);
    generator->SetBit(NiShadowGenerator::STRICT_SIZE, true);
    // The ground writes the map too: a flat receiver needs a bias.
    if (NiDynamicCast<NiDirectionalLight>(light.Get())) generator->SetDepthBias(0.01f);
    shadows->AddShadowGenerator(generator);
    EXPECT_TRUE(generator->SetActive(true));
    NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
    renderer.Do_BeginFrame();
    renderer.SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
    for (const NiRenderClickPtr& click : shadows->GenerateRenderClicks())
      step->AppendRenderClick(click);
    step->Render();
    renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                         NiRenderer::CLEAR_ALL);
    renderer.SetCameraData(camera);
    for (uint32_t i = 0; i < root->GetChildCount(); ++i)
      if (auto* shape = NiDynamicCast<NiTriShape>(root->GetAt(i)))
        shape->RenderImmediate(&renderer);
    renderer.EndUsingRenderTargetGroup();
    read();
    renderer.SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
    renderer.Do_EndFrame();
    shadows->RemoveShadowGenerator(generator);
    light->SetShadowGenerator(nullptr);
  }
};

class RendererCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NiInit(nullptr);
    NiMaterialLibraryInit();
    NiDX9LibraryInit();
    NiD3D10LibraryInit();
  }
  static void TearDownTestSuite() {
    NiD3D10LibraryShutdown();
    NiDX9LibraryShutdown();
    NiMaterialLibraryShutdown();
    NiShutdown();
  }
};

// The two frames compared but around the unusable box: `alone` holds each
// renderer's frame of it drawn by itself. The error shader shakes every
// draw, so the box's rectangle in both is widened by more than a shake.
void CompareOutside(const plat::gpu::Image& second, const plat::gpu::Image& first,
                    const plat::gpu::Image (&alone)[2]) {
  ASSERT_EQ(second.rgba.size(), first.rgba.size());
  const uint32_t width = first.width, height = first.height;
  uint32_t left = width, right = 0, top = height, bottom = 0;
  for (const plat::gpu::Image& mask : alone) {
    ASSERT_EQ(mask.rgba.size(), first.rgba.size());
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const size_t p = (size_t(y) * width + x) * 4;
        bool covered = false;
        for (size_t c = 0; c < 3; ++c) covered |= mask.rgba[p + c] != mask.rgba[c];
        if (!covered) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  ASSERT_LT(left, right) << "the error shader drew nothing";
  constexpr uint32_t kShake = 30;
  left = left > kShake ? left - kShake : 0, top = top > kShake ? top - kShake : 0;
  right = std::min(width - 1, right + kShake), bottom = std::min(height - 1, bottom + kShake);
  plat::gpu::Image kept = second;
  for (uint32_t y = top; y <= bottom; ++y)
    for (uint32_t x = left; x <= right; ++x) {
      const size_t p = (size_t(y) * width + x) * 4;
      for (size_t c = 0; c < 4; ++c) kept.rgba[p + c] = first.rgba[p + c];
    }
  golden::ComparePictures(kept, first, "the first renderer's frame");
}

// Every scene through the first renderer, then through the second (the
// shadow scene with a shadow manager of each renderer's own): the two
// back ends share the process's GL context, and a first renderer made after
// the second has drawn on it still reads back white.
TEST_F(RendererCompare, BothRenderersDrawTheSamePixels) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build compares no pictures";
#else
  std::string why;
  if (!plat::gpu::CreateGlSystem() || !plat::gpu::rt::LoadGlLibrary("D3D10.dll", &why))
    GTEST_SKIP() << "no OpenGL here " << why;
  const struct {
    const char* name;
    Kind kind;
  } scenes[] = {{"unlit", Kind::kUnlit}, {"lit", Kind::kLit}, {"engine", Kind::kEngine}};
  constexpr int kScenes = 3;
  // Each scene's frame, and the engine scene's unusable box drawn alone.
  plat::gpu::Image first[kScenes + 1], second[kScenes + 1];
  // The shadow scene through each renderer, and again through the first;
  // the sun's through each.
  plat::gpu::Image shadowed[3], sunlit[2];
  // The letters through each.
  plat::gpu::Image lettered[2];
  // Through each, the spot's caster wound only up toward the light, then
  // only down away from it.
  plat::gpu::Image faced[2][2];
  NiImageConverter::SetImageConverter(new NiImageFileConverter);
  {
    NiDX9Renderer::SetSystemLoader(&LoadGl);
    // Before the renderer, which tells it its shader versions.
    ASSERT_TRUE(NiShadowManager::Initialize());
    NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    ASSERT_TRUE(renderer);
    renderer->SetBackgroundColor(NiColorA{0.1f, 0.2f, 0.3f, 1.0f});
    plat::gpu::Device* device = renderer->GetD3DDevice();
    for (int i = 0; i <= kScenes; ++i) {
      const Scene scene(i < kScenes ? scenes[i].kind : Kind::kEngine);
      Draw(*renderer, scene, i < kScenes ? nullptr : scene.unusable.Get());
      ASSERT_EQ(device->ReadBack(device->BackBuffer(), &first[i]), plat::gpu::Result::kOk);
    }
    {
      NiScreenTexturePtr text = Letters();
      DrawLetters(*renderer, text);
      ASSERT_EQ(device->ReadBack(device->BackBuffer(), &lettered[0]), plat::gpu::Result::kOk);
    }
    {
      ShadowScene scene;
      scene.Draw(*renderer, [&] {
        EXPECT_EQ(device->ReadBack(device->BackBuffer(), &shadowed[0]), plat::gpu::Result::kOk);
      });
    }
    // A second shadow scene under the same manager, the first one's shapes
    // gone: the reused map's click draws only the new scene's.
    {
      ShadowScene scene;
      scene.Draw(*renderer, [&] {
        EXPECT_EQ(device->ReadBack(device->BackBuffer(), &shadowed[2]), plat::gpu::Result::kOk);
      });
    }
    {
      ShadowScene scene(true);
      scene.Draw(*renderer, [&] {
        EXPECT_EQ(device->ReadBack(device->BackBuffer(), &sunlit[0]), plat::gpu::Result::kOk);
      });
    }
    for (int f = 0; f < 2; ++f) {
      ShadowScene scene(false, f == 0 ? Facing::kUp : Facing::kDown);
      scene.Draw(*renderer, [&] {
        EXPECT_EQ(device->ReadBack(device->BackBuffer(), &faced[0][f]), plat::gpu::Result::kOk);
      });
    }
    renderer = nullptr;
    NiShadowManager::Shutdown();
    NiDX9Renderer::SetSystemLoader(nullptr);
  }
  {
    plat::gpu::rt::SetLibraryLoader(&plat::gpu::rt::LoadGlLibrary);
    ASSERT_TRUE(NiShadowManager::Initialize());
    NiD3D10RendererPtr renderer;
    ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(1, 640, 480), renderer));
    renderer->SetBackgroundColor(NiColorA{0.1f, 0.2f, 0.3f, 1.0f});
    for (int i = 0; i <= kScenes; ++i) {
      const Scene scene(i < kScenes ? scenes[i].kind : Kind::kEngine);
      Draw(*renderer, scene, i < kScenes ? nullptr : scene.unusable.Get());
      ASSERT_TRUE(renderer->ReadBackBuffer(&second[i]));
    }
    {
      NiScreenTexturePtr text = Letters();
      DrawLetters(*renderer, text);
      ASSERT_TRUE(renderer->ReadBackBuffer(&lettered[1]));
    }
    {
      ShadowScene scene;
      scene.Draw(*renderer, [&] { EXPECT_TRUE(renderer->ReadBackBuffer(&shadowed[1])); });
    }
    {
      ShadowScene scene(true);
      scene.Draw(*renderer, [&] { EXPECT_TRUE(renderer->ReadBackBuffer(&sunlit[1])); });
    }
    for (int f = 0; f < 2; ++f) {
      ShadowScene scene(false, f == 0 ? Facing::kUp : Facing::kDown);
      scene.Draw(*renderer, [&] { EXPECT_TRUE(renderer->ReadBackBuffer(&faced[1][f])); });
    }
    renderer = nullptr;
    NiShadowManager::Shutdown();
    NiD3D10ReleaseLibrary();
    plat::gpu::rt::SetLibraryLoader(nullptr);
  }
  NiImageConverter::CreateDefault();
  for (int i = 0; i < kScenes; ++i) {
    SCOPED_TRACE(scenes[i].name);
    // Something was drawn: the middle is not the background.
    const size_t middle = (size_t(first[i].height / 2) * first[i].width + first[i].width / 2) * 4;
    ASSERT_GT(first[i].rgba.size(), middle + 3);
    if (scenes[i].kind != Kind::kEngine) {
      EXPECT_GT(first[i].rgba[middle], 100) << "the first renderer drew no box there";
      golden::ComparePictures(second[i], first[i], "the first renderer's frame");
    } else {
      // Both renderers drew the unusable box, each in its own colour.
      EXPECT_NE(first[kScenes].rgba, second[kScenes].rgba);
      CompareOutside(second[i], first[i], {first[kScenes], second[kScenes]});
    }
  }
  // The shadow's point on the ground at (0, 3.5) is dark; the ground past
  // the triangle's base at (0, -3.5), where a map read upside down would put
  // it, is lit.
  const auto expectShadowAbove = [](const plat::gpu::Image& frame) {
    ASSERT_EQ(frame.rgba.size(), size_t(640) * 480 * 4);
    const auto red = [&frame](uint32_t x, uint32_t y) {
      return int(frame.rgba[(y * 640 + x) * 4]);
    };
    EXPECT_LT(red(320, 100), red(320, 380) / 2);
  };
  {
    SCOPED_TRACE("shadow");
    expectShadowAbove(shadowed[0]);
    golden::ComparePictures(shadowed[1], shadowed[0], "the first renderer's frame");
    golden::ComparePictures(shadowed[2], shadowed[0], "the first shadow scene's frame");
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "sun, first renderer" : "sun, second renderer");
    expectShadowAbove(sunlit[i]);
  }
  golden::ComparePictures(sunlit[1], sunlit[0], "the first renderer's sunlit frame");
  // Maps hold the faces turned away from the light, on both renderers alike:
  // a caster wound only toward the light throws no shadow, one wound only
  // away from it throws the whole shadow.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "one-sided caster, first renderer" : "one-sided caster, second renderer");
    const auto red = [&](int f, uint32_t x, uint32_t y) {
      return int(faced[i][f].rgba[(size_t(y) * 640 + x) * 4]);
    };
    ASSERT_EQ(faced[i][0].rgba.size(), size_t(640) * 480 * 4);
    ASSERT_EQ(faced[i][1].rgba.size(), size_t(640) * 480 * 4);
    EXPECT_GT(red(0, 320, 100), red(0, 320, 380) * 3 / 4)
        << "the caster wound toward the light threw a shadow";
    EXPECT_LT(red(1, 320, 100), red(1, 320, 380) / 2)
        << "the caster wound away from the light threw none";
  }
  golden::ComparePictures(faced[1][0], faced[0][0], "the first renderer's up-facing caster");
  golden::ComparePictures(faced[1][1], faced[0][1], "the first renderer's down-facing caster");
  // A glyph square is red, the square beside it the background.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "letters, first renderer" : "letters, second renderer");
    const plat::gpu::Image& frame = lettered[i];
    ASSERT_EQ(frame.rgba.size(), size_t(640) * 480 * 4);
    const uint8_t* glyph = &frame.rgba[(size_t(104) * 640 + 212) * 4];
    const uint8_t* gap = &frame.rgba[(size_t(104) * 640 + 204) * 4];
    EXPECT_GT(glyph[0], 200);
    EXPECT_LT(glyph[1], 30);
    EXPECT_NEAR(gap[0], 0.1 * 255, 8);
    EXPECT_NEAR(gap[2], 0.3 * 255, 8);
  }
  golden::ComparePictures(lettered[1], lettered[0], "the first renderer's letters");
  // Both put the letters on the same pixels: none round them is off.
  uint32_t off = 0;
  for (uint32_t y = 90; y < 175; ++y)
    for (uint32_t x = 190; x < 275; ++x)
      for (size_t c = 0; c < 3; ++c) {
        const size_t p = (size_t(y) * 640 + x) * 4 + c;
        if (std::abs(int(lettered[1].rgba[p]) - int(lettered[0].rgba[p])) > 8) {
          ++off;
          break;
        }
      }
  EXPECT_EQ(off, 0u) << "the second renderer's letters are not where the first's are";
  // The second renderer blends colour only: its alpha factors stay one and
  // zero, so the gap takes the letters' alpha, where the first keeps the
  // target's (a screenshot of the second shows the gaps clear).
  const size_t gap = (size_t(104) * 640 + 204) * 4 + 3;
  EXPECT_EQ(lettered[0].rgba[gap], 255);
  EXPECT_EQ(lettered[1].rgba[gap], 0);
  // Lit and unlit differ, and the engine scene is neither.
  EXPECT_NE(first[0].rgba, first[1].rgba);
  EXPECT_NE(first[1].rgba, first[2].rgba);
#endif
}

}  // namespace

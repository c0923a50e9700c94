// Shadow maps as the engine's own shadow-write materials draw them over
// OpenGL offscreen (Mesa's software rasteriser here): a spot light looking
// down on a rigid, a skinned and an alpha-tested caster, the same rigid
// caster under the variance technique, and a point light's six cube faces.
// Each map is read back and compared with a picture kept under tests/golden;
// skips where the machine has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='ShadowMapGolden*'
// and look at tests/golden/shadow_map_*.png before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/material/ni_material_library.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/render/golden_picture.h"

namespace gpu = plat::gpu;

namespace {

using dx9_test::EngineArray;

std::unique_ptr<gpu::System> LoadGl() { return gpu::CreateGlSystem(); }

constexpr uint16_t kMapSize = 64;

// A triangle in the plane z = h, pointing along +y.
NiTriShape* Triangle(float h) {
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(3, EngineArray<NiPoint3>({{-2, -1.5f, h}, {2, -1.5f, h}, {0, 2, h}}),
                EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr,
                EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0.5f, 1}}), 1, 0);
  data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 0, 2, 1}));
  return new NiTriShape(data);
}

struct Scene {
  NiPointer<NiNode> root = new NiNode;
  std::vector<NiPointer<NiNode>> bones;  // a skinned caster's, outliving it
};

void Rigid(Scene& s) { s.root->AttachChild(Triangle(5.0f)); }

// Two bones: the left corner follows bone 0, the right one bone 1 (moved
// 1.5 towards -y), the top both by half; the map shows the bent pose.
void Skinned(Scene& s) {
  NiTriShape* shape = Triangle(5.0f);
  auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  skinData->SetBoneWeights(0, {{0, 1.0f}, {2, 0.5f}});
  skinData->SetBoneWeights(1, {{1, 1.0f}, {2, 0.5f}});
  auto* skin = new NiSkinInstance(skinData, shape);
  for (uint32_t i = 0; i < 2; ++i) {
    NiPointer<NiNode> bone = new NiNode;
    if (i == 1) bone->SetTranslate({0, -1.5f, 0});
    bone->Update(0.0f);
    skin->SetBone(i, bone);
    s.bones.push_back(bone);
  }
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  EXPECT_TRUE(partitions->MakePartitions(*data, *skinData, 2, 2, true));
  skin->SetSkinPartition(partitions);
  shape->SetSkinInstance(skin);
  s.root->AttachChild(shape);
}

// A square whose base map is opaque but for a transparent middle: the
// alpha test cuts a hole in its shadow.
void AlphaTested(Scene& s) {
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(4, EngineArray<NiPoint3>({{-2, -2, 5}, {2, -2, 5}, {2, 2, 5}, {-2, 2, 5}}),
                EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr,
                EngineArray<NiPoint2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1, 0);
  data->ReplaceTriangles(4, EngineArray<uint16_t>({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}));
  NiTriShape* shape = new NiTriShape(data);
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      uint8_t* p = pixels->GetPixels() + (y * 4 + x) * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = (x == 1 || x == 2) && (y == 1 || y == 2) ? 0 : 255;
    }
  auto* texturing = new NiTexturingProperty;
  auto* map = new NiTexturingProperty::Map;
  map->InitWithTexture(NiSourceTexture::Create(pixels), 0, 3, NiTexturingProperty::FILTER_NEAREST,
                       nullptr);
  texturing->SetBaseMap(map);
  shape->AddProperty(texturing);
  auto* alpha = new NiAlphaProperty;
  alpha->SetAlphaTesting(true);
  alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
  alpha->SetTestRef(128);
  shape->AddProperty(alpha);
  s.root->AttachChild(shape);
}

// A triangle on each side of the point light, one a cube face.
void AroundThePoint(Scene& s) {
  const NiPoint3 centres[6] = {{4, 0, 0}, {-4, 0, 0}, {0, 4, 0}, {0, -4, 0}, {0, 0, 4}, {0, 0, -4}};
  for (const NiPoint3& c : centres) {
    NiTriShape* t = Triangle(0.0f);
    // Faces the light: its plane turned to be normal to the centre's axis.
    NiMatrix3 turn;
    if (c.x != 0.0f)
      turn.MakeRotation(1.5707963f, 0.0f, 1.0f, 0.0f);
    else if (c.y != 0.0f)
      turn.MakeRotation(1.5707963f, 1.0f, 0.0f, 0.0f);
    else
      turn.MakeIdentity();
    t->SetRotate(turn);
    t->SetTranslate(c);
    // Smaller the nearer: the faces differ in what they show.
    t->SetScale(0.5f + 0.1f * float(s.root->GetChildCount()));
    s.root->AttachChild(t);
  }
}

enum class Light { kSpot, kPoint };

struct Row {
  const char* name;
  std::function<void(Scene&)> setup;
  Light light = Light::kSpot;
  const char* technique = "NiStandardShadowTechnique";
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"rigid", Rigid},
    {"skinned", Skinned},
    {"alpha_tested", AlphaTested},
    {"variance", Rigid, Light::kSpot, "NiVSMShadowTechnique"},
    {"point", AroundThePoint, Light::kPoint},
};

// The picture a click's target holds.
bool ReadTarget(NiDX9Renderer* renderer, NiRenderClick* click, gpu::Image* out) {
  NiRenderTargetGroup* group = click ? click->GetRenderTargetGroup() : nullptr;
  auto* data = group ? static_cast<NiDX92DBufferData*>(group->GetBufferRendererData(0)) : nullptr;
  if (!data) return false;
  gpu::Device* device = renderer->GetD3DDevice();
  return device->ReadBack(data->GetSurface(), out) == gpu::Result::kOk;
}

class ShadowMapDraw : public dx9_test::Dx9Test {
 protected:
  // The row's maps drawn once and read back (one, or six cube faces); false
  // when no OpenGL is here.
  bool Draw(const Row& row, std::vector<gpu::Image>& maps, uint32_t& written,
            const std::function<void(NiDX9Renderer&, Scene&)>& view = nullptr) {
    NiDX9Renderer::ReleaseDirect3D();
    NiDX9Renderer::SetSystemLoader(&LoadGl);
    if (NiDX9Renderer::GetDirect3D() != 0) return false;
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    NiDX9LibraryInit();
    NiMaterialLibraryInit();
    EXPECT_TRUE(NiShadowManager::Initialize());
    {
      NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
      EXPECT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
      NiShadowManager* shadows = NiShadowManager::GetShadowManager();
      if (renderer && shadows) {
        EXPECT_TRUE(shadows->AreShadowsSupported());
        Scene scene;
        row.setup(scene);
        NiPointer<NiDynamicEffect> light;
        if (row.light == Light::kSpot) {
          NiPointer<NiSpotLight> spot = new NiSpotLight;
          NiMatrix3 down;
          // Columns: the light's direction, up, right.
          down.SetColumns({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
          spot->SetRotate(down);
          spot->SetTranslate({0, 0, 10});
          spot->SetSpotAngle(30.0f);
          light = spot.Get();
        } else {
          light = new NiPointLight;
        }
        light->Update(0.0f);
        light->AttachAffectedNode(scene.root);
        scene.root->Update(0.0f);
        scene.root->UpdateProperties();
        scene.root->UpdateEffects();
        NiShadowGeneratorPtr generator = new NiShadowGenerator(light);
        generator->SetShadowTechnique(
            shadows->GetActiveShadowTechnique(NiFixedString(row.technique)));
        generator->SetSizeHint(kMapSize);
        generator->SetBit(NiShadowGenerator::STRICT_SIZE, true);
        shadows->AddShadowGenerator(generator);
        EXPECT_TRUE(generator->SetActive(true));

        const uint32_t before = NiShadowRenderClick::GetMapsWritten();
        NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
        EXPECT_TRUE(renderer->Do_BeginFrame());
        // The views place their cameras only inside a frame.
        renderer->SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
        for (const NiRenderClickPtr& click : shadows->GenerateRenderClicks())
          step->AppendRenderClick(click);
        step->Render();
        if (view) view(*renderer, scene);
        renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
        EXPECT_TRUE(renderer->Do_EndFrame());
        written = NiShadowRenderClick::GetMapsWritten() - before;
        const uint32_t count = generator->GetShadowMapCount();
        for (uint32_t i = 0; i < count; ++i) {
          NiShadowMap* map = generator->GetShadowMap(i);
          for (uint32_t c = 0; map && c < map->GetClickCount(); ++c) {
            gpu::Image image;
            EXPECT_TRUE(ReadTarget(renderer, map->GetClick(c), &image));
            maps.push_back(image);
          }
        }
        EXPECT_TRUE(renderer->Do_DisplayFrame());
        shadows->RemoveShadowGenerator(generator);
        light->SetShadowGenerator(nullptr);
        light->DetachAllAffectedNodes();
      }
    }
    NiShadowManager::Shutdown();
    NiMaterialLibraryShutdown();
    NiDX9LibraryShutdown();
    NiImageConverter::CreateDefault();
    return true;
  }
};

class ShadowMapGolden : public ShadowMapDraw, public ::testing::WithParamInterface<Row> {};

// Pixels whose red channel differs from the map's corner (nothing cast).
uint32_t CastPixels(const gpu::Image& map) {
  uint32_t n = 0;
  if (map.rgba.size() < 4) return 0;
  for (size_t p = 0; p < map.rgba.size(); p += 4)
    if (std::abs(int(map.rgba[p]) - int(map.rgba[0])) > 8) ++n;
  return n;
}

TEST_P(ShadowMapGolden, TheMapHoldsTheCastersAsThePictureShows) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  const Row& row = GetParam();
  std::vector<gpu::Image> maps;
  uint32_t written = 0;
  if (!Draw(row, maps, written)) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const size_t faces = row.light == Light::kPoint ? 6 : 1;
  ASSERT_EQ(maps.size(), faces);
  EXPECT_EQ(written, faces);
  bool remade = false;
  for (size_t i = 0; i < maps.size(); ++i) {
    EXPECT_GT(CastPixels(maps[i]), 20u) << row.name << " face " << i;
    const std::string name = std::string("shadow_map_") + row.name +
                             (faces > 1 ? "_" + std::to_string(i) : std::string()) + ".png";
    remade = golden::CompareOrRemake(maps[i], name.c_str()) || remade;
  }
  if (remade) GTEST_SKIP() << "made the pictures again";
#endif
}

// Pixels of the middle row between the caster's depth (the map's centre)
// and the empty map at the row's start, a margin off each: the caster's
// edge where the row crosses it.
uint32_t EdgePixels(const gpu::Image& map) {
  if (map.rgba.size() != size_t(kMapSize) * kMapSize * 4) return 0;
  const uint8_t* row = map.rgba.data() + size_t(kMapSize / 2) * kMapSize * 4;
  const int empty = row[0], cast = row[kMapSize / 2 * 4];
  const int low = std::min(empty, cast) + 6, high = std::max(empty, cast) - 6;
  uint32_t n = 0;
  for (uint32_t x = 0; x < kMapSize; ++x) n += row[x * 4] > low && row[x * 4] < high;
  return n;
}

// The variance technique's blur softens the caster's edge: more of the
// map lies between the caster's depth and the empty map than without it.
TEST_F(ShadowMapDraw, TheVarianceBlurWidensTheEdge) {
  std::vector<gpu::Image> plain, blurred;
  uint32_t written = 0;
  if (!Draw(kRows[0], plain, written))
    GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const uint32_t passesBefore = NiVSMShadowTechnique::GetBlurPasses();
  ASSERT_TRUE(Draw(kRows[3], blurred, written));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(blurred.size(), 1u);
  // One map: a horizontal and a vertical pass.
  EXPECT_EQ(NiVSMShadowTechnique::GetBlurPasses() - passesBefore, 2u);
  EXPECT_GE(EdgePixels(blurred[0]), EdgePixels(plain[0]) + 4)
      << EdgePixels(blurred[0]) << " against " << EdgePixels(plain[0]);
  // Nothing is cast near the map's border, and the blur keeps it empty
  // (the rows and columns one in from the far edges: the last ones are the
  // screen quad's own edge).
  const gpu::Image& map = blurred[0];
  const uint32_t far = kMapSize - 2u;
  for (uint32_t i = 0; i <= far; ++i)
    for (const uint32_t at : {i, far * kMapSize + i, i * kMapSize, i * kMapSize + far})
      ASSERT_GE(map.rgba[at * 4], 250) << "border pixel " << at;
}

// A square of ground at z = 0 under the casters, lit white by the spot.
NiTriShape* Ground() {
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(4, EngineArray<NiPoint3>({{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}}),
                EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr,
                nullptr, 0, 0);
  data->ReplaceTriangles(4, EngineArray<uint16_t>({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}));
  auto* ground = new NiTriShape(data);
  auto* material = new NiMaterialProperty;
  material->m_diff = NiColor{1, 1, 1};
  material->m_amb = NiColor{0, 0, 0};
  material->m_emit = NiColor{0, 0, 0};
  ground->AddProperty(material);
  return ground;
}

// The scene seen from above through the standard material, which reads
// the map: the triangle's shadow lies on the ground under it, its point
// along +y, in a ring round the caster itself; with the variance technique
// its edge is soft.
class ShadowInTheScene : public ShadowMapDraw, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShadowInTheScene, FallsUnderTheCasterAsThePictureShows) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  Row row{"scene",
          [](Scene& s) {
            Rigid(s);
            s.root->AttachChild(Ground());
          },
          Light::kSpot, GetParam()};
  std::vector<gpu::Image> maps;
  uint32_t written = 0;
  gpu::Image frame;
  const auto view = [&frame](NiDX9Renderer& renderer, Scene& scene) {
    NiPointer<NiCamera> camera = new NiCamera;
    NiMatrix3 down;
    down.SetColumns({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    camera->SetRotate(down);
    camera->SetTranslate({0, 0, 20});
    camera->SetViewFrustum(NiFrustum(-0.3f, 0.3f, 0.3f, -0.3f, 1.0f, 100.0f, false));
    camera->Update(0.0f);
    renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                         NiRenderer::CLEAR_ALL);
    renderer.SetCameraData(camera);
    for (uint32_t i = 0; i < scene.root->GetChildCount(); ++i)
      if (auto* shape = NiDynamicCast<NiTriShape>(scene.root->GetAt(i)))
        shape->RenderImmediate(&renderer);
    renderer.EndUsingRenderTargetGroup();
    gpu::Device* device = renderer.GetD3DDevice();
    EXPECT_EQ(device->ReadBack(device->BackBuffer(), &frame), gpu::Result::kOk);
  };
  if (!Draw(row, maps, written, view))
    GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  ASSERT_EQ(frame.width, 64u);
  ASSERT_EQ(frame.rgba.size(), size_t(64) * 64 * 4);
  const auto red = [&frame](uint32_t x, uint32_t y) { return int(frame.rgba[(y * 64 + x) * 4]); };
  // Ground at (0, 3.5) lies in the shadow's point, (0, -3.5) past its base
  // (where a map read upside down would put the point), (3, 2) beside it.
  EXPECT_LT(red(32, 13), red(32, 51) / 2);
  EXPECT_LT(red(32, 13), red(48, 21) / 2);
  EXPECT_GT(red(32, 51), 60) << "the spot lights the ground";
  const std::string name =
      std::string("shadow_scene_") +
      (std::string(GetParam()) == "NiVSMShadowTechnique" ? "variance" : "plain") + ".png";
  if (golden::CompareOrRemake(frame, name.c_str())) GTEST_SKIP() << "made the picture again";
#endif
}

INSTANTIATE_TEST_SUITE_P(Techniques, ShadowInTheScene,
                         ::testing::Values("NiStandardShadowTechnique", "NiVSMShadowTechnique"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "plain" : "variance");
                         });

INSTANTIATE_TEST_SUITE_P(Table, ShadowMapGolden, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

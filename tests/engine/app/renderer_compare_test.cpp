// One scene drawn by both renderers over OpenGL offscreen (Mesa's software
// rasteriser here) through the standard material's generated programs: the
// two frames agree within the golden tolerance. Skips where the machine has
// no OpenGL.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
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

// A box of 24 vertices with normals, half a unit across, at `at`.
NiTriShape* NewBox(const NiPoint3& at) {
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
  auto* normals = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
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
    }
    // Both windings: whichever way a renderer culls, each face shows once.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t k = 0; k < 6; ++k)
      triangles[f * 6 + k] = uint16_t(f * 4 + quad[(f & 1) ? 5 - k : k]);
  }
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(24, points, normals, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(12, triangles);
  auto* box = new NiTriShape(data);
  box->SetTranslate(at);
  return box;
}

struct Scene {
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiCamera> camera = new NiCamera;
  explicit Scene(bool lit) {
    auto* material = new NiMaterialProperty;
    material->m_emit = NiColor{0.6f, 0.3f, 0.1f};
    material->m_amb = NiColor{0.2f, 0.2f, 0.2f};
    material->m_diff = NiColor{0.3f, 0.5f, 0.2f};
    root->AddProperty(material);
    for (int i = 0; i < 3; ++i) root->AttachChild(NewBox(NiPoint3{3.0f, 0.6f * float(i - 1), 0}));
    if (lit) {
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
};

void Draw(NiRenderer& renderer, const Scene& scene) {
  renderer.Do_BeginFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                       NiRenderer::CLEAR_ALL);
  renderer.SetCameraData(scene.camera);
  for (uint32_t i = 0; i < scene.root->GetChildCount(); ++i)
    if (auto* box = NiDynamicCast<NiTriShape>(scene.root->GetAt(i)))
      box->RenderImmediate(&renderer);
  renderer.EndUsingRenderTargetGroup();
  renderer.Do_EndFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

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

// Every scene through the first renderer, then through the second: the two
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
    bool lit;
  } scenes[] = {{"unlit", false}, {"lit", true}};
  plat::gpu::Image first[2], second[2];
  {
    NiDX9Renderer::SetSystemLoader(&LoadGl);
    NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    ASSERT_TRUE(renderer);
    renderer->SetBackgroundColor(NiColorA{0.1f, 0.2f, 0.3f, 1.0f});
    plat::gpu::Device* device = renderer->GetD3DDevice();
    for (int i = 0; i < 2; ++i) {
      const Scene scene(scenes[i].lit);
      Draw(*renderer, scene);
      ASSERT_EQ(device->ReadBack(device->BackBuffer(), &first[i]), plat::gpu::Result::kOk);
    }
    NiDX9Renderer::SetSystemLoader(nullptr);
  }
  {
    plat::gpu::rt::SetLibraryLoader(&plat::gpu::rt::LoadGlLibrary);
    NiD3D10RendererPtr renderer;
    ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(1, 640, 480), renderer));
    renderer->SetBackgroundColor(NiColorA{0.1f, 0.2f, 0.3f, 1.0f});
    for (int i = 0; i < 2; ++i) {
      const Scene scene(scenes[i].lit);
      Draw(*renderer, scene);
      ASSERT_TRUE(renderer->ReadBackBuffer(&second[i]));
    }
    renderer = nullptr;
    NiD3D10ReleaseLibrary();
    plat::gpu::rt::SetLibraryLoader(nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(scenes[i].name);
    // Something was drawn: the middle is not the background.
    const size_t middle = (size_t(first[i].height / 2) * first[i].width + first[i].width / 2) * 4;
    ASSERT_GT(first[i].rgba.size(), middle + 3);
    EXPECT_GT(first[i].rgba[middle], 100) << "the first renderer drew no box there";
    golden::ComparePictures(second[i], first[i], "the first renderer's frame");
  }
  // Lit and unlit differ.
  EXPECT_NE(first[0].rgba, first[1].rgba);
#endif
}

}  // namespace

// The renderer's small queries: best program profiles and the program
// caches a material gets, the default-shader material, dropping a
// program's device object, the notification lists, the shader list, the
// display description asked from two threads, and the texture size limits
// with the device's aspect ratio.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/material/ni_material_library.h"
#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_dx9_gpu_program_cache.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::Dx9Test;

// The expected strings are compared only when ok is true, so refused rows leave them blank. The
// versions hold the major number in the high byte and the minor in the low one, so 0x104 stands
// for pixel version 1.4.
struct ProfileCase {
  const char* name;
  uint32_t vs, ps;
  bool ok;
  const char* vertex;
  const char* pixel;
};
class BestProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(BestProfileTest, ProfilesFollowTheDeviceVersions) {
  const ProfileCase& c = GetParam();
  plat::gpu::Caps caps;
  caps.vertexShaderVersion = c.vs;
  caps.pixelShaderVersion = c.ps;
  // Eight bytes are enough for a profile name: "vs_3_0" takes six characters and its terminator.
  char vertex[8] = {}, pixel[8] = {};
  ASSERT_EQ(NiDX9Renderer::GetBestProgramProfiles(caps, vertex, pixel), c.ok);
  if (!c.ok) return;
  EXPECT_STREQ(vertex, c.vertex);
  EXPECT_STREQ(pixel, c.pixel);
}

// The two stages are not looked up separately. Vertex version 0x300 gives vs_3_0 only beside pixel
// version 0x300; beside 0x20B or 0x200 it drops to vs_2_a. A zero version for either stage makes
// the whole query fail, however good the other stage is.
INSTANTIATE_TEST_SUITE_P(
    Table, BestProfileTest,
    ::testing::Values(ProfileCase{"BothThree", 0x300, 0x300, true, "vs_3_0", "ps_3_0"},
                      ProfileCase{"ThreeWithPixel2b", 0x300, 0x20B, true, "vs_2_a", "ps_2_b"},
                      ProfileCase{"ThreeWithPixel20", 0x300, 0x200, true, "vs_2_a", "ps_2_0"},
                      ProfileCase{"BothTwo", 0x200, 0x200, true, "vs_2_0", "ps_2_0"},
                      ProfileCase{"OldPixel14", 0x101, 0x104, true, "vs_1_1", "ps_1_4"},
                      ProfileCase{"NoPixelStage", 0x300, 0, false, "", ""},
                      ProfileCase{"NoVertexStage", 0, 0x200, false, "", ""}),
    CaseName());

class QueriesTest : public Dx9Test {
 protected:
  // The base fixture comes first because the renderer is created on the platform it prepares. A
  // failed creation is fatal here, so no test body runs with a null renderer.
  void SetUp() override {
    Dx9Test::SetUp();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
  }
  // The renderer is let go before the base fixture is taken down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    renderer_ = nullptr;
    Dx9Test::TearDown();
  }
  // Swaps the renderer for one made under another device profile. The old one goes first, and the
  // profile is chosen before Create so that the new renderer reads its capabilities from it.
  void Remake(plat::gpu::Profile profile) {
    renderer_ = nullptr;
    UseProfile(profile);
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
  }
  // Type 0 is the vertex cache and type 1 the pixel cache. A material without a cache yields an
  // empty string, so a missing cache shows up as a failed comparison instead of a null
  // dereference.
  static std::string CacheProfile(NiFragmentMaterial& m, uint32_t type) {
    auto* cache = static_cast<NiDX9GPUProgramCache*>(m.GetProgramCache(type));
    return cache ? cache->GetShaderProfile().c_str() : "";
  }
  NiDX9RendererPtr renderer_;
};

TEST_F(QueriesTest, ProgramCachesTakeTheDeviceProfilesAndTheMaterialsVersions) {
  NiPointer<NiFragmentMaterial> m = new NiFragmentMaterial("Skin", 3, 0, 5, "Skin");
  renderer_->SetupGPUProgramCaches(m, nullptr, false, false, false, false);
  EXPECT_EQ(CacheProfile(*m, 0), "vs_3_0");
  EXPECT_EQ(CacheProfile(*m, 1), "ps_3_0");
  auto* vertex = static_cast<NiDX9GPUProgramCache*>(m->GetProgramCache(0));
  auto* pixel = static_cast<NiDX9GPUProgramCache*>(m->GetProgramCache(1));
  EXPECT_EQ(vertex->GetProgramType(), NiDX9GPUProgramCache::PROGRAM_VERTEX);
  EXPECT_EQ(pixel->GetProgramType(), NiDX9GPUProgramCache::PROGRAM_PIXEL);
  EXPECT_STREQ(vertex->GetMaterialName().c_str(), "Skin");
  // The file name is put together from the material name, the profile and a fixed ending, so
  // "Skin" with vs_3_0 becomes Skin_vs_3_0_DX9.cache. Caches for different profiles therefore do
  // not share a file.
  EXPECT_STREQ(vertex->GetFileName().c_str(), "Skin_vs_3_0_DX9.cache");
  EXPECT_STREQ(pixel->GetFileName().c_str(), "Skin_ps_3_0_DX9.cache");

  Remake(plat::gpu::Profile::kShaderModel2);
  NiPointer<NiFragmentMaterial> old = new NiFragmentMaterial("Old", 1, 0, 1, "Old");
  renderer_->SetupGPUProgramCaches(old, nullptr, false, false, false, false);
  EXPECT_EQ(CacheProfile(*old, 0), "vs_2_0");
  EXPECT_EQ(CacheProfile(*old, 1), "ps_2_0");
  // A null material must be accepted quietly. There is no result to compare; the call passes by
  // returning.
  renderer_->SetupGPUProgramCaches(nullptr, nullptr, false, false, false, false);
}

// Counts how often its device objects are released, then forwards to the base class so that the
// ordinary release still takes place. The list tests below read the count to tell a purged shader
// from one that was merely unlinked.
class PlainShader final : public NiD3DShaderInterface {
 public:
  int released = 0;
  void ReleaseDeviceObjects() override {
    ++released;
    NiD3DShaderInterface::ReleaseDeviceObjects();
  }
};

TEST_F(QueriesTest, DefaultShaderMaterialWrapsTheDefaultShaderAndBecomesTheDefault) {
  // The renderer's own default shader is made at creation; without one there is no material.
  renderer_->SetDefaultShader(nullptr);
  EXPECT_EQ(renderer_->GetDefaultShaderMaterial(), nullptr);
  renderer_->UseDefaultShaderMaterial();  // nothing to use yet
  // Asking for the default-shader material while there is none must leave a usable default
  // material in place, not a null one.
  NiMaterial* before = renderer_->GetDefaultMaterial();
  EXPECT_NE(before, nullptr);

  NiPointer<PlainShader> shader = new PlainShader;
  shader->SetName("DefaultForTest");
  renderer_->SetDefaultShader(shader);
  NiMaterial* material = renderer_->GetDefaultShaderMaterial();
  ASSERT_NE(material, nullptr);
  // The exact class is asserted before the cast on the next line, because static_cast checks
  // nothing by itself.
  ASSERT_EQ(material->GetClassRecord(), &NiSingleShaderMaterial::ms_RTTI);
  EXPECT_EQ(static_cast<NiSingleShaderMaterial*>(material)->GetCachedShader(), shader.Get());
  EXPECT_EQ(renderer_->GetDefaultShaderMaterial(), material);  // made once

  renderer_->UseDefaultShaderMaterial();
  EXPECT_EQ(renderer_->GetDefaultMaterial(), material);
  renderer_->UseDefaultShaderMaterial();  // already in use
  EXPECT_EQ(renderer_->GetDefaultMaterial(), material);
  // The material and the shader are taken out of the renderer again before the test's own pointer
  // to the shader goes out of scope.
  renderer_->SetDefaultMaterial(nullptr);
  renderer_->SetDefaultShader(nullptr);
}

TEST_F(QueriesTest, DroppingAProgramUnsetsTheStageAndReleasesItsDeviceObject) {
  plat::gpu::Device* device = renderer_->GetD3DDevice();
  std::vector<uint8_t> blob;
  std::string errors;
  // A real program is compiled, since the test needs a handle that the device counts among its
  // live resources. The compiler's messages are printed if it fails.
  ASSERT_EQ(device->CompileProgram(
                {"float4 main(float4 p : POSITION) : POSITION { return p; }", "main", "vs_2_0"},
                &blob, &errors),
            plat::gpu::Result::kOk)
      << errors;
  plat::gpu::Handle handle = 0;
  ASSERT_EQ(device->CreateProgram(blob, &handle), plat::gpu::Result::kOk);
  NiPointer<NiD3DVertexShader> program = new NiD3DVertexShader(renderer_);
  program->SetVertexShader(handle);
  // The same handle is put in the program object and in the render state, so the drop has both
  // places to clear.
  renderer_->GetRenderState()->SetVertexShader(handle);
  // Counted after the program is created, so the count includes it. The first drop must lower it
  // by exactly one and the second must leave it there, which shows that the handle is not released
  // twice.
  const uint32_t live = device->LiveResources();

  renderer_->DropVertexShader(program);
  EXPECT_EQ(renderer_->GetRenderState()->GetVertexShader(), 0u);
  EXPECT_EQ(program->GetVertexShader(), 0u);
  EXPECT_EQ(device->LiveResources(), live - 1);
  renderer_->DropVertexShader(program);  // nothing left to drop
  EXPECT_EQ(device->LiveResources(), live - 1);

  // This program never received a handle, so dropping it has nothing to release; a null program
  // must be tolerated as well.
  NiPointer<NiD3DPixelShader> pixel = new NiD3DPixelShader(renderer_);
  renderer_->DropPixelShader(pixel);
  renderer_->DropPixelShader(nullptr);
  EXPECT_EQ(pixel->GetPixelShader(), 0u);
}

// These two serve only as addresses to register. The test counts list entries and does not depend
// on the callbacks being run.
bool Notify(bool, void*) { return true; }
bool NotifyLost(void*) { return true; }

TEST_F(QueriesTest, ClearingTheNotificationListsEmptiesOnlyThatList) {
  int a = 0, b = 0;
  renderer_->AddResetNotificationFunc(&Notify, &a);
  renderer_->AddResetNotificationFunc(&Notify, &b);
  renderer_->AddLostDeviceNotificationFunc(&NotifyLost, &a);
  // Two reset entries and one lost-device entry are registered at this point. Clearing the first
  // list must give counts of 0 and 1.
  renderer_->ClearResetNotifications();
  EXPECT_EQ(renderer_->GetResetNotificationFuncCount(), 0u);
  EXPECT_EQ(renderer_->GetLostDeviceNotificationFuncCount(), 1u);
  renderer_->ClearLostDeviceNotifications();
  EXPECT_EQ(renderer_->GetLostDeviceNotificationFuncCount(), 0u);
  renderer_->AddResetNotificationFunc(&Notify, &a);  // usable again
  EXPECT_EQ(renderer_->GetResetNotificationFuncCount(), 1u);
}

TEST_F(QueriesTest, ShaderListLinksAtTheHeadUnlinksAnywhereAndPurges) {
  renderer_->PurgeAllD3DShaders();  // the renderer's own shaders out of the way
  ASSERT_EQ(renderer_->GetShaderListCount(), 0u);
  NiPointer<PlainShader> s[3] = {new PlainShader, new PlainShader, new PlainShader};
  for (auto& shader : s) shader->SetD3DRenderer(renderer_);
  // The first node linked is both head and tail. Later nodes go in front of it, so it stays the
  // tail while the head moves: after three links the order is s[2], s[1], s[0].
  NiDX9Renderer::ShaderListNode* first = renderer_->LinkShaderAtHead(s[0]);
  EXPECT_EQ(renderer_->GetShaderListHead(), first);
  EXPECT_EQ(renderer_->GetShaderListTail(), first);
  NiDX9Renderer::ShaderListNode* second = renderer_->LinkShaderAtHead(s[1]);
  renderer_->LinkShaderAtHead(s[2]);
  EXPECT_EQ(renderer_->GetShaderListCount(), 3u);
  EXPECT_EQ(renderer_->GetShaderListHead()->m_pkShader, s[2].Get());
  EXPECT_EQ(renderer_->GetShaderListTail(), first);
  EXPECT_EQ(first->m_pkPrev, second);
  EXPECT_EQ(second->m_pkNext, first);

  // Unlinking the middle node must join its neighbours in both directions, leaving s[2] and s[0].
  // The second call returns false because the shader is no longer listed.
  EXPECT_TRUE(renderer_->ReleaseD3DShader(s[1]));  // from the middle
  EXPECT_FALSE(renderer_->ReleaseD3DShader(s[1]));
  EXPECT_EQ(renderer_->GetShaderListCount(), 2u);
  EXPECT_EQ(renderer_->GetShaderListHead()->m_pkNext->m_pkShader, s[0].Get());
  EXPECT_EQ(renderer_->GetShaderListTail()->m_pkPrev, renderer_->GetShaderListHead());

  renderer_->PurgeAllD3DShaders();
  EXPECT_EQ(renderer_->GetShaderListCount(), 0u);
  EXPECT_EQ(renderer_->GetShaderListHead(), nullptr);
  EXPECT_EQ(renderer_->GetShaderListTail(), nullptr);
  // The purge releases the shaders still in the list, once each, and clears their renderer
  // pointer. s[1] was unlinked earlier, so it has no release counted and still points at the
  // renderer.
  EXPECT_EQ(s[0]->released, 1);
  EXPECT_EQ(s[1]->released, 0);
  EXPECT_EQ(s[2]->released, 1);
  EXPECT_EQ(s[0]->GetD3DRenderer(), nullptr);
  EXPECT_EQ(s[1]->GetD3DRenderer(), renderer_.Get());
  // The purge passed this shader by, so its renderer pointer is cleared by hand before the
  // renderer goes.
  s[1]->SetD3DRenderer(nullptr);
}

TEST_F(QueriesTest, ListedShadersAreLetGoWhenTheRendererGoes) {
  NiPointer<PlainShader> shader = new PlainShader;
  shader->SetD3DRenderer(renderer_);
  renderer_->LinkShaderAtHead(shader);
  // This drops the fixture's reference and ends the renderer, while the local pointer keeps the
  // shader alive so that its state can still be read.
  renderer_ = nullptr;
  EXPECT_EQ(shader->released, 1);
  EXPECT_EQ(shader->GetD3DRenderer(), nullptr);
}

TEST_F(QueriesTest, TwoThreadsAskingForTheDisplayDescriptionGetOne) {
  // Both the renderer and the shared Direct3D state must be gone first, or the threads would find
  // a description already made. The counter is zeroed last so that it covers the threads' loads
  // alone.
  renderer_ = nullptr;
  NiDX9Renderer::ReleaseDirect3D();
  dx9_test::LoaderCalls() = 0;
  const NiDX9DisplaySystemInfo* got[2] = {};
  // Each thread writes its own slot, and the slots are read only after both joins, so the test
  // adds no race of its own.
  std::thread t0([&got] { got[0] = NiDX9Renderer::AcquireSystemDesc(); });
  std::thread t1([&got] { got[1] = NiDX9Renderer::AcquireSystemDesc(); });
  t0.join();
  t1.join();
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(dx9_test::LoaderCalls(), 1);
}

TEST_F(QueriesTest, DepthStencilFormatsAreCachedOnePerDeviceFormat) {
  ASSERT_NE(renderer_->GetDefaultBackBuffer()->GetRendererData(), nullptr);
  const NiPixelFormat* colour =
      renderer_->GetDefaultBackBuffer()->GetRendererData()->GetPixelFormat();
  const NiPixelFormat* a = renderer_->FindClosestDepthStencilFormat(colour, 24, 8);
  const NiPixelFormat* b = renderer_->FindClosestDepthStencilFormat(colour, 24, 8);
  ASSERT_NE(a, nullptr);
  // Addresses are compared, not contents: the second request must return the cached object and not
  // an equal copy.
  EXPECT_EQ(a, b);
}

TEST_F(QueriesTest, TheDevicesAspectRatioLimitsTextureSizes) {
  EXPECT_EQ(renderer_->GetDeviceCaps().maxTextureAspectRatio, 4096u);
  // The ratio is the longer side over the shorter: 2048 by 64 is 32 and exceeds 8, while 512 by 64
  // is exactly 8 and still fits. An aspect of 0 lifts the ratio limit but not the size limits, so
  // 8192 by 64 still fails against a maximum width of 4096.
  struct Case {
    uint32_t w, h, maxW, maxH, aspect;
    bool fits;
  } cases[] = {
      {2048, 64, 4096, 4096, 8, false}, {64, 2048, 4096, 4096, 8, false},
      {512, 64, 4096, 4096, 8, true},   {2048, 64, 4096, 4096, 0, true},
      {8192, 64, 4096, 4096, 0, false}, {64, 8192, 4096, 8192, 4096, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NiDX9SourceTextureData::FitsLimits(c.w, c.h, c.maxW, c.maxH, c.aspect), c.fits)
        << c.w << "x" << c.h << " aspect " << c.aspect;
}

}  // namespace

namespace {

TEST_F(QueriesTest, ATiledDynamicTextureIsRefused) {
  // The last argument asks for tiling. The refusal is a null result, and the same size without
  // tiling succeeds, so the size is not the cause.
  EXPECT_EQ(NiDynamicTexture::Create(16, 16, NiTexture::FormatPrefs(), 0, true), nullptr);
  NiDynamicTexturePtr plain = NiDynamicTexture::Create(16, 16);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->GetTiled());
}

}  // namespace

namespace {

TEST_F(QueriesTest, CreationGivesTheShadowWritersProgramCaches) {
  // The renderer from SetUp is dropped because the caches are handed out during creation. The
  // material library and the shadow manager must exist before the renderer that is to serve their
  // materials.
  renderer_ = nullptr;
  NiMaterialLibraryInit();
  ASSERT_TRUE(NiShadowManager::Initialize());
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  ASSERT_NE(shadows, nullptr);
  Remake(plat::gpu::Profile::kShaderModel2);
  for (uint32_t kind = 0; kind < 3; ++kind) {
    auto* writer = static_cast<NiFragmentMaterial*>(shadows->GetShadowWriteMaterial(kind));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(CacheProfile(*writer, 0), "vs_2_0") << kind;
    EXPECT_EQ(CacheProfile(*writer, 1), "ps_2_0") << kind;
  }
  // Taken down in the reverse order of the set-up: renderer, shadow manager, then library.
  renderer_ = nullptr;
  NiShadowManager::Shutdown();
  NiMaterialLibraryShutdown();
}

}  // namespace

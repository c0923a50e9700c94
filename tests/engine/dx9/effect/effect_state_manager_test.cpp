/*
 * Runs the effect state manager against a live renderer and counts device calls to see what gets
 * through. The manager is one shared, reference-counted instance; states set on it land in the
 * renderer's render state cache and shader constant shadow, where the tests read them back. The
 * fixture takes its own reference in SetUp and gives it back before the renderer goes.
 */
#include <gtest/gtest.h>

#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace dx9_test {
namespace {

class EffectStateManager : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    manager_ = NiD3DXEffectStateManager::GetEffectStateManager(renderer_);
    ASSERT_TRUE(manager_);
    manager_->AddRef();
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp or after a test that gave up the last reference, so
    // the pointer may be null here.
    if (manager_) manager_->Release();
    renderer_ = nullptr;
    Dx9Test::TearDown();
  }
  uint64_t Calls(const char* name) const {
    return plat::gpu::record::CallCount(*renderer_->GetD3DDevice(), name);
  }
  NiDX9RendererPtr renderer_;
  NiD3DXEffectStateManager* manager_ = nullptr;
};

TEST_F(EffectStateManager, StatesGoThroughTheRenderersCaches) {
  EXPECT_EQ(NiD3DXEffectStateManager::GetEffectStateManager(nullptr), manager_)
      << "one process-wide instance";
  const uint64_t before = Calls("SetRenderState");
  const uint32_t alphaBlend = 27, on = 1;
  EXPECT_EQ(manager_->SetRenderState(alphaBlend, on), plat::gpu::Result::kOk);
  EXPECT_EQ(manager_->SetRenderState(alphaBlend, on), plat::gpu::Result::kOk);
  EXPECT_EQ(Calls("SetRenderState"), before + 1) << "the same value twice: one device call";

  // Starting from -1 means the 3 read below can only come from SetTexture.
  manager_->SetHighestTextureStage(-1);
  manager_->SetTexture(3, 0);
  EXPECT_EQ(manager_->GetHighestTextureStage(), 3);
  const uint32_t fvf = renderer_->GetRenderState()->GetFVF();
  EXPECT_EQ(manager_->SetFVF(0), plat::gpu::Result::kOk);
  EXPECT_EQ(renderer_->GetRenderState()->GetFVF(), fvf) << "FVF 0 is ignored";
}

TEST_F(EffectStateManager, ConstantsPastTheRegisterFileAreRefused) {
  const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(manager_->SetVertexShaderConstantF(0, v, 2), plat::gpu::Result::kOk);
  const float* shadow = static_cast<const float*>(
      renderer_->GetShaderConstantManager()->GetShadow(plat::gpu::ConstFile::kVertexFloat));
  // Each register holds four floats, so index 5 is the second component of register 1, which is
  // v[5] = 6.
  EXPECT_EQ(shadow[5], 6.0f);
  const uint32_t registers =
      renderer_->GetShaderConstantManager()->GetRegisterCount(plat::gpu::ConstFile::kPixelFloat);
  // Two registers from the last one would need one register past the end.
  EXPECT_EQ(manager_->SetPixelShaderConstantF(registers - 1, v, 2),
            plat::gpu::Result::kInvalidCall);
}

TEST_F(EffectStateManager, TheLastReleaseDestroysTheInstance) {
  EXPECT_EQ(manager_->AddRef(), 2u);
  EXPECT_EQ(manager_->Release(), 1u);
  EXPECT_EQ(manager_->Release(), 0u);
  // The fixture's reference is spent, and clearing the pointer keeps TearDown from releasing it
  // again.
  manager_ = nullptr;
  EXPECT_EQ(NiD3DXEffectStateManager::GetInstance(), nullptr);
}

}  // namespace
}  // namespace dx9_test

// Shader passes: the pool's blocks, the stage counts as stages come and go,
// what a pass sends before the draw and what it gives back after.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

// The pool is static and shared by the tests, so it is destroyed and created again first to start
// from zero blocks. Blocks double in size: 8, then 16, and the next would be 32.
TEST(ShaderPassPool, BlocksOfEightThenSixteen) {
  NiD3DShaderPass::DestroyPool();
  NiD3DShaderPass::CreatePool();
  ASSERT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 0u);
  std::vector<NiD3DShaderPass*> taken;
  for (int i = 0; i < 8; ++i) taken.push_back(NiD3DShaderPass::CreateNewPass());
  EXPECT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 1u);
  EXPECT_EQ(NiD3DShaderPass::GetPoolFreeCount(), 0u);
  EXPECT_EQ(NiD3DShaderPass::GetPoolNextBlockSize(), 16u);
  taken.push_back(NiD3DShaderPass::CreateNewPass());
  EXPECT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 2u);
  // The ninth pass found the first block used up, opened one of 16 and took one pass from it: 16 -
  // 1 = 15 free.
  EXPECT_EQ(NiD3DShaderPass::GetPoolFreeCount(), 15u);
  EXPECT_EQ(NiD3DShaderPass::GetPoolNextBlockSize(), 32u);
  for (NiD3DShaderPass* p : taken) {
    EXPECT_TRUE(p->IsPooled());
    EXPECT_EQ(p->GetRefCount(), 1u);
  }
  // A second reference keeps the pass out of the pool.
  taken[0]->IncRefCount();
  // The count goes from 2 to 1 here. A pass goes back to the pool when its count reaches 0, so 15
  // stay free.
  taken[0]->DecRefCount();
  EXPECT_EQ(NiD3DShaderPass::GetPoolFreeCount(), 15u);
  for (NiD3DShaderPass* p : taken) p->DecRefCount();
  // With all nine back, both blocks are entirely free: 8 + 16 = 24.
  EXPECT_EQ(NiD3DShaderPass::GetPoolFreeCount(), 24u);
  NiD3DShaderPass::DestroyPool();
  EXPECT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 0u);
}

// A pass can be asked for after DestroyPool without a CreatePool in between. DestroyPool then
// leaves the block of a pass still out, and that pass's last release frees it.
TEST(ShaderPassPool, ShutdownWaitsForPassesStillOut) {
  NiD3DShaderPass::DestroyPool();
  NiD3DShaderPass* out = NiD3DShaderPass::CreateNewPass();
  NiD3DShaderPass::DestroyPool();
  EXPECT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 1u) << "the pass out keeps its block";
  out->DecRefCount();
  EXPECT_EQ(NiD3DShaderPass::GetPoolBlockCount(), 0u);
}

// Gives each test a renderer, the state cache it owns and one fresh pass with a single reference.
class ShaderPass : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(64, 64, 0, 1, 1);
    ASSERT_TRUE(renderer);
    cache = renderer->GetRenderState();
    pass = NiD3DShaderPass::CreateNewPass();
  }
  // Undoes SetUp in reverse: the pass, then the renderer, then the base fixture. The cache pointer
  // is borrowed from the renderer and ends with it.
  void TearDown() override {
    pass->DecRefCount();
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  // A stage with the colour operation given; the pass holds the only
  // reference once it is set.
  void Set(uint32_t index, uint32_t colorOp = 2) {
    NiD3DTextureUnit* unit = nullptr;
    NiD3DTextureUnit::Acquire(unit);
    unit->GetStateSet()->SetTextureStageState(d3dtss::COLOROP, colorOp, false);
    // SetStage answers 0 when it takes the stage and 1 when it refuses the index.
    EXPECT_EQ(pass->SetStage(index, unit), 0u);
    // ReleasedPassesComeBackEmpty depends on this: a reference kept here would hold the stage out
    // of the unit pool after the pass lets it go.
    unit->RemoveReference();
  }
  NiDX9RendererPtr renderer;
  NiDX9RenderStateManager* cache = nullptr;
  NiD3DShaderPass* pass = nullptr;
};

// One SetStage call and the two counts expected after it.
struct StageStep {
  uint32_t index;
  bool withStage;
  uint32_t count, set;
};

// The stage count rises when the stage at its own end arrives, and the array is not scanned again:
// with 2, 0 and 1 set in that order it is 2, not 3. Removing stage 1 cuts it to 1. The set count
// goes up with each stage given and does not fall on removal, so it ends at 4 with one stage left.
TEST_F(ShaderPass, StageCountsFollowTheOrderStagesArrive) {
  const StageStep steps[] = {
      {2, true, 0, 1},  // a gap below: not counted yet
      {0, true, 1, 2},  {1, true, 2, 3},
      {1, false, 1, 3}, {0, true, 1, 4},  // a replacement counts as set
      {0, false, 0, 4},
  };
  for (const StageStep& s : steps) {
    if (s.withStage)
      Set(s.index);
    else
      EXPECT_EQ(pass->SetStage(s.index, nullptr), 0u);
    EXPECT_EQ(pass->GetStageCount(), s.count) << s.index;
    EXPECT_EQ(pass->GetStagesSet(), s.set) << s.index;
  }
  EXPECT_EQ(pass->GetStage(2)->GetStage(), 2u) << "a stage learns its index";
}

TEST_F(ShaderPass, AnIndexAtTheSamplerCountIsRefused) {
  const uint32_t samplers = NiDX9RenderStateManager::GetSamplerCount();
  NiD3DTextureUnit unit;
  // Valid indexes run from 0 to samplers - 1. A refused unit must not be kept by the pass, as this
  // one lives on the stack.
  EXPECT_EQ(pass->SetStage(samplers, &unit), 1u);
  EXPECT_EQ(pass->GetStagesSet(), 0u);
  // Past the texture stages but below the samplers the array grows.
  const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
  // Some devices may have no such index. With 8 stages and 16 samplers, for instance, index 9 is
  // used and the capacity must reach at least 9 + STAGE_GROWTH.
  if (stages + 1 < samplers) {
    Set(stages + 1);
    EXPECT_GE(pass->GetStageCapacity(), stages + 1 + NiD3DShaderPass::STAGE_GROWTH);
  }
}

TEST_F(ShaderPass, RoomForStagesAndTextures) {
  const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
  const uint32_t textures = NiDX9RenderStateManager::GetSimultaneousTextureCount();
  // This stage uses up one place in both limits although it was given no texture, so stages - 1 or
  // textures - 1 more still fit and one beyond that does not.
  Set(0);
  struct Case {
    uint32_t stages, textures;
    bool fits;
  } cases[] = {{0, 0, true},
               {stages - 1, 0, true},
               {stages, 0, false},
               {0, textures - 1, true},
               {0, textures, false}};
  for (const Case& c : cases)
    EXPECT_EQ(pass->CanAddStages(c.stages, c.textures), c.fits) << c.stages << " " << c.textures;
}

TEST_F(ShaderPass, StagesApplyUpToTheFirstGapAndTheRestAreSwitchedOff) {
  // Stage 0 starts switched on, so the 1 expected below must come from the pass.
  cache->SetTextureStageState(0, d3dtss::COLOROP, 4);
  Set(2, 7);
  EXPECT_EQ(pass->SetupRenderingPass({}), 0u);
  EXPECT_EQ(cache->GetTextureStageState(0, d3dtss::COLOROP), 1u) << "stage 0 disabled";
  EXPECT_EQ(cache->GetTextureStageState(2, d3dtss::COLOROP), 1u) << "stage 2 never applied";
  Set(0, 4);
  Set(1, 7);
  // With 0 and 1 filled, the walk reaches stage 2 as well, although it was set first.
  pass->SetupRenderingPass({});
  EXPECT_EQ(cache->GetTextureStageState(0, d3dtss::COLOROP), 4u);
  EXPECT_EQ(cache->GetTextureStageState(1, d3dtss::COLOROP), 7u);
  EXPECT_EQ(cache->GetTextureStageState(2, d3dtss::COLOROP), 7u);
  if (NiDX9RenderStateManager::GetTextureStageCount() > 3)
    EXPECT_EQ(cache->GetTextureStageState(3, d3dtss::COLOROP), 1u);
}

TEST_F(ShaderPass, SavedStatesComeBackAfterThePass) {
  cache->SetRenderState(d3drs::ALPHABLENDENABLE, 1);
  cache->SetRenderState(d3drs::FOGENABLE, 1);
  NiD3DRenderStateSet* states = pass->GetOrCreateRenderStateList();
  // The last argument asks for the state to be saved: setup notes the cache's value, 1, and
  // PostProcessRenderingPass puts it back. The fog state below passes false and so keeps the
  // pass's 0.
  states->SetRenderState(d3drs::ALPHABLENDENABLE, 0, true);
  states->SetRenderState(d3drs::FOGENABLE, 0, false);
  pass->SetupRenderingPass({});
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHABLENDENABLE), 0u);
  EXPECT_EQ(cache->GetRenderState(d3drs::FOGENABLE), 0u);
  EXPECT_EQ(pass->PostProcessRenderingPass(), 0u);
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHABLENDENABLE), 1u);
  EXPECT_EQ(cache->GetRenderState(d3drs::FOGENABLE), 0u) << "a plain state stays";
}

TEST_F(ShaderPass, WithoutProgramsTheBufferLayoutIsTheVertexInput) {
  NiDX9GeometryRendererData buffer;
  buffer.SetFVF(0x002 | 0x040 | 0x100);
  NiShader::DrawContext context;
  context.m_pvBufferData = &buffer;
  // With no program on the pass, the FVF comes from the buffer data in the context, 0x002 + 0x040
  // + 0x100 = 0x142, and both shader handles are 0.
  EXPECT_EQ(pass->SetupShaderPrograms(context), 0u);
  EXPECT_EQ(cache->GetFVF(), 0x142u);
  EXPECT_FALSE(cache->IsDeclarationCurrent());
  EXPECT_EQ(cache->GetVertexShader(), 0u);
  EXPECT_EQ(cache->GetPixelShader(), 0u);
}

TEST_F(ShaderPass, AVertexProgramTakesCoordinatesStageByStage) {
  NiD3DVertexShaderPtr program = new NiD3DVertexShader(renderer);
  // The program object has a handle of 0, yet its presence on the pass is enough for the
  // coordinate setup checked below.
  program->SetVertexShader(0);
  pass->SetVertexShader(program);
  Set(0);
  Set(1);
  pass->GetStage(1)->GetStateSet()->SetTextureStageState(d3dtss::TEXTURETRANSFORMFLAGS, 256 | 3,
                                                         false);
  // Stage 1 starts with a wrong index so that its return to 1 can be seen. Of its flags 256 | 3,
  // the low part goes and 256 stays; the other stages get 0.
  cache->SetTextureStageState(1, d3dtss::TEXCOORDINDEX, 5);
  pass->SetupShaderPrograms({});
  for (uint32_t i = 0; i < NiDX9RenderStateManager::GetTextureStageCount(); ++i) {
    EXPECT_EQ(cache->GetTextureStageState(i, d3dtss::TEXCOORDINDEX), i);
    EXPECT_EQ(cache->GetTextureStageState(i, d3dtss::TEXTURETRANSFORMFLAGS), i == 1 ? 256u : 0u);
  }
  pass->SetVertexShader(nullptr);
}

TEST_F(ShaderPass, ReleasedPassesComeBackEmpty) {
  Set(0);
  pass->GetOrCreateRenderStateList()->SetRenderState(d3drs::FOGENABLE, 1, true);
  pass->SetVertexShaderProgram("a.hlsl", "main", "vs_2_0");
  pass->SetSoftwareVertexProcessing(true);
  // Taken while the pass still holds its stage, so the release must add exactly one.
  const uint32_t freeUnits = NiD3DTextureUnit::GetPoolFreeCount();
  // The pass is read after its last reference has gone, which relies on the pool keeping the block
  // it lies in.
  pass->DecRefCount();
  EXPECT_EQ(NiD3DTextureUnit::GetPoolFreeCount(), freeUnits + 1);
  EXPECT_EQ(pass->GetStageCount(), 0u);
  EXPECT_EQ(pass->GetStage(0), nullptr);
  EXPECT_EQ(pass->GetRenderStateList(), nullptr);
  EXPECT_TRUE(pass->GetVertexShaderProgramFile().empty());
  EXPECT_FALSE(pass->GetSoftwareVertexProcessing());
  // TearDown releases a pass, so the one given back must be replaced.
  pass = NiD3DShaderPass::CreateNewPass();
}

}  // namespace

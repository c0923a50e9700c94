// Stage-state sets and texture units: the two lists of a set, applying
// through the state cache, a unit's stage configuration and the transform
// generator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::Dx9Test;

TEST(StageStateSet, MovingAStateBetweenListsKeepsTheTotal) {
  NiD3DStageStateSet set;
  // The arguments are the state, its value and whether it goes to the saved list.
  set.SetTextureStageState(1, 4, false);
  set.SetTextureStageState(2, 2, false);
  // State 1 is in the plain list with value 4. Setting it as saved must take it out of there, so
  // the total stays 2 instead of growing to 3, and the new value 5 is the one read back.
  set.SetTextureStageState(1, 5, true);
  EXPECT_EQ(set.GetPlainStageStateCount() + set.GetSavedStageStateCount(), 2u);
  EXPECT_EQ(set.GetSavedStageStateCount(), 1u);
  uint32_t value = 0;
  bool saved = false;
  ASSERT_TRUE(set.GetTextureStageState(1, value, saved));
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(saved);
  // State 33 is refused: reading it fails and neither list grows.
  set.SetTextureStageState(33, 1, false);
  EXPECT_FALSE(set.GetTextureStageState(33, value, saved));
  EXPECT_EQ(set.GetPlainStageStateCount() + set.GetSavedStageStateCount(), 2u);
}

TEST(StageStateSet, MarkersFollowTheirStates) {
  NiD3DStageStateSet set;
  // The last argument asks for a marker, the one before it for the saved list.
  set.SetSamplerState(4, 2, false, true);
  EXPECT_EQ(set.GetMarkerCount(), 1u);
  set.SetSamplerState(4, 2, true, true);  // leaves the plain list: marked again
  EXPECT_EQ(set.GetMarkerCount(), 1u);
  // Setting the state again without asking for a marker takes the old one away, so the count falls
  // from 1 to 0.
  set.SetSamplerState(4, 2, true, false);
  EXPECT_EQ(set.GetMarkerCount(), 0u);
  // Index 14 is past the sampler states, so it leaves no marker although one is asked for.
  set.SetSamplerState(14, 1, false, true);
  EXPECT_EQ(set.GetMarkerCount(), 0u);
  // State 4 is still in the saved list here, so the zero that follows comes from the clear.
  set.ClearSamplerStates();
  EXPECT_EQ(set.GetSavedSamplerCount(), 0u);
}

// An index is one below D3D's own number: 0 is ADDRESSU, which is 1, and 12 gives 13, the last
// one. Index 13 is out of range and gives 0, which is no sampler state in D3D9.
TEST(StageStateSet, SamplerIndicesMapToTheDevicesNumbers) {
  EXPECT_EQ(NiD3DStageStateSet::SamplerStateNumber(0), 1u);
  EXPECT_EQ(NiD3DStageStateSet::SamplerStateNumber(12), 13u);
  EXPECT_EQ(NiD3DStageStateSet::SamplerStateNumber(13), 0u);
}

TEST(TextureUnitTransform, KindFourIsTheSameWhateverTheInput) {
  float a[16], b[16], outA[16], outB[16];
  // The two inputs differ in every element but the first, so equal outputs show that the input is
  // not used.
  for (int i = 0; i < 16; ++i) a[i] = float(i), b[i] = float(-3 * i);
  ASSERT_TRUE(NiD3DTextureUnit::GenerateTransform(4, a, outA));
  ASSERT_TRUE(NiD3DTextureUnit::GenerateTransform(4, b, outB));
  EXPECT_EQ(std::memcmp(outA, outB, sizeof(outA)), 0);
  // Elements 12 to 15 are the translation row. For a row vector (x, y, z, 1) the matrix gives u =
  // z/2 + 1/2 and v = y/2 + 1/2, so -1 becomes 0 and 1 becomes 1.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(outA[i], (i == 5 || i == 8 || i == 12 || i == 13) ? 0.5f : 0.0f) << i;
  // Kinds 7 and 0 are refused by the return value.
  EXPECT_FALSE(NiD3DTextureUnit::GenerateTransform(7, a, outA));
  EXPECT_FALSE(NiD3DTextureUnit::GenerateTransform(0, a, outA));
}

TEST(TextureUnitTransform, CameraKindsKeepOrReplaceTheTranslationRow) {
  // An identity matrix with the translation (5, 6, 7), so a kept translation is easy to tell from
  // a replaced one.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  float out[16];
  // Without a renderer the camera is at the origin, unturned.
  ASSERT_TRUE(NiD3DTextureUnit::GenerateTransform(3, m, out));
  EXPECT_EQ(out[12], 5.0f);
  EXPECT_EQ(out[15], 0.0f) << "the fourth column is always 0";
  ASSERT_TRUE(NiD3DTextureUnit::GenerateTransform(1, m, out));
  EXPECT_EQ(out[13], 6.0f);
}

// The preparer is a plain function pointer and cannot reach the fixture, so the tests pass it
// their answers through these globals.
plat::gpu::Handle g_texture = 0;
bool g_mipmapped = true, g_nonPow2 = false;
// Gives the same handle for whatever texture is asked for. The mipmapped flag is the test's word
// and does not come from the real texture, which has one level.
plat::gpu::Handle Prepare(NiTexture*, bool& mipmapped, bool& nonPowerOfTwo) {
  mipmapped = g_mipmapped;
  nonPowerOfTwo = g_nonPow2;
  return g_texture;
}

class TextureUnitTest : public Dx9Test {
 protected:
  // The units reach the renderer and the preparer through static setters, so both are set before a
  // test acquires a unit.
  void SetUp() override {
    Dx9Test::SetUp();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    NiD3DTextureUnit::SetRenderer(renderer_);
    NiD3DTextureUnit::SetTexturePreparer(&Prepare);
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, plat::gpu::fmt::kA8R8G8B8,
                                      plat::gpu::Pool::kManaged, &g_texture),
              plat::gpu::Result::kOk);
    // Globals outlive a test, so the values are put back here for the next one.
    g_mipmapped = true;
    g_nonPow2 = false;
    texture_ = new NiSourceTexture;
  }
  // Undoes SetUp from the inside out: the static hooks go first, then the pools, then the
  // references, and the base fixture last. A pool left standing would carry its free units into
  // the next test and upset the tests that expect a free count of 1.
  void TearDown() override {
    NiD3DTextureUnit::SetTexturePreparer(nullptr);
    NiD3DTextureUnit::SetRenderer(nullptr);
    NiD3DTextureUnit::DestroyPool();
    NiD3DStageStateSet::DestroyPool();
    texture_ = nullptr;
    renderer_ = nullptr;
    Dx9Test::TearDown();
  }
  plat::gpu::Device* Device() const { return renderer_->GetD3DDevice(); }
  NiDX9RenderStateManager* Cache() const { return renderer_->GetRenderState(); }
  // The count is a running total for the device, so tests note it first and compare the
  // difference.
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*Device(), name); }

  NiDX9RendererPtr renderer_;
  NiPointer<NiSourceTexture> texture_;
};

TEST_F(TextureUnitTest, ApplyingASetTwiceCallsTheDeviceOnlyOnce) {
  NiD3DStageStateSet* set = NiD3DStageStateSet::Acquire();
  set->SetTextureStageState(d3dtss::COLOROP, 7, false);
  // One state goes to the plain list and one to the saved list, so a single Apply has to walk
  // both. Index 0 is ADDRESSU.
  set->SetSamplerState(0, 4, true, false);
  const uint64_t stages = Calls("SetTextureStageState"), samplers = Calls("SetSamplerState");
  set->Apply(0);
  EXPECT_EQ(Calls("SetTextureStageState"), stages + 1);
  EXPECT_EQ(Calls("SetSamplerState"), samplers + 1);
  EXPECT_EQ(Cache()->GetSamplerState(0, d3dsamp::ADDRESSU), 4u);
  // The state cache already holds both values, so nothing reaches the device and the counts stay
  // at one above the start.
  set->Apply(0);
  EXPECT_EQ(Calls("SetTextureStageState"), stages + 1);
  EXPECT_EQ(Calls("SetSamplerState"), samplers + 1);
  NiD3DStageStateSet::Release(set);
  EXPECT_EQ(NiD3DStageStateSet::GetPoolFreeCount(), 1u);
}

TEST_F(TextureUnitTest, UnitsComeBackToTheirPoolCleared) {
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->IsPooled());
  EXPECT_EQ(unit->GetRefCount(), 1u);
  // Changes each thing that is checked after the second Acquire, so a value that was not cleared
  // would show.
  unit->SetStage(2);
  unit->SetTexture(texture_);
  unit->SetClampMode(0);
  unit->SetTransformEnabled(true);
  NiD3DTextureUnit::Release(unit);
  EXPECT_EQ(NiD3DTextureUnit::GetPoolFreeCount(), 1u);
  NiD3DTextureUnit* again = nullptr;
  NiD3DTextureUnit::Acquire(again);
  // The pool holds one free unit, so the same object must come back.
  EXPECT_EQ(again, unit);
  EXPECT_EQ(again->GetStage(), 0u);
  EXPECT_EQ(again->GetTexture(), nullptr);
  EXPECT_FALSE(again->GetTransformEnabled());
  // The clamp mode had put sampler states into the unit's set, and these must be gone too.
  EXPECT_EQ(again->GetStateSet()->GetPlainSamplerCount(), 0u);
  NiD3DTextureUnit::Release(again);
}

TEST_F(TextureUnitTest, AUnitWithoutTextureBindsNoneAndStops) {
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  unit->SetStage(1);
  // Binds a texture and sets the flags by hand first, so the checks can tell a step that ran from
  // one that was skipped: the texture goes to 0 while the flags keep their 3.
  Cache()->SetTexture(1, g_texture);
  Cache()->SetTextureStageState(1, d3dtss::TEXTURETRANSFORMFLAGS, 3);
  unit->SetTransformEnabled(false);
  ASSERT_TRUE(unit->ApplyToDevice());
  EXPECT_EQ(Cache()->GetTexture(1), 0u);
  EXPECT_EQ(Cache()->GetTextureStageState(1, d3dtss::TEXCOORDINDEX), 1u) << "its own stage";
  EXPECT_EQ(Cache()->GetTextureStageState(1, d3dtss::TEXTURETRANSFORMFLAGS), 3u)
      << "the transform step is skipped";
  NiD3DTextureUnit::Release(unit);
}

struct StageCase {
  const char* name;
  bool mipmapped;
  // The value in D3D's numbering, where 0 is no mip filter and 2 is linear.
  uint32_t expectMip;
};
class TextureUnitStageTest : public TextureUnitTest,
                             public ::testing::WithParamInterface<StageCase> {};

TEST_P(TextureUnitStageTest, MipFilterFollowsTheTexture) {
  // Must be set before ApplyToDevice, which asks the preparer about the texture.
  g_mipmapped = GetParam().mipmapped;
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  unit->SetTexture(texture_);
  unit->SetFilterMode(2);  // trilinear: mip filter linear
  unit->SetClampMode(3);   // wrap both
  // An index in the unit's own set wins over the default, which is the unit's stage number and
  // would be 0 here.
  unit->GetStateSet()->SetTextureStageState(d3dtss::TEXCOORDINDEX, 1, false);
  ASSERT_TRUE(unit->ApplyToDevice());
  EXPECT_EQ(Cache()->GetTexture(0), g_texture);
  EXPECT_EQ(Cache()->GetSamplerState(0, d3dsamp::MIPFILTER), GetParam().expectMip);
  EXPECT_EQ(Cache()->GetSamplerState(0, d3dsamp::ADDRESSU), 1u);
  EXPECT_EQ(Cache()->GetTextureStageState(0, d3dtss::TEXCOORDINDEX), 1u);
  // With a texture bound the transform step does run, and a disabled transform writes 0.
  EXPECT_EQ(Cache()->GetTextureStageState(0, d3dtss::TEXTURETRANSFORMFLAGS), 0u);
  NiD3DTextureUnit::Release(unit);
}

// Both cases ask for the same trilinear mode, so only the preparer's mipmapped flag can make the
// difference.
INSTANTIATE_TEST_SUITE_P(Table, TextureUnitStageTest,
                         ::testing::Values(StageCase{"Mipmapped", true, 2},
                                           StageCase{"OneLevelForcesNone", false, 0}),
                         CaseName());

TEST_F(TextureUnitTest, AnOwnMatrixGoesToTheStagesTextureTransform) {
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  unit->SetTexture(texture_);
  unit->SetTransformEnabled(true);
  // Element 12 starts the translation row; the rest of the matrix is left as the unit had it.
  unit->GetTransformMatrix()[12] = 0.25f;
  ASSERT_TRUE(unit->ApplyToDevice());
  // State 16 is D3D's texture transform for stage 0, and the four numbers after it are the first
  // row of the identity matrix.
  EXPECT_NE(plat::gpu::record::CurrentFrame(*Device()).find("SetTransform 16 1 0 0 0"),
            std::string::npos);
  NiD3DTextureUnit::Release(unit);
}

TEST_F(TextureUnitTest, DisablingFromTheStageCountOnlyClearsTheRemainingSamplers) {
  const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
  const uint32_t samplers = NiDX9RenderStateManager::GetSamplerCount();
  // There must be a sampler beyond the last stage, or the first call below would have nothing to
  // clear.
  ASSERT_GT(samplers, stages);
  Cache()->SetTexture(stages, g_texture);
  Cache()->SetTexture(0, g_texture);
  const uint64_t stageCalls = Calls("SetTextureStageState");
  // Samplers from this index on have no stage of their own, so their textures are unbound without
  // a stage state call, and sampler 0 is left alone.
  NiD3DTextureUnit::DisableStagesFrom(stages);
  EXPECT_EQ(Cache()->GetTexture(stages), 0u);
  EXPECT_EQ(Cache()->GetTexture(0), g_texture);
  EXPECT_EQ(Calls("SetTextureStageState"), stageCalls);
  NiD3DTextureUnit::DisableStagesFrom(0);
  EXPECT_EQ(Cache()->GetTexture(0), 0u);
  // COLOROP 1 is D3D's disable operation, which ends the stage chain at stage 0.
  EXPECT_EQ(Cache()->GetTextureStageState(0, d3dtss::COLOROP), 1u);
}

}  // namespace

namespace {
// Units read their renderer's view between draws: one that has ended must
// not be left for them.
TEST_F(TextureUnitTest, ARenderersEndUnbindsTheUnits) {
  ASSERT_EQ(NiD3DTextureUnit::GetRenderer(), renderer_.Get());
  // Dropping the fixture's reference ends the renderer, so Device() and Cache() must not be used
  // after this line.
  renderer_ = nullptr;
  EXPECT_EQ(NiD3DTextureUnit::GetRenderer(), nullptr);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  float out[16];
  // Kind 3 needs the camera. With no renderer bound it takes the origin, so the translation 5
  // comes through unchanged.
  ASSERT_TRUE(NiD3DTextureUnit::GenerateTransform(3, m, out));
  EXPECT_EQ(out[12], 5.0f) << "the camera at the origin again";
}
}  // namespace

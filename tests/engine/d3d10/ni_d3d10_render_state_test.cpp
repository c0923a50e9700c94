// The second renderer's render state on the recording run-time: the
// render-state group's masks and remaps, the manager's conversions, its
// property and group merges, the state objects it commits, and the device
// state's slot rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_render_state_group.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;
using M = NiD3D10RenderStateManager;
using G = NiD3D10RenderStateGroup;

namespace {

// In the blend mask, the enables of targets 0 to 7 take bits 1 to 8, and source blend, destination
// blend and operation take bits 9, 10 and 11. Setting target 2 therefore shows up as bit 3, and
// the three other setters add 0x200, 0x400 and 0x800.
TEST(D3D10RenderStateGroup, MasksFollowWhatWasSet) {
  NiPointer<G> group = new G;
  rt::BlendDesc blend;
  // Starts out non-zero, so the zero expected below can only come from GetBlendDesc writing the
  // mask itself.
  uint32_t mask = 99;
  group->GetBlendDesc(blend, mask);
  EXPECT_EQ(mask, 0u) << "a fresh group sets nothing";
  uint32_t value = 7;
  // A getter for an unset field returns false and leaves the caller's variable alone, which is why
  // 7 survives.
  EXPECT_FALSE(group->GetSrcBlend(value));
  EXPECT_EQ(value, 7u);
  group->SetBlendEnable(8, 1);
  group->GetBlendDesc(blend, mask);
  EXPECT_EQ(mask, 0u) << "target 8 is ignored";
  // The low byte of 0x100 is 0, so the field is recorded as disabled. Its mask bit is set all the
  // same, because the mask says that a value was given, not that it is true.
  group->SetBlendEnable(2, 0x100);  // only the low byte counts
  group->SetSrcBlend(5);
  group->SetDestBlend(6);
  group->SetBlendOp(1);
  group->GetBlendDesc(blend, mask);
  EXPECT_EQ(mask, (1u << 3) | 0x200u | 0x400u | 0x800u);
  EXPECT_FALSE(blend.blendEnable[2]);
  ASSERT_TRUE(group->GetSrcBlend(value));
  EXPECT_EQ(value, 5u);
  // Clearing takes back a single field, so the getter fails again although a value was stored
  // before.
  group->ClearSrcBlend();
  EXPECT_FALSE(group->GetSrcBlend(value));
  // Filter is bit 0 and maximum LOD bit 9 of the sampler mask, hence 0x201. Slots run from 0 to
  // 15, so the address mode for slot 16 must add no bit.
  group->SetSamplerFilter(1, 3, 0x15);
  group->SetSamplerMaxLOD(1, 3, 4.0f);
  group->SetSamplerAddressU(1, 16, 1);  // ignored
  rt::SamplerDesc sampler;
  group->GetSamplerDesc(1, 3, sampler, mask);
  EXPECT_EQ(mask, 0x201u);
  EXPECT_EQ(sampler.maxLod, 4.0f);
  mask = 42;
  // With a slot out of range the mask is not even zeroed. A caller must not read it as an answer
  // for that slot.
  group->GetSamplerDesc(1, 16, sampler, mask);
  EXPECT_EQ(mask, 42u) << "left as it was";
  const uint8_t reversed[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  group->SetSamplerRemap(1, reversed);
  EXPECT_EQ(group->GetSamplerRemap(1)[0], 15);
  // A null table brings back the identity mapping, in which each register uses the description of
  // its own number.
  group->SetSamplerRemap(1, nullptr);
  for (uint8_t j = 0; j < 16; ++j) EXPECT_EQ(group->GetSamplerRemap(1)[j], j);
  float factor[4];
  EXPECT_FALSE(group->GetBlendFactor(factor));
  group->Reset();
  group->GetBlendDesc(blend, mask);
  EXPECT_EQ(mask, 0u);
}

// One row of the conversion table: the engine's mode, the D3D10 value it must become, and whether
// the conversion has to warn.
struct ConversionCase {
  // Also becomes the suffix of the generated test's name, so it has to be unique in the table and
  // hold only letters, digits and underscores.
  const char* name;
  uint32_t (*convert)(uint32_t);
  uint32_t in, out;
  bool warns;
};
// GoogleTest finds this overload by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
class D3D10Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(D3D10Conversions, MapAndWarn) {
  const ConversionCase& c = GetParam();
  // Only the growth of the count is checked, so warnings raised by earlier tests do not matter.
  const uint32_t before = NiD3D10GetWarningCount();
  EXPECT_EQ(c.convert(c.in), c.out);
  EXPECT_EQ(NiD3D10GetWarningCount() > before, c.warns);
}

// Gives the bool-returning mipmap conversion the signature that the table's function pointer
// needs.
uint32_t Mip(uint32_t mode) { return M::ConvertGbFilterModeToMipmapEnable(mode) ? 1 : 0; }
// Stencil and depth functions number their modes in opposite directions: stencil 7 and depth 0
// both become 8, ALWAYS. A clamp mode holds both axes, so mode 2 wraps U (1) but clamps V (3). The
// rows with a bad mode expect a fallback value together with a warning, never a warning alone.
INSTANTIATE_TEST_SUITE_P(
    Table, D3D10Conversions,
    ::testing::Values(
        ConversionCase{"blend_one", &M::ConvertGbBlendToD3D10Blend, 0, 2, false},
        ConversionCase{"blend_dest_colour", &M::ConvertGbBlendToD3D10Blend, 4, 9, false},
        ConversionCase{"blend_inv_src_alpha", &M::ConvertGbBlendToD3D10Blend, 7, 6, false},
        ConversionCase{"blend_alpha_sat", &M::ConvertGbBlendToD3D10Blend, 10, 11, false},
        ConversionCase{"blend_bad", &M::ConvertGbBlendToD3D10Blend, 11, 1, true},
        ConversionCase{"stencil_func_always", &M::ConvertGbStencilFuncToD3D10Comparison, 7, 8,
                       false},
        ConversionCase{"stencil_func_bad", &M::ConvertGbStencilFuncToD3D10Comparison, 8, 1, true},
        ConversionCase{"stencil_invert", &M::ConvertGbStencilActionToD3D10StencilOp, 5, 6, false},
        ConversionCase{"stencil_action_bad", &M::ConvertGbStencilActionToD3D10StencilOp, 6, 1,
                       true},
        ConversionCase{"depth_always", &M::ConvertGbDepthFuncToD3D10Comparison, 0, 8, false},
        ConversionCase{"depth_never", &M::ConvertGbDepthFuncToD3D10Comparison, 7, 1, false},
        ConversionCase{"depth_bad", &M::ConvertGbDepthFuncToD3D10Comparison, 9, 1, true},
        ConversionCase{"filter_nearest_mip", &M::ConvertGbFilterModeToD3D10Filter, 3, 0, false},
        ConversionCase{"filter_bilerp_mip", &M::ConvertGbFilterModeToD3D10Filter, 5, 20, false},
        ConversionCase{"filter_point_mip_linear", &M::ConvertGbFilterModeToD3D10Filter, 4, 1,
                       false},
        ConversionCase{"filter_bad", &M::ConvertGbFilterModeToD3D10Filter, 6, 0, true},
        ConversionCase{"mip_bilerp", &Mip, 1, 0, false},
        ConversionCase{"mip_trilerp", &Mip, 2, 1, false},
        ConversionCase{"mip_bad", &Mip, 6, 1, true},
        ConversionCase{"address_u_wrap_s", &M::ConvertGbClampModeToD3D10AddressU, 2, 1, false},
        ConversionCase{"address_u_bad", &M::ConvertGbClampModeToD3D10AddressU, 7, 3, true},
        ConversionCase{"address_v_wrap_t", &M::ConvertGbClampModeToD3D10AddressV, 1, 1, false},
        ConversionCase{"address_v_clamp_t", &M::ConvertGbClampModeToD3D10AddressV, 2, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives a manager and a device state directly on a probe device, without a renderer.
class D3D10RenderStateManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NiInit(nullptr); }
  static void TearDownTestSuite() { NiShutdown(); }
  void SetUp() override {
    // Calls and objects are counted from here, so the recorder is emptied before the device is
    // made.
    rec::Reset();
    NiD3D10CreateErrorRecord();
    device = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
    ASSERT_TRUE(device);
    state = std::make_unique<NiD3D10DeviceState>(device);
    // The manager gets a plain pointer to the device state, so the state has to be made first and
    // must outlive it.
    manager = std::make_unique<M>(device, state.get());
  }
  void TearDown() override {
    // Taken down in the reverse of the order of creation: the manager before the state it points
    // to, and both before the fixture's hold on the device and the library.
    manager.reset();
    state.reset();
    device.reset();
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    rec::Reset();
  }
  std::shared_ptr<rt::Device> device;
  std::unique_ptr<NiD3D10DeviceState> state;
  std::unique_ptr<M> manager;
};

TEST_F(D3D10RenderStateManager, PropertiesSetTheirFields) {
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(true);
  // Engine modes 6 and 7 go through the blend conversion and come out as 5 and 6, the D3D10 source
  // alpha and inverse source alpha.
  alpha->SetSrcBlendMode(6);
  alpha->SetDestBlendMode(7);
  ASSERT_TRUE(manager->ApplyAlphaProperty(alpha));
  const rt::BlendDesc& blend = manager->GetCurrentBlendDesc();
  // The property holds one switch, which is spread over all the render targets.
  for (bool on : blend.blendEnable) EXPECT_TRUE(on);
  EXPECT_EQ(blend.srcBlend, 5u);
  EXPECT_EQ(blend.destBlend, 6u);
  EXPECT_EQ(blend.blendOp, 1u);
  NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
  stencil->SetDrawMode(3);
  ASSERT_TRUE(manager->ApplyStencilProperty(stencil));
  rt::RasterizerDesc raster;
  manager->GetRasterizerState(raster);
  EXPECT_EQ(raster.cullMode, 1u) << "draw mode 3 culls nothing, stencil off or not";
  EXPECT_FALSE(manager->GetCurrentDepthStencilDesc().stencilEnable);
  NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
  z->SetZBufferTest(false);
  // D3D10 writes no depth while depth is disabled. Writing without testing therefore keeps depth
  // enabled and uses a comparison that passes everything.
  z->SetZBufferWrite(true);
  ASSERT_TRUE(manager->ApplyZBufferProperty(z));
  EXPECT_TRUE(manager->GetCurrentDepthStencilDesc().depthEnable);
  EXPECT_EQ(manager->GetCurrentDepthStencilDesc().depthWriteMask, 1u);
  EXPECT_EQ(manager->GetCurrentDepthStencilDesc().depthFunc, 8u) << "ALWAYS without the test";
  EXPECT_FALSE(manager->ApplyAlphaProperty(nullptr));
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: Cannot apply alpha state with NULL alpha property.\n");
  EXPECT_FALSE(manager->ApplyWireframeProperty(nullptr));
  NiPointer<NiWireframeProperty> wire = new NiWireframeProperty;
  wire->SetWireframe(true);
  ASSERT_TRUE(manager->ApplyWireframeProperty(wire));
  manager->GetRasterizerState(raster);
  EXPECT_EQ(raster.fillMode, 2u);
}

TEST_F(D3D10RenderStateManager, GroupsMergeOnlyTheirSetFields) {
  NiPointer<G> group = new G;
  // A copy rather than a reference, since it is compared with the description after the group is
  // applied.
  const rt::BlendDesc before = manager->GetCurrentBlendDesc();
  ASSERT_TRUE(manager->ApplyRenderStateGroup(group));
  EXPECT_TRUE(manager->GetCurrentBlendDesc() == before) << "an empty group changes nothing";
  group->SetDestBlend(6);
  group->SetSamplerFilter(1, 5, 0x14);
  uint8_t remap[16];
  for (uint8_t j = 0; j < 16; ++j) remap[j] = j;
  remap[2] = 5;  // register 2 takes description 5
  group->SetSamplerRemap(1, remap);
  // The filter was given to description 5. Registers 2 and 5 both map to it and take 0x14, while
  // register 4 maps to its own untouched description and keeps 21, which is 0x15.
  ASSERT_TRUE(manager->ApplyRenderStateGroup(group));
  EXPECT_EQ(manager->GetCurrentBlendDesc().destBlend, 6u);
  EXPECT_EQ(manager->GetCurrentBlendDesc().srcBlend, before.srcBlend);
  EXPECT_EQ(manager->GetCurrentSamplerDesc(1, 2).filter, 0x14u);
  EXPECT_EQ(manager->GetCurrentSamplerDesc(1, 5).filter, 0x14u);
  EXPECT_EQ(manager->GetCurrentSamplerDesc(1, 4).filter, 21u) << "the default stays";
}

// Committing turns the current descriptions into state objects and binds them through the device
// state.
TEST_F(D3D10RenderStateManager, CommittingMakesEachObjectOnceAndMirrorsTheWinding) {
  manager->CommitStates();
  ASSERT_TRUE(state->GetBlendState());
  ASSERT_TRUE(state->GetRasterizerState());
  EXPECT_TRUE(state->GetRasterizerState()->GetDesc().frontCounterClockwise);
  ASSERT_TRUE(state->GetSampler(rt::ShaderStage::kGeometry, 15));
  // Blend, depth, rasterizer and one sampler shared by all 48 slots.
  EXPECT_EQ(rec::StateObjectsMade(*device), 4u);
  // Three stages of 16 slots ask for 48 samplers, but equal descriptions share one object, so the
  // count of objects stays at 4. Binding takes one call for each stage.
  EXPECT_EQ(rec::CallCount(*device, "CreateSamplerState"), 48u);
  EXPECT_EQ(rec::CallCount(*device, "SetSamplers"), 3u);
  manager->SetMirror(true);
  // The second pass matters: if the mirror were applied to the stored description, the next commit
  // would turn the winding back again.
  for (int draw = 0; draw < 2; ++draw) {
    manager->CommitStates();
    EXPECT_FALSE(state->GetRasterizerState()->GetDesc().frontCounterClockwise) << draw;
  }
  rt::RasterizerDesc raster;
  manager->GetRasterizerState(raster);
  EXPECT_TRUE(raster.frontCounterClockwise) << "the current description keeps its winding";
  // The four objects from the first commit plus one mirrored rasterizer state. The second mirrored
  // commit makes nothing new.
  EXPECT_EQ(rec::StateObjectsMade(*device), 5u);
}

TEST_F(D3D10RenderStateManager, AStateTheRuntimeRefusesIsReportedAndNotBound) {
  manager->CommitStates();
  // Kept so that the check at the end compares the object itself and not just its contents.
  const auto bound = state->GetBlendState();
  rt::BlendDesc bad;
  // The D3D10 blend values jump from 11 to 14, so 12 names no blend and the run-time refuses the
  // description.
  bad.destBlend = 12;
  // The mask limits the change to the destination blend; the other fields of the description
  // passed in are not taken over.
  manager->SetBlendState(bad, M::BLEND_DEST);
  manager->CommitStates();
  EXPECT_EQ(NiD3D10GetLastErrorCode(), uint32_t(NID3D10ERROR_BLEND_STATE_CREATION_FAILED));
  EXPECT_EQ(state->GetBlendState(), bound) << "the last good state stays bound";
}

TEST_F(D3D10RenderStateManager, ConstantBuffersLeaveTrailingEmptiesOut) {
  std::shared_ptr<rt::Buffer> buffer;
  // D3D10 wants constant buffer sizes in multiples of 16 bytes, which 64 meets.
  ASSERT_EQ(
      device->CreateBuffer({64, rt::Usage::kDynamic, rt::bind::kConstantBuffer, rt::cpu::kWrite, 0},
                           nullptr, &buffer),
      rt::Status::kOk);
  const std::shared_ptr<rt::Buffer> three[3] = {nullptr, buffer, nullptr};
  state->SetConstantBuffers(rt::ShaderStage::kPixel, 0, three);
  // The text reads stage 1, first slot 0, two slots, one of them filled. The empty slot 0 has to
  // stay in the call because slot 1 follows it; only the empty slot at the end is cut.
  EXPECT_NE(rec::CallText(*device).find("SetConstantBuffers 1 0 2 set=1"), std::string::npos)
      << rec::CallText(*device);
  EXPECT_EQ(state->GetConstantBuffer(rt::ShaderStage::kPixel, 1), buffer);
  const std::shared_ptr<rt::Buffer> empty[2] = {nullptr, nullptr};
  const uint64_t calls = rec::CallCount(*device, "SetConstantBuffers");
  state->SetConstantBuffers(rt::ShaderStage::kPixel, 1, empty);
  EXPECT_EQ(rec::CallCount(*device, "SetConstantBuffers"), calls) << "all empty: no call";
  EXPECT_EQ(state->GetConstantBuffer(rt::ShaderStage::kPixel, 1), nullptr)
      << "recorded all the same";
  // D3D10 has 14 constant buffer slots in a stage, so a range that starts at 15 must not reach the
  // device.
  state->SetConstantBuffers(rt::ShaderStage::kPixel, 15, three);
  EXPECT_EQ(rec::CallCount(*device, "SetConstantBuffers"), calls) << "past the last slot";
  NiD3D10ConstantBufferBindings bindings(state.get());
  bindings.SetSlot(rt::ShaderStage::kVertex, 2, buffer);
  // The slot is checked only after Apply, which carries the collected bindings over to the device
  // state.
  bindings.Apply();
  EXPECT_EQ(state->GetConstantBuffer(rt::ShaderStage::kVertex, 2), buffer);
  // Clearing unbinds 16 resource slots of the pixel stage in a single call, with none of them
  // filled.
  state->ClearShaderResources(rt::ShaderStage::kPixel);
  EXPECT_NE(rec::CallText(*device).find("SetShaderResources 1 0 16 set=0"), std::string::npos);
}

}  // namespace

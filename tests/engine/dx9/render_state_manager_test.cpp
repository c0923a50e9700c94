/*
 * Checks that the render state manager turns engine properties into the right device states and
 * drops calls that would change nothing. Each test drives the manager, then reads the state back
 * from the recording device or compares its call counts before and after. Most expected values are
 * raw Direct3D 9 numbers, so the property tests also pin down the mapping from engine settings to
 * device settings. The vertex input test goes further and reads the bound handle out of the
 * device's call record.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

class RenderStates : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    states = renderer->GetRenderState();
    ASSERT_NE(states, nullptr);
    device = renderer->GetD3DDevice();
  }
  // states and device are raw pointers obtained from the renderer, so nothing may use them once
  // this reference is dropped.
  void TearDown() override {
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  // The total since the device began recording. Creating the renderer may already have made calls,
  // so tests compare differences and not absolute counts.
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // Asks the device itself, so a value held only in the manager's cache would not satisfy a check.
  uint32_t Device(uint32_t state) const { return device->GetRenderState(state); }
  // Direct3D 9 passes float render states as their bit pattern in a 32-bit integer; 0x42800000,
  // for example, reads back as 64.0f.
  static float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

  NiDX9RendererPtr renderer;
  NiDX9RenderStateManager* states = nullptr;
  plat::gpu::Device* device = nullptr;
};

TEST_F(RenderStates, ARepeatedValueCostsNoDeviceCall) {
  const uint64_t before = Calls("SetRenderState");
  states->SetRenderState(d3drs::CULLMODE, 1);
  states->SetRenderState(d3drs::CULLMODE, 1);
  EXPECT_EQ(Calls("SetRenderState"), before + 1);
  EXPECT_EQ(Device(d3drs::CULLMODE), 1u);
  const uint64_t stages = Calls("SetTextureStageState"), samplers = Calls("SetSamplerState");
  states->SetTextureStageState(1, d3dtss::COLOROP, 4);
  states->SetTextureStageState(1, d3dtss::COLOROP, 4);
  states->SetSamplerState(2, d3dsamp::MAGFILTER, 2);
  states->SetSamplerState(2, d3dsamp::MAGFILTER, 2);
  EXPECT_EQ(Calls("SetTextureStageState"), stages + 1);
  EXPECT_EQ(Calls("SetSamplerState"), samplers + 1);
  // Numbers past the caches are ignored.
  states->SetRenderState(d3drs::COUNT, 1);
  states->SetTextureStageState(NiDX9RenderStateManager::MAX_STAGES, 1, 1);
  // Still one more than at the start, so the state number COUNT did not reach the device.
  EXPECT_EQ(Calls("SetRenderState"), before + 1);
}

TEST_F(RenderStates, AResetLeavesStageZeroModulatingAndTheRestOff) {
  EXPECT_EQ(NiDX9RenderStateManager::GetTextureStageCount(), 8u);
  EXPECT_EQ(NiDX9RenderStateManager::GetSamplerCount(), 16u);
  // These three values differ from what the reset should leave, so the checks below cannot pass on
  // untouched state.
  states->SetTextureStageState(0, d3dtss::COLOROP, 1);
  states->SetTextureStageState(3, d3dtss::COLOROP, 4);
  states->SetRenderState(d3drs::ZENABLE, 0);
  states->ResetRenderState();
  EXPECT_EQ(device->GetTextureStageState(0, d3dtss::COLOROP), 4u);
  EXPECT_EQ(device->GetTextureStageState(0, d3dtss::ALPHAOP), 2u);
  // Stage 0 is left out because it alone keeps an active operation. Each later stage is off, yet
  // still takes the texture coordinate set of its own number.
  for (uint32_t stage = 1; stage < 8; ++stage) {
    EXPECT_EQ(device->GetTextureStageState(stage, d3dtss::COLOROP), 1u) << stage;
    EXPECT_EQ(device->GetTextureStageState(stage, d3dtss::ALPHAOP), 1u) << stage;
    EXPECT_EQ(device->GetTextureStageState(stage, d3dtss::TEXCOORDINDEX), stage);
    EXPECT_EQ(states->GetTextureStageState(stage, d3dtss::COLOROP), 1u);
  }
  // Sampler 15 is the last of the 16, so the defaults must have reached the end of the range.
  EXPECT_EQ(device->GetSamplerState(15, d3dsamp::ADDRESSU), 1u);
  // The reset's own choices on top of the defaults.
  EXPECT_EQ(Device(d3drs::CULLMODE), 2u);
  EXPECT_EQ(Device(d3drs::ZFUNC), 8u);
  EXPECT_EQ(Device(d3drs::SRCBLEND), 5u);
  EXPECT_EQ(Device(d3drs::DESTBLEND), 6u);
  EXPECT_EQ(Device(d3drs::ZENABLE), 1u);
  EXPECT_EQ(Device(d3drs::NORMALIZENORMALS), 1u);
  EXPECT_EQ(Device(d3drs::FOGTABLEMODE), 3u);
  EXPECT_EQ(Float(Device(d3drs::POINTSIZE_MAX)), 64.0f);
  EXPECT_EQ(states->GetVertexShader(), 0u);
}

TEST_F(RenderStates, FogFollowsTheCameraAndTheProperty) {
  // The distance from near to far is 101 - 1 = 100. A fog depth of 0.5 covers half of it, so fog
  // starts at 51 and ends at the far plane, 101. The density is 1 / (101 - 51) = 0.02.
  states->SetCameraNearAndFar(1.0f, 101.0f);
  NiPointer<NiFogProperty> fog = new NiFogProperty;
  fog->SetFog(true);
  fog->m_fDepth = 0.5f;
  fog->m_kColor = NiColor{1.0f, 0.5f, 0.0f};
  states->ApplyFog(fog);
  EXPECT_EQ(Device(d3drs::FOGENABLE), 1u);
  EXPECT_FLOAT_EQ(Float(Device(d3drs::FOGSTART)), 51.0f);
  EXPECT_FLOAT_EQ(Float(Device(d3drs::FOGEND)), 101.0f);
  EXPECT_FLOAT_EQ(Float(Device(d3drs::FOGDENSITY)), 0.02f);
  EXPECT_EQ(Device(d3drs::FOGTABLEMODE), 3u);
  EXPECT_EQ(Device(d3drs::FOGVERTEXMODE), 0u);
  EXPECT_EQ(Device(d3drs::RANGEFOGENABLE), 0u);
  // Opaque ARGB. The green of 0.5 becomes 0.5 * 255 = 127.5, cut down to 127 or 0x7F and not
  // rounded up to 0x80.
  EXPECT_EQ(Device(d3drs::FOGCOLOR), 0xFFFF7F00u);

  // The far value lengthens the fog's end; range fog swaps the modes.
  renderer->SetMaxFogValue(0.5f);
  // The maximum fog value of 0.5 set just above adds half of the 100 units between near and far,
  // so the end moves from 101 to 151.
  fog->SetFogFunction(1);
  states->ApplyFog(fog);
  EXPECT_FLOAT_EQ(Float(Device(d3drs::FOGEND)), 151.0f);
  EXPECT_EQ(Device(d3drs::FOGTABLEMODE), 0u);
  EXPECT_EQ(Device(d3drs::FOGVERTEXMODE), 3u);
  EXPECT_EQ(Device(d3drs::RANGEFOGENABLE), 1u);
  // Vertex fog turns the device's fog off; so does a property without fog.
  fog->SetFogFunction(2);
  states->ApplyFog(fog);
  EXPECT_EQ(Device(d3drs::FOGENABLE), 0u);
  // Function 2 is undone and applied before the fog flag is cleared, so the last check depends on
  // the flag and not on the function.
  fog->SetFogFunction(0);
  states->ApplyFog(fog);
  fog->SetFog(false);
  states->ApplyFog(fog);
  EXPECT_EQ(Device(d3drs::FOGENABLE), 0u);
}

TEST_F(RenderStates, MirroredViewsSwapTheCulling) {
  NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
  struct Case {
    uint32_t mode;
    bool mirrored;
    uint32_t cull;
  };
  // In Direct3D 9, CULLMODE 1 culls nothing, 2 culls clockwise faces and 3 counterclockwise ones.
  // Mirroring reverses the winding on screen, so draw mode 2 goes from 3 to 2, while mode 3 draws
  // both sides and stays at 1 even when mirrored.
  for (Case c : {Case{0, false, 2}, Case{1, true, 3}, Case{2, false, 3}, Case{2, true, 2},
                 Case{3, true, 1}}) {
    stencil->SetDrawMode(c.mode);
    renderer->SetLeftRightSwap(c.mirrored);
    states->ApplyStencil(stencil);
    EXPECT_EQ(Device(d3drs::CULLMODE), c.cull) << c.mode << " " << c.mirrored;
    EXPECT_EQ(Device(d3drs::STENCILENABLE), 0u);
  }
}

TEST_F(RenderStates, AlphaBlendingTestingAndCoverage) {
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(false);
  states->ApplyAlpha(alpha);
  // Without coverage the driver switch is still written the first time.
  EXPECT_EQ(Device(d3drs::POINTSIZE), 0x304D3241u);
  EXPECT_EQ(Device(d3drs::ADAPTIVETESS_Y), 0u);
  EXPECT_EQ(Device(d3drs::ALPHABLENDENABLE), 0u);

  alpha->SetAlphaBlending(true);
  // The engine's enumerators are translated, not passed through by chance: the checks below expect
  // 2 and 11 for the blend factors and 5 for the test function. The reference value 128 arrives
  // unchanged.
  alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
  alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_SRCALPHASAT);
  alpha->SetAlphaTesting(true);
  alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
  alpha->SetTestRef(128);
  // Flag bit 14 asks for coverage. It is added to the existing flags so the blend and test
  // settings made above survive; the cast narrows the result, which the 32-bit constant had
  // widened.
  alpha->SetFlags(uint16_t(alpha->GetFlags() | (1u << 14)));
  states->ApplyAlpha(alpha);
  EXPECT_EQ(Device(d3drs::ALPHABLENDENABLE), 1u);
  EXPECT_EQ(Device(d3drs::SRCBLEND), 2u);
  EXPECT_EQ(Device(d3drs::DESTBLEND), 11u);
  EXPECT_EQ(Device(d3drs::ALPHATESTENABLE), 1u);
  EXPECT_EQ(Device(d3drs::ALPHAFUNC), 5u);
  EXPECT_EQ(Device(d3drs::ALPHAREF), 128u);
  // With the bit set both driver switches change: ADAPTIVETESS_Y leaves 0, and the top byte of
  // POINTSIZE goes from 0x30 to 0x31.
  EXPECT_EQ(Device(d3drs::ADAPTIVETESS_Y), 0x434F5441u);
  EXPECT_EQ(Device(d3drs::POINTSIZE), 0x314D3241u);
}

TEST_F(RenderStates, DepthBufferTestAndWrite) {
  NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
  struct Case {
    bool test, write;
    uint32_t enable, func, writeState;
  };
  // Writing without testing keeps ZENABLE at 1 and uses comparison 8, which lets every pixel pass,
  // because Direct3D 9 writes no depth while ZENABLE is 0. Only the case with neither test nor
  // write turns the buffer off.
  for (Case c :
       {Case{true, true, 1, 4, 1}, Case{false, true, 1, 8, 1}, Case{false, false, 0, 8, 0}}) {
    z->SetZBufferTest(c.test);
    z->SetZBufferWrite(c.write);
    states->ApplyZBuffer(z);
    EXPECT_EQ(Device(d3drs::ZENABLE), c.enable);
    EXPECT_EQ(Device(d3drs::ZFUNC), c.func);
    EXPECT_EQ(Device(d3drs::ZWRITEENABLE), c.writeState);
  }
}

TEST_F(RenderStates, ThePropertyStateOfDefaults) {
  NiPointer<NiPropertyState> state = new NiPropertyState;
  states->ApplyPropertyState(state);
  EXPECT_EQ(Device(d3drs::FILLMODE), 3u);
  EXPECT_EQ(Device(d3drs::SHADEMODE), 2u);
  EXPECT_EQ(Device(d3drs::DITHERENABLE), 0u);
  EXPECT_EQ(Device(d3drs::SPECULARENABLE), 0u);
  EXPECT_EQ(Device(d3drs::FOGENABLE), 0u);
  // A null state must be accepted; the test only asks that the call returns.
  states->ApplyPropertyState(nullptr);
}

TEST_F(RenderStates, OnlyAMixedDeviceSwitchesProcessing) {
  EXPECT_FALSE(states->IsSoftwareVertexProcessing());
  // The fixture's device was not created for mixed processing, so the request is ignored and the
  // answer stays false.
  states->SetSoftwareVertexProcessing(true);
  EXPECT_FALSE(states->IsSoftwareVertexProcessing());

  // A second renderer lives beside the fixture's own until the end of this test; m belongs to it
  // and must not be used longer.
  NiDX9RendererPtr mixed =
      NiDX9Renderer::Create(320, 240, 0, 2, 2, 0, NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX);
  ASSERT_NE(mixed, nullptr);
  NiDX9RenderStateManager* m = mixed->GetRenderState();
  m->SetVertexShader(0);
  m->SetSoftwareVertexProcessing(true);
  EXPECT_TRUE(m->IsSoftwareVertexProcessing());
  EXPECT_EQ(m->GetVertexShader(), 0u);
}

// The vertex input is one slot shared by FVF codes and declarations: a code
// set again after a pass bound its own declaration is sent again (and the
// other way round), while a repeat of what is bound costs nothing.
TEST_F(RenderStates, TheVertexInputIsReboundAfterTheOtherKind) {
  // The call below takes no element count, so the entry with stream 0xFF has to end the array.
  const plat::gpu::VertexElement elements[] = {
      {0, 0, plat::gpu::decl::kFloat3, 0, plat::gpu::decl::kPosition, 0},
      {0xFF, 0, plat::gpu::decl::kUnused, 0, 0, 0}};
  // Both handles come from the same elements. The case \"DE\" still expects two calls, so the
  // cache has to compare handles and not contents.
  plat::gpu::Handle passDeclarations[2] = {};
  for (plat::gpu::Handle& d : passDeclarations)
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &d), plat::gpu::Result::kOk);
  const uint32_t codes[2] = {0x042, 0x112};  // position and colour; position, normal, one set
  // The handle last bound on the device, from its call record.
  auto bound = [&] {
    // The last matching entry of the current frame is the live binding, and 21 is the length of
    // the searched text with its space. Without an entry the result is ~0u, the same value that
    // marks a code's handle as not yet seen.
    const std::string frame = plat::gpu::record::CurrentFrame(*device);
    const size_t at = frame.rfind("SetVertexDeclaration ");
    return at == std::string::npos ? ~0u : uint32_t(std::stoul(frame.substr(at + 21)));
  };
  struct Case {
    const char* what;
    const char* steps;  // F, G: the two codes; D, E: the two declarations
    // Read in step with steps, so both strings need the same length.
    const char* sent;   // 1 where the step reaches the device
  };
  const Case cases[] = {
      {"a code twice", "FF", "10"},
      {"a declaration twice", "DD", "10"},
      {"a code again after a pass's declaration", "FDF", "111"},
      {"a declaration again after a code", "DFD", "111"},
      {"two codes, then the first again", "FGF", "111"},
      {"two declarations", "DE", "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the binding left by the previous case; otherwise the first step could be swallowed,
    // though each case expects it to be sent.
    states->ResetRenderState();
    std::vector<uint32_t> codeHandles(2, ~0u);
    for (size_t i = 0; c.steps[i]; ++i) {
      const uint64_t before = Calls("SetVertexDeclaration");
      const char step = c.steps[i];
      const bool isCode = step == 'F' || step == 'G';
      const int which = (step == 'G' || step == 'E') ? 1 : 0;
      if (isCode)
        states->SetFVF(codes[which]);
      else
        states->SetDeclaration(passDeclarations[which]);
      EXPECT_EQ(Calls("SetVertexDeclaration") - before, c.sent[i] == '1' ? 1u : 0u) << "step " << i;
      // After a step that sent nothing this finds the older entry, which must still be the right
      // one. In \"FF\" the second step reads the handle bound by the first.
      const uint32_t now = bound();
      if (!isCode) {
        EXPECT_EQ(now, passDeclarations[which]) << "step " << i;
      } else {
        // A code keeps the one declaration made for it.
        if (codeHandles[which] == ~0u) codeHandles[which] = now;
        // In \"FGF\" the third step must find the handle noted in the first, so a code may not get
        // a new declaration each time it returns.
        EXPECT_EQ(now, codeHandles[which]) << "step " << i;
        EXPECT_NE(now, passDeclarations[0]) << "step " << i;
        EXPECT_NE(now, passDeclarations[1]) << "step " << i;
      }
    }
  }
  for (plat::gpu::Handle d : passDeclarations) device->Release(d);
}

TEST_F(RenderStates, ProgramsDeclarationsAndTexturesAreCached) {
  plat::gpu::Handle texture = 0;
  ASSERT_EQ(
      device->CreateTexture(4, 4, 1, 0, d3dfmt::A8R8G8B8, plat::gpu::Pool::kManaged, &texture),
      plat::gpu::Result::kOk);
  const uint64_t before = Calls("SetTexture");
  states->SetTexture(0, texture);
  states->SetTexture(0, texture);
  EXPECT_EQ(Calls("SetTexture"), before + 1);
  EXPECT_EQ(states->GetTexture(0), texture);
  // Unbinds the texture before its release, so that no stage is left with a dead handle.
  states->SetTexture(0, 0);
  device->Release(texture);
}

}  // namespace

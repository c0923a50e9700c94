// A shader pass: texture and sampler names matched against the pixel
// program's bindings, texture slots, constant maps resolved again after a
// program change, and the stages it binds.
#include "engine/d3d10/ni_d3d10_shader_pass.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/d3d10/ni_d3d10_device_state.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {
namespace {

namespace rt = plat::gpu::rt;

// A pass is created for each test on top of the renderer fixture and let go before that fixture is
// torn down. PixelProgram gives a pixel shader a reflection written by hand, so a test decides
// exactly which names, registers and buffers the pass finds, without compiling anything. The tests
// set names, textures, programs or constant maps on the pass, then call BuildBindingMaps or one of
// the Apply methods and read the result from the pass or from the renderer's state. Both Apply
// methods and PostRender report success as 0.
class ShaderPassTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_TRUE(NiD3D10ShaderPass::Create(pass));
  }
  void TearDown() override {
    pass = nullptr;
    RendererTest::TearDown();
  }
  static NiPointer<NiD3D10PixelShader> PixelProgram(std::vector<rt::BoundResourceDesc> resources,
                                                    std::vector<rt::ConstantBufferDesc> buffers) {
    NiPointer<NiD3D10PixelShader> ps = new NiD3D10PixelShader(nullptr, nullptr);
    auto reflection = std::make_shared<rt::ShaderReflection>();
    reflection->stage = rt::ShaderStage::kPixel;
    reflection->resources = std::move(resources);
    reflection->constantBuffers = std::move(buffers);
    // The pass looks up names in this reflection, so it has to be attached before the shader is
    // given to a pass that builds its maps.
    ps->SetShaderReflection(reflection, true);
    return ps;
  }
  NiD3D10ShaderPassPtr pass;
};

TEST_F(ShaderPassTest, SamplersAndTexturesFindTheirRegistersByName) {
  rt::BoundResourceDesc sampler{"BaseSampler", rt::BoundKind::kSampler, 3, 1};
  rt::BoundResourceDesc texture{"BaseMap", rt::BoundKind::kTexture, 2, 1};
  rt::BoundResourceDesc stray{"Unnamed", rt::BoundKind::kSampler, 5, 1};
  rt::BoundResourceDesc cb{"$Globals", rt::BoundKind::kConstantBuffer, 0, 1};
  pass->SetPixelShader(PixelProgram({sampler, texture, stray, cb}, {}));
  // The name differs from the program's "BaseSampler" in case only and must still match.
  ASSERT_TRUE(pass->SetSamplerName(0, "basesampler"));
  ASSERT_TRUE(pass->SetTexture(0, "BaseMap", 0, 0, 0));
  // The program has no GlowMap, so slot 1 must not turn up anywhere in the texture map.
  ASSERT_TRUE(pass->SetTexture(1, "GlowMap", 0, 0, 0));
  ASSERT_TRUE(pass->BuildBindingMaps());
  const uint8_t* samplers = pass->GetSamplerMap();
  // The map is indexed by the program's register and holds the pass's slot: BaseSampler sits at
  // register 3 and was named on slot 0, so entry 3 is 0.
  EXPECT_EQ(samplers[3], 0);
  // The program uses register 5 under a name the pass was never given, so the identity entry 5 is
  // replaced by UNBOUND.
  EXPECT_EQ(samplers[5], NiD3D10ShaderPass::UNBOUND);
  EXPECT_EQ(samplers[0], 0) << "registers the program does not use keep the identity";
  EXPECT_EQ(samplers[7], 7);
  const uint8_t* textures = pass->GetTextureMap();
  EXPECT_EQ(textures[2], 0);
  // Textures have no identity default, unlike samplers: a register without a matching name stays
  // unbound.
  for (uint32_t i = 0; i < NiD3D10ShaderPass::SLOTS; ++i)
    if (i != 2) EXPECT_EQ(textures[i], NiD3D10ShaderPass::UNBOUND) << "register " << i;
}

TEST_F(ShaderPassTest, WithoutAPixelProgramNothingIsBound) {
  pass->SetTexture(0, "BaseMap", 0, 0, 0);
  ASSERT_TRUE(pass->BuildBindingMaps());
  for (uint32_t i = 0; i < NiD3D10ShaderPass::SLOTS; ++i) {
    EXPECT_EQ(pass->GetTextureMap()[i], NiD3D10ShaderPass::UNBOUND);
    // With no program to match against, sampler entries keep the identity while texture entries
    // are unbound.
    EXPECT_EQ(pass->GetSamplerMap()[i], i);
  }
}

TEST_F(ShaderPassTest, TextureSlotsCountTheHighestNamed) {
  for (uint32_t slot = 0; slot < 5; ++slot)
    ASSERT_TRUE(pass->SetTexture(slot, "t", 0x10000, slot, uint16_t(slot * 10)));
  // Naming a slot below the highest again leaves the count at 5.
  pass->SetTexture(2, "again", 0, 0, 0);
  EXPECT_EQ(pass->GetTextureCount(), 5u);
  pass->SetTexture(7, "far", 0x20000, 3, 70);
  // The count is the highest named slot plus one, 7 + 1 = 8, although slots 5 and 6 were never
  // set.
  EXPECT_EQ(pass->GetTextureCount(), 8u);
  // The two middle arguments are combined into one word: 0x20000 with 3 gives 0x20003.
  EXPECT_EQ(pass->GetTextureFlags(7), 0x20003u);
  EXPECT_EQ(pass->GetTextureValue(7), 70u);
  EXPECT_EQ(pass->GetTextureFlags(8), 0u);
  EXPECT_FALSE(pass->SetTexture(16, "none", 0, 0, 0));
  // Allocation takes the slot after the highest named one, so it returns 8 and passes over the
  // free slots 5 and 6.
  EXPECT_EQ(pass->AllocateTextureSlot(), 8u);
  EXPECT_EQ(pass->GetTextureCount(), 9u);
  while (pass->GetTextureCount() < 16) pass->AllocateTextureSlot();
  // All 16 slots are counted now, so allocation fails with 0xFFFFFFFF instead of a slot number.
  EXPECT_EQ(pass->AllocateTextureSlot(), 0xFFFFFFFFu);
  pass->ResetTextures();
  EXPECT_EQ(pass->GetTextureCount(), 0u);
  EXPECT_STREQ(pass->GetTextureName(3).c_str(), "");
}

TEST_F(ShaderPassTest, AChangedProgramResolvesTheConstantBuffersAgain) {
  rt::ConstantBufferDesc globals;
  globals.name = "$Globals";
  globals.size = 16;
  rt::ShaderVariableDesc tint;
  tint.name = "tint";
  tint.size = 16;
  tint.variableClass = rt::VariableClass::kVector;
  tint.columns = 4;
  globals.variables = {tint};
  NiD3D10ShaderConstantMapPtr map = new NiD3D10ShaderConstantMap(1);
  const float colour[4] = {1, 0, 0, 1};
  // The name and the 16 bytes agree with the variable in the reflected buffer, which is how the
  // entry finds its place there.
  map->AddConstantEntry("tint", 0x10000000u, 0, 0, 0, nullptr, 16, 16, colour, true);
  pass->SetPixelConstantMap(0, map);
  EXPECT_EQ(pass->GetPixelConstantMap(0), map);
  EXPECT_EQ(pass->GetPixelConstantMap(1), nullptr);
  pass->SetPixelShader(PixelProgram({}, {globals}));
  NiD3D10ShaderPass::DrawArgs args;
  EXPECT_FALSE(pass->AreConstantMapsResolved());
  // Setting a program only marks the maps as unresolved; the work happens here, on the next apply,
  // which also creates the map's constant buffer.
  EXPECT_EQ(pass->ApplyConstantBuffers(args), 0u);
  EXPECT_TRUE(pass->AreConstantMapsResolved());
  ASSERT_NE(map->GetConstantBuffer(), nullptr);
  EXPECT_EQ(map->GetConstantBuffer()->GetSlotIndex(), 0);
  // The buffer bound on the pixel stage has to be the very one the map fills, not a copy.
  EXPECT_EQ(renderer->GetConstantBufferBindings()->GetSlot(rt::ShaderStage::kPixel, 0),
            map->GetConstantBuffer()->GetDataStream()->GetSharedBuffer());
  // A new vertex program makes the pass resolve again too, although its only map belongs to the
  // pixel stage.
  pass->SetVertexShader(new NiD3D10VertexShader(nullptr, nullptr));
  EXPECT_FALSE(pass->AreConstantMapsResolved());
  pass->ApplyConstantBuffers(args);
  EXPECT_TRUE(pass->AreConstantMapsResolved());
}

TEST_F(ShaderPassTest, ApplyingShadersClearsStagesWithoutAProgram) {
  NiD3D10ShaderPass::DrawArgs args;
  pass->ApplyShaders(args);
  NiD3D10DeviceState* state = renderer->GetDeviceState();
  // A missing program is applied as an empty stage, so a shader left by an earlier pass cannot
  // stay bound.
  EXPECT_EQ(state->GetShader(rt::ShaderStage::kVertex), nullptr);
  EXPECT_EQ(state->GetShader(rt::ShaderStage::kPixel), nullptr);
  EXPECT_EQ(pass->ApplyRenderState(args), 0u);
  EXPECT_EQ(pass->PostRender(0), 0u);
}

}  // namespace
}  // namespace d3d10_test

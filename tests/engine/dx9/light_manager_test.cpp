/*
 * Checks how scene lights become device lights and lighting render states. Each test fills an
 * effect state with lights, calls SetState through Draw, then reads the manager's entries, the
 * renderer's render states or the device's call counts. The manager under test is the fixture's
 * own, but it writes to the renderer's render state and device, so it must be destroyed before the
 * renderer. The vertex colour property decides whether scene lights count at all and where the
 * material colours come from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_dx9_light_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

class LightManager : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
    manager = std::make_unique<NiDX9DeviceLightManager>(renderer->GetRenderState(), device);
    effects = new NiDynamicEffectState;
    lit = new NiVertexColorProperty;
    lit->SetFlags(8);  // emissive, ambient and diffuse lit; material colours
  }
  // The order matters: the manager holds plain pointers to the renderer's render state and device,
  // so it goes first, and the renderer goes before the base fixture takes down what it stands on.
  void TearDown() override {
    manager.reset();
    lights.clear();
    effects = nullptr;
    lit = nullptr;
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  template <typename T>
  T* Add(float dimmer = 1.0f) {
    // The cast is unchecked, so T must be the class whose CreateObject is called. `lights` holds a
    // reference for the whole test; callers get a borrowed pointer. Lights enter the effect state
    // in the order of the calls, which the eight-light test relies on.
    auto* light = static_cast<T*>(T::CreateObject());
    light->SetDimmer(dimmer);
    lights.emplace_back(light);
    effects->AddEffect(light);
    return light;
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // Asks the renderer's render state, not the device; a test that wants the value the device
  // received has to query `device` itself.
  uint32_t State(uint32_t state) const { return renderer->GetRenderState()->GetRenderState(state); }
  void Draw() { manager->SetState(effects, nullptr, lit); }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  std::unique_ptr<NiDX9DeviceLightManager> manager;
  NiPointer<NiDynamicEffectState> effects;
  NiPointer<NiVertexColorProperty> lit;
  std::vector<NiPointer<NiLight>> lights;
};

TEST_F(LightManager, TenPointLightsEnableTheFirstEight) {
  std::vector<NiPointLight*> points;
  for (int i = 0; i < 10; ++i) points.push_back(Add<NiPointLight>());
  Draw();
  EXPECT_EQ(manager->GetEnabledCount(), 8u);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(manager->GetEntry(points[i]), nullptr) << i;
    EXPECT_TRUE(manager->GetEntry(points[i])->m_bEnabled) << i;
  }
  // Lights past the eighth get no entry at all, rather than a disabled one.
  EXPECT_EQ(manager->GetEntry(points[8]), nullptr);
  EXPECT_EQ(manager->GetEntry(points[9]), nullptr);
  EXPECT_EQ(State(d3drs::LIGHTING), 1u);
  EXPECT_EQ(device->GetRenderState(d3drs::LIGHTING), 1u);
}

struct AmbientCase {
  const char* name;
  float first, second;
  uint32_t expected;
};
class AmbientSum : public LightManager, public ::testing::WithParamInterface<AmbientCase> {};

TEST_P(AmbientSum, AddsDimmedAmbientColoursAndTruncates) {
  for (float value : {GetParam().first, GetParam().second}) {
    NiAmbientLight* light = Add<NiAmbientLight>();
    light->SetAmbientColor({value, value, value});
  }
  Draw();
  EXPECT_EQ(State(d3drs::AMBIENT), GetParam().expected);
  EXPECT_EQ(manager->GetEnabledCount(), 0u);  // ambient lights take no slot
}
// The two values are added, clamped to 1 and scaled by 255 under an alpha of 0xFF: 0.3 + 0.3 =
// 0.6, times 255 is 153, or 0x99 in each channel. 0.8 + 0.7 = 1.5 is cut to 1 and gives 0xFF.
INSTANTIATE_TEST_SUITE_P(Lights, AmbientSum,
                         ::testing::Values(AmbientCase{"TwoOfPointThree", 0.3f, 0.3f, 0xFF999999u},
                                           AmbientCase{"AboveOneSaturates", 0.8f, 0.7f,
                                                       0xFFFFFFFFu},
                                           AmbientCase{"None", 0.0f, 0.0f, 0xFF000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightManager, DarkAndSwitchedOffLightsAreIgnored) {
  NiPointLight* dark = Add<NiPointLight>(0.005f);
  NiPointLight* off = Add<NiPointLight>();
  off->SetSwitch(false);
  NiPointLight* edge = Add<NiPointLight>(0.01f);
  NiAmbientLight* dim = Add<NiAmbientLight>(0.005f);
  dim->SetAmbientColor({1, 1, 1});
  Draw();
  EXPECT_EQ(manager->GetEntry(dark), nullptr);
  EXPECT_EQ(manager->GetEntry(off), nullptr);
  ASSERT_NE(manager->GetEntry(edge), nullptr);  // exactly 0.01 counts
  EXPECT_EQ(manager->GetEnabledCount(), 1u);
  // White dimmed by 0.005 would still add 0.005 * 255 = 1.275, truncated to 1 per channel, so
  // plain black shows that the light was skipped and not merely rounded away.
  EXPECT_EQ(State(d3drs::AMBIENT), 0xFF000000u);
}

TEST_F(LightManager, ConvertsEachKindOfLight) {
  NiSpotLight* spot = Add<NiSpotLight>(0.5f);
  spot->SetSpotAngle(30.0f);
  spot->SetSpotExponent(2.0f);
  spot->SetDiffuseColor({1.0f, 0.5f, 0.25f});
  NiDirectionalLight* sun = Add<NiDirectionalLight>();
  NiPointLight* point = Add<NiPointLight>();
  point->SetConstantAttenuation(0.5f);
  Draw();
  const plat::gpu::Light& s = manager->GetEntry(spot)->m_kD3DLight;
  EXPECT_EQ(s.type, plat::gpu::light::kSpot);
  // The engine's spot angle is measured from the axis while phi spans the whole cone: 2 * 30
  // degrees is 60, or 1.0472 radians.
  EXPECT_NEAR(s.phi, 1.0472f, 1e-4f);
  EXPECT_EQ(s.theta, 0.0f);
  EXPECT_EQ(s.falloff, 2.0f);
  EXPECT_FLOAT_EQ(s.range, 1.8446743e19f);
  // The dimmer scales the colour, 0.5 * 0.5 = 0.25, but leaves alpha at 1.
  EXPECT_FLOAT_EQ(s.diffuse[1], 0.25f);
  EXPECT_FLOAT_EQ(s.diffuse[3], 1.0f);
  EXPECT_EQ(manager->GetEntry(sun)->m_kD3DLight.type, plat::gpu::light::kDirectional);
  const plat::gpu::Light& p = manager->GetEntry(point)->m_kD3DLight;
  EXPECT_EQ(p.type, plat::gpu::light::kPoint);
  EXPECT_EQ(p.attenuation0, 0.5f);
  EXPECT_EQ(p.attenuation1, 1.0f);
}

TEST_F(LightManager, TheSameStateTwiceCostsNoLightCalls) {
  for (int i = 0; i < 3; ++i) Add<NiPointLight>();
  Draw();
  const uint64_t set = Calls("SetLight"), enable = Calls("LightEnable");
  EXPECT_EQ(enable, 3u);
  Draw();
  EXPECT_EQ(Calls("SetLight"), set);
  EXPECT_EQ(Calls("LightEnable"), enable);
  // A changed light is sent again, once.
  lights[0]->IncRevisionID();
  // Disabling takes the slots from all three lights, so the two with an unchanged revision are
  // sent again too: the count rises by 3, not by 1.
  manager->DisableAllLights();
  Draw();
  EXPECT_EQ(Calls("SetLight"), set + 3);  // each light re-takes a device slot
  EXPECT_EQ(manager->GetEnabledCount(), 3u);
}

TEST_F(LightManager, AReplacedBaseMapTurnsLightingOff) {
  Add<NiPointLight>();
  Draw();
  ASSERT_EQ(State(d3drs::LIGHTING), 1u);
  NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::BGRA32);
  NiSourceTexturePtr texture = NiSourceTexture::Create(pixels);
  NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
  texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 0));
  // Mode 0 lets the texel replace the lit colour, so lighting would contribute nothing.
  texturing->SetApplyMode(0);
  manager->SetState(effects, texturing, lit);
  EXPECT_EQ(State(d3drs::LIGHTING), 0u);
  texturing->SetApplyMode(2);  // modulate: lit again
  // The same property object comes back with another mode, so the manager has to look at its
  // contents and not just compare pointers.
  manager->SetState(effects, texturing, lit);
  EXPECT_EQ(State(d3drs::LIGHTING), 1u);
}

struct SourceCase {
  const char* name;
  uint16_t flags;
  uint32_t lighting, emissive, ambient, diffuse;
};
class MaterialSources : public LightManager, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(MaterialSources, FollowTheVertexColourProperty) {
  Add<NiPointLight>();
  lit->SetFlags(GetParam().flags);
  Draw();
  EXPECT_EQ(State(d3drs::LIGHTING), GetParam().lighting);
  EXPECT_EQ(State(d3drs::EMISSIVEMATERIALSOURCE), GetParam().emissive);
  EXPECT_EQ(State(d3drs::AMBIENTMATERIALSOURCE), GetParam().ambient);
  EXPECT_EQ(State(d3drs::DIFFUSEMATERIALSOURCE), GetParam().diffuse);
}
// Bit 8 turns on ambient and diffuse lighting, 16 takes emissive from the vertex colour, and 32
// takes ambient and diffuse from it. A source of 0 is the material, 1 the vertex colour. Without
// bit 8, flags 16 switch lighting off and leave the sources at 0, while flags 0 keep it on for the
// material's emissive colour.
INSTANTIATE_TEST_SUITE_P(Lights, MaterialSources,
                         ::testing::Values(SourceCase{"LitMaterial", 8, 1, 0, 0, 0},
                                           SourceCase{"LitEmissiveFromVertex", 8 | 16, 1, 1, 0, 0},
                                           SourceCase{"LitAmbientDiffuseFromVertex", 8 | 32, 1, 0,
                                                      1, 1},
                                           SourceCase{"UnlitVertexColours", 16, 0, 0, 0, 0},
                                           SourceCase{"EmissiveOnlyMaterial", 0, 1, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightManager, EmissiveOnlyEnablesNoSceneLight) {
  Add<NiPointLight>();
  NiAmbientLight* ambient = Add<NiAmbientLight>();
  ambient->SetAmbientColor({1, 1, 1});
  lit->SetFlags(0);
  Draw();
  // Lighting is on with flags 0, yet the point light takes no slot and the white ambient light
  // adds nothing to the black.
  EXPECT_EQ(manager->GetEnabledCount(), 0u);
  EXPECT_EQ(State(d3drs::AMBIENT), 0xFF000000u);
}

TEST_F(LightManager, AfterAResetLightsComeBackWithNewIndices) {
  NiPointLight* a = Add<NiPointLight>();
  NiPointLight* b = Add<NiPointLight>();
  Draw();
  const uint32_t first = manager->GetEntry(a)->m_uiIndex;
  EXPECT_EQ(manager->GetEntry(b)->m_uiIndex, first + 1);
  manager->RemoveAllLights();
  manager->ResetRenderStates();
  EXPECT_EQ(manager->CountIndicesInUse(), 0u);
  EXPECT_EQ(manager->GetLightCount(), 0u);
  Draw();
  // Indices are handed out upwards and not reused after the removal: the lights had first and
  // first + 1, and now get first + 2 and first + 3. The old pair no longer counts as in use.
  EXPECT_EQ(manager->GetEntry(a)->m_uiIndex, first + 2);
  EXPECT_EQ(manager->GetEntry(b)->m_uiIndex, first + 3);
  EXPECT_EQ(manager->CountIndicesInUse(), 2u);
  EXPECT_EQ(manager->GetEnabledCount(), 2u);
}

TEST_F(LightManager, RemovingALightFreesItsIndexAndSlot) {
  NiPointLight* a = Add<NiPointLight>();
  Draw();
  manager->RemoveLight(a);
  // `a` is still a valid key here because `lights` keeps the object alive; just the manager's
  // entry is gone.
  EXPECT_EQ(manager->GetEntry(a), nullptr);
  EXPECT_EQ(manager->GetEnabledCount(), 0u);
  EXPECT_EQ(manager->CountIndicesInUse(), 0u);
}

}  // namespace

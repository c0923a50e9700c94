/*
 * Tests the shadow system from the manager's start-up to the clicks it hands to the renderer. A
 * light owns a generator, the generator names a technique and registers with the manager, and
 * GenerateRenderClicks then fits the light's planes, assigns a shadow map and returns the clicks
 * that draw it. Around that path the tests cover limits on active generators and map memory,
 * saving, loading and cloning, the validator that skips clicks, and the blur passes of the
 * variance technique. The manager is a singleton with static settings, so the order of start-up,
 * shutdown and release matters throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_material_descriptor.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_screen_filling_render_view.h"
#include "engine/core/ni_shadow_click_generator.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

// Starts a fresh manager for each test and declares shader versions high enough for shadows to be
// supported. The renderer stays null unless a test makes one, because many checks need no drawing.
class ShadowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(NiShadowManager::Initialize());
    manager = NiShadowManager::GetShadowManager();
    manager->SetShaderVersions(3, 0, 0, 0, 3, 0);
  }
  // Lights go first, since they hold generators that point at the manager's techniques. The
  // manager goes before the renderer and the renderer before the engine, so that each is released
  // while what it was built on still exists.
  void TearDown() override {
    lights.clear();
    NiShadowManager::Shutdown();
    renderer = nullptr;
    EngineTest::TearDown();
  }
  // A point light with a generator, under the root, at the given place.
  template <typename Light>
  Light* AddLight(NiNode* root, const NiPoint3& at, bool active = true) {
    auto* light = new Light;
    light->SetTranslate(at);
    root->AttachChild(light);
    light->AttachAffectedNode(root);
    auto* generator = new NiShadowGenerator(light);
    // The bit is cleared before the manager sees the generator, so an inactive light is registered
    // without taking one of the limited active places.
    if (!active) generator->SetBit(NiShadowGenerator::ACTIVE, false);
    generator->SetShadowTechnique(manager->GetActiveShadowTechniqueSlot(0));
    manager->AddShadowGenerator(generator);
    // Keeps the light alive after the test's scene is gone, so a generator can still be registered
    // when the root has been dropped.
    lights.push_back(light);
    return light;
  }
  NiShadowManager* manager = nullptr;
  NiPointer<NiHeadlessRenderer> renderer;
  std::vector<NiDynamicEffectPtr> lights;
};

TEST_F(ShadowTest, StartUpRegistersThreeTechniquesAndTheGeneratorLoader) {
  struct Row {
    const char* name;
    uint16_t slot;
    const char* readSpot;
    const char* writeDirectional;
    uint32_t pixelLayout;
  };
  const Row rows[] = {{"NiStandardShadowTechnique", 0, "SpotShadowMap", "WriteDepthToColor", 9},
                      {"NiPCFShadowTechnique", 1, "SpotPCFShadowMap", "WriteDepthToColor", 9},
                      {"NiVSMShadowTechnique", 2, "SpotVSMShadowMap", "WriteVSMDepthToColor", 13}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    NiShadowTechnique* t = manager->GetActiveShadowTechnique(r.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, manager->GetKnownShadowTechnique(r.name));
    // The three built-in techniques use the same number as slot and as id; the two are separate
    // arguments when a technique is registered by hand.
    EXPECT_EQ(t->GetActiveTechniqueSlot(), r.slot);
    EXPECT_EQ(t->GetTechniqueID(), r.slot);
    EXPECT_STREQ(t->GetReadShaderName(NiShadowTechnique::SPOT), r.readSpot);
    EXPECT_STREQ(t->GetReadShaderName(NiShadowTechnique::POINT), "ShadowCubeMap");
    EXPECT_STREQ(t->GetWriteShaderName(NiShadowTechnique::DIRECTIONAL), r.writeDirectional);
    EXPECT_EQ(t->GetTextureFormatPrefs().m_ePixelLayout, r.pixelLayout);
  }
  NiShadowTechnique* vsm = manager->GetActiveShadowTechnique("NiVSMShadowTechnique");
  EXPECT_EQ(vsm->GetTextureFormatPrefs().m_eMipMapped, 2u);
  EXPECT_FLOAT_EQ(vsm->GetDefaultDepthBias(0, NiShadowTechnique::POINT), 0.98f);
  EXPECT_FLOAT_EQ(vsm->GetDefaultDepthBias(1, NiShadowTechnique::SPOT), 0.0001f);
  ASSERT_NE(manager->GetActiveShadowClickGenerator(), nullptr);
  EXPECT_STREQ(manager->GetActiveShadowClickGenerator()->GetName(),
               "NiDefaultShadowClickGenerator");
  EXPECT_NE(NiStream::GetLoader("NiShadowGenerator"), nullptr);
  // Shutdown also withdraws the stream loader. TearDown calls it once more after this, so a second
  // call without a manager has to be harmless.
  NiShadowManager::Shutdown();
  EXPECT_EQ(NiStream::GetLoader("NiShadowGenerator"), nullptr);
  EXPECT_EQ(NiShadowManager::GetShadowManager(), nullptr);
}

TEST_F(ShadowTest, ATakenSlotOrAKnownIdRefusesATechnique) {
  // The rows depend on their order. Slot 0 is taken, then id 1 is known, then slot 3 with id 5 is
  // accepted. From there on slots 0 to 3 are filled, so the last row meets a slot that was free
  // two rows earlier.
  struct Row {
    uint16_t slot, id;
    bool accepted;
  } const rows[] = {{0, 5, false}, {3, 1, false}, {3, 5, true}, {4, 6, false}, {3, 16, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "slot " << r.slot << " id " << r.id);
    auto* t = new NiShadowTechnique("Extra", "a", "b", "c", "d", "e", "f", true, false);
    const bool accepted = manager->RegisterShadowTechnique(t, r.slot, r.id);
    EXPECT_EQ(accepted, r.accepted);
    // A refused technique still belongs to the caller and keeps its unregistered slot value. An
    // accepted one has passed to the manager and must not be deleted here.
    if (!accepted) {
      EXPECT_EQ(t->GetActiveTechniqueSlot(), NiShadowTechnique::NOT_REGISTERED);
      delete t;
    }
  }
  EXPECT_NE(manager->GetActiveShadowTechniqueSlot(3), nullptr);
}

TEST_F(ShadowTest, ActiveGeneratorsStopAtTheMaximum) {
  NiNodePtr root = new NiNode;
  for (int i = 0; i < 9; ++i) AddLight<NiSpotLight>(root, {float(i), 0, 0});
  // A reference to the manager's own list, so the size checks after lowering the maximum see the
  // change without asking again.
  const auto& active = manager->GetActiveShadowGenerators();
  EXPECT_EQ(active.size(), 8u);
  NiShadowGenerator* ninth = lights[8]->GetShadowGenerator();
  // The ninth of nine lights finds the eight places taken. It is still registered, but it is
  // switched off, its light reports the plain spot type, and later attempts to activate it are
  // refused.
  EXPECT_FALSE(ninth->GetActive());
  EXPECT_EQ(lights[8]->GetEffectType(), NiDynamicEffect::SPOT_LIGHT);
  EXPECT_FALSE(ninth->SetActive(true));
  EXPECT_FALSE(manager->ActivateShadowGenerator(ninth, true));

  // Lowering the limit from 8 to 2 keeps the earliest entries and drops the later ones. The light
  // types change with it: light 0 still reports the shadow type while light 2 falls back to the
  // plain one.
  manager->SetMaxActiveShadowGenerators(2);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active.front(), lights[0]->GetShadowGenerator());
  EXPECT_EQ(active.back(), lights[1]->GetShadowGenerator());
  EXPECT_FALSE(lights[2]->GetShadowGenerator()->GetActive());
  EXPECT_EQ(lights[2]->GetEffectType(), NiDynamicEffect::SPOT_LIGHT);
  EXPECT_EQ(lights[0]->GetEffectType(), NiDynamicEffect::SHADOWSPOT_LIGHT);
}

TEST_F(ShadowTest, LoweringTheMaximumSwitchesOffAGeneratorThatLostItsLight) {
  NiNodePtr root = new NiNode;
  NiSpotLight* light = AddLight<NiSpotLight>(root, {1, 0, 0});
  // A counted pointer is needed here, because the light lets go of this generator when the second
  // one takes it over.
  NiShadowGeneratorPtr first = light->GetShadowGenerator();
  // A second generator naming the same light takes it over.
  auto* second = new NiShadowGenerator(light);
  second->SetShadowTechnique(manager->GetActiveShadowTechniqueSlot(0));
  manager->AddShadowGenerator(second);
  ASSERT_EQ(first->GetAssignedDynamicEffect(), nullptr);
  ASSERT_TRUE(first->GetActive());
  // The first generator is active but has no light any more. Switching it off therefore has to
  // work without a light whose type could be set back.
  manager->SetMaxActiveShadowGenerators(0);
  EXPECT_TRUE(manager->GetActiveShadowGenerators().empty());
  EXPECT_FALSE(first->GetActive());
  EXPECT_FALSE(second->GetActive());
}

TEST_F(ShadowTest, AnOffLightKeepsItsGeneratorOffAndItsTypePlain) {
  NiNodePtr root = new NiNode;
  auto* light = AddLight<NiPointLight>(root, {}, false);
  // The light is off and its generator inactive, so activation is refused. With true as the second
  // argument the switch takes the generator along: turning the light on activates it and gives the
  // shadow type, and turning it off undoes both.
  light->SetSwitch(false);
  NiShadowGenerator* g = light->GetShadowGenerator();
  EXPECT_FALSE(g->SetActive(true));
  EXPECT_FALSE(g->GetActive());
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::POINT_LIGHT);
  light->SetSwitch(true, true);
  EXPECT_TRUE(g->GetActive());
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::SHADOWPOINT_LIGHT);
  light->SetSwitch(false, true);
  EXPECT_FALSE(g->GetActive());
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::POINT_LIGHT);
}

TEST_F(ShadowTest, OldPixelShadersKeepShadowsOff) {
  // The fixture has already declared version 3 shaders, so the manager is restarted to begin
  // without them.
  NiShadowManager::Shutdown();
  NiShadowManager::Initialize();
  manager = NiShadowManager::GetShadowManager();
  struct Row {
    uint32_t pixel, vertex;
    bool supported;
  } const rows[] = {{1, 3, false}, {3, 1, false}, {2, 2, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.pixel << "/" << r.vertex);
    EXPECT_EQ(manager->SetShaderVersions(r.pixel, 0, 0, 0, r.vertex, 0), r.supported);
    // The request is made in every row, but it takes effect only with support: versions 2 and 2
    // pass, while a 1 on either side keeps shadows inactive.
    manager->SetActive(true);
    EXPECT_EQ(manager->GetActive(), r.supported);
  }
}

TEST_F(ShadowTest, MapRequestsClampTheSizeAndStayWithinTheBudget) {
  renderer = new NiHeadlessRenderer;
  const NiTexture::FormatPrefs prefs{9, 3, 0};
  // Both sides are cut from 4096 to 2048, and the memory is counted on the cut size: 2048 x 2048 x
  // 4 bytes is 16 MiB. The new map starts out in the available list.
  NiShadowMap* big = manager->RequestShadowMap(4096, 4096, prefs, 0, 3);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetWidth(), 2048u);
  EXPECT_EQ(big->GetHeight(), 2048u);
  EXPECT_EQ(big->GetFilterCode(), 3u);
  EXPECT_EQ(manager->GetMemoryUsed(), 2048u * 2048u * 4u);
  EXPECT_EQ(manager->GetAvailableShadowMaps().size(), 1u);
  ASSERT_NE(big->GetClick(), nullptr);
  EXPECT_EQ(big->GetClick()->GetValidator(), manager->GetValidator());
  EXPECT_EQ(big->GetClick()->GetClearAllBuffers(), 7u);

  // A second map of the same size shares the first one's depth buffer.
  NiShadowMap* second = manager->RequestShadowMap(2048, 2048, prefs, 0, 3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetClick()->GetRenderTargetGroup()->GetDepthStencilBuffer(),
            big->GetClick()->GetRenderTargetGroup()->GetDepthStencilBuffer());

  // Over budget: the available maps go first to make room.
  manager->SetMemoryBudget(2048u * 2048u * 4u + 1024u * 1024u * 4u);
  // The budget is now 20 MiB while the two large maps take 32. Dropping one leaves 16, and the new
  // 4 MiB map brings the total to exactly 20. That is why two maps remain, and why reaching the
  // budget exactly must be allowed.
  NiShadowMap* small = manager->RequestShadowMap(1024, 1024, prefs, 0, 3);
  ASSERT_NE(small, nullptr);
  EXPECT_LE(manager->GetMemoryUsed(), manager->GetMemoryBudget());
  EXPECT_EQ(manager->GetAllShadowMaps().size(), 2u);
  // With true the size has to match, so 512 finds nothing; with false a larger map may serve. The
  // format has to match in both cases: the request with a different mipmap preference fails
  // although the size is there.
  EXPECT_EQ(manager->FindAvailableShadowMap(1024, 1024, prefs, true), small);
  EXPECT_EQ(manager->FindAvailableShadowMap(512, 512, prefs, true), nullptr);
  EXPECT_NE(manager->FindAvailableShadowMap(512, 512, prefs, false), nullptr);
  EXPECT_EQ(manager->FindAvailableShadowMap(1024, 1024, {9, 3, 2}, false), nullptr);

  // Nothing available and no room: refused.
  manager->SetMemoryBudget(1);
  // Taking a map removes it from the available list, so the loop ends with the maps in use. Maps
  // in use cannot be dropped to make room, and the request below fails.
  while (!manager->GetAvailableShadowMaps().empty())
    manager->TakeShadowMap(manager->GetAvailableShadowMaps().front());
  EXPECT_EQ(manager->RequestShadowMap(64, 64, prefs, 0, 3), nullptr);
}

TEST_F(ShadowTest, ShadowTextureBytesFollowThePixelLayout) {
  // An 8 x 8 map has 64 texels, so the bytes show the size of one: 256 bytes for layout 9 is 4 per
  // texel, and 32 for layout 5 is half a byte. A mipmapped map counts a third more, rounded down:
  // 256 x 4 / 3 gives 341 and 512 x 4 / 3 gives 682.
  struct Row {
    uint32_t layout, mip, bytes;
  } const rows[] = {{0, 0, 64},    {7, 0, 64},  {1, 0, 128}, {5, 0, 32},  {11, 0, 512},
                    {14, 0, 1024}, {9, 0, 256}, {9, 2, 341}, {13, 1, 682}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "layout " << r.layout << " mip " << r.mip);
    EXPECT_EQ(NiShadowManager::ShadowTextureSize(8, 8, 1, {r.layout, 3, r.mip}), r.bytes);
  }
  // The third argument multiplies the result: six faces of 256 bytes make 1536.
  EXPECT_EQ(NiShadowManager::ShadowTextureSize(8, 8, 6, {9, 3, 0}), 1536u);
}

// Four point lights at 10, 5, 20 and 1 from the camera, two allowed: the
// nearest two stay on; a directional light always counts as nearest.
TEST_F(ShadowTest, ReorganizingKeepsTheNearestLights) {
  NiNodePtr root = new NiNode;
  NiPointer<NiCamera> camera = new NiCamera;
  root->AttachChild(camera);
  const float distances[4] = {10, 5, 20, 1};
  for (float d : distances) AddLight<NiPointLight>(root, {d, 0, 0}, false);
  // Distances are measured in world space, so the positions have to be brought up to date before
  // lights are compared.
  root->Update(0.0f);
  manager->SetSceneCamera(camera);
  manager->SetMaxActiveShadowGenerators(2);
  // A copy of the registered generators. It has to be taken again after a light is added, because
  // the copy would not contain the new one.
  NiShadowManager::GeneratorList all = manager->GetShadowGenerators();
  manager->GetActiveShadowClickGenerator()->ReorganizeActiveShadowGenerators(
      manager->GetActiveShadowGenerators(), all);
  // The distances are 10, 5, 20 and 1 in this order, so the second and the fourth light win the
  // two places.
  const bool expected[4] = {false, true, false, true};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(lights[size_t(i)]->GetShadowGenerator()->GetActive(), expected[i]) << i;

  auto* sun = AddLight<NiDirectionalLight>(root, {100, 0, 0}, false);
  root->Update(0.0f);
  all = manager->GetShadowGenerators();
  manager->GetActiveShadowClickGenerator()->ReorganizeActiveShadowGenerators(
      manager->GetActiveShadowGenerators(), all);
  // With the sun counted as nearest one place remains, and the light at distance 1 keeps it. The
  // light at 5 is pushed out, although it is much closer than the sun's position at 100.
  EXPECT_TRUE(sun->GetShadowGenerator()->GetActive());
  EXPECT_TRUE(lights[3]->GetShadowGenerator()->GetActive());
  EXPECT_FALSE(lights[1]->GetShadowGenerator()->GetActive());
}

TEST_F(ShadowTest, CasterAndReceiverListsLeaveOutTheirNodes) {
  NiNodePtr root = new NiNode;
  auto* shelter = new NiNode;
  root->AttachChild(shelter);
  NiTriShape* inside = MakeBoxShape({0, 0, 0}, 1.0f);
  shelter->AttachChild(inside);
  NiTriShape* outside = MakeBoxShape({5, 0, 0}, 1.0f);
  root->AttachChild(outside);
  NiTriShape* hidden = MakeBoxShape({9, 0, 0}, 1.0f);
  hidden->SetAppCulled(true);
  root->AttachChild(hidden);
  auto* light = AddLight<NiSpotLight>(root, {});
  NiShadowGenerator* g = light->GetShadowGenerator();
  g->AttachUnaffectedReceiverNode(shelter);
  // Attaching the same node again adds no second entry.
  g->AttachUnaffectedReceiverNode(shelter);
  EXPECT_EQ(g->GetUnaffectedReceiverNodeList().size(), 1u);
  NiShadowGenerator::GeometryList casters, receivers;
  g->GetCasterGeometryList(casters);
  g->GetReceiverGeometryList(receivers);
  // The shelter is exempt as a receiver only, so its box still casts. The hidden box is in neither
  // list because it is culled, and the lists follow the order of the scene.
  EXPECT_EQ(casters, (NiShadowGenerator::GeometryList{inside, outside}));
  EXPECT_EQ(receivers, (NiShadowGenerator::GeometryList{outside}));
  EXPECT_TRUE(g->IsUnaffectedReceiver(inside));
  EXPECT_FALSE(g->IsUnaffectedReceiver(outside));
}

// Beyond the bytes, this checks that links are rebuilt inside the loaded scene: the copied
// generator must name the copied light, and the light must report its shadow type again.
TEST_F(ShadowTest, AGeneratorSavesAndLoadsBackByteForByte) {
  NiNodePtr root = new NiNode;
  auto* casterFree = new NiNode;
  auto* receiverFree = new NiNode;
  root->AttachChild(casterFree);
  root->AttachChild(receiverFree);
  auto* light = AddLight<NiSpotLight>(root, {1, 2, 3});
  NiShadowGenerator* g = light->GetShadowGenerator();
  g->SetShadowTechnique(manager->GetActiveShadowTechnique("NiPCFShadowTechnique"));
  g->AttachUnaffectedCasterNode(casterFree);
  g->AttachUnaffectedReceiverNode(receiverFree);
  g->SetDepthBias(0.25f);
  g->SetNearClippingDist(2.0f);
  g->SetFarClippingDist(90.0f);
  g->SetDirLightFrustumWidth(12.0f);
  g->SetSizeHint(512);
  const std::vector<uint8_t> bytes = SaveScene(root);
  NiObjectPtr loaded = LoadScene(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(root->IsEqualTo(loaded));
  EXPECT_EQ(SaveScene(loaded), bytes);
  // Index 2 because the two exempt nodes were attached before the light.
  auto* copy = NiDynamicCast<NiSpotLight>(static_cast<NiNode*>(loaded.Get())->GetAt(2));
  ASSERT_NE(copy, nullptr);
  NiShadowGenerator* h = copy->GetShadowGenerator();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetAssignedDynamicEffect(), copy);
  EXPECT_EQ(copy->GetEffectType(), NiDynamicEffect::SHADOWSPOT_LIGHT);
  EXPECT_STREQ(h->GetShadowTechnique()->GetName(), "NiPCFShadowTechnique");
  EXPECT_FLOAT_EQ(h->GetFarClippingDist(), 90.0f);
  EXPECT_EQ(h->GetSizeHint(), 512u);
  // Loading registers the new generator with the running manager, next to the original one.
  EXPECT_EQ(manager->GetShadowGenerators().size(), 2u);
}

TEST_F(ShadowTest, AGeneratorOutlivingTheManagerLetsGoOfItsTechnique) {
  NiNodePtr root = new NiNode;
  auto* light = AddLight<NiSpotLight>(root, {1, 2, 3});
  // The light keeps its generator alive beyond the manager. The technique goes with the manager,
  // so the generator's pointer has to be cleared and not left dangling.
  NiShadowManager::Shutdown();
  manager = nullptr;
  NiShadowGenerator* g = light->GetShadowGenerator();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetShadowTechnique(), nullptr);
  // Saved without a technique name; a load takes the first active one.
  const std::vector<uint8_t> bytes = SaveScene(root);
  // A manager must be running again before the load, since the loaded generator takes its
  // technique from there.
  ASSERT_TRUE(NiShadowManager::Initialize());
  NiObjectPtr loaded = LoadScene(bytes);
  ASSERT_NE(loaded, nullptr);
  auto* copy = NiDynamicCast<NiSpotLight>(static_cast<NiNode*>(loaded.Get())->GetAt(0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetShadowGenerator(), nullptr);
  EXPECT_EQ(copy->GetShadowGenerator()->GetShadowTechnique(),
            NiShadowManager::GetShadowManager()->GetActiveShadowTechniqueSlot(0));
}

// A generator alone in a file: an unknown technique name gives the first
// active technique, and files before 20.3.0.7 carry no camera values.
TEST_F(ShadowTest, OlderFilesAndUnknownTechniquesLoad) {
  for (uint32_t version : {NifVersion(20, 3, 0, 6), NifVersion(20, 3, 0, 9)}) {
    SCOPED_TRACE(version);
    NifBytes body;
    // The body is written field by field in file order. The 0.5 is read back as the depth bias and
    // the 256 as the size hint. The newer version adds three floats, of which the first comes back
    // as the near distance 3 and the last as the directional width 5; for the older version both
    // stay 0.
    body.U32(0).U16(0x03DB).U32(0).U32(0).U32(kNifNullLink).F32(0.5f).U16(256);
    if (version >= NifVersion(20, 3, 0, 7)) body.F32(3).F32(4).F32(5);
    NifFileSpec spec;
    spec.version = version;
    spec.headerLine = version == NifVersion(20, 3, 0, 6) ? "Zuridoze File Format, Version 20.3.0.6"
                                                         : "Zuridoze File Format, Version 20.3.0.9";
    spec.classes = {"NiShadowGenerator"};
    spec.strings = {"NoSuchTechnique"};
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
    auto* g = NiDynamicCast<NiShadowGenerator>(loaded.Get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetShadowTechnique(), manager->GetActiveShadowTechniqueSlot(0));
    EXPECT_FLOAT_EQ(g->GetDepthBias(), 0.5f);
    EXPECT_EQ(g->GetSizeHint(), 256u);
    const float expected = version >= NifVersion(20, 3, 0, 7) ? 3.0f : 0.0f;
    EXPECT_FLOAT_EQ(g->GetNearClippingDist(), expected);
    EXPECT_FLOAT_EQ(g->GetDirLightFrustumWidth(), expected == 0.0f ? 0.0f : 5.0f);
  }
}

TEST_F(ShadowTest, ACloneOfALightCarriesACloneOfItsGenerator) {
  NiNodePtr root = new NiNode;
  auto* shelter = new NiNode;
  root->AttachChild(shelter);
  auto* light = AddLight<NiDirectionalLight>(root, {});
  // The exempt node lies inside the cloned tree, so the clone's list must name the copied shelter
  // and not the original. Otherwise the cloned light would exempt a node of another scene.
  light->GetShadowGenerator()->AttachUnaffectedReceiverNode(shelter);
  light->GetShadowGenerator()->SetDepthBias(0.125f);
  NiNodePtr copy = static_cast<NiNode*>(root->Clone());
  auto* copied = NiDynamicCast<NiDirectionalLight>(copy->GetAt(1));
  ASSERT_NE(copied, nullptr);
  NiShadowGenerator* g = copied->GetShadowGenerator();
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g, light->GetShadowGenerator());
  EXPECT_EQ(g->GetAssignedDynamicEffect(), copied);
  EXPECT_FLOAT_EQ(g->GetDepthBias(), 0.125f);
  ASSERT_EQ(g->GetUnaffectedReceiverNodeList().size(), 1u);
  EXPECT_EQ(g->GetUnaffectedReceiverNodeList()[0], copy->GetAt(0));
  EXPECT_EQ(manager->GetShadowGenerators().size(), 2u);
  // Releasing the copied scene also takes its generator out of the manager's list, which is back
  // to the original one.
  copy = nullptr;
  EXPECT_EQ(manager->GetShadowGenerators().size(), 1u);
}

TEST_F(ShadowTest, AnEffectPassAsksForTheShadowAgain) {
  renderer = new NiHeadlessRenderer;
  NiNodePtr root = new NiNode;
  root->AttachChild(MakeBoxShape({}, 1.0f));
  auto* light = AddLight<NiSpotLight>(root, {});
  root->AttachEffect(light);
  NiShadowGenerator* g = light->GetShadowGenerator();
  // Both bits are taken out first, so that finding them set later shows that they were raised
  // again in between.
  g->SetFlags(uint16_t(
      g->GetFlags() & ~(NiShadowGenerator::UPDATE_REQUESTED | NiShadowGenerator::DIRTY_SHADOWMAP)));
  auto* child = new NiNode;
  root->AttachChild(child);
  root->UpdateEffects();
  EXPECT_TRUE(g->GetFlags() & NiShadowGenerator::UPDATE_REQUESTED);
  EXPECT_TRUE(g->GetFlags() & NiShadowGenerator::DIRTY_SHADOWMAP);
}

// A spot light whose nearest caster surface is 0.4 away gets near 0.85;
// the far plane is 1.1 times the farthest surface.
TEST_F(ShadowTest, ASpotLightFitsItsPlanesToTheCasters) {
  renderer = new NiHeadlessRenderer;
  NiNodePtr root = new NiNode;
  NiTriShape* caster = MakeBoxShape({0, 0, 0}, 0.6f);
  root->AttachChild(caster);
  auto* light = AddLight<NiSpotLight>(root, {});
  light->SetSpotAngle(45.0f);
  root->Update(0.0f);
  // The bound is read in world space after a first update; the light is then placed by it and
  // needs an update of its own before planes can be fitted.
  const NiBound b = caster->GetWorldBound();
  light->SetTranslate(b.m_kCenter + NiPoint3(b.m_fRadius + 0.4f, 0, 0));
  root->Update(0.0f);
  NiShadowManager::ClickList& clicks = manager->GenerateRenderClicks();
  ASSERT_EQ(clicks.size(), 1u);
  NiShadowGenerator* g = light->GetShadowGenerator();
  EXPECT_NEAR(g->GetNearClippingDist(), 0.85f, 1e-5f);
  // The light stands at the radius plus 0.4 from the centre, so the far side of the bound is
  // another radius behind that: 2r + 0.4, with a tenth added.
  EXPECT_NEAR(g->GetFarClippingDist(), (2.0f * b.m_fRadius + 0.4f) * 1.1f, 1e-4f);
  // Generating the clicks answers the request, so the bit must be gone afterwards.
  EXPECT_FALSE(g->GetFlags() & NiShadowGenerator::UPDATE_REQUESTED);
  NiShadowMap* map = g->GetOwnedShadowMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetWidth(), 1024u);
  EXPECT_EQ(map->GetFilterCode(), 0u);
  EXPECT_EQ(map->GetClick()->GetGenerator(), g);
  EXPECT_TRUE(manager->GetAvailableShadowMaps().empty());
  // Switching the light's shadow off gives the map back.
  EXPECT_TRUE(g->SetActive(false));
  EXPECT_EQ(g->GetOwnedShadowMap(), nullptr);
  EXPECT_EQ(manager->GetAvailableShadowMaps().size(), 1u);
  EXPECT_EQ(map->GetClick()->GetGenerator(), nullptr);
}

// Merged caster bound of radius 10: near 5, far 480, half-size 10, camera
// 20 back from the bound's centre along the light.
TEST_F(ShadowTest, ADirectionalLightFitsItsBoxToTheCasters) {
  renderer = new NiHeadlessRenderer;
  NiNodePtr root = new NiNode;
  NiTriShape* caster = MakeBoxShape({3, 4, 5}, 1.0f);
  root->AttachChild(caster);
  // The position is deliberately far away. The camera place expected below comes from the caster
  // bound and the light's direction, not from where the light stands.
  auto* light = AddLight<NiDirectionalLight>(root, {50, 50, 50});
  root->Update(0.0f);
  const NiBound b = caster->GetWorldBound();
  NiShadowManager::ClickList& clicks = manager->GenerateRenderClicks();
  ASSERT_EQ(clicks.size(), 1u);
  NiShadowGenerator* g = light->GetShadowGenerator();
  const float r = b.m_fRadius;
  // The camera stands two radii before the centre, so the bound reaches from r to 3r along the
  // view. The near plane at r / 2 and the far plane at 48r enclose it; with r = 10 that is 10 to
  // 30 inside 5 to 480.
  EXPECT_FLOAT_EQ(g->GetNearClippingDist(), 0.5f * r);
  EXPECT_FLOAT_EQ(g->GetFarClippingDist(), r * 48.0f);
  EXPECT_FLOAT_EQ(g->GetDirLightFrustumWidth(), r);
  auto* view = static_cast<Ni3DRenderView*>(
      static_cast<NiShadowRenderClick*>(clicks.front().Get())->GetRenderViews().GetAt(0));
  const NiPoint3 expected = b.m_kCenter - light->GetWorldDirection() * (2.0f * r);
  const NiPoint3 at = view->GetCamera()->GetWorldTranslate();
  EXPECT_NEAR(at.x, expected.x, 1e-4f);
  EXPECT_NEAR(at.y, expected.y, 1e-4f);
  EXPECT_NEAR(at.z, expected.z, 1e-4f);
  EXPECT_TRUE(view->GetCamera()->GetViewFrustum().m_bOrtho);
}

namespace {
// A world point through a map's world-to-shadow-map matrix (row layout,
// column vectors), divided through.
NiPoint3 ToMapClip(const NiShadowMap& map, const NiPoint3& p, float* w = nullptr) {
  const float* m = map.GetWorldToShadowMap();
  float out[4];
  for (int r = 0; r < 4; ++r)
    out[r] = m[r * 4] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3];
  // The fourth component is handed out before the division, because it tells the projections
  // apart: it is 1 for an orthographic camera and the depth along the view for a perspective one.
  if (w) *w = out[3];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}
}  // namespace

// The receivers find a point in the map through the map camera's view: the
// middle of its box is the map's middle, the near and far planes depth 0
// and 1, the camera's up and right the map's up and right.
TEST_F(ShadowTest, AMapTakesTheWorldToItsCamerasClipSpace) {
  renderer = new NiHeadlessRenderer;
  struct Case {
    bool spot;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.spot ? "spot" : "directional");
    NiNodePtr root = new NiNode;
    root->AttachChild(MakeBoxShape({3, 4, 5}, 1.0f));
    NiLight* light = c.spot
                         ? static_cast<NiLight*>(AddLight<NiSpotLight>(root, {3, 4, 12}))
                         : static_cast<NiLight*>(AddLight<NiDirectionalLight>(root, {50, 50, 50}));
    if (c.spot) static_cast<NiSpotLight*>(light)->SetSpotAngle(30.0f);
    root->Update(0.0f);
    ASSERT_FALSE(manager->GenerateRenderClicks().empty());
    NiShadowMap* map = light->GetShadowGenerator()->GetOwnedShadowMap();
    ASSERT_NE(map, nullptr);
    const NiCamera* camera =
        static_cast<Ni3DRenderView*>(map->GetClick()->GetRenderViews().GetAt(0))->GetCamera();
    const NiFrustum& f = camera->GetViewFrustum();
    const NiPoint3 eye = camera->GetWorldTranslate(), ahead = camera->GetWorldDirection();
    const NiPoint3 up = camera->GetWorldUpVector(), right = camera->GetWorldRightVector();
    float w = 0;
    NiPoint3 p = ToMapClip(*map, eye + ahead * f.m_fNear, &w);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    // On the near plane the depth along the view equals the near distance, so that is what a spot
    // light's camera must give here.
    EXPECT_NEAR(w, c.spot ? f.m_fNear : 1.0f, 1e-4f);
    p = ToMapClip(*map, eye + ahead * f.m_fFar);
    EXPECT_NEAR(p.z, 1.0f, 1e-4f);
    // The frustum's top right corner at the far plane.
    const float scale = c.spot ? f.m_fFar : 1.0f;
    p = ToMapClip(*map,
                  eye + ahead * f.m_fFar + up * (f.m_fTop * scale) + right * (f.m_fRight * scale));
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    // The fixture still holds this light when the next case runs. Its shadow is switched off so
    // that it takes no part in the next round of clicks and its map is returned.
    EXPECT_TRUE(light->GetShadowGenerator()->SetActive(false));
  }
}

// A caster of radius r at distance d: far = (d + r) x 1.1 on all six faces,
// near 1; each face looks down its own axis into its own face of one cube.
TEST_F(ShadowTest, APointLightDrawsSixFacesOfOneCubeMap) {
  renderer = new NiHeadlessRenderer;
  NiNodePtr root = new NiNode;
  NiTriShape* caster = MakeBoxShape({}, 1.0f);
  root->AttachChild(caster);
  auto* light = AddLight<NiPointLight>(root, {8, 0, 0});
  root->Update(0.0f);
  const NiBound b = caster->GetWorldBound();
  const float distance = (light->GetWorldTranslate() - b.m_kCenter).Length();
  NiShadowManager::ClickList& clicks = manager->GenerateRenderClicks();
  ASSERT_EQ(clicks.size(), 6u);
  NiShadowGenerator* g = light->GetShadowGenerator();
  EXPECT_TRUE(g->GetActive());
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::SHADOWPOINT_LIGHT);
  NiShadowMap* cube = g->GetOwnedShadowMap();
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->IsCubeMap());
  EXPECT_EQ(cube->GetWidth(), 1024u);
  EXPECT_EQ(cube->GetClampCode(), 0u);
  EXPECT_EQ(cube->GetFilterCode(), 0u);
  // Six faces of 1024 x 1024 texels at 4 bytes each, 24 MiB; the depth buffer that the faces share
  // is not part of the figure.
  EXPECT_EQ(manager->GetMemoryUsed(), 1024u * 1024u * 6u * 4u);
  EXPECT_TRUE(manager->GetAvailableShadowCubeMaps().empty());
  EXPECT_FLOAT_EQ(g->GetNearClippingDist(), 1.0f);
  EXPECT_NEAR(g->GetFarClippingDist(), (distance + b.m_fRadius) * 1.1f, 1e-4f);
  // The viewing direction by face index. The last pair is the reverse of the first two: face 4
  // looks down the negative z axis and face 5 along the positive one.
  const NiPoint3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
  NiDepthStencilBuffer* sharedDepth = nullptr;
  for (uint32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    NiShadowRenderClick* click = cube->GetClick(face);
    ASSERT_NE(click, nullptr);
    EXPECT_NE(std::find(clicks.begin(), clicks.end(), NiRenderClickPtr(click)), clicks.end());
    EXPECT_EQ(click->GetGenerator(), g);
    NiRenderTargetGroup* group = click->GetRenderTargetGroup();
    EXPECT_EQ(group->GetBuffer(0),
              static_cast<NiRenderedCubeMap*>(cube->GetTexture())->GetFaceBuffer(face));
    if (!sharedDepth) sharedDepth = group->GetDepthStencilBuffer();
    EXPECT_EQ(group->GetDepthStencilBuffer(), sharedDepth) << "the faces share one depth buffer";
    NiCamera* camera = static_cast<Ni3DRenderView*>(click->GetRenderViews().GetAt(0))->GetCamera();
    const NiPoint3 looks = camera->GetWorldDirection();
    EXPECT_NEAR(looks.x, axes[face].x, 1e-5f);
    EXPECT_NEAR(looks.y, axes[face].y, 1e-5f);
    EXPECT_NEAR(looks.z, axes[face].z, 1e-5f);
    const NiFrustum& f = camera->GetViewFrustum();
    // A half-width of 1 at unit distance is an angle of 90 degrees, which six faces need to cover
    // the whole surroundings.
    EXPECT_FLOAT_EQ(f.m_fRight, 1.0f);
    EXPECT_NEAR(f.m_fFar, g->GetFarClippingDist(), 1e-4f);
  }
  // The light's shadow off gives the cube back whole.
  EXPECT_TRUE(g->SetActive(false));
  EXPECT_EQ(manager->GetAvailableShadowCubeMaps().size(), 1u);
}

TEST_F(ShadowTest, ACubeMapTheRendererRefusesSwitchesThePointShadowOff) {
  renderer = new NiHeadlessRenderer;
  // Makes the headless renderer fail cube map creation. The failed request must leave nothing
  // behind: no clicks, no counted memory, and a light that reports its plain type, so that it goes
  // on lighting without a shadow.
  renderer->SetCubeMapResult(false);
  NiNodePtr root = new NiNode;
  root->AttachChild(MakeBoxShape({}, 1.0f));
  auto* light = AddLight<NiPointLight>(root, {4, 0, 0});
  root->Update(0.0f);
  EXPECT_TRUE(manager->GenerateRenderClicks().empty());
  EXPECT_FALSE(light->GetShadowGenerator()->GetActive());
  EXPECT_EQ(light->GetEffectType(), NiDynamicEffect::POINT_LIGHT);
  EXPECT_EQ(manager->GetMemoryUsed(), 0u);
  EXPECT_EQ(manager->RequestShadowCubeMap(64, NiTexture::FormatPrefs{9, 3, 0}, 0, 3), nullptr);
  // A size the cube cannot take is refused too; a good one is listed.
  renderer->SetCubeMapResult(true);
  EXPECT_EQ(manager->RequestShadowCubeMap(96, NiTexture::FormatPrefs{9, 3, 0}, 0, 3), nullptr);
  NiShadowMap* cube = manager->RequestShadowCubeMap(64, NiTexture::FormatPrefs{9, 3, 0}, 0, 3);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetFilterCode(), 3u);
  EXPECT_EQ(manager->FindAvailableShadowCubeMap(64, NiTexture::FormatPrefs{9, 3, 0}, true), cube);
  // The refused requests before this one added nothing, so the figure is that of one cube.
  EXPECT_EQ(manager->GetMemoryUsed(), 64u * 64u * 6u * 4u);
}

// A lit geometry's descriptor records the light's shadow map only while
// the shadow is on, has a map and reaches the geometry.
TEST_F(ShadowTest, ADescriptorRecordsTheShadowsThatReachTheGeometry) {
  renderer = new NiHeadlessRenderer;
  NiNodePtr root = new NiNode;
  auto* shelter = new NiNode;
  root->AttachChild(shelter);
  NiTriShape* open = MakeBoxShape({0, 0, 0}, 1.0f);
  NiTriShape* covered = MakeBoxShape({0, 3, 0}, 1.0f);
  root->AttachChild(open);
  shelter->AttachChild(covered);
  auto* light = AddLight<NiSpotLight>(root, {6, 0, 0});
  NiShadowGenerator* g = light->GetShadowGenerator();
  g->SetShadowTechnique(manager->GetActiveShadowTechnique("NiVSMShadowTechnique"));
  g->AttachUnaffectedReceiverNode(shelter);
  root->Update(0.0f);
  // Builds a fresh descriptor for one light and geometry and returns whether a shadow map was
  // recorded, together with the technique. When no shadow is recorded the technique stays 0, so
  // the pair shows both parts at once.
  auto describe = [&](NiGeometry* geometry, uint32_t index) {
    NiMaterialDescriptor d;
    EXPECT_TRUE(d.AddLight(light, index, geometry));
    bool on = false;
    EXPECT_TRUE(d.GetShadowMapForLight(index, on));
    return std::make_pair(on, d.GetShadowTechnique());
  };
  EXPECT_EQ(describe(open, 0), std::make_pair(false, 0u));  // no map yet
  manager->GenerateRenderClicks();
  ASSERT_NE(g->GetOwnedShadowMap(), nullptr);
  // The 2 is the id of the variance technique. The covered box sits under the exempt node and gets
  // no shadow from the same light, and switching the manager off removes it for the open box too,
  // although the map still exists.
  EXPECT_EQ(describe(open, 0), std::make_pair(true, 2u));
  EXPECT_EQ(describe(covered, 0), std::make_pair(false, 0u));
  manager->SetActive(false);
  EXPECT_EQ(describe(open, 0), std::make_pair(false, 0u));
}

// The every-class scene's spot light keeps its shadow through a load; from
// the first save on, saving what was loaded gives the same bytes.
std::vector<uint8_t> LoadAndSave(const std::vector<uint8_t>& bytes) {
  // The first stream stays in scope while its objects are put into the second and saved.
  NiStream in;
  EXPECT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) << in.GetErrorMessage();
  NiStream out;
  for (uint32_t i = 0; i < in.GetObjectCount(); ++i) out.InsertObject(in.GetObjectAt(i));
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(out.SaveToBuffer(buffer, size));
  // The buffer that SaveToBuffer fills belongs to the caller, so the bytes are copied out before
  // it is freed with the engine's own function.
  std::vector<uint8_t> saved(buffer, buffer + size);
  NiMemFree(buffer);
  return saved;
}

TEST_F(ShadowTest, TheEveryClassSceneKeepsItsShadow) {
  const std::vector<uint8_t> bytes = BuildEveryClassSceneBytes();
  {
    NiStream s;
    ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) << s.GetErrorMessage();
    ASSERT_EQ(manager->GetShadowGenerators().size(), 1u);
    NiShadowGenerator* g = manager->GetShadowGenerators().front();
    auto* spot = NiDynamicCast<NiSpotLight>(g->GetAssignedDynamicEffect());
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetShadowGenerator(), g);
    EXPECT_EQ(g->GetUnaffectedCasterNodeList().size(), 1u);
    EXPECT_EQ(g->GetShadowTechnique(), manager->GetActiveShadowTechniqueSlot(0));
  }
  EXPECT_TRUE(manager->GetShadowGenerators().empty());
  const std::vector<uint8_t> first = LoadAndSave(bytes);
  // Compared with the first save and not with the bytes the scene was built from, since the first
  // save may arrange them differently. The search for the class name below makes sure that the
  // shadow was not simply lost on the way.
  EXPECT_EQ(LoadAndSave(first), first);
  const std::string name = "NiShadowGenerator";
  EXPECT_NE(std::search(first.begin(), first.end(), name.begin(), name.end()), first.end());
}

// --- Shadow-write materials, screen-filling clicks and the variance blur ----------------

std::vector<uint32_t> g_writeKindsAsked;
// Stands in for the material library: it records each request and returns a material whose name
// tells the kind, with the kind as index into the names.
NiMaterial* PlainWriteMaterial(uint32_t kind) {
  g_writeKindsAsked.push_back(kind);
  const char* names[] = {"PlainDirWrite", "PlainPointWrite", "PlainSpotWrite"};
  return new NiFragmentMaterial(names[kind % 3], 2, 0, 3, "NiStandardMaterialDescriptor");
}

TEST_F(ShadowTest, WriteMaterialsComeFromTheRegisteredFactory) {
  // Without the material library there are none, and casters keep theirs.
  for (uint32_t kind = 0; kind < 3; ++kind) {
    EXPECT_EQ(manager->GetShadowWriteMaterial(kind), nullptr);
    EXPECT_NE(manager->GetMaterialSwapProcessor(kind), nullptr);
  }
  NiShadowManager::Shutdown();
  // The factory is asked while the manager starts, so it has to be set between the shutdown and
  // the next start. Setting it later would leave the running manager without write materials.
  NiShadowManager::SetWriteMaterialFactory(&PlainWriteMaterial);
  g_writeKindsAsked.clear();
  NiShadowManager::Initialize();
  manager = NiShadowManager::GetShadowManager();
  // Asked directional, spot, point.
  EXPECT_EQ(g_writeKindsAsked,
            (std::vector<uint32_t>{NiShadowTechnique::DIRECTIONAL, NiShadowTechnique::SPOT,
                                   NiShadowTechnique::POINT}));
  ASSERT_NE(manager->GetShadowWriteMaterial(NiShadowTechnique::SPOT), nullptr);
  EXPECT_STREQ(manager->GetShadowWriteMaterial(NiShadowTechnique::SPOT)->GetName(),
               "PlainSpotWrite");
  NiShadowManager::Shutdown();
  EXPECT_EQ(NiMaterial::FindByName("PlainSpotWrite"), nullptr) << "they go with the manager";
  // The factory setting outlasts the manager. It is taken back so that the manager started here,
  // and those of later tests, are made without it.
  NiShadowManager::SetWriteMaterialFactory(nullptr);
  NiShadowManager::Initialize();
  manager = NiShadowManager::GetShadowManager();
}

TEST_F(ShadowTest, ScreenFillingViewsShareOneQuadData) {
  NiScreenFillingRenderViewPtr a = new NiScreenFillingRenderView;
  NiScreenFillingRenderViewPtr b = new NiScreenFillingRenderView;
  NiScreenElementsData* shared = NiScreenFillingRenderView::GetSharedData();
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(a->GetScreenFillingQuad(), b->GetScreenFillingQuad());
  // The quads differ, so each view can have its own properties and material, while the rectangle
  // they draw is stored once.
  EXPECT_EQ(a->GetScreenFillingQuad()->GetModelData(), shared);
  EXPECT_EQ(b->GetScreenFillingQuad()->GetModelData(), shared);
  // One rectangle over the whole screen, texture (0,0) (0,1) (1,1) (1,0).
  const NiPoint2* uv = shared->GetPolygonTextures(0, 0);
  ASSERT_NE(uv, nullptr);
  const float expected[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(uv[i].x, expected[i][0]);
    EXPECT_EQ(uv[i].y, expected[i][1]);
  }
  // Gathering yields exactly the quad.
  NiVisibleArray& seen = b->GetPVGeometry(0xFFFFFFFFu);
  ASSERT_EQ(seen.GetCount(), 1u);
  EXPECT_EQ(&seen.GetAt(0), b->GetScreenFillingQuad());
  // The shared data lives as long as some view uses it: dropping the first view leaves it in
  // place, dropping the second releases it, and a third view makes it anew.
  a = nullptr;
  EXPECT_EQ(b->GetScreenFillingQuad()->GetModelData(), shared) << "the other view still draws";
  b = nullptr;
  EXPECT_EQ(NiScreenFillingRenderView::GetSharedData(), nullptr);
  NiScreenFillingRenderViewPtr c = new NiScreenFillingRenderView;
  EXPECT_NE(NiScreenFillingRenderView::GetSharedData(), nullptr);
}

TEST_F(ShadowTest, AScreenFillingViewSetsItsCameraOnlyInsideAFrameWithATarget) {
  renderer = new NiHeadlessRenderer;
  NiScreenFillingRenderViewPtr view = new NiScreenFillingRenderView;
  // Counts the screen camera calls in the headless renderer's log, which is how the test sees
  // whether the view really set its camera.
  auto screenCalls = [&] {
    return std::count_if(renderer->GetCalls().begin(), renderer->GetCalls().end(), [](auto& c) {
      return c.kind == NiHeadlessRenderer::CALL_SET_SCREEN_CAMERA;
    });
  };
  view->SetCameraData(NiRect{});
  EXPECT_EQ(screenCalls(), 0) << "outside a frame";
  renderer->SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  view->SetCameraData(NiRect{});
  EXPECT_EQ(screenCalls(), 0) << "no target bound";
  // In this state the same call goes through, with no target bound by the test in between; the
  // inside-frame state before it sent nothing.
  renderer->SetFrameState(NiRenderer::FRAMESTATE_INTERNAL_FRAME);
  view->SetCameraData(NiRect{});
  EXPECT_EQ(screenCalls(), 1);
  renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

// The spot light's click over a light that reaches the nodes given.
struct ValidatorScene {
  NiCameraPtr camera = new NiCamera;
  // Declared before the culling process, because that takes its address when the members are
  // initialised in order.
  NiVisibleArray culled;
  NiCullingProcessPtr culler = new NiCullingProcess(&culled);
  NiNodePtr behind = new NiNode, ahead = new NiNode;
  ValidatorScene() {
    behind->AttachChild(MakeBoxShape({-50, 0, 0}, 1.0f));
    ahead->AttachChild(MakeBoxShape({20, 0, 0}, 1.0f));
    // The camera stays at the origin and sees from 1 to 100 units ahead. The box at x = 20 is in
    // view and the one at x = -50 is behind it.
    camera->SetViewFrustum(NiFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f, false});
    camera->Update(0.0f);
    behind->Update(0.0f);
    ahead->Update(0.0f);
  }
};

TEST_F(ShadowTest, TheValidatorSkipsAShadowClickWhoseLightTouchesNothingInView) {
  ValidatorScene scene;
  NiNodePtr root = new NiNode;
  auto* light = AddLight<NiSpotLight>(root, {0, 0, 5});
  // AddLight made the whole root affected. That is undone so that the light reaches just the node
  // behind the camera.
  light->DetachAffectedNode(root);
  light->AttachAffectedNode(scene.behind);
  NiPointer<NiShadowRenderClick> click = new NiShadowRenderClick;
  click->SetGenerator(light->GetShadowGenerator());
  NiShadowClickValidator* validator = manager->GetValidator();
  ASSERT_NE(validator, nullptr);

  // Without camera and culler every shadow click is valid and marked.
  click->SetShadowFlags(0);
  EXPECT_TRUE(validator->ValidateClick(click, 0));
  EXPECT_EQ(click->GetShadowFlags(), NiShadowRenderClick::RENDER_PENDING);

  validator->SetCamera(scene.camera);
  validator->SetCullingProcess(scene.culler);
  // The flags are cleared before each question, since a pending bit left from the previous answer
  // would hide that this one set none.
  click->SetShadowFlags(0);
  EXPECT_FALSE(validator->ValidateClick(click, 0)) << "the light reaches only what is behind";
  EXPECT_EQ(click->GetShadowFlags(), 0u) << "left as it was";

  // Forced clicks draw whatever they reach.
  click->SetShadowFlags(NiShadowRenderClick::FORCE_RENDER);
  EXPECT_TRUE(validator->ValidateClick(click, 0));
  EXPECT_TRUE(click->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING);

  // One node in view is enough.
  light->AttachAffectedNode(scene.ahead);
  click->SetShadowFlags(0);
  EXPECT_TRUE(validator->ValidateClick(click, 0));
  EXPECT_TRUE(click->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING);

  // Any other click is valid and left unmarked.
  NiViewRenderClickPtr plain = new NiViewRenderClick;
  const uint32_t flags = plain->GetFlags();
  EXPECT_TRUE(validator->ValidateClick(plain, 0));
  EXPECT_EQ(plain->GetFlags(), flags);
  EXPECT_TRUE(validator->ValidateClick(nullptr, 0));
  // The scene is destroyed at the end of the test while the validator lives on with the manager,
  // so it must not keep the scene's camera and culler.
  validator->SetCamera(nullptr);
  validator->SetCullingProcess(nullptr);
}

// Counts which kind each preparation was asked for.
class CountingClickGenerator : public NiDefaultShadowClickGenerator {
 public:
  // The comma counts the call and then gives the fixed answer. Spot lights answer false and the
  // other two true, so that a test can tell whose answer came back.
  bool PrepareSpotShadowGenerator(NiShadowGenerator*) override { return ++spot, false; }
  bool PreparePointShadowGenerator(NiShadowGenerator*) override { return ++point, true; }
  bool PrepareDirectionalShadowGenerator(NiShadowGenerator*) override {
    return ++directional, true;
  }
  int spot = 0, point = 0, directional = 0;
};

TEST_F(ShadowTest, GeneratorsArePreparedByTheirLightsKindAndAmbientOnesAreNot) {
  NiNodePtr root = new NiNode;
  NiShadowGenerator* spot = AddLight<NiSpotLight>(root, {0, 0, 5})->GetShadowGenerator();
  NiShadowGenerator* point = AddLight<NiPointLight>(root, {0, 5, 0})->GetShadowGenerator();
  NiPointer<NiAmbientLight> ambientLight = new NiAmbientLight;
  NiPointer<NiShadowGenerator> ambient = new NiShadowGenerator(ambientLight);
  NiPointer<CountingClickGenerator> clicks = new CountingClickGenerator;
  // An ambient light has no preparation of its own: the answer is true and no counter moves.
  EXPECT_TRUE(clicks->PrepareShadowGenerator(ambient));
  EXPECT_EQ(clicks->spot + clicks->point + clicks->directional, 0);
  EXPECT_FALSE(clicks->PrepareShadowGenerator(spot));
  NiShadowClickGenerator::GeneratorList list{spot, ambient, point};
  // The spot light's false is overwritten by the point light's true, and in the reversed list
  // below the true is overwritten by the false. The result is therefore neither "all succeeded"
  // nor "one succeeded", and a caller cannot read it as either.
  EXPECT_TRUE(clicks->PrepareShadowGenerators(list)) << "the last prepared one's answer";
  EXPECT_EQ(clicks->spot, 2);
  EXPECT_EQ(clicks->point, 1);
  NiShadowClickGenerator::GeneratorList onlyAmbient{ambient};
  EXPECT_TRUE(clicks->PrepareShadowGenerators(onlyAmbient));
  NiShadowClickGenerator::GeneratorList spotLast{point, spot};
  EXPECT_FALSE(clicks->PrepareShadowGenerators(spotLast));
}

TEST_F(ShadowTest, AScreenFillingViewHandsItsQuadTheEffectsAtTheNextGathering) {
  NiScreenFillingRenderViewPtr view = new NiScreenFillingRenderView;
  NiScreenElements* quad = view->GetScreenFillingQuad();
  EXPECT_EQ(quad->GetEffectState(), nullptr);
  NiPointer<NiPointLight> light = new NiPointLight;
  // Attaching an effect changes just the view's list. The quad's effect state is built from that
  // list at the next gathering, and an emptied list takes the state away again.
  view->AttachEffect(light);
  EXPECT_EQ(quad->GetEffectState(), nullptr) << "not before the gathering";
  view->GetPVGeometry(1);
  ASSERT_NE(quad->GetEffectState(), nullptr);
  ASSERT_EQ(quad->GetEffectState()->GetLights().size(), 1u);
  EXPECT_EQ(quad->GetEffectState()->GetLights()[0].Get(), light.Get());
  view->DetachEffect(light);
  view->GetPVGeometry(2);
  EXPECT_EQ(quad->GetEffectState(), nullptr) << "an empty list hands no state";
}

TEST_F(ShadowTest, AStepCountsTheShadowMapsItDraws) {
  renderer = new NiHeadlessRenderer;
  NiPointer<NiShadowRenderClick> drawn = new NiShadowRenderClick;
  NiPointer<NiShadowRenderClick> refused = new NiShadowRenderClick;
  // A click whose drawing is refused keeps its pending bit and counts nothing.
  refused->SetPreProcessingCallback([](NiRenderClick*, void*) { return false; }, nullptr);
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  step->AppendRenderClick(drawn);
  step->AppendRenderClick(refused);
  step->AppendRenderClick(new NiViewRenderClick);
  // The counter is static and may already have moved, so the difference is compared. Of the three
  // clicks one is refused and one is no shadow click, which leaves one map.
  const uint32_t before = NiShadowRenderClick::GetMapsWritten();
  step->Render();
  EXPECT_EQ(NiShadowRenderClick::GetMapsWritten(), before + 1);
}

TEST_F(ShadowTest, ScreenFillingClicksComeFromAPoolThatStartsOverEachFrame) {
  renderer = new NiHeadlessRenderer;
  NiShadowClickGenerator* clicks = manager->GetActiveShadowClickGenerator();
  ASSERT_NE(clicks, nullptr);
  NiTexturePtr texture = NiRenderedTexture::Create(64, 64, renderer, NiTexture::FormatPrefs{}, 256);
  NiMaterialPtr held =
      new NiFragmentMaterial("ScreenFillWrite", 1, 0, 1, "NiStandardMaterialDescriptor");
  NiMaterial* material = held;
  NiRenderTargetGroup* group = renderer->GetDefaultRenderTargetGroup();
  // Three requests within one frame must give three different clicks, because they are drawn
  // together and each has its own texture and target.
  std::vector<NiViewRenderClick*> first;
  for (int i = 0; i < 3; ++i)
    first.push_back(clicks->GetScreenFillingClick(texture, group, material));
  EXPECT_EQ(clicks->GetScreenFillingClickCount(), 3u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  NiViewRenderClick* c = first[2];
  EXPECT_EQ(c->GetClearAllBuffers(), 7u);
  EXPECT_EQ(c->GetRenderTargetGroup(), group);
  auto* view = static_cast<NiScreenFillingRenderView*>(c->GetRenderViews().GetAt(0));
  ASSERT_TRUE(view->GetClassRecord()->IsKindOf(&NiScreenFillingRenderView::ms_RTTI));
  NiScreenElements* quad = view->GetScreenFillingQuad();
  EXPECT_EQ(quad->GetActiveMaterial(), material);
  auto* texturing = static_cast<NiTexturingProperty*>(quad->GetProperty(NiProperty::TEXTURING));
  ASSERT_NE(texturing, nullptr);
  EXPECT_EQ(texturing->GetBaseTexture(), texture);

  manager->GenerateRenderClicks();  // a new frame
  // The new frame sets the pool back to its start, so the same clicks return in the same order and
  // the count is 3 again instead of growing to 6.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(clicks->GetScreenFillingClick(nullptr, group, material), first[size_t(i)]);
  EXPECT_EQ(clicks->GetScreenFillingClickCount(), 3u);
  EXPECT_EQ(texturing->GetBaseTexture(), nullptr) << "a reused click takes the new texture";
}

// One row of the blur table: the size of the shadow map, the technique's blur settings, whether
// blur passes are expected and how wide the blur target must then be. The width is not read when
// no blur is expected.
struct BlurCase {
  const char* name;
  uint16_t mapSize;
  uint32_t blurSetting;
  bool disabled;
  bool blurred;
  float expectedBlurSide;
};

class VsmBlurTest : public ShadowTest, public ::testing::WithParamInterface<BlurCase> {};

// A spot light's variance map is drawn, blurred into the blur target and
// blurred back: three clicks in that order, every frame the same ones.
TEST_P(VsmBlurTest, TwoBlurPassesFollowTheMapsOwnClick) {
  const BlurCase& k = GetParam();
  renderer = new NiHeadlessRenderer;
  auto* vsm =
      static_cast<NiVSMShadowTechnique*>(manager->GetActiveShadowTechnique("NiVSMShadowTechnique"));
  ASSERT_NE(vsm, nullptr);
  vsm->SetBlurSetting(k.blurSetting);
  vsm->SetBlurDisabled(k.disabled);
  NiNodePtr root = new NiNode;
  root->AttachChild(MakeBoxShape({}, 1.0f));
  auto* light = AddLight<NiSpotLight>(root, {5, 0, 0});
  NiShadowGenerator* g = light->GetShadowGenerator();
  g->SetShadowTechnique(vsm);
  g->SetSizeHint(k.mapSize);
  root->Update(0.0f);
  // The second round shows that nothing piles up: the same map is drawn again, and the
  // screen-filling count stays at 2.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    std::vector<NiRenderClickPtr> clicks(manager->GenerateRenderClicks().begin(),
                                         manager->GetRenderClicks().end());
    NiShadowMap* map = g->GetOwnedShadowMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetFilterCode(), 1u);
    ASSERT_EQ(clicks.size(), k.blurred ? 3u : 1u);
    EXPECT_EQ(clicks[0].Get(), map->GetClick());
    // Without a blur the map's own click is the only one, and there are no passes to look at.
    if (!k.blurred) continue;
    EXPECT_EQ(vsm->GetBlurWidth(), k.expectedBlurSide);
    const float u = float(k.mapSize) / k.expectedBlurSide;
    // What each pass reads and writes. The first reads the shadow map and writes the blur target;
    // the second reads the blur target and writes the shadow map's own target, so the receivers
    // can go on using the same map.
    struct Pass {
      NiViewRenderClick* click;
      NiTexture* reads;
      NiRenderTargetGroup* writes;
      uint32_t applyMode;
    } const passes[2] = {
        {static_cast<NiViewRenderClick*>(clicks[1].Get()), map->GetTexture(),
         vsm->GetBlurRenderTargetGroup(), NiTexturingProperty::APPLY_REPLACE},
        {static_cast<NiViewRenderClick*>(clicks[2].Get()), vsm->GetBlurTexture(),
         map->GetClick()->GetRenderTargetGroup(), NiTexturingProperty::APPLY_MODULATE}};
    for (const Pass& p : passes) {
      NiScreenElements* quad =
          static_cast<NiScreenFillingRenderView*>(p.click->GetRenderViews().GetAt(0))
              ->GetScreenFillingQuad();
      auto* texturing = static_cast<NiTexturingProperty*>(quad->GetProperty(NiProperty::TEXTURING));
      auto* depth = static_cast<NiZBufferProperty*>(quad->GetProperty(NiProperty::ZBUFFER));
      auto* stencil = static_cast<NiStencilProperty*>(quad->GetProperty(NiProperty::STENCIL));
      ASSERT_TRUE(texturing && depth && stencil);
      EXPECT_EQ(texturing->GetBaseTexture(), p.reads);
      EXPECT_EQ(p.click->GetRenderTargetGroup(), p.writes);
      EXPECT_EQ(texturing->GetApplyMode(), p.applyMode);
      // The passes cover their target whole, so neither tests nor writes depth.
      EXPECT_FALSE(depth->GetZBufferTest());
      EXPECT_FALSE(depth->GetZBufferWrite());
      EXPECT_EQ(stencil->GetDrawMode(), 3u);
      EXPECT_EQ(quad->GetActiveMaterial(), vsm->GetBlurMaterial());
    }
    // A map smaller than the blur target fills just a corner of it. With 256 on 512 the share u is
    // 0.5, so the port ends at 0.5 to the right and at 1 - 0.5 = 0.5 below; with 1024 on 1024 u is
    // 1 and the port covers everything.
    const NiRect& port = passes[0].click->GetViewport();
    EXPECT_FLOAT_EQ(port.m_right, u);
    EXPECT_FLOAT_EQ(port.m_bottom, 1.0f - u);
    NiScreenElements* back =
        static_cast<NiScreenFillingRenderView*>(passes[1].click->GetRenderViews().GetAt(0))
            ->GetScreenFillingQuad();
    // The way back has to read the same corner that the first pass wrote, so the texture
    // coordinates are scaled by the same share. The vertical scale is negative because texture
    // rows run against the direction of the port.
    NiTextureTransform* t =
        static_cast<NiTexturingProperty*>(back->GetProperty(NiProperty::TEXTURING))
            ->GetBaseMap()
            ->GetTextureTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetScale().x, u);
    EXPECT_FLOAT_EQ(t->GetScale().y, -u);
    EXPECT_EQ(manager->GetActiveShadowClickGenerator()->GetScreenFillingClickCount(), 2u);
    EXPECT_EQ(vsm->GetBlurMaterial(), nullptr) << "made only by the material library";
  }
}

// Drawn in a frame, the clicks bind the map, the blur target and the map
// again, each cleared whole.
TEST_F(ShadowTest, ABlurredMapIsDrawnBlurredAndDrawnBack) {
  renderer = new NiHeadlessRenderer;
  NiShadowTechnique* vsm = manager->GetActiveShadowTechnique("NiVSMShadowTechnique");
  NiNodePtr root = new NiNode;
  root->AttachChild(MakeBoxShape({}, 1.0f));
  auto* light = AddLight<NiSpotLight>(root, {5, 0, 0});
  light->GetShadowGenerator()->SetShadowTechnique(vsm);
  root->Update(0.0f);
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  for (const NiRenderClickPtr& c : manager->GenerateRenderClicks()) step->AppendRenderClick(c);
  NiRenderFrame frame;
  frame.AppendRenderStep(step);
  // Clears the log so that it holds just the calls of the drawn frame.
  renderer->ClearCalls();
  frame.Draw();
  std::vector<const void*> bound;
  for (const auto& call : renderer->GetCalls())
    if (call.kind == NiHeadlessRenderer::CALL_BIND_GROUP) {
      bound.push_back(call.object);
      EXPECT_EQ(call.value, 7u);
    }
  // The map's target is expected twice, first for drawing the casters and last for the blurred
  // result. Between them the blur target is bound, since a pass cannot read the texture it writes.
  NiRenderTargetGroup* mapGroup =
      light->GetShadowGenerator()->GetOwnedShadowMap()->GetClick()->GetRenderTargetGroup();
  const std::vector<const void*> expected = {
      mapGroup, static_cast<NiVSMShadowTechnique*>(vsm)->GetBlurRenderTargetGroup(), mapGroup};
  EXPECT_EQ(bound, expected);
  frame.GetRenderSteps().RemoveAll();
}

// The target is 512 wide for a 256 map and grows to 1024 for a map of that size. A blur setting of
// 0 and the disabling switch each suppress the passes on their own.
INSTANTIATE_TEST_SUITE_P(Table, VsmBlurTest,
                         ::testing::Values(BlurCase{"SmallMap", 256, 4, false, true, 512.0f},
                                           BlurCase{"LargeMapGrowsTheTarget", 1024, 4, false, true,
                                                    1024.0f},
                                           BlurCase{"SettingZero", 256, 0, false, false, 0.0f},
                                           BlurCase{"Disabled", 256, 4, true, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

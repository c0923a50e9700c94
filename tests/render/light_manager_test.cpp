#include "render/light_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/core/vector.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "gameplay/game_clock.h"
#include "platform/settings_control.h"
#include "render/display_settings.h"
#include "render/zelko_main.h"
#include "services/ped_service.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/gsa_info_writer.h"
#include "world/entities/occlusion.h"

// Counts this test program's allocations while armed (the game's own
// allocator is not linked here). AddressSanitizer keeps its own operator new,
// so there the count is not taken.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIGHT_TEST_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(LIGHT_TEST_UNDER_ASAN)
#define LIGHT_TEST_COUNTS_ALLOCATIONS 1
// The replacement pairs malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

// The player stands where the test puts it; area 0 is the current area.
struct PlayerAt : PedService {
  CVector at;
  bool PlayerPosition(CVector& out) override {
    out = at;
    return true;
  }
};

GsaInfoLight Point(float x, float y, float z, float radius, float dimmer = 1.0f) {
  GsaInfoLight l;
  l.kind = 2;
  l.translation[0] = x;
  l.translation[1] = y;
  l.translation[2] = z;
  l.radius = radius;
  l.dimmer = dimmer;
  l.name = "lamp";
  return l;
}

// A shadow spot at (x, y, h) looking straight down, 45 degrees wide.
GsaInfoLight SpotDown(float x, float y, float h) {
  GsaInfoLight l = Point(x, y, h, 30.0f);
  l.kind = 1;
  const float rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  for (int i = 0; i < 9; ++i) l.rotation[i] = rows[i];
  l.outerAngle = 45.0f;
  l.castShadows = 1;
  l.name = "spot";
  return l;
}

class LightManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    manager().CreateActiveLights();
  }
  void TearDown() override {
    manager().Shutdown();
    EngineTest::TearDown();
  }
  static LightManager& manager() { return LightManager::Get(); }
  void Load(const std::vector<GsaInfoLight>& lights) {
    GsaInfoArea area;
    area.code = 0;
    area.path = "Lights/tschool.gsa";
    area.lights = lights;
    const std::vector<uint8_t> bytes = WriteGsaInfo({area});
    manager().LoadTable(bytes.data(), bytes.size());
  }
  void Select(const CVector& at) {
    player_.at = at;
    manager().RemoveLights();
    manager().SelectLights();
  }
  PlayerAt player_;
  ScopedService<PedService> peds_{&player_};
};

// Radius 10 and the 5-unit band: full inside, half at 12.5, none past 15.
TEST_F(LightManagerTest, APointLightFadesOverTheBandPastItsRadius) {
  Load({Point(0, 0, 0, 10.0f, 2.0f)});
  struct Case {
    float distance;
    uint32_t lit;
    float dimmer;
  };
  for (const Case& c : {Case{5.0f, 1, 2.0f}, Case{12.5f, 1, 1.0f}, Case{15.5f, 0, 0.0f}}) {
    Select(CVector(c.distance, 0, 0));
    EXPECT_EQ(manager().GetPointLightsUsed(), c.lit) << c.distance;
    EXPECT_EQ(manager().GetLightsAttached(), c.lit) << c.distance;
    if (c.lit) {
      EXPECT_TRUE(manager().GetPointLight(0)->GetSwitch());
      EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDimmer(), c.dimmer) << c.distance;
    }
  }
}

// Under a lit cutscene every light is held to 2.5, point lights too.
TEST_F(LightManagerTest, CutsceneLightingHoldsEveryDimmerTo2Point5) {
  struct Cutscene : StoryService {
    bool running = false;
    bool CutsceneRunning() override { return running; }
    bool CutsceneLighting() override { return running; }
  } story;
  ScopedService<StoryService> guard{&story};
  // While it runs the lights are chosen round the camera.
  struct CameraAt : CameraService {
    bool OcclusionView(OcclusionCamera& out) override {
      out.position = CVector(1, 0, 0);
      return true;
    }
  } camera;
  ScopedService<CameraService> cameraGuard{&camera};
  Load({Point(0, 0, 0, 10.0f, 4.0f)});
  Select(CVector(1, 0, 0));
  EXPECT_FALSE(manager().IsCutsceneLighting());
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDimmer(), 4.0f);
  story.running = true;
  Select(CVector(1, 0, 0));
  EXPECT_TRUE(manager().IsCutsceneLighting());
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDimmer(), 2.5f);
}

TEST_F(LightManagerTest, OnlyFourPointLightsAreLitAndTheyGoAfterTheFrame) {
  std::vector<GsaInfoLight> lights;
  for (int i = 0; i < 6; ++i) lights.push_back(Point(float(i), 0, 0, 20.0f));
  Load(lights);
  Select(CVector(0, 0, 0));
  EXPECT_EQ(manager().GetPointLightsUsed(), 4u);
  manager().RemoveLights();
  EXPECT_EQ(manager().GetPointLightsUsed(), 0u);
}

// Four shadow spots in range: the three nearest take the slots, nearest first.
TEST_F(LightManagerTest, TheNearestShadowSpotsTakeTheThreeSlots) {
  Load({SpotDown(40, 0, 10), SpotDown(10, 0, 10), SpotDown(30, 0, 10), SpotDown(20, 0, 10)});
  Select(CVector(0, 0, 10));
  ASSERT_EQ(manager().GetShadowSlotsUsed(), 3u);
  const float want[3] = {10.0f, 20.0f, 30.0f};
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(manager().GetShadowSlot(i)->light->GetTranslate().x, want[i]);
}

TEST_F(LightManagerTest, ABoundIsInTheShadowFrustumOnlyBelowTheSpot) {
  Load({SpotDown(0, 0, 10)});
  EXPECT_FALSE(manager().IsBoundInShadowFrustum(NiBound(NiPoint3(0, 0, 0), 0.5f)));
  Select(CVector(0, 0, 0));
  ASSERT_EQ(manager().GetShadowSlotsUsed(), 1u);
  struct Case {
    NiPoint3 centre;
    bool inside;
  };
  const Case cases[] = {{{2, 0, 0}, true},   {{0, 3, 1}, true},    {{30, 0, 0}, false},
                        {{0, 0, 20}, false}, {{0, -12, 0}, false}, {{0, 0, -400}, false},
                        {{9.5f, 0, 0}, true}};
  for (const Case& c : cases)
    EXPECT_EQ(manager().IsBoundInShadowFrustum(NiBound(c.centre, 0.5f)), c.inside)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
}

// Vertical limits 3 below: within them full, past them and the band nothing.
TEST_F(LightManagerTest, VerticalLimitsKeepALightToItsFloor) {
  GsaInfoLight l = Point(0, 0, 10, 8.0f);
  l.lowerLimit = 3.0f;
  l.upperLimit = 2.0f;
  Load({l});
  struct Case {
    float z;
    uint32_t lit;
  };
  for (const Case& c : {Case{8.0f, 1}, Case{11.5f, 1}, Case{3.0f, 0}, Case{14.5f, 0}}) {
    Select(CVector(0, 0, c.z));
    EXPECT_EQ(manager().GetPointLightsUsed(), c.lit) << c.z;
  }
}

TEST_F(LightManagerTest, CutsceneLightsAndNightVariantsAreNotLitByDay) {
  GsaInfoLight cutscene = Point(0, 0, 0, 10.0f);
  cutscene.cutsceneOnly = 1;
  GsaInfoLight night = Point(0, 0, 0, 10.0f);
  night.dayLight = 0;
  Load({cutscene, night});
  Select(CVector(0, 0, 0));
  EXPECT_EQ(manager().GetPointLightsUsed(), 0u);
}

// After 19:00 a day light takes its night variant's colours and dimmer.
TEST_F(LightManagerTest, AtNightADayLightShowsItsNightVariant) {
  GsaInfoLight day = Point(0, 0, 0, 10.0f, 2.0f);
  day.name = "lamp";
  day.diffuse[0] = 1.0f;
  GsaInfoLight night = Point(0, 0, 0, 10.0f, 0.5f);
  night.name = "_N_lamp";
  night.dayLight = 0;
  night.diffuse[2] = 1.0f;
  Load({day, night});
  CGameClock::SetTime(12, 0);
  Select(CVector(1, 0, 0));
  ASSERT_EQ(manager().GetPointLightsUsed(), 1u);
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDimmer(), 2.0f);
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDiffuseColor().r, 1.0f);
  CGameClock::SetTime(21, 0);
  Select(CVector(1, 0, 0));
  ASSERT_EQ(manager().GetPointLightsUsed(), 1u);
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDimmer(), 0.5f);
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDiffuseColor().r, 0.0f);
  EXPECT_FLOAT_EQ(manager().GetPointLight(0)->GetDiffuseColor().b, 1.0f);
  CGameClock::SetTime(12, 0);
}

// The spots' shadow generators follow the display's shadow setting: none
// with it off; with it on one a slot, registered and inactive until a
// spot that casts shadows takes the slot, set up from its record.
TEST_F(LightManagerTest, ShadowSpotsCastThroughTheirSlotsGenerators) {
  plat::settings::SetMemoryOnly(true);
  plat::settings::Clear();
  ResetDisplaySettingsState();
  ASSERT_TRUE(NiShadowManager::Initialize());
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  NiShadowTechnique* pcf = shadows->GetActiveShadowTechnique(NiFixedString("NiPCFShadowTechnique"));
  ASSERT_NE(pcf, nullptr);
  manager().Shutdown();
  manager().CreateActiveLights();
  EXPECT_EQ(manager().GetShadowSlot(0)->generator.Get(), nullptr);
  EXPECT_TRUE(shadows->GetShadowGenerators().empty());

  manager().Shutdown();
  SetShaderDetail(1);
  manager().CreateActiveLights();
  ASSERT_EQ(shadows->GetShadowGenerators().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const LightManager::ShadowSlot* slot = manager().GetShadowSlot(i);
    ASSERT_NE(slot->generator.Get(), nullptr);
    EXPECT_EQ(slot->light->GetShadowGenerator(), slot->generator.Get());
    EXPECT_EQ(slot->generator->GetShadowTechnique(), pcf);
    EXPECT_EQ(slot->generator->GetSizeHint(), 1024u);
    EXPECT_FALSE(slot->generator->GetActive());
    EXPECT_FALSE(slot->generator->GetStatic());
    EXPECT_TRUE(slot->generator->GetFlags() & NiShadowGenerator::BIAS_TRIPLE_A);
    EXPECT_TRUE(slot->generator->GetUseDefaultDepthBias());
  }

  GsaInfoLight casting = SpotDown(0, 0, 10);
  casting.sizeHint = 512;
  casting.staticShadows = 1;
  casting.useDefaultDepthBias = 1;
  GsaInfoLight plain = SpotDown(5, 0, 10);
  plain.castShadows = 0;
  plain.depthBias = 0.25f;
  plain.renderBackfaces = 1;
  Load({casting, plain});
  Select(CVector(0, 0, 0));
  ASSERT_EQ(manager().GetShadowSlotsUsed(), 2u);
  NiShadowGenerator* first = manager().GetShadowSlot(0)->generator;
  NiShadowGenerator* second = manager().GetShadowSlot(1)->generator;
  EXPECT_TRUE(first->GetActive());
  EXPECT_TRUE(first->GetStatic());
  EXPECT_EQ(first->GetSizeHint(), 512u);
  EXPECT_FALSE(first->GetFlags() & NiShadowGenerator::BIAS_TRIPLE_A);
  EXPECT_FLOAT_EQ(first->GetDepthBias(), pcf->GetDefaultDepthBias(1, NiShadowTechnique::SPOT));
  const uint16_t autoBits = NiShadowGenerator::AUTO_NEAR | NiShadowGenerator::AUTO_FAR;
  EXPECT_EQ(first->GetFlags() & autoBits, autoBits);
  EXPECT_FALSE(second->GetActive());
  EXPECT_FLOAT_EQ(second->GetDepthBias(), 0.25f);
  EXPECT_EQ(shadows->GetActiveShadowGenerators().size(), 1u);
  EXPECT_EQ(manager().GetShadowSlot(0)->light->GetEffectType(), NiDynamicEffect::SHADOWSPOT_LIGHT);

  // The same spot the next frames: its generator stays on, the shadow
  // manager's lists untouched.
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 2; ++i) Select(CVector(0, 0, 0));
  g_counting = false;
  EXPECT_TRUE(first->GetActive());
  EXPECT_EQ(shadows->GetActiveShadowGenerators().size(), 1u);
#if defined(LIGHT_TEST_COUNTS_ALLOCATIONS)
  EXPECT_EQ(g_allocations.load(), 0);
#endif

  // Out of reach the next frame: switched off, the light back to a plain spot.
  Select(CVector(200, 0, 0));
  EXPECT_FALSE(first->GetActive());
  EXPECT_TRUE(shadows->GetActiveShadowGenerators().empty());
  EXPECT_EQ(manager().GetShadowSlot(0)->light->GetEffectType(), NiDynamicEffect::SPOT_LIGHT);

  manager().Shutdown();
  EXPECT_TRUE(shadows->GetShadowGenerators().empty());
  NiShadowManager::Shutdown();
  ResetDisplaySettingsState();
  plat::settings::Clear();
}

// A lit box beside a lamp, frame after frame: selected, its effects updated,
// taken down. Once the first frame has made the box's light state, the
// attach, update and removal of later frames allocate nothing and hand the
// box the same light.
TEST_F(LightManagerTest, LaterFramesAttachTheLightWithoutAllocating) {
  ResetZelkoMainState();
  {
    ZelkoMain app;
    ASSERT_TRUE(app.CreateScene());
    Load({Point(0, 0, 0, 10.0f)});
    NiNodePtr lit = new NiNode;
    NiTriShape* box = MakeBoxShape({0, 0, 0}, 1);
    lit->AttachChild(box);
    AddLitObject(lit);
    lit->Update(0.0f);
    player_.at = CVector(1, 0, 0);
    auto frame = [&] {
      manager().SelectLights();
      lit->UpdateEffects();
      const NiDynamicEffectState* state = box->GetEffectState();
      const bool lightReached = state && state->GetLights().size() == 1 &&
                                state->GetLights()[0] == manager().GetPointLight(0);
      manager().RemoveLights();
      return lightReached;
    };
    EXPECT_TRUE(frame());
    g_allocations = 0;
    g_counting = true;
    bool reached = true;
    for (int i = 0; i < 3; ++i) reached = frame() && reached;
    g_counting = false;
    EXPECT_TRUE(reached);
#if defined(LIGHT_TEST_COUNTS_ALLOCATIONS)
    EXPECT_EQ(g_allocations.load(), 0);
#endif
    EXPECT_TRUE(lit->GetEffectList().empty());
    app.Terminate();
  }
  ResetZelkoMainState();
}

}  // namespace

// Outdoors a light takes the time cycle's light level as its colour unless
// its name marks it "co_"; indoors every light keeps its own.
TEST_F(LightManagerTest, OutdoorsALightTakesTheTimeCyclesLightColour) {
  struct Dusk : GameplayService {
    float TimeCycleLightLevel() override { return 0.6f; }
  } dusk;
  ScopedService<GameplayService> gameplay(&dusk);
  struct Indoors : WorldService {
    bool exterior = true;
    bool IsExteriorArea(int32_t) override { return exterior; }
  } world;
  ScopedService<WorldService> worldGuard(&world);
  GsaInfoLight plain = Point(0, 0, 0, 10.0f);
  plain.diffuse[0] = 1.0f;
  GsaInfoLight own = Point(2, 0, 0, 10.0f);
  own.name = "co_lamp";
  own.ownColour = 1;
  own.diffuse[0] = 1.0f;
  Load({plain, own});
  struct Case {
    bool exterior;
    float plainRed, plainGreen;
  };
  for (const Case& c : {Case{true, 0.6f, 0.6f}, Case{false, 1.0f, 0.0f}}) {
    world.exterior = c.exterior;
    Select(CVector(1, 0, 0));
    ASSERT_EQ(manager().GetPointLightsUsed(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      const NiPointLight* light = manager().GetPointLight(i);
      const bool isOwn = light->GetTranslate().x > 1.0f;
      EXPECT_FLOAT_EQ(light->GetDiffuseColor().r, isOwn ? 1.0f : c.plainRed) << c.exterior;
      EXPECT_FLOAT_EQ(light->GetDiffuseColor().g, isOwn ? 0.0f : c.plainGreen) << c.exterior;
    }
  }
}

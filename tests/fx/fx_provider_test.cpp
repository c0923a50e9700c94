#include <gtest/gtest.h>

#include <string>

#include "anim/am_manager.h"
#include "fx/fx_provider.h"
#include "fx/particle_volume.h"
#include "render/objects/rw_objects.h"
#include "fx/screen_fx.h"
#include "fx/tag_overlays.h"
#include "services/gameplay_service.h"
#include "tests/fx/fx_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/surface_table_writer.h"
#include "world/entities/surface_effect_table.h"

namespace {

using FxProviderTest = FxTest;

TEST_F(FxProviderTest, NamesAndHeldEffectsGoThroughTheProvider) {
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f, 2.0f), Simple("Smoke", 5.0f, 100.0f)}));
  FxProvider fx;
  EXPECT_EQ(fx.EffectIdByName("SMOKE"), 1);
  EXPECT_EQ(fx.EffectId("nothing"), 0xFFFF);
  EXPECT_EQ(fx.EffectIdByKey(ComputeNameHash("sparks")), 0);
  EXPECT_FLOAT_EQ(fx.EffectDuration(0), 2.0f);

  void* held = fx.CreateSocketEffect(1);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(fx.EffectRunning(held));
  fx.SetEffectParticleParam2(held, 0.5f);
  EXPECT_EQ(System(*static_cast<EffectProxy*>(held))->RateLevel(), 7);
  fx.KillEffect(held);
  EXPECT_FALSE(fx.EffectRunning(held));
  EXPECT_EQ(g_effectManager.HandleCount(), 0);

  // Slow-killed, the proxy is free again once its effect has ended.
  CMatrix at;
  at.position = CVector(0.0f, 5.0f, 0.0f);
  void* placed = fx.CreateEffectAt(0, at);
  ASSERT_NE(placed, nullptr);
  EXPECT_FLOAT_EQ(Running(*static_cast<EffectProxy*>(placed))->placement.translation.y, 5.0f);
  fx.SlowKillEffect(placed, 0.5f);
  Steps(20);
  EXPECT_FALSE(fx.EffectRunning(placed));
  EXPECT_EQ(fx.CreateSocketEffect(1), placed);

  // An object's effect runs unowned to its end.
  fx.PlayObjectEffect(0, CVector(0.0f, 4.0f, 0.0f));
  EXPECT_EQ(g_effectManager.HandleCount(), 2);
  EXPECT_EQ(g_effectManager.Handles()->owner, nullptr);
  fx.PlayObjectEffect(0xFFFF, CVector());
  EXPECT_EQ(g_effectManager.HandleCount(), 2);
}

// A finished tag reaches the scripts' ring; the last television gone ends
// the show and the TVs' switch with it.
TEST_F(FxProviderTest, FinishedTagsAndTelevisionsReachTheOverlays) {
  g_tagOverlays.Reset();
  FxProvider fx;
  fx.AddJustFinishedTag(nullptr, 0x1234u);
  const CEntity* ped = nullptr;
  int32_t key = 0;
  ASSERT_TRUE(g_tagOverlays.TakeJustFinished(&ped, &key));
  EXPECT_EQ(static_cast<uint32_t>(key), 0x1234u);

  fx.TelevisionMade();
  fx.TelevisionMade();
  g_tagOverlays.SetTVsState(true);
  fx.TelevisionGone();
  EXPECT_EQ(g_tagOverlays.Televisions(), 1);
  EXPECT_TRUE(g_tagOverlays.TVsState());
  fx.TelevisionGone();
  EXPECT_EQ(g_tagOverlays.Televisions(), 0);
  EXPECT_FALSE(g_tagOverlays.TVsState());
  fx.TelevisionGone();  // none left: nothing below zero
  EXPECT_EQ(g_tagOverlays.Televisions(), 0);
  g_tagOverlays.Reset();
}

// The player slot's blur reaches the screen only above its floor, and
// goes when the slot asks for none.
TEST_F(FxProviderTest, ThePlayerBlurIsAskedThroughTheProvider) {
  g_screenFx.ResetRequests();
  FxProvider fx;
  struct Case {
    bool on;
    float factor;
    bool blurs;
  };
  const Case cases[] = {{true, 0.75f, true}, {true, 0.005f, false}, {false, 0.75f, false}};
  for (const Case& c : cases) {
    fx.SetPlayerBlur(c.on, c.factor);
    EXPECT_EQ(g_screenFx.Requests().playerBlurOn, c.blurs) << c.on << " " << c.factor;
    if (c.blurs) EXPECT_FLOAT_EQ(g_screenFx.Requests().playerBlurFactor, c.factor);
  }
  g_screenFx.ResetRequests();
}

// The notice board's news reaches the overlays.
TEST_F(FxProviderTest, TheBoardsNewsMakesItsGlowPulse) {
  FxProvider fx;
  g_tagOverlays.Reset();
  fx.SetPulsingGlow(true);
  EXPECT_TRUE(g_tagOverlays.PulsingGlow());
  fx.SetPulsingGlow(false);
  EXPECT_FALSE(g_tagOverlays.PulsingGlow());
}

// An effect hung on a socket is the target the animation writes the socket
// into; it lets go of the socket when taken off, killed or when it ends by
// itself after a fade, so no attachment outlives its effect.
TEST_F(FxProviderTest, ASocketEffectLetsGoOfTheSocketWhenItGoes) {
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f, 2.0f), Simple("Smoke", 5.0f, 100.0f)}));
  ResetAnimationState();
  AM_Manager::Initialise();
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  h->jointCount = 1;
  h->groups = new AM_AnimGroup[1]();
  h->groupCount = 1;
  AM_Model* model = AM_Manager::TakeModel();
  model->hierarchy = h;
  model->socketOffsetCount = 1;
  model->socketOffsets = new AM_SocketOffSet[1];
  RwClumpModel* clump = RwClumpModel::Create("body");
  model->renderObject = clump;
  {
    AM_RenObj holder;
    ASSERT_EQ(AM_Manager::CreateRenObj(&holder, -1, model, false, false), 0);
    FxProvider fx;
    const int32_t free = AM_Manager::FreeAttachmentCount();
    void* e = fx.CreateSocketEffect(1);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(fx.AttachEffectToSocket(e, &holder, 5)) << "no such socket";
    int32_t stray = 0;
    EXPECT_FALSE(fx.AttachEffectToSocket(&stray, &holder, 0)) << "not one of its effects";
    for (int way = 0; way < 3; ++way) {
      if (way > 0) e = fx.CreateSocketEffect(1);
      ASSERT_TRUE(fx.AttachEffectToSocket(e, &holder, 0)) << way;
      EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free - 1);
      ASSERT_NE(holder.attachments.First(), nullptr);
      EXPECT_EQ(static_cast<void*>(holder.attachments.First()->item->driven),
                static_cast<void*>(&Running(*static_cast<EffectProxy*>(e))->placement));
      if (way == 0) {
        fx.DetachEffect(e);
        EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
        fx.KillEffect(e);
      } else if (way == 1) {
        fx.KillEffect(e);
      } else {
        fx.SlowKillEffect(e, 0.5f);
        EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free - 1) << "still on while it fades";
        Steps(20);
        EXPECT_FALSE(fx.EffectRunning(e));
      }
      EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free) << way;
    }
  }
  ResetAnimationState();
  RwClumpModel::Destroy(clump);
}

// The weather's types are the four named effects, each kept in a volume of
// the weather's size; its strength is the rate, and the white mode turns it
// half transparent with no new particles.
TEST_F(FxProviderTest, TheWeatherEffectIsItsTypesNamedEffectInAVolume) {
  ASSERT_TRUE(Load({Simple("Snow", 30.0f), Simple("rain", 30.0f), Simple("Snow_Blizzard", 30.0f)}));
  FxProvider fx;
  fx.FinishEffectSetup();
  EXPECT_EQ(fx.CreateWeatherEffect(0, 5.0f, 8.0f), nullptr);
  EXPECT_EQ(fx.CreateWeatherEffect(5, 5.0f, 8.0f), nullptr);
  EXPECT_EQ(fx.CreateWeatherEffect(3, 5.0f, 8.0f), nullptr) << "no rain_Hurricane here";
  void* rain = fx.CreateWeatherEffect(2, 5.0f, 8.0f);
  ASSERT_NE(rain, nullptr);
  EXPECT_EQ(Running(*static_cast<EffectProxy*>(rain))->definition,
            g_effectDefinitionManager.GetDefinition(1));
  ParticleSystemInstance* ps = System(*static_cast<EffectProxy*>(rain));
  ASSERT_NE(ps, nullptr);
  ASSERT_NE(ps->volume, nullptr);
  EXPECT_EQ(ps->volume->halfWidth, 5.0f);
  EXPECT_EQ(ps->volume->depth, 8.0f);
  fx.PlaceWeatherEffect(rain, CVector(1, 2, 8), 0.5f, false);
  EXPECT_EQ(Running(*static_cast<EffectProxy*>(rain))->placement.translation.y, 2.0f);
  EXPECT_EQ(ps->RateLevel(), 7);
  fx.PlaceWeatherEffect(rain, CVector(1, 2, 8), 0.5f, true);
  EXPECT_EQ(ps->RateLevel(), 0);
  EXPECT_NEAR(ps->SizeLevel(), 0.5f, 0.02f);
  void* snow = fx.CreateWeatherEffect(4, 2.5f, 6.0f);
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(System(*static_cast<EffectProxy*>(snow))->volume->depth, 6.0f);
  fx.KillEffect(rain);
  fx.KillEffect(snow);
}

// The falling leaves' proxies make the "leaves" effect, move it and kill it;
// a proxy past the twenty, or no leaves effect, makes none.
TEST_F(FxProviderTest, TheLeafProxiesMakeMoveAndKillTheLeaves) {
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f)}));
  FxProvider fx;
  fx.FinishEffectSetup();
  EXPECT_FALSE(fx.CreateLeafProxy(0)) << "no leaves effect";
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f), Simple("leaves", 5.0f)}));
  fx.FinishEffectSetup();
  EXPECT_FALSE(fx.CreateLeafProxy(20));
  EXPECT_FALSE(fx.CreateLeafProxy(-1));
  ASSERT_TRUE(fx.CreateLeafProxy(19));
  ASSERT_TRUE(fx.CreateLeafProxy(19)) << "made once";
  EXPECT_EQ(g_effectManager.HandleCount(), 1);
  fx.SetLeafProxyLocation(19, CVector(4.0f, 5.0f, 6.0f));
  fx.SetLeafProxyLocation(20, CVector(1.0f, 1.0f, 1.0f));
  ASSERT_NE(g_effectManager.Handles()->instance, nullptr);
  EXPECT_EQ(g_effectManager.Handles()->instance->placement.translation.y, 5.0f);
  fx.KillLeafProxy(19);
  fx.KillLeafProxy(25);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
}

// The first-person pass draws every running effect's particle systems once
// more, a killed one no longer.
TEST_F(FxProviderTest, TheFirstPersonPassDrawsEveryRunningEffect) {
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f), Simple("Smoke", 5.0f)}));
  FxProvider fx;
  CMatrix ahead;
  ahead.position = CVector(0.0f, 10.0f, 0.0f);
  void* a = fx.CreateEffectAt(0, ahead);
  void* b = fx.CreateSocketEffect(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Steps(3);
  ASSERT_NE(Running(*static_cast<EffectProxy*>(a)), nullptr);
  ASSERT_NE(Running(*static_cast<EffectProxy*>(b)), nullptr);
  const int32_t before = g_effectManager.ParticleSystemsDrawn();
  fx.RenderCameraEffects();
  EXPECT_EQ(g_effectManager.ParticleSystemsDrawn(), before + 2);
  fx.KillEffect(a);
  fx.RenderCameraEffects();
  EXPECT_EQ(g_effectManager.ParticleSystemsDrawn(), before + 3);
  fx.KillEffect(b);
}

// The mirror view draws the world's effects through its own camera and
// leaves the effects' distance pass to the main view.
TEST_F(FxProviderTest, TheMirrorDrawsTheWorldsEffectsWithoutMovingTheirDistances) {
  ASSERT_TRUE(Load({Simple("Sparks", 30.0f)}));
  FxProvider fx;
  CMatrix ahead;
  ahead.position = CVector(0.0f, 10.0f, 0.0f);
  void* a = fx.CreateEffectAt(0, ahead);
  ASSERT_NE(a, nullptr);
  Steps(3);
  fx.RenderEffects(EffectPass::k3D);
  ASSERT_EQ(g_effectManager.ParticleSystemsDrawn(), 1);
  // Far past the distance pass's reach, the mirror leaves it running.
  Running(*static_cast<EffectProxy*>(a))->placement.translation = CVector(0.0f, 5000.0f, 0.0f);
  CFrameTimer::m_gameTimeMs += 1000;
  fx.RenderMirrorEffects(nullptr);
  EXPECT_NE(Running(*static_cast<EffectProxy*>(a)), nullptr);
  EXPECT_FALSE(Running(*static_cast<EffectProxy*>(a))->Has(kInstanceFadingOut));
  fx.KillEffect(a);
}

}  // namespace

namespace {
uint16_t SurfaceEffectIds(const char* name) {
  if (std::string(name) == "dust") return 1;
  if (std::string(name) == "sparks") return 2;
  if (std::string(name) == "snow") return 4;
  return 0;
}
struct Winter : GameplayService {
  bool outdoors = false;
  bool IsWinterOutdoors() override { return outdoors; }
};
}  // namespace

// The surface table answers the effect to spawn and the impact for a
// surface and an effect name; in winter outdoors its winter sections do.
TEST_F(FxProviderTest, ASurfacesEffectAndImpactComeFromTheTablesSeasonSection) {
  SetSurfaceEffectFinder(SurfaceEffectIds);
  const std::string text = WriteSurfaceTable({{{"Hit", "Land"}, {{"dust", "NONE"}}},
                                              {{"x"}, {{"snow", "NONE"}}},
                                              {{"x"}, {{"sparks", "dust"}}},
                                              {{"x"}, {{"snow", "snow"}}}});
  CSurfaceEffectTable::Read(reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint32_t>(text.size()));
  Winter season;
  ScopedService<GameplayService> guard(&season);
  FxProvider fx;
  const HashID hit = ComputeNameHash("Hit"), land = ComputeNameHash("Land");
  struct Case {
    const char* name;
    bool winter;
    int32_t surface;
    HashID key;
    uint16_t effect;
    int16_t impact;
  };
  const Case cases[] = {
      {"a hit", false, 0, hit, 1, 2},
      {"a hit in winter", true, 0, hit, 4, 4},
      {"a landing shows no effect", false, 0, land, 0xFFFF, 1},
      {"another surface", false, 1, hit, 0xFFFF, -1},
      {"a surface past the table", false, 67, hit, 0xFFFF, -1},
      {"a name not in the table", false, 0, ComputeNameHash("Skid"), 0xFFFF, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    season.outdoors = c.winter;
    EXPECT_EQ(fx.SurfaceEffectId(c.surface, c.key), c.effect);
    EXPECT_EQ(fx.SurfaceImpactType(c.surface, c.key), c.impact);
  }
  CSurfaceEffectTable::ResetState();
  SetSurfaceEffectFinder(nullptr);
}

#include <gtest/gtest.h>

#include <string>

#include "anim/am_manager.h"
#include "fx/fx_provider.h"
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

// An entity's effect keeper holds its effects by id through the effects and
// hangs them on its model's sockets through the animated models.
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "fx/fx_provider.h"
#include "render/objects/rw_objects.h"
#include "tests/fx/fx_fixture.h"
#include "tests/support/anim_records.h"
#include "tests/support/world_fixture.h"
#include "world/entities/effect_keeper.h"
#include "world/entities/object.h"
#include "world/models/effect_2d.h"
#include "world/models/model_info.h"

namespace {

// The effect fixture's loaders, used from a world test.
struct Fx : FxTest {
  using FxTest::Load;
  using FxTest::Simple;
  using FxTest::Steps;
};

// Gives an object an animated model with sockets 0 and 1 and points the keeper at that object.
// Each attached effect therefore uses up one of the keeper's proxies, one handle in the effect
// manager and one attachment from the animation's pool, and the tests watch all three.
class EffectKeeperTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CFrameTimer::m_gameTimeMs = 100000;
    // The order sets the ids: Sparks is 0 and ends after 2 seconds, Smoke is 1 and outlasts the
    // tests.
    ASSERT_TRUE(Fx::Load({Fx::Simple("Sparks", 30.0f, 2.0f), Fx::Simple("Smoke", 5.0f, 100.0f)}));
    ResetAnimationState();
    AM_Manager::Initialise();
    AM_Hierarchy* h = AM_Manager::TakeHierarchy();
    h->jointCount = 1;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    model_ = AM_Manager::TakeModel();
    model_->hierarchy = h;
    // These two offsets are the sockets that the tests can use; 2 and 9 serve as missing ones.
    model_->socketOffsetCount = 2;
    model_->socketOffsets = new AM_SocketOffSet[2];
    clump_ = RwClumpModel::Create("body");
    model_->renderObject = clump_;
    ASSERT_EQ(AM_Manager::CreateRenObj(&holder_, -1, model_, false, false), 0);
    owner_.animModel = &holder_;
    keeper_.owner = &owner_;
  }
  void TearDown() override {
    // The keeper stops first, while its owner still has the model that the effects hang on. The
    // clump is destroyed only after the animation state is reset, because the model points to it.
    keeper_.StopAll();
    owner_.animModel = nullptr;
    g_effectManager.KillAll();
    g_effectDefinitionManager.Clear();
    AM_Manager::ReleaseRenObj(&holder_, false);
    ResetAnimationState();
    RwClumpModel::Destroy(clump_);
    // This fixture borrows only the static loaders of FxTest, whose TearDown does not run here, so
    // its cleanup is repeated.
    RwIm3DShutdown();
    WorldTest::TearDown();
  }
  ScopedProvider<AnimationService, AnimationProvider> animation_;
  ScopedProvider<EffectService, FxProvider> effects_;
  AM_Model* model_ = nullptr;
  RwClumpModel* clump_ = nullptr;
  AM_RenObj holder_;
  CObject owner_;
  EntityEffectKeeper keeper_;
};

TEST_F(EffectKeeperTest, AnEffectIsMadeHungOnItsSocketFoundAndStopped) {
  const int32_t free = AM_Manager::FreeAttachmentCount();
  // The result is the index of the proxy used, not the socket.
  const int32_t index = keeper_.Attach("Smoke", 1);
  ASSERT_EQ(index, 0);
  const EffectAttachRecord& p = keeper_.proxies[0];
  EXPECT_NE(p.effect, 0);
  EXPECT_EQ(p.definition, 2u) << "the second definition, plus one";
  EXPECT_NE(p.handle, 0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free - 1);
  EXPECT_EQ(g_effectManager.HandleCount(), 1);
  EXPECT_EQ(keeper_.Find("Smoke", 1), &keeper_.proxies[0]);
  // A match needs both the name and the socket.
  EXPECT_EQ(keeper_.Find("Smoke", 0), nullptr);
  EXPECT_EQ(keeper_.Find("Sparks", 1), nullptr);
  keeper_.Stop("Smoke", 1);
  EXPECT_EQ(keeper_.proxies[0].effect, 0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
}

TEST_F(EffectKeeperTest, NoEffectOrNoSocketLeavesNothingBehind) {
  const int32_t free = AM_Manager::FreeAttachmentCount();
  EXPECT_EQ(keeper_.Attach("Nothing", 0), -1);
  // The effect exists but the socket does not, so the failed call must leave no proxy, attachment
  // or handle taken.
  EXPECT_EQ(keeper_.Attach("Sparks", 9), -1) << "no such socket";
  EXPECT_EQ(keeper_.proxies[0].effect, 0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
  // Every proxy busy: 7, and nothing changes.
  for (int32_t i = 0; i < EntityEffectKeeper::kProxies; ++i)
    ASSERT_EQ(keeper_.Attach("Sparks", i % 2), i);
  // A full keeper answers with the proxy count, one past the last index, which callers must tell
  // apart from the -1 of a failed attach. A check for a negative result alone would miss it.
  EXPECT_EQ(keeper_.Attach("Sparks", 0), EntityEffectKeeper::kProxies);
  keeper_.StopAll();
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
}

// An effect that ends by itself lets go of the socket; stopping it later is
// safe, and its id stays the keeper's until then.
TEST_F(EffectKeeperTest, AnEffectThatEndsLetsGoOfTheSocketFirst) {
  const int32_t free = AM_Manager::FreeAttachmentCount();
  ASSERT_EQ(keeper_.Attach("Sparks", 0), 0);
  // 100 steps of 34 ms make 3.4 seconds, past the 2 seconds that Sparks lasts.
  Fx::Steps(100);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), free);
  EXPECT_NE(svc::Effects().HeldEffect(keeper_.proxies[0].effect), nullptr);
  keeper_.StopAll();
  EXPECT_EQ(svc::Effects().HeldEffect(1), nullptr);
}

TEST_F(EffectKeeperTest, TheNearestSocketIsFoundAmongTheModelsSockets) {
  EXPECT_EQ(svc::Animation().SocketCount(&owner_), 2) << "the offsets; the joint has no socket";
  CVector at;
  EXPECT_TRUE(svc::Animation().SocketPosition(&owner_, 0, at));
  EXPECT_FALSE(svc::Animation().SocketPosition(&owner_, 2, at));
  EXPECT_GE(keeper_.FindNearestSocket(CVector(0, 0, 0)), 0);
  // The 0 is again the proxy's index; it does not say which socket was nearest.
  EXPECT_EQ(keeper_.AttachNearest("Smoke", CVector(0, 0, 0)), 0);
}

// A lamp post's lamps: one breakable mark makes the model breakable, and
// breaking bursts the light-shatter effect at every lamp on the entity.
TEST_F(EffectKeeperTest, BreakingTheLightsBurstsEachLampWhereItSits) {
  ASSERT_TRUE(Fx::Load({Fx::Simple("Sparks", 30.0f, 2.0f), Fx::Simple("LightShatter", 30.0f)}));
  // The named effects are looked up here, so this has to follow each load that the test wants them
  // from.
  svc::Effects().FinishEffectSetup();
  CBaseModelInfo* info = CModelInfo::AddSimpleModel(500, "lamp");
  ASSERT_NE(info, nullptr);
  CObject lamp;
  lamp.modelIndex = 500;
  lamp.SetPositionXYZ(10.0f, 0.0f, 0.0f);
  EXPECT_FALSE(svc::Effects().HasLightEffect(&lamp)) << "no lamps yet";
  for (float z : {3.0f, 4.0f}) {
    C2dEffect* e = CModelInfo::New2dEffect();
    ASSERT_NE(e, nullptr);
    // A lamp's position is relative to its entity: with the post at x = 10, the bursts appear at x
    // = 10 and heights 3 and 4.
    e->position = CVector(0.0f, 0.0f, z);
    info->AddEffect(e);
  }
  EXPECT_FALSE(svc::Effects().HasLightEffect(&lamp)) << "none breakable";
  // Only the first lamp gets the mark, yet both burst below: the mark decides for the whole model.
  info->GetFirstEffect()->byteC = 1;
  EXPECT_TRUE(svc::Effects().HasLightEffect(&lamp));
  EXPECT_FALSE(svc::Effects().HasLightEffect(nullptr));
  svc::Effects().BreakLights(&lamp);
  ASSERT_EQ(g_effectManager.HandleCount(), 2);
  // Summing the heights, 3 + 4 = 7, keeps the check independent of the order of the handles in the
  // list.
  float heights = 0.0f;
  for (EffectHandle* h = g_effectManager.Handles(); h; h = h->next) {
    ASSERT_NE(h->instance, nullptr);
    EXPECT_EQ(h->instance->placement.translation.x, 10.0f);
    heights += h->instance->placement.translation.z;
  }
  EXPECT_EQ(heights, 7.0f);
  lamp.modelIndex = -1;
}

}  // namespace

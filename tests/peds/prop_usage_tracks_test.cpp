// A ped's claim on a prop-anim through the usage tracks, on real peds and a
// real prop: reserve, confirm and release in turn, the world's answer to the
// conditions from the same record, the release at a node's end; and the aim
// points queued for a ped's next fire.
#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/objective_tracks.h"
#include "acttree/core/errand_track_images.h"
#include "acttree/nodes/action_context.h"
#include "ai/ai_provider.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/prop_usage_facts.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "world/region/world_provider.h"

namespace {

class PropUsageTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(20, 0.5f);
    a = new CPed(20, 0);
    b = new CPed(20, 0);
    prop = new CPropAnim(-1, nullptr);
    a->propTarget.Set(prop);
    b->propTarget.Set(prop);
  }
  void TearDown() override {
    delete a;
    delete b;
    delete prop;
    ReleaseAllPedAI();
    WorldTest::TearDown();
  }
  void SetState(CPed* ped, int32_t state) {
    ActionContext context;
    context.Ped = ped;
    PropSetUsageStateTrack t;
    t.Image().Set<int32_t>(offsetof(PropSetUsageStateTrackImage, state), state);
    t.Start(&context);
    EXPECT_FALSE(t.Update(0.03f)) << "acts at its start only";
  }
  PedProvider peds;
  ScopedService<PedService> pedGuard{&peds};
  WorldProvider world;
  CPed* a = nullptr;
  CPed* b = nullptr;
  CPropAnim* prop = nullptr;
};

}  // namespace

TEST(PropUsageRecords, MadeByNameAtTheirSizesKeepingTheirNodesAlive) {
  const struct {
    const char* name;
    uint32_t size;
  } rows[] = {{"PropSetUsageState", 36}, {"PropReleaseUsageState", 28}};
  for (const auto& r : rows) {
    auto t = MadeTrack<Track>(r.name);
    ASSERT_NE(t, nullptr) << r.name;
    EXPECT_EQ(t->Image().Size(), r.size) << r.name;
    EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1) << r.name;
  }
  auto set = MadeTrack<Track>("PropSetUsageState");
  EXPECT_EQ(set->Image().Get<int32_t>(offsetof(PropSetUsageStateTrackImage, state)), 0);
  EXPECT_EQ(set->Image().Get<uint8_t>(offsetof(PropSetUsageStateTrackImage, passedOn)), 1);
}

// Each step asks the prop for a state; a refused one leaves the claim as it was. The world's
// usage answer reads the same record.
TEST_F(PropUsageTest, ClaimsAreReservedConfirmedAndReleasedOnlyByTheirHolder) {
  struct Step {
    const char* what;
    bool byA;
    int32_t state;
    int32_t useState;
    bool heldByA;  // else by b, or by nobody when free
  };
  const Step steps[] = {
      {"a reserves", true, 1, 1, true},        {"b cannot reserve", false, 1, 1, true},
      {"b cannot confirm", false, 2, 1, true}, {"a confirms", true, 2, 2, true},
      {"b cannot release", false, 0, 2, true}, {"not a player's", false, 3, 2, true},
      {"a releases", true, 0, 0, false},       {"b reserves", false, 1, 1, false},
  };
  for (const Step& s : steps) {
    SetState(s.byA ? a : b, s.state);
    ConditionPropUsage u;
    ASSERT_TRUE(world.PropUsage(prop, &u)) << s.what;
    EXPECT_EQ(u.useState, s.useState) << s.what;
    CPed* holder = s.heldByA ? a : s.useState == 0 ? nullptr : b;
    EXPECT_EQ(u.user, holder) << s.what;
  }
  ConditionPropUsage u;
  EXPECT_FALSE(world.PropUsage(a->AsEntity(), &u)) << "a ped keeps no usage record";
  EXPECT_FALSE(world.PropUsage(nullptr, &u));
}

TEST_F(PropUsageTest, ATrackWithoutATargetedPropAnimClaimsNothing) {
  a->propTarget.Set(b->AsEntity());
  SetState(a, 1);
  EXPECT_EQ(prop->usage.state, PropUsage::kFree);
  a->propTarget.Set(nullptr);
  SetState(a, 1);
  EXPECT_EQ(prop->usage.state, PropUsage::kFree);
}

// The release waits for its node's end; a ped that keeps its props keeps its reference.
TEST_F(PropUsageTest, TheReleaseAtTheNodesEndFreesThePropAndItsUser) {
  for (const bool keeps : {false, true}) {
    prop->AddUser(a->AsEntity(), false);
    ASSERT_EQ(a->propInUse, prop);
    a->SetPedFlag(kPedFlagKeepsPropAnim, keeps ? 1 : 0);
    ActionContext context;
    context.Ped = a;
    PropReleaseUsageStateTrack t;
    t.Start(&context);
    EXPECT_TRUE(t.Update(0.03f)) << "runs with its node";
    EXPECT_EQ(prop->usage.state, PropUsage::kInUse);
    t.End();
    EXPECT_EQ(prop->usage.state, PropUsage::kFree) << keeps;
    EXPECT_EQ(prop->usage.user, nullptr) << keeps;
    EXPECT_EQ(a->propInUse, keeps ? prop : nullptr) << keeps;
    a->propInUse = nullptr;
  }
}

TEST_F(PropUsageTest, APropsTriggerIndexIsItsTriggersSlot) {
  EXPECT_EQ(world.PropTriggerIndex(prop), -1) << "no trigger";
  EXPECT_EQ(world.PropTriggerIndex(a->AsEntity()), -1) << "not a prop";
  EXPECT_EQ(world.PropTriggerIndex(nullptr), -1);
  DATManager::Initialise();
  auto* trigger = new Trigger(0);
  ASSERT_NE(trigger, nullptr);
  prop->trigger = trigger;
  const int32_t slot = GetTriggerIndex(trigger);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(world.PropTriggerIndex(prop), slot);
  prop->trigger = nullptr;
  delete trigger;
  ResetDatManagerState();
}

// A script's prop handler is keyed by the prop a trigger's link names; a ped there is no prop.
TEST_F(PropUsageTest, TheTriggersPropIsTheOneItsLinkNames) {
  EXPECT_EQ(world.PropForTrigger(-1), nullptr);
  EXPECT_EQ(world.PropForTrigger(0), nullptr) << "no trigger in the slot";
  DATManager::Initialise();
  auto* trigger = new Trigger(0);
  ASSERT_NE(trigger, nullptr);
  const int32_t slot = GetTriggerIndex(trigger);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(world.PropForTrigger(slot), nullptr) << "nothing made from it yet";
  trigger->linkedEntity = prop;
  EXPECT_EQ(world.PropForTrigger(slot), prop);
  trigger->linkedEntity = a->AsEntity();
  EXPECT_EQ(world.PropForTrigger(slot), nullptr);
  trigger->linkedEntity = nullptr;
  delete trigger;
  ResetDatManagerState();
}

// The prop conditions' model questions: the first prop-anim model of a name, and the height of
// a prop model's collision box.
TEST_F(PropUsageTest, ThePropAnimModelOfANameAndThePropsCollisionHeight) {
  CModelInfo::AddSimpleModel(70, "bin");
  CModelInfo::AddPAnimModel(71, "bin");
  CModelInfo::AddPAnimModel(72, "bin");
  CModelInfo::AddPAnimModel(73, "door");
  EXPECT_EQ(world.PropAnimModel(ComputeNameHash("bin")), 71) << "the first prop-anim of the name";
  EXPECT_EQ(world.PropAnimModel(ComputeNameHash("door")), 73);
  EXPECT_EQ(world.PropAnimModel(ComputeNameHash("nothing")), -1);
  EXPECT_EQ(world.PropAnimModel(0), -1);
  AddModel(74, CVector(-1.0f, -1.0f, -0.25f), CVector(1.0f, 1.0f, 1.5f));
  prop->modelIndex = 74;
  float height = 0.0f;
  ASSERT_TRUE(world.PropCollisionHeight(prop, &height));
  EXPECT_FLOAT_EQ(height, 1.75f);
  prop->modelIndex = 73;
  EXPECT_FALSE(world.PropCollisionHeight(prop, &height)) << "no collision model";
  EXPECT_FALSE(world.PropCollisionHeight(nullptr, &height));
  prop->modelIndex = -1;
}

// The scripts queue up to three aim points in the ped's AI state; each fire takes the first.
TEST_F(PropUsageTest, AFireTakesTheQueuedAimPointsInTurn) {
  ScopedProvider<AIService, AIProvider> ai;
  CVector at;
  EXPECT_FALSE(peds.TakeAimOverride(a, &at));
  for (int i = 1; i <= 4; ++i)
    GetPedAI(a)->state.AddProjectileDestination(static_cast<float>(i), 2.0f, 3.0f);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(peds.TakeAimOverride(a, &at)) << i;
    EXPECT_EQ(at.x, static_cast<float>(i)) << "the fourth found no room";
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(at.z, 3.0f);
  }
  EXPECT_FALSE(peds.TakeAimOverride(a, &at));
  EXPECT_FALSE(peds.TakeAimOverride(b, &at)) << "another ped's queue is its own";
}

// Which animation an entity's instance starts on.
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"

namespace {

constexpr int32_t kPed = 60;
constexpr int32_t kRat = 61;
constexpr int32_t kProp = 62;
constexpr int32_t kBareped = 63;

// A hierarchy whose directory holds a stray entry, both ped bases and a
// last one; none of them has key data.
struct EntityRoot : WorldTest {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  void SetUp() override {
    WorldTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->animations = new AM_Animation[4]();
    h->animationCount = 4;
    const char* names[] = {"Stray", "RAT_PED\\BASE", "C_PLAYER\\BASE", "Last"};
    for (uint32_t i = 0; i < 4; ++i) h->animations[i].nameKey = ComputeNameHash(names[i]);
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
  }
  void TearDown() override {
    ResetAnimationState();
    WorldTest::TearDown();
  }
};

TEST_F(EntityRoot, APedStartsOnItsBaseByName) {
  struct Case {
    int32_t index;
    const char* name;
    bool hasBases;
    int32_t want;
  } cases[] = {
      {kPed, "Cher", true, 2},
      {kRat, "Rat_Ped", true, 1},
      {kBareped, "Cher", false, -1},
  };
  for (const Case& c : cases) {
    CPedModelInfo* info = CModelInfo::AddPedModel(c.index, c.name, true);
    ASSERT_NE(info, nullptr);
    h->animations[1].nameKey = c.hasBases ? ComputeNameHash("RAT_PED\\BASE") : 0;
    h->animations[2].nameKey = c.hasBases ? ComputeNameHash("C_PLAYER\\BASE") : 0;
    CObject entity;
    entity.SetType(kEntityTypePed);
    int32_t root = 99;
    EXPECT_TRUE(ChooseEntityRoot(&entity, info, model, &root)) << c.name;
    EXPECT_EQ(root, c.want) << c.name;
  }
}

TEST_F(EntityRoot, AProxyPropMakesNoInstanceAndIsReset) {
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "box");
  ASSERT_NE(info, nullptr);
  auto* prop = new CPropAnim(kProp, nullptr);
  ASSERT_NE(prop, nullptr);
  prop->SetModelIndexNoCreate(kProp);
  int32_t root = 99;
  EXPECT_TRUE(ChooseEntityRoot(prop, info, model, &root));
  EXPECT_EQ(root, -1);
  info->isProxy = 1;
  prop->fadeTimer = 3.0f;
  EXPECT_FALSE(ChooseEntityRoot(prop, info, model, &root));
  EXPECT_EQ(prop->fadeTimer, -1.0f);  // reset
  delete prop;
}

TEST_F(EntityRoot, OtherEntitiesWithoutAnAnimationGroupStartOnEntry0) {
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kProp, "crate");
  ASSERT_NE(info, nullptr);
  CObject object;
  int32_t root = 99;
  EXPECT_TRUE(ChooseEntityRoot(&object, info, model, &root));
  EXPECT_EQ(root, 0);
}

}  // namespace

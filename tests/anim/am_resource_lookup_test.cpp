/*
 * Exercises AM_Manager's lookups and releases on records built in memory rather than read from
 * files. Each test starts with one hierarchy and one model pointing at it, sets flags and
 * reference counts directly, then calls the manager. What is checked is the return code, the
 * record handed back and the in-use counts, so the tests rely on the manager being emptied before
 * and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "anim/am_manager.h"
#include "app/core/name_hash.h"

namespace {

// Records made in memory: a model "MODELS\HERO" over a hierarchy
// "ANIM\HERO" with three animations and one resident group.
struct Lookup : testing::Test {
  AM_Model* model = nullptr;
  AM_Hierarchy* h = nullptr;
  void SetUp() override {
    // Clears whatever an earlier test left, since the tests compare absolute in-use counts such as
    // HierarchiesInUse() == 0.
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->nameKey = ComputeNameHash("ANIM\\HERO");
    h->animations = new AM_Animation[3]();
    h->animationCount = 3;
    for (uint32_t i = 0; i < 3; ++i) {
      h->animations[i].hierarchy = h;
      // Keys run 100, 101, 102, so an animation's index is its key less 100.
      h->animations[i].nameKey = 100 + i;
    }
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].dataPresent = 1;
    h->groups[0].flags = kGroupResident;
    h->groups[0].dataBuffer = new uint8_t[8];
    // Points into the group's own buffer, so releasing that buffer has to clear this pointer as
    // well.
    h->animations[0].keyData = reinterpret_cast<AM_KeyData*>(h->groups[0].dataBuffer);
    model = AM_Manager::TakeModel();
    model->nameKey = ComputeNameHash("MODELS\\HERO");
    model->hierarchy = h;
    model->hierarchyKey = h->nameKey;
    // Stands for the model's hold on the hierarchy; no load ran that would have counted it.
    h->refCount = 1;
  }
  void TearDown() override { ResetAnimationState(); }
};

TEST_F(Lookup, FindModelAnswersByNameOrKey) {
  struct Case {
    const char* name;
    HashID key;
    uint32_t flags;
    int want;
  } cases[] = {
      {"models\\hero.mxd", 0, kModelLoaded, 0},
      {nullptr, ComputeNameHash("MODELS\\HERO"), kModelLoaded, 0},
      {"MODELS\\HERO", 0, 0, 30},
      {"MODELS\\NOBODY", 0, kModelLoaded, 8},
      {nullptr, 0, kModelLoaded, 22},
      {"MODELS\\HERO.TXT", 0, kModelLoaded, 24},
  };
  for (const Case& c : cases) {
    model->stateFlags = c.flags;
    AM_Model* out = nullptr;
    EXPECT_EQ(AM_Manager::FindModel(c.name, &out, c.key), c.want) << (c.name ? c.name : "key");
    // Code 30 still hands back the record: the model was found but its loaded flag is not set. The
    // other failures must leave the null that out was reset to.
    EXPECT_EQ(out, c.want == 0 || c.want == 30 ? model : nullptr);
  }
  AM_Model* out = nullptr;
  EXPECT_TRUE(AM_Manager::FindModelByKey(0, "MODELS\\HERO", &out));
  EXPECT_FALSE(AM_Manager::FindModelByKey(1, nullptr, &out));
  AM_Hierarchy* found = nullptr;
  // The fixture never sets the hierarchy's loaded flag, hence 30 together with a valid record.
  EXPECT_EQ(AM_Manager::FindHierarchy("anim\\hero.hxd", &found, 0), 30);
  EXPECT_EQ(found, h);
  EXPECT_TRUE(AM_Manager::FindHierarchyByKey(h->nameKey, nullptr, &found));
}

TEST_F(Lookup, TheSecondUnloadOfTwoReferencesFreesTheRecord) {
  model->refCount = 2;
  model->stateFlags = kModelLoaded;
  const int32_t models = AM_Manager::ModelsInUse();
  ASSERT_EQ(AM_Manager::UnloadModel(model), 0);
  EXPECT_TRUE(model->stateFlags & kModelLoaded);
  EXPECT_EQ(model->hierarchy, h);
  // Takes the count from 1 to 0. The model record goes back to the manager here, so it is not read
  // again below.
  ASSERT_EQ(AM_Manager::UnloadModel(model), 0);
  EXPECT_EQ(AM_Manager::ModelsInUse(), models - 1);
  // Its hierarchy lost its last reference and was not registered: gone too.
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 0);
  EXPECT_EQ(AM_Manager::UnloadModel(nullptr), 22);
}

TEST_F(Lookup, PermanentKeptAndRegisteredModelsStay) {
  model->refCount = 1;
  model->stateFlags = kModelLoaded | kModelPermanent;
  ASSERT_EQ(AM_Manager::UnloadModel(model), 0);
  EXPECT_EQ(model->refCount, 1u);
  model->stateFlags = kModelLoaded | kModelKeep;
  ASSERT_EQ(AM_Manager::UnloadModel(model), 0);
  EXPECT_TRUE(model->stateFlags & kModelLoaded);
  // Registration protects the record, not its loaded state: the flag is cleared while the in-use
  // count stays the same.
  model->stateFlags = kModelLoaded | kModelRegistered;
  const int32_t models = AM_Manager::ModelsInUse();
  ASSERT_EQ(AM_Manager::UnloadModel(model), 0);
  EXPECT_FALSE(model->stateFlags & kModelLoaded);
  EXPECT_EQ(AM_Manager::ModelsInUse(), models);
}

TEST_F(Lookup, ARegisteredHierarchyKeepsItsRecordButNotItsGroupData) {
  h->stateFlags = kHierarchyFlagRegistered | kHierarchyFlagLoaded;
  h->refCount = 0;
  AM_Manager::ReleaseHierarchy(h);
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 1);
  EXPECT_EQ(h->groups[0].dataPresent, 0);
  EXPECT_EQ(h->groups[0].dataBuffer, nullptr);
  EXPECT_EQ(h->animations[0].keyData, nullptr);
  EXPECT_EQ(h->animationCount, 3u);  // the directory stays
}

TEST_F(Lookup, AnimationsAreFoundByKeyOrMarkedAbsent) {
  // With keys 100 to 102 in the directory, 102 gives index 2, 7 gives -1 and 100 gives 0. A
  // missing key does not fail the call.
  const HashID keys[3] = {102, 7, 100};
  // Primed with 9, which is no valid answer here, so a slot left unwritten shows up.
  int32_t out[3] = {9, 9, 9};
  ASSERT_EQ(AM_Manager::FindAnimationsByKey(nullptr, keys, out, 3, h, 0), 0);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[2], 0);
  ASSERT_EQ(AM_Manager::FindAnimationsByKey("ANIM\\HERO", keys, out, 1, nullptr, 0), 0);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(AM_Manager::FindAnimationsByKey(nullptr, keys, out, 1, nullptr, 0), 22);
  EXPECT_EQ(AM_Manager::FindAnimationsByKey("ANIM\\HERO", nullptr, out, 1, nullptr, 0), 22);
}

}  // namespace

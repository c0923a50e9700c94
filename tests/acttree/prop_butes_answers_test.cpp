// What the action trees' provider answers of the attribute sets for the world's objects and
// prop-anims: the class key an entity is known by, the owners' reload registrations, the models'
// tree files and the scripts' holds on streamed trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "acttree/action_tree_provider.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/object_data_writer.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// Asks an ActionTreeProvider directly about objects, prop-anims, models and streamed trees that
// each test sets up by hand, and compares the answers with a table or a count. The provider is a
// plain member of the fixture. Much of what it reads is shared state: TearDown resets the object
// data and the Butes tree, the hold test resets the tree pool itself, and this counter is set to
// zero by the test that uses it.
int g_reloads = 0;
void CountReload() { ++g_reloads; }

class PropButesAnswersTest : public WorldTest {
 protected:
  void TearDown() override {
    CObjectData::ResetState();
    ResetButesTree();
    WorldTest::TearDown();
  }
  ActionTreeProvider trees;
};

}  // namespace

TEST_F(PropButesAnswersTest, AReloadIsRegisteredOnceAndCalledThroughTheSetsCallbacks) {
  g_reloads = 0;
  trees.RegisterButesReload(CountReload);
  trees.RegisterButesReload(CountReload);
  // A null function must add no entry; otherwise the walk below would call through null.
  trees.RegisterButesReload(nullptr);
  int entries = 0;
  // The test walks the list and calls each entry with its own data, standing in for a reload. One
  // entry and one call show that the second registration was dropped.
  for (const ButesCallback* c = ButesCallbackList(); c; c = c->next) {
    ++entries;
    c->function(c->data);
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(g_reloads, 1);
}

TEST_F(PropButesAnswersTest, AnObjectIsKnownByItsRecordsAttributeKeyAndOthersByNone) {
  AddSphereModel(40, 0.5f);
  AddSphereModel(41, 0.5f);
  AddSphereModel(42, 0.5f);
  // The three models cover the three answers: a record with its own attribute, a record without
  // one, which falls back to DAMAGEABLE, and model 42, which has no record and gives 0.
  ObjectDataEntry locker;
  locker.model = "m40";
  locker.attribute = "LOCKER";
  ObjectDataEntry plain;
  plain.model = "m41";
  const std::string text = WriteObjectData({locker, plain}, {});
  CObjectData::Read(reinterpret_cast<const uint8_t*>(text.data()),
                    static_cast<uint32_t>(text.size()));
  // Records name their models by text, such as m40, so the lookup by index works only after this
  // step, and the models must have been added before it.
  CObjectData::ResolveModelIndices();
  const struct {
    int32_t model;
    HashID key;
  } rows[] = {{40, ComputeNameHash("LOCKER")}, {41, ComputeNameHash("DAMAGEABLE")}, {42, 0}};
  for (const auto& r : rows) {
    CObject* object = new CObject(r.model, false);
    EXPECT_EQ(trees.ObjectClassKey(object), r.key) << "model " << r.model;
    delete object;
  }
  // Model 40 has a LOCKER record, yet the building gives 0: the kind of entity counts, not just
  // its model.
  CBuilding* building = MakeBuilding(40, 0.0f, 0.0f);
  EXPECT_EQ(trees.ObjectClassKey(building), 0u) << "a building has no class";
  delete building;
  CPropAnim* prop = new CPropAnim(-1, nullptr);
  EXPECT_EQ(trees.ObjectClassKey(prop), 0u) << "a prop-anim without attributes";
  delete prop;
  EXPECT_EQ(trees.ObjectClassKey(nullptr), 0u);
}

// A prop-anim model's streaming and collision facts: its definition's second flag, the draw
// distance its prop type gives and a door's class key; any other model answers none.
TEST_F(PropButesAnswersTest, APropAnimModelsFlagDistanceAndDoorComeFromItsRecord) {
  PropButes door, big;
  door.classKey = ComputeNameHash("DOOR");
  big.classKey = ComputeNameHash("DAMAGEABLE");
  big.propType = 3;
  CPAnimModelInfo* plain = CModelInfo::AddPAnimModel(50, "bin");
  CPAnimModelInfo* hidden = CModelInfo::AddPAnimModel(51, "locker");
  CPAnimModelInfo* doorModel = CModelInfo::AddPAnimModel(52, "door");
  CPAnimModelInfo* bigModel = CModelInfo::AddPAnimModel(53, "sign");
  ASSERT_TRUE(plain && hidden && doorModel && bigModel);
  // The two flags are set the opposite way round on hidden and plain, so an answer taken from
  // flagA would fail both rows.
  hidden->flagB = true;
  hidden->flagA = false;
  plain->flagA = true;
  doorModel->propButes = &door;
  bigModel->propButes = &big;
  AddSphereModel(54, 0.5f);
  // Distance is 60 without Butes or with the default prop type, 80 for type 3, and 0 for a model
  // that is no prop-anim or an index of -1. Model 53 has a class key but is no door, so the key
  // itself is compared.
  const struct {
    int32_t model;
    bool nonSolid;
    float draw;
    bool door;
  } rows[] = {{50, false, 60.0f, false}, {51, true, 60.0f, false}, {52, false, 60.0f, true},
              {53, false, 80.0f, false}, {54, false, 0.0f, false}, {-1, false, 0.0f, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(trees.PropAnimNonSolid(r.model), r.nonSolid) << "model " << r.model;
    EXPECT_FLOAT_EQ(trees.PropAnimDrawDistance(r.model), r.draw) << "model " << r.model;
    // 54 and -1 are not prop-anim models, so no prop is made from them.
    if (r.model < 50 || r.model > 53) continue;
    CPropAnim* prop = new CPropAnim(r.model, nullptr);
    EXPECT_EQ(trees.PropIsDoor(prop), r.door) << "model " << r.model;
    delete prop;
  }
  EXPECT_FALSE(trees.PropIsDoor(nullptr));
  // The Butes are locals of this test while the models live on until TearDown, so the pointers
  // must not stay behind.
  doorModel->propButes = nullptr;
  bigModel->propButes = nullptr;
}

// The tree file a script's load is compared with: a ped model's own, a prop-anim model's from
// its Butes; none for other models or an empty name.
TEST_F(PropButesAnswersTest, AModelsTreeFileIsThePedModelsOrThePropButesOne) {
  CPedModelInfo* ped = CModelInfo::AddPedModel(60, "kid", false);
  CPedModelInfo* bare = CModelInfo::AddPedModel(61, "bare", false);
  CPAnimModelInfo* door = CModelInfo::AddPAnimModel(62, "door");
  CPAnimModelInfo* plain = CModelInfo::AddPAnimModel(63, "bin");
  ASSERT_TRUE(ped && bare && door && plain);
  std::snprintf(ped->treeFile, sizeof(ped->treeFile), "%s", "Act\\Anim\\Kid.act");
  // These Butes belong to the test; the door model only borrows them until the pointer is cleared
  // at the end.
  PropButes butes;
  butes.actionTreeFile = "Act\\Props\\Door.act";
  door->propButes = &butes;
  AddSphereModel(64, 0.5f);
  const struct {
    int32_t model;
    const char* file;
  } rows[] = {{60, "Act\\Anim\\Kid.act"},
              {61, nullptr},
              {62, "Act\\Props\\Door.act"},
              {63, nullptr},
              {64, nullptr}};
  for (const auto& r : rows) {
    // A building serves as the carrier for each model, since the answer depends on the model's
    // kind and not on the entity's.
    CBuilding* e = MakeBuilding(r.model, 0.0f, 0.0f);
    const char* file = trees.ModelTreeFileName(e);
    // A row without a file wants null, not an empty string: model 61 is a ped model whose name was
    // left empty.
    if (r.file)
      EXPECT_STREQ(file, r.file) << "model " << r.model;
    else
      EXPECT_EQ(file, nullptr) << "model " << r.model;
    delete e;
  }
  EXPECT_EQ(trees.ModelTreeFileName(nullptr), nullptr);
  door->propButes = nullptr;
}

// A script's hold on a streamed tree counts with the others; the last one let go removes the
// tree from streaming.
TEST_F(PropButesAnswersTest, AScriptsTreeHoldsCountAndTheLastReleaseRemovesTheTree) {
  const int32_t tree = ActTreeRefPoolAdd("Act\\Props\\Door.act");
  ASSERT_GE(tree, 0);
  trees.AddActionTreeRef(tree);
  trees.AddActionTreeRef(tree);
  EXPECT_EQ(ActTreeRefPoolUses(tree), 2);
  // Earlier lines are dropped so that a RemoveModel found below can only come from these releases.
  plat::ClearLog();
  trees.ReleaseActionTree(tree);
  EXPECT_EQ(ActTreeRefPoolUses(tree), 1);
  EXPECT_FALSE(LogMentions("RemoveModel")) << "another hold keeps it";
  trees.ReleaseActionTree(tree);
  EXPECT_EQ(ActTreeRefPoolUses(tree), 0);
  // Streaming numbers the trees from kStreamFirstActionTree, so the pool index is added to that
  // base.
  EXPECT_TRUE(LogMentions("RemoveModel: id " + std::to_string(kStreamFirstActionTree + tree)))
      << "asked of streaming, which has no record here";
  trees.ReleaseActionTree(tree);
  EXPECT_EQ(ActTreeRefPoolUses(tree), 0) << "never below none";
  // Valid indices run from 0 to kStreamActionTreeCount - 1. These calls use the values just
  // outside that range and need only return.
  trees.AddActionTreeRef(-1);
  trees.AddActionTreeRef(kStreamActionTreeCount);
  trees.ReleaseActionTree(kStreamActionTreeCount);
  // TearDown does not reset this pool, so the tree added here would otherwise still be there for a
  // later test.
  ResetActTreeRefPoolState();
}

// What the action trees' provider answers of the attribute sets for the world's objects and
// prop-anims: the class key an entity is known by, and the owners' reload registrations.
#include <gtest/gtest.h>

#include <string>

#include "acttree/action_tree_provider.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/object_data_writer.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/prop_anim.h"

namespace {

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
  trees.RegisterButesReload(nullptr);
  int entries = 0;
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
  ObjectDataEntry locker;
  locker.model = "m40";
  locker.attribute = "LOCKER";
  ObjectDataEntry plain;
  plain.model = "m41";
  const std::string text = WriteObjectData({locker, plain}, {});
  CObjectData::Read(reinterpret_cast<const uint8_t*>(text.data()),
                    static_cast<uint32_t>(text.size()));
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
  CBuilding* building = MakeBuilding(40, 0.0f, 0.0f);
  EXPECT_EQ(trees.ObjectClassKey(building), 0u) << "a building has no class";
  delete building;
  CPropAnim* prop = new CPropAnim(-1, nullptr);
  EXPECT_EQ(trees.ObjectClassKey(prop), 0u) << "a prop-anim without attributes";
  delete prop;
  EXPECT_EQ(trees.ObjectClassKey(nullptr), 0u);
}

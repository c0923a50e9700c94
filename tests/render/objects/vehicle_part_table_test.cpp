/*
 * Builds a small car tree of named nodes, has a part table built from its root, and reads the
 * outcome off the same nodes: which pointers landed in which entry, which nodes are culled, which
 * transform or material changed. The table functions take an array of instances, so one call can
 * reach several cars. The last test goes through RwMeshInstance instead, where setting an object
 * and cloning must keep the table in step with the tree it points into.
 */
#include "render/objects/vehicle_part_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_tri_shape.h"
#include "render/objects/rw_objects.h"

namespace {

// Names are engine fixed strings: the engine runs for each test.
class VehiclePartTableTest : public ::testing::Test {
 protected:
  void SetUp() override { NiInit(nullptr); }
  // Each test's nodes are held by locals of its body, so they are released before the engine stops
  // here.
  void TearDown() override { NiShutdown(); }
};

// The returned pointer is plain: a parent keeps the node alive, but with a null parent the caller
// must take it into an NiPointer, as root does below.
NiNode* Node(const char* name, NiNode* parent) {
  auto* node = new NiNode;
  node->SetName(name);
  if (parent) parent->AttachChild(node);
  return node;
}

// root > body > DOOR_LF_DUMMY > {door_lf_ok > panel, door_lf_dam > panel},
//        bonnet_dummy (no versions).
struct Car {
  // Members initialise in declaration order, so a parent must stand above the nodes attached to
  // it.
  NiPointer<NiNode> root = Node("car", nullptr);
  NiNode* body = Node("body", root);
  NiNode* door = Node("DOOR_LF_DUMMY", body);
  NiNode* ok = Node("door_lf_ok", door);
  NiNode* okPanel = Node("panel", ok);
  NiNode* dam = Node("door_lf_dam", door);
  NiNode* damPanel = Node("panel", dam);
  NiNode* bonnet = Node("bonnet_dummy", body);
};

TEST_F(VehiclePartTableTest, BuildFindsDummiesWhateverTheirCaseAndTheirTwoVersions) {
  Car car;
  VehiclePartTable table;
  table.Build(car.root);
  EXPECT_EQ(table.root, car.root.Get());
  EXPECT_EQ(table.entries[15].dummy, car.door);
  EXPECT_EQ(table.entries[15].intact, car.ok);
  EXPECT_EQ(table.entries[15].damaged, car.dam);
  EXPECT_EQ(table.entries[17].dummy, car.bonnet);
  EXPECT_EQ(table.entries[17].intact, nullptr);
  EXPECT_EQ(table.entries[17].damaged, nullptr);
  // The tree has no dummies for these indices, so their entries stay null; 0 and 19 are the two
  // ends of the valid range.
  for (int i : {0, 6, 11, 19}) EXPECT_EQ(table.entries[i].dummy, nullptr) << i;
  EXPECT_STREQ(VehiclePartDummyName(15), "door_lf_dummy");
  EXPECT_EQ(VehiclePartDummyName(3), nullptr);
  table.Clear();
  EXPECT_EQ(table.entries[15].dummy, nullptr);
  // Clearing empties the entries but keeps the root.
  EXPECT_EQ(table.root, car.root.Get());
}

TEST_F(VehiclePartTableTest, DamageShowsTheDamagedVersionAndIntactShowsItBack) {
  Car car;
  VehiclePartTable table;
  table.Build(car.root);
  // The null second instance must be skipped, since the calls below pass a count of 2.
  VehiclePartTable* instances[] = {&table, nullptr};
  table.ShowAllIntact();
  EXPECT_TRUE(car.damPanel->GetAppCulled());
  EXPECT_FALSE(car.okPanel->GetAppCulled());
  SetVehiclePartDamaged(instances, 2, 15);
  EXPECT_FALSE(car.damPanel->GetAppCulled());
  EXPECT_TRUE(car.okPanel->GetAppCulled());
  // The versions themselves are not changed, only what is below them.
  EXPECT_FALSE(car.ok->GetAppCulled());
  // A part without versions, and indices out of range, change nothing.
  SetVehiclePartDamaged(instances, 2, 17);
  SetVehiclePartDamaged(instances, 2, 20);
  SetVehiclePartDamaged(instances, 2, -1);
  EXPECT_FALSE(car.bonnet->GetAppCulled());
  table.ShowAllIntact();
  EXPECT_FALSE(car.okPanel->GetAppCulled());
}

TEST_F(VehiclePartTableTest, TransformCopiesOnlyTheAskedPartsAndAPositiveScale) {
  Car car;
  VehiclePartTable table;
  table.Build(car.root);
  VehiclePartTable* instances[] = {&table};
  NiTransform t;
  // The turn makes m[0][0] about 0.88, so the 1.0 expected below shows that the rotation was left
  // alone.
  t.m_Rotate.MakeRotation(0.5f, 0.0f, 0.0f, 1.0f);
  t.m_Translate = NiPoint3(1, 2, 3);
  t.m_fScale = -2.0f;
  // The first flag is the rotation's; the scale of -2 arrives as 2.
  SetVehiclePartTransform(instances, 1, 15, t, false, true, true);
  const NiTransform& local = car.door->GetLocalTransform();
  EXPECT_EQ(local.m_Translate.y, 2.0f);
  EXPECT_EQ(local.m_fScale, 2.0f);
  EXPECT_EQ(local.m_Rotate.m[0][0], 1.0f);
  SetVehiclePartTransform(instances, 1, 15, t, true, false, false);
  EXPECT_EQ(car.door->GetLocalTransform().m_Rotate.m[0][1], t.m_Rotate.m[0][1]);
}

TEST_F(VehiclePartTableTest, ColoursPaintTheNamedMaterialsAndCountARevision) {
  NiPointer<NiNode> root = Node("car", nullptr);
  struct Case {
    const char* material;
    float red;  // the diffuse red after painting (0.5 untouched)
  } cases[] = {{"vertexcolor_01_body", 255.0f / 255.0f},
               {"VERTEXCOLOR_02", 51.0f / 255.0f},
               {"chrome", 0.5f}};
  std::vector<NiMaterialProperty*> materials;
  for (const Case& c : cases) {
    auto* shape = new NiTriShape;
    auto* material = new NiMaterialProperty;
    material->SetName(c.material);
    shape->AddProperty(material);
    root->AttachChild(shape);
    materials.push_back(material);
  }
  const uint8_t c1[3] = {255, 0, 0};
  const uint8_t c2[3] = {51, 102, 153};
  // Read before painting: a painted material goes up by exactly one, and chrome keeps the number
  // that new materials share.
  const uint32_t rev = materials[0]->GetRevisionID();
  ApplyVehicleColours(root, c1, c2);
  for (size_t i = 0; i < materials.size(); ++i)
    EXPECT_FLOAT_EQ(materials[i]->m_diff.r, cases[i].red) << cases[i].material;
  EXPECT_EQ(materials[0]->GetRevisionID(), rev + 1);
  EXPECT_EQ(materials[2]->GetRevisionID(), rev);
}

}  // namespace

namespace {

TEST_F(VehiclePartTableTest, AnAtomicsTableFollowsItsObjectAndItsClones) {
  Car car;
  RwMeshInstance* atomic = RwMeshInstance::Create();
  RwMeshInstance::SetObject(atomic, car.root);
  EXPECT_EQ(atomic->partTable, nullptr);
  VehiclePartTable* table = RwMeshInstance::BuildVehicleParts(atomic);
  ASSERT_EQ(atomic->partTable, table);
  EXPECT_EQ(table->entries[15].dummy, car.door);
  // The clone's table points into the clone's own tree.
  RwMeshInstance* copy = RwMeshInstance::Clone(atomic);
  ASSERT_NE(copy->partTable, nullptr);
  EXPECT_NE(copy->partTable, table);
  ASSERT_NE(copy->partTable->entries[15].intact, nullptr);
  EXPECT_NE(copy->partTable->entries[15].intact, car.ok);
  EXPECT_EQ(copy->partTable->root, copy->object.Get());
  // A new object rebuilds the table.
  Car other;
  RwMeshInstance::SetObject(atomic, other.root);
  // The rebuild happens in place, so the table pointer taken earlier still serves and now leads to
  // the other car's door.
  EXPECT_EQ(table->entries[15].dummy, other.door);
  RwMeshInstance::Destroy(copy);
  RwMeshInstance::Destroy(atomic);
}

}  // namespace

/*
 * Builds small node trees by hand, turns them into clumps and checks what comes out. The path runs
 * from choosing the model's root node by kind, through the frames, atomic and skeleton made from
 * the nodes below it, to the vehicle part table, the skin's bone map and the material parameters.
 * Nodes are reference counted and held from the top of their tree, while a clump has to be
 * destroyed by the test that built it. The shared fixture compares the numbers of live frames and
 * skeletons before and after a test, so a forgotten clump fails it.
 */
#include "render/model_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_value_extra_data.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"
#include "render/objects/vehicle_part_table.h"
#include "tests/support/engine_scope.h"

namespace {

// Returns a bare pointer. With a parent, the parent's reference keeps the node alive; without one
// the caller has to put it in an NiPointer at once, as the tests do for their roots.
NiNode* Node(const char* name, NiNode* parent = nullptr) {
  auto* node = new NiNode;
  node->SetName(name);
  if (parent) parent->AttachChild(node);
  return node;
}

// A null node becomes "(none)", so a failed lookup shows as a readable mismatch instead of a crash
// while the string is built.
std::string Name(const NiAVObject* o) { return o ? std::string(o->GetName()) : "(none)"; }

// Leak check around a test body. The test's own NiPointers are already gone when TearDown runs, so
// whatever still counts as live there was left behind by a clump or a skeleton.
class ModelBuilderTest : public EngineTest {
 protected:
  // The baseline is taken after the engine is up and the dirty frames are synced. TearDown syncs
  // again before it counts, so both readings are made in the same state.
  void SetUp() override {
    EngineTest::SetUp();
    RwTransformFrame::SyncDirtyFrames();
    frames_ = RwTransformFrame::LiveCount();
    hierarchies_ = rw::AM_Hierarchy::LiveCount();
  }
  // The counts are compared before the base class shuts the engine down; afterwards they would no
  // longer describe the test alone.
  void TearDown() override {
    RwTransformFrame::SyncDirtyFrames();
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames_);
    EXPECT_EQ(rw::AM_Hierarchy::LiveCount(), hierarchies_);
    EngineTest::TearDown();
  }
  // Baselines rather than an expected zero, so frames or skeletons that exist before the test
  // don't make it fail.
  int32_t frames_ = 0, hierarchies_ = 0;
};

// "Target" lies one level deeper than "target" but in the earlier branch. A search by levels would
// return the shallow node for "TARGET"; depth first returns the deep one. The exact search for
// "target" has to pass over the deep node, and the start node itself takes part in the search. A
// null root or a null name finds nothing.
TEST_F(ModelBuilderTest, FindNodeByNameSearchesDepthFirstWithOrWithoutCase) {
  NiPointer<NiNode> root(Node("Scene Root"));
  NiNode* a = Node("A", root);
  NiNode* deep = Node("Target", a);
  NiNode* late = Node("target", root);
  EXPECT_EQ(FindNodeByName(root, "Target", true), deep);
  EXPECT_EQ(FindNodeByName(root, "target", true), late);
  EXPECT_EQ(FindNodeByName(root, "TARGET", false), deep);
  EXPECT_EQ(FindNodeByName(root, "scene root", false), root.Get());
  EXPECT_EQ(FindNodeByName(root, "scene root", true), nullptr);
  EXPECT_EQ(FindNodeByName(nullptr, "A", true), nullptr);
  EXPECT_EQ(FindNodeByName(root, nullptr, true), nullptr);
}

// One row: a model of the given kind with up to three direct children. The name also becomes the
// test's suffix, so it must be unique and made of letters and digits.
struct RootCase {
  const char* name;
  int32_t kind;
  // Unused places are null and are skipped when the tree is built.
  const char* children[3];  // node names below the model root, in order
  const char* expected;     // the chosen root's name
};
// Most rows place a decoy before the right answer. For peds "dummy" comes first and is passed
// over, so the match is exact; the vehicle row accepts that same spelling. For props "ROOT" wins
// although "Scene Root" stands before it, while the objects row has no "root" and so ends at
// "Scene Root". The last row matches nothing and gets the model node back.
const RootCase kRoots[] = {
    {"PedsTakeTheExactDummy", kModelKindPeds, {"dummy", "Dummy", nullptr}, "Dummy"},
    {"VehiclesTakeDummyInAnyCase", kModelKindVehicles, {"body", "dummy", nullptr}, "dummy"},
    {"VehiclesWithoutDummyTakeTheFirstChild",
     kModelKindVehicles,
     {"chassis", "x", nullptr},
     "chassis"},
    {"PropsTakeRoot", kModelKindWprops, {"Scene Root", "ROOT", nullptr}, "ROOT"},
    {"ObjectsFallBackToSceneRoot",
     kModelKindObjects,
     {"Scene Root", "other", nullptr},
     "Scene Root"},
    {"CutsTakeTheModelsName", kModelKindCuts, {"x", "CUTMODEL", nullptr}, "CUTMODEL"},
    {"OtherTriesRootThenDummy", kModelKindOther, {"a", "DUMMY", nullptr}, "DUMMY"},
    {"NothingFoundIsTheModelRoot", kModelKindAccessory, {"a", "b", nullptr}, "model"},
};
class ModelRootTest : public ModelBuilderTest, public ::testing::WithParamInterface<RootCase> {};
// The result is compared by name because the nodes are made anew for every row.
TEST_P(ModelRootTest, ChoosesTheRootByKind) {
  const RootCase& c = GetParam();
  NiPointer<NiNode> model(Node("model"));
  // Children are attached in table order, which decides the row where the first child is taken.
  for (const char* child : c.children)
    if (child) Node(child, model);
  // "cutmodel" is passed for every kind, but just the cut row has a node of that name, in
  // capitals, so that row also shows that case is ignored there.
  EXPECT_EQ(Name(FindModelRootNode(model, c.kind, "cutmodel")), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, ModelRootTest, ::testing::ValuesIn(kRoots),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing the root of a ped is not a pure lookup: the call also takes the footsteps node out of
// the tree.
TEST_F(ModelBuilderTest, APedLosesItsFootstepsNode) {
  NiPointer<NiNode> model(Node("Scene Root"));
  NiNode* dummy = Node("Dummy", model);
  NiNode* footsteps = Node("Root Footsteps", dummy);
  // Without this reference the node's last owner would let go when it is detached, and the
  // GetParent call below would read freed memory.
  NiPointer<NiNode> keep(footsteps);
  EXPECT_EQ(FindModelRootNode(model, kModelKindPeds, ""), dummy);
  EXPECT_EQ(footsteps->GetParent(), nullptr);
  EXPECT_EQ(FindNodeByName(model, "Root Footsteps", true), nullptr);
}

// Scene Root > [Dummy > Bip01 > [Spine > Head, LThigh], a camera]; Bip01 at (0, 0, 1).
struct PedModel {
  // Owns the whole tree; the bare pointers below stay valid as long as it does. The members are
  // initialised in the order they are declared, so a parent must stay above its children.
  NiPointer<NiNode> root{Node("Scene Root")};
  NiNode* dummy = Node("Dummy", root);
  NiNode* bip = Node("Bip01", dummy);
  NiNode* spine = Node("Spine", bip);
  NiNode* head = Node("Head", spine);
  NiNode* thigh = Node("LThigh", bip);
  // An offset other than zero, so that the tests can tell a node put back at the origin from one
  // left alone.
  PedModel() { bip->SetTranslate(NiPoint3(0, 0, 1)); }
};

void DestroyClump(RwClumpModel* clump) { RwClumpModel::Destroy(clump); }

// The central test: one ped model is built and then followed through frames, atomic, skeleton
// records and the changes made to the source nodes.
TEST_F(ModelBuilderTest, ABuiltClumpHasTheBoneTreeAsFramesAndASkeleton) {
  PedModel m;
  // Held here because the build removes the camera from the tree, and its parent is read
  // afterwards.
  NiPointer<NiCamera> stray(new NiCamera);
  m.root->AttachChild(stray);
  RwClumpModel* clump = BuildClumpFromModel(m.root, 5, kModelKindPeds, "ped");
  ASSERT_NE(clump, nullptr);
  EXPECT_EQ(clump->ownerWord, 5u);
  // The clump frame is the root node's; its first child the first bone below.
  RwTransformFrame* top = RwBaseObject::GetFrame(clump);
  EXPECT_EQ(top->name, "Dummy");
  RwTransformFrame* bipFrame = RwTransformFrame::GetFirstChild(top);
  ASSERT_NE(bipFrame, nullptr);
  EXPECT_EQ(bipFrame->name, "Bip01");
  // The frame has the node's old height of 1, although the node itself ends at the origin (checked
  // below). The translation must therefore be copied before it is cleared.
  EXPECT_FLOAT_EQ(bipFrame->transform.translation.z, 1.0f);
  RwTransformFrame* spineFrame = RwTransformFrame::GetFirstChild(bipFrame);
  ASSERT_NE(spineFrame, nullptr);
  EXPECT_EQ(spineFrame->name, "Spine");
  // The sibling order follows the nodes: Spine first, then LThigh.
  ASSERT_EQ(bipFrame->children.size(), 2u);
  // The vector runs the other way round from the sibling order: GetFirstChild gave Spine, yet the
  // front entry is LThigh, the node attached last.
  EXPECT_EQ(bipFrame->children.front()->name, "LThigh");

  RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(clump);
  ASSERT_NE(atomic, nullptr);
  // The atomic hangs on the first bone's frame, not on the clump's, while its object is the
  // model's top node rather than the chosen root "Dummy".
  EXPECT_EQ(atomic->frame, bipFrame);
  EXPECT_EQ(atomic->object, m.root.Get());
  EXPECT_EQ(atomic->ownerWord, 5u);
  EXPECT_EQ(atomic->name, "ped");
  // The build renames the source node too: it was "Scene Root" before.
  EXPECT_EQ(Name(m.root), "ped");

  // Five bone nodes from Dummy, depth first; each record holds its own node's frame.
  rw::AM_Hierarchy* skeleton = RwTransformFrame::GetHierarchy(spineFrame);
  // The skeleton is found on the frame below the atomic's, and a search from the clump has to
  // reach the same one.
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(RwClumpModel::FindHierarchy(clump), skeleton);
  EXPECT_EQ(skeleton->flags, kBuiltHierarchyFlags);
  EXPECT_EQ(skeleton->builderWord, -1);
  ASSERT_EQ(skeleton->nodeCount, 5);
  const char* names[5] = {"Dummy", "Bip01", "Spine", "Head", "LThigh"};
  // Bip01 has children and no later sibling, so no flag. Spine has children and is followed by
  // LThigh, so it is marked as not the last child. Head and LThigh are both last among their
  // siblings and have nothing below them.
  const int32_t flags[5] = {0, 0, kNodeNotLastChild, kNodeNoChildren, kNodeNoChildren};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(skeleton->nodes[i].name), names[i]) << i;
    // Ids are simply the depth-first positions, 0 to 4, which the skin's bone map relies on as
    // well.
    EXPECT_EQ(skeleton->nodes[i].id, i);
    EXPECT_EQ(skeleton->nodes[i].flags, flags[i]) << names[i];
  }
  EXPECT_EQ(skeleton->nodes[0].frame, top);
  EXPECT_EQ(skeleton->nodes[1].frame, bipFrame);
  EXPECT_EQ(skeleton->nodes[2].frame, spineFrame);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(skeleton->nodes[i].frame, nullptr) << names[i];
    EXPECT_EQ(skeleton->nodes[i].frame->name, names[i]) << i;
  }

  // The bones are not drawn; the camera is no part of a model.
  EXPECT_TRUE(m.dummy->GetAppCulled());
  EXPECT_EQ(stray->GetParent(), nullptr);
  // Not skinned: the first node that was moved is put back at the origin.
  EXPECT_EQ(m.bip->GetTranslate(), NiPoint3(0, 0, 0));
  DestroyClump(clump);
}

// The small trees have no frame two levels below the clump's, so the skeleton has to go elsewhere.
TEST_F(ModelBuilderTest, ASingleBoneModelHangsItsSkeletonOnTheAtomicsFrame) {
  RwClumpModel* clump = CreateEmptyClump(9);
  ASSERT_NE(clump, nullptr);
  RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(clump);
  EXPECT_EQ(atomic->name, "NULL");
  rw::AM_Hierarchy* skeleton = RwClumpModel::GetHierarchy(clump);
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->nodeCount, 2);
  EXPECT_EQ(std::string(skeleton->nodes[1].name), "mot_ctrl");
  // Destroyed before the variable is used again; otherwise its frames and skeleton would fail the
  // count in TearDown.
  DestroyClump(clump);

  NiPointer<NiNode> lone(Node("Root"));
  clump = BuildClumpFromModel(lone, 3, kModelKindObjects, "lone");
  atomic = RwClumpModel::GetFirstAtomic(clump);
  // No child frame: the atomic gets a new one under the clump frame.
  EXPECT_EQ(atomic->frame->parent, RwBaseObject::GetFrame(clump));
  EXPECT_EQ(RwTransformFrame::GetHierarchy(atomic->frame), RwClumpModel::GetHierarchy(clump));
  DestroyClump(clump);
}

// Part marks are read from node names, and the table is tied to one clump's own nodes.
TEST_F(ModelBuilderTest, VehicleModelsGetAPartTableThatClonesFollow) {
  NiPointer<NiNode> car(Node("car"));
  NiNode* dummy = Node("DUMMY", car);
  NiNode* door = Node("door_lf_dummy", dummy);
  Node("door_lf_ok", door);
  Node("windscreen_dam", dummy);
  Node("Extra1", dummy);
  RwClumpModel* clump = BuildClumpFromModel(car, 280, kModelKindVehicles, "car");
  // Frames carry the part marks of their names.
  RwTransformFrame* doorFrame = RwTransformFrame::GetFirstChild(RwBaseObject::GetFrame(clump));
  ASSERT_NE(doorFrame, nullptr);
  EXPECT_EQ(doorFrame->name, "door_lf_dummy");
  EXPECT_EQ(RwTransformFrame::GetFirstChild(doorFrame)->flags, 0x1u);
  EXPECT_EQ(RwTransformFrame::GetFirstChild(doorFrame)->nameKey, ComputeNameHash("door_lf_ok"));
  const std::vector<RwTransformFrame*>& below = RwBaseObject::GetFrame(clump)->children;
  ASSERT_EQ(below.size(), 3u);
  // The entries run from the last attached child to the first: Extra1, windscreen_dam,
  // door_lf_dummy. The value has two bits set, as the name carries two marks.
  EXPECT_EQ(below[1]->flags, 0x12u);  // windscreen, damaged
  EXPECT_EQ(below[0]->flags, 0x0u);   // "Extra" is not "extra"
  RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(clump);
  ASSERT_NE(atomic->partTable, nullptr);
  // The table points at the scene node, not at the frame made from it.
  EXPECT_EQ(atomic->partTable->entries[15].dummy, door);
  RwClumpModel* copy = RwClumpModel::Clone(clump);
  RwMeshInstance* copyAtomic = RwClumpModel::GetFirstAtomic(copy);
  ASSERT_NE(copyAtomic->partTable, nullptr);
  EXPECT_NE(copyAtomic->partTable->entries[15].dummy, nullptr);
  // A clone needs its own door node. With the original's pointer in its table, moving the clone's
  // door would move the original's.
  EXPECT_NE(copyAtomic->partTable->entries[15].dummy, door);
  DestroyClump(copy);
  DestroyClump(clump);

  NiPointer<NiNode> prop(Node("prop"));
  Node("door_lf_dummy", prop);
  // The same door name under another kind gives no table: the kind decides, not the names.
  clump = BuildClumpFromModel(prop, 100, kModelKindObjects, "prop");
  EXPECT_EQ(RwClumpModel::GetFirstAtomic(clump)->partTable, nullptr);
  DestroyClump(clump);
}

// A skinned triangle under the model root, its two bones named as given.
NiTriShape* SkinnedShape(NiNode* parent, const char* bone0, const char* bone1) {
  auto* data = new NiSkinData;
  data->SetBoneCount(2);
  // Bone 1 alone gets an offset, so the palette check can tell its bone-to-skin part from its
  // joint part.
  data->GetBone(1).m_kSkinToBone.m_Translate = NiPoint3(0, 0, -1);
  auto* shape = new NiTriShape;
  auto* skin = new NiSkinInstance(data, parent);
  // The bones get no parent node, so they are not part of the model tree and must be matched to it
  // by name.
  auto* b0 = new NiNode;
  b0->SetName(bone0);
  auto* b1 = new NiNode;
  b1->SetName(bone1);
  skin->SetBone(0, b0);
  skin->SetBone(1, b1);
  shape->SetSkinInstance(skin);
  parent->AttachChild(shape);
  return shape;
}

TEST_F(ModelBuilderTest, SkinnedBonesMapToNodeRecordsByNameOrTheirOwnPosition) {
  PedModel m;
  // Bones only the skin knows stay with the skin.
  NiTriShape* shape = SkinnedShape(m.root, "NoSuchBone", "spine");
  // Nothing in the node tree holds these bones, so the test keeps a reference to them while the
  // clump is in use.
  NiPointer<NiAVObject> b0(shape->GetSkinInstance()->GetBone(0));
  NiPointer<NiAVObject> b1(shape->GetSkinInstance()->GetBone(1));
  EXPECT_TRUE(HasSkinInstance(m.root));
  RwClumpModel* clump = BuildClumpFromModel(m.root, 5, kModelKindPeds, "ped");
  auto* map = NiDynamicCast<NiIntegersExtraData>(shape->GetExtraData("BoneIdx"));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->GetSize(), 2u);
  // The skeleton runs Dummy 0, Bip01 1, Spine 2, Head 3, LThigh 4. "NoSuchBone" matches none and
  // falls back to its place in the skin, 0. "spine" sits at place 1 but maps to 2, so a match
  // can't be confused with the fallback.
  EXPECT_EQ(map->GetArray()[0], 0);  // its own position
  EXPECT_EQ(map->GetArray()[1], 2);  // "Spine", any case
  // Skinned: no node is moved back to the origin.
  EXPECT_EQ(m.bip->GetTranslate(), NiPoint3(0, 0, 1));
  // The geometry is listed on the model root.
  ASSERT_EQ(m.root->m_kGeometryBelow.size(), 1u);
  EXPECT_EQ(m.root->m_kGeometryBelow[0], shape);

  // The palette takes joint ∘ bone-to-skin per bone, three rows each.
  rw::AM_Hierarchy* skeleton = RwClumpModel::FindHierarchy(clump);
  ASSERT_NE(skeleton, nullptr);
  // Joints are written directly, with no animation played. Joint 2 moves bone 1; the negative
  // scale on joint 0 makes that joint unfit for placing the object, so the root would show -1 if
  // it were taken.
  skeleton->jointTransforms[2].m_Translate = NiPoint3(5, 0, 0);
  skeleton->jointTransforms[0].m_fScale = -1.0f;
  ApplySkeletonToClump(clump);
  const NiSkinInstance::RendererPalette& p = shape->GetSkinInstance()->GetRendererPalette();
  ASSERT_EQ(p.m_uiBones, 2u);
  ASSERT_EQ(p.m_uiRows, 3u);
  // Two bones of three rows with four floats make 24, so bone 1 starts at 12 and the translation
  // is the last float of a row. Joint (5, 0, 0) after offset (0, 0, -1) gives 5 at index 15 and -1
  // at index 23.
  ASSERT_GE(p.m_kPalette.size(), 24u);
  EXPECT_FLOAT_EQ(p.m_kPalette[12 + 3], 5.0f);    // bone 1, row 0: x from Spine's joint
  EXPECT_FLOAT_EQ(p.m_kPalette[12 + 11], -1.0f);  // row 2: z from the bone-to-skin
  EXPECT_FLOAT_EQ(p.m_kPalette[0], -1.0f);        // bone 0 takes joint 0, scale -1
  // The object takes the first joint with a positive scale.
  EXPECT_FLOAT_EQ(m.root->GetScale(), 1.0f);
  DestroyClump(clump);
}

// Every geometry leaves preparation with the effect's parameters, a base
// map, static data for the device, and the flags its user properties ask.
TEST_F(ModelBuilderTest, PreparedGeometryCarriesTheEffectParameters) {
  NiPointer<NiNode> root(Node("Scene Root"));
  NiNode* part = Node("part", root);
  // The properties sit on the parent node, not on the shape, so they take effect just if
  // preparation hands them down.
  part->AddExtraData("UserPropBuffer", new NiStringExtraData(NiFixedString("RenderClose zbias")));
  auto* shape = new NiTriShape;
  shape->SetModelData(new NiTriShapeData);
  part->AttachChild(shape);
  auto* plain = new NiTriShape;
  root->AttachChild(plain);
  PrepareModelMaterials(root, nullptr, false, true);

  // The two shapes lie at different depths, and both end up in the root's list.
  ASSERT_EQ(root->m_kGeometryBelow.size(), 2u);
  for (NiTriShape* g : {shape, plain}) {
    SCOPED_TRACE(g == shape ? "under the marked part" : "plain");
    auto* alpha = NiDynamicCast<NiFloatExtraData>(g->GetExtraData("fAlpha_Material"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->GetValue(), 1.0f);
    EXPECT_NE(g->GetExtraData("bHadAlpha"), nullptr);
    EXPECT_NE(g->GetExtraData("vUVAnim"), nullptr);
    EXPECT_NE(g->GetExtraData("vShadowParams"), nullptr);
    auto* texturing = static_cast<NiTexturingProperty*>(g->GetProperty(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    // Neither shape was given a texture, so preparation has to supply the base map.
    EXPECT_NE(texturing->GetBaseTexture(), nullptr);
    EXPECT_NE(g->GetFlags() & kObjectFlagB, 0);
  }
  auto* bias = NiDynamicCast<NiFloatExtraData>(shape->GetExtraData("fNBias"));
  ASSERT_NE(bias, nullptr);
  EXPECT_FLOAT_EQ(bias->GetValue(), 0.002f) << "zbias inherited from the part, with flag B";
  // Without the property the bias stays at 0.001, half the marked shape's value.
  EXPECT_FLOAT_EQ(NiDynamicCast<NiFloatExtraData>(plain->GetExtraData("fNBias"))->GetValue(),
                  0.001f);
  EXPECT_NE(shape->GetFlags() & kObjectRenderClose, 0);
  EXPECT_EQ(plain->GetFlags() & kObjectRenderClose, 0);
  EXPECT_EQ(shape->GetModelData()->GetConsistency(), NiGeometryData::STATIC);
  EXPECT_EQ(shape->GetModelData()->GetKeepFlags(), 0);
  EXPECT_EQ(shape->GetModelData()->GetCompressFlags(), 9);
}

}  // namespace

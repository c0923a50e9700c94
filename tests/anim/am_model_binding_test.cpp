/*
 * Exercises AM_Manager's loading and binding of hierarchies, models, scenes and instances against
 * small files that the tests write into a temporary data root. A model is loaded first, is then
 * bound to a hierarchy and a clump, and instances registered on it receive a pose skeleton built
 * from that hierarchy. The tests follow the numeric result codes, the state flags and the
 * reference counts through those steps. The manager's state is shared by the whole process, so the
 * fixture resets it around each test and checks that no clump or frame is left over.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "app/core/name_hash.h"
#include "render/objects/rw_objects.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/anim_writers.h"

namespace {

// Built from the iterator range, so zero bytes inside the file image are kept.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// "ANIM\HERO": two joints and one empty group "Hero" whose file is there.
HxdSpec Hero(bool withGroup = true) {
  HxdSpec h;
  h.nameKey = ComputeNameHash("ANIM\\HERO");
  h.weightSets.push_back({"All", 0.0f, {}});
  h.joints = {"Root", "Spine"};
  h.rest = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  if (withGroup) h.groups.push_back({"Hero", 0, 0.0f});
  return h;
}

// A model names its hierarchy twice, by file and by key. The key has to equal the nameKey inside
// the HXD file, because that is how a hierarchy already held is found again.
MxdSpec Model(const char* name, const char* hierarchy = nullptr) {
  MxdSpec m;
  m.nameKey = ComputeNameHash(name);
  if (hierarchy) {
    m.hierarchyFile = hierarchy;
    m.hierarchyKey = ComputeNameHash(hierarchy);
  }
  return m;
}

// The baselines are taken after Initialise, and a reset has to bring the live counts back to them.
// A test that creates a clump of its own must therefore take it off the model and destroy it
// before it returns.
struct Binding : TempDataRootTest {
  int32_t clumps = 0;
  int32_t frames = 0;
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    clumps = RwClumpModel::LiveCount();
    frames = RwTransformFrame::LiveCount();
  }
  void TearDown() override {
    ResetAnimationState();
    // Whatever the manager made went with it.
    EXPECT_EQ(RwClumpModel::LiveCount(), clumps);
    EXPECT_EQ(RwTransformFrame::LiveCount(), frames);
    TempDataRootTest::TearDown();
  }
  // The group file takes its name from the group, "Hero", not from the hierarchy. The group's size
  // is 0, so four zero bytes are enough for it to load.
  void PutHero(bool withGroup = true) {
    Put("Anim/HERO.HXD", Bytes(WriteHxd(Hero(withGroup))));
    Put("Anim/Hero.AGR", std::string(4, '\0'));
  }
};

TEST_F(Binding, LoadingAHierarchyMakesGroupZeroResidentOnce) {
  PutHero();
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy("anim\\hero.hxd", 0, false, &h), 0);
  ASSERT_NE(h, nullptr);
  // Masking both flags checks two things at once: loaded is set and kept is clear.
  EXPECT_EQ(h->stateFlags & (kHierarchyFlagLoaded | kHierarchyFlagKept), kHierarchyFlagLoaded);
  EXPECT_TRUE(h->groups[0].flags & kGroupResident);
  // Loading alone takes no reference; the count rises when a model is bound to the hierarchy.
  EXPECT_EQ(h->refCount, 0u);
  // Loaded already: found by key, marks unchanged, the keep flag ignored.
  AM_Hierarchy* again = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy(nullptr, h->nameKey, true, &again), 0);
  EXPECT_EQ(again, h);
  EXPECT_FALSE(h->stateFlags & kHierarchyFlagKept);
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 1);
}

TEST_F(Binding, HierarchyLoadFailuresTakeNoRecord) {
  struct Case {
    const char* what;
    const char* name;
    HashID key;
    int want;
  } cases[] = {
      {"nothing named", nullptr, 0, 22},
      {"a key nobody holds", nullptr, 1234, 8},
      {"no file", "ANIM\\GHOST", 0, 38},
      {"another kind", "ANIM\\HERO.ANM", 0, 24},
      {"no group file", "ANIM\\BARE", 0, 29},
      // A file without groups has a "default" one, whose file is missing.
      {"no groups at all", "ANIM\\EMPTY", 0, 29},
  };
  HxdSpec bare = Hero();
  // The key is changed along with the file name, so the missing group file is what makes this load
  // fail.
  bare.nameKey = ComputeNameHash("ANIM\\BARE");
  bare.groups = {{"Missing", 0, 0.0f}};
  Put("Anim/BARE.HXD", Bytes(WriteHxd(bare)));
  HxdSpec empty = Hero(false);
  empty.nameKey = ComputeNameHash("ANIM\\EMPTY");
  Put("Anim/EMPTY.HXD", Bytes(WriteHxd(empty)));
  for (const Case& c : cases) {
    AM_Hierarchy* h = nullptr;
    EXPECT_EQ(AM_Manager::LoadHierarchy(c.name, c.key, true, &h), c.want) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_EQ(AM_Manager::HierarchiesInUse(), 0) << c.what;
  }
}

// The two refused names come first so that they meet an empty manager, and the last case leaves
// the hierarchy that the lookup below needs. The long name gives 25, not the 38 of a missing file,
// so it is refused before any file is sought.
TEST_F(Binding, LoadHierarchyFileByNameKeepsANewHierarchyOnly) {
  PutHero();
  struct Case {
    const char* name;
    int want;
  } cases[] = {
      {"ANIM\\HERO.ANM", 24},
      {"ANIM\\0123456789012345678901234567890123456789012345678901234567", 25},
      {"anim\\hero.hxd", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AM_Manager::LoadHierarchyFile(c.name), c.want) << c.name;
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::FindHierarchy("ANIM\\HERO", &h, 0), 0);
  EXPECT_TRUE(h->stateFlags & kHierarchyFlagKept);

  // Loaded before it is cached: it stays unkept.
  ResetAnimationState();
  AM_Manager::Initialise();
  h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy("ANIM\\HERO", 0, false, &h), 0);
  EXPECT_EQ(AM_Manager::CacheHierarchy("ANIM\\HERO"), 0);
  EXPECT_FALSE(h->stateFlags & kHierarchyFlagKept);
}

// This form reads the hierarchy file and stops there: registered is the one flag set, and the
// group's data is still absent. Asked again by key alone it returns the same record, and with
// neither key nor name it gives 22.
TEST_F(Binding, LoadHierarchyFileRegistersWithoutGroups) {
  PutHero();
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchyFile(ComputeNameHash("ANIM\\HERO"), "ANIM\\HERO", &h, nullptr),
            0);
  EXPECT_EQ(h->stateFlags, kHierarchyFlagRegistered);
  EXPECT_EQ(h->groups[0].dataPresent, 0);
  AM_Hierarchy* same = nullptr;
  EXPECT_EQ(AM_Manager::LoadHierarchyFile(h->nameKey, nullptr, &same, nullptr), 0);
  EXPECT_EQ(same, h);
  EXPECT_EQ(AM_Manager::LoadHierarchyFile(0, nullptr, &same, nullptr), 22);
}

TEST_F(Binding, TheMotionControllerModelGetsItsSceneAndKeepsIt) {
  Put("MODELS/MOT_CTRL.MXD", Bytes(WriteMxd(Model("MODELS\\MOT_CTRL"))));
  ASSERT_EQ(AM_Manager::LoadModelFile("MODELS\\MOT_CTRL.MXD"), 0);
  AM_Model* m = nullptr;
  // A result of 30 still fills in the model: it is found but has no scene yet. Once the scene is
  // made, the same lookup gives 0.
  ASSERT_EQ(AM_Manager::FindModel("MODELS\\MOT_CTRL", &m, 0), 30);
  AM_Model* bound = nullptr;
  ASSERT_EQ(AM_Manager::LoadModelWithHierarchy("MODELS\\MOT_CTRL", 0, true, &bound), 0);
  EXPECT_EQ(bound, m);
  EXPECT_EQ(m->stateFlags & (kModelLoaded | kModelKeep), kModelLoaded | kModelKeep);
  RwClumpModel* scene = m->renderObject;
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->frame->nameKey, ComputeNameHash("Scene Root"));
  ASSERT_EQ(scene->frame->children.size(), 1u);
  EXPECT_EQ(scene->frame->children[0]->nameKey, ComputeNameHash("mot_ctrl"));
  EXPECT_EQ(AM_Manager::FindModel("MODELS\\MOT_CTRL", &m, 0), 0);
  // Already loaded: the same scene.
  ASSERT_EQ(AM_Manager::LoadModelWithHierarchy(nullptr, 0, false, &bound), 0);
  EXPECT_EQ(m->renderObject, scene);
  // Kept: an unload leaves it.
  EXPECT_EQ(AM_Manager::UnloadModel(m), 0);
  EXPECT_EQ(m->renderObject, scene);
}

// A constraint needs an instance of the control model, so the order matters: the hierarchy is
// cached, the model file is read, and then the model is loaded. One constraint is made before the
// last step and gets no instance; one made after it gets an instance with the rig's two joints.
TEST_F(Binding, TheStartUpControlModelGivesJointConstraintsTheirInstance) {
  HxdSpec rig = Hero();
  rig.nameKey = ComputeNameHash("ANIM\\MOT_CTRL");
  rig.groups = {{"MotCtrl", 0, 0.0f}};
  Put("Anim/MOT_CTRL.HXD", Bytes(WriteHxd(rig)));
  Put("Anim/MotCtrl.AGR", std::string(4, '\0'));
  Put("MODELS/MOT_CTRL.MXD", Bytes(WriteMxd(Model("MODELS\\MOT_CTRL", "ANIM\\MOT_CTRL"))));
  // Before the model is given its scene, a constraint finds it not loaded.
  ASSERT_EQ(AM_Manager::CacheHierarchy("ANIM\\MOT_CTRL.HXD"), 0);
  ASSERT_EQ(AM_Manager::LoadModelFile("MODELS\\MOT_CTRL.MXD"), 0);
  {
    JointConstraint early;
    EXPECT_EQ(early.ControlInstance(), nullptr);
  }
  AM_Model* control = nullptr;
  ASSERT_EQ(AM_Manager::LoadModelWithHierarchy("MODELS\\MOT_CTRL", 0, true, &control), 0);
  ASSERT_NE(control->hierarchy, nullptr);
  // The reference belongs to the model; the constraint's instance below is counted on the model
  // instead.
  EXPECT_EQ(control->hierarchy->refCount, 1u);
  {
    JointConstraint later;
    ASSERT_NE(later.ControlInstance(), nullptr);
    ASSERT_NE(later.ControlInstance()->poseHierarchy, nullptr);
    EXPECT_EQ(later.ControlInstance()->poseHierarchy->jointCount, 2u);
    EXPECT_EQ(control->refCount, 1u);
  }
  // The inner block has destroyed the constraint by now, which released its instance and brought
  // the model's count from 1 back to 0.
  EXPECT_EQ(control->refCount, 0u);
  EXPECT_EQ(AM_Manager::InstancesRegistered(), 0);
}

TEST_F(Binding, AModelWithHierarchyTakesGroupZeroAndOneReference) {
  PutHero();
  Put("models/HERO.MXD", Bytes(WriteMxd(Model("MODELS\\HERO", "ANIM\\HERO"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\HERO", &m), 0);
  ASSERT_NE(m->hierarchy, nullptr);
  // LoadModel has already bound the hierarchy and taken the reference. Loading the model with its
  // hierarchy adds group 0, and the count has to stay at 1.
  EXPECT_EQ(m->hierarchy->refCount, 1u);
  AM_Model* bound = nullptr;
  ASSERT_EQ(AM_Manager::LoadModelWithHierarchy(nullptr, m->nameKey, false, &bound), 0);
  EXPECT_EQ(bound, m);
  EXPECT_TRUE(m->stateFlags & kModelLoaded);
  EXPECT_EQ(m->renderObject, nullptr);  // not the motion controller
  EXPECT_TRUE(m->hierarchy->stateFlags & kHierarchyFlagLoaded);
  EXPECT_TRUE(m->hierarchy->groups[0].flags & kGroupResident);
  EXPECT_EQ(m->hierarchy->refCount, 1u);
}

// The file is there, yet the name gives 29: this call works on models already in use and does not
// read one from disk. A key nobody holds gives 8. With no name and no key, an empty or absent
// output pointer gives 22, since nothing says which model is meant.
TEST_F(Binding, AModelNotInUseIsNotReadByLoadModelWithHierarchy) {
  Put("models/HERO.MXD", Bytes(WriteMxd(Model("MODELS\\HERO"))));
  AM_Model* m = nullptr;
  EXPECT_EQ(AM_Manager::LoadModelWithHierarchy("MODELS\\HERO", 0, false, &m), 29);
  EXPECT_EQ(AM_Manager::LoadModelWithHierarchy(nullptr, 77, false, &m), 8);
  EXPECT_EQ(AM_Manager::LoadModelWithHierarchy(nullptr, 0, false, &m), 22);
  EXPECT_EQ(AM_Manager::LoadModelWithHierarchy(nullptr, 0, false, nullptr), 22);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 0);
}

TEST_F(Binding, RegistrationLoadsTheModelsHierarchyByKey) {
  Put("models/ACTOR.MXD", Bytes(WriteMxd(Model("MODELS\\ACTOR", "ANIM\\HERO"))));
  AM_Model* m = nullptr;
  // This load leaves the hierarchy unbound and keeps just its key, so that registration has to
  // find it.
  ASSERT_EQ(AM_Manager::LoadCutsceneModel("MODELS\\ACTOR", &m, nullptr, nullptr), 0);
  // A key nobody holds and no name to read: refused, nothing changes.
  auto r = std::make_unique<AM_RenObj>();
  EXPECT_EQ(AM_Manager::CreateRenObj(r.get(), -1, m, true, false), 8);
  EXPECT_EQ(r->model, nullptr);
  EXPECT_EQ(m->refCount, 0u);
  EXPECT_EQ(AM_Manager::InstancesRegistered(), 0);
  // Registered by key without its groups: registration binds it with group 0.
  PutHero();
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchyFile(ComputeNameHash("ANIM\\HERO"), "ANIM\\HERO", &h, nullptr),
            0);
  // The hierarchy is held under its key now, so registration can bind it, load group 0 and build
  // the skeleton that the first attempt could not.
  ASSERT_EQ(AM_Manager::CreateRenObj(r.get(), -1, m, true, false), 0);
  EXPECT_EQ(m->hierarchy, h);
  EXPECT_EQ(h->refCount, 1u);
  EXPECT_TRUE(h->stateFlags & kHierarchyFlagLoaded);
  EXPECT_TRUE(h->groups[0].flags & kGroupResident);
  ASSERT_NE(r->poseHierarchy, nullptr);
  EXPECT_EQ(r->poseHierarchy->jointCount, 2u);
  // A second instance finds it bound: no second reference.
  auto second = std::make_unique<AM_RenObj>();
  ASSERT_EQ(AM_Manager::CreateRenObj(second.get(), -1, m, true, false), 0);
  EXPECT_EQ(h->refCount, 1u);
  // The instances count on the model, 2 by now, while the model holds a single reference to the
  // hierarchy however many instances it has.
  EXPECT_EQ(m->refCount, 2u);
}

// Registration may undo a binding it made itself, but here the model was bound beforehand. The
// failure with 2 must therefore leave the hierarchy, its one reference and its record as they
// were, and add nothing to the model's count.
TEST_F(Binding, ARegistrationWhoseGroupFailsLeavesTheModelsHierarchy) {
  Put("models/BODY.MXD", Bytes(WriteMxd(Model("MODELS\\BODY"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\BODY", &m), 0);
  // Bound by hand, not registered, no groups: group 0 cannot be loaded.
  AM_Hierarchy* h = AM_Manager::TakeHierarchy();
  h->nameKey = ComputeNameHash("ANIM\\HOLLOW");
  ASSERT_EQ(AM_Manager::SetModelHierarchy(m, h), 0);
  ASSERT_EQ(h->refCount, 1u);
  auto r = std::make_unique<AM_RenObj>();
  EXPECT_EQ(AM_Manager::CreateRenObj(r.get(), -1, m, true, false), 2);
  EXPECT_EQ(m->hierarchy, h);
  EXPECT_EQ(h->refCount, 1u);
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 1);
  EXPECT_EQ(m->refCount, 0u);
}

TEST_F(Binding, ACutsceneModelHandsBackItsHierarchyUnbound) {
  Put("models/ACTOR.MXD", Bytes(WriteMxd(Model("MODELS\\ACTOR", "ANIM\\HERO"))));
  AM_Model* m = nullptr;
  char hierarchy[64];
  // Filled without a terminator, so the string compares equal only if the call wrote the
  // terminating zero too.
  std::memset(hierarchy, 'x', sizeof hierarchy);
  ASSERT_EQ(AM_Manager::LoadCutsceneModel("models\\actor.mxd", &m, nullptr, hierarchy), 0);
  EXPECT_STREQ(hierarchy, "ANIM\\HERO");
  EXPECT_EQ(m->hierarchy, nullptr);
  // The model remembers which hierarchy it wants by key, though none is bound and none was loaded.
  EXPECT_EQ(m->hierarchyKey, ComputeNameHash("ANIM\\HERO"));
  EXPECT_EQ(AM_Manager::HierarchiesInUse(), 0);
  EXPECT_TRUE(m->stateFlags & kModelRegistered);
  // Found in use: the same record, not read again, its bound hierarchy named.
  PutHero();
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy("ANIM\\HERO", 0, false, &h), 0);
  ASSERT_EQ(AM_Manager::SetModelHierarchy(m, h), 0);
  // Reading the file again would now fail, so a result of 0 shows that the record in use was
  // returned.
  Put("models/ACTOR.MXD", "garbage");
  AM_Model* again = nullptr;
  ASSERT_EQ(AM_Manager::LoadCutsceneModel("MODELS\\ACTOR", &again, nullptr, hierarchy), 0);
  EXPECT_EQ(again, m);
  EXPECT_STREQ(hierarchy, "ANIM\\HERO");
  EXPECT_EQ(AM_Manager::LoadCutsceneModel("MODELS\\NOBODY", &again, nullptr, nullptr), 29);
  EXPECT_EQ(AM_Manager::ModelsInUse(), 1);
}

// The codes are 22 for no model, 17 for taking away a clump when there is none, and 7 for giving
// one to a model that has one already. Passing null succeeds once a clump is set, and it clears
// the loaded flag.
TEST_F(Binding, SetModelClumpCodes) {
  Put("models/BALL.MXD", Bytes(WriteMxd(Model("MODELS\\BALL"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\BALL", &m), 0);
  RwClumpModel* clump = RwClumpModel::Create("ball");
  EXPECT_EQ(AM_Manager::SetModelClump(nullptr, clump, false), 22);
  EXPECT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 17);
  ASSERT_EQ(AM_Manager::SetModelClump(m, clump, false), 0);
  EXPECT_EQ(m->stateFlags & (kModelLoaded | kModelPermanent), kModelLoaded | kModelPermanent);
  EXPECT_EQ(m->renderObject, clump);
  EXPECT_EQ(AM_Manager::SetModelClump(m, clump, false), 7);
  // Permanent: an unload changes nothing.
  EXPECT_EQ(AM_Manager::UnloadModel(m), 0);
  EXPECT_EQ(m->renderObject, clump);
  ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
  EXPECT_EQ(m->renderObject, nullptr);
  EXPECT_FALSE(m->stateFlags & kModelLoaded);
  RwClumpModel::Destroy(clump);  // the caller's clump is never the manager's to destroy
}

// Giving the model a clump also loads its hierarchy and marks it kept, unlike a plain load with
// keep false. LoadModel bound the hierarchy before, so the count stays at 1.
TEST_F(Binding, SetModelClumpLoadsAndKeepsTheHierarchy) {
  PutHero();
  Put("models/HERO.MXD", Bytes(WriteMxd(Model("MODELS\\HERO", "ANIM\\HERO"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\HERO", &m), 0);
  RwClumpModel* clump = RwClumpModel::Create("hero");
  ASSERT_EQ(AM_Manager::SetModelClump(m, clump, false), 0);
  EXPECT_EQ(m->hierarchy->stateFlags & (kHierarchyFlagLoaded | kHierarchyFlagKept),
            kHierarchyFlagLoaded | kHierarchyFlagKept);
  EXPECT_EQ(m->hierarchy->refCount, 1u);
  ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
  RwClumpModel::Destroy(clump);
}

// A one-atomic clump over a chain root > a > b > c with its skin on c.
RwClumpModel* SkinnedChain(RwSkin** skin) {
  RwClumpModel* clump = RwClumpModel::Create("root");
  clump->frame->transform.translation = CVector(1, 2, 3);
  RwTransformFrame* parent = clump->frame;
  for (const char* name : {"a", "b", "c"}) {
    RwTransformFrame* f = RwTransformFrame::Create(name);
    f->transform.translation = CVector(0, 0, 1);
    RwTransformFrame::AddChild(parent, f);
    parent = f;
  }
  parent->skin = new RwSkin();
  *skin = parent->skin;
  RwClumpModel::CreateAtomic(clump, parent);
  return clump;
}

TEST_F(Binding, FlatteningFoldsAOneAtomicClumpIntoTwoFrames) {
  Put("models/BODY.MXD", Bytes(WriteMxd(Model("MODELS\\BODY"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\BODY", &m), 0);
  RwSkin* skin = nullptr;
  RwClumpModel* clump = SkinnedChain(&skin);
  const int32_t before = RwTransformFrame::LiveCount();
  ASSERT_EQ(AM_Manager::SetModelClump(m, clump, true), 0);
  // Four frames become two: root and a stay, b and c go. The child keeps a's own z of 1, not the
  // chain's sum of 3, and takes over both the skin and the atomic from c.
  EXPECT_EQ(RwTransformFrame::LiveCount(), before - 2);
  RwTransformFrame* root = clump->frame;
  EXPECT_EQ(root->nameKey, ComputeNameHash("root"));
  EXPECT_EQ(root->transform.translation.z, 3.0f);
  EXPECT_NE(root->syncFlags & kFrameLocalChanged, 0);
  ASSERT_EQ(root->children.size(), 1u);
  RwTransformFrame* child = root->children[0];
  EXPECT_EQ(child->nameKey, ComputeNameHash("a"));
  EXPECT_EQ(child->transform.translation.z, 1.0f);
  EXPECT_TRUE(child->children.empty());
  EXPECT_EQ(child->skin, skin);
  EXPECT_EQ(clump->atomics[0]->frame, child);
  EXPECT_EQ(RwClumpModel::FindSkin(clump), skin);
  ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
  RwClumpModel::Destroy(clump);
}

// The flatten flag is set in both cases, yet nothing may change. The first clump has a second
// atomic; the second has a root and one child, which is already the shape that flattening aims
// for.
TEST_F(Binding, FlatteningLeavesOtherClumpsAlone) {
  struct Case {
    const char* what;
    int atomics;
    int chain;
  } cases[] = {{"two atomics", 2, 3}, {"two frames", 1, 1}};
  Put("models/BODY.MXD", Bytes(WriteMxd(Model("MODELS\\BODY"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\BODY", &m), 0);
  for (const Case& c : cases) {
    RwClumpModel* clump = RwClumpModel::Create("root");
    RwTransformFrame* parent = clump->frame;
    for (int i = 0; i < c.chain; ++i) {
      RwTransformFrame* f = RwTransformFrame::Create();
      RwTransformFrame::AddChild(parent, f);
      parent = f;
    }
    for (int i = 0; i < c.atomics; ++i) RwClumpModel::CreateAtomic(clump, parent);
    const int32_t before = RwTransformFrame::LiveCount();
    ASSERT_EQ(AM_Manager::SetModelClump(m, clump, true), 0) << c.what;
    EXPECT_EQ(RwTransformFrame::LiveCount(), before) << c.what;
    EXPECT_EQ(clump->atomics[0]->frame, parent) << c.what;
    ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
    RwClumpModel::Destroy(clump);
  }
}

// The instance is registered before the model has a hierarchy, so it starts without a skeleton.
// Binding one builds it for the existing instance, and unbinding removes it and sets the model's
// key to 0. Binding the same hierarchy twice gives 7.
TEST_F(Binding, SetModelHierarchyRebindsTheSkeletonOfEveryInstance) {
  PutHero();
  Put("models/BODY.MXD", Bytes(WriteMxd(Model("MODELS\\BODY"))));
  AM_Model* m = nullptr;
  ASSERT_EQ(AM_Manager::LoadModel("MODELS\\BODY", &m), 0);
  auto r = std::make_unique<AM_RenObj>();
  ASSERT_EQ(AM_Manager::CreateRenObj(r.get(), -1, m, true, false), 0);
  EXPECT_EQ(r->poseHierarchy, nullptr);
  AM_Hierarchy* h = nullptr;
  ASSERT_EQ(AM_Manager::LoadHierarchy("ANIM\\HERO", 0, false, &h), 0);
  ASSERT_EQ(AM_Manager::SetModelHierarchy(m, h), 0);
  EXPECT_EQ(m->hierarchyKey, h->nameKey);
  EXPECT_EQ(h->refCount, 1u);
  ASSERT_NE(r->poseHierarchy, nullptr);
  EXPECT_EQ(r->poseHierarchy->jointCount, 2u);
  EXPECT_EQ(r->poseHierarchy->records[1].parent, 0);
  EXPECT_EQ(AM_Manager::SetModelHierarchy(m, h), 7);
  ASSERT_EQ(AM_Manager::SetModelHierarchy(m, nullptr), 0);
  EXPECT_EQ(r->poseHierarchy, nullptr);
  EXPECT_EQ(m->hierarchyKey, 0u);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(r.get(), false), 0);
}

// "ANIM\LIMBS": a root with two limbs, each an arm and a hand, depth first;
// its one animation holds every joint at its rest translation.
struct Limbs {
  std::vector<std::string> joints{"Root", "ArmL", "HandL", "ArmR", "HandR"};
  std::vector<std::array<float, 3>> rest{
      {0, 0, 1}, {-0.5f, 0, 0}, {-0.25f, 0, 0}, {0.5f, 0, 0}, {0.25f, 0, 0}};
};

// The model's scene: its bone frames under the clump's root, in the shape
// given as (name, index of the parent frame; -1 the clump's frame).
RwClumpModel* SceneWithBones(const std::vector<std::pair<const char*, int>>& bones) {
  RwClumpModel* clump = RwClumpModel::Create("Scene Root");
  std::vector<RwTransformFrame*> made;
  for (const auto& [name, parent] : bones) {
    made.push_back(RwTransformFrame::Create(name));
    RwTransformFrame::AddChild(parent < 0 ? clump->frame : made[static_cast<size_t>(parent)],
                               made.back());
  }
  return clump;
}

struct LimbsBinding : Binding {
  AM_Model* m = nullptr;
  void SetUp() override {
    Binding::SetUp();
    const Limbs limbs;
    KeyBlockSpec block;
    block.keys = ChainedKeys(
        5, 2,
        [](int, int) {
          return std::array<float, 4>{1, 0, 0, 0};
        },
        [&](int j, int) { return limbs.rest[static_cast<size_t>(j)]; });
    // One animation in one group, so this size serves as the animation's data size, the group's
    // size and the total; the three have to agree with the block written to Limbs.AGR.
    const uint32_t size = KeyBlockMemorySize(block);
    HxdSpec h;
    h.nameKey = ComputeNameHash("ANIM\\LIMBS");
    h.weightSets.push_back({"All", 0.0f, {}});
    h.joints = limbs.joints;
    h.rest = limbs.rest;
    HxdAnimationSpec still;
    still.name = "Still";
    still.nameKey = ComputeNameHash("Still");
    still.dataSize = size;
    // Five joints with two keys make ten keys, so these are 6 and 9: the second keys of joints 1
    // and 4, as step 1 starts at index 5.
    still.rootLastKey = static_cast<uint16_t>(block.keys.size() - 4);
    still.moverLastKey = static_cast<uint16_t>(block.keys.size() - 1);
    h.animations.push_back(still);
    h.groups.push_back({"Limbs", size, 0.0f});
    h.totalGroupSize = size;
    Put("Anim/LIMBS.HXD", Bytes(WriteHxd(h)));
    Put("Anim/Limbs.AGR", Bytes(WriteKeyBlock(block)));
    MxdSpec model = Model("MODELS\\LIMBS", "ANIM\\LIMBS");
    MxdSocketSpec hand;
    hand.position = {0.1f, 0, 0};
    // Joint 4 is HandR, the end of the second limb, so the socket lands in the right place only if
    // the skeleton branches.
    hand.joint = 4;
    hand.name = "HandR";
    model.sockets.push_back(hand);
    Put("models/LIMBS.MXD", Bytes(WriteMxd(model)));
    ASSERT_EQ(AM_Manager::LoadModel("MODELS\\LIMBS", &m), 0);
  }
};

TEST_F(LimbsBinding, ABranchedSkeletonPlacesTheHandSocketOnItsOwnLimb) {
  RwClumpModel* scene =
      SceneWithBones({{"Root", -1}, {"ArmL", 0}, {"HandL", 1}, {"ArmR", 0}, {"HandR", 3}});
  ASSERT_EQ(AM_Manager::SetModelClump(m, scene, false), 0);
  auto r = std::make_unique<AM_RenObj>();
  ASSERT_EQ(AM_Manager::CreateRenObj(r.get(), 0, m, false, true), 0);
  const AM_PoseHierarchy& p = *r->poseHierarchy;
  const int32_t parents[] = {-1, 0, 1, 0, 3};
  // The flags drive a depth-first walk. ArmL pushes because the walk must return to Root for ArmR;
  // HandL and HandR end their limbs and pop; ArmR is Root's last child and needs no push.
  const uint8_t flags[] = {kJointChild, kJointPush, kJointPop, kJointChild, kJointPop};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(p.records[j].parent, parents[j]) << "joint " << j;
    EXPECT_EQ(p.records[j].flags, flags[j]) << "joint " << j;
    // The instance's own copy of the scene's frames.
    ASSERT_NE(p.records[j].frame, nullptr) << "joint " << j;
    EXPECT_EQ(p.records[j].frame->nameKey, ComputeNameHash(Limbs().joints[j].c_str()));
    // Reaching the instance's own root frame shows that the records point into the copy and not
    // into the model's scene.
    EXPECT_EQ(RwTransformFrame::GetRoot(p.records[j].frame), r->frame);
  }
  AM_Manager::ClearFrameFlags();
  AM_Manager::Animate(r.get(), 0.1f, true);
  CVector hand;
  ASSERT_EQ(AM_Manager::GetSocketPosition(r.get(), 0, &hand, nullptr), 0);
  // Root, right arm, right hand, then the socket's own offset.
  EXPECT_NEAR(hand.x, 0.5f + 0.25f + 0.1f, 1e-5f);
  EXPECT_NEAR(hand.y, 0.0f, 1e-5f);
  EXPECT_NEAR(hand.z, 1.0f, 1e-5f);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(r.get(), false), 0);
  ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
  RwClumpModel::Destroy(scene);
}

// Joints take their parents from the scene when all the bone frames are there in joint order;
// otherwise joint j hangs on j - 1 and has no frame. The crossed hands have all five names, but
// depth first they read Root, ArmL, HandR, ArmR, HandL, which is not the joints' order. A scene
// without any bone frames is an ordinary case and logs nothing.
TEST_F(LimbsBinding, WithoutEveryBoneFrameInOrderTheJointsStayAChain) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> bones;
    bool logged;
  };
  const Case cases[] = {
      {"no bone frames", {{"Body", -1}}, false},
      {"a hand missing", {{"Root", -1}, {"ArmL", 0}, {"HandL", 1}, {"ArmR", 0}}, true},
      {"each hand on the other arm",
       {{"Root", -1}, {"ArmL", 0}, {"ArmR", 0}, {"HandL", 2}, {"HandR", 1}},
       true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a message from the one before cannot count for this one.
    plat::ClearLog();
    RwClumpModel* scene = SceneWithBones(c.bones);
    ASSERT_EQ(AM_Manager::SetModelClump(m, scene, false), 0) << c.what;
    auto r = std::make_unique<AM_RenObj>();
    ASSERT_EQ(AM_Manager::CreateRenObj(r.get(), 0, m, true, false), 0) << c.what;
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(r->poseHierarchy->records[j].parent, j - 1) << c.what << ", joint " << j;
      EXPECT_EQ(r->poseHierarchy->records[j].frame, nullptr) << c.what << ", joint " << j;
    }
    EXPECT_EQ(LogMentions("stay a chain"), c.logged) << c.what;
    // The instance goes first, then the model lets go of the scene, and only then is the scene
    // destroyed, so nothing is left pointing at it.
    EXPECT_EQ(AM_Manager::ReleaseRenObj(r.get(), false), 0);
    ASSERT_EQ(AM_Manager::SetModelClump(m, nullptr, false), 0);
    RwClumpModel::Destroy(scene);
  }
}

}  // namespace

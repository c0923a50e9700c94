/*
 * Checks a controller that switches a character between levels of detail. A small character with
 * bone groups and one shape per level is built, a level is set, and the resulting flags on bones
 * and shapes are read back as strings of ones and zeros. The level can be set directly or come
 * from a process-wide setting that takes effect on update. The last test saves, loads and clones
 * the character and checks that the new controller works on its own nodes and skins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_bone_lod_controller.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class BoneLODControllerTest : public EngineTest {};

constexpr uint16_t kHidden = NiAVObject::APP_CULLED;
constexpr uint16_t kUpdated = NiAVObject::SELECTIVE_UPDATE;

// A root with three bone groups of two bones, one shape per level (each with
// a skin instance of its own), all switched by the controller on the root.
struct Character {
  // Only the root is held by a smart pointer. The raw pointers are for looking at the parts and
  // are good as long as the root keeps the scene alive.
  NiPointer<NiNode> root = new NiNode;
  NiBoneLODController* lod = new NiBoneLODController;
  NiNode* bones[3][2] = {};
  NiTriShape* shapes[3] = {};
  NiSkinInstance* skins[3] = {};

  Character() {
    root->SetName("root");
    for (int g = 0; g < 3; ++g) {
      for (int b = 0; b < 2; ++b) {
        bones[g][b] = new NiNode;
        // The names allow the same nodes to be found again in a loaded or cloned scene, where
        // these pointers are of no use. The first digit is the group, the second the bone.
        bones[g][b]->SetName(("bone" + std::to_string(g) + std::to_string(b)).c_str());
        root->AttachChild(bones[g][b]);
        lod->AddBone(uint32_t(g), bones[g][b]);
      }
      shapes[g] = MakeBoxShape(NiPoint3(float(g), 0, 0), 1);
      shapes[g]->SetName(("shape" + std::to_string(g)).c_str());
      root->AttachChild(shapes[g]);
      skins[g] = new NiSkinInstance;
      lod->AddSkinShape(uint32_t(g), shapes[g], skins[g]);
      lod->AddShape(shapes[g]);
    }
    lod->SetNumberOfLODs(3);
    lod->SetTarget(root);
  }
  // One digit per bone in group order, so 001111 means that group 0 is off and groups 1 and 2 are
  // on.
  std::string BoneFlags() const {
    std::string s;
    for (auto& group : bones)
      for (NiNode* bone : group) s += (bone->GetFlags() & kUpdated) ? '1' : '0';
    return s;
  }
  // The flag means hidden, so the digits are inverted here: 1 stands for a visible shape.
  std::string ShapesShown() const {
    std::string s;
    for (NiTriShape* shape : shapes) s += (shape->GetFlags() & kHidden) ? '0' : '1';
    return s;
  }
};

TEST_F(BoneLODControllerTest, LevelsSwitchBonesAndShapes) {
  Character c;
  EXPECT_TRUE(c.lod->TargetIsRequiredType());
  struct Case {
    int32_t level;
    bool accepted;
    const char* bones;
    const char* shown;
  };
  // Each level switches off the bones of the groups below it and shows only
  // its own shape.
  const Case cases[] = {
      {1, true, "001111", "010"},   {1, false, "001111", "010"}, {0, true, "111111", "100"},
      {2, true, "000011", "001"},   {5, false, "000011", "001"}, {3, false, "000011", "001"},
      {-2, false, "000011", "001"}, {-1, true, "000000", "000"},
  };
  // All cases run on the same controller, so a refused level must show the state the previous case
  // left. Setting level 1 twice is refused the second time because nothing changes. Valid levels
  // are 0 to 2, and -1 switches everything off.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    EXPECT_EQ(c.lod->SetLOD(k.level), k.accepted);
    EXPECT_EQ(c.BoneFlags(), k.bones);
    EXPECT_EQ(c.ShapesShown(), k.shown);
  }
  c.lod->SetLOD(2);
  EXPECT_EQ(c.shapes[2]->GetSkinInstance(), c.skins[2]);
  EXPECT_TRUE(c.shapes[2]->GetFlags() & kUpdated);
  EXPECT_FALSE(c.shapes[0]->GetFlags() & kUpdated);
  // A controller with no levels takes none.
  NiPointer<NiBoneLODController> empty = new NiBoneLODController;
  EXPECT_FALSE(empty->SetLOD(0));
  EXPECT_FALSE(empty->SetLOD(-1));
}

TEST_F(BoneLODControllerTest, ProcessWideLevelIsClampedToTheLast) {
  Character c;
  struct Case {
    int32_t global;
    int32_t before, after;
  };
  // A process-wide level of -1 leaves the controller's own level alone. Levels 3 and 7 lie past
  // the end and become 2, whereas SetLOD refuses such numbers outright.
  const Case cases[] = {{-1, 0, 0}, {7, 0, 2}, {3, 0, 2}, {1, 0, 1}, {1, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.global);
    c.lod->SetLOD(k.before);
    NiSetBoneLODGlobalLevel(k.global);
    c.lod->Update(0);
    EXPECT_EQ(c.lod->GetLOD(), k.after);
  }
  // The setting outlives the test, so it has to be put back or controllers in later tests would be
  // moved to level 1 on update.
  NiSetBoneLODGlobalLevel(-1);
}

TEST_F(BoneLODControllerTest, LoadedAndClonedControllersApplyTheirLevel) {
  Character c;
  c.lod->SetLOD(1);
  const std::vector<uint8_t> bytes = SaveScene(c.root);
  ASSERT_FALSE(bytes.empty());
  NiObjectPtr loaded = LoadScene(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(c.root));
  EXPECT_EQ(SaveScene(loaded), bytes);
  NiObjectPtr copy = c.root->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(c.root));
  // Loading and cloning build the new scene in different ways but must end in the same state, so
  // both results go through the same checks.
  for (NiObject* o : {loaded.Get(), copy.Get()}) {
    auto* root = static_cast<NiNode*>(o);
    auto* lod = NiDynamicCast<NiBoneLODController>(root->GetControllers());
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->GetLOD(), 1);
    auto* shape = NiDynamicCast<NiGeometry>(root->GetObjectByName("shape1"));
    auto* other = NiDynamicCast<NiGeometry>(root->GetObjectByName("shape0"));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(other, nullptr);
    // The level's shape is shown with its level's skin instance: the
    // controller's own, not the source's.
    EXPECT_FALSE(shape->GetFlags() & kHidden);
    EXPECT_TRUE(other->GetFlags() & kHidden);
    ASSERT_NE(shape->GetSkinInstance(), nullptr);
    EXPECT_EQ(shape->GetSkinInstance(), lod->GetSkinShapeGroups()[1]->at(0).m_spSkinInstance);
    EXPECT_NE(shape->GetSkinInstance(), c.skins[1]);
    EXPECT_EQ(lod->GetNodeGroups()[1]->at(0), root->GetObjectByName("bone10"));
  }
}

}  // namespace

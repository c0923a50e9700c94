// What the world answers of a melee swing's sight, the second area's preload,
// the world data groups and the props the conditions ask about.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "tests/support/world_fixture.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kPropModel = 70;
constexpr int32_t kWallModel = 71;

// Builds a collision model of a single box and records the same bounds in TestColModels under the
// model's address, so the two must stay in step. The sphere is centred midway between the corners,
// with half the diagonal as its radius: the wall's box from (-0.1, -2, 0) to (0.1, 2, 3) gives
// centre (0, 0, 1.5) and a radius of about 2.5.
CColModel* BoxModel(const CVector& mn, const CVector& mx) {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  // The storage is raw, so the box is constructed in place before Set writes to it.
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  new (m->data->boxes) CColBox();
  m->data->boxes[0].Set(mn, mx);
  m->data->numBoxes = 1;
  TestColModel& t = TestColModels()[m];
  t.bounds.boxMin = mn;
  t.bounds.boxMax = mx;
  t.bounds.sphereCentre = 0.5f * (mn + mx);
  t.bounds.sphereRadius = 0.5f * (mx - mn).Magnitude();
  return m;
}

// Stands for a built render object: never drawn nor freed here.
alignas(16) unsigned char g_fakeRenderObject[64];

class WorldAnswersTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CModelInfo::AddPAnimModel(kPropModel, "answer_box")
        ->SetColModel(BoxModel(CVector(-0.3f, -0.3f, 0.0f), CVector(0.3f, 0.3f, 1.5f)), true);
    CModelInfo::AddSimpleModel(kWallModel, "answer_wall")
        ->SetColModel(BoxModel(CVector(-0.1f, -2.0f, 0.0f), CVector(0.1f, 2.0f, 3.0f)), true);
    ClearExtraScene();
  }
  // The render pointer is cleared first because it may be the static buffer, which must not be
  // released as a real object. Each entity leaves the world before it is deleted, and all of this
  // happens while the base fixture's world still stands.
  void TearDown() override {
    ClearExtraScene();
    for (CEntity* e : made_) {
      e->rwObject = nullptr;
      CWorld::Remove(e);
      delete e;
    }
    WorldTest::TearDown();
  }
  // The prop stays in the world until TearDown deletes it through made_, so a test must not delete
  // it itself.
  CPropAnim* Prop(float x, float y) {
    auto* p = new CPropAnim(kPropModel, nullptr);
    p->SetModelIndexNoCreate(kPropModel);
    p->SetPositionXYZ(x, y, 0.0f);
    CWorld::Add(p);
    made_.push_back(p);
    return p;
  }
  void Wall(float x, float y) {
    auto* wall = new CBuilding;
    wall->SetModelIndexNoCreate(kWallModel);
    wall->SetPositionXYZ(x, y, 0.0f);
    CWorld::Add(wall);
    made_.push_back(wall);
  }
  WorldProvider world_;
  std::vector<CEntity*> made_;
};

// The wall spans x 0.4 to 0.6, y -2 to 2 and z 0 to 3. The line at height 1 crosses it in both
// directions; the others pass beside it at y 5, over it at z 4, or start beyond it at x 2.
TEST_F(WorldAnswersTest, OnlyAWallOnTheLineBlocksIt) {
  Wall(0.5f, 0.0f);
  struct Case {
    CVector from, to;
    bool blocked;
  };
  for (const Case& c : {Case{{0, 0, 1}, {1, 0, 1}, true}, Case{{1, 0, 1}, {0, 0, 1}, true},
                        Case{{0, 5, 1}, {1, 5, 1}, false}, Case{{0, 0, 4}, {1, 0, 4}, false},
                        Case{{2, 0, 1}, {3, 0, 1}, false}})
    EXPECT_EQ(world_.LineBlocked(c.from, c.to), c.blocked)
        << c.from.x << "," << c.from.y << "," << c.from.z << " to " << c.to.x;
}

TEST_F(WorldAnswersTest, ASwingSeesWhatIsBuiltShownInTheChapterAndNotHidden) {
  struct Case {
    bool built, hidden, offChapter, visible;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{false, false, false, false},
                        Case{true, true, false, false}, Case{true, false, true, false}}) {
    // A fresh prop is made for each row, so no flag or render pointer carries over from the row
    // before.
    CPropAnim* p = Prop(0.0f, 0.0f);
    p->rwObject = c.built ? reinterpret_cast<RwBaseObject*>(g_fakeRenderObject) : nullptr;
    p->SetFlag(kEfInvisible, c.hidden);
    // The mask belongs to the model, not the prop, so each row has to set it again. 0xFE clears
    // only the lowest bit, which is enough to hide the prop in the chapter the test runs in.
    CModelInfo::GetModelInfo(kPropModel)->chapterMask = c.offChapter ? 0xFE : 0xFF;
    EXPECT_EQ(world_.IsEntityVisible(p), c.visible) << c.built << c.hidden << c.offChapter;
  }
  EXPECT_FALSE(world_.IsEntityVisible(nullptr));
}

TEST_F(WorldAnswersTest, TheExtraSceneIsTheSecondAreasPreload) {
  int32_t area = -9;
  CVector at;
  EXPECT_FALSE(world_.ExtraScene(area, at));
  EXPECT_EQ(world_.SecondArea(), -1);
  EXPECT_FALSE(world_.SecondAreaRequestsModels());

  // An active scene with area -1 is reported by ExtraScene as the current area, while SecondArea
  // still answers -1. The request flag counts only while the scene is active: the last row sets it
  // and still expects false.
  struct Case {
    bool active, requestModels;
    int32_t area;
    int32_t second;  // what SecondArea answers
    int32_t sceneArea;
    bool requests;
  };
  for (const Case& c :
       {Case{true, true, 7, 7, 7, true}, Case{true, false, 7, 7, 7, false},
        Case{true, true, -1, -1, GetCurrentArea(), true}, Case{false, true, 7, -1, -9, false}}) {
    SetExtraScene(10.0f, 20.0f, 0.0f, c.active, 0, c.requestModels, c.area, 30.0f);
    // Reset to a value that no row's scene uses, so the inactive row can show that a false answer
    // leaves the caller's area alone.
    area = -9;
    EXPECT_EQ(world_.ExtraScene(area, at), c.active) << c.area;
    EXPECT_EQ(area, c.sceneArea) << c.area;
    if (c.active) EXPECT_EQ(at.y, 20.0f);
    EXPECT_EQ(world_.SecondArea(), c.second) << c.area;
    EXPECT_EQ(world_.SecondAreaRequestsModels(), c.requests) << c.area;
  }
}

TEST_F(WorldAnswersTest, AWorldDataGroupTakesItsOwnTriggersAlone) {
  DATManager::Initialise();
  // Returns the pool index instead of the pointer, since the index can still be asked about once
  // unloading has removed the trigger.
  auto make = [](uint8_t tag) {
    auto* t = new Trigger(-2);  // the owner while no script runs
    t->datTag = tag;
    return GetTriggerIndex(t);
  };
  const int32_t two = make(2), zero = make(0);
  ASSERT_GT(two, 0);
  ASSERT_GT(zero, 0);
  world_.UnloadWorldData(2);
  EXPECT_FALSE(world_.TriggerExists(two));
  EXPECT_TRUE(world_.TriggerExists(zero));
  // Cleared so that the count covers just the two refused calls. The groups lie right outside the
  // range of the 8-bit tag: cut to eight bits, 256 would become 0, which is why group 0's trigger
  // is checked again afterwards.
  plat::ClearLog();
  for (const int32_t bad : {-1, 256}) world_.UnloadWorldData(bad);
  EXPECT_EQ(plat::LogLineCount(), 2);
  EXPECT_TRUE(world_.TriggerExists(zero));
  world_.UnloadWorldData(0);
  EXPECT_FALSE(world_.TriggerExists(zero));
  DATManager::Shutdown();
}

TEST_F(WorldAnswersTest, APropsIdIsTheOneItWasMadeWithAndItsModelItsInstances) {
  CPropAnim* p = Prop(0.0f, 0.0f);
  p->creationValue = 0x1234u;
  EXPECT_EQ(world_.PropUniqueId(p), 0x1234u);
  EXPECT_FALSE(world_.PropModelLoaded(p));
  // Only a non-null pointer matters here. It is taken back below, before TearDown deletes the
  // prop, because the buffer is no real model.
  p->model.model = reinterpret_cast<AM_Model*>(g_fakeRenderObject);
  EXPECT_TRUE(world_.PropModelLoaded(p));
  p->model.model = nullptr;
  auto* wallOnly = new CBuilding;
  wallOnly->SetModelIndexNoCreate(kWallModel);
  // The building carries a creation value too, yet must answer 0: the id is given for props, not
  // for whatever entity has the field filled.
  wallOnly->creationValue = 7;
  made_.push_back(wallOnly);
  CWorld::Add(wallOnly);
  EXPECT_EQ(world_.PropUniqueId(wallOnly), 0u);
  EXPECT_FALSE(world_.PropModelLoaded(wallOnly));
  EXPECT_EQ(world_.PropUniqueId(nullptr), 0u);
  EXPECT_FALSE(world_.PropModelLoaded(nullptr));
}

// The level file's last step, through the world's answer: a cone stands on
// what is below it.
TEST_F(WorldAnswersTest, TheLevelsDummiesAreStoodOnTheGround) {
  constexpr int32_t kConeModel = 72;
  // The model index is a global, so it is pointed at the test's cone here and put back to -1 at
  // the end. The check in between is an EXPECT, which lets the reset run even when it fails.
  MI_trafficcone = kConeModel;
  CModelInfo::AddSimpleModel(kConeModel, "answer_cone")
      ->SetColModel(BoxModel(CVector(-0.3f, -0.3f, -0.4f), CVector(0.3f, 0.3f, 0.5f)), true);
  // The wall serves as the ground, with its top at z 3. The cone's box reaches 0.4 below its
  // origin, so the cone set at z 5 has to come to rest with its origin at 3.4.
  Wall(10.0f, 10.0f);
  auto* cone = new CDummy;
  cone->SetModelIndexNoCreate(kConeModel);
  cone->SetPositionXYZ(10.0f, 10.0f, 5.0f);
  CWorld::Add(cone);
  made_.push_back(cone);
  world_.PlaceDummiesOnGround();
  EXPECT_NEAR(cone->GetPosition().z, 3.0f + 0.4f, 1e-4f);
  MI_trafficcone = -1;
}

}  // namespace

// A swinging socket's objects, through the world's own answer: a destructible
// prop the sphere's path meets, one it misses, one out of the cells, one that
// cannot break, and one behind a wall.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "app/core/memory_heap.h"
#include "tests/support/world_fixture.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kPropModel = 70;
constexpr int32_t kWallModel = 71;

// A box model with its one box, known to the fixture's bounds too.
CColModel* BoxModel(const CVector& mn, const CVector& mx) {
  // Fills two descriptions of the same box: the collision model itself, and the fixture's table of
  // bounds keyed by the model's pointer. They have to agree.
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  // The sphere encloses the box: its radius is half the diagonal. The prop's 0.6 by 0.6 by 1.5 box
  // gives about 0.86 around a centre at height 0.75.
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  // MemAllocate returns raw memory, so the box is constructed in place before it is set.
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

class SwingSweepTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CModelInfo::AddPAnimModel(kPropModel, "swing_box")
        ->SetColModel(BoxModel(CVector(-0.3f, -0.3f, 0.0f), CVector(0.3f, 0.3f, 1.5f)), true);
    CModelInfo::AddSimpleModel(kWallModel, "swing_wall")
        ->SetColModel(BoxModel(CVector(-0.1f, -2.0f, 0.0f), CVector(0.1f, 2.0f, 3.0f)), true);
  }
  void TearDown() override {
    // Takes the entities out of the world before deleting them, and does both before the base
    // fixture takes the world down. Whatever a test adds must therefore be in made_.
    for (CEntity* e : made_) {
      CWorld::Remove(e);
      delete e;
    }
    WorldTest::TearDown();
  }
  CPropAnim* Prop(float x, float y, bool breakable = true) {
    auto* p = new CPropAnim(kPropModel, nullptr);
    p->SetModelIndexNoCreate(kPropModel);
    p->SetPositionXYZ(x, y, 0.0f);
    p->SetFlag(kEfUsesCollision, true);
    // Sets the destructible override both ways, so a prop's breakability does not hang on its
    // model.
    p->propFlags[kPropForcedDestructible] = breakable ? 1 : 0;
    CWorld::Add(p);
    made_.push_back(p);
    return p;
  }
  // Sweeps from start to bone with a radius of 0.3 and returns the first n slots, the ones that
  // the provider filled.
  std::vector<CEntity*> Touched(const CVector& bone, const CVector& start) {
    CEntity* out[8] = {};
    const int32_t n = provider_.TouchedObjects(bone, start, 0.3f, 4.0f, out, 8);
    return std::vector<CEntity*>(out, out + n);
  }
  WorldProvider provider_;
  std::vector<CEntity*> made_;
};

TEST_F(SwingSweepTest, OnlyABreakableObjectOnThePathInSightIsTouched) {
  // The path runs along x from 0 to 1.2 at height 1. This prop's box covers x 0.7 to 1.3 and z 0
  // to 1.5, so the path ends inside it.
  CPropAnim* hit = Prop(1.0f, 0.0f);
  Prop(1.0f, 3.0f);         // beside the path
  // Its near face is at y 0.2, closer to the path than the radius of 0.3.
  Prop(1.1f, 0.5f, false);  // within the sphere's reach, but it cannot break
  Prop(60.0f, 0.0f);        // cells away
  EXPECT_EQ(Touched(CVector(1.2f, 0.0f, 1.0f), CVector(0.0f, 0.0f, 1.0f)),
            std::vector<CEntity*>{hit});
}

TEST_F(SwingSweepTest, AnObjectBehindAWallIsNotTouched) {
  Prop(1.0f, 0.0f);
  auto* wall = new CBuilding;
  wall->SetModelIndexNoCreate(kWallModel);
  // The wall fills x 0.4 to 0.6, between the start at 0 and the prop's near face at 0.7. The same
  // prop without a wall is touched in the test before.
  wall->SetPositionXYZ(0.5f, 0.0f, 0.0f);
  CWorld::Add(wall);
  made_.push_back(wall);
  EXPECT_TRUE(Touched(CVector(1.2f, 0.0f, 1.0f), CVector(0.0f, 0.0f, 1.0f)).empty());
}

TEST_F(SwingSweepTest, NoRoomAsksNothing) {
  Prop(1.0f, 0.0f);
  // The array has one element because C++ allows none of size zero; the room passed on is 0.
  CEntity* out[1] = {};
  EXPECT_EQ(provider_.TouchedObjects(CVector(1.2f, 0.0f, 1.0f), CVector(0.0f, 0.0f, 1.0f), 0.3f,
                                     4.0f, out, 0),
            0);
}

}  // namespace

// The condition tables the action-tree services fill from the world: sweeps
// with their options held for one query, lines, the ground, move speeds and
// a model's object set.
#include <gtest/gtest.h>

#include "acttree/action_tree_provider.h"
#include "acttree/action_tree_services.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/nodes/butes_tree.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "world/models/base_model_info.h"
#include "world/entities/sphere_sweep.h"
#include "world/region/world_provider.h"

namespace {
// The world and the action-tree providers stay installed for the length of a test, so the tests
// put entities into the world and then ask about them through svc::World() and svc::ActionTrees()
// only.
class ConditionWorldHooksTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));   // a floor, top z = 1
    SphereModel(31, 1.0f);                                     // a ball
    BoxModel(32, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5));  // a wall across x
  }
  // A row that sets an option must not leak it into the next query, so these CWorld statics are
  // read back after each sweep.
  static void ExpectOptionsCleared(const char* what) {
    EXPECT_EQ(CWorld::ms_ignoredEntity, nullptr) << what;
    EXPECT_EQ(CWorld::ms_includePeds1, 0) << what;
    EXPECT_EQ(CWorld::ms_skipProjectiles, 0) << what;
  }
  ScopedProvider<WorldService, WorldProvider> world_;
  ScopedProvider<ActionTreeService, ActionTreeProvider> sets_;
};

TEST_F(ConditionWorldHooksTest, SweepsHoldTheirOptionsForOneQuery) {
  // Model 32 placed here spans x 1.5 to 2.5 and y 5 to 15, so the sweeps along y = 10 cross it.
  // The ball spans y 13 to 15 at x = 5, where only the sweeps along y reach it.
  CBuilding* wall = Building(32, CVector(2, 10, 0));
  CObject* ball = Object(31, CVector(5, 14, 1));
  // The mark alone does not hide the ball: the fourth row still hits it, and only
  // skipMarkedObjects in the fifth makes the sweep pass.
  ball->SetFlag(kEfProjectile, true);
  WorldService& q = svc::World();
  ASSERT_TRUE(ServiceSlot<WorldService>::HasProvider());
  struct Case {
    const char* what;
    CVector from, to;
    uint32_t lists;
    CEntity* ignored;
    bool skipMarked;
    bool hit;
  } cases[] = {
      {"the wall", CVector(0.5f, 10, 1), CVector(5, 10, 1), 1, nullptr, false, true},
      {"the wall ignored", CVector(0.5f, 10, 1), CVector(5, 10, 1), 1, wall, false, false},
      {"not in the lists", CVector(0.5f, 10, 1), CVector(5, 10, 1), 8, nullptr, false, false},
      {"a thrown ball", CVector(5, 11, 1), CVector(5, 16, 1), 8, nullptr, false, true},
      {"marked objects skipped", CVector(5, 11, 1), CVector(5, 16, 1), 8, nullptr, true, false},
  };
  for (const Case& k : cases) {
    SphereSweep s;
    s.start = k.from;
    s.end = k.to;
    s.radius = 0.35f;
    s.lists = k.lists;
    s.ignored = k.ignored;
    s.includeDeadPeds = true;
    s.skipMarkedObjects = k.skipMarked;
    bool hit = false;
    // The return value says that the query was answered, and the hit comes back separately, so a
    // miss must return true as well.
    ASSERT_TRUE(q.SweptSphere(s, &hit)) << k.what;
    EXPECT_EQ(hit, k.hit) << k.what;
    ExpectOptionsCleared(k.what);
  }
  bool hit = false;
  ASSERT_TRUE(q.LineHit(CVector(0, 10, 1), CVector(5, 10, 1), 1, &hit));
  EXPECT_TRUE(hit);
  // hit is still true from the line before, so this query has to write false and not just leave it
  // alone.
  ASSERT_TRUE(q.LineHit(CVector(0, 10, 1), CVector(5, 10, 1), 8, &hit));
  EXPECT_FALSE(hit);

  CVector v;
  ball->SetMoveSpeed(CVector(1, 2, 3));
  ASSERT_TRUE(q.MoveSpeed(ball, &v));
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  EXPECT_FALSE(q.MoveSpeed(wall, &v)) << "a building does not move";
}

TEST_F(ConditionWorldHooksTest, GroundBelow) {
  Building(30, CVector(100, 100, 0));
  WorldService& q = svc::World();
  float z = -1.0f;
  bool hit = false;
  // The floor's box puts its top at z = 1, between the start at 5 and the end at -95.
  ASSERT_TRUE(q.VerticalLine(CVector(100, 100, 5), -95.0f, 1, &hit, &z));
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(z, 1.0f);
  ASSERT_TRUE(q.VerticalLine(CVector(300, 300, 5), -95.0f, 1, &hit, &z));
  EXPECT_FALSE(hit);
  // Away from the floor's centre the height is the same. Unlike VerticalLine, this call reports
  // missing ground through its return value.
  ASSERT_TRUE(q.GroundHeightBelow(CVector(101, 99, 6), 11, &z));
  EXPECT_FLOAT_EQ(z, 1.0f);
  EXPECT_FALSE(q.GroundHeightBelow(CVector(300, 300, 6), 11, &z));
}

TEST_F(ConditionWorldHooksTest, AModelsObjectSet) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(31);
  ASSERT_NE(info, nullptr);
  ObjectButes set;
  set.Image().Set<int32_t>(object_butes::kProjectileCache, 0);
  set.Image().Set<int32_t>(object_butes::kWeaponModelIndex, 7);
  // Of the four bytes set at 36, 42, 104 and 105 only the last is 0, which matches handHeld being
  // the one false answer below.
  set.Image().Set<uint8_t>(36, 1);
  set.Image().Set<uint8_t>(42, 1);
  set.Image().Set<int32_t>(100, 3);
  set.Image().Set<uint8_t>(104, 1);
  set.Image().Set<uint8_t>(105, 0);
  set.Image().Set<uint32_t>(148, 99);
  set.Image().Set<int32_t>(152, 4);
  info->objectButes = &set;
  ConditionObjectFacts f;
  const bool known = svc::ActionTrees().ObjectFacts(31, &f);
  // The set lives on this test's stack, so the model must let go of it before the first ASSERT,
  // which would leave the function on failure.
  info->objectButes = nullptr;
  ASSERT_TRUE(known);
  EXPECT_TRUE(f.canPickUp);
  EXPECT_TRUE(f.twoHanded);
  EXPECT_FALSE(f.handHeld);
  EXPECT_TRUE(f.throwable);
  EXPECT_EQ(f.inventoryValue, 3);
  EXPECT_EQ(f.ammoWeapon, 7);
  EXPECT_EQ(f.sockets[1], 99u);
  EXPECT_EQ(f.damageThreshold, 4);
  EXPECT_FALSE(svc::ActionTrees().ObjectFacts(32, &f)) << "no set of its own";
  EXPECT_FALSE(svc::ActionTrees().ObjectFacts(-1, &f));
  EXPECT_TRUE(svc::World().ModelHasName(31, info->nameKey));
  EXPECT_FALSE(svc::World().ModelHasName(32, info->nameKey));
}
}  // namespace

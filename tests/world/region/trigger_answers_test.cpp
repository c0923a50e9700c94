// What the world answers of its trigger pool: the tethers' contains, clamp
// and pull inside, the typed test of the conditions and the music's named
// trigger around the player.
#include <gtest/gtest.h>

#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "world/region/world_provider.h"

namespace {

// Stands for a world without a player until a test sets the pointer.
struct OnePlayer : PedService {
  CEntity* player = nullptr;
  CEntity* PlayerPedEntity() override { return player; }
};

class TriggerAnswersTest : public ::testing::Test {
 protected:
  // The pools are set up before the trigger data and taken down after it, in TearDown's reverse
  // order.
  void SetUp() override {
    CPools::Initialise();
    DATManager::Initialise();
  }
  void TearDown() override {
    DATManager::Shutdown();
    CPools::ShutDown();
  }
  // A 10 x 10 square from (x, 0), 1 deep and 10 high, of the given kind.
  static int32_t Square(float x, uint8_t kind, const char* name = "SQUARE") {
    // The corner points are relative to the trigger's position, so a square at x 20 covers 20 to
    // 30.
    auto* perimeter = new Perimeter(0);
    for (const PerimeterPoint& p : {PerimeterPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}})
      perimeter->AddPoint(p.x, p.y);
    perimeter->height = 10.0f;
    perimeter->depth = 1.0f;
    auto* t = new Trigger(0);
    t->perimeter = perimeter;
    t->position = CVector(x, 0, 0);
    t->datTag = kind;
    // The trigger keeps the hash of its name, and the index returned is the handle that the
    // world's answers take.
    t->nameKey = ComputeNameHash(name);
    return GetTriggerIndex(t);
  }
  WorldProvider world_;
};

TEST_F(TriggerAnswersTest, ATethersTriggerContainsClampsAndPullsInside) {
  const int32_t t = Square(0.0f, 0);
  // Index 0 counts as no trigger, as the list of missing ones below confirms, so a usable index
  // has to be above it.
  ASSERT_GT(t, 0);
  EXPECT_TRUE(world_.TriggerExists(t));
  for (const int32_t missing : {-1, 0, t + 1, 100000}) EXPECT_FALSE(world_.TriggerExists(missing));

  struct Case {
    CVector point;
    float margin;
    bool contains;
  };
  // The point at x 11 is 1 outside the edge at 10, so a margin of 1.5 lets it in. At height 20
  // even 10 + 5 falls short. A negative margin shrinks the square: x 1 is too near the edge for
  // -2.
  for (const Case& c :
       {Case{{5, 5, 1}, 0.0f, true}, Case{{11, 5, 1}, 0.0f, false}, Case{{11, 5, 1}, 1.5f, true},
        Case{{5, 5, 20}, 5.0f, false}, Case{{1, 5, 1}, -2.0f, false}})
    EXPECT_EQ(world_.TriggerContains(t, c.point, c.margin), c.contains)
        << c.point.x << "," << c.point.z << " margin " << c.margin;
  EXPECT_FALSE(world_.TriggerContains(t + 1, CVector(5, 5, 1), 0.0f));

  CVector outside(15, 5, 30);
  ASSERT_TRUE(world_.ClampIntoTrigger(t, outside, 0.0f));
  EXPECT_NEAR(outside.x, 10.0f, 1e-4f);
  EXPECT_NEAR(outside.y, 5.0f, 1e-4f);
  EXPECT_NEAR(outside.z, 10.0f, 1e-4f) << "the height is clamped too";
  CVector none(15, 5, 1);
  EXPECT_FALSE(world_.ClampIntoTrigger(t + 1, none, 0.0f));

  CVector pulled;
  ASSERT_TRUE(world_.PullInsideTrigger(t, CVector(15, 5, 1), 0.3f, pulled));
  // The edge at 10 less the inset of 0.3 gives 9.7, whether the point starts outside at 15 or just
  // inside at 9.9.
  EXPECT_NEAR(pulled.x, 9.7f, 1e-4f);
  ASSERT_TRUE(world_.PullInsideTrigger(t, CVector(9.9f, 5, 1), 0.3f, pulled));
  EXPECT_NEAR(pulled.x, 9.7f, 1e-4f) << "too near the edge inside is pulled in too";
  ASSERT_TRUE(world_.PullInsideTrigger(t, CVector(5, 5, 1), 0.3f, pulled));
  EXPECT_NEAR(pulled.x, 5.0f, 1e-4f) << "well inside stays";
  // A missing trigger gives false and leaves the caller's point as it was.
  CVector kept(1, 2, 3);
  EXPECT_FALSE(world_.PullInsideTrigger(t + 1, CVector(5, 5, 1), 0.3f, kept));
  EXPECT_EQ(kept.x, 1.0f);
}

TEST_F(TriggerAnswersTest, TheTypedTestFindsATriggerOfThatKindAroundThePoint) {
  // The squares cover x 0 to 10 and 20 to 30 and do not overlap, so each point tested lies in one
  // kind alone.
  Square(0.0f, 3);
  Square(20.0f, 1);
  EXPECT_TRUE(world_.InTriggerOfType(3, CVector(5, 5, 1)));
  EXPECT_FALSE(world_.InTriggerOfType(1, CVector(5, 5, 1)));
  EXPECT_TRUE(world_.InTriggerOfType(1, CVector(25, 5, 1)));
  EXPECT_FALSE(world_.InTriggerOfType(3, CVector(25, 5, 1)));
  // Kind 0 does not act as a wildcard: the point is inside a trigger, but of kind 3.
  EXPECT_FALSE(world_.InTriggerOfType(0, CVector(5, 5, 1)));
}

TEST_F(TriggerAnswersTest, TheMusicsNamedTriggerHoldsThePlayerOrNot) {
  Square(0.0f, 0, "AMB_CARNIVAL_AREA");
  OnePlayer peds;
  ScopedService<PedService> guard(&peds);
  EXPECT_FALSE(world_.PlayerInsideNamedTrigger("AMB_CARNIVAL_AREA")) << "no player";
  // The service hands out a plain CEntity, so a building can stand in for the player; what the
  // test varies is its position.
  CBuilding player;
  peds.player = &player;
  player.SetPositionXYZ(5, 5, 1);
  EXPECT_TRUE(world_.PlayerInsideNamedTrigger("AMB_CARNIVAL_AREA"));
  EXPECT_FALSE(world_.PlayerInsideNamedTrigger("NO_SUCH_TRIGGER"));
  // A null name is answered with false, even with the player inside a trigger.
  EXPECT_FALSE(world_.PlayerInsideNamedTrigger(nullptr));
  // Now 5 units past the edge at x 10, so the same name gives false.
  player.SetPositionXYZ(15, 5, 1);
  EXPECT_FALSE(world_.PlayerInsideNamedTrigger("AMB_CARNIVAL_AREA"));
}

}  // namespace

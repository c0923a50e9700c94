// The slope probe and the fall start against hand-made ground.
#include <gtest/gtest.h>

#include "acttree/controller/action_controller.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "tests/acttree/act_test_support.h"
#include "tests/world/entities/world_col_support.h"

namespace {

constexpr int32_t kFloorModel = 30;

class PedGroundWorldTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    // A floor 40 x 40 whose top is at the building's height.
    BoxModel(kFloorModel, CVector(-20, -20, -1), CVector(20, 20, 0));
    ped = new CPed(-1, kPedCreatedAmbient);
  }
  void TearDown() override {
    delete ped;
    WorldColTest::TearDown();
  }
  CPed* ped = nullptr;
};

struct ProbeCase {
  const char* what;
  bool floor;
  CVector floorAt;
  CVector from;
  bool keepsSliding;
};

// The slide ends only over flat ground found near the ped's own height ahead
// and to both sides.
TEST_F(PedGroundWorldTest, TheSlopeProbeEndsTheSlideOnlyOverFlatGroundNearby) {
  const CVector half(0.0f, 0.5f, 0.0f);
  const ProbeCase cases[] = {
      {"flat ground at the feet", true, CVector(0, 0, 0), CVector(0, 0, 0), false},
      {"flat ground a little below", true, CVector(0, 0, -0.2f), CVector(0, 0, 0), false},
      {"flat ground 0.3 below", true, CVector(0, 0, -0.3f), CVector(0, 0, 0), true},
      {"the left-hand probe off the edge", true, CVector(0, 0, 0), CVector(-19.8f, 0, 0), true},
      {"nothing below", false, CVector(), CVector(0, 0, 0), true},
  };
  for (const ProbeCase& c : cases) {
    CBuilding* floor = c.floor ? Building(kFloorModel, c.floorAt) : nullptr;
    EXPECT_EQ(ped->ProbeSlopeAhead(c.from, half), c.keepsSliding) << c.what;
    if (floor) {
      CWorld::Remove(floor);
      delete floor;
    }
  }
}

// The ground a ped would stand on is the floor's top, found from above it; off the floor
// there is none and the height given is left as it was.
TEST_F(PedGroundWorldTest, TheGroundAPedStandsOnIsTheFloorBelow) {
  CBuilding* floor = Building(kFloorModel, CVector(0, 0, 0.5f));
  PedProvider peds;
  float height = 7.0f;
  EXPECT_TRUE(peds.PedGroundHeight(CVector(2, 3, 3), height));
  EXPECT_NEAR(height, 0.5f, 1e-4f);
  height = 7.0f;
  EXPECT_FALSE(peds.PedGroundHeight(CVector(30, 3, 3), height));
  EXPECT_FLOAT_EQ(height, 7.0f);
  EXPECT_FALSE(peds.PedGroundHeight(CVector(2, 3, -2.0f), height)) << "the floor is above";
  CWorld::Remove(floor);
  delete floor;
}

struct FallCase {
  const char* what;
  float z, lastGround, climb, floorZ;
  bool dead, falls;
};

// Falling more than a metre below the last ground, with more than a metre
// still below, plays the falling bank's choice on the main controller.
TEST_F(PedGroundWorldTest, AFallFromAHeightPlaysTheFallingBank) {
  StartTreeSystemWithoutArchive();
  ActTreeWriter w;
  w.SetRoot(ActNodeSpec::Bank("Player").Add(
      ActNodeSpec::Bank("JumpActions")
          .Add(ActNodeSpec::Bank("Jump").Add(
              ActNodeSpec::Bank("FallingOpps")
                  .Add(ActNodeSpec::Bank("FallingOppsBase").Add(ActNodeSpec::Leaf("Fall")))))));
  const std::vector<uint8_t> bytes = w.Build();
  ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr),
            nullptr);
  const FallCase cases[] = {
      {"well below its ground, high above the floor", 5.0f, 7.0f, -0.1f, 0.0f, false, true},
      {"moving up", 5.0f, 7.0f, 0.1f, 0.0f, false, false},
      {"only half a metre down", 5.0f, 5.5f, -0.1f, 0.0f, false, false},
      {"the floor close below", 5.0f, 7.0f, -0.1f, 4.5f, false, false},
      {"dead", 5.0f, 7.0f, -0.1f, 0.0f, true, false},
  };
  ActionController& main = ped->actionTree.controllers[0];
  for (const FallCase& c : cases) {
    CBuilding* floor = Building(kFloorModel, CVector(0.0f, 0.0f, c.floorZ));
    ped->SetPositionXYZ(0.0f, 0.0f, c.z);
    ped->groundHeight = c.lastGround;
    ped->moveSpeed = CVector(0.0f, 0.0f, c.climb);
    ped->isDead = c.dead ? 1 : 0;
    main.CurrentNode = nullptr;
    ped->CheckFallStart();
    EXPECT_EQ(main.CurrentNode && main.CurrentNode->NameKey() == ComputeNameHash("Fall"), c.falls)
        << c.what;
    CWorld::Remove(floor);
    delete floor;
  }
  // Nothing below at all: no fall node.
  ped->isDead = 0;
  main.CurrentNode = nullptr;
  ped->CheckFallStart();
  EXPECT_EQ(main.CurrentNode, nullptr);
  main.CurrentNode = nullptr;
  ShutdownActionTrees();
}

}  // namespace

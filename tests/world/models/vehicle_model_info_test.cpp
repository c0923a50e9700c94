/*
 * Tests how a vehicle model takes over a clump, makes instances of it and picks its colours. The
 * clump tests pass a small car to SetClump and look at what became of its frames and atomics;
 * CreateInstance then reports its choice of extras through the shared g_VehicleExtras. The colour
 * tests load a CARCOLS.DAT text into the static colour table and into models added beforehand,
 * then ask those models for pairs.
 */
#include "world/models/vehicle_model_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crand.h"
#include "render/objects/rw_objects.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/car_clump_support.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/carcols_writer.h"
#include "world/models/simple_model_info.h"

namespace {

using VehicleModelInfoTest = ModelTableTest;

// Counts the frame itself plus everything below it by recursion, so a lone frame gives 1. The
// frame must not be null, as its children are read at once.
int32_t CountFrames(const RwTransformFrame* frame) {
  int32_t n = 1;
  for (const RwTransformFrame* child : frame->children) n += CountFrames(child);
  return n;
}

TEST_F(VehicleModelInfoTest, CarWithoutWheelModelLosesItsSixWheelFrames) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  ASSERT_NE(car, nullptr);
  car->vehicleClass = 0;
  RwClumpModel* clump = CarClump();
  ASSERT_EQ(CountFrames(clump->frame), 8);
  car->SetClump(clump, false);
  EXPECT_EQ(CountFrames(clump->frame), 2);
  for (const char* wheel : kCarWheelFrames)
    EXPECT_EQ(CClumpModelInfo::FindFrameByName(clump->frame, ComputeNameHash(wheel)), nullptr)
        << wheel;
  // No atomic is left on a frame that went.
  for (RwMeshInstance* atomic : clump->atomics)
    EXPECT_TRUE(atomic->frame == clump->frame->children[0]);
  // A dummy hung on the root keeps its local position.
  EXPECT_FLOAT_EQ(car->GetFrontSeatPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(car->GetFrontSeatPosition().z, 0.75f);
  EXPECT_EQ(car->currentPrimary, 255);
}

TEST_F(VehicleModelInfoTest, WheelModelIsHungOnEachWheelFrameAndScaled) {
  CSimpleModelInfo* wheel = CModelInfo::AddSimpleModel(9, "wheel");
  ASSERT_NE(wheel, nullptr);
  wheel->SetAtomic(RwMeshInstance::Create("wheel"));
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  car->vehicleClass = 0;
  // The wheel model's index and the scale must be set before SetClump, because that call hangs the
  // wheels.
  car->wheelModel = 9;
  car->wheelScale = 0.5f;
  RwClumpModel* clump = CarClump();
  car->SetClump(clump, false);
  EXPECT_EQ(CountWheelAtomics(clump), 6);
  RwTransformFrame* rf = CClumpModelInfo::GetFrameFromId(clump, 1);
  ASSERT_NE(rf, nullptr);
  EXPECT_FLOAT_EQ(rf->transform.rotation[0][0], 0.5f);
  EXPECT_FLOAT_EQ(car->GetWheelRadius(), 0.52f);
}

TEST_F(VehicleModelInfoTest, ModelWithoutExtrasReports255Twice) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  car->vehicleClass = 0;
  car->SetClump(CarClump(), false);
  // 7 is a value neither field should end with, so the two 255s below must have been written by
  // CreateInstance.
  g_VehicleExtras.lastExtra1 = g_VehicleExtras.lastExtra2 = 7;
  RwBaseObject* instance = car->CreateInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(g_VehicleExtras.lastExtra1, 255);
  EXPECT_EQ(g_VehicleExtras.lastExtra2, 255);
  RwClumpModel::Destroy(static_cast<RwClumpModel*>(instance));
}

TEST_F(VehicleModelInfoTest, ExtrasLeaveTheClumpAndAForcedExtraIsUsedOnce) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  car->vehicleClass = 0;
  RwClumpModel* clump = CarClump();
  AddClumpFrame(clump, nullptr, "extra1");
  AddClumpFrame(clump, nullptr, "extra2");
  // Counted with both extras already in, so the drop after SetClump is the six wheel atomics, as
  // no wheel model is set, plus the two extras.
  const size_t atomicsBefore = clump->atomics.size();
  car->SetClump(clump, false);
  ASSERT_EQ(car->extraCount, 2);
  EXPECT_EQ(clump->atomics.size(), atomicsBefore - 6 - 2);
  // A forced extra serves a single instance: 1 comes back as lastExtra1 and the field then turns
  // to -2, so the next CreateInstance chooses freely.
  g_VehicleExtras.forcedExtra1 = 1;
  RwBaseObject* first = car->CreateInstance();
  EXPECT_EQ(g_VehicleExtras.lastExtra1, 1);
  EXPECT_EQ(g_VehicleExtras.forcedExtra1, -2);
  RwClumpModel::Destroy(static_cast<RwClumpModel*>(first));
  // Not forced: with the weather dry, rand() below 32767 picks one of the two.
  plat::CSRand(1);
  RwBaseObject* second = car->CreateInstance();
  EXPECT_LT(g_VehicleExtras.lastExtra1, 2);
  EXPECT_EQ(g_VehicleExtras.lastExtra2, 255);
  RwClumpModel::Destroy(static_cast<RwClumpModel*>(second));
  const int32_t live = RwMeshInstance::LiveCount();
  car->DeleteRwObject();
  EXPECT_EQ(car->extraCount, 0);
  EXPECT_LT(RwMeshInstance::LiveCount(), live);
}

class VehicleColoursTest : public ModelTableTest {
 protected:
  void Load(const std::string& text) {
    Put("Config/Dat/CARCOLS.DAT", text);
    CVehicleModelInfo::LoadVehicleColours();
  }
};

TEST_F(VehicleColoursTest, CarLinesGiveWholePairs) {
  CVehicleModelInfo* five = CModelInfo::AddVehicleModel(10, "five", true);
  CVehicleModelInfo* bare = CModelInfo::AddVehicleModel(11, "bare", true);
  CVehicleModelInfo* three = CModelInfo::AddVehicleModel(12, "three", true);
  // Numbers on a car line are taken two at a time: 1 2 3 4 5 gives (1,2) and (3,4), and the odd 5
  // is dropped. "ghost" names no model and must not upset the other lines.
  Load(WriteCarColours({{10, 20, 30}, {40, 50, 60}}, {{"five", {1, 2, 3, 4, 5}},
                                                      {"bare", {}},
                                                      {"three", {7, 8, 9, 10, 11, 12}},
                                                      {"ghost", {1, 2}}}));
  EXPECT_EQ(five->colourPairCount, 2);
  EXPECT_EQ(five->primaryColours[1], 3);
  EXPECT_EQ(five->secondaryColours[1], 4);
  EXPECT_EQ(bare->colourPairCount, 0);
  EXPECT_EQ(three->colourPairCount, 3);
  EXPECT_EQ(CVehicleModelInfo::ms_colourTable[1][0], 40);
  // A loaded row gets 255 as its fourth byte, while row 2, past the file's two colours, stays
  // zero.
  EXPECT_EQ(CVehicleModelInfo::ms_colourTable[1][3], 255);
  EXPECT_EQ(CVehicleModelInfo::ms_colourTable[2][3], 0);

  // Successive choices go 1, 2, 0, 1.
  const int expected[] = {1, 2, 0, 1};
  // The index moves on before it is used, so pair 1 comes first and pair 0 follows the last: the
  // primaries run 9, 11, 7, 9.
  for (int pair : expected) {
    uint8_t p = 0, s = 0;
    three->ChooseVehicleColour(&p, &s);
    EXPECT_EQ(p, three->primaryColours[pair]);
    EXPECT_EQ(s, three->secondaryColours[pair]);
  }
  uint8_t p = 9, s = 9;
  bare->ChooseVehicleColour(&p, &s);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(s, 0);
}

TEST_F(VehicleColoursTest, SectionsOpenOnTheirFirstThreeLetters) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  // Leading blanks do not stop a section from opening. The note and the empty line take up no
  // table row, and a comma parts two numbers as well as a space.
  Load("  colours\n1 2 3\n# note\n\nend\ncars\nkart 4,5\nend\n");
  EXPECT_EQ(CVehicleModelInfo::ms_colourTable[0][2], 3);
  EXPECT_EQ(car->colourPairCount, 1);
  EXPECT_EQ(car->secondaryColours[0], 5);
}

TEST_F(VehicleColoursTest, MissingFileLeavesTableZeroAndAvoidRepeatKeepsALonePair) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  // No file has been put in place yet, so the 9 shows that the table is cleared even with nothing
  // to read.
  CVehicleModelInfo::ms_colourTable[0][0] = 9;
  CVehicleModelInfo::LoadVehicleColours();
  EXPECT_EQ(CVehicleModelInfo::ms_colourTable[0][0], 0);
  Load("car\nkart 3 4\nend\n");
  car->lastAmbientPrimary = 3;
  car->lastAmbientSecondary = 4;
  uint8_t p = 3, s = 4;
  car->AvoidRepeatColours(&p, &s);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(s, 4);
}

// Kept outside the test because the local struct below cannot use the test's automatic variables.
int32_t g_playerModel = -1;

TEST_F(VehicleColoursTest, ThePlayersOwnPairIsPassedOverAndAmbientRepeatsAvoided) {
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(10, "kart", true);
  Load("car\nkart 1 2 3 4\nend\n");
  g_playerModel = 10;
  uint8_t p = 0, s = 0;
  {
    struct PlayerInKart : PedService {
      bool PlayerVehicle(int32_t& model, uint8_t& p, uint8_t& s) override {
        model = g_playerModel;
        p = 3;
        s = 4;
        return true;
      }
    } player;
    ScopedService<PedService> guard{&player};
    car->ChooseVehicleColour(&p, &s);  // pair 1 is the player's: pair 0 instead
    EXPECT_EQ(p, 1);
    EXPECT_EQ(s, 2);
  }

  car->lastAmbientPrimary = 1;
  car->lastAmbientSecondary = 2;
  plat::CSRand(3);
  p = 1;
  s = 2;
  car->AvoidRepeatColours(&p, &s);
  // With two pairs the only other index is 0 unless rand() is 32767, so the
  // proposal may stay; whatever it gives is remembered.
  EXPECT_EQ(car->lastAmbientPrimary, p);
  EXPECT_EQ(car->lastAmbientSecondary, s);
}

TEST(CarColoursWriterTest, MatchesAHandWrittenFile) {
  EXPECT_EQ(WriteCarColours({{1, 2, 3}}, {{"kart", {0, 1, 2}}}),
            "# vehicle colours\r\ncol\r\n1,2,3\r\nend\r\ncar\r\nkart 0 1 2\r\nend\r\n");
}

TEST(VehicleRandomTest, RandomInRangeOfAnEmptyRangeNeverLeavesIt) {
  plat::CSRand(5);
  for (int i = 0; i < 100; ++i) {
    // The upper bound is left out: a range of 0 to 3 gives 0, 1 or 2.
    const int32_t v = RandomInRange(0, 3);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 2);
  }
}

}  // namespace

// A ped's vehicle links: entering, warping into a seat and out again, the script's way in, and
// the hit flash, against the real seat lists.
#include <gtest/gtest.h>

#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/vehicle_provider.h"
#include "world/entities/safe_ref.h"

namespace {

// Runs against a real VehicleProvider, so seat lists and occupancy flags are the program's own and
// only the vehicle itself is a test class.
class PedVehicleLinksTest : public VehicleTest {
 protected:
  VehicleProvider vehicles_;
  // Declared after vehicles_, so it is built once the provider exists and is gone before the
  // provider is destroyed.
  ScopedService<VehicleService> guard_{&vehicles_};
};

TEST_F(PedVehicleLinksTest, EnteringACarTakesOnlyAFreeSeat) {
  struct Case {
    const char* name;
    bool asDriver;
    bool driverTaken;
    bool passengersFull;
    int32_t seat;  // -1: nothing happens
  };
  // Seat 0 is the driver's and 1 to 3 are the passengers'. A refused ped is not moved to the other
  // kind of seat: with the driver seat taken and all passenger seats free, a ped asking to drive
  // stays outside.
  const Case cases[] = {
      {"the driver seat", true, false, false, 0},
      {"the driver seat taken", true, true, false, -1},
      {"a passenger seat", false, true, false, 1},
      {"a full car", false, true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestVehicle* car = Make(kVehicleKindCar);
    ASSERT_NE(car, nullptr);
    if (c.driverTaken) car->SetOccupant(0, Ped());
    if (c.passengersFull)
      for (int32_t i = 1; i < 4; ++i) car->SetOccupant(i, Ped());
    CPed* ped = Ped();
    ped->EnterVehicle(car, c.asDriver);
    // A refusal must leave the ped as it was, with no vehicle and seat -1; the checks below would
    // then read a seat that does not exist.
    if (c.seat < 0) {
      EXPECT_EQ(ped->vehicle, nullptr);
      EXPECT_EQ(ped->seatIndex, -1);
      continue;
    }
    // The link is held at both ends, so the ped's vehicle and seat index must agree with the car's
    // own seat list.
    EXPECT_EQ(ped->vehicle, car);
    EXPECT_EQ(ped->seatIndex, c.seat);
    EXPECT_EQ(car->GetOccupant(c.seat), ped);
    EXPECT_TRUE(ped->IsInVehicle());
    EXPECT_NE(car->flags1 & kVehFlags1Occupied, 0);
    EXPECT_EQ(ped->GetPedFlag(kPedFlagIsRiding), 1);
    EXPECT_EQ(ped->targetVehicle, car);
  }
}

TEST_F(PedVehicleLinksTest, ASeatedPedSitsAtItsSeatFacingTheVehicleWay) {
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* ped = Ped();
  ASSERT_TRUE(car && ped);
  car->SetPositionXYZ(10.0f, 20.0f, 1.0f);
  // A quarter turn makes the seat's offset depend on the car's rotation; at heading 0, merely
  // adding the offset to the car's position would pass too.
  car->SetHeading(1.5707964f);
  car->GetSeat(1)->seatPosition = CVector(0.5f, 0.25f, 0.4f);
  // Given a speed first, so that the zero at the end shows the warp stopped the ped.
  ped->moveSpeed = CVector(3.0f, 0.0f, 0.0f);
  ped->WarpIntoSeat(car, 1);
  const CVector at = ped->GetPosition();
  const CVector want = TransformPoint(car->GetMatrix(), CVector(0.5f, 0.25f, 0.4f));
  EXPECT_NEAR(at.x, want.x, 1e-4f);
  EXPECT_NEAR(at.y, want.y, 1e-4f);
  EXPECT_NEAR(at.z, want.z, 1e-4f);
  EXPECT_NEAR(ped->GetHeading(), car->GetHeading(), 1e-4f);
  EXPECT_FLOAT_EQ(ped->moveSpeed.x, 0.0f);
}

TEST_F(PedVehicleLinksTest, WarpingOutLeavesTheSeatAndTheLink) {
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* ped = Ped();
  ASSERT_TRUE(car && ped);
  ped->WarpIntoSeat(car, 0);
  ASSERT_EQ(car->GetOccupant(0), ped);
  ped->WarpOutOfVehicle();
  EXPECT_EQ(ped->vehicle, nullptr);
  EXPECT_EQ(car->GetOccupant(0), nullptr);
  // The flag drops because the driver was the only occupant.
  EXPECT_EQ(car->flags1 & kVehFlags1Occupied, 0);
  EXPECT_EQ(ped->seatIndex, -1);
  EXPECT_FALSE(ped->IsInVehicle());
  // The last vehicle outlives the link that was just cleared.
  EXPECT_EQ(ped->lastVehicle.Get(), car);
  // With no vehicle the link is cleared all the same.
  CPed* walker = Ped();
  walker->seated = 1;
  walker->WarpOutOfVehicle();
  EXPECT_EQ(walker->vehicle, nullptr);
  EXPECT_EQ(walker->seated, 0);
}

TEST_F(PedVehicleLinksTest, TheScriptsWayInSetsTheCarsStatusAndThePlayersSeatIsPlayerControlled) {
  TestVehicle* car = Make(kVehicleKindCar);
  CPed* ped = Ped();
  ASSERT_TRUE(car && ped);
  ped->GetIntoVehicleFromScript(car);
  EXPECT_EQ(car->GetOccupant(0), ped);
  EXPECT_EQ(car->GetStatus(), 2);
  TestVehicle* other = Make(kVehicleKindCar);
  auto* player = new CPlayerPed();
  ASSERT_TRUE(other && player);
  // Listed with the other peds so that TearDown deletes it, and does so before the vehicles.
  peds_.push_back(player);
  // spawnedPlayer is shared by the whole program; it is put back at the end, or later tests would
  // see a player that TearDown has deleted.
  CPlayerPed* saved = PedServices().spawnedPlayer;
  PedServices().spawnedPlayer = player;
  // Starts at a status other than 0, so the 0 below can only come from the player taking the
  // driver seat.
  other->SetStatus(4);
  player->WarpIntoSeat(other, 0);
  EXPECT_EQ(other->GetStatus(), 0);
  PedServices().spawnedPlayer = saved;
}

TEST_F(PedVehicleLinksTest, AHitFlashesTwoFramesUnlessHeldOffAndForgetsAGoneSource) {
  CPed* ped = Ped();
  CPed* source = Ped();
  ASSERT_TRUE(ped && source);
  // A negative counter holds the flash off: the hit changes neither the counter nor the damage
  // source.
  ped->hitFlashCounter = -3;
  ped->FlashHit(source);
  EXPECT_EQ(ped->hitFlashCounter, -3);
  EXPECT_EQ(ped->damageSource, nullptr);
  ped->hitFlashCounter = 0;
  ped->FlashHit(source);
  EXPECT_EQ(ped->hitFlashCounter, 2);
  EXPECT_EQ(ped->damageSource, source);
  delete source;
  // The source was the second ped made, hence index 1. It is taken off the list because TearDown
  // would otherwise delete it twice.
  peds_.erase(peds_.begin() + 1);
  EXPECT_EQ(ped->damageSource, nullptr);
}

// A dive is pending while the flash a vehicle gave counts down; its side is where the vehicle
// steers, or, while it barely steers, the side of it the ped stands on.
TEST_F(PedVehicleLinksTest, ThePendingDiveGoesToTheSideTheVehicleTurnsOrThePedStandsOn) {
  PedProvider peds;
  struct Case {
    const char* name;
    float steer, pedX;
    int8_t flash;
    int32_t side;
  };
  // A steer of -0.05 still counts as steering: the ped stands at +2, which alone would give side
  // 0, yet 1 is expected. At 0.04 either way the ped's own side decides, so the limit lies between
  // the two.
  const Case cases[] = {
      {"no flash pending", -0.3f, 2.0f, 0, -1},
      {"the flash held off", -0.3f, 2.0f, -5, -1},
      {"steering to its negative side", -0.3f, 2.0f, 2, 1},
      {"steering to its positive side", 0.3f, -2.0f, 2, 0},
      {"just steering", -0.05f, 2.0f, 1, 1},
      {"straight, the ped on its negative side", 0.04f, -2.0f, 2, 1},
      {"straight, the ped on its positive side", -0.04f, 2.0f, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestVehicle* car = Make(kVehicleKindCar);
    CPed* ped = Ped();
    ASSERT_TRUE(car && ped);
    car->steerAngle = c.steer;
    ped->SetPositionXYZ(c.pedX, 5.0f, 0.0f);
    ped->FlashHit(car);
    // Set after FlashHit, which records the car as the source but also sets the counter to 2.
    ped->hitFlashCounter = c.flash;
    EXPECT_EQ(peds.DiveSide(ped), c.side);
  }
  CPed* ped = Ped();
  ped->FlashHit(nullptr);
  // Without a source there is no side to give: the provider answers -1, while the ped's own
  // GetDiveSide answers 0.
  EXPECT_EQ(peds.DiveSide(ped), -1);
  EXPECT_EQ(ped->GetDiveSide(), 0);
}

}  // namespace

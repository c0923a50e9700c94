#include "acttree/controller/boarding_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/bike_chase_tracks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/world.h"

namespace {

// A vehicle as a plain record the fake vehicles hand out.
struct FakeVehicle {
  int32_t vehicleClass = kVehicleClassBike;
  float gas = 0.5f, brake = 0.0f, desired = 0.4f, released = 0.0f;
  uint8_t bikeFlags = 0, exitState = 0, cruiseByte = 9, exitMarker = 0;
  int32_t order = 0, tempAction = 0;
  uint32_t tempActionEnd = 0;
  int8_t cruise = 10;
  bool driverFree = true, passengersFull = false;
  CEntity* driver = nullptr;
  CEntity* lastDriver = nullptr;
  int32_t seated = 0, unseated = 0, driverRemoved = 0, doorPosed = -2;
};

FakeVehicle g_vehicle;
CPhysical* g_body = nullptr;

struct FakeVehicles : VehicleService {
  bool RiddenControls(CEntity*, RiddenVehicleControls& out) override {
    out = RiddenVehicleControls{};
    out.body = g_body;
    out.vehicleClass = g_vehicle.vehicleClass;
    out.gasPedal = &g_vehicle.gas;
    out.brakePedal = &g_vehicle.brake;
    out.desiredSpeed = &g_vehicle.desired;
    out.pedalReleased = &g_vehicle.released;
    out.bikeFlags = &g_vehicle.bikeFlags;
    out.exitState = &g_vehicle.exitState;
    out.cruiseSpeedByte = &g_vehicle.cruiseByte;
    out.exitMarker = &g_vehicle.exitMarker;
    out.autopilotOrder = &g_vehicle.order;
    out.cruiseSpeed = &g_vehicle.cruise;
    out.tempAction = &g_vehicle.tempAction;
    out.tempActionEndTime = &g_vehicle.tempActionEnd;
    out.lastDriver = g_vehicle.lastDriver;
    return true;
  }
  int32_t VehicleClass(const CEntity*) override { return g_vehicle.vehicleClass; }
  bool SeatFree(const CEntity*, int32_t seat) override { return seat == 0 && g_vehicle.driverFree; }
  bool PassengerSeatsFull(const CEntity*) override { return g_vehicle.passengersFull; }
  void SeatPed(CEntity*, CPed* ped, int32_t seat) override {
    ++g_vehicle.seated;
    ped->seatIndex = seat;
    ped->seated = 1;
    if (seat == 0) g_vehicle.driver = ped;
  }
  void UnseatPed(CEntity*, CPed* ped) override {
    ++g_vehicle.unseated;
    ped->seatIndex = -1;
    ped->seated = 0;
  }
  void RemoveDriver(CEntity*, CPed*) override { ++g_vehicle.driverRemoved; }
  CEntity* Driver(const CEntity*) override { return g_vehicle.driver; }
  void PoseSeatDoor(CEntity*, int32_t seat) override { g_vehicle.doorPosed = seat; }
  void PutOnBike(CPed* ped, CEntity* bike) override { ped->SetVehicle(bike, 0); }
};

struct Stimuli : AIService {
  int32_t count = 0, type = -1;
  void BroadcastStimulus(CEntity*, int32_t t, CEntity*) override {
    ++count;
    type = t;
  }
};

class BoardingTracksTest : public WorldTest {
 protected:
  FakeVehicles vehicles_;
  Stimuli stimuli_;
  ScopedService<VehicleService> vehicleService_{&vehicles_};
  ScopedService<AIService> aiService_{&stimuli_};
  ScopedProvider<PedService, PedProvider> peds_;
  CPed rider;
  CPed vehicle;  // a physical with a matrix stands in for the vehicle's body
  ActionContext* Context() { return &rider.actionTree.contexts[0]; }
  void SetUp() override {
    WorldTest::SetUp();
    g_vehicle = FakeVehicle{};
    g_body = &vehicle;
    rider.targetVehicle = &vehicle;
  }
  void TearDown() override {
    rider.SetVehicle(nullptr);
    rider.targetVehicle = nullptr;
    rider.lastVehicle.Set(nullptr);
    WorldTest::TearDown();
  }
};

TEST_F(BoardingTracksTest, GettingOnABikeSeatsTheRiderAndClearsTheBoardingMark) {
  GetOnVehicleTrack t;
  vehicle.SetIsStatic(true);
  t.Start(Context());
  EXPECT_EQ(g_vehicle.bikeFlags, 1);
  EXPECT_EQ(vehicle.GetStatus(), 7);
  EXPECT_FALSE(vehicle.GetFlag(kEfStatic));
  EXPECT_TRUE(t.Update(0.1f));
  t.End();
  EXPECT_EQ(g_vehicle.seated, 1);
  EXPECT_EQ(rider.vehicle, &vehicle);
  EXPECT_EQ(rider.GetPedFlag(kPedFlagIsRiding), 1);
  EXPECT_EQ(g_vehicle.bikeFlags, 0);
  EXPECT_FLOAT_EQ(g_vehicle.gas, 0.0f);
  EXPECT_FLOAT_EQ(g_vehicle.desired, 0.0f);
  EXPECT_FLOAT_EQ(g_vehicle.released, 1.0f);
}

TEST_F(BoardingTracksTest, BoardingGivesUpOnAMarkedBikeOrATakenSeat) {
  struct Case {
    const char* name;
    uint8_t flags;
    bool driverFree;
  };
  for (const Case& c : {Case{"not to be boarded", 8, true}, Case{"seat taken", 0, false}}) {
    SCOPED_TRACE(c.name);
    g_vehicle = FakeVehicle{};
    g_vehicle.bikeFlags = c.flags;
    g_vehicle.driverFree = c.driverFree;
    GetOnVehicleTrack t;
    t.Start(Context());
    t.End();
    EXPECT_EQ(g_vehicle.seated, 0);
    EXPECT_EQ(rider.vehicle, nullptr);
  }
}

TEST_F(BoardingTracksTest, TakingACarRaisesTheStimulusUnlessItWasThePedsLastVehicle) {
  CPed owner;
  struct Case {
    const char* name;
    bool wasLast;
    int32_t stimuli;
  };
  for (const Case& c : {Case{"someone else's car", false, 1}, Case{"its own last car", true, 0}}) {
    SCOPED_TRACE(c.name);
    g_vehicle = FakeVehicle{};
    g_vehicle.vehicleClass = kVehicleClassCar;
    g_vehicle.lastDriver = &owner;
    stimuli_.count = 0;
    rider.SetVehicle(nullptr);
    rider.seated = 0;
    rider.lastVehicle.Set(c.wasLast ? &vehicle : nullptr);
    rider.targetVehicle = &vehicle;
    CFrameTimer::m_gameTimeMs = 1000;
    GetOnVehicleTrack t;
    t.Start(Context());
    EXPECT_FALSE(rider.GetFlag(kEfUsesCollision));
    t.End();
    EXPECT_EQ(rider.vehicle, &vehicle);
    EXPECT_EQ(rider.seatIndex, 0);
    EXPECT_EQ(stimuli_.count, c.stimuli);
    if (c.stimuli) EXPECT_EQ(stimuli_.type, 20);
    // An AI driver's car waits 200 ms.
    EXPECT_EQ(g_vehicle.cruise, 0);
    EXPECT_EQ(g_vehicle.tempAction, 1);
    EXPECT_EQ(g_vehicle.tempActionEnd, 1200u);
    EXPECT_EQ(g_vehicle.doorPosed, 0);
  }
}

TEST_F(BoardingTracksTest, AnExitStateBelowZeroHoldsAtThreeWhileRunningAndEndsAtZero) {
  rider.SetVehicle(&vehicle, 0);
  GetOffVehicleTrack t;
  t.Image().Set<int32_t>(offsetof(GetOffVehicleTrackImage, exitState), -1);
  t.Image().Set<uint8_t>(offsetof(GetOffVehicleTrackImage, placeOnGround), 0);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_vehicle.exitState, 3);
  EXPECT_EQ(g_vehicle.cruiseByte, 0);
  EXPECT_EQ(g_vehicle.driverRemoved, 1);
  EXPECT_EQ(g_vehicle.bikeFlags, 2) << "the rider jumped off";
  g_vehicle.exitState = 1;
  t.Update(0.1f);
  EXPECT_EQ(g_vehicle.exitState, 3);
  g_vehicle.exitState = 5;
  t.Update(0.1f);
  EXPECT_EQ(g_vehicle.exitState, 5);
  t.End();
  EXPECT_EQ(g_vehicle.exitState, 0);
  EXPECT_EQ(g_vehicle.unseated, 1);
}

TEST_F(BoardingTracksTest, ASlowCarIsStoppedAsThePedGetsOffAndAFastOneRollsOn) {
  struct Case {
    const char* name;
    float speed;
    bool stopped;
  };
  for (const Case& c : {Case{"creeping", 0.039f, true}, Case{"rolling", 0.041f, false}}) {
    SCOPED_TRACE(c.name);
    g_vehicle = FakeVehicle{};
    g_vehicle.vehicleClass = kVehicleClassCar;
    vehicle.SetStatus(1);
    vehicle.moveSpeed = CVector(c.speed, 0.0f, 0.0f);
    vehicle.turnSpeed = CVector(0.0f, 0.0f, 0.1f);
    rider.SetVehicle(&vehicle, 1);
    rider.seatIndex = 1;
    rider.seated = 1;
    rider.moveSpeed = CVector(1.0f, 1.0f, 0.0f);
    GetOffVehicleTrack t;
    t.Image().Set<uint8_t>(offsetof(GetOffVehicleTrackImage, placeOnGround), 0);
    t.Start(Context());
    EXPECT_EQ(g_vehicle.unseated, 1);
    EXPECT_EQ(vehicle.GetStatus(), c.stopped ? 4 : 1);
    EXPECT_FLOAT_EQ(vehicle.moveSpeed.x, c.stopped ? 0.0f : c.speed);
    EXPECT_FLOAT_EQ(rider.moveSpeed.x, 0.0f);
    t.End();
    EXPECT_EQ(rider.vehicle, nullptr);
    EXPECT_EQ(g_vehicle.doorPosed, 1);
  }
}

TEST_F(BoardingTracksTest, ANonPlayerGettingOffABikeLeavesTheAutopilotAlone) {
  rider.SetVehicle(&vehicle, 0);
  g_vehicle.order = 3;
  g_vehicle.tempAction = 4;
  GetOffVehicleTrack t;
  t.Image().Set<uint8_t>(offsetof(GetOffVehicleTrackImage, halveBikeSpeed), 1);
  vehicle.moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  t.Start(Context());
  EXPECT_EQ(g_vehicle.cruise, 10);
  EXPECT_EQ(g_vehicle.tempAction, 4);
  EXPECT_EQ(g_vehicle.order, 3);
  EXPECT_FLOAT_EQ(vehicle.moveSpeed.y, 0.25f);
  EXPECT_EQ(g_vehicle.bikeFlags, 0);
}

TEST_F(BoardingTracksTest, PickingABikeUpRunsUntilItStands) {
  ASSERT_TRUE(vehicle.HasMatrix() || vehicle.AllocateMatrix());
  vehicle.SetOrientation(1.2f, 0.0f, 0.0f);  // on its side
  PickUpBikeTrack t;
  t.Start(Context());
  EXPECT_EQ(g_vehicle.bikeFlags, 1);
  EXPECT_TRUE(t.Update(0.1f));
  vehicle.SetOrientation(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(t.Update(0.1f));
  t.End();
  EXPECT_EQ(g_vehicle.bikeFlags, 0);
}

TEST_F(BoardingTracksTest, HoldingAVehicleForAnActionStopsABike) {
  rider.SetVehicle(&vehicle, 0);
  vehicle.moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  VehicleFlagForActionTrack t;
  t.Image().Set<int32_t>(offsetof(VehicleFlagForActionTrackImage, which), 1);
  t.Image().Set<int32_t>(offsetof(VehicleFlagForActionTrackImage, action), 1);
  EXPECT_TRUE(t.Start(Context()));
  EXPECT_EQ(vehicle.GetStatus(), 7);
  EXPECT_EQ(g_vehicle.order, 11);
  EXPECT_FLOAT_EQ(g_vehicle.brake, 1.0f);
  EXPECT_FLOAT_EQ(vehicle.moveSpeed.y, 0.0f);
  VehicleFlagForActionTrack other;
  other.Image().Set<int32_t>(offsetof(VehicleFlagForActionTrackImage, which), 4);
  EXPECT_FALSE(other.Start(Context()));
}

TEST_F(BoardingTracksTest, AFollowingRidersAutopilotTakesTheFollowMode) {
  FollowTargetOnBikeTrack on;
  g_vehicle.order = 1;
  EXPECT_TRUE(on.Start(Context()));
  EXPECT_EQ(g_vehicle.order, 1) << "on foot: no vehicle to set";
  rider.SetVehicle(&vehicle, 0);
  FollowTargetOnBikeTrack riding;
  EXPECT_TRUE(riding.Start(Context()));
  EXPECT_EQ(g_vehicle.order, 28);
}

}  // namespace

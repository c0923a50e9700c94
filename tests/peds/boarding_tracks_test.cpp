/*
 * Drives the action tree nodes that put a ped on a vehicle, take it off, stand a fallen bike up,
 * hold a vehicle for an action, make a rider follow, and carry the player as a first-person
 * passenger. A test links the ped to a vehicle, runs Start, Update and End on the ped's first
 * context, and then checks the ped, the vehicle's body and what the fake services recorded. In the
 * first half the vehicle's controls live in the global g_vehicle, whose fields the nodes change
 * through pointers. The second half stands a player on a real collision floor and uses fakes for
 * the camera, the HUD, the AI and the model's sockets.
 */
#include "acttree/controller/boarding_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "acttree/controller/bike_chase_tracks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tests/world/entities/world_col_support.h"
#include "world/models/model_info.h"
#include "world/entities/world.h"

namespace {

// A vehicle as a plain record the fake vehicles hand out.
struct FakeVehicle {
  // The starting values differ from what the nodes write, so a reset is visible: gas 0.5 and
  // desired speed 0.4 must fall to 0, cruise 10 must fall to 0, and released must rise from 0 to
  // 1.
  int32_t vehicleClass = kVehicleClassBike;
  float gas = 0.5f, brake = 0.0f, desired = 0.4f, released = 0.0f;
  uint8_t bikeFlags = 0, exitState = 0, cruiseByte = 9, exitMarker = 0;
  int32_t order = 0, tempAction = 0;
  uint32_t tempActionEnd = 0;
  int8_t cruise = 10;
  bool driverFree = true, passengersFull = false;
  CEntity* driver = nullptr;
  CEntity* lastDriver = nullptr;
  // The door starts at -2 because 0 and 1 are real seats here and -1 already stands for a ped
  // without a seat.
  int32_t seated = 0, unseated = 0, driverRemoved = 0, doorPosed = -2;
};

// There is one record for the whole test, whichever entity a node asks about. Assigning a fresh
// FakeVehicle to it resets the values but keeps the addresses already handed out.
FakeVehicle g_vehicle;
CPhysical* g_body = nullptr;

struct FakeVehicles : VehicleService {
  bool RiddenControls(CEntity*, RiddenVehicleControls& out) override {
    out = RiddenVehicleControls{};
    out.body = g_body;
    out.vehicleClass = g_vehicle.vehicleClass;
    // Live addresses go out instead of values, so a node's writes land in g_vehicle, where the
    // tests read them.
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
  // Only the driver's seat can be free; a request for another seat is answered as taken whatever
  // driverFree says.
  bool SeatFree(const CEntity*, int32_t seat) override { return seat == 0 && g_vehicle.driverFree; }
  bool PassengerSeatsFull(const CEntity*) override { return g_vehicle.passengersFull; }
  // This seats the ped but does not set its vehicle link, so a test that finds rider.vehicle set
  // after boarding knows the link was made elsewhere.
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
  // Removal is only counted; the driver pointer stays as it was, so Driver still returns the old
  // one.
  void RemoveDriver(CEntity*, CPed*) override { ++g_vehicle.driverRemoved; }
  CEntity* Driver(const CEntity*) override { return g_vehicle.driver; }
  void PoseSeatDoor(CEntity*, int32_t seat) override { g_vehicle.doorPosed = seat; }
  // Unlike SeatPed this makes the vehicle link itself, always for seat 0, and leaves the seated
  // count alone.
  void PutOnBike(CPed* ped, CEntity* bike) override { ped->SetVehicle(bike, 0); }
};

struct Stimuli : AIService {
  // The count tells whether a stimulus was raised and the type keeps the last one seen, so a type
  // means something only when the count is above 0.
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
    // The record is global and outlives the fixture, so each test has to start by clearing what
    // the last one left in it.
    g_vehicle = FakeVehicle{};
    g_body = &vehicle;
    rider.targetVehicle = &vehicle;
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so the vehicle goes before the rider. Unlinking here
    // keeps the rider from holding a vehicle that is already gone.
    rider.SetVehicle(nullptr);
    rider.targetVehicle = nullptr;
    rider.lastVehicle.Set(nullptr);
    WorldTest::TearDown();
  }
};

TEST_F(BoardingTracksTest, GettingOnABikeSeatsTheRiderAndClearsTheBoardingMark) {
  GetOnVehicleTrack t;
  // The body is made static first so that the later check proves Start woke it.
  vehicle.SetIsStatic(true);
  t.Start(Context());
  // Bit 1 marks a bike that is being boarded: Start sets it and it is gone again after End.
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
  // Each case has a single obstacle: bit 8 with a free seat, then no bits with the driver's seat
  // taken. Either is enough to leave the rider on foot.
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
    // The first case leaves the rider seated in the car, so the link, the seat mark and the target
    // are set up again before the second.
    rider.SetVehicle(nullptr);
    rider.seated = 0;
    // Both cases name another ped as the last driver, so the rider's own last vehicle is the one
    // thing that decides whether taking the car is noticed.
    rider.lastVehicle.Set(c.wasLast ? &vehicle : nullptr);
    rider.targetVehicle = &vehicle;
    CFrameTimer::m_gameTimeMs = 1000;
    GetOnVehicleTrack t;
    t.Start(Context());
    // Collision is off between Start and End, while the ped is moving into the car.
    EXPECT_FALSE(rider.GetFlag(kEfUsesCollision));
    t.End();
    EXPECT_EQ(rider.vehicle, &vehicle);
    EXPECT_EQ(rider.seatIndex, 0);
    EXPECT_EQ(stimuli_.count, c.stimuli);
    if (c.stimuli) EXPECT_EQ(stimuli_.type, 20);
    // An AI driver's car waits 200 ms.
    EXPECT_EQ(g_vehicle.cruise, 0);
    EXPECT_EQ(g_vehicle.tempAction, 1);
    // The wait is stored as an end time: 1000 ms on the game clock plus 200 gives 1200.
    EXPECT_EQ(g_vehicle.tempActionEnd, 1200u);
    EXPECT_EQ(g_vehicle.doorPosed, 0);
  }
}

TEST_F(BoardingTracksTest, AnExitStateBelowZeroHoldsAtThreeWhileRunningAndEndsAtZero) {
  rider.SetVehicle(&vehicle, 0);
  GetOffVehicleTrack t;
  // A negative exitState asks for a floor of 3, not a fixed value. Start lifts the vehicle's 0 to
  // 3, an Update lifts 1 back to 3 but leaves 5 alone, and End sets 0.
  t.Image().Set<int32_t>(offsetof(GetOffVehicleTrackImage, exitState), -1);
  // Ground placement is switched off so that the test is about the vehicle and not about where the
  // rider lands.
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
  // The two speeds lie on either side of a limit of about 0.04: at 0.039 the car is stopped and
  // its status goes from 1 to 4, at 0.041 it keeps both speed and status.
  for (const Case& c : {Case{"creeping", 0.039f, true}, Case{"rolling", 0.041f, false}}) {
    SCOPED_TRACE(c.name);
    g_vehicle = FakeVehicle{};
    g_vehicle.vehicleClass = kVehicleClassCar;
    // The creeping case leaves the car at status 4, so 1 is restored before each case.
    vehicle.SetStatus(1);
    vehicle.moveSpeed = CVector(c.speed, 0.0f, 0.0f);
    vehicle.turnSpeed = CVector(0.0f, 0.0f, 0.1f);
    rider.SetVehicle(&vehicle, 1);
    // Nothing has called SeatPed in this test, so the seat number and the seated mark are filled
    // in by hand to make the rider a passenger.
    rider.seatIndex = 1;
    rider.seated = 1;
    rider.moveSpeed = CVector(1.0f, 1.0f, 0.0f);
    GetOffVehicleTrack t;
    t.Image().Set<uint8_t>(offsetof(GetOffVehicleTrackImage, placeOnGround), 0);
    t.Start(Context());
    // The passenger has left the seat as soon as Start returns, but the check on the vehicle link
    // comes after End.
    EXPECT_EQ(g_vehicle.unseated, 1);
    EXPECT_EQ(vehicle.GetStatus(), c.stopped ? 4 : 1);
    EXPECT_FLOAT_EQ(vehicle.moveSpeed.x, c.stopped ? 0.0f : c.speed);
    // The rider's own speed is cleared in both cases, whether or not the car rolls on.
    EXPECT_FLOAT_EQ(rider.moveSpeed.x, 0.0f);
    t.End();
    EXPECT_EQ(rider.vehicle, nullptr);
    EXPECT_EQ(g_vehicle.doorPosed, 1);
  }
}

TEST_F(BoardingTracksTest, ANonPlayerGettingOffABikeLeavesTheAutopilotAlone) {
  rider.SetVehicle(&vehicle, 0);
  // The order and the action are given values other than 0 so that a node that touched the
  // autopilot would be caught.
  g_vehicle.order = 3;
  g_vehicle.tempAction = 4;
  GetOffVehicleTrack t;
  t.Image().Set<uint8_t>(offsetof(GetOffVehicleTrackImage, halveBikeSpeed), 1);
  vehicle.moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  t.Start(Context());
  EXPECT_EQ(g_vehicle.cruise, 10);
  EXPECT_EQ(g_vehicle.tempAction, 4);
  EXPECT_EQ(g_vehicle.order, 3);
  // Only the speed is changed: halving takes 0.5 to 0.25.
  EXPECT_FLOAT_EQ(vehicle.moveSpeed.y, 0.25f);
  EXPECT_EQ(g_vehicle.bikeFlags, 0);
}

TEST_F(BoardingTracksTest, PickingABikeUpRunsUntilItStands) {
  // The tilt is read from the body's matrix, so one must exist before an orientation is set.
  ASSERT_TRUE(vehicle.HasMatrix() || vehicle.AllocateMatrix());
  vehicle.SetOrientation(1.2f, 0.0f, 0.0f);  // on its side
  PickUpBikeTrack t;
  t.Start(Context());
  EXPECT_EQ(g_vehicle.bikeFlags, 1);
  EXPECT_TRUE(t.Update(0.1f));
  // The test rights the bike itself. Update goes on returning true while the bike lies down and
  // returns false once it is upright, which is how the node ends.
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
  // Four things change together: status 7, autopilot order 11, full brake and a body at rest. The
  // speed is cleared at once, not left for the brake to wear down.
  EXPECT_FLOAT_EQ(g_vehicle.brake, 1.0f);
  EXPECT_FLOAT_EQ(vehicle.moveSpeed.y, 0.0f);
  VehicleFlagForActionTrack other;
  other.Image().Set<int32_t>(offsetof(VehicleFlagForActionTrackImage, which), 4);
  // Start can refuse: the rider still sits on the same vehicle, but a which of 4 with the default
  // action is turned down.
  EXPECT_FALSE(other.Start(Context()));
}

TEST_F(BoardingTracksTest, AFollowingRidersAutopilotTakesTheFollowMode) {
  FollowTargetOnBikeTrack on;
  g_vehicle.order = 1;
  // Being on foot is not a failure, so Start still returns true. The fake would hand out controls
  // for any entity, so the unchanged order shows that the node looked at the ped's vehicle link
  // first.
  EXPECT_TRUE(on.Start(Context()));
  EXPECT_EQ(g_vehicle.order, 1) << "on foot: no vehicle to set";
  rider.SetVehicle(&vehicle, 0);
  FollowTargetOnBikeTrack riding;
  EXPECT_TRUE(riding.Start(Context()));
  EXPECT_EQ(g_vehicle.order, 28);
}

}  // namespace

// --- The first-person passenger -------------------------------------------------------------

namespace {

struct PassengerCamera : CameraService {
  // An asked of -1 means that no camera was requested, which keeps silence apart from a request
  // for slot 0.
  int32_t mode = 0, asked = -1, resets = 0;
  bool CameraMode(int32_t* m) override {
    *m = mode;
    return true;
  }
  void SetDesiredCamera(int32_t slot, int32_t, bool) override { asked = slot; }
  void ResetActiveCamera() override { ++resets; }
};

struct PassengerHud : HudService {
  int32_t selected = 99;
  void SelectHudWeapon(int32_t weapon) override { selected = weapon; }
};

struct PassengerAI : AIService {
  int32_t cleared = 0;
  void ClearObjectives(CPed*) override { ++cleared; }
};

// The vehicle model's sockets, by name, at fixed points of the world.
struct PassengerSockets : AnimationService {
  std::vector<std::pair<HashID, CVector>> sockets;
  int32_t ModelSocketIndex(const AM_Model*, HashID key) override {
    // The index returned is the position in the list, so a case decides which sockets the model
    // has by what it pushes. A name that was not pushed gives -1, which SocketTransform then
    // refuses.
    for (size_t i = 0; i < sockets.size(); ++i)
      if (sockets[i].first == key) return static_cast<int32_t>(i);
    return -1;
  }
  bool SocketTransform(CEntity*, int32_t socket, CMatrix& out) override {
    if (socket < 0 || socket >= static_cast<int32_t>(sockets.size())) return false;
    // The matrix has no rotation and its position is already in world space; where the car stands
    // plays no part.
    out.SetIdentity();
    out.position = sockets[socket].second;
    return true;
  }
};

constexpr int32_t kCarModel = 40;
constexpr int32_t kFloorModel = 30;

class FPPassengerTracksTest : public WorldColTest {
 protected:
  PassengerCamera camera_;
  PassengerHud hud_;
  PassengerAI ai_;
  PassengerSockets sockets_;
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<AnimationService> animGuard_{&sockets_};
  ScopedProvider<PedService, PedProvider> peds_;
  CPlayerPed* player = nullptr;
  CPed* car = nullptr;
  // Only the address of this int is used, as a model pointer that is not null. It is no model, so
  // the pointers to it are cleared before the objects that hold them are torn down.
  int dummyModel = 0;
  void SetUp() override {
    WorldColTest::SetUp();
    // A floor 40 x 40 whose top is z = 1.
    BoxModel(kFloorModel, CVector(-20, -20, -1), CVector(20, 20, 1));
    Building(kFloorModel, CVector(0, 0, 0));
    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kCarModel, "fpcar", true);
    info->amModel = reinterpret_cast<AM_Model*>(&dummyModel);
    player = new CPlayerPed;
    // The nodes act for the player alone, so this ped is registered as the spawned one and given
    // the player's faction.
    PedServices().spawnedPlayer = player;
    player->facts.Faction = PedConditionFacts::kPlayerFaction;
    player->SetPositionXYZ(3, 3, 1.1f);
    // A physical with a matrix and sockets stands in for the car.
    car = new CPed(-1, kPedCreatedAmbient);
    car->SetModelIndexNoCreate(kCarModel);
    car->animModel = reinterpret_cast<AM_RenObj*>(&dummyModel);
    car->SetPositionXYZ(5, 5, 1.5f);
  }
  void TearDown() override {
    player->targetVehicle = nullptr;
    delete player;
    PedServices().spawnedPlayer = nullptr;
    DropCar();
    static_cast<CClumpModelInfo*>(CModelInfo::GetModelInfo(kCarModel))->amModel = nullptr;
    WorldColTest::TearDown();
  }
  ActionContext* Context() { return &player->actionTree.contexts[0]; }
  // This may be called twice: a test can drop the car early and TearDown then finds null. The
  // dummy model is unhooked before the delete so that the destructor does not meet it.
  void DropCar() {
    if (!car) return;
    car->animModel = nullptr;
    delete car;
    car = nullptr;
  }
};

TEST_F(FPPassengerTracksTest, GettingOnHoldsTheVehicleRegisteredWhileThePlayerRides) {
  player->targetVehicle = car;
  FPPassengerGetOnTrack t;
  EXPECT_TRUE(t.KeepAlive());
  ASSERT_TRUE(t.Start(Context()));
  // Despite its name, firstPersonMode is a pointer to the vehicle being ridden, and null means no
  // ride.
  EXPECT_EQ(player->firstPersonMode, car);
  EXPECT_FALSE(player->GetFlag(kEfUsesCollision));
  EXPECT_TRUE(t.Update(0.1f));
  // The vehicle gone, the link is cleared and the node lets go.
  player->targetVehicle = nullptr;
  // The test clears the target by hand but not the first-person link. That link becomes null
  // through the car's deletion, because it was registered with the car, and the next Update sees
  // it and ends.
  DropCar();
  EXPECT_EQ(player->firstPersonMode, nullptr);
  EXPECT_FALSE(t.Update(0.1f));
}

TEST_F(FPPassengerTracksTest, OnlyThePlayerRidesAsAPassenger) {
  CPed other(-1, kPedCreatedAmbient);
  other.targetVehicle = car;
  FPPassengerGetOnTrack t;
  // For another ped Start succeeds without doing anything, and it is the first Update that ends
  // the node.
  EXPECT_TRUE(t.Start(&other.actionTree.contexts[0]));
  EXPECT_EQ(other.firstPersonMode, nullptr);
  EXPECT_FALSE(t.Update(0.1f));
  t.End();
  EXPECT_EQ(camera_.asked, -1) << "another ped's node leaves the camera alone";
  other.targetVehicle = nullptr;
}

TEST_F(FPPassengerTracksTest, GettingOnWithNothingToRidePutsThePlayerBackOnFoot) {
  // No target is set, so there is nothing to ride. Collision off, alpha 0 and the raised flag
  // imitate a ride left half finished, which the failed Start has to undo.
  player->SetFlag(kEfUsesCollision, false);
  static_cast<CPed*>(player)->alpha = 0;
  player->facts.PedFlags[1] = 1;
  FPPassengerGetOnTrack t;
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_EQ(ai_.cleared, 1);
  EXPECT_EQ(player->firstPersonMode, nullptr);
  EXPECT_TRUE(player->GetFlag(kEfUsesCollision));
  EXPECT_EQ(static_cast<CPed*>(player)->alpha, 255);
  EXPECT_EQ(camera_.asked, 1);
  EXPECT_EQ(player->facts.PedFlags[1], 0);
}

TEST_F(FPPassengerTracksTest, TheRideEndsOverTheRearSeatWithTheFollowCameraUnlessModeThreeOrFour) {
  struct Case {
    const char* name;
    int32_t mode;
    bool getOn, rearSeat;
    CVector expected;
    bool switched;
  };
  const CVector start(3, 3, 1.1f);
  // The expected points take x and y from a socket but their height from the floor: its top is at
  // 1 and the player ends at 1.13, whatever the socket's own 2 or 2.5. The rear seat wins when
  // both sockets exist, yet without GetOnRHS the player is not moved at all, even with a rear
  // seat. Modes 3 and 4 affect the camera alone, not the placement.
  for (const Case& c : {
           Case{"rear seat", 0, true, true, CVector(-2, 4, 1.13f), true},
           Case{"right-hand door only", 0, true, false, CVector(6, -1, 1.13f), true},
           Case{"no right-hand door", 0, false, true, start, true},
           Case{"camera mode 3", 3, true, true, CVector(-2, 4, 1.13f), false},
           Case{"camera mode 4", 4, false, false, start, false},
       }) {
    SCOPED_TRACE(c.name);
    // The object is overwritten in place, so the registered service still points at it while its
    // counters start afresh.
    camera_ = PassengerCamera{};
    camera_.mode = c.mode;
    sockets_.sockets.clear();
    if (c.getOn) sockets_.sockets.push_back({ComputeNameHash("GetOnRHS"), CVector(6, -1, 2.5f)});
    if (c.rearSeat) sockets_.sockets.push_back({ComputeNameHash("RearSeat"), CVector(-2, 4, 2)});
    player->SetPositionXYZ(start.x, start.y, start.z);
    // The falling speed of -0.3 must be gone once the player is set down on the floor; it is
    // checked in the cases that move the player.
    player->moveSpeed = CVector(0.1f, 0, -0.3f);
    player->targetVehicle = car;
    FPPassengerGetOnTrack t;
    t.Start(Context());
    t.End();
    EXPECT_NEAR((player->GetPosition() - c.expected).Magnitude(), 0.0f, 1e-3f);
    if (c.getOn) EXPECT_FLOAT_EQ(player->moveSpeed.z, 0.0f);
    EXPECT_EQ(camera_.asked, c.switched ? 1 : -1);
    EXPECT_EQ(camera_.resets, c.switched ? 1 : 0);
    EXPECT_EQ(static_cast<CPed*>(player)->alpha, 255);
  }
}

TEST_F(FPPassengerTracksTest, GettingOffClearsTheRideTheWeaponAndTheHudSelection) {
  player->targetVehicle = car;
  FPPassengerGetOnTrack on;
  on.Start(Context());
  ASSERT_EQ(player->firstPersonMode, car);
  player->actionTree.weaponRequest = 7;
  player->facts.PedFlags[1] = 1;
  FPPassengerGetOffTrack off;
  EXPECT_FALSE(off.KeepAlive());
  EXPECT_TRUE(off.Start(Context()));
  // The work of getting off is done in Start, so the first Update has nothing left and returns
  // false.
  EXPECT_FALSE(off.Update(0.1f));
  EXPECT_EQ(player->firstPersonMode, nullptr);
  // The player's targetVehicle still points at the car here, so a count of 0 also shows that the
  // target is not a registered reference.
  EXPECT_EQ(car->CountSafeReferences(), 0) << "the registration goes with the link";
  EXPECT_EQ(ai_.cleared, 1);
  EXPECT_TRUE(player->GetFlag(kEfUsesCollision));
  EXPECT_EQ(camera_.asked, 1);
  EXPECT_EQ(player->facts.PedFlags[1], 0);
  EXPECT_EQ(player->actionTree.weaponRequest, -1);
  EXPECT_EQ(hud_.selected, -1);
  // Another ped's get-off changes nothing.
  CPed other(-1, kPedCreatedAmbient);
  // 99 is put back so that a second clearing would show; the same node object is now started for a
  // ped that is not the player.
  hud_.selected = 99;
  EXPECT_TRUE(off.Start(&other.actionTree.contexts[0]));
  EXPECT_EQ(hud_.selected, 99);
}

}  // namespace

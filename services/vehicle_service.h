#pragma once
// What the rest of the game asks of vehicles, their handling, traffic and generators (`vehicles/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

// What the stop signs read and write of a vehicle's road driving: its drive state, the game
// time (ms) it waits until, its driving kind (1: an ambient driver), the time its state started
// and the stop sign it last stopped at (-1 for none).
struct VehicleStopFacts {
  uint8_t driveState = 0;
  uint32_t waitUntil = 0;
  int32_t drivingKind = 0;
  uint32_t stateStart = 0;
  int32_t stopSign = -1;
};

// What the vehicle sounds read of a vehicle: its type (`GetVehicleType`), its driver, its
// driver-present flag, speeds along its facing, in the ground plane and moved in its last
// step, its top speed, pedals and steering, turn rate, wheels on the ground and their surfaces
// (a bike's two first), its in-water byte and a bike's pedalling state (0 coasting, 1 braking,
// 3 cranking).
struct VehicleSoundFacts {
  int32_t type = -1;
  bool bike = false;
  CEntity* driver = nullptr;
  bool driverPresent = false;
  bool police = false;
  bool sirenOn = false;
  float forwardSpeed = 0.0f;
  float speed2D = 0.0f;
  float movedDistance = 0.0f;
  float maxSpeed = 0.0f;
  float throttle = 0.0f;
  float brake = 0.0f;
  float steer = 0.0f;
  float yawRate = 0.0f;
  float revs = 0.0f;
  float velocity[3] = {};
  uint8_t wheelsOnGround = 0;
  uint8_t inWater = 0;
  uint8_t surfaces[4] = {};
  int32_t pedalState = 0;
};

class VehicleService {
 public:
  virtual ~VehicleService() = default;

  // The stop signs ask, of a vehicle's road driving; false for no such vehicle.
  virtual bool StopFacts(CEntity* /*vehicle*/, VehicleStopFacts& /*out*/) { return false; }
  virtual void SetStopFacts(CEntity* /*vehicle*/, const VehicleStopFacts& /*facts*/) {}

  // The action trees' melee collision track asks:
  // The vehicles of the sector cells around the bone that are visible,
  // within reach and touched by the sphere.
  virtual int32_t TouchedVehicles(const CVector& /*bone*/, const CVector& /*start*/,
                                  float /*radius*/, float /*reach*/, CEntity** /*out*/,
                                  int32_t /*max*/) {
    return 0;
  }
  virtual void TakeMeleeHit(CEntity* /*vehicle*/, float /*damage*/, CPed* /*attacker*/,
                            const CVector& /*contact*/) {}
  virtual void InflictMeleeDamage(CEntity* /*vehicle*/, CPed* /*attacker*/, const CVector& /*at*/) {
  }
  // The mounting conditions ask: a seat's entry point and seat offset in the car.
  virtual bool SeatOffsets(CEntity* /*car*/, int32_t /*seat*/, CVector* /*entry*/,
                           CVector* /*seatOffset*/) {
    return false;
  }
  // Vehicle records ask:
  // Paints the geometries of a vehicle's node list (never null).
  virtual void ApplyPaint(void* /*nodeList*/, const uint8_t* /*primary*/,
                          const uint8_t* /*secondary*/) {}
  // The vehicle's two paint colours; false for no vehicle.
  virtual bool VehicleColours(const CEntity* /*vehicle*/, uint8_t* /*primary*/,
                              uint8_t* /*secondary*/) {
    return false;
  }
  // The world's entities ask:
  // Whether a pointer is a live vehicle of the vehicle pool.
  virtual bool IsValidVehicle(const CEntity* /*entity*/) { return false; }
  // A bike's seat height, which lowers its animated root.
  virtual float SeatHeight(const CEntity* /*bike*/) { return 0.0f; }
  // The steering angle of the vehicle's front wheels (radians); false for none.
  virtual bool SteeringAngle(const CEntity* /*vehicle*/, float* /*radians*/) { return false; }
  // The door track asks: swings a car's door, bonnet or boot component to a share (0..1) of
  // its opening.
  virtual void SetComponentOpenRatio(CEntity* /*car*/, int32_t /*component*/, float /*ratio*/) {}
  // The shell asks, from start-up to shut-down and each frame:
  virtual void InitialiseHandling() {}
  virtual void CreateAreaAmbientVehiclePool() {}
  // The triggers' load asks: a trigger's "AMBIENTVEHICLEDATA" block read into a group of the
  // ambient-vehicle pool (null: none, the block left unread), and the group handed back.
  virtual IArchivable* ReadTriggerAmbientVehicles(Archive& /*archive*/) { return nullptr; }
  virtual void FreeTriggerAmbientVehicles(IArchivable* /*group*/) {}
  virtual void InitialiseAmbientVehicles() {}
  virtual void ReInitialiseAmbientVehicles() {}
  virtual void ShutdownAmbientVehicles() {}
  virtual void UpdateAmbientVehicles() {}
  // A scene load holds the police choices of ambient traffic back until `until` (game ms).
  virtual void DelayTrafficStart(uint32_t /*until*/) {}
  // A scene load outdoors asks streaming for the generators' stand-in bike.
  virtual void RequestGeneratorModel() {}
  virtual void ResetCarGenerators() {}
  virtual void UpdateCarGenerators() {}
  virtual void ResetGarages() {}
  virtual void UpdateGarages() {}
  // The save block asks: the "GarageSaveData" section (40 bytes) written whole, and read back
  // (a section that fails its checks restores nothing).
  virtual void WriteGarageSaveData(uint8_t* /*section*/) {}
  virtual void ReadGarageSaveData(const uint8_t* /*section*/) {}

  // The world's process and its sweeps ask:
  // What becomes of a vehicle fallen through the world: 1 rescued to a road node, 2 removed
  // and deleted, 0 left.
  virtual int32_t FallenVehicleAction(CEntity* /*vehicle*/) { return 0; }
  // A vehicle whose own code keeps it on the ground: gravity does not probe for it.
  virtual bool SkipsGroundProbe(const CEntity* /*vehicle*/) { return false; }
  // A vehicle that may be cleared and lacks its never-clear bit: clearing an area takes it.
  virtual bool IsClearableVehicle(CEntity* /*vehicle*/) { return false; }

  // The doors ask:
  // A vehicle with a driver stays in a doorway.
  virtual bool HasDriver(const CEntity* /*vehicle*/) { return false; }

  // The model definitions ask:
  // The handling table's id of a name; -1 when unknown.
  virtual int32_t FindHandlingId(const char* /*name*/) { return -1; }

  // The world's queries, blasts and physical collision ask:
  // 0 car, 1 bike, ...; -1 when unknown.
  virtual int32_t VehicleClass(const CEntity* /*vehicle*/) { return -1; }
  // How a ped gets into the seat (3 from the side); -1 when unknown.
  virtual int32_t SeatEntryKind(const CEntity* /*vehicle*/, int32_t /*seat*/) { return -1; }
  // The vehicle's type (6 the mower, 7 the kart); -1 when unknown.
  virtual int32_t VehicleType(const CEntity* /*vehicle*/) { return -1; }
  virtual float SmashStrength(const CEntity* /*vehicle*/) { return 0.0f; }
  virtual CEntity* Driver(const CEntity* /*vehicle*/) { return nullptr; }
  // The vehicle's own projectiles pass it (flag word 56).
  virtual bool FiresOwnProjectiles(const CEntity* /*vehicle*/) { return false; }
  virtual void InflictDamage(CEntity* /*vehicle*/, CEntity* /*source*/, int32_t /*weapon*/,
                             float /*amount*/, const CVector& /*at*/) {}
  // A projectile struck the vehicle: a fairground car is blown up in the air.
  virtual void BlowUpFairgroundCar(CEntity* /*vehicle*/) {}

  // The action-tree conditions ask, of the vehicles:
  // What the conditions read of a vehicle; false for other entities.
  virtual bool VehicleFacts(CEntity* /*vehicle*/, ConditionVehicleFacts* /*out*/) { return false; }
  // The best-placed vehicle near the ped (class -1 any).
  virtual CEntity* FindNearestVehicle(CPed* /*ped*/, float /*radius*/, int32_t /*vehicleClass*/,
                                      bool /*emptyOnly*/, bool /*wideSearch*/) {
    return nullptr;
  }
  virtual void SetClaimer(CEntity* /*vehicle*/, CPed* /*ped*/) {}
  // The animation index a bike's channel 0 plays (-1 none) and the index of a name in its
  // hierarchy (-1 absent); false without a track or hierarchy.
  virtual bool ChannelAnimation(CEntity* /*vehicle*/, HashID /*name*/, int32_t* /*playing*/,
                                int32_t* /*named*/) {
    return false;
  }
  virtual bool InBikeRace(CPed* /*ped*/) { return false; }
  // The vehicle pool, slot by slot; null for free slots.
  virtual int32_t VehicleSlotCount() { return 0; }
  virtual CEntity* VehicleInSlot(int32_t /*slot*/) { return nullptr; }

  // The scripts' commands ask:
  // The nearest vehicle of vehicle type 1 with a free seat within `radius` of the ped; null none.
  virtual CEntity* NearestVehicleWithFreeSeat(CPed* /*ped*/, float /*radius*/) { return nullptr; }
  // The view-cone search asks: the vehicle's water step has it in water; someone sits in
  // one of its seats.
  virtual bool InWater(const CEntity* /*vehicle*/) { return false; }
  virtual bool HasOccupant(const CEntity* /*vehicle*/) { return false; }
  // The vehicle a vehicle handle names (slot and generation); null for none.
  virtual CEntity* VehicleFromHandle(int32_t /*handle*/) { return nullptr; }
  // The handle of a vehicle; -1 for none.
  virtual int32_t VehicleHandle(const CEntity* /*vehicle*/) { return -1; }

  // The player commands ask:
  // The player's last vehicle; null none.
  virtual CEntity* LastVehicle(const CPed* /*player*/) { return nullptr; }
  virtual void ClearLastVehicle(CPed* /*player*/) {}
  // The driver leaves the vehicle's driver seat.
  virtual void RemoveDriver(CEntity* /*vehicle*/, CPed* /*driver*/) {}
  virtual void PutOnBike(CPed* /*ped*/, CEntity* /*bike*/) {}
  // The ped links ask, of the seats:
  // The seat exists and nobody sits in it; every passenger seat is taken (true: none free).
  virtual bool SeatFree(const CEntity* /*vehicle*/, int32_t /*seat*/) { return false; }
  // The move-to-vehicle track asks: the seat exists and is neither occupied nor reserved.
  virtual bool SeatUntaken(const CEntity* /*vehicle*/, int32_t /*seat*/) { return false; }
  virtual bool PassengerSeatsFull(const CEntity* /*vehicle*/) { return true; }
  // A bike takes the ped as its rider, a car seats it in the seat; the occupied bit is set.
  virtual void SeatPed(CEntity* /*vehicle*/, CPed* /*ped*/, int32_t /*seat*/) {}
  // The occupied bit and the ped's driver seat are cleared and the seat list lets it go.
  virtual void UnseatPed(CEntity* /*vehicle*/, CPed* /*ped*/) {}
  // The boarding tracks ask: the door of the seat posed as its occupant left it.
  virtual void PoseSeatDoor(CEntity* /*vehicle*/, int32_t /*seat*/) {}
  // The riding tracks ask:
  // The vehicle's controls (pedals, steering, speeds, the bike's rider values); false when
  // nobody knows the vehicle.
  virtual bool RiddenControls(CEntity* /*vehicle*/, RiddenVehicleControls& /*out*/) {
    return false;
  }
  // The vehicle's own steering operation, radians.
  virtual void SetSteerAngle(CEntity* /*vehicle*/, float /*radians*/) {}
  // A bike's sprint boost grows by the amount; its last two boost times move on.
  virtual void AddSprintBoost(CEntity* /*bike*/, float /*amount*/) {}
  // A bike's last two sprint boosts, game ms; false for other vehicles.
  virtual bool SprintTimes(const CEntity* /*bike*/, uint32_t* /*last*/, uint32_t* /*previous*/) {
    return false;
  }

  // The player slot and the idle track ask:
  // The vehicle the player (ped type PLAYER1) rides; false: none.
  virtual bool PlayerVehicle(PlayerVehicleState* /*out*/) { return false; }
  // A stalled car's autopilot, as the idle track restarts it; false: no vehicle.
  virtual bool StalledAutopilot(CPed* /*ped*/, IdleAutopilot& /*out*/) { return false; }
  // The racing track asks: the car follows the race line to the point (its autopilot takes a
  // point that moved more than 2 units while it already drives to one).
  virtual void RaceLineDriveTo(CEntity* /*vehicle*/, const CVector& /*point*/) {}
  // The arcade car's rocket leaves ahead of it, the ped its owner; false when none left.
  virtual bool FireArcadeRocket(CEntity* /*vehicle*/, CPed* /*owner*/) { return false; }

  // The weapons ask: a sound at the point as the player in its vehicle hears it on the curve
  // (volume 0-1024, pan -90..90); false leaves both.
  virtual bool GetVehicleSoundLevel(const CVector& /*point*/, int32_t /*curve*/,
                                    int32_t* /*volume*/, int32_t* /*pan*/) {
    return false;
  }

  // The vehicle sounds ask; false for anything but a live vehicle.
  virtual bool SoundFacts(CEntity* /*vehicle*/, VehicleSoundFacts& /*out*/) { return false; }

  // The script host asks, as it lets a script's vehicles go (VehicleFromHandle, above, too):
  // The player's vehicle stays, made ambient; the others are deleted with their model released.
  virtual bool IsPlayerVehicle(int32_t /*handle*/) { return false; }
  virtual void MakeVehicleAmbient(int32_t /*handle*/) {}
  virtual void DeleteScriptVehicle(int32_t /*handle*/) {}

  // The world scan asks, bringing a bike's pose up to date: how far its lean
  // sinks the body (0 for anything else).
  virtual float BikeLeanHeight(const CEntity* /*vehicle*/) { return 0.0f; }

  // The mission vehicle triggers ask:
  // A vehicle of the model made at the place and heading as a script makes one; its script
  // handle, -1 while its model streams in.
  virtual int32_t CreateTriggerVehicle(int32_t /*model*/, const CVector& /*at*/,
                                       float /*heading*/) {
    return -1;
  }
  // Its driver (if any) gets out into "/Global/Player", and the vehicle goes.
  virtual void DeleteTriggerVehicle(int32_t /*handle*/) {}
  // The vehicle's position; false when the handle names none.
  virtual bool ScriptVehiclePosition(int32_t /*handle*/, CVector& /*out*/) { return false; }
  virtual bool PlayerDrivesVehicle(int32_t /*handle*/) { return false; }

  // The school rules' pursuit asks: the vehicle's autopilot order (-1 for none); a police
  // vehicle sent after the target (its pursuit flag, a car's chase, its siren); and one made on
  // the road link from node a to b at the point with the driver seated (null: none made).
  virtual int32_t AutopilotOrder(const CEntity* /*vehicle*/) { return -1; }
  virtual void DispatchPursuit(CEntity* /*vehicle*/, CEntity* /*target*/) {}
  virtual CEntity* CreatePursuitVehicle(int32_t /*model*/, CPed* /*driver*/, int32_t /*a*/,
                                        int32_t /*b*/, const CVector& /*at*/, float /*fraction*/) {
    return nullptr;
  }

  // The projected shadows ask, each frame for each vehicle: the body shadow's
  // rectangle on the ground (its centre and half front and side vectors) and
  // colour; false: the vehicle casts none.
  virtual bool VehicleShadow(const CEntity* /*vehicle*/, VehicleShadowRequest& /*out*/) {
    return false;
  }
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

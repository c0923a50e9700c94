#pragma once
// The common base of cars and bikes: identity (kind, created-by, status, class and type), the
// fields every vehicle has, its virtual operations, its seats, and the shared routines.
#include <cstddef>
#include <cstdint>

#include "vehicles/handling_manager.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle_seats.h"
#include "world/entities/physical.h"

class CPed;
class CColModel;
class CVehicleModelInfo;

enum VehicleKind : int32_t { kVehicleKindCar = 0, kVehicleKindBike = 1 };

enum VehicleStatus : uint8_t {
  kStatusPlayer = 0,
  kStatusAIRoads = 2,
  kStatusAISteered = 3,
  kStatusAbandoned = 4,
  kStatusWrecked = 5,
  kStatusHeldByAction = 7,
};

enum VehicleCreatedBy : uint8_t {
  kCreatedByAmbient = 1,
  kCreatedByMission = 2,
  kCreatedByParked = 3,
  kCreatedByGarage = 4,
};

// Bits of flags 1 and 3.
constexpr uint8_t kVehFlags1Occupied = 0x02;
constexpr uint8_t kVehFlags1LightsOn = 0x08;
constexpr uint8_t kVehFlags1PhysicsDone = 0x10;
constexpr uint8_t kVehFlags1FadingOut = 0x20;
constexpr uint8_t kVehFlags1CanBeDamaged = 0x40;
constexpr uint8_t kVehFlags2Touched = 0x02;
constexpr uint8_t kVehFlags2OnEntity = 0x40;
constexpr uint8_t kVehFlags2RaceLine = 0x10;  // a racer's car follows the race line
constexpr uint8_t kVehFlags3Frozen = 0x04;
constexpr uint8_t kVehFlags3KeepAISteered = 0x08;
constexpr uint8_t kVehFlags3NoNISHiding = 0x10;
constexpr uint8_t kVehFlags3SirenAlwaysOn = 0x20;

constexpr float kVehicleFullHealth = 100000.0f;

// Flags of the collision passes: keep the turn speed's x and y, or the move speed's z, as they
// were before the first response.
constexpr uint32_t kCollisionKeepTurnXY = 0x02;
constexpr uint32_t kCollisionKeepMoveZ = 0x04;

class CVehicle : public CPhysical, public VehicleSeatList {
 public:
  uint8_t createdBy = 0;
  float gasPedal = 0.0f;
  float brakePedal = 0.0f;
  float throttleScale = 1.0f;
  float steerAngle = 0.0f;
  HandlingRecord* handling = nullptr;
  CRoadDriver autopilot;
  uint8_t primaryColour = 0;
  uint8_t secondaryColour = 0;
  uint8_t variations[2] = {255, 255};
  uint16_t randomSeed = 0;
  uint8_t flags1 = 0;
  uint8_t flags2 = 0;
  uint8_t flags3 = 0;
  float health = kVehicleFullHealth;
  uint8_t gear = 1;
  uint32_t wreckTime = 0;
  float trafficSpeeds[2] = {};
  int32_t doorLockState = 1;
  CEntity* owner = nullptr;  // safe reference
  float controlValues[2] = {0.5f, 0.0f};
  float accelerationMultiplier = 1.0f;
  uint32_t hornCounter = 0;
  uint8_t sirenOn = 0;
  uint8_t hornWait = 0;
  int32_t indices[2] = {-1, -1};
  uint8_t indexBytes[2] = {};
  uint8_t damagedByPlayer = 0;
  uint8_t firstUseCounted = 0;
  CEntity* collisionPartner = nullptr;  // safe reference
  int32_t partnerRepeats = 0;
  uint8_t contactByte = 0;
  CVector contactValues;
  uint8_t contactByte2 = 0;
  uint32_t riderAttachment = 0;
  int32_t vehicleKind = kVehicleKindCar;
  float slideAmount = 0.0f;
  uint8_t slideRequest = 0;
  uint32_t lastSlideTime = 0;
  // Immunity to damage kinds -5, -4 and -1, and only the player may damage it.
  uint8_t immuneToKind5 = 0;
  uint8_t immuneToArea = 0;
  uint8_t immuneToImpact = 0;
  uint8_t onlyPlayerDamages = 0;
  // Contacts counted in the current round of a collision pass.
  int32_t collisionCount = 0;
  // The impulse of the last impact in the vehicle's own frame (right, forward,
  // up) and a flag the impact sets for whoever reads it (the lawn mowing).
  CVector lastCollision;
  uint8_t collided = 0;
  uint8_t touchingFixed = 0;  // touched a building or a fixed object this pass
  uint8_t surface = 0;        // surface of the last wheel contact made against an entity
  uint8_t inDeepWater = 0;
  uint8_t halfSubmerged = 0;
  uint8_t inWater = 0;
  // The autopilot's ground heights under the front and the rear (kept between frames), its
  // scan of this frame, and the driver leaving once a drive-to order arrives.
  float groundHeights[2] = {};
  uint8_t scannedThisFrame = 0;
  uint8_t parkOnArrival = 0;
  // Ambient traffic deletes the vehicle as soon as the camera no longer sees it.
  uint8_t removeWhenUnseen = 0;

  CVehicle(int32_t modelIndex, uint8_t createdByKind);
  ~CVehicle() override;

  // Vehicles live in the vehicle pool; a full pool makes the creation fail (null).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) {}

  static int32_t TypeId();
  // Each vehicle's slot, position, speeds, status and seats, for the game's state hash.
  static uint64_t HashState(uint64_t h);
  // The animated instance of the vehicle in a pool slot (null outside the pool): a model with
  // an animated-model description draws through it, and the bike poses its wheels and bars on
  // it. The instances stand beside the pool, whose slots keep the vehicles' classic size.
  static AM_RenObj* AnimInstanceOfSlot(int32_t slot);
  // Only the vehicle's own type number: cars and bikes answer theirs and this one.
  bool IsA(int32_t typeId) const override;
  void SetStatus(uint8_t status) override;
  void SetupLighting() override;
  void SetModelIndex(int32_t index, bool create) override;
  void Teleport(float, float, float) override {}
  bool ApplyDamage(const EntityDamage&) override { return false; }
  bool IsDriven() const override { return false; }

  virtual void ProcessControlInputs() {}
  virtual void GetComponentPosition(int32_t /*component*/, CVector& /*out*/) const {}
  virtual bool HasComponent(int32_t /*component*/) const { return false; }
  // Turns a component frame about x, then y, then z (degrees).
  virtual void PoseComponents(int32_t /*component*/, float /*x*/, float /*y*/, float /*z*/) {}
  virtual void OpenDoor(int32_t /*doorComponent*/, int32_t /*doorIndex*/, float /*value*/) {}
  virtual int32_t Slot47() const { return 0; }
  virtual void RemoveReferencesTo(CEntity* entity) = 0;
  virtual bool BuildPoseCollision(CColModel* /*out*/) { return false; }
  virtual void BurstTyre(int32_t /*tyre*/, bool /*jolt*/) {}
  virtual bool IsPathAheadClear();
  virtual bool HasPassengers() const { return HasOccupants(); }
  virtual void PlaceAt(float x, float y, float z, float heading) = 0;
  virtual float GetHeightAboveRoad() const;
  virtual void SoundHorn() {}
  virtual void SetSteerAngle(float angle) { steerAngle = angle; }
  virtual void SetHandbrake(bool /*on*/) {}
  virtual float GetSmashStrength() const { return 250.0f; }
  virtual void AttachRider(int32_t pedSocket, int32_t vehicleSocket);
  // Takes the rider attachment off the vehicle's animated model; the handle becomes 0.
  void DetachRider();
  virtual void ApplyAIControls(float steer, float speed, float unused) = 0;
  // A bike's requested hop strength; the uphill help counts it as gas.
  virtual float HopRequest() const { return 0.0f; }
  // The seat list's last occupant left: a bike forgets its rider.
  virtual void OnLastOccupantGone() {}
  // Mixes what only this kind of vehicle holds into the game's state hash.
  using HashMixer = uint64_t (*)(uint64_t h, const void* data, size_t size);
  virtual uint64_t MixOwnState(uint64_t h, HashMixer /*mix*/) const { return h; }

  // The suspension's spring at one wheel: pushes against the line direction, or along the given
  // force direction, by how far the wheel is compressed.
  void ApplySpringForce(float level, const CVector& direction, const CVector& offset, float ratio,
                        float share, float dt, const CVector* forceDirection = nullptr);
  // The damper at one wheel: takes away part of the point's speed along the direction.
  void ApplySpringDamping(float level, const CVector& direction, const CVector& offset,
                          const CVector& velocity);

  void ResetState();
  // Onto a managed path: without physics from its second point when `begin`, else steered.
  void FollowPath(int32_t path, bool begin, bool loop);
  void SetCreatedBy(uint8_t kind);
  bool IsRemovable() const;
  bool IsPlayersLastVehicle() const;
  void StopBeingPlayersLastVehicle();
  void UpdateFade();
  // The alpha of the vehicle's render object (255 without one).
  int32_t GetModelAlpha() const;
  void UpdateAreaFreeze();
  void SetNISMode(bool on);
  CVector GetDriverIntentDirection() const;
  void CountFirstUse();
  // A blip of kind 12 on the radar for the vehicle (garages mark their stored vehicles).
  void AddRadarBlip();
  bool IsDoorLockOpenState() const;
  int32_t GetVehicleClass() const;
  int32_t GetVehicleType() const;
  // The police bike and the police car.
  bool HasSiren() const;
  // Whether the lamps are wanted: by the hour (on after 20:s, off after morningHour:s, with
  // s the random word's low six bits), by fog or by rain above the random word / 50000.
  static bool WantsLights(int32_t hour, int32_t minute, uint16_t randomWord, int32_t morningHour,
                          float fog, float rain);
  // The wish applied to the lights-on bit: a wrecked vehicle keeps it, an abandoned one only
  // switches off, and only with the camera more than 100 away (x plus y).
  void DecideLights(bool wish, const CVector* camera);
  // The key of one of this vehicle's lamps in the corona list: its pool handle and the lamp
  // number, so a lamp keeps its corona from frame to frame and a reused pool slot starts
  // afresh; 0 (no corona) for a vehicle outside the pool.
  uintptr_t LampKey(int32_t lamp) const;
  // Exhaust puffs given to the particles and lamp coronas asked for, by every vehicle so far.
  static uint64_t sExhaustPuffs;
  static uint64_t sLampCoronas;
  float GetSlideAmount() const { return slideAmount; }
  uint32_t GetLastSlideTime() const { return lastSlideTime; }
  CPed* GetDriver() const { return GetOccupant(0); }
  // Damage from any source: collisions (-1), area damage (-4), kind -5, weapons.
  void InflictDamage(CEntity* attacker, int32_t kind, float amount, float x, float y, float z,
                     const CColContact* contact, bool passToDriver);

  // The collision passes: 0 nothing hit, 1 contacts resolved, 2 still colliding after four
  // rounds (the vehicle was put back to `matrix`). The response pass lifts the vehicle by
  // `heightOffset` and hands back the height it took away; the simple pass gets that back.
  int32_t ProcessCollisionResponse(const CMatrix& matrix, float heightOffset, float* heightChange,
                                   CColContact* contact, uint32_t flags, bool listOption,
                                   CVector* point);
  int32_t ProcessSimpleCollision(CMatrix& matrix, float heightOffset, CColContact* contact,
                                 uint32_t flags, bool listOption);
  // The linear and turn factors of a response against something that does not move; `c` is
  // |forward . normal|.
  static void StaticResponseFactors(int32_t kind, int32_t type, bool supportedOrTipped, float c,
                                    bool winter, float& linear, float& turn);

 private:
  bool IsSupportedOrTipped() const;
  void RecordImpact(float impulse, const CColContact& contact);
  bool FindNearestContact(const CMatrix& before, bool allLists, bool listOption, CColContact& best);
  void RespondToContact(const CColContact& contact, CVector* point);
};

// The vehicle model information of a model index; null for other models and -1.
CVehicleModelInfo* VehicleModelOf(int32_t index);
// Out of the world and its collision lists, then deleted (null is ignored).
void RemoveAndDeleteVehicle(CVehicle* vehicle);
// The vehicle class names the model definitions use: 0 "CAR", 1 "BIKE", 2 "POLICECAR".
int32_t GetVehicleClassIndex(const char* name);
const char* GetVehicleClassName(int32_t index);
// The player's pedal: forward reads control 16, backward control 17; 0 while input is blocked.
float GetPlayerPedalInput(bool forward);
float StepScaledContactSpeed(int32_t kind, const CVector& a, const CVector& b, float c);
float DecodeFixedPoint7(int16_t value);
// The class of a handling flags word: 1-4, or 0 for any other combination of bits 16-18.
int32_t VehicleClassFromFlags(uint32_t flags);

#pragma once
// The four-wheeled vehicle: every vehicle model that is not a bike. Its four suspended wheels,
// its six opening parts, the frames of its model's components, its physics step and its tyres.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "fx/effect_proxy.h"
#include "world/collision/col_model.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage_state.h"

class RwTransformFrame;

// Every per-wheel array is in this order.
enum CarWheel : int32_t {
  kCarWheelLeftFront = 0,
  kCarWheelLeftRear = 1,
  kCarWheelRightFront = 2,
  kCarWheelRightRear = 3
};

// The frames of the model's dummy table.
enum CarComponentId : int32_t {
  kCarWheelRF = 1,
  kCarWheelRM = 2,
  kCarWheelRB = 3,
  kCarWheelLF = 4,
  kCarWheelLM = 5,
  kCarWheelLB = 6,
  kCarBumpFront = 7,
  kCarBumpRear = 8,
  kCarWingRF = 9,
  kCarWingRR = 10,
  kCarDoorRF = 11,
  kCarDoorRR = 12,
  kCarWingLF = 13,
  kCarWingLR = 14,
  kCarDoorLF = 15,
  kCarDoorLR = 16,
  kCarBonnet = 17,
  kCarBoot = 18,
  kCarWindscreen = 19,
  kCarComponentCount = 20
};

// The six opening parts, in the order of the door records.
enum CarDoor : int32_t {
  kCarDoorBonnet = 0,
  kCarDoorBoot = 1,
  kCarDoorFrontLeft = 2,
  kCarDoorFrontRight = 3,
  kCarDoorRearLeft = 4,
  kCarDoorRearRight = 5
};

enum CarTyreState : int32_t {
  kTyreGripping = 0,
  kTyreSpinning = 1,
  kTyreSkidding = 2,
  kTyreLocked = 3
};

// Handling flags the car reads.
constexpr uint32_t kHandlingBonnetSwingsBack = 0x4;
constexpr uint32_t kHandlingBootSideways = 0x8;
constexpr uint32_t kHandlingNoSideDoors = 0x10;
constexpr uint32_t kHandlingBootUp = 0x200;
constexpr uint32_t kHandlingAIIgnoresBias = 0x1000;
constexpr uint32_t kHandlingRearFirst = 0x200000;
constexpr uint32_t kHandlingHandbrakeGrip = 0x400000;
constexpr uint32_t kHandlingHalfSoftDrag = 0x4000000;

class CAutomobile : public CVehicle {
 public:
  VehicleDamageState damage;
  CarDoorState doors[6];
  RwTransformFrame* components[kCarComponentCount] = {};
  CColContact wheelContact[4];
  float compression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float previousCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float groundTimer[4] = {};
  uint8_t wheelSurfaceState[4] = {};
  uint8_t wheelSoftGround[4] = {};
  float wheelRotation[4] = {};
  float wheelHeight[4] = {};
  float wheelSpin[4] = {};
  uint8_t reservedByte = 0;
  float sirenPhase = 0.0f;
  uint8_t noSkid = 0;
  uint16_t burnout = 0;
  float suspensionTravel[4] = {};
  float suspensionLineLength[4] = {};
  float heightAboveRoad = 0.0f;
  float rearGripFactor = 1.0f;
  uint32_t acceleratorHoldOffTime = 0;
  uint32_t lastRocketTime = 0;
  float reservedFloat = 0.0f;
  CVector groundContactOffset[4];
  CEntity* groundEntity[4] = {};  // safe references
  uint8_t reservedBytes[2] = {};
  uint8_t wheelsOnGround = 0;
  uint8_t drivenWheelsOnGround = 0;
  int32_t tyreState[4] = {};
  uint32_t lastHornTime = 0;
  CVector groundNormal{0.0f, 0.0f, 1.0f};
  uint32_t wheelEffectIds[4] = {0xffff, 0xffff, 0xffff, 0xffff};
  // The wheel effects' proxies, one a wheel; the fairground car's jets use the same four.
  EffectProxySetLocation wheelEffect[4];
  uint32_t rumbleSurfaces[4][2] = {};

  // The suspension lines in model space: the top of each wheel's travel down to the bottom of its
  // tyre at full extension.
  CVector lineStart[4];
  CVector lineEnd[4];
  uint8_t hasSuspensionLines = 0;
  // The player's smoothed steering, -1..1, and the handbrake.
  float steerInput = 0.0f;
  uint8_t handbrake = 0;
  uint8_t skipPedScan = 0;
  // Whether the step's soft-ground drag applied (no suspension bump sounds then).
  uint8_t softDragApplied = 0;

  CAutomobile(int32_t modelIndex, uint8_t createdByKind);
  ~CAutomobile() override;

  static int32_t TypeId();
  bool IsA(int32_t typeId) const override;
  bool IsAutomobile() const override { return true; }
  void SetModelIndex(int32_t index, bool create) override;
  void Teleport(float x, float y, float z) override;
  bool IsDriven() const override { return IsSeatOccupied(0); }
  void SetIsStatic(bool on) override;
  float GetGravity() const override;
  bool HasComponent(int32_t component) const override;
  void RemoveReferencesTo(CEntity* entity) override;
  float GetHeightAboveRoad() const override { return heightAboveRoad; }
  void PlaceAt(float x, float y, float z, float heading) override;
  void GetComponentPosition(int32_t component, CVector& out) const override;
  void PoseComponents(int32_t component, float x, float y, float z) override;
  // Swings a door, the bonnet or the boot to a share of its open angle.
  void OpenDoor(int32_t component, int32_t door, float ratio) override;
  void SoundHorn() override;
  // Drawn in its colours; a riderless kart or mower sits out cutscenes and a wrecked fairground
  // car blinks, then leans into its turn for the draw.
  void Render() override;
  // Before each frame: the road-following car's wheel contacts and the wheels' display spin.
  void PreRender() override;
  // A road-following car runs no physics; its wheels show contacts at their frames.
  void ShowRoadWheelContacts();
  // Smoke from the exhaust while the car is in use and slower than 130 km/h (`kmh`, signed).
  void UpdateExhaust(float kmh);
  // The wheel frames the renderer draws: at their wheel's height, turned by its rotation, the
  // front ones steered, a burst one wobbling, scaled by the wheel size.
  void UpdateWheelPoses();
  // The lamps: whether they are on, then the head and rear coronas, ground pools and point
  // lights, or with the lamps off only the brake and reversing lamps.
  void UpdateLights(const CVector* camera);
  // A police car's flashing red and blue lights while its siren is on.
  void UpdateSirenLights();
  // The body's glints where the camera looks along the car with the sun beyond it.
  void AddSunGlints(const CVector* camera);
  // Dust, spray and tyre smoke under the wheels by surface and tyre state, and skid marks.
  void UpdateWheelEffects();
  // The fairground car's thruster jets.
  void UpdateJetEffects();
  // Rough ground shakes the player's pad.
  void UpdateSurfaceRumble();

  // The wheels' display spin and rotation from the ground speed under each wheel; a wheel off
  // the ground keeps both, and a car at rest with no pedal keeps its wheels still.
  void UpdateWheelSpin();
  // A go-kart's or mower's collision: eight spheres from its wheel frames; `out` takes the
  // model's bounds.
  bool BuildPoseCollision(CColModel* out) override;
  // Wheel spheres (raised 0.35) and four body spheres between them, from the wheel frames'
  // local positions and the model's wheel size.
  static void ComputePoseSpheres(const CVector& lf, const CVector& lb, const CVector& rf,
                                 const CVector& rb, float wheelSize, CColSphere out[8]);
  // An AI car held up by a vehicle or a ped, standing almost still, hoots at most every 3 s.
  void UpdateAutoHorn();
  // The horn a model sounds; null for none.
  static const char* HornSound(HashID model);
  // The wheels' compressions, their rotation and the damage.
  uint64_t MixOwnState(uint64_t h, HashMixer mix) const override;

  void FindComponentFrames();
  void ClearWheelEffects();
  // From the wheel dummies, the handling's travel and the wheel size; lowers the collision box to
  // the wheels' reach.
  void SetupSuspensionLines();
  void SetupSuspensionLinesFrom(const CVector dummies[4], float wheelSize);
  // Doors, mass, drag and the wheels' starting state from the handling record.
  void SetUpFromHandling();
  void ResetWheelState();
  int32_t GetDamageCount() const { return damage.CountDamagedComponents(); }
  bool IsWheelDriven(int32_t wheel) const;

  // The physics step.
  void ProcessControl() override;
  void ProcessWater();
  void ProcessStabiliser();
  void ApplySoftGroundDrag(bool player);
  // Bounces a car off the edge of the world.
  void KeepInsideWorld();

  // Damage from the strongest impact since the last step.
  void ProcessDamage();
  // One collision piece's component damage at a strength; false when no component gave way.
  bool ApplyPieceDamage(int32_t piece, float strength, bool& bodyHit, bool& windowSmash,
                        bool& lightSmash);
  void UpdateDoorDamageVisual(int32_t component, int32_t door);
  // A panel at state 1 shows its damaged meshes.
  void UpdatePanelDamageVisual(int32_t component, int32_t panel);
  // Dust, glass and bits of paint thrown from a struck point while the car is in view.
  void SpawnCollisionDebris(const CVector& at, float strength);
  // A struck fairground car jumps in a blast and is wrecked for a while (not again within 5 s);
  // the race puts it back in play, the player's again or steered.
  void BlowUpFairgroundCar();
  void ResumeFairgroundCar();
  // Where a lamp (0 front-left, 1 front-right, 2 rear-left, 3 rear-right) is in the world.
  CVector LightPoint(int32_t light) const;

  // Tyres, drive and brakes.
  void ProcessWheels(const CVector offsets[4], const CVector velocities[4]);
  void ApplyTyreForces(const CVector& F, const CVector& R, const CVector& V, const CVector& P,
                       float n, float drive, float brake, float grip, int32_t wheel, int32_t& state,
                       bool burst);

  // Driving controls.
  void ProcessControlInputs() override;
  // The pedals from the accelerate and brake controls at a forward speed.
  void SetPedals(float accelerate, float brake, float forwardSpeed);
  void SetSteerAngle(float target) override;
  void SetHandbrake(bool on) override { handbrake = on ? 1 : 0; }
  void ApplyAIControls(float steer, float speed, float unused) override;
  void ProcessSlide();

  // The collision pass and the per-entity test that also finds the ground under the wheels.
  void ProcessCollision(int32_t pass) override;
  int32_t ProcessEntityCollision(const CMatrix& before, CEntity* other, CColContact& contact,
                                 bool pushUpOnly) override;

  // The peds the car's move from `before` sweeps through are run over, or shoved when it is
  // slow; peds on the car ride on its roof. True when a ped was struck (the car then waits).
  bool ProcessPedCollisions(const CMatrix* before);
  void KnockDownPed(CPed* ped);
  // A vehicle in the contact blocks the car: it waits.
  bool CheckBlockedByVehicle(const CColContact* contact);
  // A ped standing on the car is carried at its roof's height; false when it is not on it.
  bool PlacePedOnRoof(CPed* ped);
  // Whether the ped stands in the car's box anywhere along the move.
  bool IsPedInSweep(const CPed* ped, const CVector& sweep) const;
  // The autopilot's wait manoeuvre for 3 s.
  void StartWaiting();
  // Back to where the collision pass began, stopped.
  void UndoMove(const CMatrix& start);

  // Off while the response pass runs: the wheel lines are tested in the settling pass only.
  static bool sWheelTests;
  // Suspension-line tests made by every car so far (the benchmark reads it).
  static uint64_t sLineTests;

 private:
  CVector AxlePoint(bool front, const CMatrix& m) const;
  bool AxleGrips(bool front) const;
  void CollideWheelLines(CEntity* other, const CColModel& model, const CMatrix& at);
};

inline bool IsFrontCarWheel(int32_t wheel) {
  return wheel == kCarWheelLeftFront || wheel == kCarWheelRightFront;
}

#pragma once
// The two-wheeled vehicle: bicycles, the scooter and the police bike. Wheel 0 is the front wheel,
// wheel 1 the rear one; seat 0 is the rider's.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_proxy.h"
#include "world/collision/col_model.h"
#include "vehicles/vehicle.h"

struct AM_PoseHierarchy;
struct AM_RenObj;
struct CSphere;
class RwTransformFrame;

// The default record of the bike's tuning values; the data may give others.
struct BikeButes {
  float SprintDecay = 0.01f;
  float CoastPowerFraction = 0.7f;
  float SmashSpeedLow = 0.0f;
  float SmashStrengthLow = 0.0f;
  float SmashSpeedHigh = 72.0f;
  float SmashStrengthHigh = 250.0f;
  float AISprintRate = 0.2f;
  float SteerRateOut = 0.2f;
  float SteerRateReturn = 0.2f;
  float LeanPerSteer = 3.0f;
  float MaxLean = 0.3f;
  float RiderlessDrag = 0.04f;
  float TopSpeedFactor = 1.15f;
  float SteerDeadZone = 0.5f;
  float PitchDeadZone = 0.5f;
  float ShoveSpeed = 0.2f;
  float YawControl = 0.08f;
  float YawDamping = 0.01f;
  float PitchControl = 0.08f;
  float PitchDamping = 0.01f;
  float SlideMinSpeed = 0.18f;
};
extern BikeButes gBikeButes;
// Takes the default record of the global attribute sets into gBikeButes once
// per build of the sets; without a record the values stay as they are.
void SyncBikeButes();

constexpr uint8_t kBikeMounting = 0x01;
constexpr uint8_t kBikeOnStand = 0x02;
constexpr uint8_t kBikePadlocked = 0x08;
constexpr uint8_t kBikeControlled = 0x10;
constexpr uint8_t kBikePhysics = 0x80;
// Render flags: the atomics' bounding spheres are refreshed before drawing.
constexpr uint8_t kBikeRenderRefreshSpheres = 0x04;

// The animated model's joints the bike poses itself.
enum BikeJoint : int32_t {
  kBikeJointHandlebars = 0,
  kBikeJointFrontWheel = 1,
  kBikeJointRearWheel = 2,
  kBikeJointFrontMud = 3
};

enum BikeGripState : int32_t {
  kGripGripping = 0,
  kGripWheelspin = 1,
  kGripSliding = 2,
  kGripLocked = 3
};

class CBike : public CVehicle {
 public:
  RwTransformFrame* components[8] = {};  // null where the model lacks one; 4, 5 the wheels
  CVector groundNormal;
  uint8_t tyreState[2] = {};  // 0 sound, 1 burst, 2 no tyre
  float compression[2] = {1.0f, 1.0f};
  float previousCompression[2] = {1.0f, 1.0f};
  float groundMemory[2] = {};
  // Per wheel, for the marks: 0 none, 1 soft ground, 2 sand, 3 snow; loose on sand or in snow.
  uint8_t wheelTrackKind[2] = {};
  uint8_t wheelLooseSurface[2] = {};
  float wheelAngle[2] = {};
  float wheelSpin[2] = {};
  float displayedSuspension[2] = {};
  CVector suspensionDirection[2];
  float suspensionTravel[2] = {};
  float suspensionLineLength[2] = {};
  CVector wheelModelPosition[2];  // model space: front, rear
  float wheelSize = 1.0f;
  float heightAboveRoad = 0.0f;
  float forwardSpeed = 0.0f;
  float driveForce = 0.0f;
  float playerTargetSpeed = 0.0f;
  // The riding tracks' latch, 1 once the rider let go of the pedals, and the target they give a
  // let-go bike.
  float pedalReleased = 1.0f;
  float idleDesiredSpeed = 0.0f;
  float handlebarAngle = 0.0f;
  float leanAngle = 0.0f;
  float leanTarget = 0.0f;
  float pitchInput = 0.0f;
  float steerInput = 0.0f;
  uint8_t bikeFlags = 0;
  uint8_t renderFlags = 0;
  CEntity* rider = nullptr;  // safe reference
  float wobblePhase = 0.0f;
  CEntity* groundEntity[2] = {};  // safe references
  CVector groundEntityOffset[2];
  uint8_t groundedWheels = 0;
  uint8_t rearGrounded = 0;
  int32_t gripState[2] = {};
  float storedSteerLock = 1.0f;
  uint32_t lastPedalTime = 0;
  uint32_t previousPedalTime = 0;
  uint8_t tyreGripReduced = 0;
  uint8_t tyreBraking = 0;
  uint8_t tyreDriving = 0;
  uint8_t tyreDrivingBackwards = 0;
  float sprintAmount = 0.0f;
  float hopRequest = 0.0f;
  uint8_t supported = 0;
  uint8_t pitchControl = 0;  // the player holds the bike's pitch in the air
  int32_t activeSpheres = 5;
  // Written by the animated model each update.
  CVector rootMotionTranslation;
  float rootMotionRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
  int32_t joints[4] = {-1, -1, -1, -1};                    // by BikeJoint; -1 when absent
  uint8_t leanMatrixValid = 0;
  CMatrix leanMatrix;  // the body's matrix tilted by the lean, for drawing
  bool riderWasGiven = false;

  CBike(int32_t modelIndex, uint8_t createdByKind);
  ~CBike() override;

  static int32_t TypeId();
  bool IsA(int32_t typeId) const override;
  bool IsBike() const override { return true; }
  bool IsDriven() const override { return IsSeatOccupied(0); }
  void SetIsStatic(bool on) override;
  void Teleport(float x, float y, float z) override;
  void RemoveReferencesTo(CEntity* entity) override;
  void PlaceAt(float x, float y, float z, float heading) override;
  float GetHeightAboveRoad() const override { return heightAboveRoad; }
  void SoundHorn() override;
  float GetSmashStrength() const override;
  void ApplyAIControls(float steer, float speed, float unused) override;
  float HopRequest() const override { return hopRequest; }
  void OnLastOccupantGone() override { rider = nullptr; }
  // Effects, marks, exhaust and the police bike's and scooter's lamps, once a frame before
  // drawing; a hidden bike does nothing.
  void PreRender() override;
  // A skidding or sliding rear wheel lays a mark (never on surface 30); on sand and snow the
  // wheel leaves its track even while it grips.
  void UpdateRearWheelMarks();
  // Smoke from the exhaust sockets while the bike is in use and slower than 130 km/h.
  void UpdateExhaust();
  // The head and tail lamps on the leaning body: coronas and pools with the lamps on, else only
  // the brake lamp.
  void UpdateLamps(const CVector* camera);
  // Nothing for a hidden bike, or a riderless one not held by an action while a cutscene
  // plays; else the colour pair, the spheres when asked, and the clump.
  void Render() override;
  // Standard and bike handling of the given id, mass, the per-wheel state; the wheel positions
  // (model space) and wheel size must be set first for the suspension lines.
  void Initialise(int32_t handlingId);
  // The vehicle's own model set-up, then the wheels' model-space positions and the wheel size
  // from the model's clump; a model without them leaves what is there.
  void SetModelIndex(int32_t index, bool create) override;
  void SetupSuspensionLines();
  // Hooks the animated model (if any) to the bike: its pre-update callback, its root-motion
  // outputs and the joints the bike poses.
  void BindAnimatedModel();
  // Leaves the animated model with nothing pointing back at this bike.
  void UnbindAnimatedModel();
  static const char* BaseAnimName(int32_t vehicleType);
  void PlayBaseAnim();
  static void AnimUpdateCallback(AM_RenObj* instance, void* user);
  // Spins the wheels by the ground speed, turns the front one with the handlebars and keeps the
  // last joint level under the bike.
  void PoseWheelsAndHandlebars(AM_PoseHierarchy& pose, float dt);
  // The body tilted by the lean about its wheels' line, sunk back onto the ground it touches.
  void UpdateLeanMatrix();
  // How far the lean sinks the body onto the ground (0 upright).
  float LeanHeight() const;
  // A shift of the player's bike buzzes the pad and clicks.
  void OnGearChange();
  // The eight pose spheres (five for the bike, three for the rider) from the two wheels.
  static void ComputePoseSpheres(const CVector& front, const CVector& rear, float wheelSize,
                                 CSphere out[8]);
  void SetRider(CPed* ped);
  void SetHopStrength(float value) { hopRequest = value; }
  uint32_t GetTimeSincePedalling(uint32_t now) const { return now - lastPedalTime; }
  // The two wheels' latest ground contact points, front then rear.
  void GetWheelContactPoints(CVector& front, CVector& rear) const {
    front = wheelContact[0].point;
    rear = wheelContact[1].point;
  }

  // Wheels and tyres.
  float GetTargetSpeed() const;
  bool IsWheelUpright(int32_t wheel) const;
  void UpdateHandlebarAngle(float dt);
  void UpdateSuspensionDisplay();
  void ResetWheelCompression();
  // One wheel's tyre: forward F, side S, contact velocity V, offset O; returns the grip state.
  int32_t ApplyTyreForces(const CVector& F, const CVector& S, const CVector& V, const CVector& O,
                          float n, float drive, float brake, float grip, float adhesion,
                          int32_t wheel, int32_t incomingGrip, int32_t kind, uint8_t tyre, float dt,
                          float random);

  // The control step and its parts.
  void ProcessControl() override;
  void ProcessControlInputs() override;
  void SetSteerAngle(float target) override;
  void SetHandbrake(bool on) override { handbrake = on ? 1 : 0; }
  void Pedal(float amount);
  void UpdateSprint(float dt, uint32_t now, bool aiGain);
  float GetSteerLock();
  void LimitSpeed();
  void ProcessHop();
  bool ProcessStatus();
  void ProcessPhysics();
  void ProcessLean(float dt);
  // Buoyancy and water drag; deep water throws the rider.
  void ProcessWater();
  // An AI rider's steering and pedals from the way its rider wants to go.
  void SteerTowardsTarget();
  // The power slide (button 6) and the kick out of it (button 7).
  void ProcessSlide();
  // The player's pitch and yaw control in the air and on one wheel.
  void ProcessPlayerBalance();
  // Damps pitch and roll, holds wheelies and stoppies at their limits and rights the bike.
  void ProcessStabiliser();
  // Puts a still, abandoned bike to rest.
  void ProcessSleep();
  void ProcessGroundEntities();
  void ApplyLeanTorque();

  void ProcessWheels(float dt);
  void ProcessSuspension(float dt, CVector offsets[2]);
  void ApplySuspensionForces(CVector offsets[2], bool winter = false);
  // A touching wheel's track kind and loose byte from its ground (snow-holding grounds in winter).
  void UpdateWheelTrack(int32_t wheel, bool winter);
  void ProcessFrontWheel(float gripBase, const CVector& offset, float brake, float drive, float dt);
  void ProcessRearWheel(float gripBase, const CVector& offset, float brake, float drive, float dt);
  float GetWheelGrip(const CColContact& contact) const;
  bool WheelTouches(int32_t wheel) const { return compression[wheel] < 1.0f; }
  float BikeValue(int32_t token) const;

  // Collisions and crashes.
  void ProcessCollision(int32_t pass) override;
  int32_t ProcessEntityCollision(const CMatrix& before, CEntity* other, CColContact& contact,
                                 bool flag) override;
  // Lifts the bike when a wheel sinks into a step or slope its suspension lines missed.
  void ProcessGroundProbe();
  void ProcessCrashTest();
  void CheckTippedOver(const CColContact& contact);
  // False when nobody was thrown (no ped, or the police bike, whose rider stays on).
  bool KnockOffRider(int32_t reason, const CColContact& contact, CPed* ped);
  void KnockOffRiderByCrash(const CColContact& contact);
  static void KnockOffRiderOfHitEntity(const CColContact& contact);
  void ProcessImpactReaction(const CVector& velocity, const CColContact& contact, bool ownPass);

  CColContact wheelContact[2];
  uint8_t handbrake = 0;
  // The ground sprays at the two wheels and the brake effect at the front one.
  EffectProxySetLocation wheelEffect[2];
  EffectProxySetLocation brakeEffect;
  // Per wheel: the surface of the previous and of the current step, for the pad rumble.
  int32_t wheelSurface[2][2] = {};
  // The two motion-blur trails behind the wheels of an airborne bike (-1 while off).
  int32_t trailKeys[2] = {-1, -1};
  uint8_t trailsOn = 0;

  // Effects and pad feedback.
  // The spray and brake effects' definitions: the sprays looked up until found, the brakes
  // every time.
  static void InitEffectIds();
  // The spray the wheels' ground asks for (the rear wheel's over the front's); `id` stays
  // where neither asks for one.
  void ChooseWheelEffect(int16_t& id) const;
  void StopWheelEffects();
  void UpdateWheelEffects();
  void UpdateBrakeEffect();
  // Makes or lets go the wheels' two trails; either change ends the pitch control.
  void SetMotionBlurTrails(bool on);
  // The rider's pad rumbles on rough ground.
  void ProcessPadVibration();
  // The world position of a socket of the bike's animated model; false (out untouched) when
  // it has no model or no such socket.
  bool GetSocketPosition(const char* name, CVector& out);
  // The class's statics back to program start (the state reset).
  static void ResetStatics();

  // Off while the response pass runs: the wheel lines are tested in the settling pass only.
  static bool sWheelTests;
  static uint32_t sLastImpactSoundTime;
  // When a bike last struck a ped: its knock and the ped's cry come once a second at most.
  static uint32_t sLastPedStrikeTime;

  // Line top heights relative to the model origin, per wheel.
  float lineTopZ[2] = {};
  float lineTopY[2] = {};
  float lineBottomZ[2] = {};

 private:
  void MoveAndCollide();
  void SoundPedStrike(CPed* struck);
  CVector WheelAnchor(int32_t wheel, const CMatrix& m) const;
  bool WheelHolds(int32_t wheel) const;
  void CollideWheelLines(CEntity* other, const CColModel& model, const CMatrix& at);
  void PlayImpactSound(const CEntity* other, const CColContact& contact);
};

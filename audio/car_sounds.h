#pragma once
// The motor vehicles near the listener: seven records, each driving a
// vehicle's engine loops from its speed and distance, its bank, the
// bulldozer's engine, a car's radio beat and a police siren. Volumes move
// toward their targets a step an update, never jumping. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

class CEntity;
struct VehicleSoundFacts;

constexpr int kCarSoundRecords = 7;
constexpr int32_t kBulldozerModel = 190;

// The engine targets of the car model: idle, cruise and the third loop (0-1,024).
struct CarEngineTargets {
  float idle = 0.0f;
  float cruise = 0.0f;
  float third = 0.0f;
};
CarEngineTargets CarEngineTargetsAt(float distance, float speed2D, bool policeCycle);
// The go-kart's engine at a speed ratio s and throttle: idle and engine volumes and pitches.
struct KartEngine {
  int32_t idleVolume = 0;
  int32_t idlePitch = 0;
  int32_t engineVolume = 0;
  int32_t enginePitch = 0;
};
KartEngine KartEngineAt(float s, float throttle, bool player, int32_t pitchOffset);
// The scooter at smoothed speed S (0-1) and turn T (-1..1): the targets of
// its idle, engine and turn loops; the player's idles louder off the throttle.
struct ScooterEngine {
  int32_t idleVolume = 0;
  int32_t idlePitch = 0;
  int32_t engineVolume = 0;
  int32_t enginePitch = 0;
  int32_t turnVolume = 0;
  int32_t turnPitch = 0;
};
ScooterEngine ScooterEngineAt(float S, float T, float throttle, bool player);
// The arcade-race car at speed ratio r (forward speed over top speed): idle
// and cruise volumes (0-1) and pitches.
struct ArcadeEngine {
  float idleVolume = 0.0f;
  float cruiseVolume = 0.0f;
  int32_t idlePitch = 0;
  int32_t cruisePitch = 0;
};
ArcadeEngine ArcadeEngineAt(float r, float throttle);
// A scooter's impact cue: the crash (a splash in water) above strength 0.5, else the hit.
const char* ScooterImpactCue(float strength, bool inWater, bool hitPed);
// A value moved toward its target by at most `step`.
int32_t StepToward(int32_t now, int32_t target, int32_t step);

class VehicleSound {
 public:
  void Setup(CEntity* vehicle, int32_t slot);
  void Update();
  void Release();
  // Drops the handles and the vehicle without stopping the sounds.
  void Drop();
  // An impact of strength 0-1 against `other` (null: a kerb under a wheel).
  void OnCollision(CEntity* other, float strength);

  CEntity* vehicle = nullptr;  // a safe reference
  SFXItemHandle idle;
  SFXItemHandle engine;
  SFXItemHandle stopStart;
  SFXItemHandle special;
  SFXItemHandle skidTurn;
  SFXItemHandle burnOut;
  SFXItemHandle third;
  SFXItemHandle oneShot;
  int32_t pitchOffset = 0;
  int32_t idleId = -1;
  int32_t cruiseId = -1;
  bool tookBikeBanks = false;
  float lastDistance = 0.0f;
  int32_t slot = -1;
  int32_t wheelSurfaces[4] = {-1, -1, -1, -1};
  uint32_t kartStart = 0;
  float lastRevs = -1.0f;
  float peakRevs = -1.0f;
  int32_t bank = -1;
  bool bankLoaded = false;
  float scooterSpeed = 0.0f;
  float scooterTurn = 0.0f;
  // The arcade car's idle pitch as last set, the side of the player's car it
  // was on (for the pass-by) and its last kerb bump, game ms.
  int32_t idlePitch = 0;
  float passSide = 0.0f;
  uint32_t lastBump = 0;
  bool braked = false;  // the scooter's brake as the last update saw it
  // The loops' volumes as last set: idle, cruise, third; the engine loop's pitch.
  int32_t volumes[3] = {};
  int32_t enginePitch = 0;
  // When the mower's munch began to fade out, game ms (0 while it plays on or is silent).
  uint32_t specialFadeStart = 0;
  CVector position;  // the sounds follow this copy, refreshed each update

 private:
  void UpdateCarEngine(const VehicleSoundFacts& f, float change);
  void UpdateDozer(const VehicleSoundFacts& f);
  void UpdateKartEngine(const VehicleSoundFacts& f);
  void UpdateMowerEngine(const VehicleSoundFacts& f);
  void UpdateScooterEngine(const VehicleSoundFacts& f);
  void UpdateArcadeEngine(const VehicleSoundFacts& f);
  void UpdateSkid(const VehicleSoundFacts& f, float ratio);
  void UpdateSkidOneShot(const VehicleSoundFacts& f);
};

class CarSoundManager {
 public:
  static CarSoundManager& Get();
  void AddVehicle(CEntity* vehicle);
  int32_t FindFreeVehicleSound();
  VehicleSound* FindVehicle(const CEntity* vehicle);
  void StopVehicle(const CEntity* vehicle);
  void StopAll();
  void Update();
  void Destroy();
  int32_t Attached() const;
  VehicleSound& Record(int32_t i) { return m_records[i]; }

 private:
  VehicleSound m_records[kCarSoundRecords];
  int32_t m_free = -1;
};

// The engine sound ids of a car: the class letter and the shared variant
// counter (1-4), police cycles "PoCycle_".
void CarEngineCueNames(bool policeCycle, char letter, int32_t variant, char* idle, char* cruise,
                       int32_t size);
int32_t NextCarVariant();
void ResetCarSoundState();
void VehicleSkidCallback(float distance, float change, CEntity* vehicle, SFXItem* item);
// A vehicle's impact heard through its sound record (the karts').
void VehicleCollisionSound(CEntity* vehicle, CEntity* other, float impulse, bool bump);
void DozerEngineCallback(float distance, float change, CEntity* vehicle, SFXItem* item);

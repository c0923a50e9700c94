#pragma once
// Ambient traffic: keeps as many townspeople's cars, bikes and police vehicles on the roads round
// the player as the area, the school period and the place ask for, hands each to the autopilot,
// and removes them again once they fall far behind. One manager, from the game's start-up to its
// shutdown; main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "vehicles/ambient_vehicle_info.h"
#include "world/models/model_number_lists.h"

class CVehicle;

// The models one traffic set may spawn, each with its live count.
class CTrafficSet : public CVehicleModelsInfo {
 public:
  // Loaded vehicle models below 12,200 of the set's vehicle class, "custombike" left out.
  bool IsWanted(int32_t modelIndex, int32_t vehicleClass) const override;
  // The least-used model from a random start whose per-model limit is above 0 and not exceeded;
  // `onlyIfNoneLive` only while none of it is live; never `excluded`. -1 none.
  int32_t ChooseModel(int32_t onlyIfNoneLive, int32_t excluded) const;
};

class CAmbientVehicles {
 public:
  static constexpr int32_t kMaxAmbient = 30;
  static constexpr int32_t kNoSet = 3;

  CAreaAmbientVehicleInfo areas[kAmbientAreaCount];
  CTrafficSet sets[kTrafficSetCount];
  CAmbientVehicleInfo current;
  CAmbientVehicleInfo* overrideNumbers = nullptr;
  int32_t ambientCount = 0;
  int32_t spawnDelay = 2;
  float cruiseSpeedOverride = 0.0f;
  uint32_t policeCarCooldownEnd = 0;
  uint32_t bikeCopCooldownEnd = 0;
  int32_t removalCursor = 0;
  // What the summary shows: vehicles made over the run.
  int32_t created = 0;

  CAmbientVehicles() = default;
  ~CAmbientVehicles();
  CAmbientVehicles(const CAmbientVehicles&) = delete;
  CAmbientVehicles& operator=(const CAmbientVehicles&) = delete;

  // The manager; null before Initialise and after Shutdown.
  static CAmbientVehicles* Get();
  static void Initialise();
  static void ReInitialise();
  static void Shutdown();

  // The vehicles' own reports of being made, destroyed and changing kind.
  static void OnVehicleModelSet(int32_t model, uint8_t createdBy);
  static void OnVehicleDestroyed(int32_t model, uint8_t createdBy);
  static void OnBecameAmbient(int32_t model);
  static void OnLeftAmbient(int32_t model);

  void Update();
  void LoadVehPop();
  bool WantsMoreVehiclesAt(const CVector& point);
  void UpdateCurrentNumbers(const CVector& point);
  // {total, CAR, BIKE, POLICECAR}.
  void SetOverrideNumbers(const int32_t (&values)[4]);
  void RevertToDefaultVehicles();
  void DelaySpawning() { spawnDelay = 10; }
  void DelayStart(uint32_t until) { policeCarCooldownEnd = bikeCopCooldownEnd = until; }
  int32_t ChooseTrafficSet(int32_t single, int32_t excluded) const;
  bool TrySpawnVehicle();
  void CheckRemoval(CVehicle* vehicle);
  void RemoveFarthestWhenPoolFull();

 private:
  void BuildSets();
  void Count(int32_t model, int32_t delta);
};

// Non-bike vehicles, not police in pursuit, that have not moved for the stall time.
uint32_t CountStalledVehicles();
// Free slots of the vehicle pool.
int32_t VehiclePoolCountFree();

// The process-wide state of traffic, generators and garages: dropped without touching entities
// (the world is reset beside it), and mixed into the game's state hash.
void ResetTrafficState();
uint64_t HashTrafficState(uint64_t h);

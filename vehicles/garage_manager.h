#pragma once
// Garages: boxes closed by an animated "BikeGar" door that keep the player's two stored vehicles.
// Walking up to a garage with a vehicle in storage opens it and brings the stored vehicles out;
// riding one back in and leaving closes it, and once shut every vehicle inside is put away (a
// stored one keeps its model). The two stored models go in the save block. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CVehicle;

enum GarageDoorState : int32_t {
  kGarageClosed = 0,
  kGarageOpen = 1,
  kGarageClosing = 2,
  kGarageOpening = 3,
};

constexpr int32_t kGarageCapacity = 8;
constexpr int32_t kGarageSpots = 2;
constexpr int32_t kGarageStoredCount = 2;
constexpr uint32_t kGarageSaveSize = 40;
// The door timer's value when the door is fully open.
constexpr float kGarageDoorOpenTime = 6.0f;

struct GarageStoredVehicle {
  int32_t model = -1;
  CEntity* vehicle = nullptr;  // safe reference
  bool InStorage() const { return model >= 0 && !vehicle; }
  bool Create(const CVector& spot, float heading);
};

class CGarageBox {
 public:
  CVector boxMin, boxMax;
  CVector spots[kGarageSpots];
  float spotHeadings[kGarageSpots] = {};
  int32_t spotCount = 0;
  int32_t state = kGarageClosed;
  uint8_t deactivated = 0;
  CEntity* door = nullptr;  // safe reference
  float doorTimer = 0.0f;

  bool IsPointInside(const CVector& p) const;
  bool IsPointInsideGrown(const CVector& p, float margin) const;
  float GetSqDistanceOutside(const CEntity* entity) const;
  bool IsEntityFullyInside(const CEntity* entity, float margin) const;
  bool IsEntityTouching(const CEntity* entity) const;
  bool IsAnyVehiclePartlyInside() const;
  void FindDoor();
  void OpenDoor();
  void CloseDoor();
  bool IsPlayerOutside() const;
  bool ShouldOpen() const;
  bool ShouldClose() const;
  bool CreateStoredVehicles();
  void RemoveVehiclesPartlyInside();
  void StoreVehiclesInside();
  void Update();
};

class CGarageManager {
 public:
  static uint8_t s_count;
  static CGarageBox s_garages[kGarageCapacity];
  static GarageStoredVehicle s_stored[kGarageStoredCount];

  // The new garage's index; -1 (nothing added, one log line) when all 8 are in use. Spots past
  // the second are not kept.
  static int32_t Add(const CVector& boxMin, const CVector& boxMax, const CVector* spots,
                     const float* headings, int32_t spotCount);
  static void ClearAll() { s_count = 0; }
  static void Reset();
  static void SetAllDeactivated(bool on);
  static void SetStoredVehicle(int32_t entry, int32_t model);
  static int32_t GetStoredModel(int32_t entry);
  static bool IsStoredVehicle(const CEntity* vehicle);
  static bool AllStoredVehiclesOut();
  static bool AnyStoredVehicleOutOfView();
  static void RemoveStoredVehiclesOutOfView();
  static void Update();
  // The 40-byte "GarageSaveData" section.
  static void WriteSaveData(uint8_t* section);
  // False (nothing restored) when the version, size, count or a reserved word is wrong.
  static bool ReadSaveData(const uint8_t* section);
  static uint64_t HashState(uint64_t h);
};

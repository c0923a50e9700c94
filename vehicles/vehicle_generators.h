#pragma once
// Car and bike generators: fixed spots where a parked car or bike of one model appears when the
// player comes near, again and again after a random delay, while the last one is out of sight or
// gone. At most 50; a quarter of them is looked at each frame. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

constexpr int32_t kVehicleGeneratorCapacity = 50;
constexpr uint16_t kGeneratorUnlimited = 65535;

struct CVehicleGenerator {
  int32_t model = -1;
  CVector position;
  float heading = 0.0f;  // degrees
  int16_t primaryColour = -1, secondaryColour = -1;
  uint8_t lockValue = 0;
  uint16_t minDelay = 0, maxDelay = 0;
  int32_t nextGenerationTime = 0;
  int32_t vehicle = -1;  // pool handle of the vehicle standing at the spot
  uint16_t remaining = kGeneratorUnlimited;
  uint8_t bikeUpright = 0;
  CEntity* lastVehicle = nullptr;  // safe reference

  int32_t GetNextGenerationTime() const;
  bool IsNearAndInView(const CVector& p) const;
  bool IsSpawnBlocked() const;
  void Generate();
  void Process();
};

class CVehicleGeneratorList {
 public:
  static CVehicleGenerator s_generators[kVehicleGeneratorCapacity];
  static int32_t s_count;
  static uint8_t s_phase;
  static uint8_t s_forcedCounter;
  static uint8_t s_bikesEnabled;
  static int32_t s_fallbackModel;

  static void Init();
  // The new generator's index; -1 (nothing created) for a full table or a model below 0.
  static int32_t Create(const CVector& at, float heading, int32_t model, int16_t primary,
                        int16_t secondary, bool locked, uint16_t minDelay, uint16_t maxDelay,
                        bool bikeUpright);
  static void SetBikesEnabled(bool on) { s_bikesEnabled = on ? 1 : 0; }
  static void Update();
  // Streams the stand-in bike in before it is needed at an area change; nothing before the
  // first generator names it.
  static void RequestFallbackModel();
  static uint64_t HashState(uint64_t h);
};

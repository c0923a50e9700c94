#pragma once
// The mission vehicle triggers: parked vehicles that start a mission when the
// player drives them. The list spawns each vehicle as the player comes near
// while its mission can start, deletes it once the player has gone far away,
// keeps its radar blip and marker, prompts next to it, and starts the mission
// as soon as the player drives it. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

struct MissionVehicleTrigger {
  int32_t mission = -1;
  int32_t area = 0;
  CVector position;
  float heading = 0.0f;
  int32_t model = -1;
  int32_t markerKind = 0;  // 0 none
  bool showBlip = true;
  uint8_t option = 1;
  int32_t sprite = 3;  // -1 no blip
  uint8_t startCondition = 1;
  char prompt[24] = {};  // empty: none
  int32_t blip = -1;
  int32_t vehicle = -1;  // script handle
};

class CMissionVehicleTriggers {
 public:
  // Appends the trigger (no vehicle yet) and makes its blip.
  static void Add(const MissionVehicleTrigger& trigger);
  // The first trigger of that area code at exactly that place: its vehicle
  // and blip go; nothing happens when none matches.
  static void Remove(int32_t area, const CVector& position);
  // Every vehicle, blip and trigger goes.
  static void Clear();
  static void Update();

  static int32_t Count();
  static const MissionVehicleTrigger* Get(int32_t index);
  static uint64_t HashState(uint64_t hash);
};

// Forgets every trigger without touching blips or vehicles (the state reset).
void ResetMissionVehicleTriggersState();

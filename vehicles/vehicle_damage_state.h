#pragma once
// A car's per-part damage: wheels, doors, lights and panels, each stepped one state at a time
// by a hit strong enough for its part; and the door swing operations the damage code uses.
#include <cstdint>

struct VehicleDamageState {
  float burstTyreGrip = 0.5f;
  uint8_t reserved = 0;
  uint8_t wheelStates[4] = {};
  uint8_t doorStates[6] = {};  // bonnet, boot, front-left, front-right, rear-left, rear-right
  uint32_t lightStates = 0;    // 2 bits a light
  uint32_t panelStates = 0;    // 4 bits a panel
  uint8_t lastByte = 1;

  void Reset();
  uint8_t GetWheelState(int32_t wheel) const;
  uint8_t GetDoorState(int32_t door) const;
  void SetDoorState(int32_t door, uint8_t state);
  uint8_t GetLightState(int32_t light) const;
  void SetLightState(int32_t light, uint8_t state);
  uint8_t GetPanelState(int32_t panel) const;
  bool ProgressWheelDamage(int32_t wheel);
  bool ProgressDoorDamage(int32_t door);
  bool ProgressPanelDamage(int32_t panel);
  // Group and index of a component damage kind; false for kinds below 0.
  static bool MapComponentKind(int32_t kind, int32_t* group, int32_t* index);
  bool ApplyComponentDamage(int32_t kind, float strength, float unused);
  int32_t CountDamagedComponents() const;
};

// The swing of one door: the closed angle is the swing angle of smaller magnitude.
struct CarDoorState {
  float angles[2] = {};
  uint8_t side = 0;  // the side the part swings toward
  uint8_t axis = 0;  // its frame's rotation axis: 0 x, 1 y, 2 z
  float angle = 0.0f;
  float previousAngle = 0.0f;
  float angularSpeed = 0.0f;
  uint8_t fullyOpen = 0;
  float reserved[3] = {};

  float GetClosedAngle() const;
  float GetOpenAngle() const;
  bool IsClosed() const { return angle == GetClosedAngle(); }
  void SetOpenRatio(float ratio);
};

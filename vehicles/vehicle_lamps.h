#pragma once
// What cars and bikes share of their lamps and exhaust: a lamp's corona values, showing or only
// moving its corona, and the exhaust smoke's velocity.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

// One lamp's corona: colour (half intensities), size, reach, texture number and how it is seen.
struct VehicleLamp {
  uint8_t red, green, blue, alpha;
  float size, far;
  int32_t texture;
  bool lineOfSight;
  float angle;
  bool nearFade, keepFading;
  float pull;
};

// Registers the lamp's corona for this frame (nothing for key 0).
void ShowVehicleLamp(uintptr_t key, const CVector& at, const VehicleLamp& lamp);
// Only moves a corona that is still fading out, so an unseen lamp fades rather than vanishes.
void MoveVehicleLamp(uintptr_t key, const CVector& at, float far, float angle);
// A colour value cut toward zero and kept to its low eight bits.
inline uint8_t CutLampColour(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }
// The vector's unit, or `otherwise` for a zero vector.
CVector UnitOr(const CVector& v, const CVector& otherwise);
// The exhaust's drift: slow (under 10 km/h, reversing too) backward along the steered heading at
// 0.03 to 0.06 a step, else the vehicle's horizontal velocity.
CVector ExhaustVelocity(const CMatrix& m, float steerAngle, float kmh, const CVector& moveSpeed);

#pragma once
// The small reads the race's files share: the game clock, flat distances,
// unit vectors, a ped's vehicle, position and facing.
#include <cmath>
#include <cstdint>

#include "app/core/frame_timer.h"
#include "app/core/vector.h"
#include "peds/ped.h"
#include "vehicles/vehicle.h"

namespace race {
constexpr int32_t kKartType = 10;
constexpr int32_t kGoKartType = 7;
constexpr float kDegToRad = 3.14159265f / 180.0f;

inline uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

inline float DistSq2D(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
inline float Dist2D(const CVector& a, const CVector& b) { return std::sqrt(DistSq2D(a, b)); }

inline CVector Unit(CVector v) {
  v.Normalise();
  return v;
}

// The vehicle the ped sits in, or null.
inline CVehicle* VehicleOf(CPed* ped) {
  return ped && ped->IsInVehicle() ? static_cast<CVehicle*>(ped->vehicle) : nullptr;
}
// The ped's vehicle's position when it sits in one, else its own.
inline CVector WhereOf(CPed* ped) {
  CVehicle* v = VehicleOf(ped);
  return v ? v->GetPosition() : ped->GetPosition();
}
inline CVector ForwardOf(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  return f;
}
}  // namespace race

#pragma once
// The camera's attribute sets, read through their layouts: the player's set
// (default field of view, stick speeds, the fight framing's hold time, the
// view planes' aspect pairs) and the shot sets of each controller. A value
// the data does not hold is the layout's default.
#include <cstdint>

#include "app/core/name_hash.h"

class LaidOutButes;

// Offsets in "PlayerButes".
constexpr uint32_t kPlayerButesOpponentHold = 28;  // int, ms
constexpr uint32_t kPlayerButesStickSpeedX = 88;
constexpr uint32_t kPlayerButesStickSpeedY = 92;
constexpr uint32_t kPlayerButesFieldOfView = 108;  // int, degrees
constexpr uint32_t kPlayerButesAspect43 = 116;     // two floats
constexpr uint32_t kPlayerButesAspect169 = 124;    // two floats
constexpr uint32_t kPlayerButesCrosshair = 252;    // name
// The vehicle camera's flight height and its three blend rates (per second).
constexpr uint32_t kPlayerButesFlightHeight = 56;
constexpr uint32_t kPlayerButesSpecialBlendRate = 60;
constexpr uint32_t kPlayerButesFlyBlendRate = 64;
constexpr uint32_t kPlayerButesRegularBlendRate = 68;

// The tree's default "PlayerButes" set, or null.
const LaidOutButes* CameraPlayerButes();
float PlayerButesF32(uint32_t offset);
int32_t PlayerButesI32(uint32_t offset);

// The set of `type` named `name` under the group `group`; null when the data
// holds none (or holds a set of another shape).
const LaidOutButes* FindCameraShot(const char* group, const char* name, const char* type);
// The same by the shot's name key; key 0 names no set.
const LaidOutButes* FindCameraShotKey(const char* group, HashID name, const char* type);
// "Weapons"/"Crosshairs"/name, a "CrosshairButes" set; null when none.
const LaidOutButes* FindCameraCrosshair(const char* name);
// The tree's default set of a type, or null.
const LaidOutButes* DefaultCameraButes(const char* type);

// A type's layout default at an offset (0 where the layout has no field).
double LayoutDefault(const char* type, uint32_t offset);
// Writes a type's layout defaults (numbers and bytes) into a record image.
void WriteLayoutDefaults(const char* type, uint8_t* bytes, uint32_t size);
// Copies a set's image into a record; false when the set is shorter.
bool CopyButesImage(const LaidOutButes& set, uint8_t* bytes, uint32_t size);

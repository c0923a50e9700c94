#pragma once
// How loud and where a sound at a point plays for the player in its vehicle,
// for the race, the vehicles and (through the vehicles service) the weapons.
#include <cstdint>

#include "app/core/vector.h"

// Volume 0-1024 by the distance curve and the default category's volume, pan
// -90..90 from the vehicle's side of the point; without a player vehicle the
// category's full volume, straight ahead.
struct VehicleSoundLevel {
  int32_t volume = 0;
  int32_t pan = 0;
};
VehicleSoundLevel GetVehicleSoundLevel(const CVector& point, int32_t curve);

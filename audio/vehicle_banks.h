#pragma once
// The choice of vehicle sound banks for the vehicles near the listener, and
// which of them the car and bike sound managers take on or let go, once a
// frame. Main thread only.
#include <cstdint>

// What one walk over the vehicle pool found.
struct VehicleBankWalk {
  bool carsNear = false;
  bool bikeNear = false;
  bool playerBike = false;
};

class VehicleBanks {
 public:
  static VehicleBankWalk Update();
};

// The types the bike sounds take: 2, 9 and 11-14.
bool IsBikeSoundType(int32_t type);

#pragma once
// The kind codes and model flags of the model records: the one definition
// that model information and streaming both read.
#include <cstdint>

// Kind codes of the model records (2 and 9 are not used).
enum ModelInfoKind : uint8_t {
  kModelInfoSimple = 1,
  kModelInfoTime = 3,
  kModelInfoWeapon = 4,
  kModelInfoAccessory = 5,
  kModelInfoClump = 6,
  kModelInfoVehicle = 7,
  kModelInfoPed = 8,
  kModelInfoPAnim = 10,
  kModelInfoCloth = 11,
};

// Model flags of simple and time models (other kinds read as 0).
constexpr uint32_t kModelFlagKeepsFade = 0x10;        // keeps its own fade level when it loads
constexpr uint32_t kModelFlagSharedInstance = 0x100;  // every entity uses the template itself
constexpr uint32_t kModelFlagPathObstacle = 0x10000;
constexpr uint32_t kModelFlagPickup = 0x400000;
constexpr uint32_t kModelFlagNeverDrawn = 0x1000000;  // "nogo_" and "walkable_" models

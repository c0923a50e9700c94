#pragma once
// The props some ped models carry from the moment they are made: pairs of a
// ped model and a prop model read from "Config/Dat/acswpn.dat", each with the
// two sockets that join them, a chance in percent and a winter-only flag.
#include <cstdint>

class Archive;
class CEntity;
class CWeapon;

struct WeaponAccessoryPedPair {
  int32_t pedModel = -1;
  int32_t propModel = -1;
  uint16_t pedName = 0;  // indices into the shared accessory name table
  uint16_t propName = 0;
  uint16_t socketOnPed = 0;
  uint16_t socketOnProp = 0;
  uint8_t probability = 0;  // percent
  uint8_t flags = 0;        // bit 0: winter only
};

class WeaponAccessoryManager {
 public:
  static constexpr int32_t kCapacity = 100;

  // Reads the file's "WeaponPedPair" blocks; a missing file, blocks past the
  // hundredth and blocks whose names find the name table full are refused
  // with one log line.
  static void LoadWeaponAccessoryFile(const char* fileName);
  static void LoadFromArchive(Archive& archive);
  static void MatchLookupToIndex();
  static void AttachAccessoriesToPed(CEntity* ped);
  // The container slot used (0-4), or -1.
  static int32_t AttachAccessory(CEntity* ped, int32_t propModel, uint16_t socketOnPed,
                                 uint16_t socketOnProp);
  // Throws the prop loose when it has a model, then destroys it.
  static void DropAccessory(CWeapon* weapon);
  static int32_t Count();
  // Props hung on peds as they were made, since the last clear.
  static int32_t Hung();
  static const WeaponAccessoryPedPair* Get(int32_t index);
  static void Clear();
};

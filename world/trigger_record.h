#pragma once
// A trigger's placement and links, apart from its outline tests and its
// pool: props and doors read these for the trigger they were made from,
// below the region code that loads and owns triggers (world/region/triggers.h).
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class Perimeter;

struct TriggerRecord {
  static constexpr uint8_t kFlagMissionSpecific = 0x01;
  static constexpr uint8_t kFlagLocked = 0x02;
  static constexpr uint8_t kFlagPedTest = 0x04;
  static constexpr uint8_t kFlagDtName = 0x08;
  static constexpr uint8_t kFlagMayCreateProp = 0x10;

  CVector position;
  CVector yawPitchRoll;
  CEntity* linkedEntity = nullptr;
  Perimeter* perimeter = nullptr;
  HashID nameKey = 0;
  int32_t owner = -2;
  float heightScale = 1.0f;
  float heading = 0.0f;  // radians
  uint8_t areaCode = 0;
  uint8_t datTag = 0;
  uint8_t iplByte = 255;
  uint8_t flags = kFlagMayCreateProp;
};

#pragma once
// Liquid volumes: triggers named in "Config/Dat/liquids.dat" with a liquid
// type each; below sea level in an exterior area everything is water.
#include <cstdint>

#include "app/core/vector.h"

class CLiquidManager {
 public:
  static constexpr int32_t kMaxLiquids = 64;
  // 0 "ANY" (stored as 1), 1 "WATER", 2 "MUD", 3 "ACID", 4 "NONE"; -1 unknown.
  static int32_t TypeFromName(const char* name);
  static void Load(const char* fileName);
  static bool GetLiquidAt(float* outHeight, int32_t* outType, const CVector& point);
  static int32_t GetCount();
};

void ResetLiquidState();

#pragma once
// Falling leaves: per area, the positions scripts registered, and 20 effect
// proxies placed every half second on those near the camera, in season 1
// only. The effect itself, the camera and the season are the effects', the
// camera's and gameplay's services.
#include <cstdint>

#include "app/core/vector.h"

class CLeafEffectAreas {
 public:
  static constexpr int32_t kMaxPositions = 300;
  static constexpr int32_t kProxyCount = 20;
  static constexpr int32_t kAreas = 64;
  static constexpr float kNearDistance = 38.0f;

  struct Proxy {
    uint8_t active = 0;
    uint8_t created = 0;
    int16_t position = -1;
  };
  struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t state = 0;  // bit 0 a proxy stands here; bits 1-7 its number
  };

  // False (logged) for a bad area or a full table; true when added or
  // already there.
  static bool AddPosition(const CVector& position, int32_t area);
  static void Reset();
  static void Clear() { Reset(); }
  static void SetArea(int32_t area);
  static void Update();
  static void Refresh();

  static int32_t GetPositionCount();
  static int32_t GetCurrentArea();
  static const Proxy& GetProxy(int32_t index);
  static const Position& GetPosition(int32_t index);
};

void ResetLeafEffectState();

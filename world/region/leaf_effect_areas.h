#pragma once
// Falling leaves: per area, the positions scripts registered, and 20 effect
// proxies placed every half second on those near the camera, in season 1
// only. The effect itself, the camera and the season are reached through
// one hook table per owner; an empty table answers "none".
#include <cstdint>

#include "app/core/vector.h"

// The effects (`fx`; not built).
struct LeafEffectFxHooks {
  // Creates the proxy's effect; false when the effect system refuses.
  bool (*createProxy)(int32_t proxy) = nullptr;
  void (*setProxyLocation)(int32_t proxy, const CVector& position) = nullptr;
  void (*killProxy)(int32_t proxy) = nullptr;
  // A proxy whose effect asks to stay where it is.
  bool (*proxyHeld)(int32_t proxy) = nullptr;
  int16_t (*leafSetting)() = nullptr;
};
void SetLeafEffectFxHooks(const LeafEffectFxHooks& hooks);
const LeafEffectFxHooks& GetLeafEffectFxHooks();

// The camera (`camera`; not filled yet). Empty: no camera, nothing near.
struct LeafEffectCameraHooks {
  bool (*cameraPosition)(CVector* out) = nullptr;
};
void SetLeafEffectCameraHooks(const LeafEffectCameraHooks& hooks);
const LeafEffectCameraHooks& GetLeafEffectCameraHooks();

// The chapter's season (`gameplay`, InstallGameplayHooks). Empty: season 0.
struct LeafEffectGameplayHooks {
  int32_t (*season)() = nullptr;
};
void SetLeafEffectGameplayHooks(const LeafEffectGameplayHooks& hooks);
const LeafEffectGameplayHooks& GetLeafEffectGameplayHooks();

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

#pragma once
// The particle effects scripts place in the world: effects registered to an
// area, which run only while that area is current (some only at night), and
// free-standing effects made and killed by handle. Handles 0..499 are the
// registered records; free-standing effects get 501 upwards, never reused in
// a run. The effects themselves are the effect system's, held through its
// service. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kScriptEffectRecords = 500;
constexpr int32_t kScriptEffectActive = 150;
constexpr int32_t kScriptEffectFree = 200;
constexpr int32_t kScriptEffectFirstFreeHandle = 501;

class CScriptEffects {
 public:
  // The record's handle, or -1 when all 500 are in use (or the area is outside 0..63).
  static int32_t RegisterInArea(const char* effectName, const CVector& at, int32_t area);
  static void UnregisterInArea(int32_t handle);
  // The new handle, or -1 when all 200 free-standing slots run.
  static int32_t Create(const char* effectName, const CVector& at);
  // Whether a running effect was moved or turned; a registered record keeps the value anyway.
  static bool SetPosition(int32_t handle, const CVector& at);
  static bool SetDirection(int32_t handle, const CVector& direction);
  static bool SetNightOnly(int32_t handle, bool nightOnly, bool daytime);
  // Free-standing effects only.
  static void Kill(int32_t handle);
  static void SlowKill(int32_t handle, float seconds, bool stopEmitting);
  static bool IsRunning(int32_t handle);
  // The area whose registered effects run (area transitions); -1 none.
  static void SetArea(int32_t area, bool daytime);
  static void Update(bool night);
  static void Reset();

  static int32_t CurrentArea() { return s_currentArea; }
  static int32_t ActiveCount() { return s_activeCount; }
  static int32_t RunningCount();

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

 private:
  struct Record {
    bool inUse;
    bool nightOnly;
    uint8_t area;
    uint16_t definition;
    CVector position;
    CVector direction;
  };
  struct Active {
    int32_t record;
    void* effect;
  };
  struct Free {
    int32_t handle;
    void* effect;
  };
  static void StartRecord(int32_t record, void*& effect);
  static void* FindEffect(int32_t handle);

  static Record s_records[kScriptEffectRecords];
  static Active s_active[kScriptEffectActive];
  static int32_t s_activeCount;
  static Free s_free[kScriptEffectFree];
  static bool s_nightState;
  static int32_t s_nextHandle;
  static int32_t s_currentArea;
};

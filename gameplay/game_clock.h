// Stands in for the game clock until it is built: keeps the time last set
// (the clock does not run yet); records its start, setting and update.
#pragma once
#include <cstdint>

class CGameClock {
 public:
  static void Start(int);
  static void SetTime(int hours, int minutes);
  static void Update();
  // The time last set (the clock does not run yet).
  static int32_t GetHours() { return s_hours; }
  static int32_t GetMinutes() { return s_minutes; }
  static int32_t s_hours;
  static int32_t s_minutes;
};

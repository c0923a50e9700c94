#pragma once
// The school day's periods: which one holds the game clock, and the count of
// days begun since the last reset, which the save block keeps.
#include <cstdint>

class CSchoolPeriodSchedule {
 public:
  // Period 0, day 0.
  static void Reset();
  static int32_t s_dayCounter;
  static int32_t s_current;
};

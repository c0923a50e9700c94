#pragma once
// The school day's periods, each with a start and an end time of day and a
// type: the schedule follows the game clock from one period to the next,
// runs the time-cycle script's functions as periods end and begin, and counts
// the days begun since the last reset (the save block keeps that count).
#include <cstdint>

// What the schedule keeps of one period's attribute set. The names point
// into the attribute tree's data, which outlives the schedule.
struct TimePeriodRecord {
  const char* name = nullptr;
  const char* startFunction = nullptr;
  const char* endFunction = nullptr;
  int32_t startHour = 0;
  int32_t startMinute = 0;
  int32_t endHour = 0;
  int32_t endMinute = 0;
  int32_t type = 0;  // 1 class, 3 curfew
};

// The week cycle's attribute set.
struct TimeCycleRecord {
  int32_t daysInCycle = 5;
  const char* script = nullptr;
};

constexpr int32_t kPeriodTypeClass = 1;
constexpr int32_t kPeriodTypeCurfew = 3;

class CSchoolPeriodSchedule {
 public:
  static constexpr int32_t kCapacity = 20;
  static void Build();
  // The attribute tree was reloaded: the callback removes itself and builds again.
  static void OnButesReload(void* data);
  static void Shutdown();
  // Period 0, day 0.
  static void Reset();
  static void Update();
  static void ChangePeriod();
  static bool IsClockInSeconds(int32_t start, int32_t end);
  static bool IsInPeriod(int32_t index, int32_t minutesBefore, int32_t minutesAfter);
  static int32_t FindPeriod(const char* name);
  static bool IsDay(int32_t day, bool withinCycle);
  // An index outside the table gives the current period's type.
  static int32_t GetPeriodType(int32_t index);
  static int32_t FindNextClassPeriod();
  static bool IsCurfew();
  static int32_t GetPeriodLength(int32_t index);
  static int32_t GetMinutesUntilEnd(int32_t index);
  static void GetStartTime(int32_t index, int32_t* hour, int32_t* minute);
  static void GetEndTime(int32_t index, int32_t* hour, int32_t* minute);
  static int32_t GetCount() { return s_count; }

  static TimePeriodRecord s_periods[kCapacity];
  static int32_t s_count;
  static int32_t s_dayCounter;
  static int32_t s_current;
};

// The script commands GetCurrentDay and SetCurrentDay.
int32_t GetCurrentDay(bool withinWeek);
void SetCurrentDay(int32_t day);

// No periods, period 0, day 0, hooks as they were.
void ResetSchoolScheduleState();

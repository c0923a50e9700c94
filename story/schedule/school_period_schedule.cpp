/*
 * Copies period records from the action tree service into a static table and moves through them by
 * the game clock. Update does nothing while the clock is inside the current period; once it
 * leaves, ChangePeriod runs the old period's end function, picks the new period and runs its start
 * function. Build must have filled the table first, since lookups reject indexes at or above
 * s_count. The current index and day counter are shared static state, and script and save code can
 * reach the day counter directly.
 */
#include "story/schedule/school_period_schedule.h"

#include <cstring>

#include "gameplay/game_clock.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/script_service.h"

namespace {

constexpr int32_t kMinutesPerDay = 1440;

int32_t StartMinutes(const TimePeriodRecord& p) { return p.startHour * 60 + p.startMinute; }
int32_t EndMinutes(const TimePeriodRecord& p) { return p.endHour * 60 + p.endMinute; }

int32_t ClockSeconds() {
  return CGameClock::GetHours() * 3600 + CGameClock::GetMinutes() * 60 + CGameClock::GetSeconds();
}

const TimePeriodRecord* Period(int32_t index) {
  if (index < 0 || index >= CSchoolPeriodSchedule::s_count) return nullptr;
  return &CSchoolPeriodSchedule::s_periods[index];
}

bool Cycle(TimeCycleRecord* out) { return svc::ActionTrees().TimeCycle(*out); }

// A period without a function is skipped; if the cycle record cannot be read, the call still goes
// out with a null script.
void CallInCycleScript(const char* function) {
  if (!function) return;
  TimeCycleRecord cycle;
  svc::Script().CallPeriodFunction(Cycle(&cycle) ? cycle.script : nullptr, function);
}

bool g_reloadRegistered = false;
}  // namespace

TimePeriodRecord CSchoolPeriodSchedule::s_periods[kCapacity] = {};
int32_t CSchoolPeriodSchedule::s_count = 0;
int32_t CSchoolPeriodSchedule::s_dayCounter = 0;
int32_t CSchoolPeriodSchedule::s_current = 0;

// May be run again: the table is refilled from zero, while the current index survives if it still
// fits. Filling stops at the first unreadable record, so table indexes always equal the service's
// group indexes.
void CSchoolPeriodSchedule::Build() {
  int32_t count = svc::ActionTrees().TimePeriodCount();
  if (count > kCapacity) {
    plat::Log("school periods: %d period groups, keeping the first %d", count, kCapacity);
    count = kCapacity;
  }
  s_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    TimePeriodRecord p;
    if (!svc::ActionTrees().TimePeriod(i, p)) {
      plat::Log("school periods: group %d has no period record; the rest are dropped", i);
      break;
    }
    s_periods[s_count++] = p;
  }
  if (s_current >= s_count) s_current = 0;
  if (!g_reloadRegistered)
    g_reloadRegistered = svc::ActionTrees().AddButesReloadCallback(OnButesReload);
}

void CSchoolPeriodSchedule::OnButesReload(void*) {
  if (g_reloadRegistered) svc::ActionTrees().RemoveButesReloadCallback(OnButesReload);
  // Clearing the flag makes Build register the callback again.
  g_reloadRegistered = false;
  Build();
}

// The day counter is kept; only Reset clears it.
void CSchoolPeriodSchedule::Shutdown() {
  if (g_reloadRegistered) svc::ActionTrees().RemoveButesReloadCallback(OnButesReload);
  g_reloadRegistered = false;
  s_count = 0;
  s_current = 0;
}

void CSchoolPeriodSchedule::Reset() {
  s_current = 0;
  s_dayCounter = 0;
}

void CSchoolPeriodSchedule::Update() {
  const TimePeriodRecord* current = Period(s_current);
  if (!current) return;
  if (IsClockInSeconds(StartMinutes(*current) * 60, EndMinutes(*current) * 60)) return;
  ChangePeriod();
  // A day begins when the first period begins.
  if (s_current == 0) ++s_dayCounter;
}

// The end function runs while s_current still names the old period, and the start function after
// it names the new one. If periods overlap, the lowest index wins; if none contains the clock,
// s_current stays put.
void CSchoolPeriodSchedule::ChangePeriod() {
  if (const TimePeriodRecord* old = Period(s_current)) CallInCycleScript(old->endFunction);
  for (int32_t i = 0; i < s_count; ++i)
    if (IsClockInSeconds(StartMinutes(s_periods[i]) * 60, EndMinutes(s_periods[i]) * 60)) {
      s_current = i;
      break;
    }
  svc::AI().RefreshPointsOfInterest();
  if (const TimePeriodRecord* now = Period(s_current)) CallInCycleScript(now->startFunction);
}

// The start is inclusive and the end exclusive, so adjoining periods never both match. An end
// before the start wraps past midnight: for 22:00 to 06:00 (79200, 21600), 23:00 is 82800 and
// matches through the first test.
bool CSchoolPeriodSchedule::IsClockInSeconds(int32_t start, int32_t end) {
  const int32_t clock = ClockSeconds();
  if (end < start) return clock >= start || clock < end;
  return start <= clock && clock < end;
}

bool CSchoolPeriodSchedule::IsInPeriod(int32_t index, int32_t minutesBefore, int32_t minutesAfter) {
  const TimePeriodRecord* p = Period(index);
  if (!p) return false;
  const int32_t s = StartMinutes(*p);
  const int32_t windowStart = s - minutesBefore;
  // Both offsets count from the period's start, and -1 means up to its end. For a 9:00 start, 10
  // before and 5 after give 8:50 to 9:05.
  const int32_t windowEnd = minutesAfter == -1 ? EndMinutes(*p) : s + minutesAfter;
  return IsClockInSeconds(windowStart * 60, windowEnd * 60);
}

int32_t CSchoolPeriodSchedule::FindPeriod(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < s_count; ++i)
    if (s_periods[i].name && std::strcmp(s_periods[i].name, name) == 0) return i;
  return -1;
}

bool CSchoolPeriodSchedule::IsDay(int32_t day, bool withinCycle) {
  if (!withinCycle) return day == s_dayCounter;
  TimeCycleRecord cycle;
  // A cycle of no days would divide by zero: every day is then its own.
  if (!Cycle(&cycle) || cycle.daysInCycle <= 0) return day == s_dayCounter;
  // With five days in the cycle, a counter of 7 matches day 2.
  return day == s_dayCounter % cycle.daysInCycle;
}

int32_t CSchoolPeriodSchedule::GetPeriodType(int32_t index) {
  if (const TimePeriodRecord* p = Period(index)) return p->type;
  const TimePeriodRecord* current = Period(s_current);
  return current ? current->type : 0;
}

// The search includes the current period, accepts curfew as well as class, and does not wrap to
// the next day.
int32_t CSchoolPeriodSchedule::FindNextClassPeriod() {
  for (int32_t i = s_current; i < s_count; ++i)
    if (s_periods[i].type == kPeriodTypeClass || s_periods[i].type == kPeriodTypeCurfew) return i;
  return -1;
}

bool CSchoolPeriodSchedule::IsCurfew() {
  const TimePeriodRecord* current = Period(s_current);
  return current && current->type == kPeriodTypeCurfew;
}

int32_t CSchoolPeriodSchedule::GetPeriodLength(int32_t index) {
  const TimePeriodRecord* p = Period(index);
  if (!p) return 0;
  const int32_t length = EndMinutes(*p) - StartMinutes(*p);
  // 22:00 to 06:00 gives 360 - 1320 = -960, plus 1440 is 480 minutes.
  return length < 0 ? length + kMinutesPerDay : length;
}

int32_t CSchoolPeriodSchedule::GetMinutesUntilEnd(int32_t index) {
  const TimePeriodRecord* p = Period(index);
  if (!p) return 0;
  const int32_t left = EndMinutes(*p) - (CGameClock::GetHours() * 60 + CGameClock::GetMinutes());
  // An end already passed today counts toward tomorrow's. Clock seconds are ignored, so 8:59:30
  // before a 9:00 end gives 1.
  return left < 0 ? left + kMinutesPerDay : left;
}

void CSchoolPeriodSchedule::GetStartTime(int32_t index, int32_t* hour, int32_t* minute) {
  const TimePeriodRecord* p = Period(index);
  *hour = p ? p->startHour : 0;
  *minute = p ? p->startMinute : 0;
}

void CSchoolPeriodSchedule::GetEndTime(int32_t index, int32_t* hour, int32_t* minute) {
  const TimePeriodRecord* p = Period(index);
  *hour = p ? p->endHour : 0;
  *minute = p ? p->endMinute : 0;
}

int32_t GetCurrentDay(bool withinWeek) {
  return withinWeek ? CSchoolPeriodSchedule::s_dayCounter % 5 : CSchoolPeriodSchedule::s_dayCounter;
}

void SetCurrentDay(int32_t day) {
  CSchoolPeriodSchedule::s_dayCounter = day >= 0 && day <= 4 ? day : 0;
}

void ResetSchoolScheduleState() {
  CSchoolPeriodSchedule::Shutdown();
  CSchoolPeriodSchedule::Reset();
  // Clearing the records also drops their pointers into the attribute tree's data.
  for (TimePeriodRecord& p : CSchoolPeriodSchedule::s_periods) p = TimePeriodRecord{};
}

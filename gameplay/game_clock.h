#pragma once
// The in-game time of day: hours, minutes and seconds of a 1,440-minute day
// and the days passed, run off the frame timer's game time at a set number of
// milliseconds per game minute. It stands still while anything that freezes
// the story is on screen, and never runs backwards.
#include <cstdint>

constexpr uint32_t kDefaultMsPerGameMinute = 2000;

class CGameClock {
 public:
  static void Initialise(uint32_t msPerMinute);
  static void Update();
  static void UpdateStopped();
  static void AdvanceMinutes(uint32_t minutes);
  // Forward to hour:minute; an earlier time of day starts the next day.
  static void SetTime(int32_t hour, int32_t minute);
  static bool IsTimeInRange(int32_t startHour, int32_t startMinute, int32_t endHour,
                            int32_t endMinute);
  static bool IsDaytime() { return s_hours >= 6 && s_hours <= 18; }
  static bool IsNighttime() { return !IsDaytime(); }
  static void ForceNight();
  static void StoreTime();
  static void RestoreTime();
  static void SetScriptPaused(bool paused) { s_scriptPaused = paused; }
  static void SetEnablingMission(int32_t index) { s_enablingMission = index; }
  // The script command: game minutes per real minute, outside and in missions.
  static void SetTickRate(float normal, float mission);
  static void SetTickRate(float normal) { SetTickRate(normal, normal); }

  static int32_t GetHours() { return s_hours; }
  static int32_t GetMinutes() { return s_minutes; }
  static int32_t GetSeconds() { return s_seconds; }
  static int32_t GetDays() { return s_days; }
  static bool IsStopped() { return s_stopped; }
  static bool HasJumped() { return s_jumped; }
  static void ClearJumped() { s_jumped = false; }
  static uint32_t GetMsPerMinute() { return s_msPerMinute; }

  static uint8_t s_hours;
  static uint8_t s_minutes;
  static uint16_t s_seconds;
  static int32_t s_days;
  static uint32_t s_lastUpdate;
  static uint32_t s_msPerMinute;
  static uint32_t s_normalMsPerMinute;
  static uint32_t s_missionMsPerMinute;
  static bool s_jumped;
  static uint8_t s_storedHours;
  static uint8_t s_storedMinutes;
  static uint16_t s_storedSeconds;
  static bool s_scriptPaused;
  static bool s_stopped;
  static int32_t s_enablingMission;
};

// Back to the values at program start: midnight of day 0, the default rates.
void ResetGameClockState();

/*
 * Advances one shared set of static clock fields from the frame timer's milliseconds. Update first
 * has UpdateStopped decide whether time is frozen, then picks the normal or mission rate and turns
 * elapsed time into game minutes. SetTime goes through AdvanceMinutes to move forward outside that
 * flow, and RestoreTime puts back what StoreTime saved; these paths refresh the night factor
 * themselves. A step of more than five minutes raises a jump flag for others to read and clear.
 */
#include "gameplay/game_clock.h"

#include "app/core/frame_timer.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/render_service.h"
#include "services/story_service.h"

namespace {
void RecomputeNightFactor() { svc::Render().RecomputeNightFactor(); }
}  // namespace

uint8_t CGameClock::s_hours = 0;
uint8_t CGameClock::s_minutes = 0;
uint16_t CGameClock::s_seconds = 0;
int32_t CGameClock::s_days = 0;
uint32_t CGameClock::s_lastUpdate = 0;
uint32_t CGameClock::s_msPerMinute = kDefaultMsPerGameMinute;
uint32_t CGameClock::s_normalMsPerMinute = kDefaultMsPerGameMinute;
uint32_t CGameClock::s_missionMsPerMinute = kDefaultMsPerGameMinute;
bool CGameClock::s_jumped = false;
uint8_t CGameClock::s_storedHours = 0;
uint8_t CGameClock::s_storedMinutes = 0;
uint16_t CGameClock::s_storedSeconds = 0;
bool CGameClock::s_scriptPaused = false;
bool CGameClock::s_stopped = false;
// Zero counts as a mission index, so -1 stands for none.
int32_t CGameClock::s_enablingMission = -1;

void CGameClock::Initialise(uint32_t msPerMinute) {
  // Days and the two rates live on across restarts.
  s_msPerMinute = msPerMinute;
  s_lastUpdate = CFrameTimer::m_gameTimeMs;
  s_hours = 12;
  s_minutes = 0;
  s_seconds = 0;
  s_stopped = false;
  s_scriptPaused = false;
  s_enablingMission = -1;
  s_jumped = false;
}

// Rebuilds s_stopped from scratch on each call, so the clock resumes once the last cause is gone.
// An enabling mission holds it until the story reports that mission passed.
void CGameClock::UpdateStopped() {
  StoryService& story = svc::Story();
  s_stopped = story.ConversationRunning() || svc::Camera().Widescreen() ||
              story.CutsceneRunning() ||
              (s_enablingMission != -1 && !story.MissionPassed(s_enablingMission)) ||
              s_scriptPaused || svc::Hud().ClockStoppingHudVisible() ||
              svc::Gameplay().ShopOpen() || (story.AnyMissionActive() && story.MissionStopsClock());
}

void CGameClock::Update() {
  UpdateStopped();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (s_stopped) {
    // Time spent stopped is never made up.
    s_lastUpdate = now;
    return;
  }
  s_msPerMinute = svc::Story().AnyMissionActive() ? s_missionMsPerMinute : s_normalMsPerMinute;
  // Both divisions below need a rate above zero.
  if (s_msPerMinute == 0) s_msPerMinute = kDefaultMsPerGameMinute;
  // Unsigned subtraction stays right when the millisecond counter wraps.
  const uint32_t elapsed = now - s_lastUpdate;
  if (elapsed > s_msPerMinute) {
    const uint32_t n = elapsed / s_msPerMinute;
    // The remainder is dropped: the next minute starts now.
    s_lastUpdate = now;
    const uint32_t minutes = s_minutes + n;
    s_jumped = n > 5;
    if (minutes >= 60) {
      s_minutes = 0;
      if (++s_hours >= 24) {
        s_hours = 0;
        ++s_days;
      }
    } else {
      s_minutes = static_cast<uint8_t>(minutes);
    }
  }
  // Scales the part minute to 60: at 2000 ms a minute, 500 ms gives 15. Exactly one minute does
  // not tick above, and the modulo turns its 60 into 0.
  s_seconds = static_cast<uint16_t>((now - s_lastUpdate) * 60u / s_msPerMinute % 60u);
}

// Carries minutes into hours and hours into days: 23:50 plus 20 sums to 70, so the minute is 10,
// hour 24 becomes 0 and a day is added.
void CGameClock::AdvanceMinutes(uint32_t n) {
  const uint32_t sum = s_minutes + n;
  if (sum >= 60) {
    s_minutes = static_cast<uint8_t>(sum % 60);
    const uint32_t hours = s_hours + sum / 60;
    if (hours >= 24) {
      s_hours = static_cast<uint8_t>(hours % 24);
      s_days += static_cast<int32_t>(hours / 24);
    } else {
      s_hours = static_cast<uint8_t>(hours);
    }
  } else {
    s_minutes = static_cast<uint8_t>(sum);
  }
  s_jumped = n > 5;
  RecomputeNightFactor();
}

// From 23:30 to 02:00 is 120 - 1410 + 1440 = 150 minutes. Asking for the time already showing
// advances by 0.
void CGameClock::SetTime(int32_t hour, int32_t minute) {
  s_lastUpdate = CFrameTimer::m_gameTimeMs;
  s_seconds = 0;
  const int32_t target = hour * 60 + minute;
  const int32_t now = s_hours * 60 + s_minutes;
  AdvanceMinutes(static_cast<uint32_t>(target < now ? target - now + 1440 : target - now));
}

// The start is included and the end is not, so equal ends match nothing. A start after the end
// runs over midnight: 20:00 to 07:00 takes in 23:00.
bool CGameClock::IsTimeInRange(int32_t startHour, int32_t startMinute, int32_t endHour,
                               int32_t endMinute) {
  const int32_t start = startHour * 60 + startMinute;
  const int32_t end = endHour * 60 + endMinute;
  const int32_t now = s_hours * 60 + s_minutes;
  if (start <= end) return start <= now && now < end;
  return now >= start || now < end;
}

// Daytime ends with hour 18, so 19:05 is always later on the same day.
void CGameClock::ForceNight() {
  if (IsDaytime()) SetTime(19, 5);
}

void CGameClock::StoreTime() {
  s_storedHours = s_hours;
  s_storedMinutes = s_minutes;
  s_storedSeconds = s_seconds;
}

// Days are not stored, so the day count stays as it is.
void CGameClock::RestoreTime() {
  s_hours = s_storedHours;
  s_minutes = s_storedMinutes;
  s_seconds = s_storedSeconds;
  RecomputeNightFactor();
}

// A rate of 30 gives 60000 / 30 = 2000 ms a minute.
void CGameClock::SetTickRate(float normal, float mission) {
  // Rates that are not positive numbers would divide by zero or wrap: refused.
  if (!(normal > 0.0f) || !(mission > 0.0f)) return;
  const double normalMs = 60000.0 / normal;
  const double missionMs = 60000.0 / mission;
  // The upper bound keeps the cast within 32 bits; returning here leaves both rates unchanged.
  if (!(normalMs >= 1.0) || normalMs > 4.0e9) return;
  s_normalMsPerMinute = static_cast<uint32_t>(normalMs);
  // Zero marks a mission rate out of bounds, which then takes the normal rate.
  const uint32_t m = missionMs >= 1.0 && missionMs <= 4.0e9 ? static_cast<uint32_t>(missionMs) : 0;
  s_missionMsPerMinute = m != 0 ? m : s_normalMsPerMinute;
  s_msPerMinute = s_normalMsPerMinute;
}

// Each static is put back by hand, so a new field needs a line here too. Initialise differs: it
// starts at noon and keeps days and rates.
void ResetGameClockState() {
  CGameClock::s_hours = 0;
  CGameClock::s_minutes = 0;
  CGameClock::s_seconds = 0;
  CGameClock::s_days = 0;
  CGameClock::s_lastUpdate = 0;
  CGameClock::s_msPerMinute = kDefaultMsPerGameMinute;
  CGameClock::s_normalMsPerMinute = kDefaultMsPerGameMinute;
  CGameClock::s_missionMsPerMinute = kDefaultMsPerGameMinute;
  CGameClock::s_jumped = false;
  CGameClock::s_storedHours = 0;
  CGameClock::s_storedMinutes = 0;
  CGameClock::s_storedSeconds = 0;
  CGameClock::s_scriptPaused = false;
  CGameClock::s_stopped = false;
  CGameClock::s_enablingMission = -1;
}

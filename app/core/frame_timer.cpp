/*
 * Turns a hardware counter into the game's clocks. Initialise takes the starting count and the
 * frequency; each Update then measures the counts since the one before and derives real time, game
 * time, play time and the time step from them. A nonzero suspend count skips Update altogether.
 * The countdowns own no clock: they store game-time stamps and compare them with m_gameTimeMs when
 * asked, so they stand still whenever game time does.
 */
#include "app/core/frame_timer.h"

#include <algorithm>

#include "app/core/pad.h"
#include "platform/clock.h"
#include "platform/crand.h"
#include "platform/log.h"

uint32_t CFrameTimer::m_gameTimeMs = 0;
uint32_t CFrameTimer::m_previousGameTimeMs = 0;
float CFrameTimer::m_gameTimeMsFloat = 0.0f;
float CFrameTimer::m_timeStep = 1.0f;
float CFrameTimer::m_timeStepUnclamped = 1.0f;
float CFrameTimer::m_timeScale = 1.0f;
uint8_t CFrameTimer::m_inactiveWindowPause = 0;
uint8_t CFrameTimer::m_readFailurePause = 0;
uint8_t CFrameTimer::m_userPause = 0;
int CFrameTimer::m_suspendCount = 0;
uint8_t CFrameTimer::m_counterFrozen = 0;
uint8_t CFrameTimer::m_clampEnabled = 1;
int64_t CFrameTimer::m_startCounter = 0;
int64_t CFrameTimer::m_previousCounter = 0;
int64_t CFrameTimer::m_currentCounter = 0;
int64_t CFrameTimer::m_frequency = 0;
int64_t CFrameTimer::m_deltaCounts = 0;
int32_t CFrameTimer::m_realTimeMs = 0;
uint32_t CFrameTimer::m_frameCounter = 0;
int32_t CFrameTimer::m_playHours = 0;
int32_t CFrameTimer::m_playMinutes = 0;
int32_t CFrameTimer::m_playSeconds = 0;
int32_t CFrameTimer::m_playMilliseconds = 0;

CPausableCountdown g_MissionTimer;

namespace {
// Counts per millisecond as the timer forms it: from the frequency's low 32
// bits, integer division.
uint32_t CountsPerMs() { return static_cast<uint32_t>(CFrameTimer::m_frequency) / 1000u; }
}  // namespace

void CFrameTimer::Initialise() {
  m_gameTimeMsFloat = 0.0f;
  m_timeScale = 1.0f;
  m_timeStep = 1.0f;
  m_inactiveWindowPause = m_readFailurePause = m_userPause = 0;
  m_previousGameTimeMs = 0;
  m_suspendCount = 0;
  m_clampEnabled = 1;
  m_gameTimeMs = 0;
  int64_t now = 0;
  if (plat::ReadCounter(&now)) {
    m_startCounter = now;
    m_previousCounter = now;
  }
  int64_t freq = 0;
  if (plat::ReadCounterFrequency(&freq)) m_frequency = freq;
  m_deltaCounts = 0;
  m_currentCounter = 0;
  m_frameCounter = 0;
}

bool CFrameTimer::IsAnyPauseSet() {
  return m_inactiveWindowPause || m_readFailurePause || m_userPause;
}

void CFrameTimer::Update(bool forced) {
  // Leaving before the counter is read keeps m_previousCounter where it was, so the first Update
  // after the last Resume measures the whole suspended span.
  if (m_suspendCount != 0) return;
  m_previousGameTimeMs = m_gameTimeMs;
  if (!m_counterFrozen) {
    int64_t now = 0;
    if (plat::ReadCounter(&now)) m_currentCounter = now;
  }
  m_deltaCounts = m_currentCounter - m_previousCounter;
  m_previousCounter = m_currentCounter;
  if (m_deltaCounts < 0) {
    // A counter that failed before its first read (or went backwards) must not
    // run the clocks backwards.
    plat::Log("timer: counter went backwards by %lld counts; frame treated as 0 ms",
              static_cast<long long>(-m_deltaCounts));
    m_deltaCounts = 0;
  }
  const uint32_t perMs = CountsPerMs();
  if (perMs == 0) {
    static bool logged = false;
    if (!logged) plat::Log("timer: counter frequency unknown; time does not advance");
    logged = true;
    m_deltaCounts = 0;
  } else {
    // Wraps like the 32-bit counter it is, without signed overflow.
    m_realTimeMs =
        static_cast<int32_t>(static_cast<uint32_t>(m_realTimeMs) +
                             static_cast<uint32_t>(m_deltaCounts / static_cast<int64_t>(perMs)));
  }
  // Real time has already taken the delta, so it runs on through a pause. A forced update keeps
  // the delta and lets game time advance in spite of the flags.
  if (IsAnyPauseSet() && !forced) {
    m_deltaCounts = 0;
    StopAllPadVibration();
  }
  float dt = 0.0f;
  if (perMs != 0) {
    const float f = static_cast<float>(perMs);
    dt = static_cast<float>(m_deltaCounts) * m_timeScale / f;
  }
  // At 10,000,000 counts a second perMs is 10000, so 160000 counts at scale 1 give dt = 16 ms and
  // a step of 16 / 20 = 0.8. The integer clock drops the fraction of a millisecond, which the
  // float clock keeps.
  m_gameTimeMs += static_cast<uint32_t>(dt);
  m_gameTimeMsFloat += dt;
  m_timeStep = dt / (kTimeStepUnitSeconds * 1000.0f);

  // Carries upwards unit by unit: 990 ms plus a 16 ms frame is 1006, so one second moves up and 6
  // ms stay. dt is not clamped here.
  const int32_t ms = static_cast<int32_t>(static_cast<float>(m_playMilliseconds) + dt);
  m_playSeconds += ms / 1000;
  m_playMilliseconds = ms % 1000;
  m_playMinutes += m_playSeconds / 60;
  m_playSeconds %= 60;
  m_playHours += m_playMinutes / 60;
  m_playMinutes %= 60;

  // A 5 ms frame gives 0.25 and is raised to 0.5. Paused frames must keep a step of 0 and slow
  // motion its small steps, hence the other two conditions.
  if (m_timeStep < kMinTimeStep && !IsAnyPauseSet() && m_timeScale >= 1.0f)
    m_timeStep = kMinTimeStep;
  m_timeStepUnclamped = m_timeStep;
  if (m_clampEnabled) {
    m_timeStep = std::min(m_timeStep, kMaxTimeStep);
    // With 1000 ms before and a 100 ms frame, the step falls from 5 to 3 and game time from 1100
    // to 1060. The sum is formed in double because in 32 bits it could wrap near the top of the
    // range.
    const double cap = static_cast<double>(m_previousGameTimeMs) + kMaxGameTimeAdvanceMs;
    if (static_cast<double>(m_gameTimeMs) > cap) m_gameTimeMs = static_cast<uint32_t>(cap);
  }
  ++m_frameCounter;
}

// Measured afresh from m_startCounter on each call, so pauses, time scale and suspension do not
// touch it. Yields 1 when the counter or the frequency cannot be had.
uint32_t CFrameTimer::GetRealTimeMs() {
  int64_t now = 0;
  if (!plat::ReadCounter(&now)) return 1;
  const double perMs = static_cast<double>(m_frequency) / 1000.0;
  if (perMs <= 0.0) return 1;
  const double ms = static_cast<double>(now - m_startCounter) / perMs;
  if (ms <= 0.0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

int64_t CFrameTimer::GetPerformanceFrequency() { return m_frequency; }

void CFrameTimer::SyncPreviousTime() { m_previousGameTimeMs = m_gameTimeMs; }

void CFrameTimer::Pause() { m_userPause = 1; }
void CFrameTimer::Unpause() { m_userPause = 0; }

void CFrameTimer::Suspend() {
  if (m_suspendCount++ == 0) m_counterFrozen = 1;
}

void CFrameTimer::Resume() {
  if (m_suspendCount <= 0) {
    plat::Log("timer: Resume without Suspend ignored");
    return;
  }
  if (m_suspendCount-- == 1) m_counterFrozen = 0;
}

// Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
int CFrameTimer::GetFrameDeltaMs() { return static_cast<int>(m_gameTimeMs - m_previousGameTimeMs); }

float CFrameTimer::GetFrameDeltaSeconds() {
  return static_cast<float>(GetFrameDeltaMs()) / 1000.0f;
}

int GetTimeStepInMs() {
  return static_cast<int>(kTimeStepUnitSeconds * CFrameTimer::m_timeStep * 1000.0f);
}

// --- CCountdownTimer --------------------------------------------------------

int CCountdownTimer::Init() {
  Reset();
  return 0;
}

CCountdownTimer& CCountdownTimer::Reset() {
  running = 0;
  start = 0;
  duration = 0;
  return *this;
}

void CCountdownTimer::Start(uint32_t durationMs) {
  running = 1;
  start = CFrameTimer::m_gameTimeMs;
  duration = durationMs;
}

// running stays set after expiry, so an expired timer still counts as busy until Reset clears it.
uint32_t CCountdownTimer::StartIfIdle(uint32_t durationMs) {
  if (running) return 0;
  Start(durationMs);
  return start;
}

namespace {
uint32_t ToDurationMs(double ms) {
  if (!(ms > 0.0)) return 0;  // negative or NaN durations end at once
  if (ms >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(ms);
}
}  // namespace

void CCountdownTimer::StartSeconds(float seconds) {
  running = 1;
  start = CFrameTimer::m_gameTimeMs;
  duration = ToDurationMs(seconds * 1000.0f);
}

void CCountdownTimer::StartRandomSeconds(float minSeconds, float maxSeconds) {
  const double r = plat::CRand() / 32767.0;
  running = 1;
  start = CFrameTimer::m_gameTimeMs;
  duration = ToDurationMs((minSeconds + r * (maxSeconds - minSeconds)) * 1000.0);
}

bool CCountdownTimer::IsRunning() const {
  return running && CFrameTimer::m_gameTimeMs < start + duration;
}

bool CCountdownTimer::HasExpired() const {
  return running && CFrameTimer::m_gameTimeMs >= start + duration;
}

// --- CPausableCountdown -----------------------------------------------------

namespace {
// In double, so whole seconds read back whole (7000 ms is 7.0, not 7.0000005).
float MsToSeconds(uint32_t ms) { return static_cast<float>(static_cast<double>(ms) * 0.001); }
}  // namespace

void CPausableCountdown::SetDuration(int seconds) {
  duration = static_cast<uint32_t>(seconds) * 1000u;
  start = CFrameTimer::m_gameTimeMs;
}

// elapsed is taken only when a counting timer stops, since a paused one saved it already. Starting
// leaves start alone, so time counts from the last SetDuration or unpause.
void CPausableCountdown::SetRunning(bool run) {
  if (!run && running && !paused) elapsed = CFrameTimer::m_gameTimeMs - start;
  paused = 0;
  running = run ? 1 : 0;
}

// Unpausing moves start forward by the length of the pause. Started at 1000 and paused at 11000,
// elapsed is 10000; resumed at 31000, start becomes 21000 and the count goes on from 10 seconds.
void CPausableCountdown::SetPaused(bool pause) {
  if ((pause ? 1 : 0) == paused || !running) return;
  if (pause)
    elapsed = std::min(duration, CFrameTimer::m_gameTimeMs - start);
  else
    start = CFrameTimer::m_gameTimeMs - elapsed;
  paused = pause ? 1 : 0;
}

float CPausableCountdown::GetRemainingSeconds() const {
  if (paused || !running) {
    // A timer stopped after it ran out holds more elapsed time than its
    // duration: nothing remains.
    if (elapsed >= duration) return 0.0f;
    return MsToSeconds(duration - elapsed);
  }
  const uint32_t gone = CFrameTimer::m_gameTimeMs - start;
  // Checked first because the unsigned remainder would wrap to a huge value once the time is over.
  if (gone > duration) return 0.0f;
  return MsToSeconds(duration + start - CFrameTimer::m_gameTimeMs);
}

bool CPausableCountdown::Stop() {
  spare = 0;
  if (running && !paused) elapsed = CFrameTimer::m_gameTimeMs - start;
  running = 0;
  paused = 0;
  return false;
}

// A range whose start is not before its end runs over midnight: 1320 to 360 holds 1380 and 100 but
// not 720. Equal ends hold every minute.
bool CTimeOfDayRange::Contains(int m) const {
  if (start < end) return start <= m && m <= end;
  return m >= start || m <= end;
}

void ResetFrameTimerState() {
  CFrameTimer::Initialise();
  CFrameTimer::m_counterFrozen = 0;
  CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_realTimeMs = 0;
  CFrameTimer::m_playHours = CFrameTimer::m_playMinutes = 0;
  CFrameTimer::m_playSeconds = CFrameTimer::m_playMilliseconds = 0;
  g_MissionTimer = CPausableCountdown{};
}

#pragma once
// Game clocks: the game time that stops while paused and follows the time
// scale, the per-frame time step (1.0 = 20 ms) every update reads, the real
// time used for throttling and the accumulated play time. Beside it, the
// small countdown and time-of-day records used across the game.
#include <cstdint>

class CFrameTimer {
 public:
  static void Initialise();
  static void Update(bool forced);
  static uint32_t GetRealTimeMs();
  static int64_t GetPerformanceFrequency();
  static void SyncPreviousTime();
  static void Pause();
  static void Unpause();
  static void Suspend();
  static void Resume();
  static int GetFrameDeltaMs();
  static float GetFrameDeltaSeconds();

  static bool IsAnyPauseSet();

  // Game time and its step.
  static uint32_t m_gameTimeMs;
  static uint32_t m_previousGameTimeMs;
  static float m_gameTimeMsFloat;
  static float m_timeStep;
  static float m_timeStepUnclamped;
  static float m_timeScale;
  // Pause flags: the inactive window, a streaming read being retried, and the
  // user pause of menus and cutscenes.
  static uint8_t m_inactiveWindowPause;
  static uint8_t m_readFailurePause;
  static uint8_t m_userPause;
  static int m_suspendCount;
  static uint8_t m_counterFrozen;
  static uint8_t m_clampEnabled;
  static int64_t m_startCounter;
  static int64_t m_previousCounter;
  static int64_t m_currentCounter;
  static int64_t m_frequency;
  static int64_t m_deltaCounts;
  static int32_t m_realTimeMs;
  static uint32_t m_frameCounter;
  static int32_t m_playHours;
  static int32_t m_playMinutes;
  static int32_t m_playSeconds;
  static int32_t m_playMilliseconds;
};

constexpr float kTimeStepUnitSeconds = 0.02f;
constexpr float kMinTimeStep = 0.5f;
constexpr float kMaxTimeStep = 3.0f;
constexpr uint32_t kMaxGameTimeAdvanceMs = 60;

int GetTimeStepInMs();

struct CCountdownTimer {
  uint8_t running = 0;
  uint32_t start = 0;
  uint32_t duration = 0;

  int Init();
  CCountdownTimer& Reset();
  void Start(uint32_t durationMs);
  uint32_t StartIfIdle(uint32_t durationMs);
  void StartSeconds(float seconds);
  void StartRandomSeconds(float minSeconds, float maxSeconds);
  bool IsRunning() const;
  bool HasExpired() const;
};

// The mission timer.
struct CPausableCountdown {
  uint32_t duration = 0;
  uint32_t start = 0;
  uint32_t elapsed = 0;
  uint8_t spare = 0;
  uint8_t running = 0;
  uint8_t paused = 0;

  void SetDuration(int seconds);
  void SetRunning(bool run);
  void SetPaused(bool pause);
  float GetRemainingSeconds() const;
  bool Stop();
};

extern CPausableCountdown g_MissionTimer;

struct CTimeOfDayRange {
  int start = 0;  // minutes of the day
  int end = 0;
  bool Contains(int minuteOfDay) const;
};

// Timers, play time and the mission timer back to start-up values.
void ResetFrameTimerState();

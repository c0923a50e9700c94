#pragma once
// What the camera, button, HUD and story conditions ask of their owners, one
// table per owner; a question without an answer makes the condition false.
#include <cstdint>

#include "app/core/name_hash.h"

// The camera manager (`camera`).
struct ConditionCameraHooks {
  int32_t (*desiredCamera)() = nullptr;
  bool (*desiredCameraReset)() = nullptr;
  int32_t (*activeCameraKind)() = nullptr;
  bool (*widescreen)() = nullptr;
  // The player camera-control flag.
  bool (*playerControl)() = nullptr;
  bool (*allowsScriptedChange)() = nullptr;
  // 0 clear, 1 faded to black, 2 fading.
  int32_t (*fadeState)() = nullptr;
  bool (*blending)() = nullptr;
  // The camera button table; false for an index outside it (read as up).
  bool (*button)(int32_t index, bool* down, bool* wasDown) = nullptr;
};

// The button lock the scripts set (`script`).
struct ConditionButtonLockHooks {
  bool (*locked)() = nullptr;
  // Whether an input number is excepted from the lock.
  bool (*excepted)(int32_t input) = nullptr;
};

// The HUD's components (`hud`).
struct ConditionHudHooks {
  // False for a kind outside 0-47 or a component that does not exist.
  bool (*componentVisible)(int32_t kind) = nullptr;
  bool (*weaponsLocked)() = nullptr;
  bool (*weaponWheelOpen)() = nullptr;
  bool (*pictureFreeze)() = nullptr;
};

// Missions, errands, the schedule, the clock, conversations and scripts
// (`story`, `gameplay`, `script`).
struct ConditionStoryHooks {
  bool (*conversationRunning)() = nullptr;
  int32_t (*errandCompletions)(int32_t errand) = nullptr;
  int32_t (*findMission)(HashID key) = nullptr;  // -1 when none
  // The mission in the primary (0) or secondary (1) running slot; -1 when none.
  int32_t (*runningMission)(int32_t slot) = nullptr;
  int32_t (*currentMission)() = nullptr;       // -1 when none
  int32_t (*currentClassMission)() = nullptr;  // -1 when none
  bool (*missionPassed)(int32_t mission) = nullptr;
  bool (*missionUnlocked)(int32_t mission) = nullptr;
  int32_t (*classesSkipped)() = nullptr;
  bool (*timeInRange)(int32_t startHour, int32_t startMinute, int32_t endHour,
                      int32_t endMinute) = nullptr;
  int32_t (*findPeriod)(const char* name) = nullptr;  // -1 when none
  // A period's start and end in minutes of the day.
  bool (*periodMinutes)(int32_t period, int32_t* start, int32_t* end) = nullptr;
  int32_t (*clockMinutes)() = nullptr;  // minutes of the day
  int32_t (*dayCounter)() = nullptr;
  // Calls a script's function; "mission" names the running mission's script.
  bool (*scriptFunction)(const char* script, const char* function, int32_t* result) = nullptr;
};

void SetConditionCameraHooks(const ConditionCameraHooks& hooks);
const ConditionCameraHooks& GetConditionCameraHooks();
void SetConditionButtonLockHooks(const ConditionButtonLockHooks& hooks);
const ConditionButtonLockHooks& GetConditionButtonLockHooks();
void SetConditionHudHooks(const ConditionHudHooks& hooks);
const ConditionHudHooks& GetConditionHudHooks();
void SetConditionStoryHooks(const ConditionStoryHooks& hooks);
const ConditionStoryHooks& GetConditionStoryHooks();

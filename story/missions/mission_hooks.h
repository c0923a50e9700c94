#pragma once
// What the mission manager and its slots ask of the subsystems around them:
// the player and the peds, sound, population and input. Each owner fills its
// own table; an empty entry does nothing or answers "no".
#include <cstddef>
#include <cstdint>

class CMissionSlot;

// Item numbers the object attribute table may hand out before the scan of
// its item ranges stops.
constexpr int32_t kItemIconScanLimit = 1024;

struct MissionWorldHooks {
  void* (*playerPed)() = nullptr;
  void (*dismissAllies)() = nullptr;
  void (*resetPedMissionStates)() = nullptr;
  void (*clearPlayerMissionFlag)() = nullptr;
  void (*resetPlayerMissionValues)() = nullptr;
  bool (*playerHidden)() = nullptr;
  bool (*playerInVehicle)() = nullptr;
  void (*movePlayerTo)(const float position[3], float heading) = nullptr;
  void (*stopInvulnerableIdle)() = nullptr;
  void (*givePlayerControl)() = nullptr;
  void (*stepPlayerTree)(float dt) = nullptr;
  void (*setRestartReasons)(bool busted, bool dead, bool passedOut) = nullptr;
  void (*respawn)(bool restart, bool argument) = nullptr;
  void (*resetRespawnOverrides)() = nullptr;
  void (*removeAmbientPeds)(float radius) = nullptr;
  void (*revertAmbientVehicles)() = nullptr;
  void (*resetPopulation)() = nullptr;
  void (*clearSchoolRuleFlags)() = nullptr;
  bool (*areaTransitionInProgress)() = nullptr;
  bool (*padPressed)(int32_t button) = nullptr;
  void (*setGameFlowControl)(bool on) = nullptr;
  bool (*pausedForQuestion)() = nullptr;
  void (*audioMissionStart)() = nullptr;
  void (*audioMissionEnd)() = nullptr;
  void (*audioMissionReset)() = nullptr;
  void (*audioStopAmbientGroup)() = nullptr;
  void (*audioFadeWithCamera)() = nullptr;
  void (*requestPassSpeech)(int32_t mission) = nullptr;
  // Script-saved value 28 of the player slot.
  void (*storeLastStoryMission)(int32_t mission) = nullptr;
  // The flag the saved-position question returns last.
  void (*clearSavedPositionFlag)() = nullptr;
  uint32_t (*gameTimeMs)() = nullptr;
  uint32_t (*realTimeMs)() = nullptr;
  float (*frameStep)() = nullptr;
};
void SetMissionWorldHooks(const MissionWorldHooks& hooks);
const MissionWorldHooks& GetMissionWorldHooks();

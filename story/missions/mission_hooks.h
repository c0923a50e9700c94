#pragma once
// What the mission manager and its slots ask of the subsystems around them:
// the HUD and front end, the player and the peds, sound, population and input.
// Each owner fills its own table; an empty entry does nothing or answers "no"
// (no message showing).
#include <cstddef>
#include <cstdint>

class CMissionSlot;
class NiTexture;

// Item numbers the object attribute table may hand out before the scan of
// its item ranges stops.
constexpr int32_t kItemIconScanLimit = 1024;

struct MissionPresentationHooks {
  bool (*completionMessageShowing)() = nullptr;
  bool (*completionMessageAllowsContinue)() = nullptr;
  void (*showCompletionMessage)(const char* key, const char* text) = nullptr;
  void (*showTitle)(const char* key, float seconds, float fadeSeconds) = nullptr;
  bool (*hudFrozen)() = nullptr;
  void (*radarClearCategories)() = nullptr;
  void (*radarShowCategory)(int32_t category) = nullptr;
  void (*radarRefresh)() = nullptr;
  void (*stopMissionTimer)() = nullptr;
  void (*loadMissionText)(const char* file, int32_t textSlot) = nullptr;
  // A texture dictionary slot, -1 when none.
  int32_t (*loadTextureDictionary)(const char* file) = nullptr;
  void (*releaseTextureDictionary)(int32_t slot) = nullptr;
  // A texture of a dictionary slot by name; null when absent.
  NiTexture* (*findTexture)(int32_t slot, const char* name) = nullptr;
  // The n-th item of the object attribute table's two item ranges whose
  // attributes name an icon texture and are not excluded: its item index,
  // name key and icon name; false past the last.
  bool (*itemIcon)(int32_t n, int32_t* item, uint32_t* key, const char** icon) = nullptr;
  void (*drawText)(const char* key, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a) = nullptr;
  float (*fadeAmount)() = nullptr;
  // The text system's parameters and formatting, and the HUD's big script
  // text (the objective list's printing and reminder).
  void (*pushTextParamInt)(int32_t value) = nullptr;
  void (*pushTextParamFloat)(float value) = nullptr;
  void (*pushTextParamKey)(const char* key) = nullptr;
  void (*repushTextParams)() = nullptr;
  bool (*formatText)(const char* key, char* buffer, size_t size) = nullptr;
  void (*printBigScriptText)(const char* key, float seconds) = nullptr;
  void (*endConversation)() = nullptr;
  // A two-button question of a slot: open, its answer (0 none yet, 1 stay,
  // 2 leave), whether it is still on screen, close.
  void (*openQuestion)(const CMissionSlot* slot, const char* text, const char* buttons) = nullptr;
  int32_t (*questionAnswer)(const CMissionSlot* slot) = nullptr;
  bool (*questionOnScreen)(const CMissionSlot* slot) = nullptr;
  void (*closeQuestion)(const CMissionSlot* slot) = nullptr;
};
void SetMissionPresentationHooks(const MissionPresentationHooks& hooks);
const MissionPresentationHooks& GetMissionPresentationHooks();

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

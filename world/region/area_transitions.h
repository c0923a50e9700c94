#pragma once
// Areas and the moves between them: the current area, the registry of area
// script names, and the manager that runs a transition over frames (fade
// out, swap the area script, switch the area, load the scene, place the
// player, wait for streaming, fade in, give control back). What it asks of
// the player, camera, scripts and world code above it goes through
// AreaTransitionHooks; an empty hook answers "nothing to do".
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kAreaCount = 64;
constexpr int32_t kMaxAreaScriptName = 100;
constexpr int32_t kMaxTransitionDoors = 100;

// The current area (0 the main world).
int32_t GetCurrentArea();
// Switching the area: area-bound effects, the script effects and the camera
// are told first when it changes.
void SwitchCurrentArea(int32_t area);

// The area's script name; "" for one never named or out of range.
const char* GetAreaScriptName(int32_t area);
// A null name or one longer than 100 characters keeps the old name.
void SetAreaScriptName(int32_t area, const char* name);
bool IsAreaInSoundList(int32_t area);
// Areas whose doors store the way back out before the player goes in.
bool IsDoorPlacementArea(int32_t area);

// A door of the transition door list: its trigger and the point list it
// leads to (first point the destination, second the exit when present).
struct AreaDoor {
  const void* trigger = nullptr;
  uint8_t kind = 0;  // 0 walk-in ("SV_"), 1 opened by the player ("DT_")
  int32_t area = 0;
  CVector point;
  float angleDegrees = 0.0f;
  bool hasExit = false;
  CVector exit;
};

struct AreaTransitionHooks {
  // The player.
  bool (*playerPosition)(CVector* out) = nullptr;
  float (*playerHeading)() = nullptr;
  void (*resetPlayerActions)() = nullptr;
  void (*freezePlayer)(bool frozen) = nullptr;
  // Puts the player (or the player's vehicle) at a position on the ground.
  void (*teleportPlayer)(const CVector& position, float heading) = nullptr;
  // The door entity's spot 2.5 units out from its box, when the trigger has one.
  bool (*doorApproach)(const void* trigger, CVector* position) = nullptr;
  bool (*pointInsideTrigger)(const void* trigger, const CVector& point) = nullptr;
  // The ground height under a position (line from 1 unit below); false for none.
  bool (*groundBelow)(const CVector& position, float* height) = nullptr;
  // Camera.
  bool (*cameraIsBlack)() = nullptr;
  void (*startFade)(float seconds, bool toBlack) = nullptr;
  float (*fadeLevel)() = nullptr;  // 0-255
  void (*raiseScreenEffect)() = nullptr;
  void (*resetActiveCamera)() = nullptr;
  void (*cameraLookAt)(const CVector& from, const CVector& to) = nullptr;
  // Scripts.
  void (*stopAreaScripts)() = nullptr;
  bool (*areaScriptRunning)() = nullptr;
  bool (*areaScriptLoaded)(int32_t area) = nullptr;
  void (*startAreaScript)(const char* name) = nullptr;
  // World and the rest.
  void (*areaChanging)(int32_t newArea) = nullptr;  // effects, script effects, camera reset
  void (*pedsAreaChange)() = nullptr;
  void (*removeUnrequiredIplData)() = nullptr;
  void (*loadScene)(const CVector& position) = nullptr;
  bool (*collisionLoadedAt)(const CVector& position) = nullptr;
  // Streaming requests still pending.
  int32_t (*pendingStreamingCount)() = nullptr;
  void (*freeCachedMemory)() = nullptr;
  bool (*missionHoldsControl)() = nullptr;
  // Fills the door list from the point lists; returns the count.
  int32_t (*collectDoors)(AreaDoor* doors, int32_t capacity) = nullptr;
};
AreaTransitionHooks& GetAreaTransitionHooks();

class AreaTransitionManager {
 public:
  static constexpr int32_t kDefaultCountdown = 14;
  static constexpr uint32_t kStreamingWaitMs = 20000;

  static void Reset();
  static void BuildDoorList();
  // Ignored while a transition runs.
  static void RequestTransition(const CVector& position, float heading, int32_t area,
                                const CVector* exit);
  static void RequestTransitionInCurrentArea(const CVector& position);
  static void RequestTeleport(const CVector& position, float heading, int32_t area,
                              bool withScript);
  static bool IsTransitionInProgress();
  static void SetTransitionDoor(const void* door);
  static const void* GetTransitionDoor();
  // Remaining countdown / its length while counting down (door state 4).
  static bool GetCountdownFraction(float* fraction);
  // The door's destination area; 0xFF in the low byte when it is no door.
  static int32_t GetDoorArea(const void* trigger);
  static void TeleportNow(const CVector& position, float heading);
  static void LoadAreaScene(const CVector& position);
  static void Update();

  // Script-side options and signals.
  static void SetCameraControl(bool on);
  static void SetForceLoad(bool on);
  static void SetEnabled(bool on);
  static void SignalAreaReady();
  static void SetFadeStyle(int32_t style);  // 0 countdown, 1 camera fade

  // Read by streaming and the scripts.
  static bool IsWideStreaming();
  static int32_t GetDestinationArea();
  static int32_t GetDoorState();
  static int32_t GetTeleportState();
  static int32_t GetSceneLoadCount();
  static int32_t GetDoorCount();
};

// A second place the IPL store keeps loaded while active (scripts set it).
struct ExtraScene {
  uint8_t active = 0;
  int32_t area = 1;  // -1 the current area
  CVector position;
  float radius = 0.0f;
  uint8_t requestModels = 0;
  int32_t value = 0;
  int32_t value2 = 0;
  uint8_t set = 0;
};
extern ExtraScene g_ExtraScene;
void SetExtraScene(float x, float y, float z, bool active, int32_t value, bool requestModels,
                   int32_t area, float radius);
void ClearExtraScene();

// Fade times in seconds and the input threshold of a transition.
struct AreaTransitionButes {
  float fadeOutTime = 1.0f;
  float fadeInTime = 1.5f;
  float third = 200.0f;
  float inputThreshold = 0.35f;
};
extern AreaTransitionButes g_AreaTransitionButes;

void ResetAreaState();
uint64_t HashAreaState(uint64_t h);
// The current area for the model records, prop-anims and rides, and the
// pads' question whether a transition runs.
void InstallAreaTransitionHooks();

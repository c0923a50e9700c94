#pragma once
// Areas and the moves between them: the current area, the registry of area
// script names, and the manager that runs a transition over frames (fade
// out, swap the area script, switch the area, load the scene, place the
// player, wait for streaming, fade in, give control back). What it asks of
// the player, camera, scripts, missions, shell and sound goes to their
// services, whose neutral answers are "nothing to do"; the IPL and collision
// stores, the ground below a spot and the scene load are world code it calls
// directly.
#include <cstdint>

#include "app/core/vector.h"

class Trigger;
struct TriggerRecord;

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

// A door of the transition door list: its trigger and what its point list
// says (first point the destination, second the exit when present).
struct AreaDoor {
  const Trigger* trigger = nullptr;
  uint8_t kind = 0;  // 0 walk-in ("SV_"), 1 opened by the player ("DT_")
  int32_t area = 0;
  CVector point;
  float angleDegrees = 0.0f;
  bool hasExit = false;
  CVector exit;
};

class AreaTransitionManager {
 public:
  static constexpr int32_t kDefaultCountdown = 14;
  static constexpr uint32_t kStreamingWaitMs = 20000;

  static void Reset();
  // Walk-in ("SV_") point lists pair with the first trigger of their key,
  // opened ("DT_") ones with every such trigger.
  static void BuildDoorList();
  // Ignored while a transition runs.
  static void RequestTransition(const CVector& position, float heading, int32_t area,
                                const CVector* exit);
  static void RequestTransitionInCurrentArea(const CVector& position);
  static void RequestTeleport(const CVector& position, float heading, int32_t area,
                              bool withScript);
  static bool IsTransitionInProgress();
  // Doors are named by their trigger's record, the base the props hold, so
  // every caller hands over the same address.
  static void SetTransitionDoor(const TriggerRecord* door);
  static const TriggerRecord* GetTransitionDoor();
  // The way back out of a door stored before going in: false (zeros) when none is stored.
  static bool GetDoorApproach(CVector* position, int32_t* area, float* heading);
  static void CancelDoorApproach();
  // Forgets the door being used, the door entry that started the transition and the stored
  // way back's exit; with no transition running the player gets control back.
  static void ClearDoorTransition();
  // Remaining countdown / its length while counting down (door state 4).
  static bool GetCountdownFraction(float* fraction);
  // The door's destination area; 0xFF in the low byte when it is no door.
  static int32_t GetDoorArea(const TriggerRecord* trigger);
  static void TeleportNow(const CVector& position, float heading);
  static void LoadAreaScene(const CVector& position);
  // The area's trigger props not made yet (world-data triggers with a
  // placement model; those of placement files come with their file).
  static void CreateAreaTriggerProps(int32_t area);
  // Asks streaming for the action trees of the prop-anims round a spot.
  static void RequestPropActionTreesAround(const CVector& position);
  static void Update();

  // Script-side options and signals.
  static void SetCameraControl(bool on);
  static void SetForceLoad(bool on);
  static void SetEnabled(bool on);
  static bool IsEnabled();
  static void SignalAreaReady();
  static void SetFadeStyle(int32_t style);  // 0 countdown, 1 camera fade
  // The next transition's fade: its style, countdown length and the two
  // further values; each transition puts the defaults back.
  static void SetNextFade(bool cameraFade, int32_t countdown, int32_t further1, int32_t further2);

  // Read by streaming and the scripts.
  static bool IsWideStreaming();
  static int32_t GetDestinationArea();
  static CVector GetDestination();
  static int32_t GetDoorState();
  // The door states entered since the last reset, oldest first: at most the
  // last `kDoorStateTrail`, copied into `out`; returns how many were copied.
  static constexpr int32_t kDoorStateTrail = 32;
  static int32_t GetDoorStateTrail(int32_t* out, int32_t capacity);
  static int32_t GetTeleportState();
  static int32_t GetSceneLoadCount();
  static int32_t GetDoorCount();
  // How far ahead of the camera the ground meets the horizon: the manager's
  // second further value (180 after a reset).
  static float HorizonDistance();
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
// The models of the extra scene's surroundings that are seen from it but not
// in memory, asked for while its request flag is set.
void RequestExtraSceneModels();

// Fade times in seconds and the input threshold of a transition.
struct AreaTransitionButes {
  float fadeOutTime = 1.0f;
  float fadeInTime = 1.5f;
  float third = 200.0f;
  float inputThreshold = 0.35f;
};
extern AreaTransitionButes g_AreaTransitionButes;

// Whether ambient transitions may run: a game-wide permission that missions
// switch off and on. Allowed at start; the manager's reset leaves it alone.
void SetAmbientTransitionsAllowed(bool on);
bool AreAmbientTransitionsAllowed();

void ResetAreaState();
uint64_t HashAreaState(uint64_t h);

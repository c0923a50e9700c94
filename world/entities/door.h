#pragma once
// Door, locker and rail-prop behaviour of prop-anims: opening and closing,
// the per-frame close of a pushed door, the push a ped gives a door, the
// doorway clearing, the ground indicator and locker highlights, and the rail
// prop's player tests. Door state persists in the door table.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;
class CPropAnim;
class ActionNode;
struct PlayerRailState;
struct RailPlayer;

// The node banks of door action trees.
constexpr const char* kDoorTreePath = "/Global/Door/";
constexpr const char* kDoorOpeningPath = "/Global/Door/DoorFunctions/Opening/";
constexpr const char* kDoorOpenedImmediatePath = "/Global/Door/NotUseable/Opened/Immediate/";
constexpr const char* kDoorClosingPath = "/Global/Door/DoorFunctions/Closing/";
constexpr const char* kDoorClosedImmediatePath = "/Global/Door/DoorFunctions/Closing/Immediate/";
constexpr const char* kDoorOpenParametricPath = "/Global/Door/NotUseable/OpenParametric/";
constexpr const char* kDoorPedUsePath = "/Global/Door/PedPropsActions/BeforeAndAfterUsingDoor/";

// The reach of a pushing ped (tuning of the door code).
constexpr float kDoorReach = 0.5f;

constexpr uint32_t kDoorIndicatorOutsideColour = 0x405CE33Fu;
constexpr uint32_t kDoorIndicatorColour = 0x64FF8000u;
constexpr uint32_t kLockerLockedColour = 0x640000C8u;
constexpr uint32_t kLockerColour = 0x64FF8000u;

// What doors ask of models, sounds, scripts, area transitions and the player
// above the world (the ped checks are the door manager's hooks). Unset hooks
// answer "no" (or do nothing).
struct DoorHooks {
  // The model has a door collision model of its own.
  bool (*hasDoorColModel)(int32_t modelIndex) = nullptr;
  // The door's collision model is the reversed shared door model.
  bool (*isReversedDoorModel)(const CPropAnim* door) = nullptr;
  // The door's hinge: joint 1 of its animated hierarchy (10 for "CarnCurt").
  bool (*getHinge)(const CPropAnim* door, CVector* out) = nullptr;
  void (*doorEvent)(CPropAnim* door, bool opened) = nullptr;
  void (*playSound)(const char* name, const CVector& at) = nullptr;
  // The player's push: hands the trigger to area transitions, targets the
  // "Outside" socket and plays the ped-use bank.
  void (*playerPushes)(CPropAnim* door) = nullptr;
  bool (*highlightsOn)() = nullptr;  // unset: on
  // The door leads to an exterior area (computed once per prop).
  bool (*leadsOutside)(const CPropAnim* door) = nullptr;
  // Doorway: vehicles without a driver whose spheres overlap the door's box.
  bool (*vehicleHasDriver)(const CEntity* vehicle) = nullptr;
  void (*doorwayEffect)(const CVector& at) = nullptr;
  // Rail prop: the player's view, rail state and what a grab does.
  bool (*getRailPlayer)(RailPlayer* out) = nullptr;
  PlayerRailState* (*playerRailState)() = nullptr;
  void (*resetRailPedValue)() = nullptr;
  void (*setPlayerAttachMatrix)(const CMatrix& m) = nullptr;
  void (*mountProp)(CEntity* prop) = nullptr;
};
void SetDoorHooks(const DoorHooks& hooks);
const DoorHooks& GetDoorHooks();

struct HighlightQuad {
  CMatrix matrix;
  uint32_t colour = 0;
  float scale = 0.0f;
  float size = 0.0f;
  int32_t texture = 0;
  float value = 0.0f;
};
constexpr int32_t kHighlightQuadCapacity = 32;
enum HighlightTexture : int32_t {
  kTextureDoorIndicator = 1,
  kTextureLocked = 2,
  kTextureUnlocked = 3
};

// Fills the door table's operations on door props.
void InstallPropAnimDoorHooks();

class PropAnimDoors {
 public:
  // At creation: the door table's state for the trigger's key.
  static void ApplyDoorState(CPropAnim* prop, uint32_t key, bool defaultLocked);
  // Written back when the prop goes.
  static void StoreDoorState(CPropAnim* prop, uint32_t key);
  // The same two by the prop's trigger (a prop without one has no entry).
  static void ApplyPlacedDoorState(CPropAnim* prop);
  static void StorePlacedDoorState(CPropAnim* prop);
  // The start bank of a door (null: keep the tree's own).
  static ActionNode* StartBank(CPropAnim* prop);
  static bool OpenDoor(CPropAnim* prop, int32_t openedBy, CEntity* ped, bool immediate);
  static bool CloseDoor(CPropAnim* prop, CEntity* ped);
  static void UpdateDoor(CPropAnim* prop, float timeStep);
  static float ComputeDoorPush(CPropAnim* door, CEntity* ped);
  static void ClearDoorway(CPropAnim* prop);
  static void GetFacing(const CPropAnim* door, const CEntity* ped, bool* facesDoor,
                        bool* facesSocket);
  static void UpdateDoorIndicator(CPropAnim* prop);
  static float GetWidth(const CPropAnim* prop);

  // The locker table by the prop's trigger key and its opened flag.
  static void ApplyLockerState(CPropAnim* prop);
  static void MarkLockerOpened(CPropAnim* prop);
  static void UpdateLockerHighlight(CPropAnim* prop, bool locked);
  // A locker prop's step of the prop pass: its highlight.
  static void UpdateLocker(CPropAnim* prop);
  static void QueueHighlight(const CMatrix& matrix, uint32_t colour, float scale, float size,
                             int32_t texture, float value);
  static int32_t GetHighlightCount();
  static const HighlightQuad* GetHighlight(int32_t i);
  static void ClearHighlights();

  // The rail prop's step of the prop pass.
  static void UpdateRailProp(CPropAnim* prop);

  static void ResetState();
};

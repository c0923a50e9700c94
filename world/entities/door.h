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
  // A push above 0: the door becomes the action context and plays its
  // parametric opening.
  static void BeginPush(CPropAnim* door);
  // Steps the controller by the prop step time and animates the model.
  static void StepAndAnimate(CPropAnim* door);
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
  // Door, locker and save-point highlights as a whole (on after a reset).
  static void SetHighlightsOn(bool on);
  static bool HighlightsOn();

  // The rail prop's step of the prop pass.
  static void UpdateRailProp(CPropAnim* prop);

  static void ResetState();
};

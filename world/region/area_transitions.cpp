/*
 * Moves the player between areas and keeps the current area number. Two state machines share one
 * State record: the door machine locks input, fades out, swaps area scripts, loads the scene and
 * fades in, while the teleport machine does the move without a fade. Requests only write the
 * destination into State; Update, run once a frame, then steps the teleport machine and the door
 * machine until each has to wait. BuildDoorList must have run on filled trigger and point list
 * pools before doors can start a transition. The script machinery answers through SignalAreaReady,
 * without which a scripted move stays in its waiting state.
 */
#include "world/region/area_transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "platform/log.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/collision/col_model.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "app/core/memory_heap.h"
#include "app/core/pool.h"
#include "world/entities/ptr_node.h"
#include "world/region/placement_hooks.h"
#include "services/world_service.h"
#include "world/streaming/streaming_info.h"
#include "world/region/leaf_effect_areas.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "services/gameplay_service.h"
#include "services/audio_service.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/camera_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"

AreaTransitionButes g_AreaTransitionButes;
ExtraScene g_ExtraScene;

// Replaces the whole record at once and marks it as set, so no field survives from an earlier
// scene. ClearExtraScene goes back to the record's defaults.
void SetExtraScene(float x, float y, float z, bool active, int32_t value, bool requestModels,
                   int32_t area, float radius) {
  g_ExtraScene.position = CVector(x, y, z);
  g_ExtraScene.active = active ? 1 : 0;
  g_ExtraScene.value = value;
  g_ExtraScene.requestModels = requestModels ? 1 : 0;
  g_ExtraScene.area = area;
  g_ExtraScene.radius = radius;
  g_ExtraScene.set = 1;
}

void ClearExtraScene() { g_ExtraScene = ExtraScene{}; }

namespace {
constexpr float kPi = 3.1415927f;

// SetAreaScriptName refuses names longer than kMaxAreaScriptName, and its copy is also bounded by
// this buffer's size.
struct AreaRecord {
  char name[104] = {};
};

// Both machines read the same destination fields, which is why either kind of request is refused
// while the other is pending or running.
struct State {
  int32_t currentArea = 0;
  AreaRecord areas[kAreaCount];

  AreaDoor doors[kMaxTransitionDoors];
  int32_t doorCount = 0;
  // Index into doors, -1 for none. It means nothing after the list is rebuilt, so BuildDoorList
  // clears it.
  int32_t activeDoor = -1;
  // Compared by address with the doors' triggers and not owned. It selects the one door of kind 1
  // that DoorIdle may use.
  const TriggerRecord* transitionDoor = nullptr;

  // The way back out of a door.
  bool approachStored = false;
  // The approach fields count only while approachStored is true; cancelling clears the flag and
  // leaves the old values here.
  CVector approachPosition;
  float approachHeading = 0.0f;
  int32_t approachArea = 0;
  bool approachHasExit = false;
  CVector approachExit;

  // The request.
  bool requested = false;
  CVector destination;
  float destinationHeading = 0.0f;
  int32_t destinationArea = 0;
  bool hasExit = false;
  CVector exit;
  CVector lastPlayerPosition;

  bool cameraControl = false;
  bool forceLoad = false;
  bool enabled = true;
  bool ambientTransitionsAllowed = true;

  int32_t doorState = 0;
  // The last door states entered, a ring; trailCount counts every entry.
  uint8_t trail[AreaTransitionManager::kDoorStateTrail] = {};
  // Grows without wrapping; the ring index is this count modulo the trail size, so the count also
  // tells how much of the ring has been filled.
  int64_t trailCount = 0;
  int32_t teleportState = 0;
  bool teleportRequested = false;
  bool teleportWithScript = false;
  // Raised by SignalAreaReady and consumed by door state 8 or teleport state 2. It is a latch, so
  // a signal that comes before the machine reaches that state still counts.
  bool areaReady = false;
  bool screenEffectRaised = false;

  int32_t fadeStyle = 0;
  int32_t countdownLength = AreaTransitionManager::kDefaultCountdown;
  int32_t countdown = 0;
  int32_t further1 = 0;
  int32_t further2 = 180;

  uint32_t waitEndMs = 0;
  // The number of outstanding streaming requests at which door state 11 stops waiting.
  int32_t streamingTarget = 0;
  int32_t sceneLoads = 0;
  bool wideStreaming = false;
};

// The record is built on first use, so callers do not depend on the order in which globals are
// constructed.
State& S() {
  static State state;
  return state;
}

// The origin while nobody says where the player is.
CVector PlayerPosition() {
  CVector p;
  svc::Peds().PlayerPosition(p);
  return p;
}
int32_t PendingStreaming() { return CStreaming::GetRequestedCount(); }
float PlayerHeading() { return svc::Peds().PlayerHeading(); }

// Every regular door state change goes through here so that the trail stays complete; Reset and
// the unknown-state fallback set the state directly and leave no entry.
void EnterDoorState(int32_t state) {
  State& s = S();
  s.doorState = state;
  s.trail[s.trailCount % AreaTransitionManager::kDoorStateTrail] = static_cast<uint8_t>(state);
  ++s.trailCount;
}

// The collision at the spot must already be loaded, or the line test finds nothing. With
// position.z 10 and ground at 9.6 the feet go to 9.6; with no ground between 10 and 9 they go to
// 10.5, and the player drops the rest.
void PlacePlayer(const CVector& position, float heading) {
  CVector at = position;
  // The ground within a unit below the spot, slopes allowed for.
  CColContact contact;
  // The contact is read only when the test succeeds; the entity is required by the call and not
  // used afterwards.
  CEntity* ground = nullptr;
  if (CWorld::TestVerticalLineWithSlope(position, position.z - 1.0f, contact, ground,
                                        kWorldListBuildings | kWorldListObjects, nullptr))
    at.z = contact.point.z;
  else
    at.z = position.z + 0.5f;
  // The player's origin stands above its feet.
  at.z += svc::Peds().PlayerDepthBelowOrigin();
  svc::Peds().TeleportPlayer(at, heading);
}

// With an exit point the camera looks from the arrival spot towards it, raised by 0.8; without one
// it returns to its normal view.
void PlaceCamera() {
  State& s = S();
  if (s.hasExit)
    svc::Camera().LookFromTo(s.destination, CVector(s.exit.x, s.exit.y, s.exit.z + 0.8f));
  else
    svc::Camera().ResetActiveCamera();
}

void StartFade(float seconds, bool toBlack) { svc::Camera().StartAreaFade(seconds, toBlack); }

// Door state 5 calls this, so a fade set up with SetNextFade is dropped once the screen has gone
// black and does not carry over to the next area change.
void ResetFadeDefaults() {
  State& s = S();
  s.fadeStyle = 0;
  s.countdownLength = AreaTransitionManager::kDefaultCountdown;
  s.further1 = 0;
  s.further2 = 180;
}

// Unrequired placement data is released before the new area's script starts, not after, so nothing
// the script brings in can be caught by the clean-up.
void StartAreaScript(int32_t area) {
  CIplStoreI::RemoveUnrequiredIplData();
  svc::Script().StartAreaScript(GetAreaScriptName(area));
}

void RequestToDoor(int32_t index) {
  const AreaDoor& door = S().doors[index];
  // The peds that went this way before the player come along inside.
  if (door.trigger && door.trigger->linkedEntity)
    svc::AI().RecordDoorFollower(svc::Peds().PlayerPedEntity(), door.trigger->linkedEntity);
  // Door angles are in degrees and a quarter turn ahead of player headings: 90 becomes 0, and 180
  // becomes about 1.571 radians.
  const float heading = (door.angleDegrees - 90.0f) * kPi / 180.0f;
  AreaTransitionManager::RequestTransition(door.point, heading, door.area,
                                           door.hasExit ? &door.exit : nullptr);
  // Set after the request, because the request itself knows only a position and not which door it
  // came from.
  S().activeDoor = index;
}

// A door entry from its trigger and point list; false for a list without points.
bool FillDoor(AreaDoor& door, const Trigger* trigger, PointList* list, uint8_t kind) {
  // The first point is where the player arrives and the optional second one is the exit to look
  // at. GetNextPoint continues from GetFirstPoint, so the two calls must stay in this order.
  const Point* first = list->GetFirstPoint();
  if (!first) return false;
  // Entries are reused between builds; without this a door with one point could keep the exit of
  // an earlier door.
  door = AreaDoor{};
  door.trigger = trigger;
  door.kind = kind;
  door.area = list->areaCode;
  door.point = first->position;
  door.angleDegrees = first->heading;
  if (const Point* second = list->GetNextPoint()) {
    door.hasExit = true;
    door.exit = second->position;
  }
  return true;
}

// The way back out of an opened door: 2.5 units beyond the back of the door
// model's box, against the door's facing. False when the trigger has no door.
bool DoorApproach(const Trigger* trigger, CVector* out) {
  CEntity* door = trigger ? trigger->linkedEntity : nullptr;
  const CColModel* col = door ? door->GetColModel() : nullptr;
  // The output is left untouched here, so the caller's fallback position stands.
  if (!col) return false;
  const CMatrix& m = door->GetMatrix();
  // The point is worked out in the door model's own space and then turned into world space by the
  // matrix. A box from -0.6 to 0.6 in x with its back at y -0.1 gives (0, -2.6).
  const float x = 0.5f * (col->boundingMin.x + col->boundingMax.x);
  const float y = col->boundingMin.y - 2.5f;
  *out = m.position + m.right * x + m.forward * y;
  return true;
}

// Door state 0: a pending request, or a door the player is in or opening.
bool DoorIdle() {
  // Returning true makes Update step again in the same frame, so a request made by a door below is
  // picked up at once by the test that follows.
  State& s = S();
  if (s.requested) {
    s.requested = false;
    EnterDoorState(1);
    return true;
  }
  const CVector player = PlayerPosition();
  for (int32_t i = 0; i < s.doorCount; ++i) {
    const AreaDoor& door = s.doors[i];
    if (door.kind == 0) {
      // Doors of kind 0 start by themselves when the player stands inside their trigger.
      if (door.trigger && door.trigger->IsPointInside(player)) {
        RequestToDoor(i);
        return true;
      }
      continue;
    }
    // Doors of the other kind wait until SetTransitionDoor names their trigger.
    if (!door.trigger || door.trigger != s.transitionDoor) continue;
    // A stored approach means the player went in through such a door earlier, so this use leads
    // back to the stored spot instead of the door's own area. It is good for one return.
    if (s.approachStored) {
      AreaTransitionManager::RequestTransition(s.approachPosition, s.approachHeading,
                                               s.approachArea,
                                               s.approachHasExit ? &s.approachExit : nullptr);
      s.approachStored = false;
      s.activeDoor = i;
      return true;
    }
    if (IsDoorPlacementArea(door.area)) {
      const float heading = PlayerHeading();
      // 2.5 units behind the player: heading 0 gives (x, y - 2.5). DoorApproach replaces it with a
      // spot measured from the door when the trigger has a door entity.
      CVector back(player.x + 2.5f * std::sin(heading), player.y - 2.5f * std::cos(heading),
                   player.z);
      DoorApproach(door.trigger, &back);
      s.approachStored = true;
      s.approachPosition = back;
      // Half a turn from the way in, so the player comes out facing away from the door. The angle
      // is not wrapped: heading 0 is stored as -3.14.
      s.approachHeading = heading - kPi;
      s.approachArea = s.currentArea;
      s.approachHasExit = false;
    }
    RequestToDoor(i);
    return true;
  }
  return false;
}

// One state's work; false when the machine waits for the next frame.
bool DoorStep() {
  State& s = S();
  switch (s.doorState) {
    case 0:
      return DoorIdle();
    case 1:
      StopAllPadVibration();
      UserInputManager::SetGameFlowControl(false);
      svc::Peds().FreezePlayer(true);
      // Staying in the same area needs no fade or area switch. State 7 leads to the short path; if
      // the area's script is not loaded, the move goes through state 5 so that it is started.
      if (s.destinationArea == s.currentArea) {
        EnterDoorState(svc::Script().AreaScriptLoaded(s.destinationArea) ? 7 : 5);
        return true;
      }
      // Nothing to say the screen is black: the fade is still to come.
      if (bool black = false; s.cameraControl || (svc::Camera().ScreenBlack(black) && black)) {
        EnterDoorState(5);
        return true;
      }
      EnterDoorState(2);
      // The fade begins on the next frame, after the lock and freeze above have taken hold for one
      // update.
      return false;
    case 2:
      // Style 1 fades the camera out over the set time; otherwise state 4 counts down first and
      // then cuts to black.
      if (s.fadeStyle == 1) {
        StartFade(g_AreaTransitionButes.fadeOutTime, true);
        EnterDoorState(3);
      } else {
        s.countdown = s.countdownLength;
        EnterDoorState(4);
      }
      return false;
    case 3:
      // Nothing to say the screen is still clearing: the fade has done its part.
      if (bool black = false; svc::Camera().ScreenBlack(black) && !black) return false;
      // The effect is raised once on a black screen and given one frame; the flag tells the second
      // visit to go on.
      if (!s.screenEffectRaised) {
        s.screenEffectRaised = true;
        svc::Camera().RaiseScreenEffect();
        return false;
      }
      s.screenEffectRaised = false;
      EnterDoorState(5);
      return true;
    case 4:
      // The countdown is in updates, not milliseconds. A length of 3 goes 2, 1, 0 and cuts to
      // black on the third update; a length of 0 or less cuts on the first.
      if (--s.countdown <= 0) {
        s.countdown = 0;
        StartFade(0.0f, true);
        EnterDoorState(3);
      }
      return false;
    case 5:
      ResetFadeDefaults();
      svc::Script().StopAreaScripts();
      EnterDoorState(6);
      return true;
    case 6:
      // The old area scripts are only asked to stop, so the new one must wait until they have
      // ended or two would run together.
      if (svc::Script().AreaScriptRunning()) return false;
      StartAreaScript(s.destinationArea);
      EnterDoorState(8);
      return true;
    case 7:
      EnterDoorState(10);
      return true;
    case 8:
      // Waits until SignalAreaReady reports the new area's script has done its setting up.
      if (!s.areaReady) return false;
      s.areaReady = false;
      EnterDoorState(9);
      return true;
    case 9: {
      svc::Peds().ResetPlayerActions();
      // Taken before the switch and the placement, since the AI is told where the player was when
      // leaving.
      const CVector left = PlayerPosition();
      SwitchCurrentArea(s.destinationArea);
      svc::Peds().PedsAreaChanged();
      // The scene comes after the switch, so that it loads for the new area, and before
      // PlacePlayer, which needs the ground's collision.
      AreaTransitionManager::LoadAreaScene(s.destination);
      svc::AI().PlayerChangedArea(s.destinationArea, left);
      PlacePlayer(s.destination, s.destinationHeading);
      PlaceCamera();
      if (s.cameraControl) {
        EnterDoorState(13);
      } else {
        const int32_t pending = PendingStreaming();
        // Half of what is still outstanding after the scene load must arrive before the fade in:
        // with 40 requests pending the wait ends at 20.
        s.streamingTarget = pending > 0 ? pending / 2 : 0;
        s.waitEndMs = CFrameTimer::m_gameTimeMs + AreaTransitionManager::kStreamingWaitMs;
        EnterDoorState(11);
        svc::Shell().FreeCachedMemoryAfterAreaLoad();
      }
      return true;
    }
    case 10: {
      svc::Peds().ResetPlayerActions();
      // The area is unchanged here, so the costly scene load is skipped when the collision at the
      // destination is already in, unless a load is forced.
      const bool collisionIn = CColStore::IsCollisionLoadedAtExcluding(s.destination);
      if (s.forceLoad || !collisionIn) AreaTransitionManager::LoadAreaScene(s.destination);
      PlacePlayer(s.destination, s.destinationHeading);
      PlaceCamera();
      EnterDoorState(13);
      return true;
    }
    case 11:
      // Either the deadline or enough finished requests ends the wait, so slow streaming cannot
      // hold the screen black for ever.
      if (CFrameTimer::m_gameTimeMs <= s.waitEndMs && PendingStreaming() > s.streamingTarget)
        return false;
      StartFade(g_AreaTransitionButes.fadeInTime, false);
      EnterDoorState(12);
      return true;
    case 12:
      if (!svc::Story().MissionHoldsControl()) {
        const float level = svc::Camera().StepAreaFade();
        // Input returns before the screen is fully clear. The level runs to 255, so with a
        // threshold of 0.5 a level of 128 still waits and 127 goes on.
        if (level / 255.0f >= g_AreaTransitionButes.inputThreshold) return false;
        UserInputManager::SetGameFlowControl(true);
      }
      EnterDoorState(13);
      return true;
    // Every door transition ends here and undoes the lock of state 1. The step after this runs
    // DoorIdle in the same frame, so a destination inside a walk-in trigger would start another
    // transition at once.
    case 13:
      UserInputManager::SetGameFlowControl(true);
      svc::Peds().FreezePlayer(false);
      // Left set, this would make DoorIdle open the same door again straight away.
      s.transitionDoor = nullptr;
      s.requested = false;
      s.areaReady = false;
      s.activeDoor = -1;
      EnterDoorState(0);
      return true;
    default:
      plat::Log("AreaTransitionManager: door state %d unknown; back to 0", s.doorState);
      s.doorState = 0;
      return false;
  }
}

// States 0 to 4: request, old scripts ending, new script getting ready, the move itself, and the
// end. Without a script it goes from 0 to 3, and the whole teleport finishes within one Update.
bool TeleportStep() {
  State& s = S();
  switch (s.teleportState) {
    case 0:
      if (!s.teleportRequested) return false;
      s.teleportRequested = false;
      if (s.teleportWithScript) {
        svc::Script().StopAreaScripts();
        s.teleportState = 1;
      } else {
        s.teleportState = 3;
      }
      return true;
    case 1:
      if (svc::Script().AreaScriptRunning()) return false;
      StartAreaScript(s.destinationArea);
      s.teleportState = 2;
      return true;
    case 2:
      if (!s.areaReady) return false;
      s.areaReady = false;
      s.teleportState = 3;
      return true;
    case 3: {
      s.teleportState = 4;
      svc::Peds().ResetPlayerActions();
      const int32_t before = s.currentArea;
      const CVector left = PlayerPosition();
      SwitchCurrentArea(s.destinationArea);
      svc::Peds().PedsAreaChanged();
      AreaTransitionManager::LoadAreaScene(s.destination);
      // A teleport may stay in its area, and then the AI has no change to hear about.
      if (s.currentArea != before) svc::AI().PlayerChangedArea(s.currentArea, left);
      PlacePlayer(s.destination, s.destinationHeading);
      svc::Camera().ResetActiveCamera();
      return true;
    }
    case 4:
      s.teleportState = 0;
      s.teleportWithScript = false;
      return false;
    default:
      s.teleportState = 0;
      return false;
  }
}
}  // namespace

int32_t GetCurrentArea() { return S().currentArea; }

// The shell hears of the change while GetCurrentArea still gives the old area; gameplay and audio
// hear of it once the new one is stored. A refused or unchanged area notifies nobody.
void SwitchCurrentArea(int32_t area) {
  if (area < 0 || area >= kAreaCount) {
    plat::Log("SwitchCurrentArea: area %d refused", area);
    return;
  }
  if (area == S().currentArea) return;
  svc::Shell().AreaChanging(area);
  CLeafEffectAreas::SetArea(area);
  S().currentArea = area;
  svc::Gameplay().AreaEntered(area);
  // The sound code reads the new area back from here, so it runs last.
  svc::Audio().AreaChanged();
}

// The pointer leads into the shared record, so its text changes with the next SetAreaScriptName
// for that area or with ResetAreaState.
const char* GetAreaScriptName(int32_t area) {
  if (area < 0 || area >= kAreaCount) return "";
  return S().areas[area].name;
}

void SetAreaScriptName(int32_t area, const char* name) {
  if (area < 0 || area >= kAreaCount) {
    plat::Log("SetAreaScriptName: area %d refused", area);
    return;
  }
  // A missing or overlong name leaves the earlier one in place rather than storing a cut one that
  // would match no script.
  if (!name || std::strlen(name) > static_cast<size_t>(kMaxAreaScriptName)) return;
  std::snprintf(S().areas[area].name, sizeof S().areas[area].name, "%s", name);
}

bool IsAreaInSoundList(int32_t area) {
  switch (area) {
    case 26:
    case 28:
    case 29:
    case 30:
    case 33:
    case 34:
    case 39:
    case 44:
    case 46:
    case 50:
    case 56:
      return true;
    default:
      return false;
  }
}

// The areas for which DoorIdle stores a way back. The set differs from the sound list: 15 is only
// here, while 30, 50 and 56 are only there.
bool IsDoorPlacementArea(int32_t area) {
  switch (area) {
    case 15:
    case 26:
    case 28:
    case 29:
    case 33:
    case 34:
    case 39:
    case 44:
    case 46:
      return true;
    default:
      return false;
  }
}

// Stops both machines and forgets the doors, so BuildDoorList has to follow. The current area, the
// script names and the scene load count stay; ResetAreaState clears those too.
void AreaTransitionManager::Reset() {
  State& s = S();
  s.doorCount = 0;
  s.activeDoor = -1;
  s.doorState = 0;
  s.trailCount = 0;
  s.teleportState = 0;
  s.teleportRequested = false;
  s.teleportWithScript = false;
  s.requested = false;
  s.transitionDoor = nullptr;
  s.approachStored = false;
  s.areaReady = false;
  s.cameraControl = false;
  s.forceLoad = false;
  s.wideStreaming = false;
  s.screenEffectRaised = false;
  s.lastPlayerPosition = PlayerPosition();
  s.enabled = true;
  ResetFadeDefaults();
}

// Pairs point lists with triggers by name key. The entries keep trigger pointers, so the list must
// be rebuilt whenever the trigger pool is refilled.
void AreaTransitionManager::BuildDoorList() {
  State& s = S();
  s.doorCount = 0;
  s.activeDoor = -1;
  CPool* lists = DATManager::PointListPool();
  CPool* triggers = DATManager::TriggerPool();
  if (!lists || !triggers) return;
  for (int32_t l = 0; l < lists->GetCapacity(); ++l) {
    auto* list = static_cast<PointList*>(lists->GetAt(l));
    if (!list || !(list->flags & (PointList::kFlagSv | PointList::kFlagDt))) continue;
    // A list carrying both flags counts as walk-in.
    const bool walkIn = (list->flags & PointList::kFlagSv) != 0;
    for (int32_t t = 0; t < triggers->GetCapacity(); ++t) {
      auto* trigger = static_cast<Trigger*>(triggers->GetAt(t));
      if (!trigger || trigger->nameKey != list->nameKey) continue;
      if (s.doorCount >= kMaxTransitionDoors) {
        plat::Log("AreaTransitionManager::BuildDoorList: more than %d doors; the rest are left out",
                  kMaxTransitionDoors);
        return;
      }
      // Only a list without points fails here, and it would fail for every other trigger too, so
      // the search moves on to the next list.
      if (!FillDoor(s.doors[s.doorCount], trigger, list, walkIn ? 0 : 1)) break;
      ++s.doorCount;
      // A walk-in list takes its first matching trigger only; the other kind gets one entry for
      // each trigger of that name.
      if (walkIn) break;
    }
  }
}

// Records the request for DoorIdle to pick up. While anything is pending or running it is dropped
// without a log line, which keeps the destination in use from being overwritten.
void AreaTransitionManager::RequestTransition(const CVector& position, float heading, int32_t area,
                                              const CVector* exit) {
  if (IsTransitionInProgress()) return;
  if (area < 0 || area >= kAreaCount) {
    plat::Log("AreaTransitionManager::RequestTransition: area %d refused", area);
    return;
  }
  State& s = S();
  s.destination = position;
  s.destinationHeading = heading;
  s.destinationArea = area;
  s.hasExit = exit != nullptr;
  // Copied, so the caller's point need not outlive the call.
  if (exit) s.exit = *exit;
  s.lastPlayerPosition = PlayerPosition();
  s.requested = true;
}

void AreaTransitionManager::RequestTransitionInCurrentArea(const CVector& position) {
  RequestTransition(position, PlayerHeading(), S().currentArea, nullptr);
}

void AreaTransitionManager::RequestTeleport(const CVector& position, float heading, int32_t area,
                                            bool withScript) {
  if (IsTransitionInProgress()) return;
  if (area < 0 || area >= kAreaCount) {
    plat::Log("AreaTransitionManager::RequestTeleport: area %d refused", area);
    return;
  }
  State& s = S();
  s.destination = position;
  s.destinationHeading = heading;
  s.destinationArea = area;
  s.hasExit = false;
  s.teleportRequested = true;
  s.teleportWithScript = withScript;
}

// Counts requests not yet picked up as well, so of two requests made in one frame the first wins.
bool AreaTransitionManager::IsTransitionInProgress() {
  const State& s = S();
  return s.doorState != 0 || s.requested || s.teleportState != 0 || s.teleportRequested;
}

// Input is taken away as soon as a door is named, before the machine starts. Door state 13 or
// ClearDoorTransition gives it back.
void AreaTransitionManager::SetTransitionDoor(const TriggerRecord* door) {
  S().transitionDoor = door;
  if (door) UserInputManager::SetGameFlowControl(false);
}
const TriggerRecord* AreaTransitionManager::GetTransitionDoor() { return S().transitionDoor; }

bool AreaTransitionManager::GetDoorApproach(CVector* position, int32_t* area, float* heading) {
  const State& s = S();
  if (position) *position = s.approachStored ? s.approachPosition : CVector();
  if (area) *area = s.approachStored ? s.approachArea : 0;
  if (heading) *heading = s.approachStored ? s.approachHeading : 0.0f;
  return s.approachStored;
}

void AreaTransitionManager::CancelDoorApproach() { S().approachStored = false; }

void AreaTransitionManager::ClearDoorTransition() {
  State& s = S();
  const bool hadDoor = s.transitionDoor != nullptr;
  s.transitionDoor = nullptr;
  s.activeDoor = -1;
  s.approachHasExit = false;
  // A running transition returns control itself at its end; giving it back here would let the
  // player act behind the fade.
  if (hadDoor && !IsTransitionInProgress()) UserInputManager::SetGameFlowControl(true);
}

bool AreaTransitionManager::GetCountdownFraction(float* fraction) {
  const State& s = S();
  // Valid only while state 4 counts; the length test also prevents a division by zero. The
  // fraction falls towards 0: 15 left of 60 gives 0.25.
  if (s.doorState != 4 || s.countdownLength <= 0) return false;
  if (fraction) *fraction = static_cast<float>(s.countdown) / static_cast<float>(s.countdownLength);
  return true;
}

int32_t AreaTransitionManager::GetDoorArea(const TriggerRecord* trigger) {
  const State& s = S();
  for (int32_t i = 0; i < s.doorCount; ++i)
    if (s.doors[i].trigger == trigger && trigger) return s.doors[i].area;
  // 255 stands for no door, and a null trigger gets it too.
  return 0xFF;
}

// Moves the player at once, outside both machines: no area switch, no scene load and no check for
// a running transition. The target's collision should already be loaded so that PlacePlayer finds
// the ground.
void AreaTransitionManager::TeleportNow(const CVector& position, float heading) {
  svc::Peds().ResetPlayerActions();
  PlacePlayer(position, heading);
  svc::Camera().ResetActiveCamera();
}

void AreaTransitionManager::LoadAreaScene(const CVector& position) {
  State& s = S();
  // True only for the duration of the load, so streaming code asking IsWideStreaming can tell an
  // area load from ordinary play.
  s.wideStreaming = true;
  // Props waiting for their trigger were asked for by the area left behind.
  ClearPendingTriggerProps();
  CWorldStreaming::LoadScene(position);
  ++s.sceneLoads;
  s.wideStreaming = false;
}

void AreaTransitionManager::CreateAreaTriggerProps(int32_t area) {
  ScopedMemoryTag tag(MemoryTagName::kWorldSetUp);
  CPool* pool = DATManager::TriggerPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i) {
    auto* t = static_cast<Trigger*>(pool->GetAt(i));
    // Triggers that already have an entity are passed over, and the perimeter is checked for null
    // before its model is read.
    if (!t || t->linkedEntity || (t->flags & Trigger::kFlagMissionSpecific) || !t->perimeter ||
        t->perimeter->placementModel == -1 || t->areaCode != area || t->datTag == kIplTriggerTag)
      continue;
    if (!svc::Gameplay().SeasonAllowsProp(t->perimeter->placementModel)) continue;
    CreatePlacedTriggerProp(t, (t->flags & Trigger::kFlagDtName) != 0);
  }
}

void AreaTransitionManager::RequestPropActionTreesAround(const CVector& position) {
  constexpr float kReach = 49.0f;
  const auto sector = [](float c) {
    // Positions off the map are clamped to the edge sectors, so the loops never index outside the
    // sector grid.
    const int32_t v = GetSectorIndexUnclamped(c);
    return v < 0 ? 0 : (v > kSectorsX - 1 ? kSectorsX - 1 : v);
  };
  // An entity can be listed in several sectors. The fresh stamp lets StampEntity accept each one
  // once in this search.
  AdvanceQueryStamp();
  for (int32_t row = sector(position.y - kReach); row <= sector(position.y + kReach); ++row)
    for (int32_t column = sector(position.x - kReach); column <= sector(position.x + kReach);
         ++column)
      for (PtrNode* list : GetSector(column, row)->lists)
        for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
          CEntity* e = GetPtrNodeEntity(n);
          if (!e || !e->IsPropAnim() || !StampEntity(e)) continue;
          // The cast relies on the IsPropAnim test above.
          auto* prop = static_cast<CPropAnim*>(e);
          if (prop->bank || prop->treeIndex < 0 || prop->treeIndex >= kStreamActionTreeCount)
            continue;
          const int32_t id = kStreamFirstActionTree + prop->treeIndex;
          const CStreamingInfo* info = CStreaming::GetInfo(id);
          // Trees already loaded or on their way are not asked for again.
          if (!info || info->loadState == STREAMSTATE_REQUESTED ||
              info->loadState == STREAMSTATE_LOADED)
            continue;
          CStreaming::RequestModel(
              id, STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION | STREAMFLAGS_DONTFADE);
        }
}

void AreaTransitionManager::Update() {
  State& s = S();
  if (!s.enabled) return;
  // Each machine ends in a waiting state within a bounded number of steps;
  // the bound keeps a hook that never lets go from spinning the frame.
  for (int i = 0; i < 32 && TeleportStep(); ++i) {
  }
  // Stepped after the teleport machine, so a teleport that finishes this frame no longer blocks a
  // door from making its request.
  for (int i = 0; i < 32 && DoorStep(); ++i) {
  }
}

void AreaTransitionManager::SetCameraControl(bool on) { S().cameraControl = on; }
void AreaTransitionManager::SetForceLoad(bool on) { S().forceLoad = on; }
void AreaTransitionManager::SetEnabled(bool on) { S().enabled = on; }
bool AreaTransitionManager::IsEnabled() { return S().enabled; }
void SetAmbientTransitionsAllowed(bool on) { S().ambientTransitionsAllowed = on; }
bool AreAmbientTransitionsAllowed() { return S().ambientTransitionsAllowed; }
void AreaTransitionManager::SignalAreaReady() { S().areaReady = true; }
void AreaTransitionManager::SetFadeStyle(int32_t style) { S().fadeStyle = style == 1 ? 1 : 0; }
// Applies to the next fade out. The countdown is in updates, and further2 is what HorizonDistance
// returns until the defaults come back.
void AreaTransitionManager::SetNextFade(bool cameraFade, int32_t countdown, int32_t further1,
                                        int32_t further2) {
  State& s = S();
  s.fadeStyle = cameraFade ? 1 : 0;
  s.countdownLength = countdown;
  s.further1 = further1;
  s.further2 = further2;
}
bool AreaTransitionManager::IsWideStreaming() { return S().wideStreaming; }
int32_t AreaTransitionManager::GetDestinationArea() { return S().destinationArea; }
CVector AreaTransitionManager::GetDestination() { return S().destination; }
int32_t AreaTransitionManager::GetDoorState() { return S().doorState; }
int32_t AreaTransitionManager::GetDoorStateTrail(int32_t* out, int32_t capacity) {
  const State& s = S();
  const int64_t kept = std::min<int64_t>(s.trailCount, kDoorStateTrail);
  int32_t copied = 0;
  // Copies oldest first. When capacity is smaller than the kept entries, the newest are the ones
  // left out; a null buffer gives 0.
  for (int64_t i = s.trailCount - kept; i < s.trailCount && out && copied < capacity; ++i)
    out[copied++] = s.trail[i % kDoorStateTrail];
  return copied;
}
int32_t AreaTransitionManager::GetTeleportState() { return S().teleportState; }
int32_t AreaTransitionManager::GetSceneLoadCount() { return S().sceneLoads; }
float AreaTransitionManager::HorizonDistance() { return static_cast<float>(S().further2); }

int32_t AreaTransitionManager::GetDoorCount() { return S().doorCount; }

// Back to the start-up values, including area 0, empty script names and no doors. No service is
// told, so this is not a way to leave an area during play.
void ResetAreaState() {
  S() = State{};
  ClearExtraScene();
  g_AreaTransitionButes = AreaTransitionButes{};
}

uint64_t HashAreaState(uint64_t h) {
  const State& s = S();
  const uint32_t words[] = {
      static_cast<uint32_t>(s.currentArea), static_cast<uint32_t>(s.doorState),
      static_cast<uint32_t>(s.teleportState), static_cast<uint32_t>(s.sceneLoads),
      (s.enabled ? 1u : 0u) | (s.ambientTransitionsAllowed ? 2u : 0u)};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) {
      // FNV-1a over each word, low byte first by shifting, so the result does not depend on the
      // machine's byte order. Area 26 goes in as 26, 0, 0, 0.
      h ^= static_cast<uint8_t>(w >> (8 * i));
      h *= 0x100000001b3ull;
    }
  return h;
}

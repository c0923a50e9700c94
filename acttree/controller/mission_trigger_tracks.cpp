/*
 * Puts mission triggers and door locks into the world when an action node starts and takes them
 * back when it ends. The tracks read their settings from their image, whose defaults the
 * constructors write. The two placed tracks look up the first point of a named point list, fill a
 * trigger record and hand it to a manager, keeping area and position because End removes by that
 * pair. The door track holds a trigger index found from a hash instead, and Update looks it up
 * again after a scene load.
 */
#include "acttree/controller/mission_trigger_tracks.h"

#include <cstddef>
#include <cmath>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/general_maths.h"
#include "acttree/core/type_id.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/mission_vehicle_triggers.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/entities/door_manager.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {
TypeIdSlot g_missionVehicleTriggerType;

// Size must be at least 1, since a terminator is written even for null text. Longer text is cut:
// with size 4, "abcdef" is stored as "abc".
void CopyText(char* out, size_t size, const char* text) {
  if (!text) {
    out[0] = 0;
    return;
  }
  // When the text fills the space strncpy writes no terminator, so the last byte is set by hand.
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}
}  // namespace

CMissionCharTriggerTrack::CMissionCharTriggerTrack()
    : PlacedTriggerTrack(sizeof(MissionCharTriggerTrackImage)) {
  using Img = MissionCharTriggerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, radius), 5.0f);
  Image().Set<uint8_t>(offsetof(Img, strict), 1);
  Image().Set<uint8_t>(offsetof(Img, movePeds), 1);
  Image().Set<int32_t>(offsetof(Img, attitudeOperator), 5);
  Image().Set<int32_t>(offsetof(Img, weaponModel), -1);
}

// Fails before anything is added when a name is missing or the list is unknown or empty. Past that
// point the track runs even if the manager refuses the trigger.
bool CMissionCharTriggerTrack::Start(ActionContext* context) {
  using Img = MissionCharTriggerTrackImage;
  const char* modelName = TextField(offsetof(Img, model));
  const char* listName = TextField(offsetof(Img, pointList));
  if (!modelName || !listName) return false;
  PointList* list = GetPointListByName(listName);
  const Point* first = list ? list->GetFirstPoint() : nullptr;
  if (!first) return false;
  CharacterTrigger t;
  t.model = CModelInfo::GetModelIndexByName(modelName);
  t.area = list->areaCode;
  t.position = first->position;
  // Point headings are in degrees and the trigger takes radians: 90 becomes about 1.571.
  t.heading = first->heading * (kPi / 180.0f);
  t.radius = Image().Get<float>(offsetof(Img, radius));
  CopyText(t.treeFile, sizeof t.treeFile, TextField(offsetof(Img, treeFile)));
  CopyText(t.nodePath, sizeof t.nodePath, TextField(offsetof(Img, nodePath)));
  t.strict = Image().Get<uint8_t>(offsetof(Img, strict)) != 0;
  t.movePeds = Image().Get<uint8_t>(offsetof(Img, movePeds)) != 0;
  t.attitudeValue = Image().Get<int32_t>(offsetof(Img, attitudeValue));
  t.attitudeOperator = Image().Get<int32_t>(offsetof(Img, attitudeOperator));
  t.blipIcon = Image().Get<int32_t>(offsetof(Img, blipIcon));
  t.blipOption = Image().Get<uint8_t>(offsetof(Img, blipOption));
  t.needsGift = Image().Get<uint8_t>(offsetof(Img, needsGift)) != 0;
  CopyText(t.giftPrompt, sizeof t.giftPrompt, TextField(offsetof(Img, giftPrompt)));
  CopyText(t.noGiftPrompt, sizeof t.noGiftPrompt, TextField(offsetof(Img, noGiftPrompt)));
  t.giftKind = Image().Get<int32_t>(offsetof(Img, giftKind));
  t.weaponModel = Image().Get<int32_t>(offsetof(Img, weaponModel));
  const char* pedNode = TextField(offsetof(Img, pedNode));
  // Empty text counts as no node, so the lookup runs only on a real path.
  t.pedNode = pedNode && pedNode[0] ? FindActionNode(pedNode, nullptr) : nullptr;
  t.mission = svc::Story().MissionOfController(context ? context->Controller : nullptr);
  // End has no trigger handle, so the area and position are kept exactly as they were handed over.
  m_area = t.area;
  m_position = t.position;
  // A refused trigger leaves this false, so End does not remove another one standing at the same
  // place.
  m_added = CMissionTriggerMgr::AddTrigger(t);
  return true;
}

bool CMissionCharTriggerTrack::End() {
  // Clearing the flag afterwards makes a second End do nothing.
  if (m_added) CMissionTriggerMgr::RemoveTrigger(m_area, m_position);
  m_added = false;
  return true;
}

CMissionVehicleTriggerTrack::CMissionVehicleTriggerTrack()
    : PlacedTriggerTrack(sizeof(MissionVehicleTriggerTrackImage)) {
  using Img = MissionVehicleTriggerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<uint8_t>(offsetof(Img, showBlip), 1);
  Image().Set<uint8_t>(offsetof(Img, option), 1);
  Image().Set<int32_t>(offsetof(Img, sprite), 3);
  Image().Set<uint8_t>(offsetof(Img, startCondition), 1);
}

TypeId CMissionVehicleTriggerTrack::GetTypeId() { return g_missionVehicleTriggerType.Get(); }
// PlacedTriggerTrack has no type id of its own, so the check goes straight on to Track.
bool CMissionVehicleTriggerTrack::IsA(TypeId t) const { return t == GetTypeId() || Track::IsA(t); }

bool CMissionVehicleTriggerTrack::Start(ActionContext* context) {
  using Img = MissionVehicleTriggerTrackImage;
  const char* listName = TextField(offsetof(Img, pointList));
  const char* modelName = TextField(offsetof(Img, model));
  PointList* list = listName ? GetPointListByName(listName) : nullptr;
  const Point* first = list ? list->GetFirstPoint() : nullptr;
  if (!first || !modelName) return false;
  MissionVehicleTrigger t;
  t.mission = svc::Story().MissionOfController(context ? context->Controller : nullptr);
  t.area = list->areaCode;
  t.position = first->position;
  // Turned back a quarter circle before the change to radians: a point heading of 90 gives 0, and
  // 0 gives about -1.571.
  t.heading = (first->heading - 90.0f) * (kPi / 180.0f);
  t.model = CModelInfo::GetModelIndexByName(modelName);
  t.markerKind = Image().Get<int32_t>(offsetof(Img, markerKind));
  t.showBlip = Image().Get<uint8_t>(offsetof(Img, showBlip)) != 0;
  t.option = Image().Get<uint8_t>(offsetof(Img, option));
  t.sprite = Image().Get<int32_t>(offsetof(Img, sprite));
  t.startCondition = Image().Get<uint8_t>(offsetof(Img, startCondition));
  CopyText(t.prompt, sizeof t.prompt, TextField(offsetof(Img, prompt)));
  CMissionVehicleTriggers::Add(t);
  m_area = t.area;
  m_position = t.position;
  // Add's result is not read, so reaching this line is what counts as added.
  m_added = true;
  return true;
}

bool CMissionVehicleTriggerTrack::End() {
  if (m_added) CMissionVehicleTriggers::Remove(m_area, m_position);
  m_added = false;
  return true;
}

namespace {
constexpr float kDoorMarkerReach = 150.0f;
constexpr float kDoorMarkerSize = 1.0f;

// These icons get blip kind 8 in CMissionDoorLockTrack::Start, the others kind 5: 12 gives 8, 15
// gives 5.
bool IsBuildingBlipIcon(int32_t icon) { return (icon >= 9 && icon <= 14) || icon == 22; }

// The door prop a trigger made, when it is a door.
CPropAnim* DoorOfTrigger(int32_t index) {
  // A negative index stands for no trigger and skips the entity lookup. The cast below is valid
  // only after the IsPropAnim test.
  CEntity* e = index >= 0 ? GetTriggerEntity(index) : nullptr;
  if (!e || !e->IsPropAnim()) return nullptr;
  auto* prop = static_cast<CPropAnim*>(e);
  return prop->IsDoorModel() ? prop : nullptr;
}
}  // namespace

CMissionDoorLockTrack::CMissionDoorLockTrack() : Track(sizeof(MissionDoorLockTrackImage)) {
  using Img = MissionDoorLockTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(Img, markerKind), -1);
  Image().Set<uint8_t>(offsetof(Img, show), 1);
  Image().Set<uint8_t>(offsetof(Img, option), 1);
  Image().Set<int32_t>(offsetof(Img, blipIcon), -1);
}

// Through the trigger's door prop when it has one, else the door table's entry.
void CMissionDoorLockTrack::SetLocked(bool on) {
  if (CPropAnim* door = DoorOfTrigger(m_trigger)) {
    door->SetLocked(on);
    return;
  }
  // The table is keyed by the hash and not by the trigger index, so the lock can be set without a
  // door prop.
  CDoorManager::SetDoorLocked(Image().Get<HashID>(offsetof(MissionDoorLockTrackImage, door)), on);
}

// Prefers the entity's position to the trigger's own. On false the output is left unwritten, so
// callers must test the result before they use it.
bool CMissionDoorLockTrack::DoorPlace(CVector* out) const {
  const Trigger* trigger = GetTriggerByIndex(m_trigger);
  if (!trigger) return false;
  const CEntity* entity = GetTriggerEntity(m_trigger);
  *out = entity ? entity->GetPosition() : trigger->position;
  return true;
}

bool CMissionDoorLockTrack::Start(ActionContext* context) {
  using Img = MissionDoorLockTrackImage;
  // -1 means no blip. It is reset first so that an early return leaves End nothing to remove.
  m_blip = -1;
  const HashID key = Image().Get<HashID>(offsetof(Img, door));
  if (!key) return false;
  // Must come before SetLocked and DoorPlace, which both work from m_trigger.
  m_trigger = FindTriggerIndexByHash(key);
  // Update compares against this count to notice that the index above may be stale.
  m_sceneLoads = AreaTransitionManager::GetSceneLoadCount();
  m_mission = svc::Story().MissionOfController(context ? context->Controller : nullptr);
  SetLocked(Image().Get<uint8_t>(offsetof(Img, lock)) != 0);
  CVector at;
  if (Image().Get<uint8_t>(offsetof(Img, show)) && DoorPlace(&at)) {
    const int32_t icon = Image().Get<int32_t>(offsetof(Img, blipIcon));
    m_blip = svc::Hud().AddCoordBlip(IsBuildingBlipIcon(icon) ? 8 : 5, at, icon,
                                     Image().Get<uint8_t>(offsetof(Img, option)), m_mission);
  }
  return true;
}

bool CMissionDoorLockTrack::Update(float) {
  using Img = MissionDoorLockTrackImage;
  // A new scene reloads the triggers: the door is found again.
  if (AreaTransitionManager::GetSceneLoadCount() != m_sceneLoads) {
    m_sceneLoads = AreaTransitionManager::GetSceneLoadCount();
    m_trigger = FindTriggerIndexByHash(Image().Get<HashID>(offsetof(Img, door)));
  }
  CVector at, player;
  // The marker is for a shown door that this track does not lock. Each path returns true, so the
  // track does not end itself.
  if (Image().Get<uint8_t>(offsetof(Img, lock)) || !Image().Get<uint8_t>(offsetof(Img, show)) ||
      !DoorPlace(&at) || !svc::Peds().PlayerPosition(player))
    return true;
  // Height is left out of the distance. With the door at (0, 0) and the player at (90, 120) it is
  // exactly 150, which is not below the reach, so no marker is asked for.
  if (std::hypot(at.x - player.x, at.y - player.y) < kDoorMarkerReach)
    svc::Hud().RequestWorldMarker(
        static_cast<uint8_t>(Image().Get<int32_t>(offsetof(Img, markerKind))), at, kDoorMarkerSize,
        0.0f);
  return true;
}

bool CMissionDoorLockTrack::End() {
  using Img = MissionDoorLockTrackImage;
  // Restoring sets the opposite of the lock byte, not a remembered state: a track that locked the
  // door unlocks it, and one that unlocked it locks it.
  if (Image().Get<uint8_t>(offsetof(Img, restore))) {
    // A scene may have loaded since the last Update, so the index is looked up again before it is
    // used.
    m_trigger = FindTriggerIndexByHash(Image().Get<HashID>(offsetof(Img, door)));
    SetLocked(Image().Get<uint8_t>(offsetof(Img, lock)) == 0);
  }
  // 0 counts as a valid blip, hence the test against the -1 marker.
  if (m_blip >= 0) svc::Hud().RemoveBlip(m_blip);
  m_blip = -1;
  return true;
}

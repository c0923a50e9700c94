#include "acttree/controller/mission_trigger_tracks.h"

#include <cstddef>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/general_maths.h"
#include "acttree/core/type_id.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/mission_vehicle_triggers.h"
#include "services/story_service.h"
#include "world/models/model_info.h"
#include "world/region/point_lists.h"

namespace {
TypeIdSlot g_missionVehicleTriggerType;

void CopyText(char* out, size_t size, const char* text) {
  if (!text) {
    out[0] = 0;
    return;
  }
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
  t.pedNode = pedNode && pedNode[0] ? FindActionNode(pedNode, nullptr) : nullptr;
  t.mission = svc::Story().MissionOfController(context ? context->Controller : nullptr);
  m_area = t.area;
  m_position = t.position;
  m_added = CMissionTriggerMgr::AddTrigger(t);
  return true;
}

bool CMissionCharTriggerTrack::End() {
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
  m_added = true;
  return true;
}

bool CMissionVehicleTriggerTrack::End() {
  if (m_added) CMissionVehicleTriggers::Remove(m_area, m_position);
  m_added = false;
  return true;
}

/*
 * Turns tree parameters into calls on the HUD, minigame and ped services. Each track keeps its
 * parameters in a raw image addressed by field offset; the constructors here write the defaults,
 * and the lifecycle methods read the fields back when they run. State that must outlast a call,
 * the timer's start time and the blip's handle, lives in that same image: Start writes it, and
 * Update or End relies on it, so Start has to come first. Missing peds, names or entities make a
 * step do nothing rather than fail the track.
 */
#include "acttree/controller/hud_tracks.h"

#include <cstddef>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {
// Flashing this component also switches a separate money flash, so both flashing methods compare
// against it.
constexpr int32_t kMoneyComponent = 13;
}  // namespace

HUDComponentVisiblityTrack::HUDComponentVisiblityTrack()
    : Track(sizeof(HudComponentVisibilityTrackImage)) {
  Image().Set<uint8_t>(offsetof(HudComponentVisibilityTrackImage, visible), 1);
}

bool HUDComponentVisiblityTrack::End() {
  using Img = HudComponentVisibilityTrackImage;
  svc::Hud().SetHudComponentVisible(Image().Get<int32_t>(offsetof(Img, kind)),
                                    Image().Get<uint8_t>(offsetof(Img, visible)) != 0);
  return true;
}

HUDComponentFlashingTrack::HUDComponentFlashingTrack()
    : Track(sizeof(HudComponentFlashingTrackImage)) {
  Image().Set<uint8_t>(offsetof(HudComponentFlashingTrackImage, flash), 1);
}

bool HUDComponentFlashingTrack::Start(ActionContext*) {
  using Img = HudComponentFlashingTrackImage;
  const int32_t kind = Image().Get<int32_t>(offsetof(Img, kind));
  const bool flash = Image().Get<uint8_t>(offsetof(Img, flash)) != 0;
  svc::Hud().SetHudComponentFlashing(kind, flash);
  // The money flash is touched only when the parameter asks for flashing. End tests the same
  // condition, so a track that stops the flashing leaves it alone both times.
  if (kind == kMoneyComponent && flash) svc::Hud().SetMoneyFlash(true);
  return true;
}

bool HUDComponentFlashingTrack::End() {
  using Img = HudComponentFlashingTrackImage;
  if (!Image().Get<uint8_t>(offsetof(Img, undo))) return true;
  const int32_t kind = Image().Get<int32_t>(offsetof(Img, kind));
  const bool flash = Image().Get<uint8_t>(offsetof(Img, flash)) != 0;
  // The undo is the opposite of the parameter, not the state found at the start: with flash 1 the
  // component ends up steady even if it was flashing before.
  svc::Hud().SetHudComponentFlashing(kind, !flash);
  if (kind == kMoneyComponent && flash) svc::Hud().SetMoneyFlash(false);
  return true;
}

HUDFlashBlipTrack::HUDFlashBlipTrack() : Track(sizeof(HudWordTrackImage)) {
  Image().Set<int32_t>(offsetof(HudWordTrackImage, value), 8);
}

bool HUDFlashBlipTrack::End() {
  svc::Hud().FlashRadarBlipsWithIcon(Image().Get<int32_t>(offsetof(HudWordTrackImage, value)));
  return true;
}

bool WeaponWheelOffTrack::End() {
  // Only the low byte of the word counts as the flag: 1 passes true, while 256 masks to 0 and
  // passes false. A wheel that is not open is left alone.
  if (svc::Hud().WeaponWheelOpen())
    svc::Hud().CloseWeaponWheel((Image().Get<int32_t>(offsetof(HudWordTrackImage, value)) & 0xff) !=
                                0);
  return true;
}

bool HUDSetTagShapeTrack::Start(ActionContext*) {
  svc::Hud().SetTagShape(Image().Get<int32_t>(offsetof(HudWordTrackImage, value)));
  return true;
}

GameTimerTrack::GameTimerTrack() : Track(sizeof(GameTimerTrackImage)) {
  using Img = GameTimerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // Unless the tree data says otherwise, five seconds are counted down and the big script text is
  // cleared at both ends.
  Image().Set<float>(offsetof(Img, duration), 5.0f);
  Image().Set<uint8_t>(offsetof(Img, countDown), 1);
  Image().Set<uint8_t>(offsetof(Img, clear), 1);
}

bool GameTimerTrack::Start(ActionContext*) {
  using Img = GameTimerTrackImage;
  Image().Set<uint32_t>(offsetof(Img, startMs), CFrameTimer::m_gameTimeMs);
  if (Image().Get<uint8_t>(offsetof(Img, clear))) svc::Hud().ClearBigScriptText();
  return true;
}

// A tree that names no text shows none; the time still runs.
bool GameTimerTrack::Update(float) {
  using Img = GameTimerTrackImage;
  const float elapsed = static_cast<float>(CFrameTimer::m_gameTimeMs -
                                           Image().Get<uint32_t>(offsetof(Img, startMs))) /
                        1000.0f;
  const float duration = Image().Get<float>(offsetof(Img, duration));
  HudService& hud = svc::Hud();
  // The text is printed anew on each update, so the previous number is cleared first, whatever the
  // clear parameter says.
  hud.ClearBigScriptText();
  // With a duration of 5, 1500 ms after the start elapsed is 1.5: counting down shows 3.5,
  // counting up 1.5. Whole seconds cut the fraction off, so 3.5 becomes 3.
  const float shown = Image().Get<uint8_t>(offsetof(Img, countDown)) ? duration - elapsed : elapsed;
  if (const char* text = TextField(offsetof(Img, text))) {
    if (Image().Get<uint8_t>(offsetof(Img, wholeSeconds)))
      hud.PushTextParamInt(static_cast<int32_t>(shown));
    else
      hud.PushTextParamFloat(shown);
    hud.PrintBigScriptText(text, 1.1f);
  }
  // The test uses the time left, not the number shown, so counting up ends at the same moment.
  // Exactly at the duration it still returns true.
  return duration - elapsed >= 0.0f;
}

bool GameTimerTrack::End() {
  if (Image().Get<uint8_t>(offsetof(GameTimerTrackImage, clear))) svc::Hud().ClearBigScriptText();
  return true;
}

namespace {
// A name parameter that names nothing: none, empty or "NONE".
const char* NamedOrNull(const char* name) {
  return name && *name && std::strcmp(name, "NONE") != 0 ? name : nullptr;
}

// The numbered point (1-based; 0 the first) of a list, the last one when the
// list is shorter; false for no list or an empty one.
bool PointOfList(const char* name, int32_t number, CVector* at) {
  PointList* list = GetPointListByName(name);
  if (!list) return false;
  const Point* p = list->GetFirstPoint();
  if (!p) return false;
  // The walk stops at the list's end, so a bad number cannot run on.
  const int32_t count = list->GetPointCount();
  // The first point is already in hand, so point 3 takes two steps. In a list of 5, number 9 takes
  // four steps and stays on the fifth point; 1, 0 or a negative number takes none.
  for (int32_t i = 1; i < number && i < count; ++i) {
    const Point* next = list->GetNextPoint();
    if (!next) break;
    p = next;
  }
  *at = p->position;
  return true;
}
}  // namespace

AddRadarBlipTrack::AddRadarBlipTrack() : Track(sizeof(AddRadarBlipTrackImage)) {
  using Img = AddRadarBlipTrackImage;
  Image().Set<int32_t>(offsetof(Img, icon), 2);
  Image().Set<int32_t>(offsetof(Img, display), 1);
  Image().Set<int32_t>(offsetof(Img, kind), 4);
  // -1 stands for no blip, so End removes nothing until Start has stored a real handle.
  Image().Set<int32_t>(offsetof(Img, handle), -1);
}

bool AddRadarBlipTrack::Start(ActionContext* context) {
  using Img = AddRadarBlipTrackImage;
  Image().Set<int32_t>(offsetof(Img, handle), -1);
  const int32_t kind = Image().Get<int32_t>(offsetof(Img, kind));
  const int32_t icon = Image().Get<int32_t>(offsetof(Img, icon));
  const int32_t display = Image().Get<int32_t>(offsetof(Img, display));
  int32_t handle = -1;
  // The kind decides what the blip is tied to: 2, 6 and 13 use the context's ped, 4, 5 and 8 to 10
  // a point of a list, and 7 a trigger's entity. Other kinds add no blip.
  switch (kind) {
    case 2:
    case 6:
    case 13:
      if (context && context->Ped) {
        const int32_t ped = CPools::GetPedHandle(context->Ped);
        if (ped != -1) handle = svc::Hud().AddTrackEntityBlip(kind, ped, display, icon);
      }
      break;
    case 4:
    case 5:
    case 8:
    case 9:
    case 10: {
      CVector at;
      const char* list = NamedOrNull(TextField(offsetof(Img, pointList)));
      // A point exactly at the world origin counts as unset and gets no blip.
      if (list && PointOfList(list, Image().Get<int32_t>(offsetof(Img, point)), &at) &&
          !(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f))
        handle = svc::Hud().AddTrackCoordBlip(kind, at, display, icon,
                                              Image().Get<uint8_t>(offsetof(Img, flag)) != 0);
      break;
    }
    case 7:
      if (const char* name = NamedOrNull(TextField(offsetof(Img, trigger)))) {
        const int32_t slot = FindTriggerIndexByName(name);
        CEntity* entity = slot >= 0 ? GetTriggerEntity(slot) : nullptr;
        // The type check must come before the cast: a trigger may hold an entity that is not a
        // prop anim, and that one yields no handle.
        const int32_t prop = entity && entity->IsPropAnim()
                                 ? CPools::GetPropAnimHandle(static_cast<CPropAnim*>(entity))
                                 : -1;
        if (prop != -1) handle = svc::Hud().AddTrackEntityBlip(7, prop, display, icon);
      }
      break;
    default:
      break;
  }
  // Stored even when it is -1; a blip that could not be made does not fail the start.
  Image().Set<int32_t>(offsetof(Img, handle), handle);
  return true;
}

bool AddRadarBlipTrack::End() {
  using Img = AddRadarBlipTrackImage;
  const int32_t handle = Image().Get<int32_t>(offsetof(Img, handle));
  if (handle != -1) {
    svc::Hud().RemoveBlip(handle);
    // Forgetting the handle keeps a second End from removing the same blip twice.
    Image().Set<int32_t>(offsetof(Img, handle), -1);
  }
  return true;
}

bool SetOverheadIconTrack::Start(ActionContext* context) {
  using Img = SetOverheadIconTrackImage;
  if (!context || !context->Ped) return true;
  CPed* ped = context->Ped;
  // The threat replaces the ped altogether; with no threat ped to be found, no marker is set, not
  // even on the ped itself.
  if (Image().Get<uint8_t>(offsetof(Img, onTarget))) ped = svc::Peds().PedOf(svc::AI().Threat(ped));
  if (ped) svc::Peds().SetMarkerKind(ped, Image().Get<int32_t>(offsetof(Img, kind)));
  return true;
}

CompletionDisplayTrack::CompletionDisplayTrack() : Track(sizeof(CompletionDisplayTrackImage)) {
  Image().Set<uint8_t>(offsetof(CompletionDisplayTrackImage, passed), 1);
}

bool CompletionDisplayTrack::Start(ActionContext*) {
  using Img = CompletionDisplayTrackImage;
  // At most 32 characters of the title are used.
  char title[33] = {};
  // The copy stops one short of the zeroed buffer, so a title of 32 or more characters still ends
  // in a zero. A missing or empty title goes on as null.
  if (const char* t = TextField(offsetof(Img, title))) std::strncpy(title, t, sizeof(title) - 1);
  svc::Minigames().ShowTrackCompletion(
      title[0] ? title : nullptr, Image().Get<uint8_t>(offsetof(Img, passed)) != 0,
      Image().Get<float>(offsetof(Img, reward)), TextField(offsetof(Img, subtitle)),
      Image().Get<uint8_t>(offsetof(Img, uber)) != 0);
  return true;
}

/*
 * Pages through the missions, side activities or objectives on offer and shows the chosen title
 * for a short while. Render drives it: it reads the pad and calls NextMission, NextActivity or
 * NextObjective, which pick an index and hand it to a Select call that sets mode, restarts the
 * timer and marks the radar. Render then counts the timer down and draws by mode: 1 mission, 2
 * activity, 3 objective, 0 nothing. The indices outlive the display, so a later press can take up
 * where the player left off.
 */
#include "hud/hud_tasks.h"

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "gameplay/mission_data.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "render/draw_2d.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"

namespace {
constexpr int kTitleStyle = 4;
constexpr int kObjectiveText = 512;
constexpr int kMaxObjectives = 10;
constexpr float kIconWidth = 32.0f;
constexpr float kIconGap = 6.0f;

HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }

// An entry is on offer when its kind fits, its data does not hide it, and its status has the
// available bit set and the finished bit clear. A negative index or a missing data or status entry
// counts as not on offer.
bool OfferedWithKind(int index, bool activity) {
  if (index < 0) return false;
  const CMissionData* data = CMissionMgr::GetMissionData(index);
  const CMissionStatus* status = CMissionMgr::GetMissionStatus(index);
  if (!data || !status) return false;
  const int32_t kind = data->Kind();
  const bool kindFits =
      activity ? (kind == kMissionKindClass || kind == kMissionKindStoryAlt) : kind == 0;
  return kindFits && !data->Hidden() && (status->flags & kMissionAvailable) &&
         !(status->flags & HUDTasks::kMissionFinishedFlag);
}

}  // namespace

bool HUDTasks::IsSelectableMission(int index) { return OfferedWithKind(index, false); }

bool HUDTasks::IsSelectableActivity(int index) {
  return OfferedWithKind(index, true) && !CMissionMgr::IsKind1MissionActive() &&
         !CMissionMgr::IsKind5MissionActive();
}

// The icon of the blip the mission tags, wherever it sits: only the highlight
// reads a blip in the first slot as none.
int32_t HUDTasks::MissionBlipIcon(int index) {
  const HUDRadar* radar = Radar();
  if (!radar || index < 0) return -1;
  for (const RadarBlip& b : radar->blips)
    if ((b.flags & kBlipInUse) && b.tag == index) return b.icon;
  return -1;
}

// Finds the blip through the current mode and index, so it has to run before either is
// overwritten; otherwise the old highlight would stay on the radar.
void HUDTasks::ClearHighlight() {
  HUDRadar* radar = Radar();
  if (!radar) return;
  if (mode == 1) radar->ClearHighlight(radar->FindBlipByTag(mission));
  if (mode == 2) radar->ClearHighlight(radar->FindBlipByTag(activity));
}

void HUDTasks::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  ClearHighlight();
  timer = -1.0f;
  mode = 0;
  mission = missionIcon = activity = activityIcon = objective = -1;
}

void HUDTasks::Select(int index, int newMode) {
  ClearHighlight();
  timer = -1.0f;
  mode = newMode;
  (newMode == 1 ? mission : activity) = index;
  (newMode == 1 ? missionIcon : activityIcon) = MissionBlipIcon(index);
  if (HUDRadar* radar = Radar()) {
    const BlipHandle blip = radar->FindBlipByTag(index);
    if (radar->SlotOf(blip) >= 0) radar->HighlightBlip(blip);
  }
  timer = kShowSeconds;
  ++CurrentHudState().tasksListed;
}

void HUDTasks::SelectMission(int index) { Select(index, 1); }
void HUDTasks::SelectActivity(int index) { Select(index, 2); }

void HUDTasks::SelectObjective(int index) {
  ClearHighlight();
  timer = kShowSeconds;
  mode = 3;
  objective = index;
  if (HUDRadar* radar = Radar()) radar->FlashAllObjectiveBlips();
  ++CurrentHudState().tasksListed;
}

void HUDTasks::NextMission() {
  // When no mission title is showing, a press brings back the remembered mission if it is still on
  // offer; otherwise the search moves on from it.
  if (mode != 1 && IsSelectableMission(mission)) {
    SelectMission(mission);
    return;
  }
  const int32_t count = CMissionMgr::GetNumMissions();
  for (int32_t k = 1; k <= count; ++k) {
    // The search wraps and tries the starting mission last. With 5 missions and mission 3 the
    // order is 4, 0, 1, 2, 3; with mission -1 the first try is 0.
    const int32_t i = ((mission + k) % count + count) % count;
    if (IsSelectableMission(i)) {
      SelectMission(i);
      return;
    }
  }
}

void HUDTasks::NextActivity() {
  if (mode != 2 && IsSelectableActivity(activity)) {
    SelectActivity(activity);
    return;
  }
  const int32_t count = CMissionMgr::GetNumMissions();
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t i = ((activity + k) % count + count) % count;
    if (IsSelectableActivity(i)) {
      SelectActivity(i);
      return;
    }
  }
}

bool HUDTasks::ObjectiveOpen(int index) const {
  if (index < 0 || index >= kMaxObjectives || !CMissionObjectiveMgr::IsListed(index)) return false;
  const CMissionObjective* o = CMissionObjectiveMgr::GetObjective(index);
  return o && !o->completed;
}

void HUDTasks::NextObjective() {
  if (mode != 3 && ObjectiveOpen(objective)) {
    SelectObjective(objective);
    return;
  }
  // The chain from the selected objective on (from its head when none is),
  // to the first one still open.
  int32_t at = objective >= 0 && CMissionObjectiveMgr::IsListed(objective)
                   ? CMissionObjectiveMgr::GetObjective(objective)->next
                   : CMissionObjectiveMgr::Head();
  // With a chain 2, 5, 7, all open, presses while the title shows give 2, 5, 7, then a cleared
  // display, then 2 again, because running off the end sets objective to -1. The guard ends the
  // walk after kMaxObjectives links even if the chain loops.
  for (int guard = 0; at >= 0 && guard < kMaxObjectives; ++guard) {
    if (ObjectiveOpen(at)) {
      SelectObjective(at);
      return;
    }
    const CMissionObjective* o = CMissionObjectiveMgr::GetObjective(at);
    at = o ? o->next : -1;
  }
  objective = -1;
  ClearSelection();
}

void HUDTasks::ClearSelection() {
  ClearHighlight();
  mode = 0;
  timer = -1.0f;
}

void HUDTasks::Render() {
  if (HUDManager::IsBigScriptTextShowing() || svc::Minigames().ShowingCompletionMessage()) {
    ClearSelection();
    return;
  }
  const bool running = CMissionMgr::IsAnyMissionRunning();
  // Dropping the index here keeps the next mission from opening at an objective of the last one;
  // mode 3 then falls back to 0 below.
  if (!running) objective = -1;
  if (mode == 3 && !ObjectiveOpen(objective)) {
    objective = -1;
    mode = 0;
  }
  if (UserInputManager::IsPlayerInputAllowed()) {
    if (IsPadButtonBeingPressed(kActivityInput, 0))
      NextActivity();
    else if (IsPadButtonBeingPressed(kMissionInput, 0))
      running ? NextObjective() : NextMission();
  }
  if (!(timer > 0.0f)) return;
  // A time step of 1.0 takes off 0.02 seconds, so a selection of 1.5 seconds lasts about 75 such
  // steps.
  timer -= 0.02f * CFrameTimer::m_timeStep;

  CTextFont::SetDefaultStyle();
  const CFontSetup* style = CTextFont::GetFixedStyle(kTitleStyle);
  const CFontSetup fallback;
  if (!style) style = &fallback;
  char16_t text[kObjectiveText];
  int32_t icon = -1;
  if (mode == 1 || mode == 2) {
    const int32_t index = mode == 1 ? mission : activity;
    icon = mode == 1 ? missionIcon : activityIcon;
    const CMissionData* data = CMissionMgr::GetMissionData(index);
    const char16_t* title = data && data->Title() ? CTextDatabase::Lookup(data->Title()) : nullptr;
    CTextFont::ExpandText(text, kObjectiveText, title);
  } else if (mode == 3) {
    char narrow[kObjectiveText] = {};
    if (const CMissionObjective* o = CMissionObjectiveMgr::GetObjective(objective))
      o->PrintText(narrow, sizeof narrow);
    Utf8ToWide(reinterpret_cast<const uint8_t*>(narrow), text, kObjectiveText);
  } else {
    // Reached when the shown objective closes while the timer still runs: mode is 0 by then, and
    // an empty string is drawn until the time is up.
    text[0] = 0;
  }
  CTextFont::SetJustify(0);
  const float y = style->y + 40.0f;
  const float width = CTextFont::GetStringWidth(text, true);
  const NiTexture* sprite = icon >= 0 ? svc::Hud().RadarIconSprite(icon) : nullptr;
  float x = 320.0f - width / 2.0f;
  if (sprite) {
    // Icon, gap and text are centred on 320 as one block. For text 100 wide, left is 320 - 138 / 2
    // = 251, and the text runs from 289 to 389.
    const float left = 320.0f - (kIconWidth + kIconGap + width) / 2.0f;
    DrawTexturedBox(left, y, left + kIconWidth, y + kIconWidth, const_cast<NiTexture*>(sprite),
                    CColourRGBA{255, 255, 255, 255}, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    x = left + kIconWidth + kIconGap;
  }
  SetTextColour(style->colour);
  CTextFont::SetFlag(kTextShadowPass, true);
  CTextFont::PrintString(x, y, text, true);
  CTextFont::SetFlag(kTextShadowPass, false);
  CTextFont::DrawQueuedText();

  if (timer < 0.0f) {
    ClearHighlight();
    mode = 0;
    timer = -1.0f;
  }
}

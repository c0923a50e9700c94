/*
 * Shows one of two lists, chosen when the screen opens: the running mission's objectives, or the
 * available story tasks and classes. Open fills member rows and adds them to the list; the list
 * calls back into the rows to measure and draw them. Update moves the selection and passes an
 * accept press to the selected row, which flips a bit in the mission's status. The task count
 * stays zero during a mission, and Render uses it to choose the help line.
 */
#include "frontend/screens/tasks_screen.h"

#include <cstdio>

#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/mission_data.h"
#include "render/render_services.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"
#include "story/missions/mission_slot.h"

namespace {

constexpr int kLeft = 0, kCentre = 2;
constexpr int kSmall = 1, kGeneric = 3;
const CColourRGBA kRuleColour{140, 184, 189, 255};

// A null key and a failed lookup both become an empty string, so the row code can measure and
// print the result without a check.
const char16_t* Text(const char* key) {
  const char16_t* text = key ? CTextDatabase::Lookup(key) : nullptr;
  return text ? text : u"";
}
const char* MissionName(int32_t mission) {
  const CMissionData* data = CMissionMgr::GetMissionData(mission);
  return data && data->Name() ? data->Name() : "";
}
// Takes a column width and turns it into the right-hand wrap edge. It leaves the text style and
// wrap edge changed.
TextBox Measure(const char16_t* text, int size, float x, float width) {
  SetFrontEndTextStyle(kFeWhite, kLeft, size, false);
  CTextFont::State().wrapLeftX = x + width;
  return CTextFont::GetStringExtent(x, 0.0f, text);
}
// True when the direction is down on pad 0 and its repeat timer has run out, so holding it steps
// at intervals instead of on each update.
bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }
int32_t RunningMission() {
  const CMissionSlot* slot = CMissionMgr::GetActiveSlot();
  return slot ? slot->mission : -1;
}

}  // namespace

void FETasks::CTitle::GetExtent(TextBox* rect, float x, float width) {
  *rect = Measure(Text(key), kGeneric, x, width);
}
void FETasks::CTitle::Draw(float x, float y, float, float, bool) {
  // The header style lives on the screen, so a row without an owner has nothing to draw with.
  if (owner) PrintHighlightedRow(x, y, Text(key), owner->headerStyle);
}

void FETasks::CTaskTitle::GetExtent(TextBox* rect, float x, float width) {
  *rect = Measure(Text("FE_TASKTITLE"), kGeneric, x, width);
}
void FETasks::CTaskTitle::Draw(float x, float y, float, float, bool) {
  if (!owner) return;
  // The mission name must be pushed before the title is printed, as it fills that text's
  // parameter.
  CTextFont::PushStringParam(Text(MissionName(mission)));
  PrintHighlightedRow(x, y, Text("FE_TASKTITLE"), owner->headerStyle);
}

void FETasks::CAvailableTask::GetExtent(TextBox* rect, float x, float width) {
  // Reserves a scaled 20 unit icon and a 5 unit margin on the right. With x = 100, width = 400 and
  // scale 1 the column starts at 475, and the text gets 370 units from 105.
  const float iconColumn = x + width - 20.0f * CPreferences::s_scale2D[kScale2DX] - 5.0f;
  *rect = Measure(Text(MissionName(mission)), kSmall, x + 5.0f, iconColumn - x - 5.0f);
}

void FETasks::CAvailableTask::Draw(float x, float y, float width, float, bool selected) {
  const float fx = CPreferences::s_scale2D[kScale2DX], fy = CPreferences::s_scale2D[kScale2DY];
  // Must stay the same as the sum in GetExtent, or the text would wrap at a different place from
  // where it was measured.
  const float iconColumn = x + width - 20.0f * fx - 5.0f;
  const CMissionStatus* status = CMissionMgr::GetMissionStatus(mission);
  // A set bit means hidden, and a mission without a status counts as not shown.
  const bool blipShown = status && !(status->flags & kMissionBlipHidden);
  if (blipShown && icon >= 0)
    if (const NiTexture* sprite = svc::Hud().RadarIconSprite(icon))
      DrawGlyphQuad(sprite, iconColumn, y - 2.0f, iconColumn + 20.0f * fx, y - 2.0f + 20.0f * fy,
                    0.0f, 0.0f, 1.0f, 1.0f, CColourRGBA{255, 255, 255, 255}, 0.0f, 0);
  SetFrontEndTextStyle(selected ? kFeWhite : kFeLightBlue2, kLeft, kSmall, selected);
  CTextFont::State().wrapLeftX = iconColumn;
  PrintFrontEndText(x + 5.0f, y, Text(MissionName(mission)), selected ? kFeWhite : kFeLightBlue2,
                    kLeft, kSmall, selected);
  // The dots run from the end of the printed name to 4 units before the icon, so this has to
  // follow the print call.
  DrawDottedLeader(GetLastFrontEndTextBox().right, iconColumn - 4.0f, y);
}

// Toggles one bit and leaves the other flags alone, so a second press restores the blip. The
// change is made in the mission manager's own status, not in a copy held by the row.
void FETasks::CAvailableTask::Activate() {
  if (CMissionStatus* status = CMissionMgr::GetMissionStatus(mission))
    status->flags ^= kMissionBlipHidden;
}

namespace {
void ObjectiveText(int32_t index, char16_t* out, int size) {
  // Ends the string first, so a missing objective leaves valid empty text.
  out[0] = 0;
  const CMissionObjective* objective = CMissionObjectiveMgr::GetObjective(index);
  if (!objective) return;
  char text[512] = {};
  objective->PrintText(text, sizeof text);
  int n = 0;
  // Stops one short of size to leave room for the terminator. The cast through uint8_t keeps bytes
  // above 127 positive: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; text[n] && n + 1 < size; ++n) out[n] = char16_t(uint8_t(text[n]));
  out[n] = 0;
}
}  // namespace

void FETasks::CObjective::GetExtent(TextBox* rect, float x, float width) {
  char16_t text[512];
  // Measure gets x + 5 and width - 5, so the indent does not move the right edge.
  ObjectiveText(objective, text, 512);
  *rect = Measure(text, kSmall, x + 5.0f, width - 5.0f);
}

void FETasks::CObjective::Draw(float x, float y, float, float, bool) {
  char16_t text[512];
  ObjectiveText(objective, text, 512);
  // Looked up on each draw, so an objective completed while the screen is open changes colour at
  // once; its place in the list stays until the next Open.
  const CMissionObjective* o = CMissionObjectiveMgr::GetObjective(objective);
  PrintFrontEndText(x + 5.0f, y, text, o && o->completed ? kFeLightBlue2 : kFeWhite, kLeft, kSmall,
                    false);
}

void FETasks::CNoItems::GetExtent(TextBox* rect, float x, float width) {
  *rect = Measure(Text(key), kSmall, x + 5.0f, width - 5.0f);
}
void FETasks::CNoItems::Draw(float x, float y, float, float, bool) {
  PrintFrontEndText(x + 5.0f, y, Text(key), kFeLightBlue2, kLeft, kSmall, false);
}

// ---- the screen -------------------------------------------------------------

FETasks::FETasks() {
  // Open picks these by index: 0 for tasks, 1 for classes and, in noItems, 2 for objectives.
  titles[0].key = "TASKS";
  titles[1].key = "CLASSES";
  noItems[0].key = "FE_NOTASKS";
  noItems[1].key = "FE_NOCLASSES";
  noItems[2].key = "FE_NOOBJECTIVES";
  // The rows keep a pointer back to this object, so the screen must stay at its address.
  for (CTitle& t : titles) t.owner = this;
  taskTitle.owner = this;
  for (CAvailableTask& t : tasks) t.owner = this;
  for (CObjective& o : objectives) o.owner = this;
  for (CNoItems& n : noItems) n.owner = this;
}

void FETasks::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  char text[128] = {};
  // A style is parsed only if the archive has the string; otherwise it keeps its earlier value.
  if (archive.ReadString(text, sizeof text, "GameCompletionStyle")) completionStyle.Parse(text);
  if (archive.ReadString(text, sizeof text, "TasksHeaderStyle")) headerStyle.Parse(text);
  list.Load(archive);
}

void FETasks::Open() {
  taskCount = 0;
  completion = CGameCompletionMgr::GetPercentComplete();
  list.Reset();
  auto add = [this](CTaskItem& row, bool selectable) {
    row.selectable = selectable ? 1 : 0;
    list.AddItem(&row);
  };
  if (CMissionMgr::IsAnyMissionActive()) {
    taskTitle.mission = RunningMission();
    add(taskTitle, false);
    // Open objectives come first and completed ones take what is left of the ten rows: 7 open and
    // 5 completed give 7 and 3.
    int32_t rows = 0;
    int32_t index = -1;
    CMissionObjectiveMgr::BeginIteration();
    while (rows < 10 && CMissionObjectiveMgr::NextOpen(&index))
      objectives[rows++].objective = index;
    // The second pass restarts the iteration, as the first has already run through the objectives.
    CMissionObjectiveMgr::BeginIteration();
    while (rows < 10 && CMissionObjectiveMgr::NextCompleted(&index))
      objectives[rows++].objective = index;
    for (int32_t r = 0; r < rows; ++r) add(objectives[r], false);
    if (rows == 0) add(noItems[2], false);
    // Leaves taskCount at zero, so no row counts as available for toggling.
    return;
  }
  // Classes and tasks on offer, in mission order; the list room bounds both.
  int32_t classes[kTaskRowCapacity], found[kTaskRowCapacity];
  int32_t classCount = 0, foundCount = 0;
  for (int32_t m = 0; m < CMissionMgr::GetNumMissions(); ++m) {
    const CMissionData* data = CMissionMgr::GetMissionData(m);
    const CMissionStatus* status = CMissionMgr::GetMissionStatus(m);
    if (!data || !status || data->Hidden() || !(status->flags & kMissionAvailable)) continue;
    if (data->Kind() == kMissionKindClass && classCount < kTaskRowCapacity)
      classes[classCount++] = m;
    else if (data->IsStoryKind() && foundCount < kTaskRowCapacity)
      found[foundCount++] = m;
  }
  add(titles[0], false);
  // Walks backwards so the highest mission number is on top: found missions 3, 8 and 12 are listed
  // as 12, 8, 3. Classes below keep ascending order.
  for (int32_t i = foundCount - 1; i >= 0 && taskCount < kTaskRowCapacity; --i) {
    CAvailableTask& row = tasks[taskCount++];
    row.mission = found[i];
    row.icon = svc::Hud().MissionRadarIcon(found[i]);
    add(row, true);
  }
  // This test works because no class rows have been added yet; taskCount goes on to count both
  // kinds.
  if (taskCount == 0) add(noItems[0], false);
  add(titles[1], false);
  // Counted apart from taskCount, which already includes the story tasks.
  int32_t classRows = 0;
  for (int32_t i = 0; i < classCount && taskCount < kTaskRowCapacity; ++i, ++classRows) {
    CAvailableTask& row = tasks[taskCount++];
    row.mission = classes[i];
    // A negative icon makes Draw leave out the sprite.
    row.icon = -1;
    add(row, true);
  }
  if (classRows == 0) add(noItems[1], false);
  // Starting before the first row lets SelectNext search from the top, past the title that cannot
  // be selected.
  list.selected = -1;
  list.SelectNext();
}

bool FETasks::Update() {
  if (CMissionMgr::IsAnyMissionActive()) {
    ScrollListByPad(list);
    return false;
  }
  if (taskCount > 0 && IsMenuAcceptPressed(0)) {
    // The cast holds because Open adds nothing but CTaskItem rows. Rows without their own Activate
    // do nothing.
    if (auto* row = static_cast<CTaskItem*>(list.GetItem(list.GetSelected()))) row->Activate();
    return false;
  }
  // Up wins when both directions are due.
  const bool up = Due(kMenuUp), down = !up && Due(kMenuDown);
  if (!up && !down) return false;
  if (list.jumpActive || list.velocity > 0.0f) return false;
  if (list.velocity < 0.0f) ClearMenuNewInput();
  const int before = list.GetSelected();
  if (up)
    list.SelectPrevious();
  else
    list.SelectNext();
  // The repeat timer restarts only if the selection really moved, not when it is already at an end
  // of the list.
  if (list.GetSelected() != before) {
    SetMenuNewInput();
    StartMenuInputRepeat(0);
  }
  return false;
}

void FETasks::Render() {
  char key[24];
  // Chapters count from zero here, so chapter 0 looks up CHAPTER1. The cast matches %lld whatever
  // integer type the service returns.
  std::snprintf(key, sizeof key, "CHAPTER%lld",
                static_cast<long long>(svc::Gameplay().CurrentChapter()) + 1);
  DrawScreenTitle(key);
  DrawCentredBar(320.0f, 440.0f, 130.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 394.0f, kRuleColour, 2.0f);
  CTextFont::PushNumberParam(completion);
  // Works on a copy, so centring this line does not alter the loaded style.
  FETextStyle style = completionStyle;
  style.justification = kCentre;
  PrintFrontEndKeyAt(320.0f - completionStyle.x, 108.0f - completionStyle.y, "MISTATUS", style);
  list.Render(0.0f, 0.0f, false);
  DrawHelpLine(taskCount > 0 && !CMissionMgr::IsAnyMissionActive() ? "FE_TASK_TOG" : "FE_SELECT_C");
}

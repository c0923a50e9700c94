/*
 * Shows the statistics as a scrolling list under a bar of categories. CStats holds one flat layout
 * in which each group entry is followed by its headings and stats. Open turns the groups into
 * categories and remembers where each begins; BuildRows then fills the list from the selected one,
 * and Update calls it again when the category changes. The list is given pointers into rows, so it
 * is reset before they are refilled or freed.
 */
#include "frontend/screens/stats_screen.h"

#include <cstdio>
#include <cstring>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/stats.h"
#include "app/core/user_input.h"

namespace {
constexpr int kRight = 1;
const CColourRGBA kRuleColour{140, 184, 189, 255};
// Joystick codes start here in a button map.
constexpr int32_t kFirstJoystickCode = 266;
// Places in the active button map that StatsShowPadStatistic checks for a joystick code.
constexpr int kStickEntries[] = {17, 21};

const char16_t* EntryText(int32_t entry) {
  const StatLayoutEntry* e = CStats::GetLayoutEntry(entry);
  const char16_t* text = e ? CTextDatabase::LookupByHash(e->textKey) : nullptr;
  // Never null: a missing entry or text gives an empty string, so callers can print it directly.
  return text ? text : u"";
}

// The value as the row shows it: plain ASCII of the formatted text.
void Widen(const char* in, char16_t* out, size_t size) {
  size_t n = 0;
  // Stops one short of size to leave room for the zero, so size must be at least 1. The cast
  // through uint8_t keeps high bytes from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; in[n] && n + 1 < size; ++n) out[n] = char16_t(uint8_t(in[n]));
  out[n] = 0;
}
}  // namespace

// An XInput pad is enough by itself. Otherwise one of the listed entries must be bound to a
// joystick: code 266 counts, 265 doesn't.
bool StatsShowPadStatistic() {
  if (IsPadXInput(0)) return true;
  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  if (!map) return false;
  for (int entry : kStickEntries)
    if (map[entry] >= kFirstJoystickCode) return true;
  return false;
}

// ---- rows -------------------------------------------------------------------

void FEStats::CStatItem::GetExtent(TextBox* rect, float x, float width) {
  // Style and wrap edge must be set first, since the extent is measured with the font's current
  // state.
  ApplyFETextStyle(screen->statStyle);
  CTextFont::State().wrapLeftX = x + width;
  *rect = CTextFont::GetStringExtent(x + 5.0f, 0.0f, EntryText(entry));
}

void FEStats::CStatItem::Draw(float x, float y, float width, float, bool) {
  if (CStats::IsLayoutHeading(entry)) {
    PrintHighlightedRow(x, y, EntryText(entry), screen->headingStyle);
    return;
  }
  FETextStyle name = screen->statStyle;
  name.flags[0] = 0;
  PrintFrontEndTextAt(x + 5.0f, y, EntryText(entry), name);
  // Has to be read before the value is printed, which replaces the last text box. The leader then
  // fills the gap between name and value.
  const float nameRight = GetLastFrontEndTextBox().right;
  char16_t wide[32];
  Widen(value, wide, 32);
  FETextStyle number = name;
  number.justification = kRight;
  PrintFrontEndTextAt(x + width - 5.0f, y, wide, number);
  DrawDottedLeader(nameRight, GetLastFrontEndTextBox().left, y);
}

// ---- the screen -------------------------------------------------------------

void FEStats::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  ReadLayoutRecord(archive, "HeadingStyle", &headingStyle);
  ReadLayoutRecord(archive, "StatStyle", &statStyle);
  categories.Load(archive);
  list.Load(archive);
}

void FEStats::Open() {
  categories.Clear();
  rows = std::make_unique<CStatItem[]>(kStatsRowCapacity);
  for (int32_t i = 0; i < CStats::GetNumLayoutItems(); ++i) {
    if (!CStats::IsLayoutGroup(i)) continue;
    const int index = categories.AddItem(CStats::GetLayoutEntry(i)->textKey);
    // A negative index means the bar took no more categories, so the remaining groups are left
    // out.
    if (index < 0) break;
    categoryEntries[index] = i;
  }
  BuildRows();
}

void FEStats::Close() {
  // The list lets go of its items before the rows they point to are freed.
  list.Reset();
  rows.reset();
  rowCount = 0;
}

void FEStats::BuildRows() {
  list.Reset();
  rowCount = 0;
  if (!rows || categories.GetCount() == 0) return;
  const bool padStatistic = StatsShowPadStatistic();
  const int32_t items = CStats::GetNumLayoutItems();
  // Takes the entries after the group up to the next group, the layout's end or the row capacity.
  // With groups at 10 and 15, that is 11 to 14.
  for (int32_t i = categoryEntries[categories.GetSelected()] + 1;
       i < items && !CStats::IsLayoutGroup(i) && rowCount < kStatsRowCapacity; ++i) {
    const StatLayoutEntry* e = CStats::GetLayoutEntry(i);
    // Skipped before a row is taken, so the list has no gap where the entry would be.
    if (e->kind == kStatLayoutStat && e->stat == kStatsPadOnlyStat && !padStatistic) continue;
    CStatItem& row = rows[rowCount++];
    row.screen = this;
    row.entry = i;
    row.value[0] = 0;
    row.selectable = CStats::IsLayoutHeading(i) ? 1 : 0;
    // A stat that can't be formatted is shown with an empty value, whatever the failed call left
    // in the buffer.
    if (e->kind == kStatLayoutStat && !CStats::FormatLayoutEntry(i, row.value, sizeof row.value))
      row.value[0] = 0;
    list.AddItem(&row);
  }
}

bool FEStats::Update() {
  if (LeaveScreenOnBack()) return false;
  // A category step and a scroll never happen in the same update, so new rows aren't scrolled as
  // they appear.
  if (StepCategoryBar(categories))
    BuildRows();
  else
    ScrollListByPad(list);
  return false;
}

void FEStats::Render() {
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 394.0f, kRuleColour, 2.0f);
  categories.Render();
  list.Render(0.0f, 0.0f, false);
  DrawHelpLine("FEST_CONTROLS");
}

/*
 * Builds and draws one scrolling column: a fixed-height card with grades, respect and the
 * completion line, then a row for each completed story mission. Opening the screen takes a
 * snapshot of the percentage and the completed missions, while grades, class offers and respect
 * are read again as the card is drawn. The card is a single list item taller than the visible
 * band, so its drawing code tests its own parts against the band and skips those outside. The rows
 * are members of the screen, and the list is given their addresses.
 */
#include "frontend/screens/status_screen.h"

#include <cstdio>

#include "app/core/preferences.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/mission_data.h"
#include "peds/player_slot.h"
#include "render/render_services.h"
#include "services/hud_service.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_mgr.h"

namespace {

constexpr int kLeft = 0, kRight = 1, kCentre = 2;
constexpr int kSmall = 1, kGeneric = 3;
constexpr int kGradeCheckIcon = 97, kGradeCrossIcon = 98;
constexpr int32_t kGymClass = 6, kPhotographyClass = 7;
// The last part of the card starts 355 units down, which leaves 65 for the completion line and the
// heading below it.
constexpr float kCardHeight = 420.0f;
const CColourRGBA kRuleColour{140, 184, 189, 255};
const CColourRGBA kBandColour{64, 64, 64, 128};

// Indexed by class number, the same number that goes to CPlayerSlot::GetClassGrade; kClassGroups
// must keep the same order.
constexpr const char* kClassNames[kStatusClassCount] = {"CN_ART",  "CN_CHEM", "CN_ENG", "CN_MAT",
                                                        "CN_BIO",  "CN_GEO",  "CN_GYM", "CN_PHOTO",
                                                        "CN_SHOP", "CN_MUS"};
constexpr const char* kClassGroups[kStatusClassCount] = {
    "Class_Art",       "Class_Chem",      "Class_English",     "Class_Math", "Class_Biology",
    "Class_Geography", "Wrestling_Dummy", "Class_Photography", "Class_Shop", "Class_Music"};
// Morning column then afternoon column, top to bottom.
constexpr int32_t kMorning[5] = {1, 0, 8, 4, 5};
// Entry k shares a row with kMorning[k]. Together the two arrays hold each class number from 0 to
// 9 once, so a class moved in one must not be left in the other.
constexpr int32_t kAfternoon[5] = {2, 6, 7, 9, 3};
struct Faction {
  int32_t number;
  const char* key;
};
// Listed in screen order: the first three fill the left column and the last three the right. The
// number, not the position, selects the respect value.
constexpr Faction kFactions[6] = {{11, "STATUS_ZELKOS"},  {1, "STATUS_NERDS"},
                                  {2, "STATUS_JOCKS"},    {5, "STATUS_PREPPIES"},
                                  {4, "STATUS_GREASERS"}, {3, "STATUS_DROPOUTS"}};

// Tests one y value with both ends included; the callers pass the top edge of a part.
bool InBand(float y) { return y >= kStatusBandTop && y <= kStatusBandBottom; }
CColourRGBA Colour(int n) { return g_FrontEndRecord.colours[n]; }
void Fill(float x0, float y0, float x1, float y1, const CColourRGBA& c) {
  DrawBorderedBox(x0, y0, x1, y1, 0.0f, c, c);
}
// The height comes from applying the style, so a call also changes the current text style. Code
// that measures or prints afterwards has to set its own.
float LineHeight(int colour, int justification, int size) {
  FETextStyle style;
  style.colour = colour;
  style.justification = justification;
  style.size = size;
  return ApplyFETextStyle(style);
}
// The position is the icon's centre, and a slot without a texture draws nothing.
void DrawIcon(int slot, float cx, float cy, float w, float h) {
  const NiTexture* icon = svc::Hud().HudIcon(slot);
  if (!icon) return;
  DrawGlyphQuad(icon, cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f, 0.0f, 0.0f, 1.0f,
                1.0f, CColourRGBA{255, 255, 255, 255}, 0.0f, 0);
}

void DrawBand(float top, const char* key) {
  Fill(100.0f, top, 540.0f, top + 18.0f, kBandColour);
  PrintFrontEndKey(320.0f, top - 1.0f, key, kFeWhite, kCentre, kSmall, true);
}

// The frame, the four dividers and one colour; drawn once as shadow, once in place.
void DrawGradeFrame(float x, float top, float w, float h, const CColourRGBA& c) {
  // The edges are 2 units thick and lie inside the w by h rectangle, so the outer size stays
  // exact.
  Fill(x, top, x + w, top + 2.0f, c);
  Fill(x, top + h - 2.0f, x + w, top + h, c);
  Fill(x, top, x + 2.0f, top + h, c);
  Fill(x + w - 2.0f, top, x + w, top + h, c);
  // Dividers stand at fifths of the width: for w = 100 they are centred on 20, 40, 60 and 80,
  // cutting the frame into five boxes.
  for (int i = 1; i <= 4; ++i) {
    const float at = x + float(i) * w / 5.0f;
    Fill(at - 1.0f, top, at + 1.0f, top + h, c);
  }
}

void DrawClassRow(int32_t cls, float x, float y) {
  PrintFrontEndKey(x, y, kClassNames[cls], kFeYellow, kLeft, kSmall, true);
  const float fx = CPreferences::s_scale2D[kScale2DX];
  const float fy = CPreferences::s_scale2D[kScale2DY];
  // The frame's size follows the 2D scale, but its 22 unit drop below the class name does not.
  const float w = 100.0f * fx, h = 18.0f * fy, top = y + 22.0f;
  // The black copy goes first, one unit right and down, so the white frame covers all but its
  // shadow edge.
  DrawGradeFrame(x + 1.0f, top + 1.0f, w, h, Colour(kFeBlack));
  DrawGradeFrame(x, top, w, h, Colour(kFeWhite));
  for (int32_t k = 0; k < 5; ++k) {
    // Centre of box k: with w = 100, box 0 is centred at x + 10 and box 4 at x + 90.
    const float cx = x + (float(k) + 0.5f) * w / 5.0f, cy = top + h / 2.0f;
    const GradeBoxMark mark = GetGradeBoxMark(cls, k);
    if (mark == kGradeCheck || mark == kGradeCross) {
      DrawIcon(mark == kGradeCheck ? kGradeCheckIcon : kGradeCrossIcon, cx, cy, 16.0f * fx,
               16.0f * fy);
      continue;
    }
    // Without an icon the box gets a 10 by 2 dash, again with its black shadow drawn first. An
    // offered grade differs from a plain dash by colour alone.
    Fill(cx - 4.0f, cy, cx + 6.0f, cy + 2.0f, Colour(kFeBlack));
    Fill(cx - 5.0f, cy - 1.0f, cx + 5.0f, cy + 1.0f,
         Colour(mark == kGradeOffered ? kFeYellow : kFeWhite));
  }
}

// The text is right-justified, so x is its right edge. The longest int32_t value with its percent
// sign takes 12 characters and fits the buffer.
void PrintRespect(float x, float y, int32_t respect) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", int(respect));
  char16_t wide[16] = {};
  // Stopping at 15 keeps the last zero of the cleared array as the terminator.
  for (int i = 0; text[i] && i < 15; ++i) wide[i] = char16_t(uint8_t(text[i]));
  PrintFrontEndText(x, y, wide, StatusRespectColour(respect), kRight, kSmall, true);
}

}  // namespace

const char* GetStatusClassName(int32_t cls) {
  return cls >= 0 && cls < kStatusClassCount ? kClassNames[cls] : nullptr;
}
const char* GetStatusClassGroup(int32_t cls) {
  return cls >= 0 && cls < kStatusClassCount ? kClassGroups[cls] : nullptr;
}

// Both limits belong to the middle colour: 49 is red, 50 and 74 are blue, 75 is green.
int StatusRespectColour(int32_t respect) {
  if (respect < 50) return kFeRed;
  if (respect > 74) return kFeGreen;
  return kFeBlue;
}

// One matching mission is enough, so the scan stops at the first. A class number out of range has
// no group and counts as not offered.
bool IsClassOffered(int32_t cls) {
  const char* group = GetStatusClassGroup(cls);
  if (!group) return false;
  const HashID key = ComputeNameHash(group);
  for (int32_t m = 0; m < CMissionMgr::GetNumMissions(); ++m) {
    if (!CMissionMgr::IsMissionInGroup(m, key)) continue;
    const CMissionStatus* s = CMissionMgr::GetMissionStatus(m);
    if (!s || !(s->flags & kMissionAvailable)) continue;
    // Gym and photography skip the completed test, so an available mission keeps them on offer
    // even after it has been marked completed.
    if (cls == kGymClass || cls == kPhotographyClass || !(s->flags & kMissionMarkedCompleted))
      return true;
  }
  return false;
}

// The grade is the number of boxes already earned. With grade 2, boxes 0 and 1 are checked, box 2
// is the next one and may show a cross or an offer, and boxes 3 and 4 are dashes. With grade 5 all
// five are checked.
GradeBoxMark GetGradeBoxMark(int32_t cls, int32_t box) {
  const int32_t grades = CPlayerSlot::GetClassGrade(cls);
  if (box < grades) return kGradeCheck;
  if (box != grades) return kGradeDash;
  // The class-result set is 8 bits wide: only the first eight classes can fail.
  if (cls >= 0 && cls < 8 && CPlayerSlot::IsStatusFlagSet(cls)) return kGradeCross;
  // Reached when no failure was recorded for the next grade, so a cross takes precedence over an
  // offer.
  return IsClassOffered(cls) ? kGradeOffered : kGradeDash;
}

bool IsTaskCompleted(int32_t mission) {
  const CMissionData* data = CMissionMgr::GetMissionData(mission);
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return data && s && data->IsStoryKind() && !data->Hidden() &&
         (s->flags & kMissionMarkedCompleted);
}

// ---- rows -------------------------------------------------------------------

void FEStatus::CCompletedHeader::Draw(float x, float y, float width) {
  const float lineHeight = LineHeight(kFeWhite, kCentre, kSmall);
  // Tracks where the next row starts, whether or not the completion line was printed.
  float below = y;
  if (y >= kStatusBandTop && y + lineHeight < kStatusBandBottom) {
    // The number has to be pushed before the text is printed. Pushing it inside the branch keeps
    // it paired with that print when the line is scrolled out.
    CTextFont::PushNumberParam(percentage);
    PrintFrontEndKey(x + width / 2.0f, y, "MISTATUS", kFeWhite, kCentre, kSmall, false);
    // The printed box gives the true bottom, which also covers text that wrapped; the other branch
    // assumes a single line.
    below = GetLastFrontEndTextBox().bottom;
  } else {
    below = y + lineHeight;
  }
  FETextStyle row;
  row.justification = kLeft;
  row.size = kGeneric;
  row.colour = kFeWhite;
  const float rowHeight = ApplyFETextStyle(row);
  if (below > kStatusBandTop && below + rowHeight <= kStatusBandBottom)
    PrintHighlightedRow(x, below, CTextDatabase::Lookup("FE_COMP_TASKS"), row);
}

// Nothing is measured, because Draw places the parts at fixed offsets from the card's top. A part
// added lower down needs a larger kCardHeight.
void FEStatus::CStatusItem::GetExtent(TextBox* rect, float x, float width) {
  *rect = TextBox{x, 0.0f, x + width, kCardHeight};
}

// t is the card's top and moves as the list scrolls, so it can lie above the band. With t = 110
// the class rows start at 158 and the last at 326.
void FEStatus::CStatusItem::Draw(float x, float t, float width, float, bool) {
  if (InBand(t)) DrawBand(t, "REPORT_CARD");
  if (InBand(t + 24.0f)) {
    PrintFrontEndKey(205.0f, t + 24.0f, "PER_MORN", kFeWhite, kCentre, kSmall, true);
    PrintFrontEndKey(435.0f, t + 24.0f, "PER_ANOON", kFeWhite, kCentre, kSmall, true);
    Fill(102.0f, t + 45.0f, 308.0f, t + 47.0f, Colour(kFeLightBlue2));
    Fill(332.0f, t + 45.0f, 538.0f, t + 47.0f, Colour(kFeLightBlue2));
  }
  for (int32_t k = 0; k < 5; ++k) {
    const float y = t + 48.0f + 42.0f * float(k);
    if (!InBand(y)) continue;
    DrawClassRow(kMorning[k], 110.0f, y);
    DrawClassRow(kAfternoon[k], 340.0f, y);
  }
  const float line = LineHeight(kFeWhite, kCentre, kSmall);
  // Here the whole line must fit, not just its top edge, and the respect rows below follow the
  // same rule.
  if (t + 268.0f >= kStatusBandTop && t + 268.0f + line <= kStatusBandBottom)
    DrawBand(t + 268.0f, "RESPECT");
  const float leftLine = LineHeight(kFeWhite, kLeft, kSmall);
  for (int32_t k = 0; k < 6; ++k) {
    // k % 3 gives the row and k < 3 the column: k = 4 lands in the second row, at t + 310, in the
    // right column.
    const float y = t + 292.0f + 18.0f * float(k % 3);
    if (y < kStatusBandTop || y + leftLine > kStatusBandBottom) continue;
    const float fx = k < 3 ? 110.0f : 340.0f;
    PrintFrontEndKey(fx, y, kFactions[k].key, kFeWhite, kLeft, kSmall, false);
    PrintRespect(fx + 190.0f, y, CPlayerSlot::GetFactionRespect(kFactions[k].number));
  }
  header.Draw(x, t + 355.0f, width);
}

// Style and wrap edge must be set before measuring, since GetStringExtent takes no style of its
// own. A mission without data or a name is measured as an empty string.
void FEStatus::CCompletedTask::GetExtent(TextBox* rect, float x, float width) {
  SetFrontEndTextStyle(kFeWhite, kLeft, kSmall, false);
  CTextFont::State().wrapLeftX = x + width;
  const CMissionData* data = CMissionMgr::GetMissionData(mission);
  const char16_t* name = data && data->Name() ? CTextDatabase::Lookup(data->Name()) : u"";
  *rect = CTextFont::GetStringExtent(x, 0.0f, name ? name : u"");
}

void FEStatus::CCompletedTask::Draw(float x, float y, float, float, bool) {
  const CMissionData* data = CMissionMgr::GetMissionData(mission);
  if (data && data->Name()) PrintFrontEndKey(x, y, data->Name(), kFeWhite, kLeft, kSmall, false);
}

void FEStatus::CNoCompletedTasks::GetExtent(TextBox* rect, float x, float width) {
  SetFrontEndTextStyle(kFeLightBlue2, kLeft, kSmall, false);
  CTextFont::State().wrapLeftX = x + width;
  const char16_t* text = CTextDatabase::Lookup("FE_NOTASKS");
  *rect = CTextFont::GetStringExtent(x, 0.0f, text ? text : u"");
}

void FEStatus::CNoCompletedTasks::Draw(float x, float y, float, float, bool) {
  PrintFrontEndKey(x, y, "FE_NOTASKS", kFeLightBlue2, kLeft, kSmall, false);
}

// ---- the screen -------------------------------------------------------------

void FEStatus::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  list.Load(archive);
}

void FEStatus::Open() {
  // The list is emptied before the rows are added again, otherwise reopening would add the same
  // items twice.
  list.Reset();
  card.selectable = 1;
  card.header.percentage = CGameCompletionMgr::GetPercentComplete();
  list.AddItem(&card);
  completedCount = 0;
  // Stops when the row array is full. The list has room for three items more than that, enough for
  // the card in front.
  for (int32_t m = 0; m < CMissionMgr::GetNumMissions() && completedCount < kStatusCompletedRows;
       ++m) {
    if (!IsTaskCompleted(m)) continue;
    CCompletedTask& row = completed[completedCount++];
    row.mission = m;
    row.selectable = 0;
    list.AddItem(&row);
  }
  // The placeholder stands in for the mission rows, so the column never ends right after the
  // heading.
  if (completedCount == 0) {
    noTasks.selectable = 0;
    list.AddItem(&noTasks);
  }
}

bool FEStatus::Update() {
  ScrollListByPad(list);
  return false;
}

void FEStatus::Render() {
  DrawScreenTitle("FE_STATUST");
  // The two bars are placed at 110 and 394, the values of kStatusBandTop and kStatusBandBottom,
  // and have to move with them.
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 394.0f, kRuleColour, 2.0f);
  list.Render(0.0f, 0.0f, true);
  DrawHelpLine("FE_SELECT_C");
}

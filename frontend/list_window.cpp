/*
 * Two kinds of menu list, with the pad steps that drive them. The first holds text keys and shows
 * a sliding window of them, in a row or a column, moving by whole items; the second holds pointers
 * to items that measure and draw themselves, and scrolls by distance. Input calls on the scrolling
 * list change its speed or its jump target, and its Render then moves the offset, draws the rows
 * and stamps the time from which the next steps are measured. Both work on an item buffer handed
 * to the constructor.
 */
#include "frontend/list_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/front_end.h"
#include "frontend/text_database.h"
#include "render/render_services.h"
#include "services/hud_service.h"

namespace {
constexpr int kNameSize = 129;
constexpr int kSeparatorSize = 64;
constexpr int kIconLeft = 0, kIconRight = 1, kIconUp = 2, kIconDown = 3;
constexpr int kDigitalSize = 5;
constexpr int kPadAltScrollDown = 13, kPadAltScrollUp = 11;
constexpr int32_t kWheelDown = 261, kWheelUp = 260;

// Puts an optional prefix before key names, so that several lists can share a section: prefix
// "Top" turns "ArrowWidth" into "TopArrowWidth". The buffer is reused, so a pointer from Key holds
// until the next Key call.
struct KeyReader {
  Archive& archive;
  const char* prefix;
  char key[kNameSize];
  const char* Key(const char* name) {
    std::snprintf(key, sizeof key, "%s%s", prefix ? prefix : "", name);
    return key;
  }
  bool String(const char* name, char* out) { return archive.ReadString(out, kNameSize, Key(name)); }
  void Float(const char* name, float* out) {
    float v = 0.0f;
    if (archive.ReadFloat(&v, Key(name))) *out = v;
  }
  void Position(const char* name, FEPosInfo* out) {
    char text[kNameSize] = {};
    if (String(name, text)) out->Parse(text);
  }
  void Colour(const char* name, int32_t* out) {
    char text[kNameSize] = {};
    if (String(name, text)) *out = FrontEndColourIndex(text);
  }
};

// White, fully opaque, over the whole icon.
void DrawIcon(int button, float left, float top, float width, float height) {
  const NiTexture* icon = svc::Hud().ButtonIcon(button);
  if (!icon) return;
  DrawGlyphQuad(icon, left, top, left + width, top + height, 0.0f, 0.0f, 1.0f, 1.0f,
                CColourRGBA{255, 255, 255, 255}, 0.0f, 0);
}

const char16_t* ItemText(HashID key) {
  const char16_t* text = CTextDatabase::LookupByHash(key);
  return text ? text : u"";
}

float Now() { return float(CFrameTimer::m_gameTimeMs); }
}  // namespace

// ---- FESelectionListWindow ------------------------------------------------

FESelectionListWindow::FESelectionListWindow(HashID* itemBuffer, uint8_t itemCapacity)
    : items(itemBuffer), capacity(itemCapacity) {
  itemStyle.justification = 0;
  itemStyle.size = 3;
  itemStyle.colour = kFeGreyedOut;
  itemStyle.flags[0] = 1;  // italic
  itemStyle.flags[1] = itemStyle.flags[2] = 0;
}

void FESelectionListWindow::LoadKeys(Archive& archive, const char* prefix) {
  KeyReader r{archive, prefix, {}};
  char text[kNameSize] = {};
  r.Position("SelListPosInfo", &position);
  if (r.String("SelListOrientation", text)) {
    if (strcasecmp(text, "horizontal") == 0) orientation = kListHorizontal;
    if (strcasecmp(text, "vertical") == 0) orientation = kListVertical;
  }
  if (r.String("ItemStyle", text)) itemStyle.Parse(text);
  r.Colour("ItemHighlightedColour", &highlightedColour);
  r.Colour("ItemGreyedColour", &greyedColour);
  r.Position("UpOrLeftArrowPosInfo", &upOrLeftArrow);
  r.Position("DownOrRightArrowPosInfo", &downOrRightArrow);
  r.Float("ArrowWidth", &arrowWidth);
  r.Float("ArrowHeight", &arrowHeight);
  int32_t shown = 0;
  if (archive.ReadInt(&shown, r.Key("NumItemsDisplayed"))) numItemsDisplayed = int8_t(shown);
  r.Float("SeparatorSpace", &separatorSpace);
  if (r.String("SeparatorType", text)) separatorType = FrontEndSeparatorIndex(text);
}

void FESelectionListWindow::Load(Archive& archive) { LoadKeys(archive, nullptr); }
void FESelectionListWindow::LoadWithPrefix(Archive& archive, const char* prefix) {
  LoadKeys(archive, prefix);
}

void FESelectionListWindow::Clear() {
  count = 0;
  ResetSelection();
}

void FESelectionListWindow::ResetSelection() {
  selected = 0;
  firstVisible = 0;
  greyed = 0;
}

int FESelectionListWindow::AddItem(HashID key) {
  if (!items || count >= capacity) return -1;
  items[count] = key;
  return count++;
}

int FESelectionListWindow::AddItemByName(const char* name) {
  return AddItem(ComputeNameHash(name ? name : ""));
}

// Past the end, the selection and the window both return to the start. Otherwise the window slides
// by one when the selection leaves it: with 3 shown and firstVisible 0, going from item 2 to 3
// gives firstVisible 1.
void FESelectionListWindow::SelectNext() {
  selected = int8_t(selected + 1);
  if (selected >= count) {
    selected = 0;
    firstVisible = 0;
  } else if (selected > firstVisible + numItemsDisplayed - 1) {
    firstVisible = uint8_t(firstVisible + 1);
  }
}

void FESelectionListWindow::SelectPrevious() {
  selected = int8_t(selected - 1);
  if (selected < 0) {
    selected = int8_t(count - 1);
    // Wrapping to the last item shows the last full window: 5 items with 3 shown start at 2. A
    // list shorter than the window starts at 0.
    const int first = int(count) - int(numItemsDisplayed);
    firstVisible = uint8_t(first < 0 ? 0 : first);
  } else if (selected < firstVisible) {
    firstVisible = uint8_t(firstVisible - 1);
  }
}

void FESelectionListWindow::SetSelected(int index) { selected = int8_t(index); }

HashID FESelectionListWindow::GetItemKey(int index) const {
  return items && index >= 0 && index < count ? items[index] : 0;
}

// Measures in the font style set last, so callers set the size first. Three items 50 wide with
// separatorSpace 10 and a separator of 20 give 150 + 2 * 40 = 230. A vertical list gives 0, so it
// starts at its resolved position.
float FESelectionListWindow::TotalWidth(float separatorWidth) const {
  if (orientation != kListHorizontal) return 0.0f;
  float total = 0.0f;
  for (int i = 0; i < numItemsDisplayed && firstVisible + i < count; ++i) {
    total += CTextFont::GetStringWidth(ItemText(items[firstVisible + i]), true);
    if (i > 0) total += 2.0f * separatorSpace + separatorWidth;
  }
  return total;
}

namespace {
// The separator's width up to its first blank, with the list's size set.
float SeparatorWidth(int separatorType, const char16_t** text) {
  *text = ItemText(
      ComputeNameHash(separatorType == kSeparatorZelkoCrest ? "FE_ZELKO_CREST_FE" : "FE_SEP"));
  char16_t head[kSeparatorSize] = {};
  for (int i = 0; i + 1 < kSeparatorSize && (*text)[i] && (*text)[i] != u' '; ++i)
    head[i] = (*text)[i];
  return CTextFont::GetStringWidth(head, true);
}
}  // namespace

// Repeats the style and width steps of Render, so the two must stay in step for the result to
// match where the first item is drawn.
void FESelectionListWindow::GetStartPosition(float* x, float* y) const {
  const int size = emphasised ? kDigitalSize : itemStyle.size;
  SetFrontEndTextStyle(kFeLightBlue2, itemStyle.justification, size, true);
  const char16_t* separator = nullptr;
  const float total = TotalWidth(SeparatorWidth(separatorType, &separator));
  *x = position.ResolvedX() - total / 2.0f;
  *y = position.ResolvedY();
}

void FESelectionListWindow::Render() {
  const int size = emphasised ? kDigitalSize : itemStyle.size;
  SetFrontEndTextStyle(kFeLightBlue2, itemStyle.justification, size, true);
  const char16_t* separator = nullptr;
  const float separatorWidth = SeparatorWidth(separatorType, &separator);
  const float total = TotalWidth(separatorWidth);
  const float startX = position.ResolvedX() - total / 2.0f;
  const float startY = position.ResolvedY();
  const bool italic = itemStyle.flags[0] != 0;
  const bool underline = itemStyle.flags[1] != 0;

  float x = startX;
  float previousWidth = 0.0f;
  for (int i = 0; i < numItemsDisplayed && firstVisible + i < count; ++i) {
    const int index = firstVisible + i;
    const bool isSelected = index == selected;
    const int colour = isSelected ? highlightedColour : greyed ? greyedColour : itemStyle.colour;
    const char16_t* text = ItemText(items[index]);
    float y = startY;
    if (orientation == kListVertical) {
      // The style comes first because the row step uses the character height of the current size.
      // With a height of 20 and third at 4, row 2 sits 48 below the start.
      SetFrontEndTextStyle(colour, itemStyle.justification, size, false);
      y = startY + float(i) * (CTextFont::GetCharHeight() + itemStyle.third);
    } else {
      // Steps past the previous text, then past the separator: after text 50 wide from 0, with
      // space 10 and a separator of 20, the separator is at 60 and the next item at 90.
      x += previousWidth;
      if (i > 0) {
        SetFrontEndTextStyle(kFeLightBlue2, itemStyle.justification, size, false);
        CTextFont::PrintString(x + separatorSpace, y, separator, true);
        CTextFont::DrawQueuedText();
        x += 2.0f * separatorSpace + separatorWidth;
      }
    }
    SetFrontEndTextStyle(colour, itemStyle.justification, size, isSelected || emphasised);
    if (isSelected && underline) CTextFont::SetFlag(kTextUnderline, true);
    if (italic) CTextFont::SetFlag(kTextItalic, true);
    if (orientation == kListHorizontal) previousWidth = CTextFont::GetStringWidth(text, true);
    CTextFont::PrintString(x, y, text, true);
    CTextFont::SetFlag(kTextUnderline, false);
    CTextFont::SetFlag(kTextItalic, false);
    CTextFont::DrawQueuedText();
  }

  const bool more = int(firstVisible) < int(count) - int(numItemsDisplayed);
  if (orientation == kListVertical) {
    if (firstVisible > 0)
      DrawIcon(kIconUp, upOrLeftArrow.ResolvedX(), upOrLeftArrow.ResolvedY(), arrowWidth,
               arrowHeight);
    if (more)
      DrawIcon(kIconDown, downOrRightArrow.ResolvedX(), downOrRightArrow.ResolvedY(), arrowWidth,
               arrowHeight);
  } else {
    // Horizontal arrows are offsets from the two ends of the text row, so they move with its
    // width; the vertical ones have screen positions of their own.
    if (firstVisible > 0)
      DrawIcon(kIconLeft, upOrLeftArrow.x + startX, upOrLeftArrow.y + startY, arrowWidth,
               arrowHeight);
    if (more)
      DrawIcon(kIconRight, downOrRightArrow.x + startX + total, downOrRightArrow.y + startY,
               arrowWidth, arrowHeight);
  }
}

// ---- FEScrollingSelectionListWindow ---------------------------------------

FEScrollingSelectionListWindow::FEScrollingSelectionListWindow(CItem** itemBuffer, int capacity)
    : items_(itemBuffer), capacity_(capacity) {
  ResetScroll();
}

FEScrollingSelectionListWindow::CItem* FEScrollingSelectionListWindow::GetItem(int index) {
  return index >= 0 && index < count ? items_[index] : nullptr;
}
const FEScrollingSelectionListWindow::CItem* FEScrollingSelectionListWindow::GetItem(
    int index) const {
  return index >= 0 && index < count ? items_[index] : nullptr;
}

void FEScrollingSelectionListWindow::Load(Archive& archive) {
  KeyReader r{archive, nullptr, {}};
  r.Float("SelListXPos", &listX);
  r.Float("SelListYPos", &listY);
  r.Float("SelListWidth", &listWidth);
  r.Float("SelListHeight", &listHeight);
  r.Position("UpOrLeftArrowPosInfo", &upArrow);
  r.Position("DownOrRightArrowPosInfo", &downArrow);
  r.Float("ArrowWidth", &arrowWidth);
  r.Float("ArrowHeight", &arrowHeight);
  r.Float("ScrollWindowThresholdPct", &scrollThreshold);
}

void FEScrollingSelectionListWindow::Reset() {
  contentHeight = -1.0f;
  count = 0;
  selectableCount = 0;
  ResetScroll();
}

// Selects the first selectable row, or -1 when there is none; Reset clears count first, so it
// always ends at -1.
void FEScrollingSelectionListWindow::ResetScroll() {
  offset = jumpStart = jumpTarget = jumpProgress = 0.0f;
  jumpActive = 0;
  selected = -1;
  for (int i = 0; i < count; ++i)
    if (items_[i] && items_[i]->selectable) {
      selected = i;
      break;
    }
  velocity = 0.0f;
  scrollInputHeld = 0;
}

bool FEScrollingSelectionListWindow::AddItem(CItem* item) {
  if (!item || !items_ || count >= capacity_) return false;
  items_[count] = item;
  if (item->selectable) {
    ++selectableCount;
    if (selected < 0) selected = count;
  }
  ++count;
  // A negative height marks the cached measure as stale, so the next MeasureContent sums the rows
  // again.
  contentHeight = -1.0f;
  return true;
}

float FEScrollingSelectionListWindow::RowHeight(int index) {
  TextBox box;
  items_[index]->GetExtent(&box, listX, listWidth);
  return std::fabs(box.bottom - box.top);
}

void FEScrollingSelectionListWindow::MeasureContent() {
  if (contentHeight >= 0.0f) return;
  // The sum starts at -1 and gains 100 at the end, so rows of 200 and 300 give 599 and an empty
  // list gives 99.
  float sum = -1.0f;
  for (int i = 0; i < count; ++i) sum += RowHeight(i);
  contentHeight = sum + 100.0f;
}

float FEScrollingSelectionListWindow::ElapsedMs() const { return Now() - lastUpdateMs; }

void FEScrollingSelectionListWindow::UpdateScroll() {
  const float elapsed = ElapsedMs();
  if (jumpActive) {
    // A jump takes 200 ms (0.005 per ms) and slows towards its end: at progress 0.5 it has covered
    // 1 - 0.25 = 0.75 of the way.
    jumpProgress += float(int32_t(elapsed)) * 0.005f;
    if (jumpProgress > 1.0f) {
      jumpActive = 0;
      offset = jumpStart = jumpTarget;
    } else {
      const float u = 1.0f - jumpProgress;
      offset = jumpStart + (1.0f - u * u) * (jumpTarget - jumpStart);
    }
  }
  if (std::fabs(velocity) <= 0.00001f) return;
  // Without input the speed falls by 0.002 per ms, so full speed dies in 500 ms; fmax and fmin
  // stop it at 0 instead of letting it change sign.
  if (!scrollInputHeld) {
    const float decay = 0.002f * elapsed;
    velocity =
        velocity > 0.0f ? std::fmax(0.0f, velocity - decay) : std::fmin(0.0f, velocity + decay);
  }
  // The offset runs from 0 at the top down to a negative limit; a limit of 0 or more means there
  // is nothing to scroll.
  const float limit = ScrollLimit();
  if (limit >= 0.0f) return;
  // The step grows with speed up to 10 units a call: at 0.5 it is 10 * (1 - 0.25) = 7.5. Positive
  // speed lowers the offset, which moves the rows to a smaller y.
  if (velocity < 0.0f) {
    const float w = velocity + 1.0f;
    offset += 10.0f * (1.0f - w * w);
  } else {
    const float w = 1.0f - velocity;
    offset -= 10.0f * (1.0f - w * w);
  }
  if (offset > 0.0f) {
    offset = 0.0f;
    velocity = 0.0f;
  } else if (offset < limit) {
    offset = limit;
    velocity = 0.0f;
  }
}

// Gives 7 when the action is bound to that wheel code and is pressed now, so wheel scrolling
// builds speed faster than a held button.
float FEScrollingSelectionListWindow::WheelFactor(int padButton, int wheelCode) const {
  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  if (map && padButton < kKeyMapActions && map[padButton] == wheelCode &&
      GetPadButtonValue(padButton, kPrimaryPad) != 0.0f)
    return 7.0f;
  return 1.0f;
}

// Raises the speed by 0.001 per ms at factor 1, reaching full speed after a second; the offset
// itself moves in the next Render. Returns whether there is still more than half a unit to go
// before the limit.
bool FEScrollingSelectionListWindow::ScrollDown() {
  MeasureContent();
  velocity =
      std::fmin(1.0f, velocity + ElapsedMs() * 0.001f * WheelFactor(kPadAltScrollDown, kWheelDown));
  scrollInputHeld = 1;
  const float limit = ScrollLimit();
  return limit < 0.0f && std::fabs(offset - limit) > 0.5f;
}

bool FEScrollingSelectionListWindow::ScrollUp() {
  MeasureContent();
  velocity =
      std::fmax(-1.0f, velocity - ElapsedMs() * 0.001f * WheelFactor(kPadAltScrollUp, kWheelUp));
  scrollInputHeld = 1;
  return std::fabs(offset) > 0.5f;
}

int FEScrollingSelectionListWindow::SelectNext() {
  if (selectableCount == 0 || count == 0) return -1;
  MeasureContent();
  const int before = selected;
  int index = selected;
  // Walks round the list past rows that cannot be selected. Bounded by count, it ends back on the
  // same row when that is the one choice, and then no jump starts. With rows 1 and 3 selectable,
  // next from 3 goes through 0 to 1.
  for (int tries = 0; tries < count; ++tries) {
    index = index + 1 >= count ? 0 : index + 1;
    if (items_[index]->selectable) break;
  }
  selected = index;
  if (selected != before) ScrollToSelection();
  return selected;
}

int FEScrollingSelectionListWindow::SelectPrevious() {
  if (selectableCount == 0 || count == 0) return -1;
  MeasureContent();
  const int before = selected;
  int index = selected;
  for (int tries = 0; tries < count; ++tries) {
    index = index - 1 < 0 ? count - 1 : index - 1;
    if (items_[index]->selectable) break;
  }
  selected = index;
  if (selected != before) ScrollToSelection();
  return selected;
}

void FEScrollingSelectionListWindow::ScrollToSelection() {
  if (selected < 0 || selected >= count) return;
  // The jump aims to keep the selected row out of a band at each edge. With listY 100, listHeight
  // 200 and a threshold of 0.25 the free zone is 150 to 250, so a row ending at 280 puts the
  // target 30 below the offset.
  const float band = scrollThreshold * listHeight;
  const float topBand = listY + band;
  const float bottomBand = listY + listHeight - band;
  float top = listY + offset;
  for (int i = 0; i < selected; ++i) top += RowHeight(i);
  const float bottom = top + RowHeight(selected);
  if (topBand > top)
    jumpTarget = offset + (topBand - top);
  else if (bottomBand < bottom)
    jumpTarget = offset - (bottom - bottomBand);
  const float limit = ScrollLimit();
  // The clamp to 0 comes last, so when the limit is above 0 the target still ends at 0.
  if (jumpTarget < limit) jumpTarget = limit;
  if (jumpTarget > 0.0f) jumpTarget = 0.0f;
  if (std::fabs(jumpTarget - offset) > 0.00001f) {
    // A jump already running keeps its progress and takes a new start and target, so it still ends
    // on its first schedule.
    if (!jumpActive) jumpProgress = 0.0f;
    jumpActive = 1;
    jumpStart = offset;
  }
}

void FEScrollingSelectionListWindow::Render(float dx, float dy, bool forceFirstItem) {
  const float x = listX + dx;
  const float y = listY + dy;
  MeasureContent();
  UpdateScroll();
  float cursor = y + offset;
  for (int i = 0; i < count; ++i) {
    const float h = RowHeight(i);
    // A row cut by either edge is skipped whole; forceFirstItem draws row 0 even then. The cursor
    // still advances past skipped rows.
    if ((y <= cursor && cursor + h <= y + listHeight) || (forceFirstItem && i == 0))
      items_[i]->Draw(x, cursor, listWidth, listHeight, i == selected);
    cursor += h;
  }
  if (contentHeight > listHeight) {
    const float w = arrowWidth * CPreferences::s_scale2D[kScale2DX];
    const float h = arrowHeight * CPreferences::s_scale2D[kScale2DY];
    if (std::fabs(offset) > 0.5f) DrawIcon(kIconUp, upArrow.x + x, upArrow.y + y, w, h);
    if (std::fabs(offset - ScrollLimit()) > 0.5f)
      DrawIcon(kIconDown, downArrow.x + x, downArrow.y + y, w, h);
  }
  // The scroll calls must set this again before the next Render, or the speed starts to fall. The
  // time stamp below is their base for elapsed time.
  scrollInputHeld = 0;
  lastUpdateMs = Now();
}

// ---- the screens' pad steps -------------------------------------------------

bool LeaveScreenOnBack() {
  if (!IsMenuBackPressed(0)) return false;
  RequestNavSound();
  CurrentFrontEnd().screenOpen = 0;
  return true;
}

// Right wins when both directions are held. A bar with one item wraps onto itself, so it reports
// no change and starts no repeat delay.
bool StepCategoryBar(FESelectionListWindow& bar) {
  const MenuPadInput& pad = GetMenuPadInput(0);
  const int before = bar.GetSelected();
  if (pad.nav[kMenuRight] && IsMenuInputRepeatDue(0))
    bar.SelectNext();
  else if (pad.nav[kMenuLeft] && IsMenuInputRepeatDue(0))
    bar.SelectPrevious();
  if (bar.GetSelected() == before) return false;
  StartMenuInputRepeat(0);
  return true;
}

// No repeat delay applies here: speed builds while the direction is held, and the sound is
// requested while there is distance left to scroll.
void ScrollListByPad(FEScrollingSelectionListWindow& list) {
  const MenuPadInput& pad = GetMenuPadInput(0);
  bool moved = false;
  if (pad.nav[kMenuUp])
    moved = list.ScrollUp();
  else if (pad.nav[kMenuDown])
    moved = list.ScrollDown();
  if (moved) RequestNavSound();
}

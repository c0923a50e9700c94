/*
 * Draws the race panel at the top of the screen: three columns of header and value for time,
 * position and lap, with short flashes below for a lap time and a split. Outside calls only store
 * times and stamps; Render reads them each frame against the game clock and asks the minigame
 * service for the standing. A startTime of zero means no race is timed, which selects the idle
 * colour and idle texts. Number parameters must be pushed before the text that uses them is
 * expanded.
 */
#include "hud/hud_racing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "services/minigame_service.h"

namespace {
constexpr float kOffScreen = 1000000.0f;
constexpr int kExpandSize = 128;
const CColourRGBA kRunning{235, 235, 128, 255};
const CColourRGBA kIdle{96, 96, 96, 255};
const CColourRGBA kOutline{16, 16, 16, 255};
const CColourRGBA kBackground{16, 16, 16, 96};
const CColourRGBA kBehind{180, 90, 90, 255};
const CColourRGBA kAhead{90, 90, 180, 255};
constexpr float kColumnX[3] = {-110.0f, 0.0f, 110.0f};
constexpr float kColumnY = 25.0f;
const char* const kHeaders[3] = {"RACE_TIMEH", "RACE_POSH", "RACE_LAPH"};
const char* const kValues[3] = {"RACE_TIMER", "RACE_POS", "RACE_LAP"};
const char* const kIdleValues[3] = {"RACE_NOTIMER", "RACE_NOPOS", "RACE_NOLAP"};

bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }
bool HasTexture(int slot) { return CTextFont::Slot(slot).texture != nullptr; }

// Eight copies in the outline colour around the text, then the text.
void PrintOutlined(float x, float y, const char16_t* text, const CColourRGBA& colour) {
  // Four diagonal and four straight offsets, each two units out. The copies are printed before the
  // coloured text so that it ends up on top of them.
  static constexpr float kOffsets[8][2] = {{2, 2}, {-2, 2}, {2, -2}, {-2, -2},
                                           {2, 0}, {-2, 0}, {0, 2},  {0, -2}};
  SetTextColour(kOutline);
  for (const auto& o : kOffsets) CTextFont::PrintString(x + o[0], y + o[1], text, true);
  SetTextColour(colour);
  CTextFont::PrintString(x, y, text, true);
}

// One character a cell of width w, the whole run centred on x.
void PrintInCells(float x, float y, const char16_t* text, float w, const CColourRGBA& colour) {
  // Fixed cells keep the digits from shifting as the value changes. With three characters, x 0 and
  // w 10, the centres fall at -10, 0 and 10. An empty text skips the loop, so the unsigned n - 1
  // is never evaluated.
  const size_t n = std::char_traits<char16_t>::length(text);
  for (size_t i = 0; i < n; ++i) {
    const char16_t one[2] = {text[i], 0};
    const float cx = x + static_cast<float>(n - 1) * w / 2.0f - static_cast<float>(n - 1 - i) * w;
    PrintOutlined(cx, y, one, colour);
  }
}

void Expand(char16_t* out, const char* key) {
  CTextFont::ExpandText(out, kExpandSize, CTextDatabase::Lookup(key));
}

// A flash row: its box, then the outlined text, centred on 320.
void Flash(float y, const char16_t* text, const CColourRGBA& colour) {
  // Half the text's width plus a margin of 6: a width of 100 gives 56, so the box runs from 264 to
  // 376. The rectangle's order is left, bottom, right, top.
  const float half = CTextFont::GetStringWidth(text, true) / 2.0f + 6.0f;
  const float rect[4] = {320.0f - half, y + CTextFont::GetCharHeight() + 5.0f, 320.0f + half,
                         y - 3.0f};
  DrawColouredRect(rect, kBackground);
  PrintOutlined(320.0f, y, text, colour);
}
}  // namespace

HUDRacing::HUDRacing() {
  box = {kOffScreen, -kOffScreen, -kOffScreen, kOffScreen};
  HUDComponent::Reset();
  ClearRace();
}

// Unlike StartTimer and ClearResults, this also clears elapsed, the time kept on show once a race
// stops.
void HUDRacing::ClearRace() {
  startTime = 0;
  elapsed = 0;
  splitTime = 0;
  split = 0;
  lapTime = 0;
  lapTimeStamp = 0;
}

void HUDRacing::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "racing");
  // With no record the values set by the constructor stay in place.
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 28, h);
  hudrec::Name8(r, 36, v);
  SetAnchors(h, v);
  std::memcpy(colours, r, sizeof colours);
  // Each point is a pair of 16-bit values, x then y, four bytes apart: x at 8, 12 and 16, y at 10,
  // 14 and 18.
  for (int i = 0; i < 3; ++i)
    points[i] = ConvertPoint(hudrec::I16(r, 8 + 4 * i), hudrec::I16(r, 10 + 4 * i));
  box = ConvertRect(hudrec::I16(r, 20), hudrec::I16(r, 22), hudrec::I16(r, 24), hudrec::I16(r, 26));
}

void HUDRacing::Reset() {
  HUDComponent::Reset();
  ClearRace();
}

void HUDRacing::StartTimer() {
  startTime = CFrameTimer::m_gameTimeMs;
  splitTime = 0;
  split = 0;
  lapTime = 0;
  lapTimeStamp = 0;
}

// The lap time and its stamp are left alone, so a lap flash already on show can run out its time.
void HUDRacing::ClearResults() {
  startTime = 0;
  splitTime = 0;
  split = 0;
}

void HUDRacing::ShowSplit(int32_t ms) {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // A split arriving within kSplitHoldMs of the last accepted one is dropped, so the one on show
  // is not replaced at once.
  if (now <= splitTime + kSplitHoldMs) return;
  splitTime = now;
  split = ms;
}

void HUDRacing::SetLapTime(uint32_t ms) {
  lapTime = ms;
  lapTimeStamp = CFrameTimer::m_gameTimeMs;
}

HUDRacing::Clock HUDRacing::SplitClock(uint32_t ms) {
  // Hundredths are truncated, not rounded: 83456 ms gives 1 minute, 23 seconds and 45 hundredths.
  const int32_t whole = static_cast<int32_t>(ms / 1000);
  return {whole / 60, whole % 60, static_cast<int32_t>(static_cast<float>(ms % 1000) * 0.1f)};
}

void HUDRacing::FormatSplit(int32_t ms, char* out, int size) {
  const double seconds = static_cast<double>(ms) / 1000.0;
  // Only the plus sign needs adding, since a negative number prints its own minus: 1500 gives
  // +1.50, -250 gives -0.25 and zero gives +0.00.
  std::snprintf(out, static_cast<size_t>(size), ms >= 0 ? "+%4.2f" : "%4.2f", seconds);
}

void HUDRacing::Render() {
  // Cleared before the early return below, so a frame that draws nothing also reports nothing
  // shown.
  shown = Shown{};
  if (const HUDComponent* money = HUDManager::GetComponent(kHudMoney))
    if (money->IsVisible()) return;
  CTextFont::SetDefaultStyle();
  // Font slot 4 is preferred, then slot 1, each with its own scale; with neither texture loaded
  // the default style stays.
  if (HasTexture(4)) {
    CTextFont::SetFont(4);
    CTextFont::SetShadow(0, CTextFont::State().shadowColour);
    CTextFont::SetScale(Japanese() ? 0.5f : 0.65f);
  } else if (HasTexture(1)) {
    CTextFont::SetFont(1);
    CTextFont::SetShadow(0, CTextFont::State().shadowColour);
    CTextFont::SetScale(Japanese() ? 0.6f : 1.0f);
  }
  CTextFont::SetJustify(2);
  CColourRGBA colour = startTime != 0 ? kRunning : kIdle;
  colour.a = kRunning.a;
  shown.textColour = colour;

  const uint32_t now = CFrameTimer::m_gameTimeMs;
  RaceStanding race;
  // The tests run in order, so the standing is fetched only for an active minigame of the race
  // kind, and race is used only if that fetch succeeds.
  const bool racing = startTime != 0 && svc::Minigames().MinigameActive() &&
                      svc::Minigames().CurrentMinigameKind() == kRaceMinigameKind &&
                      svc::Minigames().GetRaceStanding(race);
  if (racing) {
    shown.racing = true;
    shown.laps = race.laps;
    shown.racers = race.racers;
    // The lap in progress is one past playerLap, capped at the total: in a three-lap race, 2 and 3
    // both show lap 3.
    shown.lap = std::min(race.playerLap + 1, race.laps);
    shown.position = race.playerPosition;
    const bool stopped = race.playerFinished || (race.stopOnFirstFinish && race.anyFinished);
    // The clock freezes simply by no longer updating elapsed, which then keeps the last running
    // time for the frames that follow.
    if (!stopped) elapsed = now - startTime;
  }
  const Clock clock = SplitClock(elapsed);

  float w = 0.0f;
  // The widest digit sets the cell width for all the value texts.
  for (char16_t c = u'0'; c <= u'9'; ++c)
    w = std::max(w, CTextFont::GetGlyphWidth(static_cast<int>(c) + kCharGlyphOffset));
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float line = CTextFont::GetCharHeight();
  // The height covers two text rows from 25 with a gap of 2 and a margin of 3 at top and bottom.
  // At scale 1 with w 10 the half width is 156, giving 164 to 476.
  const float backdrop[4] = {320.0f - 110.0f * sx - 4.0f * w - 6.0f, 2.0f * line + 30.0f,
                             320.0f + 110.0f * sx + 4.0f * w + 6.0f, 22.0f};
  DrawColouredRect(backdrop, kBackground);

  shown.columns = startTime != 0;
  float valueY = kColumnY;
  for (int i = 0; i < 3; ++i) {
    float at[2];
    AnchoredScreenPos(at, kColumnX[i], kColumnY, kHudAnchorCentreH, kHudAnchorTop);
    char16_t text[kExpandSize];
    Expand(text, kHeaders[i]);
    PrintOutlined(at[0], at[1], text, colour);
    // The parameters go in after the header is expanded and just before the value text that takes
    // them.
    if (startTime != 0) {
      if (i == 0) {
        CTextFont::PushNumberParam(static_cast<float>(clock.minutes));
        CTextFont::PushNumberParam(static_cast<float>(clock.seconds));
        CTextFont::PushNumberParam(static_cast<float>(clock.hundredths));
      } else if (i == 1) {
        CTextFont::PushNumberParam(static_cast<float>(shown.position));
        CTextFont::PushNumberParam(static_cast<float>(shown.racers));
      } else {
        CTextFont::PushNumberParam(static_cast<float>(shown.lap));
        CTextFont::PushNumberParam(static_cast<float>(shown.laps));
      }
      Expand(text, kValues[i]);
    } else {
      Expand(text, kIdleValues[i]);
    }
    // Kept after the loop, because the flashes below are placed from the value row.
    valueY = at[1] + line + 2.0f;
    PrintInCells(at[0], valueY, text, w, colour);
  }

  // Big script text hides both flashes but does not pause their timing, so one may run out unseen.
  if (!HUDManager::IsBigScriptTextShowing()) {
    const float lapY = valueY + 2.0f * line;
    if (now < lapTimeStamp + kLapShowMs) {
      if (HasTexture(2)) {
        CTextFont::SetFont(2);
        CTextFont::SetShadow(0, CTextFont::State().shadowColour);
      }
      char16_t text[kExpandSize];
      CTextFont::PushNumberParam(static_cast<float>(lapTime) / 1000.0f);
      Expand(text, "RACE_LAPTIME");
      Flash(lapY, text, colour);
      shown.lapFlash = true;
    }
    if (now < splitTime + kSplitShowMs) {
      char narrow[32];
      FormatSplit(split, narrow, sizeof narrow);
      char16_t text[32] = {};
      // The formatted number is plain ASCII, so a cast widens each character. Stopping at 31
      // leaves the zeroed last element as the terminator.
      for (int i = 0; narrow[i] && i < 31; ++i) text[i] = static_cast<char16_t>(narrow[i]);
      // The split keeps its own row even when no lap flash is drawn. Zero counts as behind,
      // matching the plus sign FormatSplit gives it.
      Flash(lapY + 2.0f * line, text, split >= 0 ? kBehind : kAhead);
      shown.splitFlash = true;
    }
  }
  CTextFont::DrawQueuedText();
}

/*
 * Keeps one subtitle key with its start time and duration, and hands it to the HUD's text board on
 * each call to Post until it expires. SetLine fills the line and turns showing on, while Update
 * clears an expired line and turns showing off. All state is static, and Post does nothing before
 * Initialise or after Stop. The three prompt functions share none of it and go straight to the
 * board.
 */
#include "frontend/message_lines.h"

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/front_end.h"
#include "services/hud_service.h"

namespace {
constexpr int kSubtitleTextLine = 0;
constexpr int kPromptLines[3] = {3, 6, 7};
constexpr int kFullJustify = 3;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

void ClearLine(CMessageLine& line) {
  line = CMessageLine{};
  line.colour = CTextFont::State().colour;
}

void Post(int line, const char* key) { svc::Hud().PostTextLine(line, key); }

// A prompt that arrives while a menu holds prompts is dropped, not queued, so the caller has to
// post it again.
void PostPrompt(int which, const char* key) {
  if (IsMenuHoldingPrompts()) return;
  Post(kPromptLines[which], key);
}
}  // namespace

CMessageLine CMessageLines::s_line;
bool CMessageLines::s_active = false;
bool CMessageLines::s_showing = false;
int32_t CMessageLines::s_lineCount = 0;
float CMessageLines::s_scale[2] = {0.8f, 1.0f};
const CFontSetup* CMessageLines::s_style = nullptr;
CColourRGBA CMessageLines::s_colour{255, 255, 255, 255};

void CMessageLines::Initialise() {
  s_line = CMessageLine{};
  // The virtual screen stands for the window's pixels.
  s_line.area[0] = 50;
  s_line.area[1] = kScreenHeight - 55;
  s_line.area[2] = kScreenWidth - 100;
  s_line.area[3] = 50;
  s_scale[0] = 0.8f;
  s_scale[1] = 1.0f;
  s_style = nullptr;
  s_colour = CColourRGBA{255, 255, 255, 255};
  s_lineCount = 1;
  s_showing = false;
  s_active = true;
}

void CMessageLines::Stop() {
  if (s_active) ClearLine(s_line);
  s_showing = false;
  s_active = false;
}

// The key is cut to 127 characters to leave room for its terminator. A null or empty key stores an
// empty one, and the next Update then turns showing off.
void CMessageLines::SetLine(const char* key, uint32_t durationMs, int line) {
  // One line fits; every caller uses line 0.
  if (line != 0) return;
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(kFullJustify);
  size_t n = 0;
  if (key)
    while (n < kMessageKeySize - 1 && key[n]) ++n;
  if (n) std::memcpy(s_line.key, key, n);
  s_line.key[n] = 0;
  s_line.duration = durationMs;
  s_line.start = Now();
  s_line.colour = CTextFont::State().colour;
  s_showing = true;
}

void CMessageLines::SetAreaAndStyle(const int32_t area[4], uint8_t flag, float scaleX, float scaleY,
                                    const CFontSetup* style, const CColourRGBA& colour) {
  if (area) std::memcpy(s_line.area, area, sizeof s_line.area);
  s_line.flag = flag;
  s_scale[0] = scaleX;
  s_scale[1] = scaleY;
  s_style = style;
  s_colour = colour;
}

void CMessageLines::Update() {
  CMessageLine& l = s_line;
  // A zero duration or start means no expiry. A line started at 1000 for 3000 ms is still kept at
  // 4000 and cleared at 4001.
  if (l.duration != 0 && l.start != 0 && l.start + l.duration < Now()) ClearLine(l);
  if (!l.key[0]) s_showing = false;
}

void CMessageLines::Post() {
  // Showing is tested before Update runs, so the call that finds the line expired still goes on,
  // now with an empty key.
  if (!s_active || !s_showing) return;
  Update();
  // With the speech volume at 0 the subtitle is the only way to follow a line.
  const bool speechSilent = CPreferences::s_record.volumeCategories0And2 == 0;
  if (!CPreferences::s_record.subtitles && !speechSilent) return;
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(kFullJustify);
  ::Post(kSubtitleTextLine, s_line.key);
  s_line.colour = CTextFont::State().colour;
}

void ShowHudPromptText(const char* key) { PostPrompt(0, key); }
void ShowHudPromptSecondText(const char* key) { PostPrompt(1, key); }
void ShowHudPromptThirdText(const char* key) { PostPrompt(2, key); }

void ResetMessageLinesState() {
  // Stop leaves the scales, style and colour alone, so Initialise puts those back before the
  // second Stop makes the line inactive again.
  CMessageLines::Stop();
  CMessageLines::Initialise();
  CMessageLines::Stop();
}

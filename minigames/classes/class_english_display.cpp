// The English lesson's screen: the blackboard, the sliding tiles with the
// pulsing cursor, the word list, time, score and score message, the hints
// and the enter key; and the script's time trigger.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "frontend/font.h"
#include "minigames/classes/class_english.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"
#include "services/hud_service.h"

namespace {
const CColourRGBA kLetter{235, 235, 235, 255};
const CColourRGBA kCursorLow{235, 200, 16, 150};
const CColourRGBA kCursorHigh{235, 200, 16, 255};
const CColourRGBA kOutline{16, 16, 16, 255};
const CColourRGBA kList{16, 16, 16, 200};
const CColourRGBA kTime{235, 235, 235, 255};
const CColourRGBA kWarn{115, 32, 32, 255};
const CColourRGBA kPass{34, 93, 66, 255};
const CColourRGBA kFail{115, 32, 32, 255};
const CColourRGBA kEnterIdle{16, 16, 16, 128};
const CColourRGBA kEnterLow{36, 54, 136, 150};
const CColourRGBA kEnterHigh{36, 54, 136, 255};
constexpr float kTwoPi = 6.2831853f;

// p has to lie between 0 and 1, or the cast to a byte could wrap. Halfway between the alphas 150
// and 255 the result is 203.
CColourRGBA Blend(const CColourRGBA& a, const CColourRGBA& b, float p) {
  const auto c = [p](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(float(x) + (float(y) - float(x)) * p));
  };
  return {c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), c(a.a, b.a)};
}

void At(float x, float y, float* out) { AnchoredScreenPos(out, x, y, 1, 1); }
}  // namespace

// Render drives this, so neither the warning sound nor the trigger comes while hudEnabled is 0.
void ClassEnglish::StepTimeDisplay() {
  // timeWarned limits the sound to one per run, even if bonus time lifts the clock above the limit
  // again. Start clears it.
  if (timeLeft <= warnTime && !timeWarned) {
    timeWarned = true;
    PlayBankSound(7);
  }
  if (triggerTime != 0.0f && timeLeft <= triggerTime) {
    // Disarmed before the call, so the callback runs once, and a new time it sets through
    // SetTrigger is not wiped afterwards.
    triggerTime = 0.0f;
    if (trigger.call) trigger.call(trigger.data);
  }
}

// Shows each word to find, as letters once found and as underscores before. Up to 12 words form
// one column; longer lists are grouped by word length.
void ClassEnglish::RenderWordList() {
  float origin[2];
  At(-255.0f, -144.0f, origin);
  CTextFont::SetScale(0.46f);
  CTextFont::SetJustify(0);
  const auto print = [this](int32_t i, float x, float y) {
    char16_t text[kEnglishWordLetters + 1] = {};
    const int32_t n = words[i].Length();
    // The underscores give away a hidden word's length: a 4-letter word shows four of them.
    for (int32_t k = 0; k < n; ++k) text[k] = found[i] ? words[i].letters[k] : u'_';
    MGPrintText(x, y, text, kList);
  };
  if (wordCount <= 12) {
    for (int32_t i = 0; i < wordCount; ++i) print(i, origin[0], origin[1] + 20.0f * float(i));
    return;
  }
  float groupTop = origin[1];
  for (int32_t length = 3, g = 0; length <= 7; ++length, ++g) {
    int32_t n = 0;
    for (int32_t i = 0; i < wordCount; ++i) n += words[i].Length() == length ? 1 : 0;
    if (n == 0) continue;
    // Rounds up so that each word gets a place: three columns for 3 letters, two for 4 and 5, one
    // for longer words. Seven 3-letter words give 3 rows a column, filled as 3, 3 and 1.
    const int32_t perColumn = length == 3 ? (n + 2) / 3 : length <= 5 ? (n + 1) / 2 : n;
    // Longer words need wider columns: 45 units for 3 letters, 65 for 5, before scaling.
    const float columnStep = (15.0f + 10.0f * float(length)) * MGScaleX();
    int32_t k = 0;
    int32_t lines = 0;
    for (int32_t i = 0; i < wordCount; ++i) {
      if (words[i].Length() != length) continue;
      // Columns fill from top to bottom: with 3 rows a column, k = 4 lands in column 1, row 1.
      const int32_t column = k / perColumn, row = k % perColumn;
      print(i, origin[0] - 5.0f * float(g) + columnStep * float(column),
            groupTop + 20.0f * float(row));
      lines = std::max(lines, row + 1);
      ++k;
    }
    // Moves below the tallest column and leaves one empty line: a group 3 lines high pushes the
    // next one down by 80.
    groupTop += 20.0f * float(lines) + 20.0f;
  }
}

void ClassEnglish::Render() {
  if (!hudEnabled) return;
  const float sx = MGScaleX(), sy = MGScaleY();
  const CColourRGBA white{255, 255, 255, 255};
  // The margin beside the scaled 640-wide board: a scale of 0.75 leaves 80 units on either side,
  // which the side pictures fill on wide screens.
  const float left = 320.0f - 320.0f * sx;
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column) {
      const float x = left + 160.0f * sx * float(column), y = 120.0f * float(row);
      // Texture ids run row by row from 1, so row 2, column 1 uses id 10.
      MGTextureBox(x, y, x + 160.0f * sx, y + 120.0f, GetTexture(1 + column + 4 * row), white);
    }
  if (MGWideScreen()) {
    MGTextureBox(0.0f, 0.0f, left, 480.0f, GetTexture(17), white);
    MGTextureBox(640.0f - left, 0.0f, 640.0f, 480.0f, GetTexture(18), white);
  }
  float enter[2];
  At(110.0f, 46.0f, enter);
  MGTextureBox(enter[0] - 70.0f * sx, enter[1], enter[0] + 70.0f * sx, enter[1] + 43.0f * sy,
               GetTexture(0), white);

  // The pulse: up and down every half second, held while the dialog is up.
  const float now = float(CFrameTimer::m_gameTimeMs) / 1000.0f;
  while (now - pulseStart >= 0.5f) pulseStart += 0.5f;
  // If the game time lies before the stored start, the pulse begins anew; otherwise the difference
  // would be negative.
  if (now < pulseStart) pulseStart = now;
  const float e = dialog.open ? 0.125f : now - pulseStart;
  // The elapsed time stays below half a second, which is half a sine wave. The value rises from 0
  // to 1 and falls back without going negative, as Blend needs. An open dialog freezes it at about
  // 0.71.
  const float pulse = std::sin(kTwoPi * e);

  CTextFont::SetDefaultStyle();
  CTextFont::SetScale(1.0f);
  CTextFont::SetJustify(2);
  const float step = CFrameTimer::m_timeStep;
  for (int32_t i = 0; i < tileCount; ++i) {
    // Tiles are moved here and not in Update, so a slide that has begun goes on while a dialog
    // holds the game.
    EnglishTile& t = tiles[i];
    const float f = std::pow(0.4f, step);
    t.x += (t.targetX - t.x) * f;
    t.y += (t.targetY - t.y) * f;
    float at[2];
    At(t.x, t.y, at);
    const char16_t text[2] = {t.letter, 0};
    if (i == cursor && t.available && !onEnter) {
      // Four dark copies, each shifted by 2 units, form the outline. They go first so that the
      // coloured letter lies over them.
      MGPrintText(at[0] - 2.0f, at[1], text, kOutline);
      MGPrintText(at[0] + 2.0f, at[1], text, kOutline);
      MGPrintText(at[0], at[1] - 2.0f, text, kOutline);
      MGPrintText(at[0], at[1] + 2.0f, text, kOutline);
      MGPrintText(at[0], at[1], text, Blend(kCursorLow, kCursorHigh, pulse));
    } else {
      MGPrintText(at[0], at[1], text, kLetter);
    }
  }
  RenderWordList();

  CTextFont::SetSize(3);
  float timeAt[2];
  At(-270.0f, -199.0f, timeAt);
  const bool warning = timeLeft <= warnTime;
  // The parameters go in before the key that prints them, minutes first: 95.7 seconds gives 1 and
  // 35.
  CTextFont::PushNumberParam(std::trunc(timeLeft / 60.0f));
  CTextFont::PushNumberParam(std::trunc(std::fmod(std::trunc(timeLeft), 60.0f)));
  MGPrintKey(timeAt[0], timeAt[1], "MGCE_TIME", warning ? kWarn : kTime);
  StepTimeDisplay();

  const int32_t all = AllLetters();
  const bool passing = all > 0 && float(FoundLetters()) / float(all) >= passRatio;
  // The shown percentage is cut, not rounded, and the message thresholds compare with this cut
  // value. The pass colour uses the exact ratio.
  const float percent = std::trunc(ScorePercentage());
  float scoreAt[2], messageAt[2];
  At(-20.0f, -199.0f, scoreAt);
  At(60.0f, -199.0f, messageAt);
  CTextFont::PushNumberParam(percent);
  MGPrintKey(scoreAt[0], scoreAt[1], "MGCE_SCORE", passing ? kPass : kFail);
  const char* message = nullptr;
  // The last reached threshold wins: with 0, 50 and 80 added in that order, 65 percent shows the
  // second message. With none reached, no message is printed.
  for (int32_t i = 0; i < scoreMessageCount; ++i)
    if (scoreMessages[i].threshold <= percent) message = scoreMessages[i].textKey;
  if (message) MGPrintKey(messageAt[0], messageAt[1], message, passing ? kPass : kFail);

  CTextFont::SetSize(1);
  CTextFont::SetJustify(2);
  float hint[2];
  At(-100.0f, 176.0f, hint);
  MGPrintKey(hint[0], hint[1], "MGCE_SEL", kLetter);
  MGPrintKey(hint[0] + 200.0f * sx, hint[1], "MGCE_DEL", kLetter);
  MGPrintKey(hint[0], hint[1] + 25.0f, "MGCE_SCRAM", kLetter);
  MGPrintKey(hint[0] + 200.0f * sx, hint[1] + 25.0f, "MGCE_EXIT", kLetter);

  CTextFont::SetScale(0.72f);
  CTextFont::SetJustify(0);
  const float textX = enter[0] - 20.0f * sx, textY = enter[1] + 4.5f;
  if (onEnter) {
    CTextFont::SetFlag(kTextOutline, true);
    MGPrintKey(textX, textY, "MGCE_ENTER", Blend(kEnterLow, kEnterHigh, pulse));
    // Switched off again so that text printed later gets no outline.
    CTextFont::SetFlag(kTextOutline, false);
  } else {
    MGPrintKey(textX, textY, "MGCE_ENTER", kEnterIdle);
  }
  // Button 7 is the one Update takes as accept. The key's text stands without a picture when there
  // is no icon.
  if (const NiTexture* icon = svc::Hud().ButtonIcon(7)) {
    const float w = 32.0f * sx;
    MGTextureBox(textX - 5.0f - w, textY, textX - 5.0f, textY + 32.0f, const_cast<NiTexture*>(icon),
                 onEnter ? kEnterHigh : kEnterIdle);
  }
  // The queued text is drawn before the dialog, so the dialog covers it.
  CTextFont::DrawQueuedText();
  if (dialog.open) dialog.Render();
}

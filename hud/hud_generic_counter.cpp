/*
 * Keeps a current value and a maximum and draws them in one of several forms. Render picks the
 * form in a fixed order: the meter bar, then the text key, then the rolling lines, then plain
 * digits. The setters remember the value they replace as the shown one, and a difference between
 * shown and current is what starts a roll. Roll then advances one step per Render and, once it
 * settles, the shown value catches up.
 */
#include "hud/hud_generic_counter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "hud/hud_social.h"
#include "hud/hud_state.h"
#include "render/draw_2d.h"
#include "render/objects/txd_store.h"
#include "services/minigame_service.h"
#include "services/render_service.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"

namespace {
constexpr float kOffScreen = 1000000.0f;
constexpr int32_t kLockPickingGame = 10;
constexpr float kSpanishPanelRaise = 30.0f;
HUDRect OffScreen() { return {kOffScreen, kOffScreen, -2.0f * kOffScreen, -2.0f * kOffScreen}; }
float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }
float NowMs() { return static_cast<float>(CFrameTimer::m_gameTimeMs); }

void CopyKey(char* dest, size_t size, const char* key) {
  if (!key) key = "";
  // strncpy leaves a long key without a terminator, so the last byte is set by hand; a 64-byte
  // buffer keeps 63 characters.
  std::strncpy(dest, key, size - 1);
  dest[size - 1] = 0;
}

void ExpandWithNumbers(char16_t* out, size_t size, const char16_t* text, int32_t a, int32_t b) {
  // The numbers go in before ExpandText uses them, and their order matters: first the current
  // value, then the maximum. Rolling lines have one number and pass 0 as the second.
  CTextFont::PushNumberParam(static_cast<float>(a));
  CTextFont::PushNumberParam(static_cast<float>(b));
  CTextFont::ExpandText(out, size, text);
}

bool Visible(int kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  // A kind with no component counts as not visible.
  return c && c->IsVisible();
}
}  // namespace

HUDGenericCounter::HUDGenericCounter() : rect1(OffScreen()), rect2(OffScreen()) {
  HUDGenericCounter::Reset();
}

void HUDGenericCounter::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "generic counter");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 20, h);
  hudrec::Name8(r, 28, v);
  SetAnchors(h, v);
  textPosition = ConvertPoint(hudrec::I16(r, 0), hudrec::I16(r, 2));
  rect1 = ConvertRect(hudrec::I16(r, 4), hudrec::I16(r, 6), hudrec::I16(r, 8), hudrec::I16(r, 10));
  rect2 =
      ConvertRect(hudrec::I16(r, 12), hudrec::I16(r, 14), hudrec::I16(r, 16), hudrec::I16(r, 18));
}

void HUDGenericCounter::Reset() {
  SetVisible(false);
  textColour = {235, 235, 235, 255};
  maximum = 10;
  current = 0;
  shownCurrent = 0;
  icon = nullptr;
  meterMode = false;
  rollMode = false;
  textKey[0] = 0;
  textOffset = {};
  showMaximum = true;
}

void HUDGenericCounter::SetIcon(const char* textureName) {
  // The old icon goes first, so a null name or a texture found nowhere leaves the counter without
  // one.
  icon = nullptr;
  if (!textureName) return;
  const int32_t hud = CurrentHudState().dictionarySlot;
  if (hud >= 0) icon = svc::Render().FindDictionaryTexture(hud, textureName);
  // The mission dictionaries are asked only while the icon is still missing: the HUD's own texture
  // wins, then the primary slot's, then the secondary's.
  for (const CMissionSlot* slot : {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()})
    if (!icon && slot && slot->textureDictionary >= 0)
      icon = svc::Render().FindDictionaryTexture(slot->textureDictionary, textureName);
}

void HUDGenericCounter::ClearIcon() { icon = nullptr; }
void HUDGenericCounter::SetText(const char* key) { CopyKey(textKey, sizeof textKey, key); }
void HUDGenericCounter::ClearText() {
  textKey[0] = 0;
  textOffset = {};
}
void HUDGenericCounter::SetMax(int32_t n) {
  // The replaced value is where a roll starts. Setting the same number twice makes both equal, and
  // then nothing rolls.
  shownMaximum = maximum;
  maximum = n;
}
void HUDGenericCounter::SetCurrent(int32_t n) {
  shownCurrent = current;
  current = n;
}
void HUDGenericCounter::IncrementCurrent(int32_t n) {
  shownCurrent = current;
  // Added in 64 bits so that large values cannot overflow before the cap: 8 plus 5 with a maximum
  // of 10 gives 10. There is no lower bound for a negative step.
  const int64_t sum = int64_t(current) + int64_t(n);
  current = static_cast<int32_t>(std::min<int64_t>(sum, maximum));
}

void HUDGenericCounter::EnableRoll(bool on, const char* currentKey, const char* maximumKey,
                                   float maximumOffset) {
  // Fresh rolls drop any movement in progress, and both lines start without text until their keys
  // are looked up.
  rolls[0] = CounterRoll{};
  rolls[1] = CounterRoll{};
  rollMode = on;
  // The roll keeps the pointer from the lookup and not a copy, so the text has to stay in place
  // for as long as the roll is used.
  rolls[0].text = currentKey ? CTextDatabase::Lookup(currentKey) : nullptr;
  rolls[1].text = maximumKey ? CTextDatabase::Lookup(maximumKey) : nullptr;
  rolls[1].lineOffset = maximumOffset;
}

CColourRGBA HUDGenericCounter::MeterColour(int32_t cur, int32_t max) {
  // A maximum of zero or less counts as empty and avoids the division. With a maximum of 10, a
  // current value of 3 is yellow, 5 orange and 7 red.
  const float f = max > 0 ? float(cur) / float(max) : 0.0f;
  if (f < 1.0f / 3.0f) return {235, 235, 0, 255};
  if (f < 2.0f / 3.0f) return {235, 128, 0, 255};
  return {235, 40, 40, 255};
}

bool HUDGenericCounter::Roll(CounterRoll& roll, int32_t from, int32_t to, float x, float y) {
  CTextFont::SetJustify(0);
  SetTextColour(textColour);
  // The first call only prepares the roll: it expands both texts, finds where they part and draws
  // the old one. Later calls do the moving, and from and to are ignored until the roll has ended.
  if (!roll.rolling) {
    ExpandWithNumbers(roll.oldText, CounterRoll::kTextSize, roll.text, from, 0);
    ExpandWithNumbers(roll.newText, CounterRoll::kTextSize, roll.text, to, 0);
    int32_t i = 0;
    while (roll.oldText[i] && roll.oldText[i] == roll.newText[i]) ++i;
    // Equal units here can only be two terminators, so the texts are the same and there is nothing
    // to roll. This happens when the text does not show its number.
    if (roll.oldText[i] == roll.newText[i]) {
      CTextFont::PrintString(x, y, roll.newText, true);
      return true;
    }
    CTextFont::PrintString(x, y, roll.oldText, true);
    // From "Found 12" to "Found 13" this is 7: "Found 1" stands still and only the last digit
    // moves.
    roll.firstDiff = i;
    char16_t prefix[CounterRoll::kTextSize] = {};
    std::copy(roll.newText, roll.newText + i, prefix);
    // The width of the unchanged part tells where the moving part starts on the line.
    roll.prefixWidth = CTextFont::GetStringWidth(prefix, true);
    roll.scrolled = 0.0f;
    roll.stepTime = NowMs();
    roll.rolling = true;
    return false;
  }
  char16_t prefix[CounterRoll::kTextSize] = {};
  std::copy(roll.newText, roll.newText + roll.firstDiff, prefix);
  const float lineHeight = CTextFont::GetCharHeight();
  if (prefix[0]) CTextFont::PrintString(x, y, prefix, true);
  // Old and new endings stay exactly one line height apart, so when the old one has moved up a
  // full line the new one sits on y.
  CTextFont::PrintString(x + roll.prefixWidth, y - roll.scrolled, roll.oldText + roll.firstDiff,
                         true);
  CTextFont::PrintString(x + roll.prefixWidth, y + lineHeight - roll.scrolled,
                         roll.newText + roll.firstDiff, true);
  const float now = NowMs();
  // The rate is 0.002 line heights per millisecond, or a full line in 500. At least 1 unit is
  // added per call, so the roll ends even if the game clock stands still: with a height of 20, 16
  // ms would give 0.64 and gives 1.
  roll.scrolled += std::max(1.0f, (now - roll.stepTime) * lineHeight * 0.002f);
  roll.stepTime = now;
  // A line height of zero or less ends the roll at once.
  if (roll.scrolled >= lineHeight || lineHeight <= 0.0f) {
    roll.rolling = false;
    return true;
  }
  return false;
}

void HUDGenericCounter::Render() {
  // Only the text forms give way to these other displays; the meter is drawn regardless.
  if (!meterMode) {
    if (Visible(kHudTaggingMeter)) return;
    if (svc::Minigames().MinigameRunning() &&
        svc::Minigames().CurrentMinigameKind() == kLockPickingGame)
      return;
    const auto* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
    if (errands && errands->fadeIn) return;
  }
  // Stays zero without an icon, so the centre worked out below is used only where an icon is
  // present.
  float iconRect[4] = {};
  if (icon) {
    if (meterMode)
      AnchoredScreenRect(iconRect, -50.0f, -40.0f, 64.0f, 64.0f, 2, 1);
    else
      AnchoredScreenRect(iconRect, -50.0f, -50.0f, 64.0f, 64.0f, 2, 2);
    DrawTexturedBox(iconRect[0], iconRect[1], iconRect[2], iconRect[3], icon,
                    CColourRGBA{255, 255, 255, 255}, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  }
  const float iconCx = (iconRect[0] + iconRect[2]) / 2.0f;
  const float iconCy = (iconRect[1] + iconRect[3]) / 2.0f;

  if (meterMode) {
    float bar[4];
    if (icon) {
      const float cy = iconCy + 40.0f * Sy();
      bar[0] = iconCx - 30.0f * Sx();
      bar[2] = iconCx + 30.0f * Sx();
      bar[1] = cy - 5.0f * Sy();
      bar[3] = cy + 5.0f * Sy();
    } else {
      AnchoredScreenRect(bar, -64.0f, 0.0f, 50.0f, 10.0f, 2, 1);
    }
    // Kept between 0 and 1 so the fill stays inside the bar even when the current value is
    // negative or past the maximum.
    const float f = maximum > 0 ? std::clamp(float(current) / float(maximum), 0.0f, 1.0f) : 0.0f;
    lastMeterFill = f;
    const float back[4] = {bar[0], bar[3], bar[2], bar[1]};
    DrawColouredRect(back, CColourRGBA{16, 16, 16, 128});
    // The fill is inset by 2 scaled units on each side. Under an icon at scale 1 the bar is 60
    // wide, which leaves 56, and half full gives 28.
    const float l = bar[0] + 2.0f * Sx(), r = bar[2] - 2.0f * Sx();
    const float t = bar[1] + 2.0f * Sy(), b = bar[3] - 2.0f * Sy();
    const float fillRect[4] = {l, b, l + f * (r - l), t};
    DrawColouredRect(fillRect, MeterColour(current, maximum));
    return;
  }

  CTextFont::SetDefaultStyle();
  SetTextColour(textColour);
  float x, y;
  int justify;
  if (icon) {
    x = iconCx;
    y = iconCy - 55.0f * Sy();
    justify = 2;
  } else {
    float at[2];
    AnchoredScreenPos(at, -45.0f, -50.0f, 2, 2);
    x = at[0];
    y = at[1];
    justify = 1;
  }
  // Spanish texts run longer: over a minigame's own panel they sit higher.
  if (CPreferences::s_record.textLanguage == kLanguageSpanish &&
      svc::Minigames().MinigameRunning() && svc::Minigames().MinigameShowsOwnPanel())
    y -= kSpanishPanelRaise;
  // An offset replaces the position worked out above, with the Spanish raise, instead of adding to
  // it. Because (0, 0) means no offset, the text cannot be put at the screen's origin this way.
  if (textOffset.x != 0.0f || textOffset.y != 0.0f) {
    x = textOffset.x * Sx();
    y = textOffset.y * Sy();
    justify = 0;
  }
  CTextFont::SetJustify(justify);

  if (textKey[0]) {
    // The text is also kept in lastText, as a record of what was shown.
    ExpandWithNumbers(lastText, 64, CTextDatabase::Lookup(textKey), current, maximum);
    CTextFont::PrintString(x, y, lastText, true);
    return;
  }
  if (rollMode) {
    if (rolls[0].text) {
      // A settled line is printed directly. If the value changes again during a roll, the texts
      // already expanded finish first, and the next frame then shows the latest value.
      if (shownCurrent == current && !rolls[0].rolling) {
        ExpandWithNumbers(lastText, 64, rolls[0].text, current, 0);
        CTextFont::SetJustify(0);
        CTextFont::PrintString(textPosition.x, textPosition.y, lastText, true);
      } else if (Roll(rolls[0], shownCurrent, current, textPosition.x, textPosition.y)) {
        shownCurrent = current;
      }
    }
    if (rolls[1].text) {
      const float ly = textPosition.y + rolls[1].lineOffset;
      if (shownMaximum == maximum && !rolls[1].rolling) {
        char16_t line[64];
        ExpandWithNumbers(line, 64, rolls[1].text, maximum, 0);
        CTextFont::SetJustify(0);
        CTextFont::PrintString(textPosition.x, ly, line, true);
      } else if (Roll(rolls[1], shownMaximum, maximum, textPosition.x, ly)) {
        shownMaximum = maximum;
      }
    }
    return;
  }
  char plain[32];
  // Two numbers of 11 characters at most, a slash and the terminator need 24 bytes, so 32 are
  // enough.
  if (showMaximum)
    std::snprintf(plain, sizeof plain, "%d/%d", current, maximum);
  else
    std::snprintf(plain, sizeof plain, "%d", current);
  size_t i = 0;
  // The characters are plain ASCII, so widening each one gives the right 16-bit text.
  for (; plain[i] && i + 1 < 64; ++i) lastText[i] = static_cast<char16_t>(plain[i]);
  lastText[i] = 0;
  CTextFont::PrintString(x, y, lastText, true);
}

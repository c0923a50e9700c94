/*
 * Draws either the help screen or the single text line, depending on the flags the match has set
 * before Render. SetText fills the line's own buffer, and LoadBinary places it. Each Render also
 * steers the shared prompt: the back hint goes with the help, the help hint with play, and neither
 * stays once there is a winner. Two fields report what the draw put up.
 */
#include "hud/hud_dodgeball.h"

#include <cstring>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"

namespace {
const CColourRGBA kTextColour{115, 32, 32, 255};
const CColourRGBA kBoxColour{16, 16, 16, 110};
const CColourRGBA kTitleColour{230, 230, 200, 255};
const CColourRGBA kLineColour{200, 200, 100, 255};
constexpr int kTextSizeIndex = 4;
constexpr int kTitleSizeIndex = 3;
constexpr int kCentred = 2;
constexpr int kExpandSize = 256;

constexpr const char* kHintKey = "DBH_Text1";
constexpr const char* kBackKey = "DBH_BACK";
constexpr float kHintSeconds = 1.0f;

// The hint stands while the component draws and fades a second after.
void SetHint(const char* key) { HUDManager::SetPromptKeyTimed(key, kHintSeconds); }

// Only the hint this component put up is taken down: the prompt's other
// users keep theirs.
void ClearHint() {
  const char* shown = HUDManager::GetPromptKey();
  // Keys are compared by content, not by pointer, so a copy of the key still matches.
  if (std::strcmp(shown, kHintKey) == 0 || std::strcmp(shown, kBackKey) == 0)
    HUDManager::SetPromptKey(nullptr);
}

void PrintKey(const char* key, float x, float y) {
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(key));
  CTextFont::PrintString(x, y, text, true);
}
}  // namespace

void HUDDodgeBall::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "dodgeball");
  if (!r) return;
  // The fifth anchor pair places the text line at (value 10, value 11).
  char h[9], v[9];
  // Anchor pairs start at byte 24 and take 16 bytes, two names of 8 each. The fifth is therefore
  // at 24 + 64 = 88, its second name at 96, and the record ends at 104.
  hudrec::Name8(r, 24 + 4 * 16, h);
  hudrec::Name8(r, 24 + 4 * 16 + 8, v);
  SetAnchors(h, v);
  const HUDPoint at = ConvertPoint(hudrec::I16(r, 20), hudrec::I16(r, 22));
  textX = static_cast<int32_t>(at.x);
  textY = static_cast<int32_t>(at.y);
}

void HUDDodgeBall::SetText(const char16_t* text) {
  // The index stops at 98 at the latest, so the terminator always lands inside the 99 units.
  int n = 0;
  if (text)
    for (; n < kTextSize - 1 && text[n]; ++n) text_[n] = text[n];
  text_[n] = 0;
}

void HUDDodgeBall::Render() {
  helpLinesDrawn = 0;
  textDrawn = false;
  // The end of Render writes 1 to these three states instead of restoring what it found, so other
  // values do not survive this call.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 0);
  if (helpShown) {
    float c[2];
    // The help text other than the title is laid out from this centre point. If it is (320, 240),
    // the tutorial lines stand at y 120 to 200 in steps of 20, and both control columns have their
    // heading at 280 and lines at 310, 340 and 370.
    AnchoredScreenPos(c, 0.0f, 0.0f, kHudAnchorCentreH, kHudAnchorCentreV);
    float box[4];
    AnchoredScreenRect(box, 0.0f, 0.0f, 500.0f, 375.0f, kHudAnchorCentreH, kHudAnchorCentreV);
    DrawColouredRect(box, kBoxColour);
    CTextFont::SetDefaultStyle();
    CTextFont::SetSize(kTitleSizeIndex);
    CTextFont::SetJustify(kCentred);
    SetTextColour(kTitleColour);
    PrintKey("DBH_Title", 320.0f, 70.0f);
    const int32_t language = CPreferences::s_record.textLanguage;
    // Set after the title is printed, so the title keeps its scale and only the lines below it
    // shrink in Russian and Japanese.
    CTextFont::SetScale(language == kLanguageRussian || language == kLanguageJapanese ? 0.5f
                                                                                      : 1.0f);
    SetTextColour(kLineColour);
    const char* tutorial[] = {"DBH_TUT1", "DBH_TUT2", "DBH_TUT3", "DBH_TUT4", "DBH_TUT5"};
    for (int i = 0; i < 5; ++i) PrintKey(tutorial[i], c[0], c[1] - 120.0f + 20.0f * i);
    SetTextColour(kTitleColour);
    PrintKey("DBH_OFFENSE", c[0] - 100.0f, c[1] + 40.0f);
    CTextFont::SetJustify(0);
    SetTextColour(kLineColour);
    const char* offence[] = {"DBH_THROW", "DBH_JUMP", "DBH_PASS"};
    for (int i = 0; i < 3; ++i) PrintKey(offence[i], c[0] - 150.0f, c[1] + 70.0f + 30.0f * i);
    CTextFont::SetJustify(3);
    SetTextColour(kTitleColour);
    PrintKey("DBH_DEFENSE", c[0] + 100.0f, c[1] + 40.0f);
    CTextFont::SetJustify(0);
    SetTextColour(kLineColour);
    const char* defence[] = {"DBH_CATCH", "DBH_DODGE", "DBH_SWITCH"};
    for (int i = 0; i < 3; ++i) PrintKey(defence[i], c[0] + 40.0f, c[1] + 70.0f + 30.0f * i);
    // Title, tutorial, then a heading and its controls twice: 14 in all. The sum is kept by hand
    // and has to change along with the arrays above.
    helpLinesDrawn = 1 + 5 + 1 + 3 + 1 + 3;
    SetHint(kBackKey);
  } else {
    // A decided match takes the hint down at once instead of letting its second run out.
    if (hasWinner)
      ClearHint();
    else
      SetHint(kHintKey);
  }
  if (!helpShown && text_[0]) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetJustify(kCentred);
    CTextFont::SetSize(kTextSizeIndex);
    SetTextColour(kTextColour);
    CTextFont::PrintString(static_cast<float>(textX), static_cast<float>(textY), text_, true);
    textDrawn = true;
  }
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsVertexAlpha, 1);
}

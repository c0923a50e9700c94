/*
 * Holds a title and up to eight option keys, moves a wrapping selection through them and draws the
 * result as one centred box. The box stores text keys, not text, and looks them up on every Draw.
 * Initialise empties it, so it comes before SetTitle and AddOption when the box is used again.
 */
#include "frontend/question_box.h"

#include <cstdio>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/front_end_draw.h"
#include "frontend/text_database.h"

CQuestionBox g_QuestionBox;

namespace {
constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 190.0f;
constexpr int kCentre = 2;
constexpr int kTextSize = 3;

void CopyKey(char* dest, const char* key) {
  // Keys longer than 15 characters are cut, and null becomes an empty key.
  std::snprintf(dest, CQuestionBox::kKeySize, "%s", key ? key : "");
}

void PrintCentred(float y, const char* key, const CColourRGBA& colour) {
  CTextFont::SetJustify(kCentre);
  CTextFont::SetSize(kTextSize);
  SetTextColour(colour);
  CTextFont::PrintString(kCentreX, y, CTextDatabase::Lookup(key), true);
}
}  // namespace

void CQuestionBox::Initialise() { *this = CQuestionBox{}; }
void CQuestionBox::SetTitle(const char* key) { CopyKey(title, key); }

bool CQuestionBox::AddOption(const char* key) {
  if (optionCount >= kMaxOptions) return false;
  CopyKey(options[optionCount++], key);
  return true;
}

void CQuestionBox::Next() {
  if (optionCount > 0) selected = (selected + 1) % optionCount;
}

void CQuestionBox::Previous() {
  // Adding optionCount first keeps the left side of the remainder from going negative: with three
  // options, 0 goes to (0 + 3 - 1) % 3 = 2.
  if (optionCount > 0) selected = (selected + optionCount - 1) % optionCount;
}

void CQuestionBox::Draw() const {
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(kCentre);
  CTextFont::SetSize(kTextSize);
  const TextBox t = CTextFont::GetStringExtent(kCentreX, kCentreY, CTextDatabase::Lookup(title));
  const float line = CTextFont::GetCharHeight();
  const float width = (t.right - t.left) + 20.0f;
  // The 20 is a margin of 10 above and below. A title 24 high with three lines of 20 gives 104, so
  // top is 138, the title sits at 148 and the options at 172, 192 and 212.
  const float height = (t.bottom - t.top) + line * float(optionCount) + 20.0f;
  const float left = kCentreX - width / 2.0f, top = kCentreY - height / 2.0f;
  DrawBorderedBox(left, top, left + width, top + height, 2.0f, fill, border);
  PrintCentred(top + 10.0f, title, titleColour);
  const float hiliteX =
      CPreferences::s_record.textLanguage == kLanguageJapanese ? 313.0f : kCentreX;
  for (int i = 0; i < optionCount; ++i) {
    const float y = top + 10.0f + (t.bottom - t.top) + line * float(i);
    if (i == selected) {
      PrintCentred(y, options[i], highlight);
      CTextFont::PrintString(hiliteX, y, CTextDatabase::Lookup("EXIT_HILITE"), true);
    } else {
      PrintCentred(y, options[i], normal);
    }
  }
  CTextFont::DrawQueuedText();
}

const char* FrontEndLogoName(int language) {
  if (language == kLanguageGerman) return "Zelko_Logo_Ger";
  if (language == kLanguageJapanese) return "Zelko_Logo_JP";
  return "Zelko_Logo";
}

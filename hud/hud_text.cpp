/*
 * Holds a small board of text lines that is filled anew for each frame, and hosts the tattoo
 * parlour's screen. A caller adds a line's arguments first and sets its key last, since the key
 * closes the line to further arguments and other keys. Render then prints each keyed line through
 * PrintLine, which pushes the arguments, expands the text, applies the line's own display
 * conditions and empties the line. HUDTattoo holds one screen, deletes it when it is replaced, and
 * brackets its use with the clothing setup and shutdown.
 */
#include "hud/hud_text.h"

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "peds/clothing_manager.h"
#include "services/ped_service.h"
#include "story/missions/mission_mgr.h"

namespace {
constexpr int kExpandSize = 512;
const CColourRGBA kStringArgColour{160, 48, 48, 255};
constexpr float kSubtitleBottom = 430.0f;
}  // namespace

// The destination must have room for kHudTextKeySize characters. A null key gives an empty string,
// and a key of 200 characters is cut to 127 plus the terminator.
void CopyHudKey(char* dest, const char* key) {
  size_t n = 0;
  if (key)
    while (n < kHudTextKeySize - 1 && key[n]) ++n;
  if (n) std::memcpy(dest, key, n);
  dest[n] = 0;
}

void CopyHudString(char16_t* dest, const char16_t* text) {
  size_t n = 0;
  if (text)
    for (; n < kHudTextKeySize - 1 && text[n]; ++n) dest[n] = text[n];
  dest[n] = 0;
}

const char* HUDText::SetLine(int line, const char* key) {
  if (line < 0 || line >= kHudTextLineCount) return "";
  HUDTextLine& l = lines_[line];
  if (!key || !key[0]) {
    l.key[0] = 0;
    l.argCount = 0;
  } else if (!l.key[0]) {
    CopyHudKey(l.key, key);
  }
  return l.key;
}

HUDScriptTextArg* HUDText::NewArg(int line) {
  if (line < 0 || line >= kHudTextLineCount) return nullptr;
  HUDTextLine& l = lines_[line];
  // Refuses an argument once the key is set, so a later caller cannot alter a line already
  // claimed, and refuses a fourth one. The Add methods then do nothing.
  if (l.key[0] || l.argCount >= kHudTextArgCount) return nullptr;
  HUDScriptTextArg* arg = &l.args[l.argCount++];
  *arg = HUDScriptTextArg{};
  return arg;
}

void HUDText::AddNumberArg(int line, float value) {
  if (HUDScriptTextArg* arg = NewArg(line)) {
    arg->type = kHudArgNumber;
    arg->value.number = value;
  }
}

void HUDText::AddKeyArg(int line, const char* key) {
  if (HUDScriptTextArg* arg = NewArg(line)) {
    arg->type = kHudArgKey;
    CopyHudKey(arg->value.key, key);
  }
}

void HUDText::AddStringArg(int line, const char16_t* text) {
  if (HUDScriptTextArg* arg = NewArg(line)) {
    arg->type = kHudArgString;
    CopyHudString(arg->value.text, text);
  }
}

void HUDText::ClearAll() {
  for (HUDTextLine& l : lines_) {
    l.argCount = 0;
    l.key[0] = 0;
  }
}

void HUDText::Reset() {
  HUDComponent::Reset();
  ClearAll();
  SetVisible(true);
}

void HUDText::Render() {
  for (int i = 0; i < kHudTextLineCount; ++i)
    if (lines_[i].key[0]) PrintLine(i);
}

void HUDText::PrintLine(int i) {
  HUDTextLine& l = lines_[i];
  const CFontSetup* fixed = CTextFont::GetFixedStyle(i);
  CFontSetup style = fixed ? *fixed : CFontSetup{};
  bool stringArg = false;
  for (int a = 0; a < l.argCount && a < kHudTextArgCount; ++a) {
    const HUDScriptTextArg& arg = l.args[a];
    switch (arg.type) {
      case kHudArgInteger:
        CTextFont::PushNumberParam(static_cast<float>(arg.value.integer));
        break;
      case kHudArgNumber:
        CTextFont::PushNumberParam(arg.value.number);
        break;
      case kHudArgKey:
        CTextFont::PushStringParam(CTextDatabase::Lookup(arg.value.key));
        break;
      case kHudArgString:
        CTextFont::PushStringParam(arg.value.text);
        stringArg = true;
        break;
      default:
        break;
    }
  }
  // One string argument is enough to recolour the whole line, not just the inserted part.
  if (stringArg) style.colour = kStringArgColour;
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(l.key));

  const bool completionBlocks = HUDCompletionMessageBlocksText();
  if (i == 0) {
    const HUDComponent* struggle = HUDManager::GetComponent(kHudStruggleButton);
    const bool struggleShown = struggle && struggle->IsVisible();
    if (CFrameTimer::m_userPause == 0 && !struggleShown && fixed) {
      CTextFont::ApplyStyle(style);
      const TextBox box = CTextFont::GetStringExtent(style.x, style.y, text);
      // The subtitle grows upwards from a fixed bottom edge: a text 40 high starts at y 390, one
      // 60 high at 370.
      CTextFont::PrintString(style.x, kSubtitleBottom - (box.bottom - box.top), text, true);
    }
  } else if (i == 1 || i == 3) {
    if (!completionBlocks && fixed) {
      if (i == 1) {
        style.dropShadow = true;
        CTextFont::ApplyStyle(style);
        if (CPreferences::s_record.textLanguage == kLanguageJapanese) {
          TextState& s = CTextFont::State();
          s.scaleX *= 0.9f;
          s.scaleY *= 0.9f;
        }
      } else {
        CTextFont::ApplyStyle(style);
      }
      CTextFont::PrintString(style.x, style.y, text, true);
    }
  } else if (fixed) {
    CTextFont::ApplyStyle(style);
    CTextFont::PrintString(style.x, style.y, text, true);
  }
  CTextFont::DrawQueuedText();
  l.argCount = 0;
  l.key[0] = 0;
}

HUDTattoo::~HUDTattoo() { delete impl_; }

void HUDTattoo::SetImpl(HUDShopScreen* screen) {
  // Setting the screen already held must not delete it, or impl_ would point at freed memory.
  // Passing null just drops the current screen.
  if (screen == impl_) return;
  delete impl_;
  impl_ = screen;
}

void HUDTattoo::Open() {
  StopAllPadVibration();
  CMissionMgr::SetBothSlotsFlag(true);
  // Making the clothing manager hands the parlour screen to SetImpl.
  svc::Peds().InitialiseClothing();
  if (impl_) impl_->Open();
  svc::Peds().ClearShopInterrupt();
}

// Undoes Open in reverse: the screen closes while the clothing code is still up, and the slots
// flag raised by Open is lowered last.
void HUDTattoo::Close() {
  if (impl_) impl_->Close();
  ShutdownClothing();
  CMissionMgr::SetBothSlotsFlag(false);
}

void HUDTattoo::Render() {
  if (impl_ && impl_->IsOpen()) impl_->Render();
}

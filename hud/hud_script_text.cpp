/*
 * Gathers arguments for a message, then shows it until a deadline in game time. Arguments come
 * first and Print last, and the printed_ flag makes whatever follows a Print start a fresh
 * message. Until the deadline passes, each RenderOnLine call posts the arguments and then the key
 * to HUDText; the first call after it clears everything.
 */
#include "hud/hud_script_text.h"

#include "app/core/frame_timer.h"
#include "hud/hud_manager.h"

float HUDGameTimeSeconds() { return static_cast<float>(CFrameTimer::m_gameTimeMs) / 1000.0f; }

void HUDScriptText::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "script text");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 10, h);
  hudrec::Name8(r, 18, v);
  SetAnchors(h, v);
  recordColour = hudrec::Colour(r, 0);
  position = ConvertPoint(hudrec::I16(r, 4), hudrec::I16(r, 6));
  recordValue = hudrec::I16(r, 8);
}

void HUDScriptText::Reset() {
  HUDComponent::Reset();
  Clear();
}

HUDScriptTextArg* HUDScriptText::NewArg() {
  // Print closes the argument list, so the next argument wipes that message, key and deadline
  // included, and takes slot 0.
  if (printed_) Clear();
  if (argCount_ >= kHudTextArgCount) return nullptr;
  HUDScriptTextArg* arg = &args_[argCount_++];
  *arg = HUDScriptTextArg{};
  return arg;
}

void HUDScriptText::AddNumber(float value) {
  if (HUDScriptTextArg* arg = NewArg()) {
    arg->type = kHudArgNumber;
    arg->value.number = value;
  }
}

void HUDScriptText::AddKey(const char* key) {
  if (HUDScriptTextArg* arg = NewArg()) {
    arg->type = kHudArgKey;
    CopyHudKey(arg->value.key, key);
  }
}

void HUDScriptText::AddString(const char16_t* text) {
  if (HUDScriptTextArg* arg = NewArg()) {
    arg->type = kHudArgString;
    CopyHudString(arg->value.text, text);
  }
}

void HUDScriptText::Print(const char* key, float seconds) {
  // New arguments have already reset printed_, so they survive here; a second Print without any
  // drops the old ones.
  if (printed_) Clear();
  CopyHudKey(key_, key);
  endTime_ = HUDGameTimeSeconds() + seconds;
  SetVisible(true);
  printed_ = true;
}

void HUDScriptText::Clear() {
  SetVisible(false);
  key_[0] = 0;
  argCount_ = 0;
  printed_ = false;
  // One second in the past, so IsShowing stays false even if the component is made visible again.
  endTime_ = HUDGameTimeSeconds() - 1.0f;
}

// A message still counts as showing at exactly its end time.
bool HUDScriptText::IsShowing() const { return IsVisible() && !(endTime_ < HUDGameTimeSeconds()); }

void HUDScriptText::RenderOnLine(int line) {
  if (endTime_ < HUDGameTimeSeconds()) {
    SetVisible(false);
    Clear();
    return;
  }
  HUDText* text = HUDManager::Get<HUDText>(kHudText);
  if (!text) return;
  for (int i = 0; i < argCount_; ++i) {
    const HUDScriptTextArg& arg = args_[i];
    switch (arg.type) {
      case kHudArgInteger:
        text->AddNumberArg(line, static_cast<float>(arg.value.integer));
        break;
      case kHudArgNumber:
        text->AddNumberArg(line, arg.value.number);
        break;
      case kHudArgKey:
        text->AddKeyArg(line, arg.value.key);
        break;
      case kHudArgString:
        text->AddStringArg(line, arg.value.text);
        break;
      default:
        break;
    }
  }
  text->SetLine(line, key_);
}

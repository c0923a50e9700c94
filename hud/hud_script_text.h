#pragma once
// The big (kind 1) and small (kind 2) script texts: a key and up to three
// arguments that a script or game code prints for some seconds. They post to
// a HUDText line every frame they show (the big text line 1, the small one
// line 0); HUDText draws.
#include <cstdint>

#include "hud/hud_component.h"
#include "hud/hud_text.h"

// What the two share: every operation but the line they post to.
class HUDScriptText : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 26;

  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void AddNumber(float value);
  void AddKey(const char* key);
  void AddString(const char16_t* text);
  void Print(const char* key, float seconds);
  void Clear();
  bool IsShowing() const;

  const char* GetKey() const { return key_; }
  int32_t GetArgCount() const { return argCount_; }
  CColourRGBA recordColour{};
  HUDPoint position{};
  int16_t recordValue = 0;

 protected:
  void RenderOnLine(int line);

 private:
  HUDScriptTextArg* NewArg();
  char key_[kHudTextKeySize] = {};
  float endTime_ = 0.0f;
  int32_t argCount_ = 0;
  bool printed_ = false;
  HUDScriptTextArg args_[kHudTextArgCount];
};

class HUDBigScriptText final : public HUDScriptText {
 public:
  void Render() override { RenderOnLine(1); }
};

class HUDSmallScriptText final : public HUDScriptText {
 public:
  void Render() override { RenderOnLine(0); }
};

// Game time in seconds: the timer's millisecond clock / 1,000.
float HUDGameTimeSeconds();

#pragma once
// Up to five lines of text that scripts print for some seconds (kind 9), each
// in the component's own style or a custom font style.
#include <cstdint>

#include "hud/hud_component.h"

constexpr int kGenericTextLines = 5;
constexpr int kGenericTextUnits = 256;

struct GenericTextLine {
  char16_t text[kGenericTextUnits] = {};
  int32_t expiry = 0;  // game ms
  int32_t style = -1;  // -1: the component's own
};

class HUDGenericText final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 28;

  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;
  // Takes the first free line. With style -1 returns that line, or -1 when
  // all five are busy; with a custom style always -1.
  int AddText(const char16_t* text, float seconds, int style);
  void ClearLine(int line);

  const GenericTextLine& Line(int line) const { return lines_[line]; }

  HUDPoint textPosition{};
  CColourRGBA recordColour{};
  int32_t lineSpacing = 0;
  int32_t wrapWidth = 0;

 private:
  GenericTextLine lines_[kGenericTextLines];
};

#pragma once
// The generic counter (kind 8) that scripts drive for goals such as
// collecting things: a current value and a maximum, an optional icon, shown
// as a number, as a text key with both numbers, as two keyed lines that roll
// like an odometer when they change, or as a small meter bar.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"

// One rolling line: the old text scrolls up as the new one comes in from
// below, from the first character that differs.
struct CounterRoll {
  static constexpr int kTextSize = 64;
  char16_t oldText[kTextSize] = {};
  char16_t newText[kTextSize] = {};
  int32_t firstDiff = 0;
  float prefixWidth = 0.0f;
  float scrolled = 0.0f;
  float stepTime = 0.0f;
  bool rolling = false;
  float lineOffset = 0.0f;
  // The key's text; none leaves the line out.
  const char16_t* text = nullptr;
};

class HUDGenericCounter final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 36;
  static constexpr int kTextKeySize = 64;

  HUDGenericCounter();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  // The script commands.
  void SetIcon(const char* textureName);
  void ClearIcon();
  void SetText(const char* key);
  void ClearText();
  void SetMax(int32_t n);
  void SetCurrent(int32_t n);
  // Never past the maximum.
  void IncrementCurrent(int32_t n);
  void EnableRoll(bool on, const char* currentKey, const char* maximumKey, float maximumOffset);

  // The meter's colour for a fill: yellow, orange, then red.
  static CColourRGBA MeterColour(int32_t current, int32_t maximum);
  // One frame of a roll from `from` to `to` on `roll`; true once it has
  // settled on `to`.
  bool Roll(CounterRoll& roll, int32_t from, int32_t to, float x, float y);

  HUDRect rect1{}, rect2{};
  HUDPoint textPosition{};
  NiTexturePtr icon;
  int32_t maximum = 10, current = 0;
  int32_t shownCurrent = 0, shownMaximum = 0;
  CColourRGBA textColour{235, 235, 235, 255};
  bool showMaximum = true;
  bool meterMode = false;
  bool rollMode = false;
  char textKey[kTextKeySize] = {};
  HUDPoint textOffset{};
  CounterRoll rolls[2];
  // What the last Render showed (the text drawn, the meter's fill).
  char16_t lastText[64] = {};
  float lastMeterFill = -1.0f;
};

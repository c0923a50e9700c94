#pragma once
// The dodgeball HUD (kind 22): the help screen with the controls while the
// match's help is up, and one text line (the match timer) that the game
// tree's timer track sets, with a help hint on the prompt's first line. The
// match tells it whether its help shows and whether the match is decided.
#include <cstdint>

#include "hud/hud_component.h"

class HUDDodgeBall final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 104;
  static constexpr int kTextSize = 99;

  void LoadBinary(HtbArchive& archive) override;
  // At most 98 characters are kept; null empties the line.
  void SetText(const char16_t* text);
  const char16_t* Text() const { return text_; }
  void Render() override;

  int32_t textX = 320;
  int32_t textY = 60;
  // Set by the match each frame.
  bool helpShown = false;
  bool hasWinner = false;
  // How many help lines the last draw put up (0 without the help screen).
  int32_t helpLinesDrawn = 0;
  bool textDrawn = false;

 private:
  char16_t text_[kTextSize] = {};
};

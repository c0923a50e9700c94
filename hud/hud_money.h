#pragma once
// The money counter (kind 13): rolls from the amount it showed to the
// player's money over the record's roll time, with the change below it in
// green or red, and hides itself a roll time after it settles. It decides
// its own visibility; in the ticket booth it counts tickets instead.
#include <cstdint>

#include "hud/hud_component.h"

class HUDMoney final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 30;

  HUDMoney();
  void LoadBinary(HtbArchive& archive) override;
  bool IsVisible() const override;
  void SetVisible(bool) override {}
  void Reset() override;
  void Render() override;

  // Shown until a script or track lets it hide again.
  void ShowForced();
  // One frame of the roll towards `money` at game time `now`.
  void Roll(int32_t money, uint32_t now);

  float textX = 0.0f, textY = 0.0f;
  CColourRGBA textColour{34, 93, 66, 255};
  float rollTime = 1.0f;
  bool forced = false;
  uint32_t rollEnd = 0;
  float shown = 0.0f;
  int32_t last = 0;
  float delta = 0.0f;

 private:
  // IsVisible keeps its answer in the visible flag.
  bool Decide() const;
};

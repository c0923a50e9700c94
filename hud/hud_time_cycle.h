#pragma once
// The clock face (kind 6, record "Time_Cycle"): an analogue clock of the game
// clock, a face, two hands and a top layer from the HUD's icon textures, in
// night colours once the sky's night factor is past 0.99. Hidden while the
// clock stands still, while a 2D sign or the racing HUD shows, and during a
// concurrent mission, unless its visibility is forced.
#include <cstdint>

#include "hud/hud_component.h"

class HUDTimeCycle final : public HUDComponent {
 public:
  // The record: x, y, width, height (16-bit each), then the two anchors' names (8 bytes each).
  static constexpr uint32_t kRecordSize = 24;
  static constexpr int kFaceIcon = 91, kMinuteIcon = 92, kHourIcon = 93, kTopIcon = 90;

  HUDTimeCycle();
  void LoadBinary(HtbArchive& archive) override;
  bool IsVisible() const override;
  // A forced visibility, kept until the next reset.
  void SetVisible(bool show) override;
  void Reset() override;
  void Render() override;

  // A hand's four corners, in draw order, at an angle in degrees about the centre.
  void HandCorners(float degrees, float (&x)[4], float (&y)[4]) const;
  // The hands' angles for a time, in degrees.
  static float MinuteAngle(int32_t minutes) { return float(minutes) * 6.0f; }
  static float HourAngle(int32_t hours, int32_t minutes) {
    return float((hours % 12) * 60 + minutes) * 0.5f;
  }

  // Left, top, right, bottom; empty until loaded.
  float rect[4] = {1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
  int8_t forced = -1;
  // Frames the face was drawn.
  int32_t framesDrawn = 0;
};

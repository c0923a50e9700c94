#pragma once
// The player's health meter (kind 4): a bar on a ring segment, its track
// flashing when health goes down or up, the health icon pulsing red while
// health is low, and an extra segment for health past the maximum.
#include <cstdint>

#include "hud/hud_component.h"

class HUDHealthMeter final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 38;
  static constexpr float kFlashSeconds = 0.4f;
  static constexpr float kWarningSeconds = 0.8f;

  HUDHealthMeter();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  // The frame's meter for a health and its maximum: fill and extra set, the
  // flash and warning started, the timers run down.
  void Step(float health, float maximum, float timeStep);
  // The bar's track, empty and full parts, extra health and the icon.
  void Draw();
  // A timer of length `length` with `left` seconds to run: rises fast and
  // falls slowly, 0 to 1 to 0.
  static float Envelope(float left, float length);
  // The fill colour rule shared with the health rings: high above 2/3,
  // yellow above 1/3, else low.
  static CColourRGBA FillColour(float fill, const CColourRGBA& high, const CColourRGBA& low);

  HUDPoint centre{};
  float innerRadius = 0.0f, outerRadius = 0.0f;
  float startAngle = 0.0f, endAngle = 0.0f;
  int32_t segments = 0;
  CColourRGBA highColour{}, lowColour{};
  float warningTimer = 0.0f;
  float flashTimer = 0.0f;
  float lastFill = 0.0f;
  // What the last frame showed.
  float fill = 0.0f, extra = 0.0f;
  CColourRGBA flashColour{};
  CColourRGBA trackColour{};
  CColourRGBA iconColour{};
  float iconScale = 1.0f;
  // Ring arcs the last draw sent.
  int32_t arcsDrawn = 0;
};

#pragma once
// The trouble meter (kind 0): a bar on a ring segment filled by the player's
// trouble points, its colour changing at the tracker's two thresholds,
// pulsing with its icon while the player is chased, and a short message
// naming each offence as points are added.
#include <cstdint>

#include "hud/hud_component.h"

class HUDDetention final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 40;
  static constexpr float kMessageSeconds = 3.0f;
  static constexpr int kMessageKeySize = 32;
  static constexpr int kIconSlot = 95;

  HUDDetention();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  // Shows the offence's message for 3 s; a message still showing stays
  // unless forced. A null key does nothing.
  void ShowOffence(const char* key, int value, bool force);

  // The frame's bar and icon for `points` against the tracker's scale
  // (maximum, low and high thresholds) while chased or not.
  void Step(int32_t points, int32_t maximum, int32_t low, int32_t high, bool chased);
  // 0 to 1 to 0 over the message's three seconds: a fast rise, a slow fall.
  static float MessageEnvelope(float remaining);

  HUDPoint centre{};
  float innerRadius = 0.0f, outerRadius = 0.0f;
  float startAngle = 0.0f, endAngle = 0.0f;
  int32_t segments = 0;
  CColourRGBA lowColour{}, highColour{};
  float messageEndTime = 0.0f;
  char messageKey[kMessageKeySize] = {};
  int32_t messageValue = 0;
  float pulsePhase = 0.0f;
  float fill = 1.0f;
  // What the last step decided.
  int32_t level = 0;
  float pulse = 0.0f;
  CColourRGBA barColour{};
  CColourRGBA iconColour{};
  float iconScale = 1.0f;
  // Set the first time the message is drawn in Japanese.
  float japaneseDrop = 0.0f;
};

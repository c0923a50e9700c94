#pragma once
// The tagging meter (kind 38): a tag shape shown as arc strokes that the
// player traces with the left stick, a button prompt before each stroke that
// asks for one, paint drips left behind, and a fade of the drips at the end.
#include <cstdint>

#include "hud/hud_arc_meter.h"
#include "hud/hud_component.h"

struct TagStroke {
  float startCentre[2], endCentre[2];  // from the meter's position, double size
  float startAngle, endAngle;          // units of pi
  float startRadius, endRadius;        // double size
  uint8_t direction;                   // 1: the stick points a quarter turn behind
  int32_t action;                      // pressed before the stroke; -1 none
};

constexpr int kTagShapeCount = 8;
constexpr int kTagMaxStrokes = 7;
extern const int kTagStrokeCounts[kTagShapeCount];
extern const TagStroke kTagShapes[kTagShapeCount][kTagMaxStrokes];

class HUDTaggingMeter final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 28;
  static constexpr int kMaxDrips = 120;
  static constexpr float kPromptSeconds = 2.0f;
  static constexpr float kCursorSeconds = 3.0f;
  static constexpr int kStickIcon = 25;
  static constexpr int kEndInput = 9;
  static constexpr int kWeaponsKind = 20;
  static constexpr int kDrawSlot = 103, kPaintSlot = 104;

  HUDTaggingMeter();
  void LoadBinary(HtbArchive& archive) override;
  void SetVisible(bool show) override;
  void Reset() override;
  void Render() override;

  void StartTag(int shape);
  // The painted share of the whole tag.
  float GetTagProgress() const;

  HUDPoint position{};
  float width = 0.0f, height = 0.0f, innerWidth = 0.0f, innerHeight = 0.0f;
  float marginV = 0.0f, marginH = 0.0f;
  HUDArcMeter shadows[kTagMaxStrokes], bodies[kTagMaxStrokes], paints[kTagMaxStrokes];
  int32_t shape = 0;
  int32_t stroke = 0;
  float progress = 0.0f;
  float rate = 0.0f;
  float speed[kTagMaxStrokes + 1] = {};
  float lengths[kTagMaxStrokes] = {};
  float totalLength = 0.0f;
  int32_t promptAction = 7;
  float promptCountdown = 0.0f;
  float cursorFade = 0.0f;
  bool promptPhase = false;
  bool running = false;
  float finishFade = 0.0f;
  struct Drip {
    float progress = 0.0f, length = 0.0f, width = 1.0f;
  } drips[kMaxDrips];
  int32_t dripCount = 0;
  bool dripGrowing = false;
  float dripPhase = 0.0f;
  // The painted share as the last frame began to draw.
  float measureBefore = 0.0f;

 private:
  int StrokeCount() const;
  void EndTag();
  // The stick's advance along the current stroke this frame.
  float StickRate() const;
  void StepDrips(float before);
  void LayDrip(float at, float length);
  void DrawDrips(uint8_t alpha);
};

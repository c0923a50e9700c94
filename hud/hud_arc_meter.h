#pragma once
// A keyframed arc on the virtual screen: its centre, radius, thickness and
// corner colours move between keyframes along the arc's parameter (0 to 1).
// Drawn as a gauge of quadrilaterals between two radii, or as a curve of
// small squares (textured when a texture is set) that measures its length.
#include <cstdint>

#include "hud/hud_component.h"
#include "render/colour_rgba.h"

class NiTexture;

struct HUDArcKeyframe {
  float t0 = 0.0f, t1 = 0.0f;
  float x = 0.0f, y = 0.0f;
  float radius = 0.0f;
  float thickness = 0.0f;
  CColourRGBA colours[4]{};
};

class HUDArcMeter {
 public:
  static constexpr int kMaxKeyframes = 10;

  HUDArcMeter();
  // Keyframe 0 sits at t 0; each later one spans `span` from the one before.
  // A keyframe past the tenth is refused.
  void SetKeyframe(int k, float span, float x, float y, float radius, float thickness,
                   const CColourRGBA& colour);
  // The first keyframe whose span holds t, else 0.
  int FindKeyframe(float t) const;
  float GetRadius(float t) const;
  float GetThickness(float t) const;
  // Wide screens draw the centre's x nearer the middle.
  HUDPoint GetCentre(float t) const;
  CColourRGBA GetColour(int corner, float t) const;
  // The arc's angle (radians) and point at t.
  float AngleAt(float t) const;
  HUDPoint PointAt(float t) const;

  void DrawGauge(float fill);
  void DrawCurve(float fill);

  float fill = 0.0f;
  int32_t segments = 128;
  float quad[4][2] = {{-10.0f, -10.0f}, {10.0f, -10.0f}, {-10.0f, 10.0f}, {10.0f, 10.0f}};
  float startAngle = -0.25f, endAngle = 0.5f;  // units of pi
  int32_t keyframeCount = 2;
  HUDArcKeyframe keyframes[kMaxKeyframes]{};
  // Kept for the meter's users.
  CColourRGBA cursorColours[2]{};
  float cursorValues[2] = {};
  NiTexture* texture = nullptr;
  float length = 0.0f;

 private:
  // The fraction of keyframe k's span that t has passed.
  float Blend(int k, float t) const;
};

/*
 * Evaluates a keyframed arc and draws it as a row of HUD quads. The keyframed getters share one
 * route: FindKeyframe picks the span holding t, Blend gives the fraction passed, and the value
 * runs from the previous keyframe to the found one. DrawGauge and DrawCurve sample these getters
 * per segment, up to the amount passed in rather than the fill member.
 */
#include "hud/hud_arc_meter.h"

#include <cmath>

#include "app/core/preferences.h"
#include "render/draw_2d.h"

namespace {
constexpr float kPi = 3.14159265f;
float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }
float Lerp(float a, float b, float u) { return a + (b - a) * u; }
uint8_t LerpByte(uint8_t a, uint8_t b, float u) {
  // The cast truncates: halfway from 235 to 0 is 117.
  return static_cast<uint8_t>(Lerp(float(a), float(b), u));
}
}  // namespace

HUDArcMeter::HUDArcMeter() {
  SetKeyframe(0, 0.0f, 80.0f, 370.0f, 50.0f, 0.5f, CColourRGBA{0, 235, 0, 100});
  SetKeyframe(1, 1.0f, 80.0f, 370.0f, 100.0f, 1.0f, CColourRGBA{235, 0, 0, 100});
}

void HUDArcMeter::SetKeyframe(int k, float span, float x, float y, float radius, float thickness,
                              const CColourRGBA& colour) {
  if (k < 0 || k >= kMaxKeyframes) return;
  HUDArcKeyframe& f = keyframes[k];
  // Each span starts where the previous one ends, so keyframes must be set in ascending order, and
  // changing an earlier span does not move later ones. keyframeCount is left to the caller.
  f.t0 = k == 0 ? 0.0f : keyframes[k - 1].t1;
  f.t1 = k == 0 ? 0.0f : f.t0 + span;
  f.x = x;
  f.y = y;
  f.radius = radius;
  f.thickness = thickness;
  for (CColourRGBA& c : f.colours) c = colour;
}

int HUDArcMeter::FindKeyframe(float t) const {
  const int n = keyframeCount < kMaxKeyframes ? keyframeCount : kMaxKeyframes;
  // Neighbouring spans share an end point and the earlier one wins, with the same blended value. A
  // t past the last span falls back to keyframe 0.
  for (int k = 0; k < n; ++k)
    if (t >= keyframes[k].t0 && t <= keyframes[k].t1) return k;
  return 0;
}

float HUDArcMeter::Blend(int k, float t) const {
  const float span = keyframes[k].t1 - keyframes[k].t0;
  // An empty span counts as fully passed, which avoids dividing by zero.
  return span > 0.0f ? (t - keyframes[k].t0) / span : 1.0f;
}

float HUDArcMeter::GetRadius(float t) const {
  const int k = FindKeyframe(t);
  if (k == 0) return keyframes[0].radius;
  // With the constructor's keyframes, t 0.25 gives 50 + 50 * 0.25 = 62.5.
  return Lerp(keyframes[k - 1].radius, keyframes[k].radius, Blend(k, t));
}

float HUDArcMeter::GetThickness(float t) const {
  const int k = FindKeyframe(t);
  if (k == 0) return keyframes[0].thickness;
  return Lerp(keyframes[k - 1].thickness, keyframes[k].thickness, Blend(k, t));
}

HUDPoint HUDArcMeter::GetCentre(float t) const {
  const int k = FindKeyframe(t);
  HUDPoint p{keyframes[0].x, keyframes[0].y};
  if (k > 0) {
    const float u = Blend(k, t);
    p = {Lerp(keyframes[k - 1].x, keyframes[k].x, u), Lerp(keyframes[k - 1].y, keyframes[k].y, u)};
  }
  // Scaled about 320: with a factor of 0.75, x 80 becomes 140.
  p.x = (p.x - 320.0f) * HFactor() + 320.0f;
  return p;
}

CColourRGBA HUDArcMeter::GetColour(int corner, float t) const {
  if (corner < 0 || corner > 3) return CColourRGBA{};
  const int k = FindKeyframe(t);
  if (k == 0) return keyframes[0].colours[corner];
  const CColourRGBA& a = keyframes[k - 1].colours[corner];
  const CColourRGBA& b = keyframes[k].colours[corner];
  const float u = Blend(k, t);
  return {LerpByte(a.r, b.r, u), LerpByte(a.g, b.g, u), LerpByte(a.b, b.b, u),
          LerpByte(a.a, b.a, u)};
}

float HUDArcMeter::AngleAt(float t) const {
  return (startAngle + t * (endAngle - startAngle)) * kPi;
}

HUDPoint HUDArcMeter::PointAt(float t) const {
  const HUDPoint c = GetCentre(t);
  const float a = AngleAt(t), r = GetRadius(t);
  // Angle 0 points towards smaller y, and growing angles turn towards larger x.
  return {c.x + std::sin(a) * r * HFactor(), c.y - std::cos(a) * r * VFactor()};
}

void HUDArcMeter::DrawGauge(float amount) {
  if (segments <= 0) return;
  // Truncated, so a partly filled segment is not drawn.
  const int n = static_cast<int>(float(segments) * amount);
  const auto ring = [this](float t, float radius) {
    const HUDPoint c = GetCentre(t);
    const float a = AngleAt(t);
    return HUDPoint{c.x + std::sin(a) * radius * HFactor(), c.y - std::cos(a) * radius * VFactor()};
  };
  for (int i = 0; i < n; ++i) {
    const float ta = float(i) / float(segments), tb = float(i + 1) / float(segments);
    const float ra = GetRadius(ta), rb = GetRadius(tb);
    const float tha = GetThickness(ta), thb = GetThickness(tb);
    // Subtracting the quad's y offsets gives two radii: at t 0 the defaults make 50 + 5 and 50 -
    // 5. A segment ends at the t where the next begins, so neighbours share an edge.
    const HUDPoint ia = ring(ta, ra - tha * quad[1][1]), oa = ring(ta, ra - tha * quad[3][1]);
    const HUDPoint ib = ring(tb, rb - thb * quad[1][1]), ob = ring(tb, rb - thb * quad[3][1]);
    DrawGradientQuad(ia.x, ia.y, ib.x, ib.y, oa.x, oa.y, ob.x, ob.y, GetColour(0, ta),
                     GetColour(0, tb), GetColour(2, ta), GetColour(2, tb));
  }
}

void HUDArcMeter::DrawCurve(float amount) {
  length = 0.0f;
  if (segments <= 0) return;
  const int n = static_cast<int>(float(segments) * amount);
  HUDPoint last{};
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / float(segments);
    const HUDPoint p = PointAt(t);
    // Adds the chord from the previous sample in scaled screen units; the first sample has none.
    if (i > 0) length += std::hypot(p.x - last.x, p.y - last.y);
    last = p;
    const float th = GetThickness(t);
    float x[4], y[4];
    for (int j = 0; j < 4; ++j) {
      x[j] = p.x + quad[j][0] * th * HFactor();
      y[j] = p.y + quad[j][1] * th * VFactor();
    }
    if (texture)
      DrawTexturedQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], texture, GetColour(0, t),
                       CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    else
      DrawGradientQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], GetColour(3, t),
                       GetColour(2, t), GetColour(1, t), GetColour(0, t));
  }
}

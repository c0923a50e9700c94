/*
 * Draws and plays a stick-tracing meter in which the player paints a shape made of arc strokes,
 * one after another. StartTag picks the shape and builds three arcs per stroke from `position`, so
 * the layout has to be loaded first. Render then does everything else each frame: it measures the
 * arcs, draws them, waits for a button where a stroke asks for one, and turns the stick's aim into
 * progress and drips. Its measured `lengths` and `totalLength` feed the progress share, the speeds
 * and the drips. EndTag or a hide request only starts a fade, and the reset comes when that fade
 * runs out.
 */
#include "hud/hud_tagging_meter.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "hud/hud_manager.h"
#include "platform/crand.h"
#include "render/draw_2d.h"
#include "services/ped_service.h"

// Each count must match the rows filled in for that shape below, since these counts, not the
// table, bound the loops over strokes.
const int kTagStrokeCounts[kTagShapeCount] = {5, 6, 5, 6, 5, 5, 5, 5};

// Each shape's strokes: loops and sweeps around the meter's middle. Only the
// first stroke of a shape and a few after it ask for a button.
const TagStroke kTagShapes[kTagShapeCount][kTagMaxStrokes] = {
    {{{-100, 20}, {-100, 20}, 1.0f, 0.5f, 70, 70, 1, 7},
     {{-60, 0}, {-20, 0}, 0.5f, 1.5f, 50, 60, 0, -1},
     {{0, -20}, {0, 20}, -0.5f, 0.5f, 60, 60, 0, -1},
     {{60, 0}, {80, 10}, 1.0f, 2.0f, 40, 50, 0, 7},
     {{100, 20}, {100, 20}, 0.0f, 0.75f, 70, 60, 1, -1}},
    {{{-120, 0}, {-120, 0}, 0.0f, 1.0f, 60, 60, 0, 7},
     {{-80, -20}, {-60, -20}, 1.0f, 0.25f, 50, 40, 1, -1},
     {{-20, 10}, {-20, 10}, 0.5f, 1.75f, 40, 40, 0, -1},
     {{20, -10}, {40, -10}, -0.25f, 0.75f, 50, 60, 0, 7},
     {{80, 0}, {80, 0}, 1.5f, 0.5f, 60, 60, 1, -1},
     {{120, 20}, {130, 20}, 0.0f, 1.0f, 40, 40, 0, -1}},
    {{{-90, -10}, {-90, -10}, -0.5f, 0.5f, 80, 80, 0, 7},
     {{-40, 20}, {-30, 20}, 0.5f, 1.5f, 50, 50, 0, -1},
     {{0, 0}, {0, 0}, 1.0f, 0.0f, 70, 70, 1, -1},
     {{50, -20}, {60, -20}, 0.25f, 1.25f, 50, 40, 0, 7},
     {{100, 10}, {100, 10}, 1.5f, 0.5f, 60, 60, 1, -1}},
    {{{-130, 10}, {-130, 10}, 0.0f, 0.75f, 50, 50, 0, 7},
     {{-90, -10}, {-80, -10}, 0.75f, 1.75f, 60, 60, 0, -1},
     {{-40, 0}, {-40, 0}, 1.0f, 0.25f, 50, 50, 1, -1},
     {{10, 10}, {20, 10}, -0.5f, 0.5f, 60, 70, 0, 7},
     {{70, -10}, {70, -10}, 0.5f, 1.5f, 50, 50, 0, -1},
     {{120, 0}, {120, 0}, 2.0f, 1.0f, 60, 60, 1, -1}},
    {{{-100, 0}, {-100, 0}, 0.5f, 1.5f, 60, 60, 0, 7},
     {{-50, 20}, {-50, 20}, 1.5f, 0.75f, 50, 50, 1, -1},
     {{0, -10}, {10, -10}, 0.0f, 1.0f, 60, 50, 0, 7},
     {{60, 10}, {60, 10}, 1.0f, 0.0f, 50, 50, 1, -1},
     {{110, 0}, {110, 0}, -0.25f, 0.75f, 60, 60, 0, -1}},
    {{{-110, 10}, {-110, 10}, -0.25f, 0.75f, 60, 70, 0, 7},
     {{-60, -10}, {-50, -10}, 0.75f, 1.5f, 50, 50, 0, -1},
     {{0, 0}, {0, 0}, 2.0f, 1.0f, 70, 70, 1, 7},
     {{50, 20}, {60, 20}, 0.0f, 1.0f, 50, 50, 0, -1},
     {{110, -10}, {110, -10}, 1.0f, 0.25f, 60, 60, 1, -1}},
    {{{-100, -20}, {-90, -20}, 0.0f, 1.0f, 60, 60, 0, 7},
     {{-50, 10}, {-50, 10}, 1.0f, 0.25f, 50, 50, 1, -1},
     {{0, -10}, {0, 10}, 0.5f, 1.5f, 60, 60, 0, -1},
     {{50, 0}, {60, 0}, 1.5f, 0.5f, 50, 60, 1, 7},
     {{100, 10}, {100, 10}, -0.5f, 0.5f, 60, 60, 0, -1}},
    {{{-120, 0}, {-120, 0}, 0.75f, 1.75f, 50, 50, 0, 7},
     {{-70, 10}, {-60, 10}, 0.0f, 0.75f, 60, 60, 0, -1},
     {{-10, -10}, {-10, -10}, 1.25f, 0.25f, 50, 50, 1, -1},
     {{40, 0}, {50, 0}, -0.25f, 0.75f, 60, 60, 0, 7},
     {{100, 10}, {100, 10}, 0.5f, 1.5f, 50, 50, 0, -1}},
};

namespace {
constexpr float kPi = 3.14159265f;
// Scales the frame's time step for the fades, countdowns and drip growth: 50 units of time step
// take a fade from 1 to 0.
constexpr float kStep = 0.02f;
constexpr float kDripSpacing = 8.0f;
constexpr float kMaxDripLength = 3.0f;
const CColourRGBA kShadowColour{16, 16, 16, 64};
const CColourRGBA kBodyColour{64, 64, 64, 64};
const CColourRGBA kPaintColour{200, 16, 16, 160};

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }
float Random01() { return float(plat::CRand()) / float(plat::kCRandMax); }
// Into (-pi, pi].
float Wrap(float a) {
  // remainder gives -pi to pi with both ends possible, so the next line folds -pi onto pi. For
  // example 1.5 pi becomes -0.5 pi.
  a = std::remainder(a, 2.0f * kPi);
  return a <= -kPi ? a + 2.0f * kPi : a;
}

void SetUpArc(HUDArcMeter& arc, const HUDPoint& p, const TagStroke& s, int segments,
              float thickness, const CColourRGBA& colour, int slot) {
  arc.segments = segments;
  arc.startAngle = s.startAngle;
  arc.endAngle = s.endAngle;
  arc.keyframeCount = 2;
  // The table holds centres and radii at double size: centre {-100, 20} with radius 70 lands 50
  // left of and 10 below `p`, with radius 35.
  arc.SetKeyframe(0, 0.0f, p.x + s.startCentre[0] / 2.0f, p.y + s.startCentre[1] / 2.0f,
                  s.startRadius / 2.0f, thickness, colour);
  arc.SetKeyframe(1, 1.0f, p.x + s.endCentre[0] / 2.0f, p.y + s.endCentre[1] / 2.0f,
                  s.endRadius / 2.0f, thickness, colour);
  arc.texture = HUDManager::GetIcon(slot);
}
}  // namespace

HUDTaggingMeter::HUDTaggingMeter() { HUDTaggingMeter::Reset(); }

void HUDTaggingMeter::LoadBinary(HtbArchive& archive) {
  // Without a record the present layout stays as it is.
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "tagging meter");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 12, h);
  hudrec::Name8(r, 20, v);
  SetAnchors(h, v);
  width = float(hudrec::I16(r, 0)) * HFactor();
  height = float(hudrec::I16(r, 2)) * VFactor();
  position = ConvertPoint(hudrec::I16(r, 4), hudrec::I16(r, 6));
  innerWidth = float(hudrec::I16(r, 8)) * HFactor();
  innerHeight = float(hudrec::I16(r, 10)) * VFactor();
  // The inner box sits centred, so each margin is half of what it leaves over: width 200 with
  // inner width 180 gives 10 a side.
  marginV = (height - innerHeight) / 2.0f;
  marginH = (width - innerWidth) / 2.0f;
}

int HUDTaggingMeter::StrokeCount() const {
  // An out-of-range shape counts as no strokes, which keeps the loops and table lookups that test
  // this count from running.
  return shape >= 0 && shape < kTagShapeCount ? kTagStrokeCounts[shape] : 0;
}

void HUDTaggingMeter::SetVisible(bool show) {
  // Hiding a running meter only starts the finish fade and leaves it visible. A fade already under
  // way is not restarted, so repeated hide calls cannot prolong it.
  if (running && !show && IsVisible()) {
    if (finishFade <= 0.0f) finishFade = 1.0f;
    return;
  }
  HUDComponent::SetVisible(show);
  if (!show) Reset();
}

// The base reset would hide through this class's SetVisible, which resets.
void HUDTaggingMeter::Reset() {
  progress = 0.0f;
  measureBefore = 0.0f;
  running = false;
  HUDComponent::SetVisible(false);
  drawMode = 1;
  flashing = false;
  locked = false;
  flashStart = 0;
  finishFade = 0.0f;
  promptCountdown = 0.0f;
  cursorFade = 0.0f;
  std::fill(std::begin(speed), std::end(speed), 1.0f);
  dripCount = 0;
}

// Begins a new trace at stroke 0; a bad shape number is ignored and leaves a running tag alone. It
// does not show the meter, which is up to SetVisible.
void HUDTaggingMeter::StartTag(int newShape) {
  if (newShape < 0 || newShape >= kTagShapeCount) return;
  dripCount = 0;
  dripGrowing = false;
  measureBefore = 0.0f;
  dripPhase = Random01() * kPi;
  promptPhase = true;
  finishFade = 0.0f;
  progress = 0.0f;
  rate = 0.5f;
  shape = newShape;
  stroke = 0;
  promptAction = 7;
  const TagStroke* strokes = kTagShapes[shape];
  if (strokes[0].action != -1) {
    promptAction = strokes[0].action;
    promptCountdown = kPromptSeconds;
  }
  for (int i = 0; i < StrokeCount(); ++i) {
    // Shadow, body and paint lie on the same path. The wider shadow shows round the body, and the
    // paint is later drawn only as far as the player has traced.
    SetUpArc(shadows[i], position, strokes[i], 127, 0.475f, kShadowColour, kDrawSlot);
    SetUpArc(bodies[i], position, strokes[i], 127, 0.35f, kBodyColour, kDrawSlot);
    SetUpArc(paints[i], position, strokes[i], 32, 1.0f, kPaintColour, kPaintSlot);
  }
  running = true;
}

// Share of the whole shape painted, by length rather than by stroke count. With lengths 100 and
// 300, halfway along the second stroke gives (100 + 150) / 400 = 0.625. It is 0 until Render has
// measured the arcs.
float HUDTaggingMeter::GetTagProgress() const {
  if (totalLength <= 0.0f) return 0.0f;
  float done = 0.0f;
  for (int i = 0; i < stroke && i < kTagMaxStrokes; ++i) done += lengths[i];
  const float current = stroke < kTagMaxStrokes ? lengths[stroke] * progress : 0.0f;
  return (done + current) / totalLength;
}

// Used for a finished shape as well as for a cancelled or timed-out one. `running` stays true
// until Render has played the fade out.
void HUDTaggingMeter::EndTag() {
  finishFade = 1.0f;
  if (HUDComponent* weapons = HUDManager::GetComponent(kWeaponsKind)) weapons->SetVisible(true);
}

float HUDTaggingMeter::StickRate() const {
  const float x = GetPadButtonValue(16, 0), y = GetPadButtonValue(17, 0);
  const float m = std::sqrt(x * x + y * y);
  if (m <= 0.5f) return 0.0f;
  const TagStroke& s = kTagShapes[shape][stroke];
  const float stick = std::atan2(-x, y);
  // The wanted stick direction is the tangent, a quarter turn from the arc's angle at the cursor;
  // `direction` picks which of the two ways round.
  const float target =
      Wrap(paints[stroke].AngleAt(progress) + (s.direction == 1 ? -kPi / 2.0f : kPi / 2.0f));
  const float error = std::fabs(Wrap(stick - target));
  if (error >= kPi / 2.0f) return 0.0f;
  const float push = (m - 0.5f) * 2.0f, aim = 1.0f - error / (kPi / 2.0f);
  return push * push * aim * aim;
}

void HUDTaggingMeter::LayDrip(float at, float length) {
  if (dripCount >= kMaxDrips) return;
  Drip& d = drips[dripCount++];
  d.progress = at;
  d.length = length;
  // The sine keeps the width between 0.8 and 1.0, and the random phase step below varies it from
  // drip to drip.
  d.width = (std::sin(dripPhase) + 1.0f) / 2.0f * 0.2f + 0.8f;
  dripPhase += (Random01() * 0.4375f + 0.0625f) * kPi;
}

// While the paint stands still one drip is laid at the cursor and lengthens each frame; while it
// moves, short drips are laid at even distances. `before` is the progress share from ahead of this
// frame's move.
void HUDTaggingMeter::StepDrips(float before) {
  if (totalLength <= 0.0f) return;
  const float spacing = kDripSpacing / totalLength;
  const float now = GetTagProgress();
  // An exact test works here because StickRate returns a plain 0 in the dead zone or when aimed
  // too far off.
  if (rate == 0.0f) {
    if (!dripGrowing) {
      LayDrip(now, 0.0f);
      dripGrowing = true;
    } else if (dripCount > 0) {
      Drip& d = drips[dripCount - 1];
      d.length = std::min(d.length + kStep * CFrameTimer::m_timeStep, kMaxDripLength);
    }
    return;
  }
  dripGrowing = false;
  // Lays a drip at each multiple of the spacing passed this frame. With spacing 0.02, going from
  // 0.03 to 0.065 lays them at 0.04 and 0.06. Starting one past the floor keeps a drip that sits
  // exactly on `before` from being laid twice.
  for (float step = std::floor(before / spacing) + 1.0f; step * spacing <= now; step += 1.0f) {
    if (dripCount >= kMaxDrips) break;
    LayDrip(step * spacing, 0.08f);
  }
}

void HUDTaggingMeter::DrawDrips(uint8_t alpha) {
  if (totalLength <= 0.0f) return;
  NiTexture* paint = HUDManager::GetIcon(kPaintSlot);
  CColourRGBA colour = kPaintColour;
  colour.a = static_cast<uint8_t>(float(kPaintColour.a) * float(alpha) / 255.0f);
  for (int i = 0; i < dripCount; ++i) {
    const Drip& d = drips[i];
    // Find the stroke the drip lies on and its place along it.
    float along = d.progress * totalLength;
    // Takes off whole strokes until the remainder falls inside one; stopping at the last stroke
    // keeps rounding at the very end from running past it.
    int s = 0;
    while (s < StrokeCount() - 1 && along > lengths[s]) along -= lengths[s++];
    const float t = lengths[s] > 0.0f ? std::clamp(along / lengths[s], 0.0f, 1.0f) : 0.0f;
    const HUDPoint p = paints[s].PointAt(t);
    // A drip runs down 32 units for each unit of its length.
    const auto square = [&](float down, float half) {
      const float hx = half * HFactor(), hy = half * VFactor();
      const float cy = p.y + down * 32.0f * VFactor();
      if (paint)
        DrawTexturedBox(p.x - hx, cy - hy, p.x + hx, cy + hy, paint, colour, CUVPair{0.0f, 0.0f},
                        CUVPair{1.0f, 1.0f});
    };
    const float length = std::min(d.length, kMaxDripLength);
    // A drip is a wide blob for its first 0.4 of length and a thin tail after that. Even a drip of
    // length 0 gets one square.
    for (float u = 0.0f; u <= std::min(length, 0.4f); u += 0.08f) square(u, 16.0f * d.width);
    for (float u = 0.4f; u <= length; u += 0.2f) square(u, 6.4f * d.width);
  }
}

void HUDTaggingMeter::Render() {
  // Taken before anything can move, so that comparing it with GetTagProgress afterwards gives this
  // frame's gain.
  measureBefore = GetTagProgress();
  const float step = kStep * CFrameTimer::m_timeStep;
  if (finishFade > 0.0f) {
    const float f = 1.0f - finishFade;
    // The fade starts slowly and ends fast: with half the time left alpha is 0.75 * 255, about
    // 191. Only the drips are drawn during it.
    DrawDrips(static_cast<uint8_t>((1.0f - f * f) * 255.0f));
    finishFade -= step;
    if (finishFade <= 0.0f) {
      finishFade = 0.0f;
      // Must be cleared before the hide, or SetVisible would take the tag as still running and
      // start the fade again.
      running = false;
      SetVisible(false);
    }
    return;
  }
  if (!running) return;
  if (svc::Peds().PlayerTagObjectGone() || IsPadButtonBeingPressed(kEndInput, 0)) {
    EndTag();
    return;
  }
  totalLength = 0.0f;
  for (int i = 0; i < StrokeCount(); ++i) {
    shadows[i].DrawCurve(1.0f);
    lengths[i] = shadows[i].length;
    // Evens out the pace over strokes of different length: at rate 1 the cursor covers 200 * 0.02
    // = 4 units of length per unit of time step. A stroke of no length gets 1 to avoid dividing by
    // zero.
    speed[i] = lengths[i] > 0.0f ? 200.0f / lengths[i] : 1.0f;
    totalLength += lengths[i];
  }
  for (int i = 0; i < StrokeCount(); ++i) bodies[i].DrawCurve(1.0f);
  for (int i = 0; i < stroke && i < StrokeCount(); ++i) paints[i].DrawCurve(1.0f);
  if (stroke < StrokeCount()) paints[stroke].DrawCurve(progress);
  DrawDrips(255);
  // The index below needs a stroke that exists.
  if (stroke >= StrokeCount()) return;

  const TagStroke& current = kTagShapes[shape][stroke];
  // Progress above 0 marks a stroke whose button was pressed; strokes without a button go straight
  // to tracing, with the cursor time left over from the one before.
  if (progress > 0.0f || current.action == -1) {
    promptPhase = false;
    cursorFade -= step;
    if (cursorFade <= 0.0f) {
      cursorFade = 0.0f;
      EndTag();
      return;
    }
    if (NiTexture* cursor = GetButtonIconForCurrentDevice(kStickIcon)) {
      const HUDPoint p = paints[stroke].PointAt(progress);
      const float half = 16.0f * std::min(1.0f, cursorFade / 2.0f);
      DrawTexturedBox(p.x - half, p.y - half, p.x + half, p.y + half, cursor,
                      CColourRGBA{255, 255, 255, 255}, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    }
    const float x = GetPadButtonValue(16, 0), y = GetPadButtonValue(17, 0);
    // Any firm push refills the time, even in the wrong direction; letting go of the stick until
    // it runs out ends the tag.
    if (std::sqrt(x * x + y * y) > 0.5f) cursorFade = kCursorSeconds;
    const float before = GetTagProgress();
    rate = StickRate() * speed[stroke];
    progress = std::min(progress + rate * step, 1.0f);
    // Has to come before the stroke advances, while `progress` still belongs to the stroke just
    // painted.
    StepDrips(before);
    if (progress >= 1.0f) {
      ++stroke;
      progress = 0.0f;
      if (stroke >= StrokeCount()) {
        EndTag();
      } else if (kTagShapes[shape][stroke].action != -1) {
        promptAction = kTagShapes[shape][stroke].action;
        promptCountdown = kPromptSeconds;
        promptPhase = true;
      }
    }
    return;
  }

  promptCountdown -= step;
  if (promptCountdown <= 0.0f) {
    promptCountdown = 0.0f;
    EndTag();
    return;
  }
  if (NiTexture* icon = GetButtonIconForCurrentDevice(promptAction)) {
    const HUDPoint p = paints[stroke].PointAt(0.0f);
    // The button picture shrinks as time runs out: with 1 left its half size is 8.
    const float half = promptCountdown / 2.0f * 16.0f;
    DrawTexturedBox(p.x - half, p.y - half, p.x + half, p.y + half, icon,
                    CColourRGBA{255, 255, 255, 255}, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  }
  if (IsPadButtonBeingPressed(promptAction, 0)) {
    // A tiny step above 0 is what moves the next frame into the tracing branch.
    progress = speed[stroke] * 0.0001f;
    promptCountdown = 0.0f;
    cursorFade = kCursorSeconds;
    promptPhase = false;
  }
}

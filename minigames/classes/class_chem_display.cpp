// The chemistry lesson's screen: the prompt at a fixed spot near the bottom,
// the failure flash and the scrolling timeline of coming and past actions.
#include <algorithm>
#include <cmath>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "minigames/classes/class_chem.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "services/hud_service.h"

namespace {
constexpr float kPi = 3.14159265f;
// The peak growth of the pulse. DrawAction divides by it to turn pulseScale back into a blend from
// 0 to 1, so both uses must share this value.
constexpr float kPulseSwell = 0.20000005f;
const CColourRGBA kBand{10, 10, 10, 160};
const CColourRGBA kFadeEnd{10, 10, 10, 0};
const CColourRGBA kEdge{64, 64, 128, 100};
const CColourRGBA kWindowLine{128, 128, 64, 255};
const CColourRGBA kTimelineIcon{180, 180, 180, 192};
const CColourRGBA kIdle{192, 192, 192, 192};
const CColourRGBA kDone{255, 255, 255, 255};
constexpr int32_t kActionButtons[14] = {7, 8, 6, 9, 10, 11, 14, 12, 13, 15, 2, 3, 0, 1};
constexpr int32_t kTexRotate = 16, kTexArrow = 17, kTexGlow = 18, kTexFail = 20, kTexLR1Glow = 21,
                  kTexLR2Glow = 22;

float g_pulseTimer = 0.3f;
float g_spin[2] = {0.0f, 0.0f};

// Both helpers clamp to 0-255 and differ in the fraction: 191.7 becomes 192 here and 191 in
// Trunc8.
uint8_t Round8(float v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0L, 255L)); }
uint8_t Trunc8(float v) {
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(v), 0, 255));
}

// Gives a at p 0 and b at p 1, alpha included.
CColourRGBA Blend(const CColourRGBA& a, const CColourRGBA& b, float p) {
  return {Round8(float(a.r) + (float(b.r) - float(a.r)) * p),
          Round8(float(a.g) + (float(b.g) - float(a.g)) * p),
          Round8(float(a.b) + (float(b.b) - float(a.b)) * p),
          Round8(float(a.a) + (float(b.a) - float(a.a)) * p)};
}

// Takes in stick pushes as well as buttons, but not rotations or rests.
bool IsButtonAction(int32_t action) { return action >= 0 && action <= 21; }

// Passing the texture coordinates in reverse order mirrors the picture, which is how one arrow
// serves several directions.
void Box(float x0, float y0, float x1, float y1, NiTexture* t, const CColourRGBA& c, float u0,
         float v0, float u1, float v1) {
  if (!t) return;
  DrawTexturedBox(x0, y0, x1, y1, t, c, CUVPair{u0, v0}, CUVPair{u1, v1});
}

// Rotates the corners about the centre. Mirroring negates the horizontal offsets, so both the
// picture and its sense of turning are reversed. The half size is used as given, without screen
// factors.
void TurnedSquare(float x, float y, float half, float angle, bool mirrored, NiTexture* t,
                  const CColourRGBA& c) {
  if (!t) return;
  const float cs = std::cos(angle) * half, sn = std::sin(angle) * half;
  const float m = mirrored ? -1.0f : 1.0f;
  // Corners top-left, top-right, bottom-left, bottom-right of the turned square.
  DrawTexturedQuad(x + m * (-cs + sn), y + (-sn - cs), x + m * (cs + sn), y + (sn - cs),
                   x + m * (-cs - sn), y + (-sn + cs), x + m * (cs - sn), y + (sn + cs), t, c,
                   CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}
}  // namespace

void ResetChemDisplayState() {
  g_pulseTimer = 0.3f;
  g_spin[0] = g_spin[1] = 0.0f;
}

void ClassChem::PulseStep() {
  g_pulseTimer -= MinigameFrameSeconds();
  if (g_pulseTimer <= 0.0f) g_pulseTimer = 0.3f;
  // Each unit of m_timeStep adds 4.5 degrees. Both angles advance alike; the opposite turn on
  // screen comes from the mirrored drawing.
  g_spin[0] += kPi / 40.0f * CFrameTimer::m_timeStep;
  g_spin[1] += kPi / 40.0f * CFrameTimer::m_timeStep;
  if (chemGameType != kChemGameShop || currentSequence < 0) return;
  const ChemAction* a = Current();
  const ChemAction* p = Previous();
  const ChemAction* n = a && currentAction + 1 < actionCounts[currentSequence]
                            ? &actions[currentSequence][currentAction + 1]
                            : nullptr;
  // The pulse marks the same button or push asked for twice running: in the wait after the first,
  // or inside a window when the next action matches.
  const bool repeats = a && IsButtonAction(a->action) &&
                       ((p && p->action == a->action && clock < a->start) ||
                        (n && n->action == a->action && clock > a->start));
  if (repeats) {
    const float u = 1.0f - g_pulseTimer / 0.3f;
    // A quick swell over the first fifth of the cycle, then a slower fall. With 0.12 seconds left,
    // u is 0.6, q is 0.75 and the scale 1.15.
    const float q =
        u < 0.2f ? (u / 0.2f) * (u / 0.2f) : 1.0f - ((u - 0.2f) / 0.8f) * ((u - 0.2f) / 0.8f);
    pulseScale = 1.0f + kPulseSwell * q;
  } else {
    pulseScale = 1.0f;
    // Holding the timer at its full value makes the next pulse start from the beginning.
    g_pulseTimer = 0.3f;
  }
}

void ClassChem::DrawAction(int32_t action, float x, float y, CColourRGBA colour, float scale,
                           bool overlay, bool glow) {
  if (action == kChemRest || action < 0 || action > 33) return;
  const float sx = MGScaleX(), sy = MGScaleY();
  const float size = scale * pulseScale;
  const float hw = 32.0f * size * sx, hh = 32.0f * size * sy;
  const bool shop = chemGameType == kChemGameShop;
  // In the shop game the buttons ignore the caller's colour and brighten with the pulse instead.
  if (shop && action <= 13) colour = Blend(kIdle, kDone, (pulseScale - 1.0f) / kPulseSwell);
  // Icons fade out over the outer 40 units on both sides: at x 20 or 620 the alpha is halved. This
  // follows the shop blend, which would otherwise overwrite it.
  if (x < 40.0f) colour.a = Round8(float(colour.a) * x / 40.0f);
  if (x > 600.0f) colour.a = Round8(float(colour.a) * (1.0f - (x - 600.0f) / 40.0f));
  HudService& hud = svc::Hud();
  // Buttons have their own icons; the pushes and rotations of one stick share that stick's icon,
  // and the arrow or ring is drawn over it.
  const NiTexture* base = action <= 13 ? hud.ButtonIcon(kActionButtons[action])
                          : (action <= 17 || (action >= 22 && action <= 27)) ? hud.HudIcon(25)
                                                                             : hud.HudIcon(26);
  Box(x - hw, y - hh, x + hw, y + hh, const_cast<NiTexture*>(base), colour, 0.0f, 0.0f, 1.0f, 1.0f);
  NiTexture* arrow = GetTexture(kTexArrow);
  NiTexture* rotate = GetTexture(kTexRotate);
  const float push = 20.0f * sy;
  switch (action) {
    case 14:
    case 18:
      Box(x - hw, y - hh - push, x + hw, y + hh - push, arrow, colour, 0, 0, 1, 1);
      break;
    case 15:
    case 19:
      // The vertical texture coordinates are swapped to turn the arrow upside down.
      Box(x - hw, y - hh + push, x + hw, y + hh + push, arrow, colour, 0, 1, 1, 0);
      break;
    case 16:
    case 20:
      Box(x - hw - push, y - hh, x + hw - push, y + hh, arrow, colour, 0, 0, 1, 1);
      break;
    case 17:
    case 21:
      Box(x - hw + push, y - hh, x + hw + push, y + hh, arrow, colour, 1, 0, 0, 1);
      break;
    case 22:
    case 28:
      TurnedSquare(x, y, 32.0f * size, g_spin[0], false, rotate, colour);
      break;
    case 23:
    case 29:
      TurnedSquare(x, y, 32.0f * size, g_spin[1], true, rotate, colour);
      break;
    case 24:
    case 30:
      // These rotations show half of the ring, with the left side drawn as a mirror of the right
      // half.
      Box(x - hw, y - hh, x, y + hh, rotate, colour, 1.0f, 0.0f, 0.5f, 1.0f);
      break;
    case 25:
    case 31:
      Box(x, y - hh, x + hw, y + hh, rotate, colour, 0.5f, 0.0f, 1.0f, 1.0f);
      break;
    case 26:
    case 32:
      // Just the upper quarter of the ring is drawn for 26, 27, 32 and 33, the rotations with the
      // smaller threshold of 0.2.
      Box(x - hw, y - hh, x, y, rotate, colour, 1.0f, 0.0f, 0.5f, 0.5f);
      break;
    case 27:
    case 33:
      Box(x, y - hh, x + hw, y, rotate, colour, 0.5f, 0.0f, 1.0f, 0.5f);
      break;
    default:
      break;
  }
  if (shop || !overlay) return;
  int32_t texture = glow ? kTexGlow : kTexFail;
  // The glow has to fit the outline of the button shown, so it follows the pad mask bound to the
  // action. The limit of 13 comes first because kActionButtons has no entries beyond it.
  if (glow && action <= 13 && IsPadXInput(kPrimaryPad)) {
    const int32_t mask = CControllerSettings::s_padMasks[kActionButtons[action]];
    if (mask == 0x0100 || mask == 0x0200) texture = kTexLR1Glow;
    if (mask == 0x0400 || mask == 0x0800) texture = kTexLR2Glow;
  }
  Box(x - hw, y - hh, x + hw, y + hh, GetTexture(texture), colour, 0, 0, 1, 1);
}

void ClassChem::RenderPrompt(float px, float py) {
  const ChemAction* a = Current();
  const ChemAction* p = Previous();
  if (!a) return;
  const float s = a->start, e = a->end;
  const bool shop = chemGameType == kChemGameShop;
  const float dt = MinigameFrameSeconds();
  // Inside the window the current action is shown; in the wait before it, the previous one fades
  // out in the same spot.
  if (clock > s && clock < e) {
    const CColourRGBA c = done ? kDone : kIdle;
    if (shop && p && p->action == a->action)
      DrawAction(a->action, px, py, kDone, 1.0f, true, true);
    else
      DrawAction(a->action, px, py, c, 1.0f, done, true);
  } else if (p) {
    const float half = s / 2.0f;
    // The fade takes the first half of the wait. In the shop game a repeated action remains for
    // the whole wait, so the prompt doesn't blink between repeats.
    const bool show = shop ? clock < s && (p->action == a->action || clock < half) : clock < half;
    if (show) {
      uint8_t alpha = 255;
      if (!shop || p->action != a->action || failed)
        alpha = half > 0.0f ? Trunc8(255.0f * (1.0f - clock / half)) : 0;
      DrawAction(p->action, px, py, CColourRGBA{255, 255, 255, alpha}, 1.0f, failFlashTime <= 0.0f,
                 true);
      if (failed) {
        // A failure met during this fade flashes for as long as half the wait. Clearing failed
        // starts the flash once and keeps the block below from replacing its length; the script's
        // poll uses failReported and is unaffected.
        failFlashTime = half;
        failed = false;
      }
    }
  }
  if (failed) {
    failFlashTime = 0.5f;
    failed = false;
  }
  if (failFlashTime > 0.0f) {
    failFlashTime = std::max(0.0f, failFlashTime - dt);
    const float hw = 32.0f * MGScaleX(), hh = 32.0f * MGScaleY();
    // The flash is opaque until its last half second and then fades: 0.25 seconds left gives an
    // alpha of 127.
    Box(px - hw, py - hh, px + hw, py + hh, GetTexture(kTexFail),
        CColourRGBA{255, 255, 255, Trunc8(std::min(255.0f, 510.0f * failFlashTime))}, 0, 0, 1, 1);
  }
}

void ClassChem::RenderTimeline() {
  const ChemAction* a = Current();
  if (!a) return;
  // Speed widens the scale here and shortens the times below by the same factor, so the window
  // keeps its width: one second at 128 is 128 wide at speed 1 or 2.
  const float pps = pixelsPerSecond * (speedScale > 0.0f ? speedScale : 1.0f);
  const float speed = speedScale > 0.0f ? speedScale : 1.0f;
  const float sp = a->start / speed, ep = a->end / speed;
  const float w = (ep - sp) * pps;
  float c[2];
  AnchoredScreenPos(c, 0.0f, timelineOnly ? -120.0f : -198.0f, 1, 2);
  const float h = 21.428572f * MGScaleY();
  int keptAlpha = 0;
  // The old setting is read first and put back at the end, so an early return added in between
  // would have to restore it too.
  RwGetRenderState(kRsVertexAlpha, &keptAlpha);
  RwSetRenderState(kRsVertexAlpha, 1);
  MGFillBox(c[0] - w / 2.0f, c[1] - h, c[0] + w / 2.0f, c[1] + h, kBand);
  // The band fades out over half a window's width on either side.
  DrawGradientQuad(c[0] - w, c[1] - h, c[0] - w / 2.0f - 1.0f, c[1] - h, c[0] - w, c[1] + h,
                   c[0] - w / 2.0f - 1.0f, c[1] + h, kFadeEnd, kBand, kFadeEnd, kBand);
  DrawGradientQuad(c[0] + w / 2.0f + 1.0f, c[1] - h, c[0] + w, c[1] - h, c[0] + w / 2.0f + 1.0f,
                   c[1] + h, c[0] + w, c[1] + h, kBand, kFadeEnd, kBand, kFadeEnd);
  for (const float edge : {c[0] - w / 2.0f, c[0] + w / 2.0f})
    MGFillBox(edge - 2.0f, c[1] - h, edge + 2.0f, c[1] + h, kEdge);
  MGFillBox(c[0] - w / 2.0f, c[1] - h - 1.0f, c[0] + w / 2.0f, c[1] - h + 2.0f, kWindowLine);
  MGFillBox(c[0] - w / 2.0f, c[1] + h - 2.0f, c[0] + w / 2.0f, c[1] + h + 1.0f, kWindowLine);

  const float scale = timelineOnly ? 0.6f : 0.5f;
  // At speed 1 the icon is centred when the clock reaches the middle of its window. For a window
  // from 1 to 2 and a clock of 0.5 it is still 128 to the right.
  float x = c[0] + ((sp + ep) / 2.0f - clock) * pps;
  CColourRGBA colour = kTimelineIcon;
  if (done && clock > a->start && clock < a->end) colour.a = 255;
  if (x < 640.0f) DrawAction(a->action, x, c[1], colour, scale, done, true);
  for (int32_t k = currentAction + 1; k < actionCounts[currentSequence]; ++k) {
    // An action's end time covers its wait and its window, so it serves as the step from one icon
    // to the next. Steps only add up, so the loop can stop at the first icon past the right edge.
    x += actions[currentSequence][k].end * pps;
    if (x >= 640.0f) break;
    DrawAction(actions[currentSequence][k].action, x, c[1], kTimelineIcon, scale, false, true);
  }
  if (currentAction > 0) {
    const ChemAction& p = actions[currentSequence][currentAction - 1];
    // The clock restarted when the previous window closed, so it measures how far that icon has
    // moved on. At speed 1 it starts on the left edge of the band.
    float px = c[0] - ((a->end - a->start) / 2.0f + clock) * pps;
    if (px >= 0.0f) {
      CColourRGBA pc = kTimelineIcon;
      const float half = a->start / 2.0f;
      // Dims from 255 to the usual 192 over the first half of the wait; a quarter of the way
      // through the wait it is 223.
      pc.a = half > 0.0f && clock < half ? Trunc8(255.0f - (255.0f - 192.0f) * clock / half) : 192;
      DrawAction(p.action, px, c[1], pc, scale, failFlashTime <= 0.0f, true);
      for (int32_t k = currentAction - 2; k >= 0; --k) {
        // Going backwards, the gap is the end time of the later action of the pair, the same
        // spacing as on the right side.
        px -= actions[currentSequence][k + 1].end * pps;
        if (px < 0.0f) break;
        DrawAction(actions[currentSequence][k].action, px, c[1], kTimelineIcon, scale, false, true);
      }
    }
  }
  RwSetRenderState(kRsVertexAlpha, keptAlpha);
}

void ClassChem::Render() {
  // An open dialog replaces the whole screen and is drawn even while the HUD is off.
  if (dialog.open) {
    dialog.Render();
    return;
  }
  if (!hudEnabled) return;
  // Runs once per frame, ahead of the drawing, so that the prompt and the timeline share one pulse
  // and one spin.
  PulseStep();
  float p[2];
  AnchoredScreenPos(p, 0.0f, -98.0f, 1, 2);
  if (currentSequence < 0) return;
  // The prompt goes before the timeline because it updates failFlashTime, which the timeline reads
  // to decide whether the previous icon glows.
  if (!timelineOnly) RenderPrompt(p[0], p[1]);
  if (timelineVisible || timelineOnly) RenderTimeline();
}

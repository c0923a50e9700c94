/*
 * Moves a reticle over a dartboard, scores the point under it and draws the marks and score
 * numbers of stuck darts. Start loads the textures and sounds and begins an aim; Update steers it
 * until a button clears active, and StartAiming begins another. Positions are kept in screen units
 * from the board's centre with y down, and GetTargetOffset turns them into world units. Render
 * also counts the popups down, so they age only while it is called.
 */
#include "minigames/fairground/darts.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "frontend/font.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"

namespace {
constexpr int kThrowButton = 7;
constexpr int kAbandonButton = 9;
constexpr int kStickX = 16;
constexpr int kStickY = 17;
constexpr float kPi = 3.14159265f;
constexpr float kLimitX = 195.0f;
constexpr float kLimitY = 162.5f;
// A throw this far from the centre (170 units) missed the board.
constexpr float kMissRadius2 = 28900.0f;
constexpr float kPopupSeconds = 2.0f;

enum DartTexture : int32_t { kDartModel = 0, kDartTallyVer, kDartTallyHor, kDartShadow };
constexpr MinigameTextureEntry kTextures[] = {{kDartModel, "dart_model", "dart_model_x"},
                                              {kDartTallyVer, "dart_tally_ver", "dart_tally_ver_x"},
                                              {kDartTallyHor, "dart_tally_hor", "dart_tally_hor_x"},
                                              {kDartShadow, "dart_shad", "dart_shad_x"}};
enum DartSound : int32_t { kDartHit = 0, kDartMiss = 1 };
constexpr MinigameSoundEntry kSounds[] = {{kDartHit, "DartHit"}, {kDartMiss, "DartMiss"}};

// Clockwise from the top, the 21st the wrap back to the top.
constexpr int32_t kSectors[21] = {20, 1, 18, 4, 13, 6,  10, 15, 2, 17, 3,
                                  19, 7, 16, 8, 11, 14, 9,  12, 5, 20};

struct Rings {
  float innerBull, outerBull, trebleIn, trebleOut, doubleIn, doubleOut;
};
// Radii in the same units as aimPos, so a distance can be compared directly: the treble ring, for
// one, runs from about 67.4 to 74.3.
const Rings& BoardRings() {
  static const Rings r{0.0071f * MGDarts::kBoardScale, 0.016f * MGDarts::kBoardScale,
                       0.098f * MGDarts::kBoardScale,  0.108f * MGDarts::kBoardScale,
                       0.165f * MGDarts::kBoardScale,  0.175f * MGDarts::kBoardScale};
  return r;
}

// Horizontal over vertical on a wide display, else the vertical factor.
float WideRatio(bool horizontalOverVertical) {
  const float sx = MGScaleX(), sy = MGScaleY();
  if (!MGWideScreen()) return sy;
  return horizontalOverVertical ? sx / sy : sy / sx;
}

// Keeps the direction and sets the length. A zero vector has no direction and is left as it is,
// which also avoids a division by zero.
void Scale2(float* v, float length) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l <= 0.0f) return;
  v[0] *= length / l;
  v[1] *= length / l;
}

void DrawMark(const DartMark& m, NiTexture* shadow) {
  RwIm3DVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = RwIm3DVertex{};
    v[i].x = m.corners[i].x, v[i].y = m.corners[i].y, v[i].z = m.corners[i].z;
    v[i].colour[0] = v[i].colour[1] = v[i].colour[2] = 255;
    v[i].colour[3] = 128;
  }
  const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) v[i].u = uv[i][0], v[i].v = uv[i][1];
  // The two triangles meet on the p + u to p - v diagonal, so together they cover the square.
  static const uint16_t kIndices[6] = {2, 1, 0, 1, 2, 3};
  if (RwIm3DBeginBatch(v, 4, nullptr, shadow ? kIm3DTextured : 0)) {
    RwIm3DDrawIndexed(kIm3DTriList, kIndices, 6, 0);
    RwIm3DEndBatch();
  }
}
}  // namespace

MGDarts* CurrentDarts() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameDarts ? static_cast<MGDarts*>(m) : nullptr;
}

Minigame* MakeDarts() { return new (std::nothrow) MGDarts; }

MGDarts::MGDarts() {
  category = kMinigameOther;
  kind = kMinigameDarts;
}

MGDarts::~MGDarts() = default;

// With y down, atan2(x, y) is pi straight up and falls clockwise, and the added pi/20 centres each
// sector on its number. Straight up gives 0.5, so index 0 and a 20; straight right gives 5.5, so
// index 5 and a 6. Just left of the top the value nears 20.5, which is why the table needs its
// 21st entry.
int32_t MGDarts::PointsAt(float x, float y) {
  const Rings& rings = BoardRings();
  const float r = std::sqrt(x * x + y * y);
  if (r < rings.innerBull) return 50;
  if (r < rings.outerBull) return 25;
  const float theta = std::atan2(x, y);
  const int32_t index =
      std::clamp(static_cast<int32_t>((kPi - theta + kPi / 20.0f) / (kPi / 10.0f)), 0, 20);
  const int32_t number = kSectors[index];
  // The ring tests run outwards and each relies on the ones before having failed. A point 70 units
  // straight up passes the trebleIn test, falls short of trebleOut and scores 60.
  if (r < rings.trebleIn) return number;
  if (r < rings.trebleOut) return 3 * number;
  if (r < rings.doubleIn) return number;
  if (r < rings.doubleOut) return 2 * number;
  return 0;
}

CVector MGDarts::GetTargetOffset() const {
  return CVector(aimPos[0] / kBoardScale, -aimPos[1] / kBoardScale, 0.0f);
}

// The reticle starts below the centre, moving sideways at 0.5, the lowest speed Update lets a
// moving reticle have.
void MGDarts::StartAiming() {
  active = 1;
  success = 0;
  aimInput[0] = aimInput[1] = 0.0f;
  aimDrift[0] = 0.5f;
  aimDrift[1] = 0.0f;
  aimPos[0] = 0.0f;
  aimPos[1] = 162.5f * WideRatio(true);
}

void MGDarts::Start() {
  StartAiming();
  hudEnabled = 0;
  dartNumber = 1;
  dartState = 0;
  gameMode = 0;
  markCount = 0;
  // A time of 0 marks a slot as free, so this empties them all.
  for (DartPopup& p : popups) p = DartPopup{};
  // Released before loading, so that a second Start does not load over a set still held.
  ReleaseTextures();
  LoadTextures(4, kTextures, "MG_Darts");
  ReleaseSounds();
  LoadSoundBank(2, kSounds, "Darts");
}

void MGDarts::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseTextures();
  ReleaseSounds();
}

void MGDarts::Update() {
  if (!active) return;
  if (hudEnabled && IsPadButtonBeingPressed(kThrowButton, 0)) {
    // Copied before the aim moves on further down in this same call, so throwPos keeps the point
    // the reticle had at the press.
    throwPos[0] = aimPos[0];
    throwPos[1] = aimPos[1];
    active = 0;
    success = 1;
  }
  // Tested after the throw, so when both buttons go down in one frame the abandon wins and success
  // ends at 0.
  if (IsPadButtonBeingPressed(kAbandonButton, 0)) {
    active = 0;
    success = 0;
  }
  const float dt = CFrameTimer::m_timeStep;
  aimInput[0] = -GetPadButtonValue(kStickX, 0) * 0.5f;
  aimInput[1] = -GetPadButtonValue(kStickY, 0) * 0.5f;
  if (aimInput[0] == 0.0f && aimInput[1] == 0.0f) {
    // Left alone, the reticle keeps drifting the way it goes.
    aimInput[0] = aimDrift[0];
    aimInput[1] = aimDrift[1];
    Scale2(aimInput, 0.03f);
  }
  // The stick pushes the drift rather than the position, so the reticle has momentum and must be
  // steered against to stop or turn.
  aimDrift[0] += aimInput[0] * dt;
  aimDrift[1] += aimInput[1] * dt;
  const float speed2 = aimDrift[0] * aimDrift[0] + aimDrift[1] * aimDrift[1];
  // Compares squares to spare a root: the speed is held between 0.5 and 6. A drift of exactly zero
  // stays zero, as Scale2 does not touch it.
  if (speed2 > 36.0f)
    Scale2(aimDrift, 6.0f);
  else if (speed2 < 0.25f)
    Scale2(aimDrift, 0.5f);
  // Off a wide display Render multiplies y by MGScaleY, so dividing by it here keeps the reach on
  // screen at 162.5 units.
  const float limitY = kLimitY / MGScaleY();
  const float limits[2] = {kLimitX, limitY};
  for (int i = 0; i < 2; ++i) {
    aimPos[i] += aimDrift[i] * dt;
    if (aimPos[i] > limits[i] || aimPos[i] < -limits[i]) {
      // Put back on the limit before the drift turns round; left outside, the reticle could
      // reverse again on the next frame and stick to the edge.
      aimPos[i] = std::clamp(aimPos[i], -limits[i], limits[i]);
      aimDrift[i] = -aimDrift[i];
    }
  }
}

// Judges the stored throw point. Between the double ring's outer edge, about 120 units out, and
// 170 units a throw scores nothing but still sounds like a hit.
void MGDarts::PlayDartHitSound() {
  const float r2 = throwPos[0] * throwPos[0] + throwPos[1] * throwPos[1];
  PlayBankSound(r2 > kMissRadius2 ? kDartMiss : kDartHit);
}

// Takes the first free slot. When all five are running the new number is dropped and the older
// ones play on.
void MGDarts::AddPopup(int32_t points, const CVector& world, bool project) {
  for (DartPopup& p : popups) {
    if (p.time != 0.0f) continue;
    p.points = points;
    p.time = kPopupSeconds;
    p.world = world;
    p.project = project ? 1 : 0;
    return;
  }
}

// Once the marks are full a further dart gets neither mark nor popup, until RemoveProjectiles or
// Start resets the count.
void MGDarts::AddDartMark(const CVector& position, const CVector& normal) {
  if (markCount >= kMaxMarks) return;
  const CVector p = position - normal * 0.02f;
  AddPopup(GetTargetPoints(), p, true);
  // u and v span the surface. A normal of (0, -1, 0) gives u (-1, 0, 0) and v (0, 0, 1), so the
  // square reaches 0.1 sideways and 0.1 down from p. A vertical normal makes u zero and the square
  // collapses.
  const CVector u = CrossProduct(normal, CVector(0.0f, 0.0f, 1.0f));
  const CVector v = CrossProduct(u, normal);
  DartMark& m = marks[markCount++];
  // The corner order has to match the texture coordinates and indices in DrawMark.
  m.corners[0] = p;
  m.corners[1] = p + u * 0.1f;
  m.corners[2] = p - v * 0.1f;
  m.corners[3] = p + u * 0.1f - v * 0.1f;
}

void MGDarts::RemoveProjectiles() {
  if (MI_dart >= 0) CProjectileSlots::RemoveAllOfModel(MI_dart);
  markCount = 0;
}

void MGDarts::Render() {
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsCullMode, 1);
  NiTexture* shadow = GetTexture(kDartShadow);
  RwSetRenderStateRaster(shadow ? RwGetTextureRaster(shadow) : nullptr);
  for (int32_t i = 0; i < markCount; ++i) DrawMark(marks[i], shadow);

  // The marks above are tested against the world's depth; the numbers are drawn over everything.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  const float step = MinigameFrameSeconds();
  for (DartPopup& p : popups) {
    if (p.time == 0.0f) continue;
    // Clamped to exactly 0, the value that frees the slot. It is counted down before the
    // projection test, so a number that is off screen still expires.
    p.time = std::max(0.0f, p.time - step);
    const float e = 1.0f - p.time * 0.5f;
    if (p.project) {
      CVector screen;
      float scaleX = 0.0f, scaleY = 0.0f;
      if (!ProjectToScreen(p.world, &screen, &scaleX, &scaleY, true, 0.0f, 0.0f, true)) continue;
      p.screenX = screen.x;
      p.screenY = screen.y;
    }
    // e runs from 0 to 1 over the two seconds. The number fades in until e is 0.2 and then out:
    // with 0.8 seconds left e is 0.6, the fade is 0.75 and the number has risen 28 units.
    const float fade =
        e < 0.2f ? (e / 0.2f) * (e / 0.2f) : 1.0f - ((e - 0.2f) / 0.8f) * ((e - 0.2f) / 0.8f);
    const float x = p.screenX, y = p.screenY - 10.0f - 50.0f * e * e;
    const auto print = [&](float px, float py, const CColourRGBA& c) {
      CTextFont::SetDefaultStyle();
      CTextFont::SetSize(1);
      CTextFont::SetJustify(kJustifyCentre);
      CTextFont::State().centreWidth = 400.0f;
      CTextFont::SetShadow(0, c);
      CTextFont::PushNumberParam(float(p.points));
      MGPrintKey(px, py, "MGDA_NUMBER", c);
    };
    const auto alpha = [&](float full) {
      return static_cast<uint8_t>(std::clamp(full * fade, 0.0f, 255.0f));
    };
    // Four dark copies, each two units off, form an outline; the coloured number must come last to
    // lie on top.
    const CColourRGBA shade{16, 16, 16, alpha(64.0f)};
    print(x - 2.0f, y, shade);
    print(x + 2.0f, y, shade);
    print(x, y - 2.0f, shade);
    print(x, y + 2.0f, shade);
    print(x, y, {235, 235, 128, alpha(255.0f)});
  }

  RwSetRenderState(kRsVertexAlpha, 1);
  // Only the reticle depends on the HUD flag; marks and numbers have been drawn by now.
  if (!hudEnabled) return;
  const float sx = MGScaleX(), d = WideRatio(false);
  const float cx = 318.0f + aimPos[0], cy = 239.0f + d * aimPos[1];
  MGTextureBox(cx - 48.0f * sx, cy - 48.0f * d, cx + 48.0f * sx, cy + 48.0f * d,
               GetTexture(kDartModel), {255, 255, 255, 255});
}

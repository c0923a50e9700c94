/*
 * Runs a penalty kick in which a mark is steered about a goal's rectangle and a button press fixes
 * the point the ball is sent at. Start lays out the goal and its targets, Update turns the stick
 * into velocity and offset, and Render turns offset into the fractions u and v. GetImpulseTarget
 * makes a world point of those fractions for the kick, the hit test and the drawn mark alike, so a
 * kick uses the aim of the last Render that got as far as computing it. Render also counts the
 * kicks down, and one running out clears active, which stops Update.
 */
#include "minigames/sports/soccer_penalty.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "hud/hud_manager.h"
#include "peds/ped.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"

namespace {
constexpr int kAcceptButton = 7;
constexpr int kBackButton = 8;
constexpr int kStickX = 16;
constexpr int kStickY = 17;
constexpr float kKickSeconds = 2.0f;
constexpr int32_t kMaxBallIcons = 20;
constexpr MinigameTextureEntry kTextures[] = {{0, "HUDIcon_soccer", "HUDIcon_soccer_x"}};

struct DefaultTarget {
  float x, y, z;
};
// Two rows of three. With the height of 0.84 given in Start, the upper row reaches 7.627 + 0.42 =
// 8.047, exactly the goal's top at 5.157 + 2.89.
constexpr DefaultTarget kDefaultTargets[6] = {
    {69.794f, -87.054f, 7.627f}, {69.819f, -89.389f, 7.627f}, {69.854f, -91.824f, 7.627f},
    {69.794f, -87.054f, 5.682f}, {69.819f, -89.389f, 5.682f}, {69.854f, -91.824f, 5.682f}};

CVector Unit(CVector v) {
  v.Normalise();
  return v;
}

// A white square 0.3 across in the goal's plane, centred on the aim point,
// wearing the accept button's icon; no depth test, drawn both sides.
void DrawAimMark(const CVector& at, const CVector& across) {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsCullMode, 1);
  NiTexture* icon = GetButtonIconForCurrentDevice(kAcceptButton);
  // With no icon the raster is null and the batch below is begun untextured, leaving a plain
  // half-transparent square.
  RwSetRenderStateRaster(icon ? RwGetTextureRaster(icon) : nullptr);
  const CVector up(0.0f, 0.0f, 0.15f);
  const CVector side = across * 0.15f;
  const CVector corners[4] = {at - side + up, at + side + up, at + side - up, at - side - up};
  const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  RwIm3DVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = RwIm3DVertex{};
    v[i].x = corners[i].x, v[i].y = corners[i].y, v[i].z = corners[i].z;
    v[i].colour[0] = v[i].colour[1] = v[i].colour[2] = 255;
    v[i].colour[3] = 128;
    v[i].u = uv[i][0], v[i].v = uv[i][1];
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  if (RwIm3DBeginBatch(v, 4, nullptr, icon ? kIm3DTextured : 0)) {
    RwIm3DDrawIndexed(kIm3DTriList, kIndices, 6, 0);
    RwIm3DEndBatch();
  }
}
}  // namespace

SoccerP* CurrentSoccer() {
  Minigame* m = GetCurrentMinigame();
  // The kind is checked before the cast, so callers get null when another minigame, or none, is
  // running.
  return m && m->kind == kMinigameSoccer ? static_cast<SoccerP*>(m) : nullptr;
}

// Gives null instead of throwing when memory runs out.
Minigame* MakeSoccer() { return new (std::nothrow) SoccerP; }

SoccerP::SoccerP() {
  category = kMinigameOther;
  kind = kMinigameSoccer;
  LoadTextures(1, kTextures, "soccer");
}

SoccerP::~SoccerP() {
  ReleaseTextures();
  ball_.Set(nullptr);
  keeper_.Set(nullptr);
}

void SoccerP::SetKeeper(CPed* ped) { keeper_.Set(ped); }

// u runs from cornerA to cornerB and v from the top down, so v = 0 is the goal's top and v = 1 its
// foot. With Start's goal, u = v = 0.5 gives y near -89.39 and z = 5.157 + 1.445 = 6.602. The
// result is written to out, which is also returned.
CVector* SoccerP::GetImpulseTarget(CVector* out) {
  const CVector across = Unit(cornerB - cornerA);
  *out = cornerA + across * (goalWidth * u) + CVector(0.0f, 0.0f, goalHeight * (1.0f - v));
  return out;
}

void SoccerP::SetGoalArea(const CVector& a, const CVector& b, float height) {
  cornerA = a;
  cornerB = b;
  goalWidth = (b - a).Magnitude();
  goalHeight = height;
  // Must be set before the loop, since SetTarget moves a target into the goal's plane only when a
  // goal is set. The loop brings existing targets onto the new plane and resets their stored value
  // to 0.
  goalSet = 1;
  for (int32_t i = 0; i < targetCount; ++i)
    SetTarget(i, targets[i].position, targets[i].width, targets[i].height, 0);
}

void SoccerP::SetTarget(int32_t index, const CVector& position, float width, float height,
                        int32_t stored) {
  // An index out of range falls on the nearest end, so 15 overwrites target 11.
  index = std::clamp(index, 0, kMaxTargets - 1);
  SoccerTarget& t = targets[index];
  t.position = position;
  if (goalSet) {
    // n is the flat normal of the goal line. Adding the distance along it slides the target onto
    // the plane without changing its height: Start's first target moves from x 69.794 to about
    // 69.826.
    const CVector n = Unit(CrossProduct(Unit(cornerB - cornerA), CVector(0.0f, 0.0f, 1.0f)));
    t.position = position + n * (cornerA - position).Dot(n);
  }
  t.width = width;
  t.height = height;
  t.stored = stored;
}

int32_t SoccerP::GetHitTarget() {
  CVector p;
  GetImpulseTarget(&p);
  // The keeper is tested before the targets, so he blocks one that he stands in front of at the
  // aim point.
  if (const CEntity* k = keeper_.Get()) {
    const CVector& at = k->GetPosition();
    const float dx = p.x - at.x, dy = p.y - at.y;
    if (std::fabs(p.z - at.z) < 1.2f && std::sqrt(dx * dx + dy * dy) < 0.4f) return kKeeperHit;
  }
  for (int32_t i = 0; i < targetCount && i < kMaxTargets; ++i) {
    const SoccerTarget& t = targets[i];
    // Width acts as a diameter on the ground plane: 1.36 allows 0.68 to either side. Where targets
    // overlap, the lowest index wins.
    const float dx = p.x - t.position.x, dy = p.y - t.position.y;
    if (std::fabs(p.z - t.position.z) <= t.height / 2.0f &&
        std::sqrt(dx * dx + dy * dy) <= t.width / 2.0f)
      return i;
  }
  return -1;
}

// Reopens the aim but, unlike Start, leaves the goal, the targets and any running kicks alone.
void SoccerP::StartAiming() {
  active = 1;
  success = 0;
  kicked = 0;
  aimLocked[0] = aimLocked[1] = 0;
  u = v = 0.5f;
}

void SoccerP::AddKick(int32_t kickKind, const CVector& position) {
  for (SoccerKick& k : kicks) {
    // A timeLeft of exactly 0 marks a free slot. With all five in use the new kick is dropped.
    if (k.timeLeft != 0.0f) continue;
    k.kind = kickKind;
    k.timeLeft = kKickSeconds;
    k.position = position;
    k.used = 1;
    return;
  }
}

void SoccerP::Start() {
  active = 1;
  success = 0;
  hudEnabled = 0;
  for (SoccerKick& k : kicks) k.timeLeft = 0.0f;
  kicked = 0;
  aimLocked[0] = aimLocked[1] = 0;
  meterSpeeds[0] = meterSpeeds[1] = 0.04f;
  u = v = 0.5f;
  // Cleared before SetGoalArea so that its loop finds no targets left from an earlier game. The
  // six defaults are set afterwards, when the goal's plane is known.
  goalSet = 0;
  targetCount = 0;
  stick[0] = stick[1] = velocity[0] = velocity[1] = offset[0] = offset[1] = 0.0f;
  stickMoved = 0;
  SetGoalArea(CVector(69.824f, -86.369f, 5.157f), CVector(69.839f, -92.414f, 5.157f), 2.89f);
  targetCount = 6;
  for (int32_t i = 0; i < 6; ++i)
    SetTarget(i, CVector(kDefaultTargets[i].x, kDefaultTargets[i].y, kDefaultTargets[i].z), 1.36f,
              0.84f, 0);
}

void SoccerP::End() {
  active = 0;
  hudEnabled = 0;
}

void SoccerP::Update() {
  // While the exit question is open nothing else runs and the mission timer stays paused. An
  // answer of 2 ends the game without success; the timer resumes only on a later pass with the
  // game active and no dialog open.
  if (dialog.open && dialog.style == 1) {
    HoldStreamForQuestion();
    g_MissionTimer.SetPaused(true);
    if (dialog.Update() == 2) {
      active = 0;
      success = 0;
    }
    return;
  }
  if (!active || OpenDialogCount() > 0) return;
  g_MissionTimer.SetPaused(false);
  if (IsPadButtonBeingPressed(kBackButton, 0)) {
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kAcceptButton, kBackButton);
    return;
  }
  if (IsPadButtonBeingPressed(kAcceptButton, 0)) {
    kicked = 1;
    // Locking the aim makes later updates return before the steering, so the mark stays where the
    // kick was aimed.
    aimLocked[0] = aimLocked[1] = 1;
    CVector at;
    AddKick(0, *GetImpulseTarget(&at));
    // Records that a kick was taken, not that it hit; GetHitTarget tells what lies under the mark.
    success = 1;
    return;
  }
  if (aimLocked[0]) return;
  const float dt = CFrameTimer::m_timeStep;
  stick[0] = -GetPadButtonValue(kStickX, 0) * 0.01f;
  stick[1] = -GetPadButtonValue(kStickY, 0) * 0.01f;
  if (stick[0] != 0.0f || stick[1] != 0.0f) {
    stickMoved = 1;
  } else if (stickMoved) {
    // Once steered, the mark keeps drifting the way it goes.
    const float len = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
    // A mark at rest has no direction to keep, and dividing by its length would fail.
    if (len > 0.0f) {
      stick[0] = velocity[0] / len * 0.005f;
      stick[1] = velocity[1] / len * 0.005f;
    }
  }
  velocity[0] += stick[0] * dt;
  velocity[1] += stick[1] * dt;
  const float speed2 = velocity[0] * velocity[0] + velocity[1] * velocity[1];
  // Both limits are squares: speed is held to 0.1 at most and, once the stick has been used, to
  // 0.03 at least unless it is zero. A velocity of (0.3, 0.4) has speed 0.5, so k is 0.2 and it
  // becomes (0.06, 0.08).
  if (speed2 > 0.010000001f || (speed2 < 0.0009f && stickMoved && speed2 > 0.0f)) {
    const float to = speed2 > 0.010000001f ? 0.1f : 0.03f;
    const float k = to / std::sqrt(speed2);
    velocity[0] *= k;
    velocity[1] *= k;
  }
  const float half[2] = {goalWidth / 2.0f, goalHeight / 2.0f};
  for (int i = 0; i < 2; ++i) {
    offset[i] += velocity[i] * dt;
    // The mark bounces off the goal's edges. With a half height of 1.445, an offset of 1.5 is put
    // back to 1.445 and that axis of the velocity is reversed.
    if (offset[i] > half[i] || offset[i] < -half[i]) {
      offset[i] = std::clamp(offset[i], -half[i], half[i]);
      velocity[i] = -velocity[i];
    }
  }
}

void SoccerP::CountDownKicks(float seconds) {
  for (SoccerKick& k : kicks) {
    if (k.timeLeft <= 0.0f) continue;
    k.timeLeft -= seconds;
    if (k.timeLeft <= 0.0f) {
      // The countdown usually overshoots below zero, so the slot is reset whole to bring timeLeft
      // back to the exact 0 that AddKick looks for.
      k = SoccerKick{};
      active = 0;
    }
  }
}

void SoccerP::Render() {
  // Done before the HUD test so that kicks still run out, and end the game, while nothing is
  // drawn.
  CountDownKicks(MinigameFrameSeconds());
  if (!hudEnabled) return;
  if (NiTexture* icon = GetTexture(0)) {
    const float hs = CPreferences::s_scale2D[kScale2DX];
    const float vs = CPreferences::s_scale2D[kScale2DY];
    // A script's count past what fits on screen draws no more.
    const int32_t shown = std::min(ballsToKick, kMaxBallIcons);
    for (int32_t i = 0; i < shown; ++i) {
      // Icons run from right to left: at a scale of 1 the first is centred at 560 and the next at
      // 526.
      const float cx = 640.0f - 80.0f * hs - 34.0f * hs * static_cast<float>(i);
      MGTextureBox(cx - 16.0f * hs, 385.0f - 16.0f * vs, cx + 16.0f * hs, 385.0f + 16.0f * vs, icon,
                   CColourRGBA{255, 255, 255, 255});
    }
  }
  // Maps an offset of minus half the width to 0, the centre to 0.5 and plus half to 1. A goal
  // without size keeps the old fraction instead of dividing by zero.
  if (goalWidth > 0.0f) u = (offset[0] / (goalWidth / 2.0f) + 1.0f) / 2.0f;
  if (goalHeight > 0.0f) v = (offset[1] / (goalHeight / 2.0f) + 1.0f) / 2.0f;
  CVector at;
  DrawAimMark(*GetImpulseTarget(&at), Unit(cornerB - cornerA));
  ++marksDrawn;
  if (dialog.open) dialog.Render();
}

/*
 * Steers a drifting cursor over the target and reports where it stood when the player threw.
 * StartAiming puts the cursor at the bottom and sets active; Update moves it until a button clears
 * active and sets success, and TargetPos then gives the point in world units. The constructor also
 * changes the hit effects in the baseball model's projectile data, which outlives the game, so the
 * destructor has to put them back.
 */
#include "minigames/fairground/dunk_tank.h"

#include <cmath>
#include <new>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "services/effect_service.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
constexpr int kAcceptButton = 7;
constexpr int kBackButton = 8;
constexpr int kShoulderButton = 12;
constexpr MinigameTextureEntry kTextures[] = {{0, "HUDIcon_baseball", "HUDIcon_baseball_x"}};
constexpr CColourRGBA kIconColour{235, 235, 235, 255};
constexpr CColourRGBA kCursorColour{255, 255, 255, 192};
constexpr int32_t kMaxIcons = 20;
constexpr uint16_t kNoHitEffect = 0xFFFF;

// The baseball's projectile set, when its model carries one of its own.
ProjectileButes* BaseballProjectile() {
  const int32_t index = CModelInfo::GetWeaponModelIndex("baseball");
  CBaseModelInfo* info = index >= 0 ? CModelInfo::GetModelInfo(index) : nullptr;
  if (!info || !info->objectButes) return nullptr;
  info->objectButes->Resolve();
  ProjectileButes* p = info->objectButes->GetProjectileButes();
  if (p) p->Resolve();
  return p;
}

// A zero vector becomes (1, 0), so callers always get a direction and nothing is divided by zero.
void Normalise(float v[2]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
  } else {
    v[0] = 1.0f;
    v[1] = 0.0f;
  }
}

// Pins the position to the edge as well as turning the speed round, so the next step leads back
// inside.
void Bounce(float& p, float& v, float limit) {
  if (p > limit) {
    p = limit;
    v = -v;
  } else if (p < -limit) {
    p = -limit;
    v = -v;
  }
}
}  // namespace

CarnivalDunkTank* CurrentDunkTank() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameDunkTank ? static_cast<CarnivalDunkTank*>(m) : nullptr;
}

Minigame* MakeDunkTank() { return new (std::nothrow) CarnivalDunkTank; }

CarnivalDunkTank::CarnivalDunkTank() {
  category = kMinigameCarnival;
  kind = kMinigameDunkTank;
  LoadTextures(1, kTextures, "MG_dunkt");
  // The old ids are read before they are overwritten. They are held as signed values: 0xFFFF is
  // kept as -1 and casts back to 0xFFFF.
  if (ProjectileButes* p = BaseballProjectile()) {
    savedHitEffect1 = int16_t(p->EffectId(0));
    savedHitEffect2 = int16_t(p->EffectId(1));
    p->SetEffectId(0, kNoHitEffect);
    p->SetEffectId(1, svc::Effects().EffectDefinitionId("HitSweat"));
    swappedHitEffects_ = true;
  }
}

CarnivalDunkTank::~CarnivalDunkTank() {
  // Goes by the flag and not by the saved ids, since -1 can be a real saved value.
  if (ProjectileButes* p = swappedHitEffects_ ? BaseballProjectile() : nullptr) {
    p->SetEffectId(0, uint16_t(savedHitEffect1));
    p->SetEffectId(1, uint16_t(savedHitEffect2));
    savedHitEffect1 = savedHitEffect2 = -1;
  }
  ReleaseTextures();
}

void CarnivalDunkTank::ResetAim() {
  aimInput[0] = aimInput[1] = 0.0f;
  drift[0] = 2.0f;
  drift[1] = 0.0f;
  aim[0] = 0.0f;
  aim[1] = kAreaHalfHeight;
}

void CarnivalDunkTank::Start() {
  CommonStart();
  ballCount = 0;
  ResetAim();
}

void CarnivalDunkTank::StartAiming() {
  active = 1;
  success = 0;
  ResetAim();
}

CVector CarnivalDunkTank::TargetPos() const {
  return CVector(-aim[0] / kUnitsPerWorldUnit, -aim[1] / kUnitsPerWorldUnit, 0.0f);
}

void CarnivalDunkTank::Update() {
  if (!active) return;
  if (IsPadButtonBeingPressed(kAcceptButton, 0) || IsPadButtonBeingPressed(kShoulderButton, 0)) {
    active = 0;
    success = 1;
    // Leaves before the cursor moves, so TargetPos still gives the point shown at the press.
    // Accept is tested first and wins over back.
    return;
  }
  if (IsPadButtonBeingPressed(kBackButton, 0)) {
    active = 0;
    success = 0;
    return;
  }
  const float dt = CFrameTimer::m_timeStep;
  aimInput[0] = -0.5f * GetPadButtonValue(16, 0);
  aimInput[1] = -0.5f * GetPadButtonValue(17, 0);
  // The second pair of axes is read only when both axes of the first are at rest; the two never
  // add up.
  if (aimInput[0] == 0.0f && aimInput[1] == 0.0f) {
    aimInput[0] = -0.5f * GetPadButtonValue(18, 0);
    aimInput[1] = -0.5f * GetPadButtonValue(19, 0);
  }
  // With no input the cursor is pushed gently the way it already goes, so it gains speed until the
  // cap.
  if (aimInput[0] == 0.0f && aimInput[1] == 0.0f) {
    float d[2] = {drift[0], drift[1]};
    Normalise(d);
    aimInput[0] = d[0] * 0.05f;
    aimInput[1] = d[1] * 0.05f;
  }
  drift[0] += aimInput[0] * dt;
  drift[1] += aimInput[1] * dt;
  float speed2 = drift[0] * drift[0] + drift[1] * drift[1];
  // The speed is held between 2 and 6, so the cursor never rests. A drift of (8, 6) has length 10
  // and is cut to (4.8, 3.6).
  if (speed2 > 36.0f) {
    Normalise(drift);
    drift[0] *= 6.0f;
    drift[1] *= 6.0f;
    speed2 = 36.0f;
  }
  if (speed2 < 4.0f) {
    // A drift stopped dead keeps moving along x, as a zero vector normalises.
    Normalise(drift);
    drift[0] *= 2.0f;
    drift[1] *= 2.0f;
  }
  aim[0] += drift[0] * dt;
  aim[1] += drift[1] * dt;
  Bounce(aim[0], drift[0], kAreaHalfWidth);
  Bounce(aim[1], drift[1], kAreaHalfHeight);
}

void CarnivalDunkTank::Render() {
  iconsDrawn = 0;
  cursorDrawn = 0;
  NiTexture* icon = textures ? GetTexture(0) : nullptr;
  const float sx = MGScaleX(), sy = MGScaleY();
  // Guards the division against a zero scale. Dividing 60 by k below gives 60 times sx again.
  const float k = sx > 0.0f ? 1.0f / sx : 1.0f;
  const int32_t n = ballCount < kMaxIcons ? ballCount : kMaxIcons;
  for (int32_t i = 0; i < n; ++i) {
    // The row grows to the right; with sx at 1 the twentieth icon is centred at 630.
    const float x = 60.0f / k + 30.0f * float(i);
    MGTextureBox(x - 16.0f, 42.0f - 16.0f * k, x + 16.0f, 42.0f + 16.0f * k, icon, kIconColour);
    ++iconsDrawn;
  }
  // The balls left are shown even with the HUD flag off; only the cursor needs it.
  if (!hudEnabled) return;
  const float cx = 320.0f - 2.0f * sx + aim[0];
  const float cy = 240.0f - 3.0f * sy + k * aim[1];
  MGTextureBox(cx - 16.0f, cy - 16.0f * k, cx + 16.0f, cy + 16.0f * k, icon, kCursorColour);
  cursorDrawn = 1;
}

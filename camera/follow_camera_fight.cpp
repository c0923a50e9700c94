/*
 * Computes where a camera should stand and look to frame a followed entity and its opponent, from
 * a record of tuning values read by byte offset. inCamera, inLookAt and inFocus are inputs and
 * must be set before Update. Within Update the shot, height, opponent state and opponent point
 * feed the vertical correction, and ComputeFraming then turns them into framedCamera and
 * framedLookAt. FindClearPlacement reuses the axes, radius and sector that ComputeFraming left
 * behind, and its pick serves as the camera reference for about 1500 ms.
 */
#include "camera/follow_camera_fight.h"

#include <cmath>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/preferences.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "world/entities/entity.h"

namespace {

constexpr float kRad = 0.017453292f;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

CVector Forward(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  return f;
}

float Sign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

}  // namespace

FightCamButes::FightCamButes() { WriteLayoutDefaults("FightCamButes", bytes, kSize); }

bool FightCamButes::Find(const char* name, FightCamButes* out) {
  return FindKey(name ? ComputeNameHash(name) : 0, out);
}

bool FightCamButes::FindKey(HashID name, FightCamButes* out) {
  const LaidOutButes* b = FindCameraShotKey("FightCamShots", name, "FightCamButes");
  return b && CopyButesImage(*b, out->bytes, kSize);
}

// The push is in the angle's own units: strength at the bound, shrinking linearly to nothing at
// the limit. With bound 0, limit 1 and strength 0.1, a value of 0.5 becomes 0.55. The result stays
// within the bound, except that an equal bound and limit return a unchanged.
float ApproachLimit(float a, float bound, float limit, float strength) {
  if (bound < limit) {
    if (a < limit) a += strength * (limit - a) / (limit - bound);
    return std::fmax(a, bound);
  }
  if (bound == limit) return a;
  if (a > limit) a -= strength * (a - limit) / (bound - limit);
  return std::fmin(a, bound);
}

FollowCameraFight::FollowCameraFight() { SelectShot(); }

CEntity* FollowCameraFight::Opponent() {
  if (CEntity* e = TheCamera.secondTarget.Get()) return e;
  CameraPedState ped;
  if (ReadCameraPed(TheCamera.GetTarget(), &ped) && ped.target) return ped.target;
  return TheCamera.focusEntity.Get();
}

// areaChoice holds the last pick, so the lookup runs only when the area type changes. The value -1
// matches neither choice and forces a fresh lookup, which SetShot and ClearShot use after
// unlocking.
void FollowCameraFight::SelectShot() {
  if (shotLocked) return;
  const int32_t choice = CameraAreaIsExterior() ? 2 : 0;
  if (choice == areaChoice) return;
  areaChoice = choice;
  FightCamButes found;
  shot = FightCamButes::Find(choice == 2 ? "RegularOutside" : "RegularInside", &found)
             ? found
             : FightCamButes{};
}

bool FollowCameraFight::SetShot(const char* name) {
  if (name) {
    FightCamButes found;
    if (!FightCamButes::Find(name, &found)) {
      // An unknown name also drops an earlier lock, so a false result can still change the shot.
      shotLocked = 0;
      areaChoice = -1;
      SelectShot();
      return false;
    }
    shot = found;
    shotLocked = 1;
    SelectShot();
    return true;
  }
  shotLocked = 0;
  areaChoice = -1;
  SelectShot();
  return true;
}

void FollowCameraFight::ClearShot() {
  shotLocked = 0;
  areaChoice = -1;
  SelectShot();
}

CVector FollowCameraFight::GetOpponentPoint() const {
  const CEntity* followed = TheCamera.GetTarget();
  if (const CEntity* e = Opponent()) {
    CVector at = e->GetPosition();
    // Things that are not peds are aimed at half their height down.
    if (!e->IsPed()) at.z -= 0.5f * e->GetHeight();
    return at;
  }
  // While the hold time outlasts the opponent, the last known point is kept, so the framing does
  // not swing away at once.
  if (framingActive) return opponentPoint;
  return followed ? followed->GetPosition() + Forward(followed) : opponentPoint;
}

bool FollowCameraFight::UpdateOpponentState() {
  const uint32_t now = Now();
  if (Opponent()) lastOpponentTime = now;
  if (opponentHoldMs < 0) opponentHoldMs = PlayerButesI32(kPlayerButesOpponentHold);
  // Unsigned subtraction stays right when the clock wraps. The strict comparison means a hold time
  // of 0 never counts as active.
  bool active = now - lastOpponentTime < static_cast<uint32_t>(opponentHoldMs);
  // A locked camera drops the framing for a ped holding a ranged weapon.
  CameraPedState ped;
  if (!TheCamera.allowChange && shot.B(40) && ReadCameraPed(TheCamera.GetTarget(), &ped) &&
      ped.holdsRangedWeapon)
    active = false;
  const bool began = active && !framingActive;
  framingActive = active ? 1 : 0;
  return began;
}

void FollowCameraFight::UpdateHeight() {
  const CEntity* followed = TheCamera.GetTarget();
  if (!followed) return;
  const CVector at = followed->GetPosition();
  const CEntity* e = Opponent();
  const CVector q = e ? e->GetPosition() : at + Forward(followed);
  const float d = (q - at).Magnitude();
  // Extra height grows with the square of the distance beyond F(164): 3 units beyond it with
  // F(140) at 0.05 wants 9 * 0.05 = 0.45, if F(168) allows it.
  float wanted = d > shot.F(164) ? (d - shot.F(164)) * (d - shot.F(164)) * shot.F(140) : 0.0f;
  wanted = std::fmin(wanted, shot.F(168));
  heightOffset += (wanted - heightOffset) * (wanted > heightOffset ? shot.F(144) : shot.F(148));
  heightOffset = std::fmin(heightOffset, shot.F(168));
}

void FollowCameraFight::ComputeFraming(CVector* camera, CVector* lookAt) {
  const CEntity* followed = TheCamera.GetTarget();
  if (!followed) return;
  const CVector p = followed->GetPosition();
  const CVector t = opponentPoint;
  fightersLine = t - p;
  const float d = fightersLine.Magnitude();
  sideAxis = CrossProduct(fightersLine, CVector(0.0f, 0.0f, 1.0f));
  fightersLine.NormaliseWithLength();
  sideAxis.NormaliseWithLength();
  const float span = shot.F(176) - shot.F(172);
  // tt is 0 for close fighters and 1 for distant ones. It blends from a view around the middle of
  // the pair to one behind the followed entity; an empty span counts as distant, which avoids a
  // division by zero.
  const float tt = span != 0.0f ? Clamp((d - shot.F(172)) / span, 0.0f, 1.0f) : 1.0f;
  backAxis = CVector(-fightersLine.x, -fightersLine.y, 0.0f);
  if (backAxis.MagnitudeSqr() < 0.00001f)
    backAxis = CVector();
  else
    backAxis.Normalise();
  sideCopy = sideAxis;
  midpoint = (1.0f - tt) * (0.5f * (p + t)) + tt * p;
  float w = shot.F(68);
  if (d > shot.F(192)) {
    const float range = shot.F(196) - shot.F(192);
    float u = range > 0.0f ? std::fmin((d - shot.F(192)) / range, 1.0f) : 1.0f;
    CameraPedState ped;
    if (ReadCameraPed(followed, &ped) && followed == CameraPlayer() &&
        (CameraTargetInputHeld() || ped.lockedOn) && ped.target &&
        ped.target == TheCamera.secondTarget.Get())
      u = Clamp(shot.F(204) * u, 0.0f, 1.0f);
    w = (1.0f - u) * w + u * shot.F(200);
  }
  framedLookAt = w * p + (1.0f - w) * t + CVector(0.0f, 0.0f, shot.F(72));
  // The sector narrows with distance. At tt 0 the outer bound is 180 degrees with its limit at
  // 120; at tt 1 the bound is 0, which forces the angle to 0. innerLimit works out as the smaller
  // of outerLimit and F(84) degrees, so the inner limit never passes the outer one.
  const float wide = Clamp(-180.0f * tt, -180.0f, 0.0f);
  outerBound = (wide + 180.0f) * kRad;
  outerLimit = outerBound - 1.0471976f;
  innerBound = std::fmin(outerLimit - shot.F(84) * kRad, 0.0f);
  innerLimit = innerBound + shot.F(84) * kRad;
  CVector v = cameraReference - midpoint;
  v.z = 0.0f;
  // phi is 0 along backAxis. The limits act on its size and the sign is put back afterwards, so
  // the camera keeps its side.
  const float phi = std::atan2(DotProduct(v, sideAxis), DotProduct(v, backAxis));
  float a = ApproachLimit(ApproachLimit(std::fabs(phi), innerBound, innerLimit, shot.F(88)),
                          outerBound, outerLimit, shot.F(88));
  a = std::fmax(a, 0.0f) * (phi < 0.0f ? -1.0f : 1.0f);
  radius =
      Clamp(shot.F(56) * d / shot.F(76), shot.F(180), shot.F(184)) * (1.0f - tt) + shot.F(188) * tt;
  framedCamera = midpoint + (std::cos(a) * radius) * backAxis +
                 (std::sin(a) * radius + Sign(phi) * 0.3f * tt) * sideAxis +
                 CVector(0.0f, 0.0f, shot.F(64));
  framedCamera.z += heightOffset + verticalCorrection;
  const float rise = inFocus.z - p.z;
  framedCamera.z += rise;
  framedLookAt.z += rise;
  if (camera) *camera = framedCamera;
  if (lookAt) *lookAt = framedLookAt;
}

void FollowCameraFight::UpdateVerticalCorrection(bool justBegan) {
  const uint32_t now = Now();
  if (justBegan) {
    // Framing without a correction shows the height the camera would jump to. The gap to its real
    // height becomes the starting correction, so the change eases in, as far as the final clamp
    // allows.
    verticalCorrection = 0.0f;
    ComputeFraming(nullptr, nullptr);
    verticalCorrection = inCamera.z - framedCamera.z;
  }
  if (!framingActive) {
    lastClearViewTime = now;
    return;
  }
  // The top and bottom planes of the view, in the camera's own space.
  const CameraTransform& t = TheCamera.GetCameraTransform();
  CVector side = t.side, up = t.up, fwd = t.forward;
  side.NormaliseWithLength();
  up.NormaliseWithLength();
  fwd.NormaliseWithLength();
  const CVector q = opponentPoint + CVector(0.0f, 0.0f, 0.8f) - t.position;
  const float y = DotProduct(q, fwd), z = DotProduct(q, up);
  const float v = TheCamera.GetCurrentFOV() * 0.5f * kRad * TheCamera.GetAspectFactor();
  // Both values are distances outside a view plane, positive when the point is out of sight. With
  // v at 30 degrees, a point 4 ahead and 3 up gives -0.5 * 4 + 0.87 * 3, about 0.6 above the top.
  const float top = -std::sin(v) * y + std::cos(v) * z;
  const float bottom = -std::sin(v) * y - std::cos(v) * z;
  if (top < 0.3f && bottom < 0.3f) lastClearViewTime = now;
  // Above the view the camera drops (its aim rises); below it rises.
  if (top > 0.0f)
    verticalCorrection -= 0.01f * std::fmin(top, 2.0f);
  else if (bottom > 0.0f)
    verticalCorrection += 0.01f * std::fmin(bottom, 2.0f);
  else if (verticalCorrection != 0.0f) {
    const float step = std::fabs(verticalCorrection) < 0.2f ? 0.005f : 0.01f;
    verticalCorrection = verticalCorrection > 0.0f ? std::fmax(verticalCorrection - step, 0.0f)
                                                   : std::fmin(verticalCorrection + step, 0.0f);
  }
  const CEntity* followed = TheCamera.GetTarget();
  if (followed) {
    const float d = (opponentPoint - followed->GetPosition()).Magnitude();
    if (d < 1.5f) verticalCorrection -= 0.005f * Clamp((1.5f - d) / 0.5f, 0.0f, 1.0f);
  }
  verticalCorrection = Clamp(verticalCorrection, -1.0f, 0.75f);
}

void FollowCameraFight::Update() {
  cameraReference = replacementInForce ? replacedCamera : inCamera;
  lookAtReference = inLookAt;
  SelectShot();
  UpdateHeight();
  const bool began = UpdateOpponentState();
  opponentPoint = GetOpponentPoint();
  UpdateVerticalCorrection(began);
  ComputeFraming(&framedCamera, &framedLookAt);
  if (replacementInForce && Now() - replacementTime > 1500) replacementInForce = 0;
}

void FollowCameraFight::FindClearPlacement() {
  const CEntity* followed = TheCamera.GetTarget();
  if (!followed) return;
  // These are the height terms ComputeFraming adds to the midpoint; keep both in step, or the line
  // tests check spots the framing would not take.
  const float lift =
      (inFocus.z - followed->GetPosition().z) + shot.F(64) + heightOffset + verticalCorrection;
  CameraIgnoreList ignore;
  ignore.Add(followed);
  bool haveClear = false;
  float bestClear = 0.0f, bestBlocked = 0.0f;
  CVector clearPick, blockedPick;
  bool haveBlocked = false;
  // Six spots are tried, at 30, 90 and 150 degrees to each side before the sector limits. At tt 0,
  // 150 is halfway from limit 120 to bound 180, so it is pulled in by 0.05 radians.
  for (int32_t k = -5; k <= 5; k += 2) {
    float a = ApproachLimit(
        ApproachLimit(static_cast<float>(std::abs(k)) * 30.0f * kRad, innerBound, innerLimit, 0.1f),
        outerBound, outerLimit, 0.1f);
    if (k < 0) a = -a;
    const CVector candidate = midpoint + (std::cos(a) * radius) * backAxis +
                              (std::sin(a) * radius) * sideAxis + CVector(0.0f, 0.0f, lift);
    CVector dir = candidate - lookAtReference;
    const float length = dir.NormaliseWithLength();
    const CVector end = candidate + shot.F(120) * dir;
    CVector hit;
    if (!CameraLineHit(lookAtReference, end, ignore, &hit)) {
      const float d = (candidate - inCamera).Magnitude();
      if (!haveClear || d < bestClear) {
        haveClear = true;
        bestClear = d;
        clearPick = candidate;
      }
    } else if (!haveClear) {
      // Blocked spots matter only until a clear one turns up. The one whose line is stopped
      // nearest its end wins, so there is a pick even when nothing is clear.
      const float d = (end - hit).Magnitude();
      if (!haveBlocked || d < bestBlocked) {
        haveBlocked = true;
        bestBlocked = d;
        blockedPick = candidate;
      }
    }
    (void)length;
  }
  replacedCamera = haveClear ? clearPick : blockedPick;
  replacementTime = Now();
  replacementInForce = 1;
}

/*
 * Steers the camera in a fight, framing the player and an opponent from the side or following the
 * player when there is none to frame. Process runs a fixed chain: settings, height, opponent state
 * and distance feed ComputeWanted, whose ideal points Integrate chases with damped velocities and
 * collision, and Apply hands the outcome to TheCamera. The order matters, since each step reads
 * fields the earlier ones wrote. InitFromDefaults jumps straight to the ideal view, while
 * InitFromCurrentView takes over TheCamera's position and velocities so the motion carries on.
 */
#include "camera/fight_camera.h"

#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRad = kPi / 180.0f;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

void ButesChanged(void*) {}

// Brings an angle into -pi up to but not including pi. fmod keeps the sign of its input, hence the
// extra turn for negative results: 1.5 pi becomes -0.5 pi.
float WrapSigned(float a) {
  a = std::fmod(a + kPi, 2.0f * kPi);
  if (a < 0.0f) a += 2.0f * kPi;
  return a - kPi;
}

// A fighter's point dropped onto the ground below 2 units above it.
CVector OnGround(const CVector& p) {
  bool found = false;
  const float z = CWorld::GetGroundHeightBelow(p.x, p.y, p.z + 2.0f, &found,
                                               kWorldListBuildings | kWorldListObjects);
  return found ? CVector(p.x, p.y, z) : p;
}

CVector PlayerForward(const CEntity* player) {
  CVector f;
  player->GetForward(f);
  return f;
}

}  // namespace

FightCamCtrl::FightCamCtrl() { AddButesCallback(ButesChanged, this); }

FightCamCtrl::~FightCamCtrl() { RemoveButesCallback(ButesChanged, this); }

// A second target set on TheCamera wins over the one the player's ped is aiming at.
CEntity* FightCamCtrl::Opponent() {
  if (CEntity* e = TheCamera.secondTarget.Get()) return e;
  CameraPedState ped;
  if (ReadCameraPed(TheCamera.GetTarget(), &ped) && ped.target) return ped.target;
  return nullptr;
}

// Runs every frame, so walking between inside and outside swaps the settings; the record is looked
// up again just when the area kind changes. Setting areaChoice to -1 forces a lookup, and settings
// chosen by key block it.
void FightCamCtrl::ChooseDefaultButes() {
  if (butesByName) return;
  const int32_t choice = CameraAreaIsExterior() ? 2 : 0;
  if (choice == areaChoice) return;
  areaChoice = choice;
  FightCamButes found;
  butes = FightCamButes::Find(choice == 2 ? "RegularOutside" : "RegularInside", &found)
              ? found
              : FightCamButes{};
}

void FightCamCtrl::Enter() {
  butes = FightCamButes{};
  butesByName = false;
  areaChoice = -1;
  ChooseDefaultButes();
}

// A zero key returns to the area's defaults and counts as success. An unknown key does the same
// but reports false.
bool FightCamCtrl::SetButesKey(HashID shot) {
  if (shot != 0) {
    FightCamButes found;
    if (!FightCamButes::FindKey(shot, &found)) {
      butes = FightCamButes{};
      butesByName = false;
      areaChoice = -1;
      ChooseDefaultButes();
      return false;
    }
    butes = found;
    butesByName = true;
  } else {
    butes = FightCamButes{};
    butesByName = false;
    areaChoice = -1;
  }
  ChooseDefaultButes();
  return true;
}

// Once the opponent is gone, the remembered point serves for as long as framing is held; after
// that a point just ahead of the player stands in.
CVector FightCamCtrl::GetOpponentPoint() const {
  if (const CEntity* e = Opponent()) return e->GetPosition();
  if (opponentFraming) return lastOpponentPoint;
  const CEntity* player = TheCamera.GetTarget();
  return player ? player->GetPosition() + PlayerForward(player) : lastOpponentPoint;
}

void FightCamCtrl::UpdateOpponentState() {
  // A negative value means the hold time has not been read yet.
  if (holdMs_ < 0) holdMs_ = PlayerButesI32(kPlayerButesOpponentHold);
  const uint32_t now = Now();
  if (Opponent()) lastOpponentTime = now;
  // Framing outlasts the opponent by the hold time, which bridges short gaps between targets. The
  // unsigned difference stays right when the millisecond clock wraps.
  opponentFraming = now - lastOpponentTime < static_cast<uint32_t>(holdMs_ < 0 ? 0 : holdMs_);
  CameraPedState ped;
  if (!TheCamera.allowChange && butes.B(40) && ReadCameraPed(TheCamera.GetTarget(), &ped) &&
      ped.holdsRangedWeapon)
    opponentFraming = false;
}

// Needs opponentFraming from UpdateOpponentState, and refreshes the remembered point that
// GetOpponentPoint falls back on.
void FightCamCtrl::UpdateTooFar() {
  const CEntity* player = TheCamera.GetTarget();
  if (!opponentFraming || !player) {
    tooFar = false;
    return;
  }
  lastOpponentPoint = GetOpponentPoint();
  const CVector d = lastOpponentPoint - player->GetPosition();
  const float e = std::sqrt(d.x * d.x + d.y * d.y);
  // Two limits stop flicker at the edge. With F(48) at 10 and F(44) at 8, a distance of 9 keeps
  // whichever state was already set.
  if (!tooFar)
    tooFar = e > butes.F(48);
  else
    tooFar = !(e < butes.F(44));
}

void FightCamCtrl::UpdateHeight() {
  const CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  const CEntity* opponent = Opponent();
  const CVector q =
      opponent ? opponent->GetPosition() : player->GetPosition() + PlayerForward(player);
  const float d = (q - player->GetPosition()).Magnitude();
  const float start = butes.F(164), top = butes.F(168);
  // Height grows with the square of the distance past the start: with start 3 and factor 0.5, a
  // distance of 5 asks for 2 units, subject to the cap. The offset then closes a share of the gap
  // per call, with separate rates for rising and sinking.
  float wanted = d > start ? (d - start) * (d - start) * butes.F(140) : 0.0f;
  wanted = std::fmin(wanted, top);
  heightOffset += (wanted - heightOffset) * (wanted > heightOffset ? butes.F(144) : butes.F(148));
  heightOffset = std::fmin(heightOffset, top);
}

void FightCamCtrl::ComputeWanted(CVector* position, CVector* lookAt) {
  const CEntity* player = TheCamera.GetTarget();
  if (!player) {
    *position = CVector(0.0f, 0.0f, 0.0f);
    *lookAt = CVector(0.0f, 1.0f, 0.0f);
    return;
  }
  const CMatrix& pm = player->GetMatrix();
  // Following view: a fixed offset in the player's own frame. Subtracting the matrix position
  // leaves a pure direction. With F(28) at -3 the look-at point lies 3 units ahead of the camera,
  // level with the player, and 3 times F(36) higher than the camera.
  if (!opponentFraming || tooFar) {
    const CVector p = TransformPoint(pm, CVector(butes.F(24), butes.F(28), butes.F(32)));
    const CVector look = TransformPoint(pm, CVector(0.0f, 1.0f, butes.F(36))) - pm.position;
    *position = p;
    *lookAt = p + look * -butes.F(28);
    return;
  }
  const CVector a = OnGround(player->GetPosition());
  const CVector b = OnGround(GetOpponentPoint());
  const float w = butes.F(68);
  // The weight belongs to the player: 1 centres the view on the player, 0 on the opponent.
  const CVector m = a * w + b * (1.0f - w);
  CVector d = b - a;
  CVector e = CrossProduct(d, CVector(0.0f, 0.0f, 1.0f));
  // The distance has to be taken before d is normalised. Beyond F(76) it widens the orbit, and
  // nearer than that the scale stays 1: with F(76) at 4, fighters 6 apart give 1.5.
  const float apart = d.Magnitude();
  const float grow = butes.F(76) > 0.0f ? apart / butes.F(76) : 1.0f;
  const float scale = std::fmax(grow, 1.0f);
  d.NormaliseWithLength();
  e.NormaliseWithLength();
  *lookAt = m + CVector(0.0f, 0.0f, butes.F(72));
  float angle = 0.0f;
  if (butes.F(80) != 1.0f) {
    // The camera's bearing in the fighters' frame, kept off their line.
    CVector v = cameraPosition - *lookAt;
    v.z = 0.0f;
    // Angle 0 points along e, square to the fighters' line, and a quarter turn points along d
    // towards the opponent. Starting from the present camera keeps its bearing as the fighters
    // circle.
    angle = std::atan2(DotProduct(v, d), DotProduct(v, e));
    const float h = butes.F(84) * kRad;
    if (h > 0.0f) {
      for (const float line : {kPi * 0.5f, kPi * 1.5f}) {
        const float off = WrapSigned(angle - line);
        // Inside the h-wide zone beside the line, the bearing is pushed out towards the nearer
        // edge by the share F(88) / h. With h 0.5, F(88) 0.25 and off 0.2, the step is 0.15.
        if (std::fabs(off) < h) angle += ((off < 0.0f ? -h : h) - off) * butes.F(88) / h;
      }
    }
  } else {
    float side = DotProduct(cameraPosition - m, e) < 0.0f ? -1.0f : 1.0f;
    const int32_t forced = butes.I32(160);
    if (forced == 1) side = 1.0f;
    if (forced == 2) side = -1.0f;
    // F(92) is the swing in degrees away from the player's end of the line: 0 looks along it from
    // behind, 60 gives -30 on one side and -150 on the other.
    angle = (butes.F(92) * side - 90.0f) * kRad;
  }
  *position = m + d * (std::sin(angle) * scale * butes.F(56)) +
              e * (std::cos(angle) * scale * butes.F(60)) + CVector(0.0f, 0.0f, butes.F(64));
  position->z += heightOffset;
}

// Moves the real camera towards the ideal one. Without an opponent the pull is 1.3 times as
// strong.
void FightCamCtrl::Integrate(const CVector& wantedPosition, const CVector& wantedLookAt) {
  const float s = 0.02f * CFrameTimer::m_timeStep;
  const float k = Opponent() ? 1.0f : 1.3f;
  const float radius = butes.F(120);
  CVector dv = (wantedPosition - cameraPosition) * (butes.F(104) * k * s);
  const float most = radius * 10.0f;
  // Caps the velocity gained in one call, so a distant target cannot fling the camera.
  if (dv.Magnitude() > most) {
    dv.NormaliseWithLength();
    dv *= most;
  }
  cameraVelocity += dv;
  lookAtVelocity += (wantedLookAt - lookAtPoint) * (butes.F(108) * k * s);
  cameraVelocity *= butes.F(112);
  lookAtVelocity *= butes.F(116);
  CVector u = cameraPosition + cameraVelocity * butes.F(96);
  lookAtPoint += lookAtVelocity * butes.F(100);

  CameraIgnoreList ignore;
  ignore.Add(TheCamera.GetTarget());
  CameraCapsuleContact contacts[kCameraContactMax];
  const int32_t n =
      CameraCapsuleContacts(lookAtPoint, u, radius, ignore, contacts, kCameraContactMax);
  CVector axis = u - lookAtPoint;
  const float length = axis.NormaliseWithLength();
  // Crossings are measured from the unmoved end, because u shifts as the other contacts are
  // resolved.
  const CVector end = u;
  bool crossed = false;
  float fraction = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const CameraCapsuleContact& c = contacts[i];
    // Near-zero depth is treated as the axis piercing a surface. The largest fraction is kept,
    // which is the crossing nearest the look-at point.
    if (std::fabs(c.depth) < 0.0001f) {
      const float f = length > 0.0f ? DotProduct(end - c.point, axis) / length : 0.0f;
      if (!crossed || f > fraction) fraction = f;
      crossed = true;
      continue;
    }
    u += c.normal * c.depth;
    const float into = DotProduct(cameraVelocity, c.normal);
    // Removing just the inward part of the velocity lets the camera slide along the surface.
    if (into < 0.0f) cameraVelocity -= c.normal * into;
    // Surfaces facing steeply down are left out, since lifting the camera there would press it
    // into a ceiling.
    if (c.normal.z > -0.75f)
      u.z += (wantedPosition.z - u.z) * butes.F(132) + c.depth * butes.F(128);
  }
  // Where the axis itself passes through a surface the camera comes back to
  // half its radius on the look-at point's side of it.
  if (crossed) u -= axis * (radius * 0.5f + fraction * length);
  // A blend of 1 takes the corrected position at once; smaller values ease into it.
  const float blend = butes.F(136);
  cameraPosition = cameraPosition * (1.0f - blend) + u * blend;
}

void FightCamCtrl::Apply() {
  TheCamera.SetLookAt(cameraPosition, lookAtPoint);
  TheCamera.SetCameraVelocity(cameraVelocity);
  TheCamera.targetVelocity = lookAtVelocity;
  TheCamera.lookAtTarget = lookAtPoint;
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, 0.25f);
  if (!TheCamera.fovOverride) {
    // The current value is read before the fields are overwritten, so the field of view closes in
    // on F(152) by the share F(156) per call.
    const float current = TheCamera.GetCurrentFOV();
    TheCamera.zoomMode = 0;
    TheCamera.fieldOfView = (1.0f - butes.F(156)) * current + butes.F(156) * butes.F(152);
  }
}

void FightCamCtrl::InitFromDefaults() {
  areaChoice = -1;
  ChooseDefaultButes();
  heightOffset = 0.0f;
  UpdateHeight();
  CVector p, t;
  ComputeWanted(&p, &t);
  cameraPosition = p;
  lookAtPoint = t;
  cameraVelocity = lookAtVelocity = CVector();
  lastOpponentTime = 0;
  opponentFraming = false;
  tooFar = false;
}

void FightCamCtrl::InitFromCurrentView() {
  heightOffset = 0.0f;
  cameraPosition = TheCamera.GetCameraTransform().position;
  cameraVelocity = TheCamera.cameraVelocity;
  lookAtPoint = TheCamera.lookAtTarget;
  lookAtVelocity = TheCamera.targetVelocity;
}

void FightCamCtrl::Process() {
  ChooseDefaultButes();
  UpdateHeight();
  UpdateOpponentState();
  UpdateTooFar();
  CVector p, t;
  ComputeWanted(&p, &t);
  Integrate(p, t);
  Apply();
}

/*
 * Frames the court and the chosen players from one side of the court and eases the camera towards
 * that view. ComputeDodgeballCamera gathers points by the view flags, centres a focus on them and
 * works out how far back the camera must stand to get them in view, within limits. The control
 * keeps its own position, target and velocities: one of the two Init methods has to set them, then
 * Process computes the wanted view, lets Spring move towards it and hands the result to TheCamera.
 */
#include "minigames/dodgeball/dodgeball_camera.h"

#include <algorithm>
#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "render/rw_camera.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "weapons/targeting_system.h"

namespace {
constexpr int32_t kMostPoints = 20;
constexpr float kDegrees = 3.1415927f / 180.0f;
const CVector kUp{0.0f, 0.0f, 1.0f};

int32_t GatherPoints(CDodgeballGame& game, uint32_t flags, CVector* out) {
  int32_t n = 0;
  const auto add = [&](const CVector& p) {
    if (n < kMostPoints) out[n++] = p;
  };
  if (flags & 0x01) add(game.Court().Centre());
  // Bits 1-3 for team 0, 4-6 for team 1: in and lead, in and not lead, neither.
  for (int32_t team = 0; team < 2; ++team) {
    for (int32_t group = 0; group < 3; ++group) {
      // Team 1's third group is bit 1 + 3 + 2 = 6, or 0x40. A player who is lead but not in fits
      // no group.
      if (!(flags & (1u << (1 + 3 * team + group)))) continue;
      for (int32_t i = 4 * team; i < 4 * team + 4; ++i) {
        const uint32_t f = game.GetPlayerFlags(i);
        const bool in = f & kDbIn, lead = f & kDbLead;
        const bool fits = group == 0 ? in && lead : group == 1 ? in && !lead : !in && !lead;
        if (fits && game.GetPlayerPed(i)) add(DodgeballPosition(game.GetPlayerPed(i)));
      }
    }
  }
  if (flags & 0x80)
    if (CEntity* b = game.GetBall()) add(DodgeballPosition(b));
  return n;
}
}  // namespace

DodgeballCamSettings ReadDodgeballCamSettings() {
  DodgeballCamSettings s;
  const Butes* set = GetDefaultButes(ButesType::DodgeballCamButes);
  if (!set) return s;
  float* fields = &s.minDistance;
  constexpr int32_t kFields = sizeof(DodgeballCamSettings) / sizeof(float);
  for (int32_t i = 0; i < kFields; ++i)
    fields[i] = set->Image().Get<float>(static_cast<uint32_t>(24 + 4 * i));
  return s;
}

bool ComputeDodgeballCamera(CDodgeballGame& game, uint32_t viewFlags, float fovDegrees,
                            const DodgeballCamSettings& s, CVector* position, CVector* target) {
  const DodgeballCourt& court = game.Court();
  const CVector centre = court.Centre(), n = court.N();
  CVector points[kMostPoints];
  const int32_t count = GatherPoints(game, viewFlags & 0xFF, points);
  const float xF = court.p[kDbOuterFarCorner].x, yF = court.p[kDbOuterFarCorner].y;
  const float xN = court.p[kDbOuterNearCorner].x, yN = court.p[kDbOuterNearCorner].y;
  CVector focus = centre;
  if (count > 0) {
    float xMax = -100000.0f, xMin = 100000.0f, yMax = -100000.0f, yMin = 100000.0f;
    for (int32_t i = 0; i < count; ++i) {
      // A point far outside the court counts only up to a margin, 4 in x and 10 in y, which limits
      // how far it can drag the focus: with xN at 10, a point at x 20 enters xMax as 14.
      xMax = std::max(xMax, std::min(points[i].x, xN + 4.0f));
      xMin = std::min(xMin, std::max(points[i].x, xF - 4.0f));
      yMax = std::max(yMax, std::min(points[i].y, yN + 10.0f));
      yMin = std::min(yMin, std::max(points[i].y, yF - 10.0f));
    }
    focus.x = 0.5f * (xMin + xMax);
    focus.y = 0.5f * (yMin + yMax);
  }
  CVector v = focus - (centre - 30.0f * n);
  v.Normalise();
  const float pitch = s.pitch * kDegrees;
  CVector back = -v * std::cos(pitch) + CVector{0.0f, 0.0f, std::sin(pitch)};
  back.Normalise();
  if (DotProduct(focus - centre, n) < 0.0f) back.x = -back.x;
  const float half = 0.5f * fovDegrees * kDegrees;
  const float c = std::cos(half), sn = std::sin(half);
  CVector side = CrossProduct(back, kUp);
  side.Normalise();
  // The inward normals of the view's two side planes, half the field of view to either side; back
  // points from the focus towards the camera.
  const CVector nL = c * side - sn * back, nR = -c * side - sn * back;
  float dL = DotProduct(nL, focus), dR = DotProduct(nR, focus);
  for (int32_t i = 0; i < count; ++i) {
    // Moves the plane outwards until the point lies frameMargin inside it: with a margin of 1, dL
    // at 5 and a point at 4, dL becomes 3.
    if (DotProduct(nL, points[i]) - dL < s.frameMargin)
      dL = DotProduct(nL, points[i]) - s.frameMargin;
    if (DotProduct(nR, points[i]) - dR < s.frameMargin)
      dR = DotProduct(nR, points[i]) - s.frameMargin;
  }
  // The fitted point: on both side planes and on the plane through the focus
  // across the view.
  const CVector nC = CrossProduct(side, back);
  const float dC = DotProduct(nC, focus);
  const float det = DotProduct(nL, CrossProduct(nR, nC));
  CVector fitted = focus;
  // The common point of three planes by Cramer's rule. A determinant of zero means there is no
  // single such point, and the focus stands in.
  if (det != 0.0f)
    fitted = (dL * CrossProduct(nR, nC) + dR * CrossProduct(nC, nL) + dC * CrossProduct(nL, nR)) *
             (1.0f / det);
  float distance = DotProduct(fitted - focus, -n);
  distance = std::max(std::min(distance, s.maxDistance), s.minDistance);
  // Limits the distance from the centre and not just from the focus: with maxDistance 12, a focus
  // 3 nearer the camera than the centre and a distance of 10, the excess is 1 and the distance 9.
  // This can take it below minDistance.
  const float excess = DotProduct(focus - centre, -n) + distance - s.maxDistance;
  if (excess > 0.0f) distance -= excess;
  const float limit = 0.33f * s.maxDistance;
  const float offset = std::clamp(DotProduct(fitted - focus, court.X()), -limit, limit);
  const float height = std::min(fitted.z - centre.z, 6.0f);
  *position = focus + offset * court.X() - distance * n + CVector{0.0f, 0.0f, height};
  position->z += s.cameraHeight;
  *target = focus;
  target->z = focus.z + s.targetHeight;
  return true;
}

void CDodgeballCameraCtrl::InitFromDefaults() {
  CDodgeballGame* game = CurrentDodgeballGame();
  velocity = targetVelocity = CVector{};
  if (!game) return;
  // Asks for the centre, the six player groups and the ball; the value stays in the game, where
  // Process reads it.
  game->cameraViewFlags = 0xFFFFFFFFu;
  ComputeDodgeballCamera(*game, game->cameraViewFlags, TheCamera.GetCurrentFOV(),
                         ReadDodgeballCamSettings(), &position, &target);
}

void CDodgeballCameraCtrl::InitFromCurrentView() {
  const CameraTransform& f = TheCamera.Frame();
  position = f.position;
  // The target is set 2 units ahead on the line of view, and the velocities carry over so that the
  // movement goes on without a jerk.
  target = position + 2.0f * f.forward;
  velocity = TheCamera.cameraVelocity;
  targetVelocity = TheCamera.targetVelocity;
}

void CDodgeballCameraCtrl::Spring(const CVector& wantPosition, const CVector& wantTarget, float k,
                                  float dt, const DodgeballCamSettings& s) {
  // Only the pull is scaled by dt; the velocity is a move per call. With stiffness * k * dt at
  // 0.1, damping at 0.8 and a gap of 10, a camera at rest moves 0.8.
  velocity += (wantPosition - position) * (s.stiffness * k * dt);
  targetVelocity += (wantTarget - target) * (s.stiffness * k * dt);
  velocity *= s.damping;
  targetVelocity *= s.damping;
  position += velocity;
  target += targetVelocity;
}

void CDodgeballCameraCtrl::Process() {
  CDodgeballGame* game = CurrentDodgeballGame();
  if (!game) return;
  const DodgeballCamSettings s = ReadDodgeballCamSettings();
  CVector wantPosition, wantTarget;
  ComputeDodgeballCamera(*game, game->cameraViewFlags, TheCamera.GetCurrentFOV(), s, &wantPosition,
                         &wantTarget);
  CPed* player = FindPlayerPed();
  const TargetingSystem* targeting = player ? TargetingSystemOf(player) : nullptr;
  // Without a target the spring pulls 1.3 times as hard.
  const float k = targeting && targeting->GetTarget() ? 1.0f : 1.3f;
  Spring(wantPosition, wantTarget, k, kTimeStepUnitSeconds * CFrameTimer::m_timeStep, s);
  TheCamera.SetLookAt(position, target);
  TheCamera.SetCameraVelocity(velocity);
  TheCamera.targetVelocity = targetVelocity;
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, s.nearClip);
  // A script's own field of view locks it against the match's.
  if (TheCamera.fovOverride) return;
  TheCamera.fieldOfView = s.fieldOfView;
  TheCamera.zoomMode = 0;
}

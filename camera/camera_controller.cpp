/*
 * Holds the base controller's fallback to the follow camera, the rotation helper shared by blend
 * and shake, the shake itself and the stick dead zone. The shake brackets the controllers' work:
 * Restore takes the last shake off before they run, and Apply lays the new one on afterwards.
 */
#include "camera/camera_controller.h"

#include <cmath>

#include "camera/camera_manager.h"

void CameraController::Process() {
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

void CameraController::MoveTo(const CVector& point) { TheCamera.Frame().position = point; }

namespace {

// Right-handed turn of v about the unit axis k.
CVector Turn(const CVector& v, const CVector& k, float c, float s) {
  // Rodrigues' formula. Turning +x by 90 degrees about +z has c = 0 and s = 1, which leaves the
  // cross product of z and x, +y.
  return c * v + s * CrossProduct(k, v) + ((1.0f - c) * DotProduct(k, v)) * k;
}

}  // namespace

void RotateTransformAboutAxis(CameraTransform& t, const CVector& axis, float degrees, int mode) {
  CVector k = axis;
  if (k.NormaliseWithLength() == 0.0f) return;
  const float a = degrees * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  if (mode == 1) {
    // The turn in the transform's own frame: each new column is the old
    // frame applied to the turned unit axis.
    const CVector e0 = Turn(CVector(1.0f, 0.0f, 0.0f), k, c, s);
    const CVector e1 = Turn(CVector(0.0f, 1.0f, 0.0f), k, c, s);
    const CVector e2 = Turn(CVector(0.0f, 0.0f, 1.0f), k, c, s);
    const CameraTransform old = t;
    t.side = old.Rotate(e0);
    t.up = old.Rotate(e1);
    t.forward = old.Rotate(e2);
  } else if (mode == 2) {
    t.side = Turn(t.side, k, c, s);
    t.up = Turn(t.up, k, c, s);
    t.forward = Turn(t.forward, k, c, s);
    // Mode 2 also swings the position round the world origin; a caller that wants a turn on the
    // spot clears the position first, as EvaluateBlend does.
    t.position = Turn(t.position, k, c, s);
  }
}

void CameraShake::Init() {
  offset = CVector();
  angles[0] = angles[1] = angles[2] = 0.0f;
  saved.scale = 1.0f;
  active = 0;
}

void CameraShake::Start(uint8_t on) {
  saved = TheCamera.GetCameraTransform();
  active = on;
  offset = CVector();
  angles[0] = angles[1] = angles[2] = 0.0f;
}

void CameraShake::SetAngles(float a, float b, float c) {
  angles[0] = a;
  angles[1] = b;
  angles[2] = c;
}

void CameraShake::AddAngles(float a, float b, float c) {
  angles[0] += a;
  angles[1] += b;
  angles[2] += c;
}

void CameraShake::Restore() {
  if (active) TheCamera.Frame() = saved;
}

void CameraShake::Apply() {
  if (!active) return;
  CameraTransform& t = TheCamera.Frame();
  saved = t;
  // Each turn is about the axes left by the one before, so the order matters, and the offset then
  // moves along the turned axes.
  RotateTransformAboutAxis(t, CVector(1.0f, 0.0f, 0.0f), angles[0], 1);
  RotateTransformAboutAxis(t, CVector(0.0f, 1.0f, 0.0f), angles[1], 1);
  RotateTransformAboutAxis(t, CVector(0.0f, 0.0f, 1.0f), angles[2], 1);
  t.position += t.Rotate(offset);
}

float ApplyStickDeadZone(float value, float deadZone) {
  // Values beyond the dead zone are stretched back to the full range: with deadZone 0.2, 0.6 gives
  // 0.5 and 1 still gives 1.
  if (value >= -deadZone && value <= deadZone) return 0.0f;
  if (value < -deadZone) return (value + deadZone) / (1.0f - deadZone);
  return (value - deadZone) / (1.0f - deadZone);
}

// The car's exhaust smoke and the poses of the wheel frames the renderer draws.
#include <cmath>

#include "app/core/random_generator.h"
#include "platform/crand.h"
#include "render/objects/rw_objects.h"
#include "services/render_service.h"
#include "vehicles/automobile.h"
#include "vehicles/vehicle_lamps.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeFairground = 10;
constexpr uint32_t kHandlingTwinExhaust = 0x100;
constexpr uint32_t kHandlingNoExhaust = 0x100000;
constexpr uint32_t kHandlingWideRear = 0x1000000;
constexpr uint32_t kHandlingNarrowFront = 0x2000000;
constexpr int32_t kParticleExhaust = 4;
constexpr float kPi = 3.1415927f;

// A matrix's axes are the frame's rotation columns.
void WriteFrameRotation(RwTransform& out, const CMatrix& m) {
  const CVector* axes[3] = {&m.right, &m.forward, &m.up};
  for (int c = 0; c < 3; ++c) {
    out.rotation[0][c] = axes[c]->x;
    out.rotation[1][c] = axes[c]->y;
    out.rotation[2][c] = axes[c]->z;
  }
}
}  // namespace

// Emits smoke at the model's exhaust point, mirrored across x for a twin exhaust. A slow or idling
// car smokes too, as only speeds from 130 up are ruled out.
void CAutomobile::UpdateExhaust(float kmh) {
  if (!(flags1 & kVehFlags1Occupied) || !handling || (handling->flags & kHandlingNoExhaust) ||
      GetVehicleType() == kTypeFairground || kmh >= 130.0f || !HasMatrix())
    return;
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  if (!info) return;
  const CVector e = info->dummyPositions[6];
  // An all-zero position stands for a model without an exhaust.
  if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f) return;
  const CMatrix& m = GetMatrix();
  const CVector v = ExhaustVelocity(m, steerAngle, kmh, moveSpeed);
  const CVector first = TransformPoint(m, e);
  const bool twin = (handling->flags & kHandlingTwinExhaust) != 0;
  const CVector second = TransformPoint(m, CVector(-e.x, e.y, e.z));
  // More gas makes a puff likelier. At gas 0 the random factor must exceed 1.82, about 59 percent
  // of draws; at full gas the smallest draw is enough, and in full reverse none is.
  if (!((gasPedal + 1.1f) * RandomFloatInRange(1.0f, 3.0f) > 2.0f)) return;
  RenderService& render = svc::Render();
  auto puff = [&](const CVector& at) {
    render.AddParticle(kParticleExhaust, at, v, 0.0f, 0, 0, 0);
    ++sExhaustPuffs;
  };
  puff(first);
  if (twin) puff(second);
  // Hard acceleration in a low gear adds one more puff. A single exhaust gets it only half the
  // time, a twin one at either side.
  if (gasPedal > 0.5f && gear < 3) {
    if (plat::CRand() & 1)
      puff(first);
    else if (twin)
      puff(second);
  }
}

// Builds each wheel frame from the height, rotation and steer the physics step keeps. The x and y
// of a frame's position stay as they are; only its height moves.
void CAutomobile::UpdateWheelPoses() {
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  if (!info || !handling) return;
  const float s = info->wheelScale;
  const float rearWidth = (handling->flags & kHandlingWideRear) ? 1.15f * s : s;
  const float frontWidth = (handling->flags & kHandlingNarrowFront) ? 0.7f * s : s;
  const bool kart = GetVehicleType() == kTypeGoKart;
  struct Pose {
    int32_t frame, wheel;
    bool right, front;
  };
  // The middle wheels have no physics of their own and copy the rear wheel on their side.
  static constexpr Pose kPoses[] = {
      {kCarWheelRB, 3, true, false},  {kCarWheelLB, 1, false, false}, {kCarWheelRM, 3, true, false},
      {kCarWheelLM, 1, false, false}, {kCarWheelRF, 2, true, true},   {kCarWheelLF, 0, false, true},
  };
  for (const Pose& p : kPoses) {
    RwTransformFrame* frame = components[p.frame];
    if (!frame) continue;
    CVector at = frame->transform.translation;
    at.z = wheelHeight[p.wheel];
    // A kart's wheels may not leave the half unit just below wheelTravelLower.
    if (kart) {
      const float low = handling->wheelTravelLower;
      at.z = std::fmin(std::fmax(at.z, low - 0.5f), low);
    }
    const float theta = wheelRotation[p.wheel];
    float psi = 0.0f;
    // A positive steer turns left, which puts the right wheel on the outside of the bend, where it
    // turns only 60 percent as far. The left wheel mirrors this.
    if (p.frame == kCarWheelRF) psi = steerAngle > 0.0f ? 0.6f * steerAngle : steerAngle;
    if (p.frame == kCarWheelLF) psi = steerAngle < 0.0f ? 0.6f * steerAngle : steerAngle;
    const bool burst = damage.GetWheelState(p.wheel) == 1;
    // A burst wheel wobbles about the upright as it turns.
    const float xAngle = p.right ? theta : -theta;
    const float wobble = burst ? 0.3f * std::sin(xAngle) : 0.0f;
    // Left wheels use the same model turned half round about the upright, so their roll angle was
    // negated above to keep both sides rolling the same way.
    CMatrix m;
    if (p.right)
      m.SetEulerRotation(xAngle, 0.0f, psi + wobble);
    else
      m.SetEulerRotation(xAngle, 0.0f, kPi + psi + wobble);
    const float width = p.front ? frontWidth : rearWidth;
    // Scaling the components after the rotation widens the wheel along the frame's x whatever its
    // roll or steer.
    for (CVector* axis : {&m.right, &m.forward, &m.up}) {
      axis->x *= width;
      axis->y *= s;
      axis->z *= s;
    }
    WriteFrameRotation(frame->transform, m);
    frame->transform.translation = at;
    RwTransformFrame::MarkDirty(frame);
  }
}

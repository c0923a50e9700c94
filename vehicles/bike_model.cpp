// The bike's animated model: the base animation, the joints it poses itself and the posing.
#include <cmath>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "services/audio_service.h"
#include "vehicles/bike.h"

namespace {
// The order matters: BindAnimatedModel stores the joint of name i in joints[i], and the posing
// reads that array through the kBikeJoint indices.
constexpr const char* kBikeJointNames[4] = {"Handlebars", "Front_Wheel", "Rear_Wheel", "Front_Mud"};
constexpr int32_t kPoliceBikeType = 3;
constexpr int32_t kScooterType = 8;

NiMatrix3 Columns(const CVector& a, const CVector& b, const CVector& c) {
  return NiMatrix3(NiPoint3{a.x, a.y, a.z}, NiPoint3{b.x, b.y, b.z}, NiPoint3{c.x, c.y, c.z});
}

// A turn of `angle` radians about the joint's own x axis.
NiMatrix3 TurnAboutX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Columns(CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, c, s), CVector(0.0f, -s, c));
}

// False for -1, the mark of a joint the model lacks, and for an index beyond either the pose's own
// count or the fixed joint limit.
bool HasJoint(const AM_PoseHierarchy& pose, int32_t j) {
  return j >= 0 && static_cast<uint32_t>(j) < pose.jointCount &&
         static_cast<uint32_t>(j) < kMaxPoseJoints;
}
}  // namespace

// The model is given raw pointers into this bike, as callback data and as root motion targets, so
// UnbindAnimatedModel must run before the bike goes away. A name with no socket leaves its joint
// at -1, and the posing skips it.
void CBike::BindAnimatedModel() {
  for (int32_t& j : joints) j = -1;
  if (!animModel) return;
  animModel->poseCallback = &CBike::AnimUpdateCallback;
  animModel->userData = this;
  animModel->rootMotionOut = &rootMotionTranslation.x;
  animModel->rootRotationOut = rootMotionRotation;
  for (int32_t i = 0; i < 4; ++i) {
    const AM_Socket* s =
        FindModelSocket(animModel->model, ComputeNameHash(kBikeJointNames[i]), nullptr);
    if (s) joints[i] = s->jointIndex;
  }
}

void CBike::UnbindAnimatedModel() {
  // A model that another owner has bound since keeps its hooks.
  if (!animModel || animModel->userData != this) return;
  animModel->poseCallback = nullptr;
  animModel->userData = nullptr;
  animModel->rootMotionOut = nullptr;
  animModel->rootRotationOut = nullptr;
}

const char* CBike::BaseAnimName(int32_t vehicleType) {
  if (vehicleType == kPoliceBikeType) return "PROPS\\COPBIKE_BASE";
  if (vehicleType == kScooterType) return "PROPS\\SCOOTER_BASE";
  return "PROPS\\BASE";
}

void CBike::PlayBaseAnim() {
  if (!animModel || !animModel->model || !animModel->model->hierarchy) return;
  int32_t index = -1;
  if (!animModel->model->hierarchy->FindAnimation(0, BaseAnimName(GetVehicleType()), &index))
    return;
  AM_Manager::PlayAnim(animModel, 0, index, 2, 1.0f, -1.0f);
}

void CBike::AnimUpdateCallback(AM_RenObj* instance, void* user) {
  auto* bike = static_cast<CBike*>(user);
  if (!bike || !instance || !instance->poseHierarchy) return;
  bike->PoseWheelsAndHandlebars(*instance->poseHierarchy, CFrameTimer::m_timeStep);
}

void CBike::PoseWheelsAndHandlebars(AM_PoseHierarchy& pose, float dt) {
  const CMatrix& m = GetMatrix();
  const float s = steerAngle;
  const CVector e = -std::sin(s) * m.right + std::cos(s) * m.forward;
  const bool driven = gasPedal != 0.0f && throttleScale != 0.0f;
  const float brake = handling ? brakePedal * handling->brakingDeceleration * dt : 0.0f;
  // Tiny leftover speeds of a standing bike are taken as zero, so that its wheels don't creep. The
  // vertical limit also lets through one step of gravity.
  const bool atRest = !driven && brake <= 0.01f && std::fabs(moveSpeed.x) < 0.005f &&
                      std::fabs(moveSpeed.y) < 0.005f &&
                      std::fabs(moveSpeed.z) < GetGravity() * dt + 0.02001f &&
                      compression[0] < 0.9f && compression[1] < 0.9f && !supported;
  const CVector u = atRest ? CVector() : moveSpeed;
  const float radius = 0.5f * wheelSize;
  // Rolling without slip: with a wheel size of 0.7 the radius is 0.35, so a speed of 0.35 along
  // the steered direction over dt = 1 turns the wheel by -1 radian. A zero size gives no spin
  // instead of a division by zero.
  const float spin = radius > 0.0f ? -DotProduct(e, u) / radius * dt : 0.0f;
  for (int32_t i = 0; i < 2; ++i) {
    wheelSpin[i] = spin;
    wheelAngle[i] += spin;
  }

  const int32_t bars = joints[kBikeJointHandlebars];
  const int32_t front = joints[kBikeJointFrontWheel];
  const int32_t rear = joints[kBikeJointRearWheel];
  if (HasJoint(pose, front) && HasJoint(pose, bars)) {
    // The wheel keeps its place on the forks and follows the bars' turn.
    NiTransform& w = pose.joints[front];
    const NiTransform& h = pose.joints[bars];
    const NiPoint3 offset = h.m_Rotate.TransposeTimesPoint(w.m_Translate - h.m_Translate);
    // The bars' rotation comes first and the spin is applied inside it, so the wheel turns about
    // its own steered axle. This replaces the animated rotation, whereas the rear wheel adds its
    // spin to it.
    w.m_Rotate = h.m_Rotate * TurnAboutX(wheelAngle[0]);
    w.m_Translate = h.m_Translate + h.m_Rotate * offset;
  }
  if (HasJoint(pose, rear)) {
    NiTransform& w = pose.joints[rear];
    w.m_Rotate = w.m_Rotate * TurnAboutX(wheelAngle[1]);
  }
  if (pose.jointCount == 0) return;
  const uint32_t last = (pose.jointCount < kMaxPoseJoints ? pose.jointCount : kMaxPoseJoints) - 1;
  NiTransform& t = pose.joints[last];
  const NiPoint3 f = t.m_Rotate.GetColumn(1);
  // Only the heading of the last joint is kept; its pitch and roll are dropped. A forward column
  // of (-1, 0, 0) gives atan2(1, 0), a quarter turn, and the rebuilt column is (-1, 0, 0) again.
  const float heading = std::atan2(-f.x, f.y);
  const float c = std::cos(heading), sn = std::sin(heading);
  t.m_Rotate = Columns(CVector(c, sn, 0.0f), CVector(-sn, c, 0.0f), CVector(0.0f, 0.0f, 1.0f));
  t.m_Translate = t.m_Translate - heightAboveRoad * NiPoint3{m.up.x, m.up.y, m.up.z};
}

// How far a lean lowers the body: with the collision box bottom at -0.6 and a lean of 60 degrees
// it is 0.6 * (1 - 0.5) = 0.3. Upright, or without a collision model, it is 0.
float CBike::LeanHeight() const {
  const CColModel* col = GetColModel();
  const float bottom = col ? col->boundingMin.z : 0.0f;
  return -bottom * (1.0f - std::cos(leanAngle));
}

void CBike::UpdateLeanMatrix() {
  const CMatrix& m = GetMatrix();
  const float L = leanAngle;
  const float a = -0.05f * std::fabs(L);
  const float cl = std::cos(L), sl = std::sin(L), ca = std::cos(a), sa = std::sin(a);
  // A turn of a about x, then L about y, in the body's own axes.
  leanMatrix = m;
  leanMatrix.right = TransformDirection(m, CVector(cl, 0.0f, -sl));
  leanMatrix.forward = TransformDirection(m, CVector(sa * sl, ca, sa * cl));
  leanMatrix.up = TransformDirection(m, CVector(ca * sl, -sa, ca * cl));
  leanMatrix.position = m.position - m.up * LeanHeight();
  leanMatrixValid = 1;
}

void CBike::OnGearChange() {
  if (GetStatus() != kStatusPlayer || !IsDriven()) return;
  StartPadVibration(0, 50, 24, true);
  svc::Audio().PlaySoundAt("BikeShift", GetPosition());
}

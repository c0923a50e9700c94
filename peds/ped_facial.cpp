/*
 * Drives a ped's face and measures where its head points. Facial track rows set modes, speeds and
 * ramp targets on the face, and the pose callback then steps the mouth and turns the jaw and eyes
 * joints by its opening. In lip-sync mode the story service's value replaces the mouth's ramp. The
 * same callback works out the head's yaw and pitch as fractions of their limits, whether or not
 * the ped has a face. Faces live in an array beside the ped pool, or on the heap for a ped without
 * a slot.
 */
#include "peds/ped_facial.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/const_name_hash.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/slot_record.h"
#include "engine/core/ni_matrix3.h"
#include "peds/ped.h"
#include "services/story_service.h"
#include "platform/crand.h"
#include "world/entities/pools.h"

namespace {
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

constexpr float kDegrees = kPi / 180.0f;
constexpr float kTimeStepSeconds = 0.02f;

float PlayerButes(uint32_t offset, float fallback) {
  Butes* b = GetDefaultButes(ButesType::PlayerButes);
  return b ? b->Image().Get<float>(offset) : fallback;
}

// A joint's rotation turned about one of its own axes.
void TurnJoint(AM_RenObj& model, int32_t joint, const NiPoint3& axis, float radians) {
  // The turn multiplies the rotation already in the pose, so a second call on the same pose adds
  // to the first. A joint of -1 is skipped.
  AM_PoseHierarchy* pose = model.poseHierarchy;
  if (!pose || joint < 0 || static_cast<uint32_t>(joint) >= pose->jointCount) return;
  NiMatrix3 turn;
  turn.MakeRotation(radians, axis);
  pose->joints[joint].m_Rotate = pose->joints[joint].m_Rotate * turn;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// One face per ped-pool slot, rebuilt in place for the slot's next ped; a ped
// outside the pool has its own from the heap.
SlotRecord<CFacialAnimation> g_faces[kPedPoolSize];

SlotRecord<CFacialAnimation>* FaceSlotOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = pool ? pool->GetIndex(ped) : -1;
  return slot >= 0 && slot < kPedPoolSize ? &g_faces[slot] : nullptr;
}

// An interval drawn from [low, high) ms.
int32_t Draw(int32_t low, int32_t high) { return low + plat::CRand() % (high - low); }
}  // namespace

// A rate of 0 means at rest, so a new target needs SetTarget to start moving. With target 1, rate
// 5 and dt 0.02 each step adds 0.1; from 0.95 the sum 1.05 is cut to 1 and the rate cleared.
void CFacialRamp::Step(float dt) {
  if (rate > 0.0f) {
    current += rate * dt;
    if (current >= target) {
      current = target;
      rate = 0.0f;
    }
  } else if (rate < 0.0f) {
    current += rate * dt;
    if (current <= target) {
      current = target;
      rate = 0.0f;
    }
  }
}

void CFacialRamp::SetTarget(float value, float speed) {
  target = value;
  // Already at the target, the rate is still -speed; the next step overshoots and is put back.
  rate = current < target ? speed : -speed;
}

// Only a nonzero mode uses the interval passed in. Mode 0 draws its own and divides it, so a draw
// of 4000 with a divisor of 2 gives 2000 ms; a zero or non-finite divisor counts as 1.
void CFacialEyeLid::SetMode(int32_t newMode, int32_t interval) {
  mode = newMode;
  if (mode != 0) {
    blinkInterval = interval;
    return;
  }
  const float divisor = rateDivisor != 0.0f && std::isfinite(rateDivisor) ? rateDivisor : 1.0f;
  blinkInterval = static_cast<int32_t>(
      static_cast<float>(Draw(kFacialBlinkIntervalMin, kFacialBlinkIntervalMax)) / divisor);
}

void CFacialEye::SetMode(int32_t newMode, float value, int32_t newInterval) {
  mode = newMode;
  // The integer division must reach 51, so 16880 is the smallest draw that gives the positive
  // side.
  const bool positive = plat::CRand() * 99 / 32767 > 50;
  x.SetTarget(positive ? value : -value, speed);
  changedAt = Now();
  interval = newInterval == -1 ? Draw(kFacialEyeIntervalMin, kFacialEyeIntervalMax) : newInterval;
  if (mode == 0) interval *= 3;
}

void CFacialEye::SetLookTarget(float lx, float ly) {
  x.SetTarget(lx, speed);
  y.SetTarget(ly, speed);
}

// Setting the same targets again recomputes the rates, so a movement under way changes speed at
// once.
void CFacialEye::SetSpeed(float newSpeed) {
  speed = newSpeed;
  x.SetTarget(x.target, speed);
  y.SetTarget(y.target, speed);
}

// The fresh ramp shuts the mouth at once, so nothing of the previous line or track carries over.
void CFacialMouth::SetLipHandle(uint32_t handle) {
  lipHandle = handle;
  opening = CFacialRamp{};
  mode = handle != 0 ? 1 : 0;
}

void CFacialMouth::SetSpeed(float newSpeed) {
  speed = newSpeed;
  opening.SetTarget(opening.target, speed);
}

void CFacialMouth::Update(float dt, float lipValue) {
  // The step drops fractions of a millisecond: 0.0305 s moves the ramp by 0.030 s.
  opening.Step(std::trunc(dt * 1000.0f) / 1000.0f);
  if (mode == 1) {
    opening.current = lipValue;
    // With the rate cleared, the mouth stays at the last lip value after lip-sync until a new
    // target is set.
    opening.rate = 0.0f;
  }
}

void CFacialEyeBrow::SetExpression(int32_t newExpression, int32_t duration) {
  expression = newExpression;
  expressionStart = Now();
  expressionDuration = duration;
}

void CFacialEyeBrow::Timeout() {
  if (expressionDuration == 0) return;
  const uint32_t end = expressionStart + static_cast<uint32_t>(expressionDuration);
  // The signed difference still works when the millisecond clock wraps. Started at 1000 for 500
  // ms, the expression holds at 1499 (-1) and ends at 1500 (0).
  if (static_cast<int32_t>(Now() - end) < 0) return;
  expression = 0;
  expressionStart = Now();
  expressionDuration = 0;
}

CFacialAnimation::CFacialAnimation(CPed* owner) : ped(owner) {
  eyeBrow.ped = owner;
  eyeBrow.expressionStart = Now();
}

void CPed::EnableFacialAnimation(bool on) {
  if (on) {
    if (facialAnimation) return;
    SlotRecord<CFacialAnimation>* slot = FaceSlotOf(this);
    facialAnimation = slot ? slot->Make(this) : new CFacialAnimation(this);
    // The eyebrow expressions' animations in the ped's package; -1 where absent.
    const AM_Hierarchy* package = animInstance.model ? animInstance.model->hierarchy : nullptr;
    static const char* const kBrows[3] = {"C_PLAYER\\EBROW_MAD", "C_PLAYER\\EBROW_SURPRISE",
                                          "C_PLAYER\\EBROW_CONFUSED"};
    for (int32_t i = 0; i < 3; ++i) {
      int32_t index = -1;
      if (package && package->FindAnimation(0, kBrows[i], &index))
        facialAnimation->eyeBrow.animations[i] = index;
    }
    return;
  }
  if (!facialAnimation) return;
  // Found by its address: the pools may have been made again since, and the
  // slot's face may be a newer ped's by now.
  bool pooled = false;
  for (SlotRecord<CFacialAnimation>& slot : g_faces) {
    if (!slot.Holds(facialAnimation)) continue;
    pooled = true;
    // The slot is reset only while it is still this ped's, but it counts as pooled either way,
    // since array memory must not reach delete.
    if (slot && slot->ped == this) slot.Reset();
  }
  if (!pooled) delete facialAnimation;
  facialAnimation = nullptr;
}

void ApplyFacialTrackRow(CFacialAnimation& face, int32_t kind, int32_t mode, const float* values,
                         bool ending) {
  const float value = values ? values[0] : 0.0f;
  switch (kind) {
    case 0:  // eye
      if (ending) {
        if (mode == 2) {
          // SetMode brings back x alone; y returns to the middle only through this call.
          face.eye.SetLookTarget(0.0f, 0.0f);
          face.eye.SetMode(3, 0.0f, kFacialTrackInterval);
        }
      } else if (mode == 1) {
        face.eye.SetMode(3, 0.0f, kFacialTrackInterval);
      } else if (mode == 2) {
        face.eye.SetMode(4, 0.0f, kFacialTrackInterval);
        // This has to follow SetMode, which sets the x target itself and would overwrite the look.
        face.eye.SetLookTarget(values ? values[0] : 0.0f, values ? values[1] : 0.0f);
      } else if (mode == 3) {
        face.eye.SetSpeed(values ? values[2] : 0.0f);
      }
      break;
    case 1:  // eyelid
      if (ending) {
        if (mode == 2) {
          face.eyeLid.SetMode(0, kFacialTrackInterval);
          face.SetEyeLidTarget(0.0f);
        }
      } else if (mode == 1) {
        face.eyeLid.SetMode(0, kFacialTrackInterval);
        face.SetEyeLidTarget(0.0f);
      } else if (mode == 2) {
        face.eyeLid.SetMode(2, kFacialTrackInterval);
        face.SetEyeLidTarget(value);
      } else if (mode == 3) {
        face.eyeLid.rateDivisor = value;
      } else if (mode == 4) {
        // A lid already moving keeps its old rate; the new speed counts from the next
        // SetEyeLidTarget.
        face.eyeLid.speed = value;
      }
      break;
    case 2:  // eyebrow
      if (ending) {
        if (mode == 3) face.eyeBrow.SetExpression(0, kFacialTrackInterval);
      } else if (mode == 1) {
        face.eyeBrow.brow.SetTarget(value, face.eyeBrow.speed);
      } else if (mode == 2) {
        face.eyeBrow.speed = value;
      } else if (mode == 3) {
        // The range is tested before the cast because converting NaN or a huge float to an integer
        // is undefined. 4.9 becomes 4, -0.5 becomes 0, and 5.0 is ignored.
        if (std::isfinite(value) && value > -1.0f && value < 5.0f) {
          const int32_t expression = static_cast<int32_t>(value);
          if (expression >= 0 && expression <= 4)
            face.eyeBrow.SetExpression(expression, kFacialTrackInterval);
        }
      }
      break;
    case 3:  // mouth
      if (ending) {
        if (mode == 2) {
          face.mouth.SetMode(0);
          face.mouth.opening.SetTarget(0.0f, face.mouth.speed);
        }
      } else if (mode == 1) {
        face.mouth.SetMode(0);
        face.mouth.opening.SetTarget(0.0f, face.mouth.speed);
      } else if (mode == 2) {
        face.mouth.SetMode(2);
        face.mouth.opening.SetTarget(value, face.mouth.speed);
      } else if (mode == 3) {
        face.mouth.SetSpeed(value);
      }
      break;
    default:
      break;
  }
}

int32_t FindJointIndex(const AM_RenObj* model, const char* name) {
  if (!model || !model->model || !name) return -1;
  const AM_Socket* s = FindModelSocket(model->model, ComputeNameHash(name), nullptr);
  return s ? s->jointIndex : -1;
}

void ApplyFacialPose(CFacialAnimation& face, AM_RenObj& model, float dt, float lipValue) {
  face.mouth.Update(dt, lipValue);
  const float m = face.mouth.opening.current;
  // A model without the joint stores -1, not -2, so the search by name is not repeated on each
  // pose.
  if (face.jawJoint == -2) face.jawJoint = FindJointIndex(&model, "Jaw");
  if (face.eyesJoint == -2) face.eyesJoint = FindJointIndex(&model, "Eyes");
  // The turn grows with the opening: at the fallback of 4 degrees, an opening of 0.5 turns the jaw
  // by -2 degrees.
  TurnJoint(model, face.jawJoint, NiPoint3(0.0f, 0.0f, 1.0f),
            -PlayerButes(kPlayerButesJawAngle, 4.0f) * m * kDegrees);
  TurnJoint(model, face.eyesJoint, NiPoint3(1.0f, 0.0f, 0.0f),
            -PlayerButes(kPlayerButesEyesAngle, 7.0f) * m * kDegrees);
  face.eyeBrow.Timeout();
}

void CPed::ComputeHeadLook() {
  // The middle value is set first, so every early return leaves the head looking straight ahead.
  headLook[0] = headLook[1] = 0.5f;
  if (!animInstance.model) return;
  int32_t index = -1;
  AM_Socket* socket = FindModelSocket(animInstance.model, ConstNameHash("HeadDir"), &index);
  if (!socket) return;
  NiTransform t;
  if (AM_Manager::GetSocketTransform(&animInstance, index, &t, socket) != 0) return;
  const CVector dir(t.m_Rotate.m[0][1], t.m_Rotate.m[1][1], t.m_Rotate.m[2][1]);
  CVector forward;
  GetForward(forward);
  // Both headings are measured from +y, and their difference is wrapped so that facing either side
  // of the half turn does not read as nearly a full circle.
  const float yaw = WrapAngle(std::atan2(-dir.x, dir.y) - std::atan2(-forward.x, forward.y));
  // Rounding can push a unit vector's z just past 1, where acos would return NaN.
  const float z = dir.z < -1.0f ? -1.0f : (dir.z > 1.0f ? 1.0f : dir.z);
  const float pitch = WrapAngle(kPi * 0.5f - std::acos(z));
  const float yawMin = PlayerButes(kPlayerButesHeadYawMin, -102.5f) * kDegrees;
  const float yawMax = PlayerButes(kPlayerButesHeadYawMax, 102.5f) * kDegrees;
  const float pitchMin = PlayerButes(kPlayerButesHeadPitchMin, -40.0f) * kDegrees;
  const float pitchMax = PlayerButes(kPlayerButesHeadPitchMax, 40.0f) * kDegrees;
  // Equal limits would divide by zero, so the middle value stays. With limits of ±102.5 degrees, a
  // yaw of 51.25 gives 153.75 / 205 = 0.75.
  if (yawMax != yawMin) headLook[0] = Clamp01((yaw - yawMin) / (yawMax - yawMin));
  if (pitchMax != pitchMin) headLook[1] = Clamp01((pitch - pitchMin) / (pitchMax - pitchMin));
}

void PedPoseCallback(AM_RenObj* model, void* user) {
  auto* ped = static_cast<CPed*>(user);
  if (!ped || !model) return;
  if (CFacialAnimation* face = ped->GetFacialAnimation()) {
    const CFacialMouth& mouth = face->mouth;
    // The playback is asked only in lip-sync mode; in other modes Update ignores the 0.
    const float lip = mouth.mode == 1 ? svc::Story().LipValue(mouth.lipHandle) : 0.0f;
    ApplyFacialPose(*face, *model, kTimeStepSeconds * CFrameTimer::m_timeStep, lip);
  }
  ped->ComputeHeadLook();
  ped->lookAt.PoseChain(*ped, *model);
}

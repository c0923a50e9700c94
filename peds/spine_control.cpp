// The look-at control's target choice, wanted angles, approach and the
// share-out of the angles over the spine-to-head chain.
#include "peds/spine_control.h"

#include <cmath>

#include "acttree/core/track.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "services/camera_service.h"
#include "services/service_types.h"
#include "services/weapon_service.h"
#include "world/models/model_indices.h"

namespace {
// Degrees in a radian: multiply to get degrees, divide to get back to radians. The look angles are
// in degrees, headings in radians.
constexpr float kDegrees = 180.0f / kPi;
constexpr float kSnapDegrees = 0.01f;
constexpr float kPoseThresholdDegrees = 1.0f;
// Joints at or below this weight take no share, which also keeps ChainShares from dividing by
// zero.
constexpr float kUnusedWeight = 0.00001f;
// The active camera kinds in which a player ped flagged to look with the camera takes its pitch
// from the view.
constexpr int32_t kLookCameraKinds[2] = {13, 2};

// Zero along +y and growing counter-clockwise: (-1, 0) gives +90 degrees. The z part is ignored.
float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

// Testing x is enough, since SetPoint and the constructor write the unset value to all three
// parts.
bool IsUnset(const CVector& v) { return v.x == kUnsetFloat; }

// For these models Update looks at the entity's position and does not ask for a bone. A negative
// index matches none of them.
bool IsSpecialModel(int32_t mi) {
  return mi >= 0 && (mi == MI_Rat_Ped || mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 ||
                     mi == MI_Dog_Pitbull3);
}

CVector ToVector(const NiPoint3& p) { return CVector(p.x, p.y, p.z); }

// The look axis of a posed joint, in the ped's own frame.
CVector JointAxis(const NiTransform& t) { return ToVector(t.m_Rotate.GetColumn(1)); }

// A turn of `radians` counter-clockwise about the unit axis a, for column vectors.
NiMatrix3 Turn(float radians, const CVector& a) {
  // The axis-angle rotation matrix; an axis that is not of unit length would also scale the
  // joints. A quarter turn about +z takes (0, 1, 0) to (-1, 0, 0), the same sense in which
  // HeadingOf grows.
  const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
  NiMatrix3 m;
  m.m[0][0] = c + t * a.x * a.x;
  m.m[0][1] = t * a.x * a.y - s * a.z;
  m.m[0][2] = t * a.x * a.z + s * a.y;
  m.m[1][0] = t * a.x * a.y + s * a.z;
  m.m[1][1] = c + t * a.y * a.y;
  m.m[1][2] = t * a.y * a.z - s * a.x;
  m.m[2][0] = t * a.x * a.z - s * a.y;
  m.m[2][1] = t * a.y * a.z + s * a.x;
  m.m[2][2] = c + t * a.z * a.z;
  return m;
}

bool IsInSubtree(const AM_PoseHierarchy& p, int32_t joint, int32_t root) {
  // Bounded by the joint count, so a looped parent table cannot hang.
  for (uint32_t steps = 0; joint >= 0 && steps <= p.jointCount; ++steps) {
    // A joint belongs to its own subtree, so TurnSubtree turns the root as well.
    if (joint == root) return true;
    if (static_cast<uint32_t>(joint) >= p.jointCount) return false;
    joint = p.records[joint].parent;
  }
  return false;
}

// Turns a joint and everything below it about the joint: yaw about the
// ped's up axis, pitch about the joint's own side axis.
void TurnSubtree(AM_RenObj& model, int32_t root, float yawDegrees, float pitchDegrees) {
  // The caller makes sure that the model has a pose hierarchy and that root is inside it, as
  // PoseChain does.
  AM_PoseHierarchy& p = *model.poseHierarchy;
  const NiTransform& r = p.joints[root];
  CVector side = ToVector(r.m_Rotate.GetColumn(0));
  const float m = side.Magnitude();
  // The side axis is brought to unit length because Turn needs it; a zero column falls back to the
  // ped's x axis.
  side = m > 0.0f ? side * (1.0f / m) : CVector(1.0f, 0.0f, 0.0f);
  // With column vectors the right factor acts first: pitch about the side axis as it stands now,
  // then yaw about up.
  const NiMatrix3 turn =
      Turn(yawDegrees / kDegrees, CVector(0.0f, 0.0f, 1.0f)) * Turn(pitchDegrees / kDegrees, side);
  const NiPoint3 pivot = r.m_Translate;
  for (uint32_t j = 0; j < p.jointCount; ++j) {
    if (!IsInSubtree(p, static_cast<int32_t>(j), root)) continue;
    NiTransform& t = p.joints[j];
    t.m_Rotate = turn * t.m_Rotate;
    // The root's own offset from the pivot is zero, so it turns in place while the joints below
    // swing round it.
    t.m_Translate = pivot + turn * (t.m_Translate - pivot);
    SetJointTouched(&model, static_cast<int32_t>(j));
  }
}

// The joint's yaw and pitch against the joint above it, in degrees.
void RelativeAngles(const AM_PoseHierarchy& p, int32_t joint, float& yaw, float& pitch) {
  const CVector own = JointAxis(p.joints[joint]);
  const int32_t parent = p.records[joint].parent;
  // A joint without a valid parent is measured against the ped's forward, +y in its own frame.
  const CVector above = parent >= 0 && static_cast<uint32_t>(parent) < p.jointCount
                            ? JointAxis(p.joints[parent])
                            : CVector(0.0f, 1.0f, 0.0f);
  // Wrapped because headings jump at half a turn: 170 against -170 degrees is a yaw of -20, not
  // 340.
  yaw = WrapAngle(HeadingOf(own) - HeadingOf(above)) * kDegrees;
  pitch = (GetElevationAngle(own) - GetElevationAngle(above)) * kDegrees;
}

Butes* DefaultSet(ButesType type) { return GetDefaultButes(type); }
}  // namespace

SpineControl::SpineControl() : lookPoint(kUnsetFloat, kUnsetFloat, kUnsetFloat) {
  lookWeightButes = DefaultSet(ButesType::SpineControlWeightButes);
}

// Needed before the first Update, which would otherwise take the gap between an old heading and
// this one for a turn of the body.
void SpineControl::Bind(const CPed& ped) { lookLastHeading = ped.GetHeading(); }

SpineControl::Globals SpineControl::ReadGlobals(bool jointLimits) const {
  Globals g;
  // Per joint: lowest yaw, highest yaw, lowest pitch, highest pitch, in degrees, as PoseChain
  // reads them.
  static constexpr float kDefaultLimits[kChainLength][4] = {{-10, 10, -5, 5},
                                                            {-15, 15, -10, 10},
                                                            {-20, 20, -15, 15},
                                                            {-20, 20, -15, 15},
                                                            {-20, 20, -15, 15}};
  Butes* b = DefaultSet(ButesType::GlobalSpineControlButes);
  // Sixteen bytes a joint from offset 24: joint 2's highest yaw sits at 24 + 32 + 4 = 60. The five
  // joints end at 104, where the distances begin. Without jointLimits the limits are not filled
  // here, so such a caller must not use them.
  for (int32_t j = 0; jointLimits && j < kChainLength; ++j)
    for (int32_t k = 0; k < 4; ++k)
      g.limits[j][k] = b ? b->Image().Get<float>(24 + 16 * j + 4 * k) : kDefaultLimits[j][k];
  if (b) {
    g.nearDistance = b->Image().Get<float>(104);
    g.farDistance = b->Image().Get<float>(108);
    g.alwaysVisible = b->Image().Get<float>(112);
    g.neverVisible = b->Image().Get<float>(116);
    g.coneDegrees = b->Image().Get<float>(120);
  }
  return g;
}

SpineControl::Weights SpineControl::ReadWeights() const {
  Weights w;
  const Butes* b = static_cast<const Butes*>(lookWeightButes);
  // Without a set, the values Weights starts with are used.
  if (!b) return w;
  w.yawAcceleration = b->Image().Get<float>(24);
  w.pitchAcceleration = b->Image().Get<float>(28);
  for (int32_t j = 0; j < kChainLength; ++j) w.chain[j] = b->Image().Get<float>(32 + 4 * j);
  w.arms[0] = b->Image().Get<float>(52);
  w.arms[1] = b->Image().Get<float>(56);
  w.lookBone = b->Image().Get<int32_t>(60);
  // The data holds the maximum before the minimum, the reverse of the order in the joint limits.
  w.yawMax = b->Image().Get<float>(64);
  w.yawMin = b->Image().Get<float>(68);
  return w;
}

// Near 10 and far 30 give 0.75 at distance 15. Equal distances never reach the division, since one
// of the two tests has already returned.
float SpineControl::CameraFade(const Globals& g, float d) {
  if (d <= g.nearDistance) return 1.0f;
  if (d > g.farDistance) return 0.0f;
  return (g.farDistance - d) / (g.farDistance - g.nearDistance);
}

void SpineControl::ChainShares(const float (&weights)[kChainLength],
                               float (&shares)[kChainLength]) {
  // Walks from the end so each share is the joint's part of what it and the later joints still
  // have to turn. Weights 1, 1, 2, 0, 4 give shares 1/8, 1/7, 1/3, 0, 1; a 40 degree look then
  // splits into 5, 5, 10, 0 and 20, in proportion to the weights. The last used joint has share 1
  // and takes all that remains.
  float rest = 0.0f;
  for (int32_t j = kChainLength - 1; j >= 0; --j) {
    shares[j] = 0.0f;
    if (weights[j] <= kUnusedWeight) continue;
    rest += weights[j];
    shares[j] = weights[j] / rest;
  }
}

void SpineControl::SetWeightButes(uint32_t name) {
  static const HashID type = ComputeNameHash("SpineControlWeightButes");
  static const HashID group = ComputeNameHash("SpineControl");
  // Name 0 asks for the default set, and a name that is not found ends there too.
  Butes* set = name != 0 ? FindButes(HashIDPath{group, name}, type) : nullptr;
  lookWeightButes = set ? set : FindDefaultButes(type);
}

// An entity given here stays the target against ChooseTarget until a call with null lifts the
// flag, which also picks a new target at once.
void SpineControl::SetTarget(CPed& ped, CEntity* entity) {
  if (entity) {
    lookTarget.Set(entity);
    lookFlags |= kExplicitTarget;
    return;
  }
  lookFlags &= ~kExplicitTarget;
  ChooseTarget(ped);
}

void SpineControl::SetPoint(const CVector& point) {
  // The exact origin stands for no point, so it cannot itself be looked at.
  const bool none = point.x == 0.0f && point.y == 0.0f && point.z == 0.0f;
  lookPoint = none ? CVector(kUnsetFloat, kUnsetFloat, kUnsetFloat) : point;
}

void SpineControl::ChooseTarget(CPed& ped) {
  if (lookFlags & kExplicitTarget) return;
  CEntity* candidate = ped.GetTarget();
  if (!candidate) candidate = ped.GetGrapplePartner();
  // Only the one candidate is tested: a target out of view clears the look and does not fall back
  // to the grapple partner.
  if ((lookFlags & kTargetNeedsView) && candidate && !IsInView(ped, candidate)) {
    lookTarget.Set(nullptr);
    return;
  }
  lookTarget.Set(candidate);
}

bool SpineControl::IsInView(const CPed& ped, const CEntity* entity) const {
  if (!entity) return false;
  const Globals g = ReadGlobals();
  CVector u = entity->GetPosition() - ped.GetPosition();
  // Distance and cone are judged on the flat, so height makes no difference.
  u.z = 0.0f;
  const float d = u.Magnitude();
  if (d < g.alwaysVisible) return true;
  if (d >= g.neverVisible) return false;
  // The two-edge test below works only for cones under half a turn; a wider one would make the
  // region narrower again.
  if (g.coneDegrees >= 180.0f) return true;
  // Half the cone, in radians. With a cone of 120 degrees, an entity 50 degrees off the heading
  // passes both edges and one 70 degrees off fails one.
  const float h = 0.5f * g.coneDegrees / kDegrees;
  const float heading = ped.GetHeading();
  // Inside when on the inner side of both edges' normals.
  const CVector left = HeadingToForward(heading + h + kHalfPi);
  const CVector right = HeadingToForward(heading - h - kHalfPi);
  return DotProduct(u, left) <= 0.0f && DotProduct(u, right) <= 0.0f;
}

// Hands out pointers to this object's own fields, so it must stay in place for as long as they are
// used, and writes through them take effect directly.
void SpineControl::Describe(PedSpineControl& out) {
  out.enableCount = &lookEnableCount;
  out.weight = &lookWeight;
  out.bone = &lookBone;
  out.flags = &lookFlags;
  out.weightButes = &lookWeightButes;
}

bool SpineControl::WantedTowards(const CPed& ped, const CVector& reference, const CVector& point) {
  CVector from;
  // Looks from the set's look bone, or from the eyes when the ped cannot give it.
  if (!ped.BonePosition(ReadWeights().lookBone, from)) from = ped.EyePosition();
  const CVector v = point - from;
  // A point exactly at the eye has no direction; the wanted angles stay as they were, which in
  // Update is zero.
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return false;
  lookTargetYaw = WrapAngle(HeadingOf(v) - HeadingOf(reference)) * kDegrees;
  lookTargetPitch = (GetElevationAngle(v) - GetElevationAngle(reference)) * kDegrees;
  return true;
}

// Refreshes the target, works out the wanted angles, fades them by camera distance, carries the
// head against the body's turn and moves the look angles towards the result. PoseChain later puts
// these angles on the skeleton.
void SpineControl::Update(CPed& ped) {
  CEntity* target = lookTarget.Get();
  if (target && target->IsPed() && static_cast<CPed*>(target)->isDead) {
    lookTarget.Set(nullptr);
    target = nullptr;
  }
  // A target picked by ChooseTarget that needs to be in view is checked on a shorter slice, so the
  // look is let go sooner once it leaves the cone.
  if (ped.IsFrameSliceDue(8) || (target && (lookFlags & kTargetNeedsView) &&
                                 !(lookFlags & kExplicitTarget) && ped.IsFrameSliceDue(4))) {
    ChooseTarget(ped);
    target = lookTarget.Get();
  }
  int32_t cameraKind = -1;
  const bool cameraLook = ped.IsPlayerType() && (lookFlags & kLookWithCamera) &&
                          svc::Camera().ActiveCameraKind(&cameraKind) &&
                          (cameraKind == kLookCameraKinds[0] || cameraKind == kLookCameraKinds[1]);
  const bool alongMotion = (lookFlags & kLookAlongMotion) != 0;
  const bool pointSet = !IsUnset(lookPoint);

  // With nothing to look at these stay zero, so the head eases back to the pose.
  lookTargetYaw = lookTargetPitch = 0.0f;
  if (lookEnableCount > 0 && (target || cameraLook || alongMotion || pointSet)) {
    // The body's look axis: joint 9's, else the ped's forward.
    CVector r;
    ped.GetForward(r);
    if (ped.BoneCount() > kReferenceJoint)
      r = TransformDirection(ped.GetMatrix(),
                             JointAxis(ped.animInstance.poseHierarchy->joints[kReferenceJoint]));
    // A set point wins over the camera, the camera over a target, and a target over the motion.
    // The camera gives pitch only; the yaw stays zero.
    if (cameraLook && !pointSet) {
      CVector view;
      if (svc::Camera().CameraDirection(view))
        lookTargetPitch = (GetElevationAngle(view) - GetElevationAngle(r)) * kDegrees;
    } else if (pointSet) {
      WantedTowards(ped, r, lookPoint);
    } else if (alongMotion && !target) {
      const PedActionRequests& q = *ped.Requests();
      const float* d = ped.IsPlayer() ? q.IntentionDirection : q.FaceDirection;
      const CVector motion(d[0], d[1], 0.0f);
      CVector forward;
      ped.GetForward(forward);
      // A ped that asks for no movement keeps yaw 0, since a zero vector would read as heading 0
      // in the world.
      if (motion.x != 0.0f || motion.y != 0.0f)
        lookTargetYaw = WrapAngle(HeadingOf(motion) - HeadingOf(forward)) * kDegrees;
    } else if (target) {
      CVector at = target->GetPosition();
      if (lookBone != 0 && target->IsPed()) {
        auto* other = static_cast<CPed*>(target);
        // The position is read again on failure because the bone call was given the same variable
        // to write to.
        if (IsSpecialModel(other->modelIndex) || !other->BonePosition(lookBone, at))
          at = target->GetPosition();
      } else {
        svc::Weapons().TargetAimPointOf(&ped, target, true, &at);
      }
      WantedTowards(ped, r, at);
    }
  }

  const Weights w = ReadWeights();
  CVector camera;
  float fade = 1.0f;
  // The step needs only the fade distances; the joint limits are the pose's.
  if (svc::Camera().Position(camera))
    fade = CameraFade(ReadGlobals(false), (camera - ped.GetPosition()).Magnitude());
  // Past the far distance this is 0, which zeroes the wanted angles, the accelerations and, at the
  // end, the look angles themselves.
  const float weight = lookWeight * fade;
  lookTargetYaw *= weight;
  lookTargetPitch *= weight;
  const float yawAcceleration = w.yawAcceleration * weight;
  const float pitchAcceleration = w.pitchAcceleration * weight;

  // A body that turns carries the head round with it, towards where it is going.
  const float heading = ped.GetHeading();
  // Last heading minus the new one, so a body turning 10 degrees counter-clockwise gives -10.
  const float b = WrapAngle(lookLastHeading - heading) * kDegrees;
  const float gap = lookTargetYaw - lookYaw;
  if (b != 0.0f && (gap > 0.0f) == (b > 0.0f) && gap != 0.0f) {
    // With the look at 20, wanted at 10 and b at -10, the look drops to 10 and the head keeps
    // facing the same way in the world. The step is never larger than the present yaw, so a
    // centred head is not moved here.
    const float step = std::fmin(std::fabs(lookYaw), std::fabs(b));
    lookYaw += b > 0.0f ? step : -step;
  }
  lookLastHeading = heading;

  // Clamped after the fade and before the approach, so the yaw heads for an angle within the set's
  // range.
  lookTargetYaw = Clamp(lookTargetYaw, w.yawMin, w.yawMax);
  const float step = CFrameTimer::m_timeStep;
  ApproachWithAcceleration(lookYaw, lookYawSpeed, lookTargetYaw, yawAcceleration, kSnapDegrees,
                           step);
  ApproachWithAcceleration(lookPitch, lookPitchSpeed, lookTargetPitch, pitchAcceleration,
                           kSnapDegrees, step);
  // Applied to the angles as well as to the wanted ones, so a weight below 1 draws them in on
  // every update.
  lookYaw *= weight;
  lookPitch *= weight;
}

void SpineControl::PoseChain(CPed& ped, AM_RenObj& model) {
  if (ped.GetFlag(kEfOffScreen)) return;
  // Both must be within one degree for the pose to be left alone; one larger angle brings both in.
  if (std::fabs(lookYaw) <= kPoseThresholdDegrees && std::fabs(lookPitch) <= kPoseThresholdDegrees)
    return;
  AM_PoseHierarchy* p = model.poseHierarchy;
  // A skeleton without the whole chain is left as the animation posed it.
  if (!p || p->jointCount <= static_cast<uint32_t>(kChainJoints[kChainLength - 1])) return;
  const Globals g = ReadGlobals();
  const Weights w = ReadWeights();
  float shares[kChainLength];
  ChainShares(w.chain, shares);
  // What is still to be turned. lookYaw and lookPitch stay unchanged until the end, as the arms
  // need the difference.
  float yawLeft = lookYaw, pitchLeft = lookPitch;
  for (int32_t i = 0; i < kChainLength; ++i) {
    if (shares[i] > 0.0f) {
      const int32_t joint = kChainJoints[i];
      float yaw = 0.0f, pitch = 0.0f;
      // The joint's present pose against its parent; turns already made higher up have moved both
      // together.
      RelativeAngles(*p, joint, yaw, pitch);
      // Limits apply to pose and look together. A joint posed at 4 degrees with share 1/4 of 40
      // wants 14; a limit of 10 lets it turn 6, and the other 34 pass on to the later joints.
      const float wantedYaw = Clamp(yaw + shares[i] * yawLeft, g.limits[i][0], g.limits[i][1]);
      const float wantedPitch =
          Clamp(pitch + shares[i] * pitchLeft, g.limits[i][2], g.limits[i][3]);
      const float turnYaw = wantedYaw - yaw, turnPitch = wantedPitch - pitch;
      yawLeft -= turnYaw;
      pitchLeft -= turnPitch;
      TurnSubtree(model, joint, turnYaw, turnPitch);
    }
    // Comes after the third chain joint, so the later joints' turns are not counted against the
    // arms. It runs even when that joint has no share.
    if (i == 2 && (lookFlags & kCounterTurnArms)) {
      // The arms turn back by their shares of what the spine has turned.
      const float turnedYaw = lookYaw - yawLeft, turnedPitch = lookPitch - pitchLeft;
      for (int32_t a = 0; a < 2; ++a) {
        const int32_t shoulder = kArmGroups[a][0];
        // An arm weight of 1 undoes the whole turn, 0 lets the arm go along with the spine. A
        // shoulder the skeleton lacks is skipped.
        if (static_cast<uint32_t>(shoulder) < p->jointCount)
          TurnSubtree(model, shoulder, -w.arms[a] * turnedYaw, -w.arms[a] * turnedPitch);
      }
    }
  }
  // Keeps only what the chain really turned: 40 wanted with 6 left over becomes 34, so the next
  // Update starts from the angle the head has reached.
  lookYaw -= yawLeft;
  lookPitch -= pitchLeft;
}

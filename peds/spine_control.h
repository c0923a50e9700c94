// A ped's look-at control: turns the spine, neck and head (and, asked, the
// arms the other way) towards a target, a point, the way it moves or the
// camera's view, with limited angular acceleration, faded by the camera's
// distance and shared out over a chain of joints.
#pragma once
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;
struct AM_RenObj;
struct PedSpineControl;

class SpineControl {
 public:
  static constexpr int32_t kChainLength = 5;
  static constexpr int32_t kChainJoints[kChainLength] = {10, 11, 12, 13, 14};
  static constexpr int32_t kReferenceJoint = 9;
  // The arm groups: a shoulder chain of three joints and a hand.
  static constexpr int32_t kArmGroups[2][4] = {{19, 20, 21, 26}, {27, 28, 29, 34}};

  enum : uint32_t {
    kLookWithCamera = 1u << 0,
    kLookAlongMotion = 1u << 1,
    kCounterTurnArms = 1u << 2,
    kTargetNeedsView = 1u << 3,
    kExplicitTarget = 1u << 4,
  };

  // What the attribute sets give, in degrees and units; the defaults stand
  // in while the tree has no set.
  struct Globals {
    float limits[kChainLength][4] = {};  // yaw min, yaw max, pitch min, pitch max
    float nearDistance = 30.0f, farDistance = 40.0f;
    float alwaysVisible = 2.0f, neverVisible = 15.0f;
    float coneDegrees = 150.0f;
  };
  struct Weights {
    float yawAcceleration = 500.0f, pitchAcceleration = 200.0f;
    float chain[kChainLength] = {0.3f, 0.3f, 0.4f, 0.4f, 0.4f};
    float arms[2] = {0.5f, 0.5f};
    int32_t lookBone = 14;
    float yawMax = 120.0f, yawMin = -120.0f;
  };

  SpineControl();
  // The heading the body had last frame starts as the ped's own.
  void Bind(const CPed& ped);
  // Once a frame: the target, the wanted angles, the fade and the approach.
  void Update(CPed& ped);
  // Shares the angles out over the posed chain; from the ped's pose callback,
  // so that it turns the pose of this frame.
  void PoseChain(CPed& ped, AM_RenObj& model);
  // The named set under "SpineControl"; 0 or an unknown name: the default.
  void SetWeightButes(uint32_t name);
  void SetTarget(CPed& ped, CEntity* entity);
  // The zero vector lets the point go.
  void SetPoint(const CVector& point);
  void ChooseTarget(CPed& ped);
  bool IsInView(const CPed& ped, const CEntity* entity) const;
  void Describe(PedSpineControl& out);

  // Without `jointLimits` the limits stay zero.
  Globals ReadGlobals(bool jointLimits = true) const;
  Weights ReadWeights() const;
  // The effective weight of the camera fade at distance d.
  static float CameraFade(const Globals& g, float d);
  // Each chain joint's share of the angle still to turn; 0 for one skipped.
  static void ChainShares(const float (&weights)[kChainLength], float (&shares)[kChainLength]);

  SafeEntityRef lookTarget;
  CVector lookPoint;
  const void* lookWeightButes = nullptr;
  float lookYaw = 0.0f, lookTargetYaw = 0.0f, lookYawSpeed = 0.0f;
  float lookPitch = 0.0f, lookTargetPitch = 0.0f, lookPitchSpeed = 0.0f;
  float lookWeight = 1.0f;
  float lookLastHeading = 0.0f;
  int32_t lookBone = 0;
  uint8_t lookEnableCount = 0;
  uint32_t lookFlags = 0;

 private:
  bool WantedTowards(const CPed& ped, const CVector& reference, const CVector& point);
};

#pragma once
// A ped's procedural motion: five driver groups on fixed targets of its
// instance (the root twice, joint 1, the two hand effectors), and the joint
// constraint that moves a joint from an animation played on the small
// control model.
#include <cstddef>
#include <cstdint>

#include "anim/am_blend_driver.h"
#include "anim/am_fixed_pool.h"

struct AM_PedMotion;
struct AM_RenObj;

class MotionController : public AM_Pooled<MotionController, 24> {
 public:
  // Target numbers of AddDriver.
  static constexpr int kTargetRoot = -1;
  static constexpr int kTargetFollowRoot = 0;
  static constexpr int kTargetFirstHand = 30;
  static constexpr int kTargetSecondHand = 22;

  MotionController();
  ~MotionController();
  MotionController(const MotionController&) = delete;
  MotionController& operator=(const MotionController&) = delete;

  void SetOwner(AM_RenObj* instance, AM_PedMotion* ped);
  int AddDriver(IBlendDriver* driver, int target);
  // Groups B to E; the root group A keeps its driver.
  void RemoveDriver(IBlendDriver* driver);
  void RemoveAll();
  void Reset();
  // dt is unused: the groups take the frame's step themselves.
  void Process(float dt);

  JointBlendDriverGroup groupA;
  JointBlendDriverGroup groupB;
  JointBlendDriverGroup groupC;
  IKBlendDriverGroup groupD;
  IKBlendDriverGroup groupE;
  AM_RenObj* instance = nullptr;
  AM_PedMotion* ped = nullptr;

 private:
  BlendDriverGroup& GroupFor(int target);
};

bool GroupHoldsDriver(const BlendDriverGroup& group);

class JointConstraint : public BlendDriverBasic, public AM_Pooled<JointConstraint, 48> {
 public:
  static constexpr const char* kControlModel = "MODELS\\MOT_CTRL.MXD";

  JointConstraint();
  ~JointConstraint() override;

  static TypeId GetTypeId();
  bool IsA(TypeId type) const override {
    return type == GetTypeId() || BlendDriverBasic::IsA(type);
  }
  void Initialise() override;
  void Update(float dt) override;
  void GetMatrix(NiTransform& out) const override;
  NiQuaternion GetRotation() const override;
  CVector GetPosition() const override;
  void SetReferenceMatrix(const NiTransform& matrix) override { reference_ = matrix; }
  float GetWeight() const override;
  void SetReady(bool ready) override;
  void OnAdded() override;

  AM_RenObj* ControlInstance() const { return control_; }
  float HeightRatio() const { return heightRatio_; }
  const NiTransform& ReferenceMatrix() const { return reference_; }
  // The reference matrix as an attachment's driven transform; the
  // constraint takes any such attachment off when it goes.
  NiTransform* ReferenceTarget() { return &reference_; }
  bool scaleHeight = false;

 protected:
  void Destroy() override { delete this; }

 private:
  static void OnPose(AM_RenObj* instance, void* user);
  const NiTransform* Joint(int32_t j) const;

  AM_RenObj* control_ = nullptr;
  NiTransform reference_;
  NiTransform rootFrame_;
  float heightRatio_ = 1.0f;
};

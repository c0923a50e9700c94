#pragma once
// The ped's own drivers: the floor driver tilts its root onto sloped ground
// and its feet's contacts; the reach drivers move its hands to a partner's
// hands or pin one to the entity it carries.
#include <cstddef>

#include "anim/am_blend_driver.h"
#include "anim/am_fixed_pool.h"

struct AM_PedMotion;

// The share of the floor tilt taken this frame: 0.9 of the weight, less on
// steep ground (up below 0.8) unless the ped moves or faces up or down it.
float FloorBlendFactor(const CVector& normal, const CVector& forward, const CVector& moveSpeed,
                       float weight);

class FloorMotionDriver : public BlendDriverBasic, public AM_Pooled<FloorMotionDriver, 24> {
 public:
  explicit FloorMotionDriver(AM_PedMotion* ped);

  void Initialise() override;
  void Update(float dt) override;
  void GetMatrix(NiTransform& out) const override;
  NiQuaternion GetRotation() const override { return rotation_; }
  CVector GetPosition() const override;

 protected:
  void Destroy() override { delete this; }

 private:
  AM_PedMotion* ped_;
  NiQuaternion rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

class ReachDriver : public BlendDriverBasic, public AM_Pooled<ReachDriver, 48> {
 public:
  ReachDriver(AM_PedMotion* ped, int effector);

  void Initialise() override;
  void Update(float dt) override;
  void GetMatrix(NiTransform& out) const override;
  NiQuaternion GetRotation() const override { return rotation_; }
  CVector GetPosition() const override { return position_; }

 protected:
  void Destroy() override { delete this; }

 private:
  AM_PedMotion* ped_;
  int effector_;  // 0 or 1: which of the ped's effectors
  CVector position_;
  NiQuaternion rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

// The ped's pose step for its drivers: the floor driver on or off, the
// reach drivers chosen, then the controller processed.
void ProcessPedMotionDrivers(AM_PedMotion* ped);

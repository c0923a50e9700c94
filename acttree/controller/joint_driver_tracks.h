#pragma once
// Joint drivers: an animation played on a joint constraint's control model
// drives a joint of one ped relative to another body (a grapple partner, a
// vehicle, a used prop), plainly, held at the parametric value's time, or
// started in step with a dialog line.
#include <cstdint>

#include "acttree/controller/animation_tracks.h"
#include "acttree/core/kind_images.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CMatrix;
class CPed;
class JointConstraint;
class MotionController;

class JointDriverTrack : public AnimationTrack {
 public:
  JointDriverTrack() : JointDriverTrack(sizeof(JointDriverTrackImage)) {}
  ~JointDriverTrack() override;
  bool Start(ActionContext* context) override;
  bool End() override;
  // The constraint's control model.
  AM_RenObj* ResolveModel() override;

  JointConstraint* Constraint() const { return m_constraint; }

 protected:
  explicit JointDriverTrack(uint32_t size);
  // Start's work; false when nothing plays.
  bool StartDriver(ActionContext* context);

 private:
  CEntity* ChooseTarget(bool* found) const;
  CPed* ChooseConstrained() const;
  void MakeConstraint(CPed* constrained);
  void DropConstraint();
  void Connect(CPed* constrained, CEntity* target);

  JointConstraint* m_constraint = nullptr;
  SafeEntityRef m_target;
  // The entity whose animation-flag word was saved at Start.
  SafeEntityRef m_flagged;
};

class JointDriverParametricTrack : public JointDriverTrack {
 public:
  JointDriverParametricTrack();
  bool Update(float dt) override;
};

class DialogJointDriverTrack : public JointDriverTrack {
 public:
  DialogJointDriverTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

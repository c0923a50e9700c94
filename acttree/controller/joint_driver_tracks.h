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

// What the joint drivers ask of the peds, filled by the peds. Empty entries
// answer neutrally: no vehicle, no prop-anim, no flag word, no joint blend
// group, no world anchor.
struct JointDriverPedHooks {
  // The vehicle the ped rides, else its other vehicle link.
  CEntity* (*vehicle)(CPed* ped) = nullptr;
  // The prop-anim the ped uses.
  CEntity* (*propAnim)(CPed* ped) = nullptr;
  // The animation-flag word of an entity; null when it has none.
  int32_t* (*animFlag)(CEntity* entity) = nullptr;
  MotionController* (*motionController)(CPed* ped) = nullptr;
  void (*setJointDriversActive)(CPed* ped) = nullptr;
  // The ped's world anchor; false without one.
  bool (*worldAnchor)(CPed* ped, CMatrix& out) = nullptr;
  void (*setWorldAnchor)(CPed* ped, const CMatrix& anchor) = nullptr;
};
void SetJointDriverPedHooks(const JointDriverPedHooks& hooks);
const JointDriverPedHooks& GetJointDriverPedHooks();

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

#pragma once
// The answers the animated models give the rest of the game.
#include "services/animation_service.h"

class AnimationProvider : public AnimationService {
 public:
  // The world's entities ask:
  bool CreateAnimatedRwObject(CEntity* entity, int32_t flag) override;
  bool ReleaseAnimatedRwObject(CEntity* entity) override;
  void Animate(CEntity* entity, const EntityAnimStep& step) override;
  void UpdatePose(CEntity* entity, const EntityAnimStep& step) override;
  void DetachAnimatedModel(CEntity* entity, int32_t handle) override;
  bool AnimatedJointPosition(CEntity* entity, int32_t joint, CVector& out) override;
  void EnableRootMotion(CEntity* entity) override;
  bool SocketTransform(CEntity* entity, int32_t socket, CMatrix& out) override;
  void MarkSocketNeedsPose(CEntity* entity, int32_t socket) override;

  // The world's process asks:
  void ClearFrozenAnimFlags() override;
};

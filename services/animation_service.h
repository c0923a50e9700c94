#pragma once
// What the rest of the game asks of the animated models and motion (`anim/`).
// Its provider: anim/anim_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AnimationService {
 public:
  virtual ~AnimationService() = default;

  // The world's entities ask:
  // Makes the render object of an entity with an animated-model instance; true when it did.
  virtual bool CreateAnimatedRwObject(CEntity* /*entity*/, int32_t /*flag*/) { return false; }
  // Takes an animated clump back; true when it took it.
  virtual bool ReleaseAnimatedRwObject(CEntity* /*entity*/) { return false; }
  // The animated model's step as the entity decided it: the tracks advance, or the pose only.
  virtual void Animate(CEntity* /*entity*/, const EntityAnimStep& /*step*/) {}
  virtual void UpdatePose(CEntity* /*entity*/, const EntityAnimStep& /*step*/) {}
  // Lets go of a model attached by handle (bike attachments).
  virtual void DetachAnimatedModel(CEntity* /*entity*/, int32_t /*handle*/) {}
  // A cutscene object's joint position (its root's when the joint is out of range); false: none.
  virtual bool AnimatedJointPosition(CEntity* /*entity*/, int32_t /*joint*/, CVector& /*out*/) {
    return false;
  }
  // A cutscene object's root motion written into its move speed.
  virtual void EnableRootMotion(CEntity* /*entity*/) {}
  // The animated model's transform of a socket; false: none.
  virtual bool SocketTransform(CEntity* /*entity*/, int32_t /*socket*/, CMatrix& /*out*/) {
    return false;
  }
  // A socket asked for off screen: its pose is computed on the next pass.
  virtual void MarkSocketNeedsPose(CEntity* /*entity*/, int32_t /*socket*/) {}

  // The world's entities' effect keepers ask:
  // Attaches an effect's transform to the owner's socket: the attachment's handle, 0 on failure.
  virtual int32_t AttachEffectToSocket(CEntity* /*owner*/, int32_t /*socket*/, int32_t /*effect*/) {
    return 0;
  }
  virtual void DetachEffect(CEntity* /*owner*/, int32_t /*handle*/) {}
  // The owner's sockets: how many, and where one is; false: unknown.
  virtual int32_t SocketCount(CEntity* /*owner*/) { return 0; }
  virtual bool SocketPosition(CEntity* /*owner*/, int32_t /*socket*/, CVector& /*out*/) {
    return false;
  }
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc

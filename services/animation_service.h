#pragma once
// What the rest of the game asks of the animated models and motion (`anim/`).
// Its provider: anim/anim_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AnimationService {
 public:
  virtual ~AnimationService() = default;

  // The action trees' group-release track asks:
  // True while streaming has the group requested or is reading it.
  virtual bool AnimGroupStreaming(AM_Hierarchy* /*hierarchy*/, int32_t /*group*/) { return false; }
  // The action-tree conditions ask, of the ped's animation groups:
  // A group of the ped's hierarchy by name and whether it is resident; -1 without one.
  virtual int32_t FindAnimGroup(CPed*, const char* /*name*/, bool* /*resident*/) { return -1; }
  // Holds a resident group for the ped while one of its four slots is free.
  virtual void HoldAnimGroup(CPed*, int32_t /*group*/) {}
  // The group's stream item is loaded, requested or being read.
  virtual bool PedAnimGroupStreaming(CPed*, int32_t /*group*/) { return false; }
  // Requests the group, adds a reference and sets its release time.
  virtual void RequestAnimGroup(CPed*, int32_t /*group*/, int32_t /*releaseSeconds*/) {}

  // The ground and hit conditions ask: a joint of the ped's pose hierarchy in the world.
  virtual bool JointPosition(CPed*, int32_t /*joint*/, CVector* /*at*/) { return false; }

  // The weapon conditions ask: a socket's index in the ped's animated model (-1 when absent);
  // false while no one knows.
  virtual bool FindSocket(CPed*, HashID /*key*/, int32_t* /*index*/) { return false; }
  // The pose collision model and ped damage ask:
  // The bones of a ped's animated model (none while unanswered) and where one lies.
  virtual int32_t PedBoneCount(const CPed* /*ped*/) { return 0; }
  virtual void PedBonePosition(const CPed* /*ped*/, int32_t /*index*/, CVector& /*out*/) {}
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
  // The action trees' motion-cycle condition asks:
  // The locomotion phase of an animated model's motion track; false when none.
  virtual bool MotionCyclePhase(void* /*model*/, float* /*phase*/) { return false; }
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc

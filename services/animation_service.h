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
  // The effect tracks ask: where the first model hung on the owner's model that has a socket of
  // that name key holds it; false: none has.
  virtual bool AttachedModelSocket(CEntity* /*owner*/, HashID /*key*/, CVector& /*out*/) {
    return false;
  }

  // The world's process asks:
  // A frozen frame clears the animated models' per-frame flags.
  virtual void ClearFrozenAnimFlags() {}

  // Accessories ask:
  // Attaches the accessory's render object to the owner's socket (the accessory-side socket
  // found by its name key): the attachment's handle, 0 when not attached.
  virtual uint32_t AttachAccessory(CAccessory* /*accessory*/, AM_RenObj* /*owner*/,
                                   int32_t /*ownerSocket*/, HashID /*accessorySocketKey*/) {
    return 0;
  }
  virtual void RemoveAttachment(uint32_t /*handle*/) {}

  // Prop-anims ask of their animated model:
  virtual bool PropModelHasTrack(const CPropAnim* /*prop*/) { return false; }
  virtual void PlayPropDamageAnimation(CPropAnim* /*prop*/, int32_t /*stage*/) {}
  // A part carried on the prop's model: its attachment handle, 0 when unattached.
  virtual int32_t AttachPropPart(CPropAnim* /*prop*/, PropPart* /*part*/) { return 0; }
  virtual void DetachPropPart(CPropAnim* /*prop*/, PropPart* /*part*/) {}
  // A prop-anim hung on another: true when the child's model is carried at the parent's
  // socket by its own socket (-1: its origin).
  virtual bool HangPropAnimModel(CPropAnim* /*parent*/, int32_t /*parentSocket*/,
                                 CPropAnim* /*child*/, int32_t /*childSocket*/) {
    return false;
  }
  virtual void UnhangPropAnimModel(CPropAnim* /*parent*/, CPropAnim* /*child*/) {}
  // A door's hinge: joint 1 of its hierarchy (10 for "CarnCurt"); unanswered, the prop's
  // position stays.
  virtual bool DoorHinge(const CPropAnim* /*door*/, CVector& /*out*/) { return false; }

  // The model records ask of the animated-model descriptions:
  // 0 and the description in `out`, or an animated-model error code (-1: no one loads them).
  virtual int LoadModelDescription(const char* /*path*/, AM_Model** /*out*/) { return -1; }
  // Ties a description to a clump, or unties it with a null clump.
  virtual void BindModelToClump(AM_Model* /*description*/, RwClumpModel* /*clump*/,
                                bool /*bindSkin*/) {}
  // The index of a description's socket with that name key, or -1.
  virtual int32_t ModelSocketIndex(const AM_Model* /*description*/, HashID /*key*/) { return -1; }

  // The prop model records ask of the animated-model descriptions:
  // A description's socket with that name key as props read it; false: none.
  virtual bool DescriptionSocket(const AM_Model* /*description*/, HashID /*key*/,
                                 PropSocket* /*out*/) {
    return false;
  }
  // The indices in the description's animation package of the animations with these name keys
  // (one call for all of them); `out` is left alone while no one answers.
  virtual void FindModelAnimations(const AM_Model* /*description*/, const HashID* /*keys*/,
                                   int32_t /*count*/, uint8_t* /*out*/) {}

  // The streamed-model conversion asks:
  // The path in a model's animated-model description; null: none.
  virtual const char* ModelDescriptionPath(int32_t /*model*/) { return nullptr; }

  // Streaming and the model records ask of the animation packages (every package reads as
  // having no groups while no one answers):
  // How many groups a package holds (none for a null package).
  virtual int32_t PackageGroupCount(const AM_Hierarchy* /*package*/) { return 0; }
  // A group's name, reference count and loaded byte; false for an index outside the package.
  virtual bool PackageGroup(AM_Hierarchy* /*package*/, int32_t /*local*/, AnimGroupView* /*out*/) {
    return false;
  }
  virtual void AddPackageGroupRef(AM_Hierarchy* /*package*/, int32_t /*local*/) {}
  virtual void ReleasePackageGroup(AM_Hierarchy* /*package*/, int32_t /*local*/, bool /*flag*/) {}
  // The action trees' motion-cycle condition asks:
  // The locomotion phase of an animated model's motion track; false when none.
  virtual bool MotionCyclePhase(void* /*model*/, float* /*phase*/) { return false; }

  // The script host asks, cleaning up after a script:
  // Drops a script's hold on an animation group.
  virtual void ReleaseAnimGroup(int32_t /*group*/) {}
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc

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
  // Joint 1 of the door's posed hierarchy (10 for "CarnCurt"); false without that joint.
  bool DoorHinge(const CPropAnim* door, CVector& out) override;
  int32_t PedBoneCount(const CPed* ped) override;
  void PedBonePosition(const CPed* ped, int32_t index, CVector& out) override;
  void EnableRootMotion(CEntity* entity) override;
  bool SocketTransform(CEntity* entity, int32_t socket, CMatrix& out) override;
  void MarkSocketNeedsPose(CEntity* entity, int32_t socket) override;
  // Prop-anims ask:
  bool HangPropAnimModel(CPropAnim* parent, int32_t parentSocket, CPropAnim* child,
                         int32_t childSocket) override;
  void UnhangPropAnimModel(CPropAnim* parent, CPropAnim* child) override;
  // Its damage stages (anim_provider_props.cpp).
  bool PropModelHasTrack(const CPropAnim* prop) override;
  void PlayPropDamageAnimation(CPropAnim* prop, int32_t stage) override;

  // The world's process asks:
  void ClearFrozenAnimFlags() override;
  // The model records ask of the animated-model descriptions:
  int LoadModelDescription(const char* path, AM_Model** out) override;
  void BindModelToClump(AM_Model* description, RwClumpModel* clump, bool bindSkin) override;
  int32_t ModelSocketIndex(const AM_Model* description, HashID key) override;
  // The streamed-model conversion asks (anim_provider_models.cpp):
  const char* ModelDescriptionPath(int32_t model) override;
  // The prop model records ask of the animated-model descriptions:
  bool DescriptionSocket(const AM_Model* description, HashID key, PropSocket* out) override;
  void FindModelAnimations(const AM_Model* description, const HashID* keys, int32_t count,
                           uint8_t* out) override;
  // Streaming and the model records ask of the animation packages:
  int32_t PackageGroupCount(const AM_Hierarchy* package) override;
  bool PackageGroup(AM_Hierarchy* package, int32_t local, AnimGroupView* out) override;
  void AddPackageGroupRef(AM_Hierarchy* package, int32_t local) override;
  void ReleasePackageGroup(AM_Hierarchy* package, int32_t local, bool flag) override;

  // Sockets and what hangs on them: the entities' effect keepers, the weapon
  // conditions, the effect tracks and the accessories ask
  // (anim_provider_sockets.cpp).
  int32_t AttachEffectToSocket(CEntity* owner, int32_t socket, int32_t effect) override;
  void DetachEffect(CEntity* owner, int32_t handle) override;
  int32_t SocketCount(CEntity* owner) override;
  bool SocketPosition(CEntity* owner, int32_t socket, CVector& out) override;
  bool FindSocket(CPed* ped, HashID key, int32_t* index) override;
  bool AttachedModelSocket(CEntity* owner, HashID key, CVector& out) override;
  uint32_t AttachAccessory(CAccessory* accessory, AM_RenObj* owner, int32_t ownerSocket,
                           HashID accessorySocketKey) override;
  void RemoveAttachment(uint32_t handle) override;
  // The conditions ask, of a ped's pose and of its motion track:
  bool JointPosition(CPed* ped, int32_t joint, CVector* at) override;
  bool MotionCyclePhase(void* model, float* phase) override;

  // The ped's animation groups and the scripts' holds on them (anim_provider_groups.cpp).
  bool AnimGroupStreaming(AM_Hierarchy* hierarchy, int32_t group) override;
  int32_t FindAnimGroup(CPed* ped, const char* name, bool* resident) override;
  void HoldAnimGroup(CPed* ped, int32_t group) override;
  bool PedAnimGroupStreaming(CPed* ped, int32_t group) override;
  void RequestAnimGroup(CPed* ped, int32_t group, int32_t releaseSeconds) override;
  void ReleaseAnimGroup(int32_t group) override;
};

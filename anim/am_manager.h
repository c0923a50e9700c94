// The animated-model manager: the single owner of the system's fixed pools
// (models, hierarchies, instances, tracks, attachments, IK effectors), the
// key-format registry and the pose buffers, and the entry point of every
// operation on them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "anim/am_pose.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"

class RwClumpModel;

// Placeholders of the attachment and IK-effector records, whose pools the
// manager builds; their contents come with attachments and inverse
// kinematics.
struct AM_Attachment {
  uint32_t words[16] = {};
};
struct AM_IKEffector {
  const AM_IKChainRecord* chain = nullptr;
  uint32_t flags = 0;
};

// A model record flag: its render object was bound with its skin.
constexpr uint32_t kModelSkinBound = 0x10;

class AM_Manager {
 public:
  static constexpr int32_t kModelCapacity = 820;
  static constexpr int32_t kHierarchyCapacity = 200;
  static constexpr int32_t kInstanceCapacity = 200;
  static constexpr int32_t kAttachmentCapacity = 250;
  static constexpr int32_t kEffectorCapacity = 250;

  // Pose sampling (anim/am_pose.cpp). Targets are 16-bit or packed 9-bit
  // fractions of the duration; times are in the animation's seconds.
  static void SeekKeys(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target);
  static void SeekKeysPacked(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target);
  static void SampleAnimation(AM_PoseBuffer& pose, const AM_Animation* animation, float time,
                              const AM_Model* model);
  // One joint's translation and rotation (w, x, y, z), through the scratch
  // buffer.
  static void SampleJoint(const AM_Animation* animation, float time, int32_t joint,
                          const AM_Model* model, CVector* translation, float rotation[4]);
  static uint32_t CopyPose(AM_PoseBuffer& destination, const AM_PoseBuffer& source);
  static void BlendPoses(AM_PoseBuffer& destination, const AM_PoseBuffer& a, const AM_PoseBuffer& b,
                         float weight, const AM_JointWeightSet* weights);

  // Builds the pools once; 0.
  static int Initialise();
  static void Shutdown();
  static bool IsInitialised();
  // Kind 0 ".MXD", 2 ".HXD", 4 ".ANM", 5 ".DFF": the upper-cased name
  // without extension. 24 a foreign extension or kind, 25 too long.
  static int MakeFileName(const char* name, char* out, int kind);

  // Records from the pools; null when a pool is empty.
  static AM_Model* TakeModel();
  static void GiveBackModel(AM_Model* model);
  static AM_Hierarchy* TakeHierarchy();
  static void GiveBackHierarchy(AM_Hierarchy* hierarchy);
  static int32_t ModelsInUse();
  static int32_t HierarchiesInUse();
  static int32_t InstancesRegistered();
  static AM_PoseBuffer& PoseBuffer(int i);
  static AM_PoseBuffer* CurrentPoseBuffer();

  // Instances (anim/am_instance.cpp).
  static int CreateRenObj(AM_RenObj* instance, int32_t firstAnim, AM_Model* model, bool share,
                          bool play);
  static int ReleaseRenObj(AM_RenObj* instance, bool keepRenderObject);
  static void Animate(AM_RenObj* instance, float dt, bool pose, const CVector* offset = nullptr);
  static void AnimateTracks(AM_RenObj* instance, float dt, bool pose, const CVector* offset);
  static void PropagatePose(AM_RenObj* instance, float dt, bool pose, const CVector* offset);
  static bool UpdatePose(AM_RenObj* instance, float dt, const CVector* offset, bool compute,
                         bool force);
  static void ClearFrameFlags();
  static void ComputePose(AM_RenObj* instance, float dt, const CVector* offset);
  static void ComputeRootMotion(AM_RenObj* instance, float dt);
  static int GetSocketTransform(AM_RenObj* instance, int32_t index, NiTransform* out,
                                AM_Socket* socket);
  static int GetSocketPosition(AM_RenObj* instance, int32_t index, CVector* out, AM_Socket* socket);
  static int GetSocketAxis(AM_RenObj* instance, int32_t index, CVector* out, AM_Socket* socket);
  // Plays an animation on a channel from the start (the least of the
  // channel operations): 0, 22 bad arguments, 18 no hierarchy, 1 no track.
  static int PlayAnim(AM_RenObj* instance, int32_t channel, int32_t animIndex, uint32_t flags,
                      float speed, float fadeTime);
  static void StopTrack(AM_RenObj* instance, int32_t channel);

  // Start-up steps of model and hierarchy loading that are still stand-ins:
  // each records its call.
  static void CacheHierarchy(const char*);
  static int LoadModelList(const char*);
  static int LoadModelFile(const char*);
  static int RegisterAnimation(AM_Hierarchy*, int, const void*);
  static int CreateModel(AM_RenObj*, int, const void*, int, bool);
  static void Update();
  static void EndFrame();
  // A record from the pool, read from "<name>.HXD" when that file reads;
  // otherwise the record stays empty under that name. 22 missing argument,
  // 13 pool empty.
  static int LoadHierarchy(bool fromName, const char* name, AM_Hierarchy** outHierarchy,
                           const void* stream);
  // A model record read from the file `name` (".MXD" added) with its
  // hierarchy bound when one is in use under its key.
  static int LoadModel(const char* name, AM_Model** outModel);
  // A group's key data read from "<hierarchy dir>\<group>.AGR": 0, 2 bad
  // index, 29 unreadable, 31 the data does not fit the group, 6 no memory.
  static int LoadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group);

  // Reference counting of animation groups. A bad hierarchy or index is
  // logged and refused, as is a release of a group without references.
  static void AddAnimGroupRef(AM_Hierarchy* hierarchy, int localIndex);
  static void ReleaseAnimGroup(AM_Hierarchy* hierarchy, int localIndex, bool flag = false);

  // 0 and the model loaded under that name in `out`; 22 for a null path, 29
  // when there is none.
  static int LoadModelDescription(const char* path, AM_Model** out, const void* unused);
  // Ties the model to a clump, or unties it with null. 22 for an unknown
  // model.
  static int BindModelToClump(AM_Model* model, RwClumpModel* clump, bool bindSkin);
};

bool FindAnimationByName(const AM_Hierarchy* hierarchy, const char* name, int* outIndex);
void CompactAnimationMemory(bool aggressive);
void ResetAnimationState();
// A hash of every registered instance's pose and channel times.
uint64_t HashAnimationState(uint64_t seed);
uint64_t HashLiveInstances(uint64_t seed);
// Shutdown keeps a hash of the poses it releases; a reset forgets it.
void NoteShutdownPoses();
void ForgetShutdownPoses();
// Streaming, the model records and the entities reach the system through
// the world's hooks.
void InstallAnimationHooks();
// The entity and world tables (anim/am_instance.cpp).
void InstallInstanceHooks();

// Joint walks and the local-to-world pass over a pose hierarchy.
void ComputeParentIndices(AM_PoseHierarchy& pose);
void UpdateWorldTransforms(AM_PoseHierarchy& pose);
void ApplyPoseBuffer(AM_PoseHierarchy& pose);
// Visits `joint` (when asked) and then its descendants in array order; true
// when a visit stopped the walk.
bool WalkSubtree(const AM_PoseHierarchy& pose, int32_t joint,
                 bool (*visit)(int32_t joint, void* data), void* data, bool includeJoint);
void UpdatePoseIfStale(AM_RenObj* instance);
void ClearTransitions(AM_RenObj* instance, int32_t channel);
void PushTransition(AM_RenObj* instance, int32_t channel, AM_AnimTrack* track);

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

class CClumpModelInfo;
class CDataStream;
class CEntity;
class RwBaseObject;
class RwClumpModel;
class RwTransformFrame;

// Something hung on a holder's socket: a frame, another instance (its
// frame) or a transform the caller owns. Placement writes the driven
// transform: the frame's local transform when there is a frame, else
// `driven`.
struct AM_Attachment {
  NiTransform* driven = nullptr;
  RwTransformFrame* frame = nullptr;
  // The point of the attached thing that is put on the holder's socket.
  AM_Socket* offsetSocket = nullptr;
  AM_Socket* socket = nullptr;
  void* listNode = nullptr;
  AM_RenObj* attached = nullptr;
};

// Effector flags.
constexpr uint32_t kEffectorActive = 0x1;
constexpr uint32_t kEffectorUpdated = 0x2;
constexpr uint32_t kEffectorMayTurnParent = 0x4;

// A two-bone limb pulled onto a target (the solver comes with inverse
// kinematics; the records, their timers and targets are here).
struct AM_IKEffector {
  const AM_IKChainRecord* chain = nullptr;
  CVector targetPosition;
  AM_Quat targetRotation;
  AM_Socket* targetSocket = nullptr;
  AM_RenObj* targetInstance = nullptr;
  // Positive: fading in; negative: fading out.
  float fadeTimer = 0.0f;
  float fadeDuration = 0.0f;
  // The model's socket on the end joint: the orientation reference.
  AM_Socket* ownSocket = nullptr;
  void* listNode = nullptr;
  uint32_t flags = 0;
};

// Model record flags.
constexpr uint32_t kModelLoaded = 0x1;
constexpr uint32_t kModelKeep = 0x2;
constexpr uint32_t kModelRegistered = 0x4;
constexpr uint32_t kModelPermanent = 0x8;
// Its render object was bound with its skin.
constexpr uint32_t kModelSkinBound = 0x10;
// Its render object was made by the manager (the motion-controller scene)
// and goes with the model.
constexpr uint32_t kModelOwnsScene = 0x20;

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
  // True when every joint was interpolated at a time past the start, as
  // SampleJoint interpolates one.
  static bool SampleAnimation(AM_PoseBuffer& pose, const AM_Animation* animation, float time,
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
  // Copies the sphere into every skinned atomic of the render object.
  static void SetBoundingSphere(AM_RenObj* instance, const CVector& centre, float radius);

  // Attachments. AttachModel: 0; 22 bad arguments; 16 no free record.
  static int AttachModel(AM_RenObj* holder, int32_t socketIndex, RwTransformFrame* frame,
                         AM_Attachment** out, AM_Socket* offsetSocket, AM_RenObj* instance,
                         NiTransform* transform);
  // 0; 22; 11 no model; 29 no attachments or not in a list.
  static int DetachModel(AM_RenObj* holder, AM_Attachment* attachment);
  static int DetachInstance(AM_RenObj* holder, AM_RenObj* instance);
  // Takes off every attachment that drives this transform, wherever it
  // hangs; the number taken off.
  static int32_t DetachTransform(const NiTransform* transform);
  static int32_t FreeAttachmentCount();
  // Entities keep attachments by handle: the record's place in the pool
  // plus one (0: none).
  static int32_t AttachmentHandle(const AM_Attachment* attachment);
  // Detaches the record of that handle from whichever instance holds it.
  static int DetachByHandle(int32_t handle);
  // The record of a handle (null for 0 or one out of range), held or free.
  static AM_Attachment* AttachmentOfHandle(int32_t handle);

  // IK effectors (anim/am_ik.cpp). Create: 0; 22 no instance, output or
  // chain of that index; 11 no model; 18 no hierarchy; 16 no free record.
  static int CreateIKEffector(AM_RenObj* instance, int32_t chainIndex, AM_IKEffector** out);
  // 0; 22; 11; 18; 29 no effectors or the record is in no list.
  static int DestroyIKEffector(AM_RenObj* instance, AM_IKEffector* effector);
  static int32_t FreeEffectorCount();

  // Plays an animation on a channel from the start (the least of the
  // channel operations): 0, 22 bad arguments, 18 no hierarchy, 1 no track.
  static int PlayAnim(AM_RenObj* instance, int32_t channel, int32_t animIndex, uint32_t flags,
                      float speed, float fadeTime);
  static void StopTrack(AM_RenObj* instance, int32_t channel);

  // Channels and layers (anim/am_channels.cpp). A null track means the
  // first occupied channel's, or a new one in channel 0.
  static int PlayAnim(AM_RenObj* instance, int32_t animIndex, AM_AnimTrack* track, uint32_t flags,
                      float speed, float fadeTime);
  static int PlayAnimOnLayer(AM_RenObj* instance, int32_t animIndex, AM_AnimTrack* track,
                             uint32_t flags, float mix, int32_t layer, float speed, float fadeTime);
  static int SetChannelTrack(AM_RenObj* instance, AM_AnimTrack* track, int32_t channel);
  // 0; 1 no free channel; 2 weight outside 0..1 (-1 means 0); 11; 14 channel
  // -1 with every channel taken; 18; 22.
  static int StartChannel(AM_RenObj* instance, AM_JointWeightSet* weights, AM_AnimTrack** out,
                          float fadeTime, float weight, int32_t channel);
  // Fades the track out, or removes it at once for a fade under 0.001 or on
  // channel 0. 0; 22.
  static int StopTrack(AM_RenObj* instance, AM_AnimTrack* track, float fadeTime);
  // Layer -1: both. Pause always 0; resume 0, 4, 36.
  static int PauseAnim(AM_RenObj* instance, AM_AnimTrack* track, int32_t layer);
  static int ResumeAnim(AM_RenObj* instance, AM_AnimTrack* track, int32_t layer);
  static int SetAnimLayerFactor(AM_RenObj* instance, AM_AnimTrack* track, int32_t layer,
                                float speed);
  // 0; 2 clamped to 0 or the duration; 4; 30 no animation on the layer.
  static int SetAnimTime(AM_RenObj* instance, AM_AnimTrack* track, int32_t layer, float time);
  static int GetAnimTime(AM_RenObj* instance, AM_AnimTrack* track, int32_t layer, float* out);

  // Start-up and per-frame steps.
  // A hierarchy in use under the key (0: the normalised name's), else read
  // into a record from the stream or its file; marked registered, no group
  // loaded. 22 neither name nor key, 13 pool empty, 8 a key not in use and
  // no name to read, naming and reader codes (a failed read gives the
  // record back).
  static int LoadHierarchyFile(HashID key, const char* name, AM_Hierarchy** out,
                               CDataStream* stream);
  // The start-up form: LoadHierarchyFile by name.
  static int LoadHierarchy(bool fromName, const char* name, AM_Hierarchy** outHierarchy,
                           CDataStream* stream);
  // Found or read as above (the given hierarchy when `inOut` holds one),
  // then group 0 made resident the first time: marked loaded, and kept with
  // `keep`. The reference count is left alone. 22, 13, 8, naming, reader
  // and group-loading codes; a failed group gives the hierarchy up.
  static int LoadHierarchy(const char* name, HashID key, bool keep, AM_Hierarchy** inOut);
  // The named hierarchy loaded with group 0 and kept; one already loaded
  // is left as it is. Naming codes, then LoadHierarchy's.
  static int LoadHierarchyFile(const char* name);
  static int CacheHierarchy(const char* name);
  // A model in use under the name, else read from the stream (name taken
  // as it is) or its ".MXD" file, with its hierarchy found or loaded.
  // 22, 12 pool empty, 29 no file, naming and reader codes.
  static int LoadModel(const char* name, AM_Model** outModel, CDataStream* stream = nullptr);
  // Every model of a model list: a count, then per model a 64-byte name and
  // its model data. A bad entry does not stop the list. 22; 29 no file.
  static int LoadModelList(const char* path);
  // The list's entries from a stream; false when a refused model closed the
  // stream.
  static bool ReadModelList(CDataStream* stream, const char* label);
  // One model from its own file. 22; 29 no file; naming codes.
  static int LoadModelFile(const char* path);
  // Lookups by name (normalised, kind 0 or 2) or by key: 0 found and
  // loaded, 30 found but not loaded, 8 absent, 22 neither name nor key,
  // naming codes.
  static int FindModel(const char* name, AM_Model** out, HashID key);
  static bool FindModelByKey(HashID key, const char* name, AM_Model** out);
  static int FindHierarchy(const char* name, AM_Hierarchy** out, HashID key);
  static bool FindHierarchyByKey(HashID key, const char* name, AM_Hierarchy** out);
  // Gives a model in use (the given one, else the one of that key, or of
  // the name's key) its render object and its hierarchy with group 0. A
  // model not in use is not read here: 29 (8 with no name either). The
  // motion-controller model gets the "Scene Root"/"mot_ctrl" scene, which
  // it owns. 22 nothing named, 12 pool empty, naming and hierarchy codes.
  static int LoadModelWithHierarchy(const char* name, HashID key, bool keep, AM_Model** inOut);
  // LoadModel without binding a hierarchy: the hierarchy's name goes to
  // `hierarchyName` (64 bytes) for the cutscene loader to bind; a model
  // found in use hands back its bound hierarchy's path, or "".
  static int LoadCutsceneModel(const char* name, AM_Model** out, CDataStream* stream,
                               char* hierarchyName);
  // Sets (loaded and permanent from then on) or, with null, clears the
  // model's render object, with its hierarchy loaded and kept. Flattening
  // folds a one-atomic clump's frame tree into a root and one child. 22;
  // 17 nothing to clear; 7 already set; hierarchy codes.
  static int SetModelClump(AM_Model* model, RwClumpModel* clump, bool flatten);
  // Drops one reference; at none the render object is let go (destroyed
  // when the model made it) and the hierarchy released, and an
  // unregistered record goes back. 22.
  static int UnloadModel(AM_Model* model);
  // Drops one reference (unless registered); at none and not kept the group
  // data goes, and an unregistered record with it.
  static void ReleaseHierarchy(AM_Hierarchy* hierarchy);
  // Rebinds the model and every instance of it. 22; 7 the same hierarchy.
  static int SetModelHierarchy(AM_Model* model, AM_Hierarchy* hierarchy);
  // The index of each animation key in the hierarchy (-1 where absent); the
  // hierarchy is found by pointer, key or name, and read for the call when
  // it is not in use. 22, 13, naming and reader codes.
  static int FindAnimationsByKey(const char* hierarchyName, const HashID* keys, int32_t* out,
                                 int32_t count, AM_Hierarchy* hierarchy, HashID hierarchyKey);
  // Makes a group resident and keeps it: 22, 2 bad index, loading codes.
  static int RegisterAnimation(AM_Hierarchy* hierarchy, int group, CDataStream* stream);
  static int SetAnimGroupKeep(AM_Hierarchy* hierarchy, uint32_t group, bool keep);
  // An entity's instance: registered against the model, the root animation
  // playing. 22 without instance or model, else CreateRenObj's codes.
  static int CreateModel(AM_RenObj* instance, int root, AM_Model* model, int animIndex,
                         bool cutscene);
  static int ReleaseModel(AM_RenObj* instance, bool cutscene);
  // Counts the groups' release timers down by the frame's milliseconds.
  static void Update();
  static void EndFrame();
  // A group's key data read from "<hierarchy dir>\<group>.AGR": 0, 2 bad
  // index, 29 unreadable, 31 the data does not fit the group, 6 no memory.
  static int LoadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group);
  // The same from a stream (streaming's buffer) or, when null, the file.
  // Groups up to 50000 bytes are one block with a size sentinel after it;
  // larger ones one buffer per animation (1: an animation failed to read,
  // the group is resident all the same). 0, 1, 2, 6, 22, 29, 31.
  static constexpr uint32_t kOneBlockGroupSize = 50000;
  static int LoadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group, CDataStream* stream);
  // Bytes of a one-block group's block: its data size, room to start each
  // of its animations on a 4-byte boundary, and the size sentinel last.
  static uint32_t AnimGroupBlockSize(const AM_Hierarchy* hierarchy, uint32_t group);
  static int UnloadAnimGroup(AM_Hierarchy* hierarchy, uint32_t group);
  // Lets the mover shift group data and re-points the animations; the mover
  // answers the block's new address, or the old one when it stays. Without
  // a mover nothing moves.
  static void SetBlockMover(uint8_t* (*move)(uint8_t* block, uint32_t size));
  static void RelocateAnimData();

  // Reference counting of animation groups. A bad hierarchy or index is
  // logged and refused, as is a release of a group without references.
  static void AddAnimGroupRef(AM_Hierarchy* hierarchy, int localIndex);
  static void ReleaseAnimGroup(AM_Hierarchy* hierarchy, int localIndex, bool flag = false);

  // 0 and the model loaded under that name in `out`; 22 for a null path, 29
  // when there is none.
  static int LoadModelDescription(const char* path, AM_Model** out, const void* unused);
  // The model information's binding: ties the model to a clump it streamed
  // in (the model is loaded from then on), or unties it with null. 22 for
  // an unknown model.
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
// The animation an entity's instance starts on: a ped's base animation by
// name, the first directory entry of the model's animation group for
// objects and others (0 without one), -1 (the first present) otherwise.
// False when the entity makes no instance (a proxy prop, which is reset).
bool ChooseEntityRoot(CEntity* entity, const CClumpModelInfo* info, const AM_Model* model,
                      int32_t* root);

// Gives the instance a skeleton of the hierarchy's joints on its frame (its
// old one, resized, when it has one), or takes it away for null.
void BindPoseHierarchy(AM_RenObj* instance, const AM_Hierarchy* hierarchy);
// The instance's pose buffer goes back for the next instance bound.
void ReleasePoseHierarchy(AM_RenObj* instance);
// Frees the pose buffers kept for reuse.
void DropSparePoses();

// Joint walks and the local-to-world pass over a pose hierarchy.
void ComputeParentIndices(AM_PoseHierarchy& pose);
void UpdateWorldTransforms(AM_PoseHierarchy& pose);
void ApplyPoseBuffer(AM_PoseHierarchy& pose);
// Visits `joint` (when asked) and then its descendants in array order; true
// when a visit stopped the walk.
bool WalkSubtree(const AM_PoseHierarchy& pose, int32_t joint,
                 bool (*visit)(int32_t joint, void* data), void* data, bool includeJoint);
void UpdatePoseIfStale(AM_RenObj* instance);

// A walk's visitor: Visit returns true to stop the walk.
class AM_RenObjHierarchyVisiter {
 public:
  virtual ~AM_RenObjHierarchyVisiter() = default;
  virtual bool Visit(int32_t joint) = 0;
};
// Moves each visited joint by the offset.
class AdjustJointVisitor : public AM_RenObjHierarchyVisiter {
 public:
  AdjustJointVisitor(AM_RenObj* instance, const CVector* offset, NiTransform* joints)
      : instance_(instance), offset_(offset), joints_(joints) {}
  bool Visit(int32_t joint) override;

 private:
  AM_RenObj* instance_;
  const CVector* offset_;
  NiTransform* joints_;
};
// Gives the first other child of `parent` the parent's transform.
class IKAdjustMidBones : public AM_RenObjHierarchyVisiter {
 public:
  IKAdjustMidBones(AM_RenObj* instance, int32_t parent, int32_t excluded)
      : instance_(instance), parent_(parent), excluded_(excluded) {}
  bool Visit(int32_t joint) override;

 private:
  AM_RenObj* instance_;
  int32_t parent_;
  int32_t excluded_;
};
bool WalkSubtree(AM_RenObj* instance, int32_t joint, AM_RenObjHierarchyVisiter& visitor,
                 bool includeJoint);

// Joint edits (anim/am_joints.cpp). Each sets the mask bits of the joints it
// moves; with `propagate` the attachments on moved joints and the bounding
// sphere follow at once (a negative dt: this frame's step).
void SetJointTouched(AM_RenObj* instance, int32_t joint);
void SetJointTransform(AM_RenObj* instance, int32_t joint, const NiTransform& transform,
                       bool withDescendants, bool propagate, float dt, int mode);
void TranslateAllJoints(AM_RenObj* instance, float dx, float dy, float dz, bool propagate,
                        float dt);
// Moves the whole posed skeleton rigidly so that `joint` takes `transform`.
void SetJointWorldTransform(AM_RenObj* instance, int32_t joint, const NiTransform& transform,
                            bool propagate, float dt);
void FlushJointChanges(AM_RenObj* instance, float dt);
// Mode 0 places without a new pose (sockets on the frame).
void UpdateAttachments(AM_RenObj* instance, float dt, int mode);
void UpdateAttachment(AM_RenObj* instance, AM_Attachment* attachment, float dt, int mode);
void UpdateAttachmentOf(AM_RenObj* instance, AM_RenObj* attached, float dt);
void UpdateBoundingSphere(AM_RenObj* instance);
void UpdateEffectorTimers(AM_RenObj* instance, float dt);
// The pose hierarchy on a child frame of the object's frame, searched depth
// first; null when none or the object has no frame.
AM_PoseHierarchy* FindHierarchyBelow(const RwBaseObject* object);
// The world transform of a frame: the product of its and its ancestors'
// local transforms.
NiTransform FrameWorldTransform(const RwTransformFrame* frame);
// What puts an instance's joint transforms in the world: a skeleton hung on
// the instance's own root frame (a ped's, a prop's) is posed in that frame's
// space, so its frame's world transform; identity for one already posed in
// the world (parented, driven by a holder, or hung below another frame).
NiTransform PoseWorldBase(const AM_RenObj* instance);
// A socket's offset as a transform of scale 1.
NiTransform SocketOffsetTransform(const AM_Socket* socket);

// Small geometry of the limb solver.
float AngleFromSides(float a, float b, float c);
CVector ClampedDirection(const CVector& from, const CVector& to, float maxFactor, float minFactor,
                         float scale);
CVector RotateAboutAxis(const CVector& point, const CVector& axis, float angle);
void RotateFromTo(NiTransform& transform, const CVector& from, const CVector& to, int mode);
bool VectorsWithin(const CVector& a, const CVector& b, float tolerance);
bool EffectorHasOrientation(const AM_IKEffector& effector);
AM_Quat NormaliseQuaternion(const AM_Quat& q);
bool QuaternionDiffers(const AM_Quat& a, const AM_Quat& b);
void UpdateEffectorTarget(AM_IKEffector& effector, AM_RenObj* instance, float dt);
void ClearTransitions(AM_RenObj* instance, int32_t channel);
void PushTransition(AM_RenObj* instance, int32_t channel, AM_AnimTrack* track);

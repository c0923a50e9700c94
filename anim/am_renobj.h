#pragma once
// The animated instance an animated entity embeds, its pose hierarchy, and
// the channel tracks that play animations on it.
#include <cstdint>

#include "acttree/core/type_id.h"
#include "anim/am_pose.h"
#include "anim/zq_list.h"
#include "engine/core/ni_transform.h"

class RwClumpModel;
class RwTransformFrame;
struct AM_Animation;
struct AM_AnimEvent;
struct AM_Hierarchy;
struct AM_JointWeightSet;
struct AM_Model;
struct AM_RenObj;
struct AM_Attachment;
struct AM_IKEffector;

// Layer flags.
constexpr uint32_t kLayerPlaying = 0x1;
constexpr uint32_t kLayerLooping = 0x2;
constexpr uint32_t kLayerSampled = 0x4;
constexpr uint32_t kLayerFlag8 = 0x8;

// What a layer's last sampling gave the joint its root delta follows, for
// the next frame's delta to start from instead of sampling that time again.
struct AM_RootSample {
  const AM_Animation* animation = nullptr;  // none: nothing kept
  const AM_Model* model = nullptr;
  const void* keyData = nullptr;  // the keys it was sampled from
  float time = 0.0f;
  float translation[3] = {0.0f, 0.0f, 0.0f};
};

struct AM_AnimLayer {
  AM_Animation* animation = nullptr;
  float time = 0.0f;
  float previousTime = 0.0f;
  float speed = 1.0f;
  uint32_t flags = 0;
  AM_RootSample rootSample;
};

// The singly linked node base tracks share.
struct NodeSL {
  NodeSL* next = nullptr;
};

class AM_AnimTrack : public NodeSL {
 public:
  AM_AnimTrack() = default;
  virtual ~AM_AnimTrack() = default;
  AM_AnimTrack(const AM_AnimTrack&) = delete;
  AM_AnimTrack& operator=(const AM_AnimTrack&) = delete;

  virtual bool IsA(TypeId type) const { return type == GetTypeId(); }
  virtual void Release();
  virtual AM_AnimTrack* Clone() const;
  virtual bool Update(float dt);
  virtual bool SamplePose(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                          float rootRotation[4]);
  virtual bool GetRootMotion(AM_RenObj* instance, CVector* delta);
  virtual bool IsMotionTrack() const { return false; }

  static TypeId GetTypeId();
  void Reset();
  void CopyFrom(const AM_AnimTrack& other);
  float GetLayerDuration(int32_t layer) const;
  void SetLayerAnimation(AM_Hierarchy* hierarchy, int32_t animIndex, uint32_t flags, float mix,
                         int32_t layer, float speed, float fadeTime);
  bool SampleLayers(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                    float rootRotation[4]);
  bool SampleLayer(AM_RenObj* instance, AM_PoseBuffer& pose, CVector* rootMotion,
                   float rootRotation[4], int32_t layer);
  // Advances one layer; events fire into the manager's queue.
  void AdvanceLayer(AM_AnimLayer& layer, float dt, bool fireEvents);
  // Off: every root delta samples its previous time again (tests compare).
  static bool ms_reuseRootSample;

  AM_JointWeightSet* weightSet = nullptr;
  float weight = 1.0f;
  float fadeRemaining = 0.0f;
  float fadeDuration = 0.0f;
  AM_AnimLayer layers[2];
  float mix = 0.0f;
  int32_t channel = 0;
};

// The fixed pool of 300 tracks.
class AM_AnimTrackPool {
 public:
  static constexpr int32_t kCapacity = 300;
  static void Initialise();
  static void Shutdown();
  static AM_AnimTrack* Alloc();
  static void Free(AM_AnimTrack* track);
  static int32_t FreeCount();
  // The scratch pose buffers of two-layer sampling.
  static AM_PoseBuffer& Scratch(int i);
};

// The pending events of the instance being advanced.
constexpr int32_t kMaxPendingEvents = 20;
struct AM_PendingEvents {
  int32_t count = 0;
  const AM_AnimEvent* events[kMaxPendingEvents] = {};
  const AM_Animation* animations[kMaxPendingEvents] = {};
};
AM_PendingEvents& PendingAnimEvents();

// Joint record flags: how the next joint in the array relates to this one.
constexpr uint8_t kJointChild = 0;
constexpr uint8_t kJointPop = 1;
constexpr uint8_t kJointPush = 2;
constexpr uint8_t kJointSibling = 3;

struct AM_JointRecord {
  int32_t parent = -1;
  RwTransformFrame* frame = nullptr;
  uint8_t flags = 0;
};

// Pose hierarchy flags.
constexpr uint32_t kPoseParented = 0x1;
constexpr uint32_t kPoseLocalToFrames = 0x1000;
constexpr uint32_t kPoseWorldToFrames = 0x2000;
constexpr uint32_t kPoseRelative = 0x4000;

struct AM_PoseHierarchy {
  uint32_t flags = 0;
  uint32_t jointCount = 0;
  NiTransform joints[kMaxPoseJoints];
  AM_JointRecord records[kMaxPoseJoints];
  RwTransformFrame* frame = nullptr;
  AM_PoseHierarchy* parent = nullptr;
  int32_t parentJoint = -1;
  AM_PoseBuffer pose;
};

// Instance flags.
constexpr uint32_t kRenObjPosing = 0x1;
constexpr uint32_t kRenObjDriven = 0x2;
constexpr uint32_t kRenObjRootLocked = 0x4;
constexpr uint32_t kRenObjSphereFollows = 0x10;
constexpr uint32_t kRenObjSphereEnlarge = 0x20;
constexpr uint32_t kRenObjPlacing = 0x40;
constexpr uint32_t kRenObjPoseStale = 0x80;
constexpr uint32_t kRenObjPosed = 0x100;
constexpr uint32_t kRenObjPoseHeld = 0x200;
constexpr uint32_t kRenObjAdvanced = 0x400;
constexpr uint32_t kRenObjRegistered = 0x800;
constexpr uint32_t kRenObjBlending = 0x1000;
constexpr uint32_t kRenObjRootMotionDone = 0x2000;

constexpr int32_t kRenObjChannels = 7;

struct AM_TransitionQueue {
  AM_AnimTrack* first = nullptr;
  AM_AnimTrack* last = nullptr;
  int32_t count = 0;
};

// How an instance that dies still registered leaves the manager. Held here,
// inline, because entities below the animation layer embed instances and
// must not link the manager; the manager sets it when it starts.
inline void (*g_releaseRegisteredRenObj)(AM_RenObj* instance) = nullptr;

struct AM_RenObj {
  void (*eventCallback)(const AM_AnimEvent* event, const AM_Animation* animation,
                        void* user) = nullptr;
  void (*poseCallback)(AM_RenObj* instance, void* user) = nullptr;
  void* userData = nullptr;
  RwTransformFrame* frame = nullptr;
  RwClumpModel* renderObject = nullptr;
  AM_PoseHierarchy* poseHierarchy = nullptr;
  AM_AnimTrack* channels[kRenObjChannels] = {};
  AM_TransitionQueue transitions[kRenObjChannels];
  int32_t occupiedChannels = 0;
  uint32_t jointChangeMask[2] = {0, 0};
  AM_Model* model = nullptr;
  uint32_t flags = 0;
  AM_RenObj* holder = nullptr;
  void* listNode = nullptr;
  float* rootMotionOut = nullptr;
  float* rootRotationOut = nullptr;
  ZQ::List<AM_Attachment*> attachments;
  ZQ::List<AM_IKEffector*> effectors;

  AM_RenObj() = default;
  AM_RenObj(const AM_RenObj&) = delete;
  AM_RenObj& operator=(const AM_RenObj&) = delete;
  ~AM_RenObj() {
    if (model && g_releaseRegisteredRenObj) g_releaseRegisteredRenObj(this);
  }

  AM_AnimTrack* AllocAnimTrack(int32_t channel);
  AM_AnimTrack* GetChannel(int32_t i) const {
    return i >= 0 && i < kRenObjChannels ? channels[i] : nullptr;
  }
  AM_AnimTrack* GetAnimTrack(int32_t i) const;
  // Pulls the effector's limb onto its target in the current pose
  // (anim/am_ik.cpp).
  void SolveIK(AM_IKEffector* effector, float dt);
};

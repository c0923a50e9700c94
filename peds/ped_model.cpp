// A ped's model: streamed in when needed, its animated body, the limbs
// other code drives and the skeleton's joints in the world.
#include <cstring>
#include <string_view>

#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "peds/ped.h"
#include "peds/ped_control.h"
#include "peds/ped_facial.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "render/objects/rw_objects.h"
#include "services/shell_service.h"
#include "world/models/clump_model_info.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint8_t kModelRequestFlags = 20;
// The step the weapon set-up node is given at once, so the pose it sets
// holds before the first frame.
constexpr float kSetUpStep = 0.0001f;
constexpr uint32_t kArmFrameFlag = 4;
// Asked at every model set: the path is hashed once.
const ActionNodePath kWeaponSetUpBank("/Global/Weapons/NeedInit");
constexpr std::string_view kLimbNames[CPed::kLimbCount] = {"RightLeg", "LeftLeg", "Right",
                                                           "LeftArm"};

bool HasInstanceSource(int32_t index) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(index);
  auto* clump = dynamic_cast<CClumpModelInfo*>(info);
  return clump ? clump->clump != nullptr : info != nullptr;
}

void LoadNow(int32_t index, const char* label) {
  svc::Shell().ShowLoadingScreen(label, "CStreaming::LoadAllRequestedModels()");
  CStreaming::RequestModel(index, kModelRequestFlags);
  CStreaming::LoadAllRequestedModels(false);
}

// Depth first, each frame's first child (its newest) first.
// A limb once found is kept, so the walk ends when none is missing.
void FindLimbs(RwTransformFrame* frame, RwTransformFrame* (&limbs)[CPed::kLimbCount],
               int32_t& missing) {
  for (auto it = frame->children.rbegin(); it != frame->children.rend(); ++it) {
    RwTransformFrame* child = *it;
    const std::string_view name = child->name;
    for (int32_t i = 0; i < CPed::kLimbCount; ++i)
      if (!limbs[i] && name == kLimbNames[i]) {
        limbs[i] = child;
        --missing;
      }
    if (missing == 0) return;
    FindLimbs(child, limbs, missing);
    if (missing == 0) return;
  }
}
}  // namespace

void CPed::SetModelIndex(int32_t index, bool create) {
  isDead = 0;
  if (index >= 0 && CModelInfo::GetModelInfo(index)) {
    if (!CStreaming::HasModelLoaded(index)) LoadNow(index, "CPed::SetModelIndex - 1");
    // A model that still fails is used as it is.
    if (!HasInstanceSource(index)) LoadNow(index, "CPed::SetModelIndex - 2");
  }
  CEntity::SetModelIndex(index, create);
  ownVelocity = CVector();
  rootMotionDelta = CVector();
  rootMotionPending = 0;
  hasWallNormal1 = hasWallNormal2 = 0;
  lastGroundNormal = CVector(0.0f, 0.0f, 1.0f);
  motion.groundNormal = lastGroundNormal;
  FindLimbNodes();
  headJoint = -2;
  if (blendGroup) blendGroup->SetOwner(&animInstance, &motion);
  actionTree.Bind(this);
  for (AM_FootProbe& probe : motion.probes) probe = AM_FootProbe{};
  motion.locomotionContact = motion.locomotionContactBefore = false;
  ReadBodyParts();
  if (ActionNode* bank = kWeaponSetUpBank.Find(nullptr)) {
    ActionController& main = actionTree.controllers[0];
    ActionNode* node = bank->SelectPlayable(&actionTree.contexts[0]);
    if (!node) node = bank->GetChild(0);
    if (node) {
      main.PlayNode(node);
      main.Update(kSetUpStep);
    }
  }
}

void CPed::FindLimbNodes() {
  for (RwTransformFrame*& limb : limbNodes) limb = nullptr;
  RwTransformFrame* root = animInstance.frame;
  if (!root) return;
  int32_t missing = kLimbCount;
  FindLimbs(root, limbNodes, missing);
  for (int32_t arm : {kLimbRightArm, kLimbLeftArm})
    if (limbNodes[arm]) limbNodes[arm]->flags |= kArmFrameFlag;
}

int32_t CPed::BoneCount() const {
  const AM_PoseHierarchy* p = animInstance.poseHierarchy;
  return (animInstance.flags & kRenObjRegistered) && p ? static_cast<int32_t>(p->jointCount) : 0;
}

bool CPed::BonePosition(int32_t index, CVector& out) const {
  if (index < 0 || index >= BoneCount()) return false;
  const AM_PoseHierarchy& p = *animInstance.poseHierarchy;
  const NiPoint3& t = p.joints[index].m_Translate;
  // The skeleton is posed about the ped's feet, in the ped's own frame.
  out = TransformPoint(GetMatrix(), CVector(t.x, t.y, t.z));
  return true;
}

bool CPed::HeadPosition(CVector& out) const {
  if (BoneCount() == 0) return false;
  if (headJoint == -2) headJoint = FindJointIndex(&animInstance, "Head");
  return BonePosition(headJoint, out);
}

CVector CPed::EyePosition() const {
  CVector eyes;
  return HeadPosition(eyes) ? eyes : GetPosition();
}

void CPed::Reset() {
  ReleaseAllAnimGroups();
  svc::AI().ResetAIState(this);
  if (vehicle) SetVehicle(nullptr);
  seatIndex = -1;
  seated = 0;
  inVehicleFlag = 0;
  facts.Heading = 0.0f;
  moveSpeed = turnSpeed = CVector();
  averageMoveSpeed = averageTurnSpeed = CVector();
  ownVelocity = storedVelocity = CVector();
  rootMotionDelta = CVector();
  rootMotionPending = 0;
  actionTimerEnd = 0.0f;
  hitResetTime = 0;
  hitFlashCounter = 0;
  immortal = 0;
  std::memset(stats, 0, sizeof(stats));
  *Requests() = PedActionRequests();
  socialGroup = -1;
  punishmentPoints = 0;
  minorOffenceCount = 0;
  punishmentDecayTime = 0;
  lateForClass = 0;
  frameRandom = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
  if (this == FindPlayerPed()) ResetPedControlState();
}

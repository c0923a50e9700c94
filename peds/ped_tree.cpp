/*
 * Finds a ped's action trees, binds them to its three controllers and runs them each frame. Index
 * 0 is the main tree, 1 the override and 2 the facial one, for controllers and contexts alike.
 * Bind collects the banks and ties the record to the ped; the setters replace one tree and keep
 * its names, so that a later Bind finds it again. Update turns the state of the world and the ped
 * into inputs for the shared controller update, and hands it a movement step that ends in the wall
 * speed limit.
 */
#include "peds/ped_tree.h"

#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "peds/ped.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Keeps at most 63 characters and the terminator; null text leaves the field empty.
void StoreName(char* field, const char* text) {
  std::snprintf(field, PedActionTree::kNameSize, "%s", text ? text : "");
}

bool HasNoFace(int32_t model) {
  // A negative model matches nothing, even if one of the indices below is itself negative.
  if (model < 0) return false;
  return model == MI_Rat_Ped || model == MI_Dog_Pitbull || model == MI_Dog_Pitbull2 ||
         model == MI_Dog_Pitbull3;
}

// The ped's model information, for the trees it names.
const CPedModelInfo* ModelTrees(const CPed* ped) {
  // The kind is checked first because the cast below is valid only for a ped's model record.
  if (!ped || !CModelInfo::IsPedModel(ped->modelIndex)) return nullptr;
  return static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(ped->modelIndex));
}

// Every ped made binds these banks: their paths are hashed once.
const ActionNodePath kHitTree(PedActionTree::kHitTreePath);
const ActionNodePath kPlayerFacial(PedActionTree::kPlayerFacialPath);
const ActionNodePath kNpcFacial(PedActionTree::kNpcFacialPath);

constexpr float kSin45 = 0.7071068f;
constexpr float kSin60 = 0.8660254f;
bool g_globalSleep = false;
}  // namespace

void PedActionTree::SetGlobalSleep(bool on) { g_globalSleep = on; }
bool PedActionTree::GlobalSleep() { return g_globalSleep; }

PedActionTree::PedActionTree() { requests.ClearActionRequests(); }

// The second lookup can fail too, so callers must expect null even after a load. An empty name
// gives null without touching the file.
ActionNode* PedActionTree::FindOrLoad(const char* name, const char* file) {
  if (!name || !*name) return nullptr;
  ActionNode* node = FindActionNode(name, nullptr);
  if (!node && file && *file) {
    LoadActionTreeFile(file, nullptr);
    node = FindActionNode(name, nullptr);
  }
  return node;
}

void PedActionTree::StopControllers() {
  for (ActionController& c : controllers) c.Stop();
}

void PedActionTree::Bind(CPed* owner) {
  // The controllers stop before the banks are cleared, so none is still playing a node of the old
  // trees while they change. A null owner unbinds the ped, though the hit and facial banks are
  // still looked up.
  StopControllers();
  treeBank = overrideBank = hitBank = facialBank = nullptr;
  requests.ClearActionRequests();
  ped = owner;
  actionState.hitKey = 0;
  actionState.HitFlags = 0;
  contexts[0].InConversation = contexts[1].InConversation = 0;
  if (owner) {
    owner->SetPedFlag(kPedFlagInvulnerable, 0);
    owner->SetPedFlag(13, 0);
  }
  hitBank = kHitTree.Find(nullptr);
  // Stored names win over the model's; they survive rebinding.
  const CPedModelInfo* model = ModelTrees(owner);
  // Name and file must both be stored to count; with one of them empty the model's pair is used.
  if (overrideName[0] && overrideFile[0])
    overrideBank = FindOrLoad(overrideName, overrideFile);
  else if (model)
    overrideBank = FindOrLoad(model->overrideTreeName, model->overrideTreeFile);
  if (treeName[0] && treeFile[0])
    treeBank = FindOrLoad(treeName, treeFile);
  else if (model)
    treeBank = FindOrLoad(model->treeName, model->treeFile);
  if (owner && owner->IsPlayerType())
    facialBank = kPlayerFacial.Find(nullptr);
  else if (!owner || !HasNoFace(owner->modelIndex))
    facialBank = kNpcFacial.Find(nullptr);
  PedActionControllers::Bind(owner, treeBank, overrideBank, facialBank);
  if (owner) owner->trees = this;
  // The ped's context is the main controller's, not the override's or the facial one's.
  if (owner) owner->context = &contexts[0];
}

bool PedActionTree::PlayOn(int i, ActionNode* node) {
  if (!node) return false;
  // The depth goes back to zero before SelectPlayable gets the same context, so that a depth left
  // by the last node does not carry over. The result says that a node was found, not what was
  // selected from it.
  contexts[i].TreeDepth = 0;
  controllers[i].PlayNode(node->SelectPlayable(&contexts[i]));
  return true;
}

void PedActionTree::RestartControllers() {
  // The order must match the controller indices. A missing bank leaves its controller as it is.
  ActionNode* banks[3] = {treeBank, overrideBank, facialBank};
  for (int i = 0; i < 3; ++i)
    if (banks[i]) PlayOn(i, banks[i]);
}

ActionNode* PedActionTree::SetTree(int i, char* nameField, char* fileField, ActionNode*& bank,
                                   const char* name, const char* file) {
  // The controller is stopped and given its new root but not started; RestartControllers or a Play
  // call does that. The lookup uses the stored, possibly shortened names, the same ones Bind will
  // use later.
  controllers[i].Stop();
  StoreName(nameField, name);
  StoreName(fileField, file);
  bank = FindOrLoad(nameField, fileField);
  contexts[i].SetRootNode(bank);
  return bank;
}

ActionNode* PedActionTree::SetMainTree(const char* name, const char* file) {
  return SetTree(0, treeName, treeFile, treeBank, name, file);
}

ActionNode* PedActionTree::SetOverrideTree(const char* name, const char* file) {
  return SetTree(1, overrideName, overrideFile, overrideBank, name, file);
}

bool PedActionTree::PlayMainNode(const char* name, const char* file) {
  return PlayOn(0, FindOrLoad(name, file));
}

bool PedActionTree::PlayOverrideNode(const char* name, const char* file) {
  return PlayOn(1, FindOrLoad(name, file));
}

// Only the names go. The banks stay in use until the next Bind, which then falls back to the
// model's trees.
void PedActionTree::ClearTreeNames() {
  treeName[0] = treeFile[0] = overrideName[0] = overrideFile[0] = 0;
}

bool PedActionTree::IsNearCamera(const PedTreeWorld& world) const {
  if (!facialBank || !ped || !world.hasCameraPosition) return false;
  const CVector d = ped->GetPosition() - world.cameraPosition;
  // Squared distance, so 64 means within 8 units.
  return d.MagnitudeSqr() < 64.0f;
}

float LimitSpeedAtWall(float speed, float limit, const CVector& back, const CVector* wall,
                       float dt) {
  // A normal this upright belongs to ground or a gentle slope, which does not slow the ped.
  if (!wall || wall->z >= kSin45) return speed;
  const float t = std::fabs(back.Dot(*wall));
  if (t <= 0.0f) return speed;
  float limited = limit;
  // With unit vectors t is 1 when heading straight at the wall and 0 when moving along it. Below
  // sin 60 the limit is eased towards the current speed: with speed 1.0, limit 0.7 and t 0.433, w
  // is asin(0.5) = 0.524 and the limit becomes about 0.857.
  if (t < kSin60) {
    const float w = std::min(1.0f, std::asin(1.0f - t / kSin60));
    limited = limit + (speed - limit) * w;
  }
  // Keeps 3 * dt of the excess: straight on at speed 1.0, limit 0.7 and dt 1/30 this gives 0.7 +
  // 0.3 * 0.1 = 0.73.
  const float next = limited + (speed - limited) * 3.0f * dt;
  return std::min(next, 1.5f);
}

void PedActionTree::LimitMoveSpeed(float dt) {
  if (!ped) return;
  // A reference into the request block, so each assignment below changes the speed the locomotion
  // reads.
  float& v = MoveSpeed();
  const float limit = ped->IsPlayerType() ? 0.485f : 0.7f;
  if (ped->stationary) {
    v = 0.0f;
    return;
  }
  if (v < limit) return;
  // While slide time remains the walls are not looked at: the speed is cut to the limit during the
  // slide itself and otherwise left alone.
  if (ped->slideTime > 0.0f) {
    if (ped->sliding) v = limit;
    return;
  }
  const CVector* wall = nullptr;
  if (ped->hasWallNormal1)
    wall = &ped->wallNormal1;
  else if (ped->IsPlayerType() && ped->GetPedFlag(kPedFlagCollisionPosture1) && ped->hasWallNormal2)
    wall = &ped->wallNormal2;
  if (!wall) return;
  CVector back;
  ped->GetForward(back);
  // The heading is reversed and normalised so that its dot product with the wall normal measures
  // the angle between them.
  back = CVector{-back.x, -back.y, -back.z};
  back.Normalise();
  v = LimitSpeedAtWall(v, limit, back, wall, dt);
}

void PedActionTree::Update(float dt, const PedTreeWorld& world) {
  PedTreeUpdateInputs in;
  in.skip = world.frameStepPaused;
  in.dead = ped && ped->isDead;
  in.asleep = world.aiFrozen || g_globalSleep ||
              (ped && (ped->asleep || ped->GetPedFlag(kPedFlagWaitingForCollision)));
  in.facialInRange = IsNearCamera(world);
  in.owner = this;
  // The step captures nothing and gets the record back through `owner`. The slide is updated
  // first, so that LimitMoveSpeed reads this step's slide state.
  in.movementStep = [](void* owner, float step) {
    auto* tree = static_cast<PedActionTree*>(owner);
    if (tree->ped) tree->ped->UpdateSlopeSlide(step);
    tree->LimitMoveSpeed(step);
  };
  PedActionControllers::Update(dt, in);
}

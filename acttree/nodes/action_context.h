#pragma once
// The record tracks and conditions receive as their owner: the controller,
// the owning entity, its animated model, the shared action-state block, the
// trees in use and a few scratch values.
//
// Track code written against other names finds them here: entity is Ped (or
// Object for non-ped owners), propAnim is Object, actionState is ActionState,
// contextData is LocomotionEvents, motionTrack is MotionTrack,
// motionTrackInstalled is MotionFlag, parametricValue is Parametric and the
// four dice values are Random.
#include <cstdint>

#include "app/core/name_hash.h"

class ActionController;
class ActionNode;
class CPed;
class CEntity;
struct PedActionState;
struct PedLocomotionEvents;

struct ActionContext {
  ActionController* Controller = nullptr;
  void* Model = nullptr;      // the owner's animated-model instance
  CPed* Ped = nullptr;        // owning ped; null for other owners
  CEntity* Object = nullptr;  // owning non-ped entity
  PedActionState* ActionState = nullptr;
  PedLocomotionEvents* LocomotionEvents = nullptr;
  void* MotionTrack = nullptr;
  uint8_t MotionFlag = 0;
  uint8_t InConversation = 0;
  void* Mission = nullptr;
  float Random[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // redrawn each time a node finishes
  ActionNode* EvaluatedNode = nullptr;         // the node whose conditions are being evaluated
  float* Parametric = nullptr;
  uint8_t ReservedFlag = 0;
  ActionNode* RootNode = nullptr;
  uint8_t RootOverridden = 0;  // the root is a held prop's own tree, not the bank's
  int32_t TreeDepth = 0;
  HashID TreeStack[2] = {static_cast<HashID>(-1), 0};
  int32_t TransparentChildren = 0;
  ActionContext* ParentContext = nullptr;

  // RootNode = node; a node also resets the tree stack to its top-level tree.
  void SetRootNode(ActionNode* node);
  // Pushes a second tree key when only one is in use.
  void PushTree(HashID key);
  HashID CurrentTreeKey() const { return TreeStack[TreeDepth == 1 ? 1 : 0]; }
};

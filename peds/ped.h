// Stands in for the ped until it is built: keeps what the action-tree
// conditions read, its action requests and state, its context and target;
// records its initialise and the resets of its action tree and state.
#pragma once
#include "acttree/controller/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_controllers.h"
#include "acttree/controller/ped_hooks.h"

class CEntity;

class CPed {
 public:
  CPed();
  ~CPed();
  CPed(const CPed&) = delete;
  CPed& operator=(const CPed&) = delete;

  static void Initialise();
  static void ResetActionTree(CPed*);
  static void ResetActionState(CPed*);

  // The ped where an entity is expected (attackers, grapple partners).
  CEntity* AsEntity() { return reinterpret_cast<CEntity*>(this); }

  // The request slots: the ped's action-tree record's when it has one.
  PedActionRequests* Requests() { return trees ? &trees->requests : &requests; }

  PedConditionFacts facts;
  PedActionRequests requests;
  PedActionControllers* trees = nullptr;
  PedActionState actionState;
  ActionContext* context = nullptr;  // context 0, when the ped has one
  CPed* target = nullptr;
};

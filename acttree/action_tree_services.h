#pragma once
// Services of the action-tree subsystem that start-up, the game update and
// shutdown call.
#include <cstdint>

#include "acttree/core/condition_list.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/butes_tree.h"

// The global condition list the game clears on set-up and shutdown.
extern ConditionList g_GlobalConditionList;
void ClearConditionList(ConditionList* list);

// Builds the attribute-set tree from the GlobalsBank tree (once, at start-up).
void LoadGlobalButes();
void BindGlobalActionBanks();

// The default object-type set (null when the tree holds none).
ObjectButes* GetDefaultObjectButes();
// The attribute set of a type at a path of name keys, as the model records read it: object sets
// by pointer, prop-state and pickup-list sets as records of their own; null for others.
void* FindButesForModels(const HashID* path, int32_t count, HashID type);

void ResetButesState();

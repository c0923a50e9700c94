#pragma once
// Services of the action-tree subsystem that start-up, the game update and
// shutdown call. The attribute-set part still stands in (see the .cpp).
#include <cstdint>

#include "acttree/core/condition_list.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/action_node_names.h"
#include "acttree/nodes/action_tree_loader.h"

// The global condition list the game clears on set-up and shutdown.
extern ConditionList g_GlobalConditionList;
void ClearConditionList(ConditionList* list);

void LoadGlobalButes();
void BindGlobalActionBanks();

// --- Butes ------------------------------------------------------------------------

// The object-behaviour attribute set; model records hold it by pointer only.
struct ObjectButes {
  HashID nameKey = 0;
  int32_t projectileButesIndex = -1;
  int32_t ammoWeaponModel = -1;
  uint8_t resolved = 0;
};
struct ProjectileButes {
  HashID nameKey = 0;
  float speed = 0.0f;
  float gravity = 0.0f;
  float lifeTime = 0.0f;
};

// The Butes record of that type at the path, or null.
void* FindButes(const HashIDPath& path, HashID typeKey);
// The shared record that serves models without ObjectButes of their own.
ObjectButes* GetDefaultObjectButes();

void ResetButesState();
// Model records find their attribute sets here (the world's model hooks).
void InstallActionTreeServiceHooks();

#pragma once
// Services of the action-tree subsystem that start-up, the game update and
// shutdown call.
#include <cstdint>
#include <initializer_list>

#include "app/core/name_hash.h"

struct ConditionList {
  int32_t count = 0;
};
// The global condition list the game clears on set-up and shutdown.
extern ConditionList g_GlobalConditionList;
void ClearConditionList(ConditionList* list);

void InitialiseActionTrees();
void InitialiseActionNodeNames();
void LoadGlobalButes();
void BindGlobalActionBanks();
void ShutdownActionTrees();

// --- Butes ------------------------------------------------------------------------
// A path of name keys that addresses Butes.
struct HashIDPath {
  static constexpr int32_t kMaxKeys = 8;
  int32_t count = 0;
  HashID keys[kMaxKeys] = {};

  HashIDPath() = default;
  // Keys past the eighth are dropped (logged).
  HashIDPath(std::initializer_list<HashID> list);
};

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

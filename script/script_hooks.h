#pragma once
// What the script host asks of the owners of the things scripts make and
// look up (animation groups, action trees, world data, cover). Each owner
// fills its members when it lands; a member left null takes the least form,
// which resolves nothing and records what it was asked
// (platform/call_record.h).
#include <cstdint>

struct ScriptOwnerHooks {
  // Animation groups and streamed action trees.
  void (*releaseAnimGroup)(int32_t group) = nullptr;
  void (*addActionTreeRef)(int32_t index) = nullptr;
  void (*releaseActionTree)(int32_t index) = nullptr;
  // Action-tree banks loaded by scripts.
  void (*unloadBank)(void* bank) = nullptr;
  void (*reloadSocialOverride)(bool player, int32_t number, void* bank) = nullptr;
  // Live peds and props still playing a bank lose it (clean-up steps 1-2).
  void (*resetUsersOfBank)(void* bank) = nullptr;
  // Cover points, spawners, docks and patrol paths a script created.
  void (*removeCoverPoints)(int32_t scriptId) = nullptr;
  void (*removeScriptAreaObjects)(int32_t scriptId) = nullptr;
  // World data groups (paths, point lists, triggers, points of interest).
  void (*unloadWorldData)(int group) = nullptr;
  // Lookups of the PATH, TRIGGER, POINTLIST, MODELENUM and POI tables:
  // an index, -1 for an unknown name.
  int32_t (*findPath)(const char* name) = nullptr;
  int32_t (*findTrigger)(const char* name) = nullptr;
  int32_t (*findPointList)(const char* name) = nullptr;
  int32_t (*findModel)(const char* name) = nullptr;
  int32_t (*findPoi)(const char* name) = nullptr;
  // Triggers and props as event keys: the object behind a trigger index, and
  // the prop made from it; null for none.
  void* (*triggerByIndex)(int32_t index) = nullptr;
  void* (*propForTrigger)(int32_t index) = nullptr;
  // The point-of-interest manager's scenario-script key.
  uint32_t (*getScenarioKey)() = nullptr;
  void (*setScenarioKey)(uint32_t key) = nullptr;
  void (*endScenario)() = nullptr;
  // The loading screen, redrawn around each script's step while loading.
  void (*drawLoadingScreen)() = nullptr;
  // The action-tree file name of an entity's model, null when it has none.
  const char* (*modelTreeFileName)(const void* entity) = nullptr;
};

void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks);
// The hooks in force with every null member replaced by its least form.
const ScriptOwnerHooks& GetScriptOwnerHooks();
void ResetScriptOwnerHooks();

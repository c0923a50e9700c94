#pragma once
// What tree loading tells owners above this layer: one table per owner, each
// filled wholly by its owner's install function. Members left null do
// nothing.
class ActionNode;

// The script system's loaded-branch list (`script`).
struct ActionTreeScriptHooks {
  // A tree was loaded for `name` (flag 0 preloaded, 1 bound by a reference).
  void (*branchLoaded)(const char* name, ActionNode* root, int flag) = nullptr;
  // A tree is about to be destroyed.
  void (*branchRemoved)(ActionNode* root) = nullptr;
};
void SetActionTreeScriptHooks(const ActionTreeScriptHooks& hooks);
const ActionTreeScriptHooks& GetActionTreeScriptHooks();

// The loading screen (`app`).
struct ActionTreeLoadingHooks {
  bool (*loadingScreenUp)() = nullptr;
  void (*showLoadingStep)(const char* title, const char* message) = nullptr;
};
void SetActionTreeLoadingHooks(const ActionTreeLoadingHooks& hooks);
const ActionTreeLoadingHooks& GetActionTreeLoadingHooks();

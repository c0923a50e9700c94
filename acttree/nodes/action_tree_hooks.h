#pragma once
// What tree loading tells owners above this layer: the loaded-branch list of
// the script system and the loading screen. Members left null do nothing.
class ActionNode;

struct ActionTreeHooks {
  // A tree was loaded for `name` (flag 0 preloaded, 1 bound by a reference).
  void (*branchLoaded)(const char* name, ActionNode* root, int flag) = nullptr;
  // A tree is about to be destroyed.
  void (*branchRemoved)(ActionNode* root) = nullptr;
  bool (*loadingScreenUp)() = nullptr;
  void (*showLoadingStep)(const char* title, const char* message) = nullptr;
};

void SetActionTreeHooks(const ActionTreeHooks& hooks);
const ActionTreeHooks& GetActionTreeHooks();

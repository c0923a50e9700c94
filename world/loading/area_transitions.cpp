/*
 * Two recorded calls and a constant false answer, which the input layer gets through a hook.
 */
#include "world/loading/area_transitions.h"

#include "app/core/input_hooks.h"

#include "platform/call_record.h"

void AreaTransitionManager::Reset() { plat::RecordCall("AreaTransitionManager::Reset"); }
void AreaTransitionManager::Update() { plat::RecordCall("AreaTransitionManager::Update"); }
bool AreaTransitionManager::IsTransitionInProgress() { return false; }

namespace {
// Initializing this constant installs the hook, so no function has to be called for it.
const bool kInputHooksSet = [] {
  GetInputHooks().areaTransitionRunning = [] { return AreaTransitionManager::IsTransitionInProgress(); };
  return true;
}();
}  // namespace

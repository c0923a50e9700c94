#pragma once
// What the rest of the game asks of the script host and its commands (`script/`).
// Its provider: script/script_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ScriptService {
 public:
  virtual ~ScriptService() = default;

  // The button and script conditions ask:
  // The button lock the scripts set, and the inputs excepted from it.
  virtual bool ButtonLockOn() { return false; }
  virtual bool ButtonLockExcepts(int32_t /*input*/) { return false; }
  // Calls a script's function ("mission" names the running mission's
  // script); false when it could not be called.
  virtual bool CallScriptFunction(const char* /*script*/, const char* /*function*/,
                                  int32_t* /*result*/) {
    return false;
  }

  // The action-tree loader tells:
  // A tree was loaded for `name` (flag 0 preloaded, 1 bound by a reference).
  virtual void TreeBranchLoaded(const char* /*name*/, ActionNode* /*root*/, int /*flag*/) {}
  // A tree is about to be destroyed.
  virtual void TreeBranchRemoved(ActionNode* /*root*/) {}

  // The cutscene conditions ask:
  // The scripts' non-interactive scene runs.
  virtual bool NisActive() { return false; }
};

namespace svc {
inline ScriptService& Script() { return ServiceSlot<ScriptService>::Get(); }
}  // namespace svc

#pragma once
// What the rest of the game asks of the script host and its commands (`script/`).
// Its provider: script/script_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ScriptService {
 public:
  virtual ~ScriptService() = default;

  // The user-input manager asks:
  // The script's button lock is on and this button is not one it allows.
  virtual bool IsPlayerButtonLocked(int /*button*/) { return false; }
};

namespace svc {
inline ScriptService& Script() { return ServiceSlot<ScriptService>::Get(); }
}  // namespace svc

#pragma once
// What the rest of the game asks of the script host and its commands (`script/`).
// Its provider: script/script_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ScriptService {
 public:
  virtual ~ScriptService() = default;

  // Objects ask:
  // An object broke: its script event.
  virtual void RaiseObjectBrokenEvent(CEntity* /*object*/) {}
};

namespace svc {
inline ScriptService& Script() { return ServiceSlot<ScriptService>::Get(); }
}  // namespace svc

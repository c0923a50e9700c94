#pragma once
// What the rest of the game asks of the script host and its commands (`script/`).
// Its provider: script/script_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ScriptService {
 public:
  virtual ~ScriptService() = default;

  // The social conditions ask, of the script callbacks registered for a social animation:
  virtual bool HasSocialCallback(CPed*, int32_t /*anim*/) { return false; }
  virtual void RunSocialCallback(CPed*, int32_t /*anim*/) {}
};

namespace svc {
inline ScriptService& Script() { return ServiceSlot<ScriptService>::Get(); }
}  // namespace svc

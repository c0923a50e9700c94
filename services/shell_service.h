#pragma once
// What the rest of the game asks of the shell: start-up, the loops, the loading screen and the game
// state (`app/`). Its provider: app/shell_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ShellService {
 public:
  virtual ~ShellService() = default;

  // The action-tree loader asks:
  virtual bool LoadingScreenUp() { return false; }
  // Draws one step of the loading screen.
  virtual void ShowLoadingStep(const char* /*title*/, const char* /*message*/) {}
};

namespace svc {
inline ShellService& Shell() { return ServiceSlot<ShellService>::Get(); }
}  // namespace svc

#pragma once
// What the rest of the game asks of the shell: start-up, the loops, the loading screen and the game
// state (`app/`). Its provider: app/shell_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ShellService {
 public:
  virtual ~ShellService() = default;

  // Region streaming asks:
  // The loading screen, drawn between the steps of a restart.
  virtual void DrawLoadingScreen() {}

  // The collision store asks:
  // The loading screen's message while collision is loaded at once.
  virtual void ShowLoadingCollisionMessage() {}
  // The front end asks:
  // "Start game" was chosen: the game's scripts start.
  virtual void StartGame() {}

  // The camera asks:
  // The current area is outdoors, by the shell's area table.
  virtual bool IsCurrentAreaExterior() { return true; }
};

namespace svc {
inline ShellService& Shell() { return ServiceSlot<ShellService>::Get(); }
}  // namespace svc

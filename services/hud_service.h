#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // The pads and the user-input manager ask:
  // A front-end screen is open or the pause menu is showing.
  virtual bool IsFrontEndActive() { return false; }

  // The game-completion categories ask:
  // The text of a key as plain 8-bit letters (others as '?'), in a buffer the
  // next call reuses.
  virtual const char* LookupPlainText(const char* /*key*/) { return nullptr; }
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // The message lines ask:
  // Posts a key to a line of the HUD's text board.
  virtual void PostTextLine(int /*line*/, const char* /*key*/) {}
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

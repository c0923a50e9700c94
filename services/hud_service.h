#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // Objects and prop-anims ask:
  // The radar's blips on an entity of a kind (its pool index or handle) go.
  virtual void RemoveBlips(int32_t /*kind*/, int32_t /*index*/) {}
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

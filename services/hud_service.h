#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // The ground conditions ask: the balance meter's offset and width.
  virtual bool BalanceMeter(float* /*offset*/, float* /*width*/) { return false; }

  // The weapon conditions ask: the weapon selection's focus weapon (-1 for none); false while
  // no one knows.
  virtual bool FocusWeapon(int32_t* /*model*/) { return false; }
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

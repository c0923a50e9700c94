#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // Region streaming asks of the map:
  virtual void MapLoadScene(const CVector& /*position*/) {}
  virtual void MapReset() {}
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

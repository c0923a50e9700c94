#pragma once
// What the rest of the game asks of the HUD, the radar and the front end (`hud/`, `frontend/`).
// Its provider: hud/hud_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class HudService {
 public:
  virtual ~HudService() = default;

  // The HUD conditions ask:
  // False for a kind outside 0-47 or a component that does not exist.
  virtual bool HudComponentVisible(int32_t /*kind*/) { return false; }
  virtual bool WeaponHudLocked() { return false; }
  virtual bool WeaponWheelOpen() { return false; }
  // The photo the camera item took holds the screen.
  virtual bool PictureFreeze() { return false; }

  // The front-end conditions ask:
  // Whether the front end is up and the game time it last changed; false
  // when nobody knows.
  virtual bool FrontEndActive(bool* /*active*/, uint32_t* /*lastChangeMs*/) { return false; }
};

namespace svc {
inline HudService& Hud() { return ServiceSlot<HudService>::Get(); }
}  // namespace svc

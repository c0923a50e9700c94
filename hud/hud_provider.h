#pragma once
// The answers the HUD and the front end give the rest of the game.
#include "services/hud_service.h"

class HudProvider : public HudService {
 public:
  // The HUD conditions ask:
  bool HudComponentVisible(int32_t kind) override;
};

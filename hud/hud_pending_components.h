// Stands in for the HUD components not built yet until they are: each kind
// has its class, keeps the base flags and draws nothing.
#pragma once
#include "hud/hud_component.h"
#include "hud/hud_dodgeball.h"
#include "platform/call_record.h"

class HUDPendingComponent : public HUDComponent {
 public:
  void Render() override {}
};

class HUDClothing final : public HUDPendingComponent {};
class HUDBarber final : public HUDPendingComponent {};
class HUD2DSigns final : public HUDPendingComponent {};

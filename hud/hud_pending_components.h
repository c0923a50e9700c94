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
class HUDSocialApologize final : public HUDPendingComponent {};
class HUDSocialSmoothTalk final : public HUDPendingComponent {};
class HUDSocialFlirt final : public HUDPendingComponent {};
class HUDSocialKiss final : public HUDPendingComponent {};
class HUDSocialFollow final : public HUDPendingComponent {};
class HUDSocialTaunt final : public HUDPendingComponent {};
class HUDSocialShove final : public HUDPendingComponent {};
class HUDSocialHumiliate final : public HUDPendingComponent {};
class HUDSocialStop final : public HUDPendingComponent {};
class HUDSocialGift final : public HUDPendingComponent {};
class HUDSocialDismiss final : public HUDPendingComponent {};
class HUDSocialJoin final : public HUDPendingComponent {};
class HUDSocialGreet final : public HUDPendingComponent {};
class HUDSocialBurn final : public HUDPendingComponent {};
class HUDSocial final : public HUDPendingComponent {};
class HUDTaggingMeter final : public HUDPendingComponent {};
class HUD2DSigns final : public HUDPendingComponent {};
// Set by the social prompts in every frame an errand giver is targeted; the
// HUD manager clears it after each draw.
class HUDSocialErrands final : public HUDPendingComponent {
 public:
  bool fadeIn = false;
};

#include "hud/hud_provider.h"

#include "hud/hud_component.h"
#include "hud/hud_manager.h"

bool HudProvider::HudComponentVisible(int32_t kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}

#include "app/clock_game_hooks.h"

#include "gameplay/game_clock.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"

namespace {
// The HUD's clock-stopping screens; each decides its own visibility.
bool ClockStoppingHudVisible() {
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo})
    if (const HUDComponent* c = HUDManager::GetComponent(kind); c && c->IsVisible()) return true;
  return false;
}
}  // namespace

void InstallClockGameHooks() {
  GameClockPresentationHooks h = GetGameClockPresentationHooks();
  h.clockStoppingHudVisible = ClockStoppingHudVisible;
  SetGameClockPresentationHooks(h);
}

#include "hud/hud_provider.h"

#include "hud/hud_manager.h"
#include "hud/hud_text.h"

void HudProvider::PostTextLine(int line, const char* key) {
  if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(line, key);
}

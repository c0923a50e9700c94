#include "hud/hud_provider.h"

#include "frontend/text_database.h"

// The renderer asks:
const char16_t* HudProvider::LookupText(const char* key) { return CTextDatabase::Lookup(key); }
#include "hud/hud_manager.h"
#include "hud/hud_text.h"

void HudProvider::PostTextLine(int line, const char* key) {
  if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(line, key);
}

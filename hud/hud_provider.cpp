#include "hud/hud_provider.h"

#include "frontend/text_database.h"

// The renderer asks:
const char16_t* HudProvider::LookupText(const char* key) { return CTextDatabase::Lookup(key); }

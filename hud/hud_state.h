#pragma once
// What the HUD manager keeps between frames.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"
#include "hud/hud_manager.h"

struct HudState {
  HUDComponent* components[kHudKindCount] = {};
  NiTexturePtr icons[kHudIconSlotCount];
  char promptKeys[3][kHudPromptKeySize] = {};
  float promptTime = 0.0f;
  float promptFade = 0.0f;
  bool savedVisible[kHudKindCount] = {};
  bool savedLocked[kHudKindCount] = {};
  bool initialised = false;
  int dictionarySlot = -1;
  // Visible components as the last draw found them (kept past shutdown).
  int visibleAtLastDraw = 0;
};
extern HudState g_hud;

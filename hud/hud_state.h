#pragma once
// What the HUD manager keeps between frames. The HUD's provider holds it;
// the registration adopts it, so a reset starts from a fresh one.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"
#include "hud/hud_manager.h"
#include "hud/radar_tables.h"
#include "services/provider_state.h"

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
  // The HUD drew this frame (its text lines were posted and let go).
  bool drawnThisFrame = false;
  // Sign cards opened (the run's summary).
  int32_t signsOpened = 0;
  // The radar's legend and area boxes, shared by every radar and not saved.
  RadarLegendCategory radarLegend[kRadarLegendCount] = {
      kRadarLegendDefaults[0], kRadarLegendDefaults[1], kRadarLegendDefaults[2],
      kRadarLegendDefaults[3], kRadarLegendDefaults[4], kRadarLegendDefaults[5],
      kRadarLegendDefaults[6], kRadarLegendDefaults[7], kRadarLegendDefaults[8],
      kRadarLegendDefaults[9]};
  // The categories the running mission has the full map show whatever the
  // legend says (bit per category).
  uint16_t radarCategoryMask = 0;
  RadarAreaBox radarAreas[kRadarAreaCount];
  // What the radar's last frame drew (kept past shutdown): blips and tiles.
  int32_t radarBlipsShown = 0;
  int32_t radarTilesDrawn = 0;
  // What the money counter and the mission clock last showed (kept past
  // shutdown): the amount, and the whole seconds left or -1 for none.
  int32_t moneyShown = 0;
  int32_t timerShown = -1;
  // Entries the task list has shown (the run's summary).
  int32_t tasksListed = 0;
  // The weapon the selector last drew as chosen (kept past shutdown), -1 none.
  int32_t weaponShown = -1;
};
inline HudState& CurrentHudState() { return ProviderState<HudState>::Current(); }

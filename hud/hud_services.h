// Stands in for the HUD's parts not built yet (signs, hints, the
// full-screen pages) until they are: records each of their calls
// and keeps the full-page flag. The manager's own calls (release, restart
// reset, the busy test and the icon textures) are the HUD manager's, and the
// radar's (start-up, blips, chapter, release) are the radar's.
#pragma once
#include <cstdint>

class NiTexture;

// The manager's shutdown and restart reset.
void ReleaseHUD();
void HUDRestartReset();
void Draw2DSigns();
void HUDEndOfFrame();
void DrawFullScreenHUD();
// The item icons, from the HUD's dictionary.
void LoadHUDInventoryTextures();
void ResetRadarBlips();
void SetRadarChapter(int);
void InitialiseRadar();
void ReleaseRadar();
void ResetHUDComponent();
void SetHUDItemVisible(bool);

// Missions step only while no shop screen is open.
bool IsHUDBusy();
// An open full-screen HUD page (yearbook, map) hides the world.
bool IsFullScreenHUDOpen();
bool RadarExists();
bool HUDInventoryExists();
// A HUD icon texture by slot, null when none is loaded.
const NiTexture* GetHUDTexture(int slot);

// No components, icons or prompt; no full-screen page.
void ResetHudState();
// The components' visibility, locks and the prompt.
uint64_t HashHudState(uint64_t hash);

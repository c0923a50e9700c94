// Stands in for the HUD's parts not split into classes yet (radar, signs,
// inventory textures, hints, the full-screen pages) until they are built:
// records each call from start-up, the frame, restart and shutdown, and keeps
// its busy and full-page flags.
#pragma once
#include <cstdint>

class NiTexture;

void ReleaseHUD();
void HUDRestartReset();
void Draw2DSigns();
void HUDEndOfFrame();
void DrawFullScreenHUD();
void LoadHUDInventoryTextures();
void ResetRadarBlips();
void SetRadarChapter(int);
void InitialiseRadar();
void ReleaseRadar();
const char* PickRandomHint();
void ResetHUDComponent();
void SetHUDItemVisible(bool);

// Missions step only while the HUD is not busy.
bool IsHUDBusy();
// An open full-screen HUD page (yearbook, map) hides the world.
bool IsFullScreenHUDOpen();
bool RadarExists();
bool HUDInventoryExists();
// A HUD texture by slot, null when none is loaded.
const NiTexture* GetHUDTexture(int slot);

// Not busy, no full-screen page.
void ResetHudState();

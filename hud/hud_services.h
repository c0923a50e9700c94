// Stands in for the HUD until it is built: records each call from start-up,
// the frame, restart and shutdown, and keeps its busy and full-page flags.
#pragma once
#include <cstdint>

struct RwTexture;

class HUDManager {
 public:
  static void Initialise();
  static void Draw();
  static void DrawFrame();
};

class cHUDItems {
 public:
  static void Init();
};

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
const RwTexture* GetHUDTexture(int slot);

// Not busy, no full-screen page.
void ResetHudState();

/*
 * Answers the HUD's calls without drawing or loading anything. Actions record their own name and
 * drop their arguments, while queries return a constant or a field of g_hudServices.
 */
#include "hud/hud_services.h"

#include "hud/hud_services_state.h"
#include "platform/call_record.h"

HudServicesState g_hudServices;

bool IsHUDBusy() { return g_hudServices.busy; }
bool IsFullScreenHUDOpen() { return g_hudServices.fullScreen; }
bool RadarExists() { return true; }
bool HUDInventoryExists() { return true; }
// Null for every slot, which the header already tells callers to expect.
const NiTexture* GetHUDTexture(int) { return nullptr; }

void ReleaseHUD() { plat::RecordCall("ReleaseHUD"); }
void HUDRestartReset() { plat::RecordCall("HUDRestartReset"); }
void Draw2DSigns() { plat::RecordCall("Draw2DSigns"); }
void HUDEndOfFrame() { plat::RecordCall("HUDEndOfFrame"); }
void DrawFullScreenHUD() { plat::RecordCall("DrawFullScreenHUD"); }
void LoadHUDInventoryTextures() { plat::RecordCall("LoadHUDInventoryTextures"); }
void ResetRadarBlips() { plat::RecordCall("ResetRadarBlips"); }
void SetRadarChapter(int) { plat::RecordCall("SetRadarChapter"); }
void InitialiseRadar() { plat::RecordCall("InitialiseRadar"); }
void ReleaseRadar() { plat::RecordCall("ReleaseRadar"); }
// The same key each time, so a run stays repeatable.
const char* PickRandomHint() {
  plat::RecordCall("PickRandomHint");
  return "HINT_00";
}
void ResetHUDComponent() { plat::RecordCall("ResetHUDComponent"); }
void SetHUDItemVisible(bool) { plat::RecordCall("SetHUDItemVisible"); }

// Restores the struct's own initialisers, so a new field needs its default there.
void ResetHudState() { g_hudServices = HudServicesState{}; }

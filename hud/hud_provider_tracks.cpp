// The HUD provider's answers to the action trees' blip, save and photo tracks.
#include "frontend/menu_state.h"
#include "hud/hud_manager.h"
#include "hud/hud_photo.h"
#include "hud/hud_provider.h"
#include "hud/hud_radar.h"
#include "hud/hud_weapons.h"

namespace {
// The blip colour the tracks give: red 0, green 114, blue 188, alpha 255.
constexpr uint32_t kTrackBlipColour = 0x0072BCFFu;

// Each of these lookups can give null, so every user in this file tests the pointer before
// touching the component. Without it, setters do nothing and getters answer with a fixed default.
HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }
HUDWeapons* Weapons() { return HUDManager::Get<HUDWeapons>(kHudWeapons); }
HUDPhoto* Photo() { return HUDManager::Get<HUDPhoto>(kHudPhotography); }
}  // namespace

int32_t HudProvider::AddTrackEntityBlip(int32_t kind, int32_t handle, int32_t display,
                                        int32_t icon) {
  HUDRadar* radar = Radar();
  if (!radar) return -1;
  // The last argument is always false here, while AddTrackCoordBlip passes on its caller's flag.
  const BlipHandle h =
      radar->AddBlipForEntity(kind, handle, kTrackBlipColour, display, icon, false);
  // The radar's own no-blip value becomes -1, the same answer as for a missing radar, so callers
  // have one failure value to test.
  return h == kNoBlip ? -1 : h;
}

int32_t HudProvider::AddTrackCoordBlip(int32_t kind, const CVector& at, int32_t display,
                                       int32_t icon, bool flag) {
  HUDRadar* radar = Radar();
  if (!radar) return -1;
  const BlipHandle h = radar->AddBlipForCoord(kind, at, kTrackBlipColour, display, icon, flag);
  return h == kNoBlip ? -1 : h;
}

void HudProvider::OpenSaveMenu() { OpenSaveScreen(); }

void HudProvider::SetCameraIris(float size) {
  if (HUDWeapons* w = Weapons()) w->iris = size;
}

// Without the weapons component this reads 1.0, whatever SetCameraIris was given, because the
// value lives only in the component.
float HudProvider::CameraIris() {
  const HUDWeapons* w = Weapons();
  return w ? w->iris : 1.0f;
}

void HudProvider::SetViewfinderMode(int32_t mode) {
  if (HUDWeapons* w = Weapons()) w->scopeMode = mode;
}

// Mode 0 stands in when there is no weapons component to hold one.
int32_t HudProvider::ViewfinderMode() {
  const HUDWeapons* w = Weapons();
  return w ? w->scopeMode : 0;
}

void HudProvider::SetPictureFreeze(bool on) {
  if (HUDPhoto* p = Photo()) p->freeze = on;
}

// A missing photo component reads as not frozen, and HudFrozen inherits that answer.
bool HudProvider::PictureFreeze() {
  const HUDPhoto* p = Photo();
  return p && p->freeze;
}

// The HUD's one freeze is the photo's, held while the shutter runs.
bool HudProvider::HudFrozen() { return PictureFreeze(); }

// Only raises a flag on the photo component; no picture is taken inside this call.
void HudProvider::RequestPhotoShutter() {
  if (HUDPhoto* p = Photo()) p->shutterRequested = true;
}

void HudProvider::ShowPhotoZoom(float level) {
  if (HUDPhoto* p = Photo()) p->zoom = level;
}

void HudProvider::ExitPhotoMode() {
  if (HUDPhoto* p = Photo()) p->Exit();
}

bool HudProvider::PhotoViewShown() {
  const HUDPhoto* p = Photo();
  return p && p->viewfinderActive;
}

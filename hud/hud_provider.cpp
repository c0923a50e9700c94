#include "hud/hud_provider.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "frontend/front_end.h"
#include "frontend/menu_state.h"
#include "frontend/text_database.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_text.h"
#include "hud/photo_album.h"

// The renderer asks:
const char16_t* HudProvider::LookupText(const char* key) { return CTextDatabase::Lookup(key); }

void HudProvider::PostTextLine(int line, const char* key) {
  if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(line, key);
}

bool HudProvider::IsFrontEndActive() {
  return IsAnyFrontEndMenuShowing() || CurrentFrontEnd().pauseMenuShowing != 0;
}

// A menu is up, and the game time of the last frame one was: opening a menu
// stops the game timer, so that time is when it opened and, once it closes,
// when it closed.
bool HudProvider::FrontEndActive(bool* active, uint32_t* lastChangeMs) {
  const FrontEndState& fe = CurrentFrontEnd();
  *active = fe.startMenuActive || fe.pauseMenuActive || fe.selectMenuActive;
  *lastChangeMs = LastMenuFrameMs();
  return true;
}

// The text database's texts are UTF-16; the completion categories compare
// the first letters of plain names.
const char* HudProvider::LookupPlainText(const char* key) {
  static char plain[64];
  char16_t wide[64];
  TextValueToWide(CTextDatabase::Lookup(key), wide, 64);
  size_t n = 0;
  for (; wide[n] && n + 1 < sizeof plain; ++n)
    plain[n] = wide[n] < 0x80 ? static_cast<char>(wide[n]) : '?';
  plain[n] = 0;
  return plain;
}

bool HudProvider::HudComponentVisible(int32_t kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}

// The counter rolls towards the money by itself: asking it again whether it
// shows is all a change needs.
void HudProvider::RefreshMoneyDisplay() {
  if (const HUDComponent* money = HUDManager::GetComponent(kHudMoney)) money->IsVisible();
}

void HudProvider::StopMissionTimer() { g_MissionTimer.Stop(); }

void HudProvider::SetHudPhotoCount(int32_t count) {
  TheAlbum().photoCount = std::clamp(count, 0, kAlbumMaxPhotos);
}

void HudProvider::SetRadarVisible(bool on) {
  if (HUDComponent* c = HUDManager::GetComponent(kHudRadar)) c->SetVisible(on);
}

// The audio manager asks:
bool HudProvider::FrontEndPaused() { return IsFrontEndPauseShowing(); }

// The stick track asks: the two mouse-steering choices of the controls screen.
bool HudProvider::CameraSteeringOption() { return CControllerSettings::s_camControlSteering != 0; }
bool HudProvider::LockMovementDirOption() { return CControllerSettings::s_lockMovementDir != 0; }

const NiTexture* HudProvider::ButtonIcon(int32_t button) {
  return GetButtonIconForCurrentDevice(button);
}

const NiTexture* HudProvider::HudIcon(int32_t slot) { return HUDManager::GetIcon(slot); }

const NiTexture* HudProvider::ControlIcon(int32_t button, int32_t device, bool* generic) {
  bool isGeneric = false;
  const NiTexture* icon = HUDManager::GetButtonIcon(button, &isGeneric, device == 1, 0);
  if (generic) *generic = isGeneric;
  return icon;
}

// The game clock asks: each clock-stopping screen decides its own visibility.
bool HudProvider::ClockStoppingHudVisible() {
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo})
    if (const HUDComponent* c = HUDManager::GetComponent(kind); c && c->IsVisible()) return true;
  return false;
}

// The missions ask:
void HudProvider::LoadMissionText(const char* file, int32_t textSlot) {
  char name[64];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(file ? std::strcspn(file, ".") : 0),
                file ? file : "");
  if (textSlot == 1)
    CTextDatabase::LoadSecondaryMissionTableByName(name);
  else
    CTextDatabase::LoadMissionTableByName(name);
}

void HudProvider::PrintBigScriptText(const char* key, float seconds) {
  ::PrintBigScriptText(key, seconds);
}

// The radar's blips, areas, legend and tiles:
namespace {
HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }
}  // namespace

int32_t HudProvider::RadarViewMode() {
  const HUDRadar* radar = Radar();
  return radar ? radar->viewMode : 0;
}

// Only the radar's three views are modes.
void HudProvider::SetRadarViewMode(int32_t mode) {
  if (HUDRadar* radar = Radar(); radar && mode >= 0 && mode <= 2) radar->viewMode = mode;
}

void HudProvider::MapLoadScene(const CVector& p) {
  if (HUDRadar* radar = Radar()) radar->PreloadTilesAt(p.x, p.y, p.z);
}

void HudProvider::MapReset() {
  if (HUDRadar* radar = Radar()) radar->ReleaseAllTiles();
}

void HudProvider::RemoveBlips(int32_t kind, int32_t index) {
  if (HUDRadar* radar = Radar()) radar->RemoveBlipsForEntity(kind, index);
}

void HudProvider::ClearBlips() {
  if (HUDRadar* radar = Radar()) radar->ResetBlips();
}

void HudProvider::RefreshRadarForChapter() {
  if (HUDRadar* radar = Radar()) radar->OnSeasonChange();
}

void HudProvider::RefreshRadarMapMode(int32_t) {
  if (HUDRadar* radar = Radar()) radar->OnSeasonChange();
}

// The collectibles hold 0 for "no blip"; a live handle is never 0.
int32_t HudProvider::AddCollectibleBlip(int32_t objectHandle, uint32_t nameKey, int32_t sprite) {
  HUDRadar* radar = Radar();
  if (!radar) return 0;
  const BlipHandle h = radar->AddBlipForCollectible(objectHandle, static_cast<int32_t>(nameKey), 0,
                                                    1, sprite, false);
  return h == kNoBlip ? 0 : h;
}

void HudProvider::SetBlipSize(int32_t blip, float size) {
  if (HUDRadar* radar = Radar())
    radar->SetBlipSize(blip, static_cast<uint8_t>(std::clamp(size, 0.0f, 255.0f)));
}

void HudProvider::RemoveBlip(int32_t blip) {
  if (HUDRadar* radar = Radar()) radar->RemoveBlip(blip);
}

int32_t HudProvider::AddPedBlip(int32_t pedHandle, int32_t icon) {
  HUDRadar* radar = Radar();
  if (!radar) return -1;
  const BlipHandle h = radar->AddBlipForEntity(2, pedHandle, 0, 1, icon, false);
  return h == kNoBlip ? -1 : h;
}

void HudProvider::SetLegendEntry(int32_t entry, bool on) { HUDRadar::SetLegendCategory(entry, on); }

int32_t HudProvider::RadarAreaCodeAt(const CVector& p) { return FindRadarArea(p.x, p.y, p.z); }

bool HudProvider::BlipPosition(int32_t blip, CVector& out) {
  HUDRadar* radar = Radar();
  return radar && radar->GetBlipPosition(blip, out);
}

#include <cstring>

#include "frontend/message_lines.h"
#include "hud/hud_diary.h"
#include "hud/hud_inventory.h"
#include "hud/hud_manager.h"
#include "hud/hud_provider.h"
#include "hud/hud_radar.h"
#include "hud/hud_photo.h"
#include "hud/photo_album.h"
#include "hud/hud_state.h"
#include "hud/hud_text.h"
#include "render/objects/txd_store.h"

void ReleaseHUD() { HUDManager::Shutdown(); }
void HUDRestartReset() { HUDManager::Reset(); }
bool IsHUDBusy() { return HUDManager::IsShopScreenOpen(); }
const NiTexture* GetHUDTexture(int slot) { return HUDManager::GetIcon(slot); }

bool IsFullScreenHUDOpen() {
  const HUDComponent* diary = HUDManager::GetComponent(kHudDiary);
  return diary && diary->IsVisible();
}
bool RadarExists() { return true; }
bool HUDInventoryExists() { return true; }
void HUDEndOfFrame() {
  // Text lines live for one frame: a frame that drew no HUD lets its lines go.
  HudState& s = CurrentHudState();
  if (!s.drawnThisFrame)
    if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->ClearAll();
  s.drawnThisFrame = false;
}
void DrawFullScreenHUD() {
  if (IsFullScreenHUDOpen()) HUDManager::Draw();
}
void LoadHUDInventoryTextures() {
  const int32_t slot = CurrentHudState().dictionarySlot;
  TexDictionary* kept = CTxdStore::GetCurrent();
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  LoadItemIcons();
  CTxdStore::SetCurrentDictionary(kept);
}
void ResetRadarBlips() {
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->ResetBlips();
}
void SetRadarChapter(int) {
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->OnSeasonChange();
}
void InitialiseRadar() {
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->Initialise();
}
void ReleaseRadar() { HUDRadar::Shutdown(); }
// The weapon selector, again at its reset, before its lists are built.
void ResetHUDComponent() {
  if (HUDComponent* weapons = HUDManager::GetComponent(kHudWeapons)) weapons->Reset();
}
void SetHUDItemVisible(bool restricted) { HUDManager::s_restrictedMode = restricted; }

void ResetHudState() {
  // The texture store is reset before the HUD: its slot is not touched here.
  // The components and icons go now; the rest of the HUD's state is made
  // again with its provider.
  HudState& s = CurrentHudState();
  for (HUDComponent*& c : s.components) {
    delete c;
    c = nullptr;
  }
  for (NiTexturePtr& icon : s.icons) icon = nullptr;
  ResetItemIcons();
  ResetPhotoAlbumState();
  ThePhotoSettings() = PhotoSettings{};
  ProviderState<HudState>::ResetUnadopted();
  HUDManager::s_restrictedMode = false;
  HUDManager::s_weaponDisplayScale = 1.0f;
  ResetMessageLinesState();
  ResetHudProviderState();
}

uint64_t HashHudState(uint64_t hash) {
  const auto mix = [&hash](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(CurrentHudState().initialised);
  for (const HUDComponent* c : CurrentHudState().components) {
    mix(c ? (uint64_t(c->IsVisible()) | uint64_t(c->locked) << 1 | uint64_t(c->flashing) << 2) : 7);
  }
  for (const auto& key : CurrentHudState().promptKeys)
    for (size_t i = 0; key[i]; ++i) mix(uint8_t(key[i]));
  uint32_t fade = 0;
  std::memcpy(&fade, &CurrentHudState().promptFade, sizeof fade);
  mix(fade);
  // The radar's blips in use, its view and what it last drew.
  if (const HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) {
    for (const RadarBlip& b : radar->blips)
      if (b.flags & kBlipInUse)
        mix(uint64_t(uint32_t(b.generation)) | uint64_t(uint32_t(b.kind)) << 32 |
            uint64_t(uint32_t(b.icon)) << 48);
    mix(uint64_t(uint32_t(radar->viewMode)));
  }
  mix(uint64_t(uint32_t(CurrentHudState().tasksListed)) |
      uint64_t(CurrentHudState().radarCategoryMask) << 32);
  mix(uint64_t(uint32_t(CurrentHudState().radarBlipsShown)) |
      uint64_t(uint32_t(CurrentHudState().radarTilesDrawn)) << 32);
  return hash;
}

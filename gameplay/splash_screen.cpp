#include "gameplay/splash_screen.h"

#include <cstdio>

#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/render_service.h"

int32_t SplashScreen::s_slot = -1;
NiTexturePtr SplashScreen::s_texture;
int32_t SplashScreen::s_framesDrawn = 0;

void SplashScreen::Show(const char* dictionary, const char* texture) {
  Hide();
  if (!dictionary || !texture || !*dictionary || !*texture) return;
  int slot = CTxdStore::FindSlot(dictionary);
  if (slot < 0) slot = CTxdStore::FindOrAddSlot(dictionary);
  if (slot < 0) return;
  char path[128];
  std::snprintf(path, sizeof path, "TXD/%s.NFT", dictionary);
  // A file that does not load leaves the slot empty and nothing shown; the slot still counts
  // as held, so the next Show or Hide gives it back.
  CTxdStore::LoadSlotFile(slot, path);
  CTxdStore::AddSlotRef(slot);
  s_slot = slot;
  CTxdStore::SaveCurrent();
  CTxdStore::MakeCurrent(slot);
  const TexDictionary* d = CTxdStore::GetDictionary(slot);
  s_texture = d ? d->FindTexture(texture) : nullptr;
  CTxdStore::RestoreCurrent();
}

void SplashScreen::Hide() {
  if (s_slot < 0) return;
  if (CTxdStore::GetNumRefs(s_slot) > 0) CTxdStore::DropSlotRef(s_slot);
  s_texture = nullptr;
  CTxdStore::UnloadSlot(s_slot);
  s_slot = -1;
}

void SplashScreen::Render() {
  if (!s_texture) return;
  static constexpr int kStates[][2] = {{6, 0}, {8, 0}, {10, 5}, {11, 6}, {12, 1}, {9, 2}, {2, 3}};
  for (const auto& s : kStates) RwSetRenderState(s[0], s[1]);
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  svc::Render().DrawScreenPicture(0.0f, 0.0f, 640.0f, 480.0f, s_texture, kWhite);
  ++s_framesDrawn;
}

// The dictionary went with the texture store's own reset.
void SplashScreen::ResetState() {
  s_texture = nullptr;
  s_slot = -1;
  s_framesDrawn = 0;
}

uint64_t SplashScreen::HashState(uint64_t h) {
  h ^= uint64_t(static_cast<uint32_t>(s_slot)) | uint64_t(s_texture ? 1 : 0) << 32;
  return h * 0x100000001b3ull;
}

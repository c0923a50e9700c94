// A television show's channel dictionary over arbitrary bytes: the bytes
// are read as the texture dictionary "TestC0" and the show steps through
// it, taking each frame it names and letting it go at the show's end.
#include <cstddef>
#include <cstdint>

#include "engine/core/ni_init.h"
#include "engine/core/ni_texture.h"
#include "fx/tag_overlays.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"

namespace {

// The texture store alone: nothing is streamed, the one dictionary is in or not.
class StoreShows : public ShowSource {
 public:
  int16_t FindDictionary(const char* name) override {
    return static_cast<int16_t>(CTxdStore::FindSlot(name));
  }
  bool Resident(int16_t slot) override { return CTxdStore::GetDictionary(slot) != nullptr; }
  bool BeingRead(int16_t) override { return false; }
  void Request(int16_t) override {}
  void Remove(int16_t) override {}
  void* TakeTexture(int16_t slot, const char* name) override {
    const TexDictionary* dictionary = CTxdStore::GetDictionary(slot);
    NiTexture* texture = dictionary && name ? dictionary->FindTexture(name) : nullptr;
    if (texture) texture->IncRefCount();
    return texture;
  }
  bool HasTexture(int16_t slot, const char* name) override {
    const TexDictionary* dictionary = CTxdStore::GetDictionary(slot);
    return dictionary && name && dictionary->FindTexture(name);
  }
  void ReleaseTexture(void* texture) override {
    if (texture) static_cast<NiTexture*>(texture)->DecRefCount();
  }
  uint32_t SoundKey(const char*) override { return 1; }
  bool StreamReady(uint32_t) override { return true; }
  bool StreamPlaying(uint32_t) override { return true; }
  void StartStream(uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    CTxdStore::Init();
    return true;
  }();
  (void)once;
  if (size > 1u << 20) return 0;
  const int slot = CTxdStore::FindOrAddSlot("TestC0");
  if (slot < 0) return 0;
  CTxdStore::LoadSlotFromBuffer(slot, data, static_cast<uint32_t>(size));
  StoreShows shows;
  {
    TagOverlayManager overlays;
    overlays.AddTelevision();
    // Past the first frames and back round to the channel's start.
    for (int i = 0; i < 4; ++i) overlays.UpdateShow(TagOverlayManager::kShowFrameSeconds, shows);
    overlays.ReleaseShow(shows);
  }
  CTxdStore::UnloadSlot(slot);
  CTxdStore::DeleteSlot(slot);
  return 0;
}

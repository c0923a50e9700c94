/*
 * Copies textures out of one dictionary into a fixed array and hands out small odd numbers that
 * stand for places in it. Register is the main path: it hashes the name, appends the texture if
 * the key is new, then encodes the index. The dictionary must be loaded before names are
 * registered, since AddTexture searches its slot.
 */
#include "fx/effect_texture_table.h"

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"

EffectTextureTable g_effectTextureTable;

namespace {
constexpr const char* kSlotName = "EffectTextures";
}

void EffectTextureTable::LoadDictionary(const char* path) {
  ScopedMemoryTag tag(MemoryTagName::kUserInterface);
  // Set before anything can fail, so Loaded() means the load was tried, not that the textures are
  // there.
  loaded_ = true;
  const int slot = CTxdStore::FindOrAddSlot(kSlotName);
  if (slot < 0) {
    plat::Log("effects: no texture dictionary slot left for '%s'", kSlotName);
    return;
  }
  if (!path || !CTxdStore::LoadSlotFile(slot, path)) {
    plat::Log("effects: the effect textures '%s' could not be read", path ? path : "");
    return;
  }
  CTxdStore::AddSlotRef(slot);
}

void EffectTextureTable::UnloadDictionary() {
  const int slot = CTxdStore::FindSlot(kSlotName);
  if (slot >= 0) CTxdStore::DeleteSlot(slot);
}

bool EffectTextureTable::Contains(HashID key) const {
  for (int i = 0; i < count_; ++i)
    if ((entries_[i].inUse & 1) && entries_[i].key == key) return true;
  return false;
}

bool EffectTextureTable::AddTexture(const char* name) {
  if (!name || count_ >= kEntries) return false;
  const int slot = CTxdStore::FindSlot(kSlotName);
  const TexDictionary* dictionary = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  NiTexture* texture = dictionary ? dictionary->FindTexture(name) : nullptr;
  if (!texture) return false;
  // No check for duplicates here; Register asks Contains first. Entries are only appended, so an
  // index stays good until Reset.
  Entry& e = entries_[count_++];
  e.inUse = 1;
  e.key = ComputeNameHash(name);
  e.texture = texture;
  return true;
}

int EffectTextureTable::FindIndex(HashID key) const {
  for (int i = 0; i < count_; ++i)
    if ((entries_[i].inUse & 1) && entries_[i].key == key) return i;
  return 0;
}

// Index 0 gives 1 and index 3 gives 7; shifting the reference right by one gives the index back.
void EffectTextureTable::SetTextureReference(uint16_t* reference, HashID key) const {
  *reference = static_cast<uint16_t>(1 + 2 * FindIndex(key));
}

uint16_t EffectTextureTable::Register(const char* lowerName) {
  const HashID key = ComputeNameHash(lowerName);
  if (!Contains(key)) AddTexture(lowerName);
  uint16_t reference = 0;
  SetTextureReference(&reference, key);
  return reference;
}

NiTexture* EffectTextureTable::TextureAt(int index) const {
  return index >= 0 && index < count_ ? entries_[index].texture : nullptr;
}

void EffectTextureTable::Reset() {
  // Assigning an empty entry drops its smart pointer's hold on the texture.
  for (Entry& e : entries_) e = Entry{};
  count_ = 0;
  loaded_ = false;
}

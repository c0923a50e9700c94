#pragma once
// The textures particle systems and trails name, taken once from the
// "EffectTextures" dictionary. Definitions hold a small reference into the
// table rather than a texture, so drawing never looks a name up.
#include <cstdint>

#include "app/core/name_hash.h"
#include "engine/core/ni_texture.h"

class EffectTextureTable {
 public:
  static constexpr int kEntries = 128;
  struct Entry {
    uint8_t inUse = 0;  // bit 0
    HashID key = 0;
    NiTexturePtr texture;
  };

  // Reads the dictionary file into the "EffectTextures" slot and holds it.
  void LoadDictionary(const char* path);
  void UnloadDictionary();
  bool Contains(HashID key) const;
  // Appends the dictionary's texture of that name; false (nothing added)
  // when the dictionary lacks it or the table is full.
  bool AddTexture(const char* name);
  // The first entry in use with the key; 0 when none has it.
  int FindIndex(HashID key) const;
  // 1 + 2 × the key's index: bit 0 says a texture is named.
  void SetTextureReference(uint16_t* reference, HashID key) const;
  // Adds a lower-cased name when missing and gives its reference.
  uint16_t Register(const char* lowerName);
  NiTexture* TextureAt(int index) const;
  bool Loaded() const { return loaded_; }
  int Count() const { return count_; }
  // Every entry let go and the slot forgotten (program start and tests).
  void Reset();

 private:
  bool loaded_ = false;
  Entry entries_[kEntries];
  int count_ = 0;
};

extern EffectTextureTable g_effectTextureTable;

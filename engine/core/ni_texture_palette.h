#pragma once
// Texture palettes: the streams' name-to-texture map. Textures are held as
// engine objects until the texture classes exist; the widened search over
// every loaded texture joins them.
#include "engine/core/ni_containers.h"
#include "engine/core/ni_object.h"

class NiTexturePalette : public NiRefObject {
 public:
  virtual NiObject* GetTexture(const char* name, NiObject* requester) const = 0;
  virtual void SetTexture(const char* name, NiObject* texture) = 0;
};

class NiDefaultTexturePalette : public NiTexturePalette {
 public:
  explicit NiDefaultTexturePalette(bool searchAll = false) : m_searchAll(searchAll) {}
  ~NiDefaultTexturePalette() override;
  NiObject* GetTexture(const char* name, NiObject* requester) const override;
  void SetTexture(const char* name, NiObject* texture) override;
  bool GetSearchAll() const { return m_searchAll; }
  uint32_t GetCount() const { return m_entries.size(); }

 private:
  struct Entry {
    char* name = nullptr;  // NiMemAlloc copy
    NiPointer<NiObject> texture;
  };
  NiVector<Entry> m_entries;
  bool m_searchAll;
};

/*
 * Maps names to textures by a linear, case-sensitive search, with each name held as a private
 * copy.
 */
#include "engine/core/ni_texture_palette.h"

#include <cstring>

NiDefaultTexturePalette::~NiDefaultTexturePalette() {
  for (Entry& e : m_entries) NiMemFree(e.name);
}

NiObject* NiDefaultTexturePalette::GetTexture(const char* name, NiObject*) const {
  if (!name) return nullptr;
  for (const Entry& e : m_entries)
    if (std::strcmp(e.name, name) == 0) return e.texture;
  return nullptr;
}

void NiDefaultTexturePalette::SetTexture(const char* name, NiObject* texture) {
  if (!name) return;
  for (Entry& e : m_entries)
    if (std::strcmp(e.name, name) == 0) {
      e.texture = texture;
      return;
    }
  const size_t n = std::strlen(name);
  char* copy = static_cast<char*>(NiMemAlloc(n + 1));
  if (!copy) return;
  std::memcpy(copy, name, n + 1);
  Entry e;
  e.name = copy;
  e.texture = texture;
  // Entry does not free its own name; the palette's destructor does that for stored entries, so a
  // failed append must release the copy here.
  if (!m_entries.push_back(std::move(e))) NiMemFree(copy);
}

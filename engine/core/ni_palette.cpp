/*
 * Keeps a colour table in an array of its own, plus one renderer object that is deleted with it.
 * The array changes size in Resize alone, which leaves the count at zero and the pointer null
 * together, and the constructor, Assign and the stream loader each fill it afterwards.
 * Construction from entries and a completed load then hand the palette to the current renderer, if
 * there is one; Assign only drops the old renderer data.
 */
#include "engine/core/ni_palette.h"

#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiPalette, NiObject);

NiPalette::NiPalette() = default;

NiPalette::NiPalette(bool hasAlpha, uint32_t count, const PaletteEntry* entries)
    : m_bAlpha(hasAlpha) {
  // Null entries turn any count into 0, so the palette is empty rather than uninitialised. Resize
  // succeeds for 0 too, hence the second test before copying.
  if (Resize(entries ? count : 0) && m_uiEntries)
    std::memcpy(m_pkPalette, entries, size_t(m_uiEntries) * sizeof(PaletteEntry));
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) renderer->CreatePaletteRendererData(this);
}

NiPalette::NiPalette(const NiPalette& other)
    : NiPalette(other.m_bAlpha, other.m_uiEntries, other.m_pkPalette) {}

NiPalette::~NiPalette() {
  NiMemFree(m_pkPalette);
  delete m_pkRendererData;
}

NiObject* NiPalette::CreateObject() { return new NiPalette; }

bool NiPalette::Resize(uint32_t count) {
  if (count == m_uiEntries) return true;
  NiMemFree(m_pkPalette);
  m_pkPalette = nullptr;
  // Cleared before the allocation, so a failure leaves a valid empty palette. Old colours are not
  // carried over, and new entries hold no values until the caller writes them.
  m_uiEntries = 0;
  if (!count) return true;
  m_pkPalette = static_cast<PaletteEntry*>(NiMemAlloc(size_t(count) * sizeof(PaletteEntry)));
  if (!m_pkPalette) {
    plat::Log("palette: no memory for %u entries; the palette is empty", count);
    return false;
  }
  m_uiEntries = count;
  return true;
}

void NiPalette::SetRendererData(RendererData* data) {
  // Passing the object already held must not delete it, since it is stored again below.
  if (data != m_pkRendererData) delete m_pkRendererData;
  m_pkRendererData = data;
}

void NiPalette::Assign(const NiPalette& other) {
  if (&other == this) return;
  SetRendererData(nullptr);
  m_bAlpha = other.m_bAlpha;
  m_uiRevID = 1;
  if (Resize(other.m_uiEntries) && m_uiEntries)
    std::memcpy(m_pkPalette, other.m_pkPalette, size_t(m_uiEntries) * sizeof(PaletteEntry));
}

void NiPalette::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_bAlpha = stream.LoadBool();
  uint32_t count = 0;
  stream.LoadValue(count);
  if (!stream.CheckCount(count, sizeof(PaletteEntry)) || !Resize(count)) return;
  // Single bytes: entries are never swapped.
  stream.LoadValues(reinterpret_cast<uint8_t*>(m_pkPalette), count * 4);
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) renderer->CreatePaletteRendererData(this);
}

void NiPalette::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveBool(m_bAlpha);
  stream.SaveValue(m_uiEntries);
  stream.SaveValues(reinterpret_cast<const uint8_t*>(m_pkPalette), m_uiEntries * 4);
}

bool NiPalette::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiPalette*>(other);
  if (m_bAlpha != o->m_bAlpha || m_uiEntries != o->m_uiEntries) return false;
  // Revision and renderer data play no part in equality.
  return !m_uiEntries ||
         std::memcmp(m_pkPalette, o->m_pkPalette, size_t(m_uiEntries) * sizeof(PaletteEntry)) == 0;
}

void NiPalette::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPalette"));
}

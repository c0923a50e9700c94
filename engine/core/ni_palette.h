#pragma once
// The colour table of palettized pixel data: entries of red, green, blue
// and alpha bytes, shared by reference between images and textures.
#include <cstdint>

#include "engine/core/ni_object.h"

class NiPalette : public NiObject {
  NiDeclareRTTI;

 public:
  struct PaletteEntry {
    uint8_t m_ucRed = 0;
    uint8_t m_ucGreen = 0;
    uint8_t m_ucBlue = 0;
    uint8_t m_ucAlpha = 0;
    bool operator==(const PaletteEntry&) const = default;
  };
  static_assert(sizeof(PaletteEntry) == 4);

  // What a renderer keeps for a palette; deleted with it.
  class RendererData : public NiMemObject {
   public:
    virtual ~RendererData() = default;
  };

  // Empty: no alpha, no entries, revision 1; no renderer call.
  NiPalette();
  // Copies count entries and offers the palette to the current renderer.
  NiPalette(bool hasAlpha, uint32_t count, const PaletteEntry* entries);
  NiPalette(const NiPalette& other);
  NiPalette& operator=(const NiPalette&) = delete;
  ~NiPalette() override;
  static NiObject* CreateObject();

  // Takes the other's flag and entries; drops the renderer data, sets the
  // revision to 1 and keeps the entry array when the counts agree.
  void Assign(const NiPalette& other);

  bool GetHasAlpha() const { return m_bAlpha; }
  uint32_t GetNumEntries() const { return m_uiEntries; }
  const PaletteEntry* GetEntries() const { return m_pkPalette; }
  PaletteEntry* GetEntries() { return m_pkPalette; }
  uint32_t GetRevisionID() const { return m_uiRevID; }
  void MarkAsChanged() { ++m_uiRevID; }
  RendererData* GetRendererData() const { return m_pkRendererData; }
  // Deletes the data held before.
  void SetRendererData(RendererData* data);

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Keeps the array when the count is unchanged; false without memory.
  bool Resize(uint32_t count);

  bool m_bAlpha = false;
  uint32_t m_uiEntries = 0;
  uint32_t m_uiRevID = 1;
  PaletteEntry* m_pkPalette = nullptr;
  RendererData* m_pkRendererData = nullptr;
};
using NiPalettePtr = NiPointer<NiPalette>;

#pragma once
// Rectangles of one texture drawn straight onto the screen: each has its
// place in pixels, its place in the texture in texels and a colour. The
// marks say what changed since the renderer last wrote the rectangles'
// vertices into the buffer data it keeps for them.
#include <cstdint>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_renderer.h"

class NiTexturingProperty;

class NiScreenTexture : public NiRefObject {
 public:
  struct ScreenRect {
    int16_t m_sPixTop = 0;
    int16_t m_sPixLeft = 0;
    uint16_t m_usPixWidth = 0;
    uint16_t m_usPixHeight = 0;
    uint16_t m_usTexTop = 0;
    uint16_t m_usTexLeft = 0;
    NiColorA m_kColor{1.0f, 1.0f, 1.0f, 1.0f};
  };
  // What changed: positions, texture coordinates, colours, the count.
  enum : uint16_t {
    VERTEX_MASK = 1,
    TEXTURE_MASK = 2,
    COLOR_MASK = 4,
    RECTANGLE_COUNT_MASK = 8,
    EVERYTHING_MASK = 15
  };

  explicit NiScreenTexture(NiTexturingProperty* texturing = nullptr);
  ~NiScreenTexture() override;

  NiTexturingProperty* GetTexturingProperty() const { return m_spTexturing; }
  // Appends a rectangle; its index (0xFFFF once 65,535 are held).
  uint16_t AddNewScreenRect(int16_t top, int16_t left, uint16_t width, uint16_t height,
                            uint16_t texTop, uint16_t texLeft, const NiColorA& color);
  void RemoveAllScreenRects();
  uint16_t GetNumScreenRects() const { return uint16_t(m_kRects.size()); }
  const ScreenRect* GetScreenRects() const { return m_kRects.data(); }
  ScreenRect* GetScreenRect(uint16_t i) { return i < m_kRects.size() ? &m_kRects[i] : nullptr; }
  uint16_t GetRevisionID() const { return m_usDirty; }
  void MarkAsChanged(uint16_t marks) { m_usDirty |= marks; }
  void ClearRevisionID() { m_usDirty = 0; }
  // The renderer's buffer data for the rectangles (not owned here).
  void* GetRendererData() const { return m_pvRendererData; }
  void SetRendererData(void* data) { m_pvRendererData = data; }

 private:
  NiPointer<NiTexturingProperty> m_spTexturing;
  std::vector<ScreenRect> m_kRects;
  uint16_t m_usDirty = EVERYTHING_MASK;
  void* m_pvRendererData = nullptr;
};
using NiScreenTexturePtr = NiPointer<NiScreenTexture>;

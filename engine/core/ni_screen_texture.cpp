/*
 * Keeps the rectangle list and sets all the change marks whenever a rectangle is added or the list
 * is emptied.
 */
#include "engine/core/ni_screen_texture.h"

#include "engine/core/ni_texturing_property.h"

NiScreenTexture::NiScreenTexture(NiTexturingProperty* texturing) : m_spTexturing(texturing) {}

NiScreenTexture::~NiScreenTexture() { NiRenderer::PurgeScreenTexture(this); }

uint16_t NiScreenTexture::AddNewScreenRect(int16_t top, int16_t left, uint16_t width,
                                           uint16_t height, uint16_t texTop, uint16_t texLeft,
                                           const NiColorA& color) {
  // The highest index handed out is 65,534, so 0xFFFF can only mean a full list, and the count
  // still fits 16 bits.
  if (m_kRects.size() >= 0xFFFF) return 0xFFFF;
  m_kRects.push_back({top, left, width, height, texTop, texLeft, color});
  m_usDirty = EVERYTHING_MASK;
  return uint16_t(m_kRects.size() - 1);
}

void NiScreenTexture::RemoveAllScreenRects() {
  m_kRects.clear();
  m_usDirty = EVERYTHING_MASK;
}

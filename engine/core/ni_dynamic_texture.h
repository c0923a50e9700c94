#pragma once
// A texture whose pixels the application writes itself: the renderer makes
// the device image, the application locks it, writes and unlocks it. Never
// in scene files.
#include <cstdint>

#include "engine/core/ni_texture.h"

class NiDynamicTexture : public NiTexture {
  NiDeclareRTTI;

 public:
  // Null without a renderer or when it cannot make the texture; a side that
  // is 0 or not a power of two needs a renderer with free sizes.
  // A tiled texture (laid out in the device's memory tiles) is one the
  // renderers here refuse.
  static NiDynamicTexture* Create(uint32_t width, uint32_t height,
                                  const FormatPrefs& prefs = FormatPrefs(), uint32_t flag = 0,
                                  bool tiled = false);
  bool GetTiled() const { return m_bTiled; }
  uint32_t GetWidth() const override;
  uint32_t GetHeight() const override;
  uint32_t GetCreationFlag() const { return m_uiFlag; }
  // The first texel and the row pitch in bytes; null (pitch 0) when the
  // renderer cannot lock.
  void* Lock(int32_t& pitch);
  void Unlock();

 protected:
  NiDynamicTexture(uint32_t width, uint32_t height, uint32_t flag)
      : m_uiWidth(width), m_uiHeight(height), m_uiFlag(flag) {}

 private:
  uint32_t m_uiWidth;
  uint32_t m_uiHeight;
  uint32_t m_uiFlag;
  bool m_bTiled = false;
};
using NiDynamicTexturePtr = NiPointer<NiDynamicTexture>;

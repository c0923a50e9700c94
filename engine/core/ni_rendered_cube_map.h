#pragma once
// A render-target cube texture: six square face buffers, positive X,
// negative X, positive Y, negative Y, positive Z, negative Z.
#include <cstdint>

#include "engine/core/ni_texture.h"

class NiRenderedCubeMap : public NiRenderedTexture {
  NiDeclareRTTI;

 public:
  static constexpr uint32_t FACE_NUM = 6;

  // Null without a renderer, for an edge that is 0 or not a power of two
  // (whatever the renderer allows for flat textures), or when the renderer
  // cannot make the cube's data.
  static NiRenderedCubeMap* Create(uint32_t edge, NiRenderer* renderer,
                                   const FormatPrefs& prefs = FormatPrefs());

  uint32_t GetWidth() const override;
  uint32_t GetHeight() const override;
  Ni2DBuffer* GetFaceBuffer(uint32_t face) const {
    return face < FACE_NUM ? m_aspFaces[face].Get() : nullptr;
  }
  void SetFaceBuffer(uint32_t face, Ni2DBuffer* buffer) {
    if (face < FACE_NUM) m_aspFaces[face] = buffer;
  }

 protected:
  NiRenderedCubeMap() = default;

 private:
  // Released from the last face down with the cube map.
  Ni2DBufferPtr m_aspFaces[FACE_NUM];
};
using NiRenderedCubeMapPtr = NiPointer<NiRenderedCubeMap>;

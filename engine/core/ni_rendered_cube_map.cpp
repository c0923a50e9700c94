/*
 * Builds a cube render target by giving it six square face buffers and then asking the renderer
 * for its device data; the size is read from face 0.
 */
#include "engine/core/ni_rendered_cube_map.h"

#include "engine/core/ni_renderer.h"

NiImplementRTTI(NiRenderedCubeMap, NiRenderedTexture);

NiRenderedCubeMap* NiRenderedCubeMap::Create(uint32_t edge, NiRenderer* renderer,
                                             const FormatPrefs& prefs) {
  // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64.
  if (!renderer || edge == 0 || (edge & (edge - 1)) != 0) return nullptr;
  auto* cube = new NiRenderedCubeMap;
  cube->SetFormatPreferences(prefs);
  for (Ni2DBufferPtr& face : cube->m_aspFaces) face = Ni2DBuffer::Create(edge, edge);
  if (!renderer->CreateRenderedCubeMapRendererData(cube)) {
    cube->DeleteThis();
    return nullptr;
  }
  return cube;
}

uint32_t NiRenderedCubeMap::GetWidth() const {
  return m_aspFaces[0] ? m_aspFaces[0]->GetWidth() : 0;
}

uint32_t NiRenderedCubeMap::GetHeight() const {
  return m_aspFaces[0] ? m_aspFaces[0]->GetHeight() : 0;
}

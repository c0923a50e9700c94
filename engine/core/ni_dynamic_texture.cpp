/*
 * Creates textures through the current renderer and passes locking on to it; each call looks the
 * renderer up again and copes with there being none.
 */
#include "engine/core/ni_dynamic_texture.h"

#include "engine/core/ni_renderer.h"

NiImplementRTTI(NiDynamicTexture, NiTexture);

NiDynamicTexture* NiDynamicTexture::Create(uint32_t width, uint32_t height,
                                           const FormatPrefs& prefs, uint32_t flag, bool tiled) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer || !NiIsTextureSideAllowed(width, renderer) ||
      !NiIsTextureSideAllowed(height, renderer))
    return nullptr;
  auto* texture = new NiDynamicTexture(width, height, flag);
  texture->SetFormatPreferences(prefs);
  texture->m_bTiled = tiled;
  if (!renderer->CreateDynamicTextureRendererData(texture)) {
    // Nothing holds a reference yet, so the texture has to be deleted by hand.
    texture->DeleteThis();
    return nullptr;
  }
  return texture;
}

uint32_t NiDynamicTexture::GetWidth() const {
  // Once the renderer has made its data, that size counts rather than the requested one.
  return GetRendererData() ? GetRendererData()->GetWidth() : m_uiWidth;
}

uint32_t NiDynamicTexture::GetHeight() const {
  return GetRendererData() ? GetRendererData()->GetHeight() : m_uiHeight;
}

void* NiDynamicTexture::Lock(int32_t& pitch) {
  // Set first, so the caller reads 0 when there is no renderer.
  pitch = 0;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  return renderer ? renderer->LockDynamicTexture(GetRendererData(), pitch) : nullptr;
}

void NiDynamicTexture::Unlock() {
  if (NiRenderer* renderer = NiRenderer::GetRenderer())
    renderer->UnLockDynamicTexture(GetRendererData());
}

/*
 * Gives persistent texture data its device-renderer type: comparison accepts only this class or
 * one derived from it before the parent compares contents, and the viewer strings gain this
 * class's header after the parent's.
 */
#include "engine/dx9/ni_dx9_persistent_src_texture_renderer_data.h"

NiImplementRTTI(NiDX9PersistentSrcTextureRendererData, NiPersistentSrcTextureRendererData);

bool NiDX9PersistentSrcTextureRendererData::IsEqualTo(const NiObject* other) const {
  if (!other || !other->IsKindOf(&ms_RTTI)) return false;
  return NiPersistentSrcTextureRendererData::IsEqualTo(other);
}

void NiDX9PersistentSrcTextureRendererData::AddDescriptionStrings(
    NiViewerStringsArray* strings) const {
  NiPersistentSrcTextureRendererData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiDX9PersistentSrcTextureRendererData"));
}

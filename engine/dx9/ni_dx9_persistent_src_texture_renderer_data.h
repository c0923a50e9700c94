#pragma once
// The device renderer's form of persistent source-texture data: the same
// stored pixels, made by scene files for the parent's block name while the
// renderer lives, and saved under the parent's name.
#include "engine/core/ni_persistent_src_texture_renderer_data.h"

class NiDX9PersistentSrcTextureRendererData : public NiPersistentSrcTextureRendererData {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject() { return new NiDX9PersistentSrcTextureRendererData; }
  const NiClassRecord* GetStreamableClassRecord() const override {
    return &NiPersistentSrcTextureRendererData::ms_RTTI;
  }
  // Equal only to data of this class with equal contents.
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

#pragma once
// Stands in for the fragment material until the material system is built:
// a material with its program versions and the identifier it writes into
// material descriptors. It generates no programs yet, so it answers no
// shader and the renderer's own path draws.
#include <cstdint>

#include "engine/core/ni_material.h"

class NiFragmentMaterial : public NiMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiFragmentMaterial(const NiFixedString& name, uint32_t vertexVersion, uint32_t geometryVersion,
                     uint32_t pixelVersion, const NiFixedString& descriptorName);

  bool IsShaderCurrent(NiShader*, const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                       const NiDynamicEffectState*, uint32_t) override {
    return false;
  }
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t) override {
    return nullptr;
  }
  void UnloadShaders() override {}

  uint32_t GetVertexProgramVersion() const { return m_uiVersions[0]; }
  uint32_t GetGeometryProgramVersion() const { return m_uiVersions[1]; }
  uint32_t GetPixelProgramVersion() const { return m_uiVersions[2]; }
  // The identifier written into every material descriptor it fills.
  const NiFixedString& GetDescriptorName() const { return m_kDescriptorName; }
  // The program caches the renderer gives it, by program type (0 vertex,
  // 1 pixel); held counted. The cache class lives above the core.
  virtual void SetProgramCache(NiRefObject* cache, uint32_t type) {
    if (type < 2) m_aspProgramCaches[type] = cache;
  }
  NiRefObject* GetProgramCache(uint32_t type) const {
    return type < 2 ? m_aspProgramCaches[type].Get() : nullptr;
  }

 private:
  uint32_t m_uiVersions[3];
  NiFixedString m_kDescriptorName;
  NiPointer<NiRefObject> m_aspProgramCaches[2];
};

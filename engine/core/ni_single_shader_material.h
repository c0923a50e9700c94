#pragma once
// Stands in for the single-shader material until the render resources are
// built: a material registered under a shader's name that answers no shader
// yet (there is no shader retrieval), keeps none, and records each creation
// ("NiSingleShaderMaterial::Create").
#include "engine/core/ni_material.h"

class NiSingleShaderMaterial : public NiMaterial {
 public:
  explicit NiSingleShaderMaterial(const NiFixedString& shaderName);
  // The registered material of that name (whatever its class), else a new
  // one; null for a null or empty name.
  static NiMaterial* Create(const NiFixedString& shaderName, bool retrieve);
  const NiFixedString& GetShaderName() const { return m_kShaderName; }

  bool IsShaderCurrent(NiShader* shader, const NiGeometry*, const NiSkinInstance*,
                       const NiPropertyState*, const NiDynamicEffectState*, uint32_t) override;
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t) override {
    return nullptr;
  }
  void UnloadShaders() override {}

 private:
  NiFixedString m_kShaderName;
};

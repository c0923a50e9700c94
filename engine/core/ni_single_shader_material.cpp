#include "engine/core/ni_single_shader_material.h"

#include "platform/call_record.h"

NiSingleShaderMaterial::NiSingleShaderMaterial(const NiFixedString& shaderName)
    : NiMaterial(shaderName), m_kShaderName(shaderName) {}

NiMaterial* NiSingleShaderMaterial::Create(const NiFixedString& shaderName, bool) {
  plat::RecordCall("NiSingleShaderMaterial::Create");
  if (!shaderName.Exists() || !*shaderName.c_str()) return nullptr;
  if (NiMaterial* existing = NiMaterial::FindByName(shaderName)) return existing;
  return new NiSingleShaderMaterial(shaderName);
}

bool NiSingleShaderMaterial::IsShaderCurrent(NiShader* shader, const NiGeometry*,
                                             const NiSkinInstance*, const NiPropertyState*,
                                             const NiDynamicEffectState*, uint32_t) {
  return shader && shader->GetName() == m_kShaderName;
}

#pragma once
// The engine's side of one effect parameter: made once from the parser's
// description (publishing it as a shader attribute or a global constant),
// then asked per pass to put its current value into the effect: an
// engine-defined value, a light's or texture effect's property, the
// geometry's extra data, a global constant or a texture. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_shader_description.h"
#include "engine/dx9/effect/ni_d3dx_effect_parser.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "platform/effect.h"

// The user-interface descriptions of an effect file's parameters, one per
// name. Flag bit 0 of an attribute marks it hidden.
class NiD3DXEffectAttributeList {
 public:
  static constexpr int HIDDEN_FLAG = 0;
  ~NiD3DXEffectAttributeList();
  // Null (nothing added) when the name is already listed.
  NiShaderAttribute* Add(const char* name, bool hidden);
  NiShaderAttribute* Find(const char* name) const;
  uint32_t GetCount() const { return uint32_t(m_kAttributes.size()); }
  NiShaderAttribute* GetAt(uint32_t i) const {
    return i < m_kAttributes.size() ? m_kAttributes[i].Get() : nullptr;
  }

 private:
  std::vector<NiPointer<NiShaderAttribute>> m_kAttributes;
};

class NiD3DXEffectParameter {
 public:
  enum Result : uint32_t { SET = 0, NO_SOURCE = 16, FAILED = 80, EFFECT_MISSING = 96 };
  // Texture-map selectors.
  static constexpr uint32_t MAP_DECAL = 0x1000000, MAP_SHADER = 0x2000000;

  NiD3DXEffectParameter() = default;
  ~NiD3DXEffectParameter();
  NiD3DXEffectParameter(const NiD3DXEffectParameter&) = delete;
  NiD3DXEffectParameter& operator=(const NiD3DXEffectParameter&) = delete;

  bool Initialize(const NiD3DXEffectParameterDesc* desc, NiD3DXEffectAttributeList* attributes);
  uint32_t SetParameter(plat::fx::Effect* effect, const NiD3DShaderConstantMap::DrawArgs& args,
                        bool passHasVertexShader);
  void ReleaseTexture() { m_uiTexture = 0; }
  void ReleaseResources();
  // The process-wide scratch the bone-matrix uploads share.
  static void ReleaseBoneScratch();

  // The effect's handle, looked up by name when the file is bound.
  bool Bind(plat::fx::Effect* effect);
  plat::fx::Handle GetHandle() const { return m_uiHandle; }
  const NiFixedString& GetName() const { return m_kName; }
  bool IsGlobal() const { return m_bGlobal; }
  uint32_t GetPredefinedMapping() const { return m_uiPredefined; }
  uint32_t GetObjectProperty() const { return m_uiObjectProperty; }
  uint32_t GetKind() const { return m_uiKind; }
  uint32_t GetMap() const { return m_uiMap; }
  uint32_t GetArrayCount() const { return m_uiArrayCount; }
  uint32_t GetExtra() const { return m_uiExtra; }
  uint32_t GetObjectType() const { return m_uiObjectType; }
  bool IsUsed() const { return m_bUsed; }
  void SetUsed(bool used) { m_bUsed = used; }

 private:
  uint32_t SetPredefined(plat::fx::Effect* effect, const NiD3DShaderConstantMap::DrawArgs& args,
                         bool passHasVertexShader);
  uint32_t SetBoneMatrices(plat::fx::Effect* effect, const NiD3DShaderConstantMap::DrawArgs& args);
  uint32_t SetObjectValue(plat::fx::Effect* effect, const NiD3DShaderConstantMap::DrawArgs& args);
  uint32_t SetTextureValue(plat::fx::Effect* effect, const NiD3DShaderConstantMap::DrawArgs& args);
  uint32_t SetFromData(plat::fx::Effect* effect, const float* floats, uint32_t count,
                       uint32_t bytes, const void* raw);
  uint32_t SetArray(plat::fx::Effect* effect, const float* floats, uint32_t count);

  plat::fx::Handle m_uiHandle = 0;
  NiFixedString m_kName;
  bool m_bGlobal = false;
  uint32_t m_uiPredefined = 0;
  uint32_t m_uiObjectProperty = 0;
  uint32_t m_uiKind = 0;
  uint32_t m_uiTextureType = 0;
  uint32_t m_uiValueCount = 0;
  uint32_t m_uiArrayCount = 0;
  uint32_t m_uiExtra = 0;
  std::string m_kFileName;
  std::string m_kTarget;
  uint32_t m_uiMap = 0;
  uint32_t m_uiTexture = 0;
  uint32_t m_uiColumns = 0, m_uiRows = 0;
  uint32_t m_uiObjectType = 0;
  bool m_bUsed = false;
  bool m_bGlobalRegistered = false;
};

#pragma once
// The simplest material: it always answers with one named shader from the
// shader factory, whatever the geometry; and the library that offers one
// such material for every shader the factory's libraries describe.
#include "engine/core/ni_material.h"

class NiShaderLibrary;

class NiSingleShaderMaterial : public NiMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  // The shader is held and initialised now when it is not yet.
  NiSingleShaderMaterial(const NiFixedString& materialName, NiShader* shader, bool keepShader);
  // With the retrieve flag the factory is asked once for the shader, which
  // only warms its cache; nothing is kept.
  NiSingleShaderMaterial(const NiFixedString& materialName, const char* shaderName, bool retrieve);
  ~NiSingleShaderMaterial() override;

  // Null for a null shader; else the material registered under the shader's
  // name, or a new one holding the shader.
  static NiMaterial* CreateFromShader(NiShader* shader, bool keepShader);
  // The registered material of that name (whatever its class), else a new
  // one; null for a null or empty name.
  static NiMaterial* Create(const char* shaderName, bool retrieve);

  const NiFixedString& GetShaderName() const { return m_kShaderName; }
  NiShader* GetCachedShader() const { return m_spCachedShader; }
  bool GetKeepShader() const { return m_bKeepShader; }

  bool IsShaderCurrent(NiShader* shader, const NiGeometry*, const NiSkinInstance*,
                       const NiPropertyState*, const NiDynamicEffectState*, uint32_t) override;
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t implementation) override;
  bool GetVertexInputSemantics(NiGeometry* geometry, uint32_t implementation,
                               NiShaderElementList& list) override;
  void UnloadShaders() override;

 private:
  // The held shader when it serves the implementation, else the factory's
  // initialised one; null without either.
  NiShader* FindShader(uint32_t implementation);

  NiFixedString m_kShaderName;
  NiShaderPtr m_spCachedShader;
  bool m_bKeepShader = false;
};

class NiSingleShaderMaterialLibrary : public NiMaterialLibrary {
 public:
  NiSingleShaderMaterialLibrary();

  NiMaterial* GetMaterial(const NiFixedString& name) override;
  const char* GetMaterialName(uint32_t index) override;
  uint32_t GetMaterialCount() override;
  NiShaderDescriptionBase* GetFirstMaterialDesc() override;
  NiShaderDescriptionBase* GetNextMaterialDesc() override;

  // The one instance, made and dropped by the engine's start-up and shutdown.
  static void CreateInstance();
  static void DestroyInstance();
  static NiSingleShaderMaterialLibrary* GetInstance() { return ms_pkInstance; }

 private:
  NiShaderLibrary* m_pkCursorLibrary = nullptr;
  uint32_t m_uiCursorIndex = 0;

  static NiSingleShaderMaterialLibrary* ms_pkInstance;
};

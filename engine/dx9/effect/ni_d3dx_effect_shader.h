#pragma once
// The engine shader one effect technique hands out: the renderer walks it
// like any other shader, and each pass is the effect's pass, begun, given
// the technique's parameters and committed, with everything the effect
// sets going through the one effect state manager. Main thread only.
#include <cstdint>

#include "engine/dx9/ni_d3d_shader.h"
#include "platform/effect.h"

class NiD3DXEffectTechnique;

class NiD3DXEffectShader : public NiD3DShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiD3DXEffectShader();
  ~NiD3DXEffectShader() override;

  bool Initialize() override;
  bool SetupGeometry(NiGeometry* geometry) override;
  uint32_t PreProcessPipeline(const DrawContext& context) override;
  uint32_t UpdatePipeline(const DrawContext&) override { return 0; }
  uint32_t SetupRenderingPass(const DrawContext&) override { return 0; }
  uint32_t SetupTransformations(const DrawContext& context) override;
  uint32_t SetupShaderPrograms(const DrawContext& context) override;
  uint32_t PostRender(const DrawContext& context) override;
  uint32_t FirstPass() override;
  uint32_t NextPass() override;
  void OnDeviceLost() override;
  void OnDeviceReset() override;
  void HandleLostDevice() override;
  void HandleResetDevice() override { LoadEffect(); }
  bool GetVertexShaderPresentAll() const override;
  bool GetVertexShaderPresentAny() const override;
  bool GetPixelShaderPresentAll() const override;
  bool GetPixelShaderPresentAny() const override;

  void SetTechnique(NiD3DXEffectTechnique* technique) { m_pkTechnique = technique; }
  NiD3DXEffectTechnique* GetTechnique() const { return m_pkTechnique; }
  void SetEffectImplementation(uint32_t implementation) { m_uiImplementation = implementation; }
  void SetBoneFormat(uint32_t rows, bool worldSpace) {
    m_uiBoneRows = rows;
    m_uiWorldSpaceBones = worldSpace ? 1 : 0;
  }
  uint32_t GetBoneRows() const { return m_uiBoneRows; }
  bool GetWorldSpaceBones() const { return m_uiWorldSpaceBones != 0; }
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }
  bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
  plat::fx::Effect* GetEffect() const { return m_pkEffect; }
  // The effect's data let go (its file released the effect); not initialised.
  void DropEffect();
  plat::fx::Handle GetTechniqueHandle() const { return m_uiTechniqueHandle; }

  // PreProcessPipeline sets the cull mode from the geometry while on. The
  // game holds it on only for reflected passes (a mirror's, a shadow
  // generator's that asks), so elsewhere an effect pass names its own; a
  // pass that does keeps it either way, as its states come later.
  static void SetCullModeFromGeometry(bool on) { ms_bCullMode = on; }
  static bool GetCullModeFromGeometry() { return ms_bCullMode; }
  // Passes begun by every effect shader since start (the demo's count).
  static uint64_t GetPassesDrawn() { return ms_uiPassesDrawn; }

 private:
  void LoadEffect();
  void BuildDeclaration();
  bool PassQuery(bool vertex, bool all) const;

  NiD3DXEffectTechnique* m_pkTechnique = nullptr;
  plat::fx::Handle m_uiTechniqueHandle = 0;
  plat::fx::Effect* m_pkEffect = nullptr;
  uint32_t m_uiImplementation = 0;
  uint32_t m_uiBoneRows = 4;
  uint32_t m_uiWorldSpaceBones = 0;
  bool m_bSoftwareVP = false;
  static bool ms_bCullMode;
  static uint64_t ms_uiPassesDrawn;
};
using NiD3DXEffectShaderPtr = NiPointer<NiD3DXEffectShader>;

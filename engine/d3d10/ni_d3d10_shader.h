#pragma once
// The second renderer's shaders. NiD3D10ShaderInterface is what the
// renderer draws with (its readiness, the vertex declaration it expects,
// device objects let go and made again); NiD3D10Shader is the working
// base: passes, an optional render-state group, shader-wide constant maps
// per stage and the skinning settings, and the pipeline steps the draw loop
// calls for every shape.
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader.h"
#include "engine/d3d10/ni_d3d10_render_state_group.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/d3d10/ni_d3d10_shader_pass.h"

class NiD3D10GeometryData;

class NiD3D10ShaderInterface : public NiShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiD3D10ShaderInterface();
  ~NiD3D10ShaderInterface() override;

  bool IsInitialized() override { return m_bInitialized; }
  bool Initialize() override {
    m_bInitialized = true;
    return true;
  }
  virtual bool IsBaseShader() const { return true; }

  NiShaderDeclaration* GetShaderDeclaration() const { return m_spDeclaration; }
  void SetShaderDeclaration(NiShaderDeclaration* declaration) { m_spDeclaration = declaration; }
  virtual void ReleaseDeviceObjects() {}
  virtual void RecreateDeviceObjects() {}
  virtual void* PreparePointGeometry(const DrawContext& context) = 0;
  virtual void* PrepareLineGeometry(const DrawContext& context) = 0;
  bool IsReady() const { return m_bReady; }
  void SetReady(bool ready) { m_bReady = ready; }

 protected:
  bool m_bInitialized = false;

 private:
  bool m_bReady = false;
  NiPointer<NiShaderDeclaration> m_spDeclaration;
};
using NiD3D10ShaderInterfacePtr = NiPointer<NiD3D10ShaderInterface>;

class NiD3D10Shader : public NiD3D10ShaderInterface {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static constexpr uint32_t PIPELINE_SKIP = 0xFFFFFFFFu;

  NiD3D10Shader();
  ~NiD3D10Shader() override;

  bool IsBaseShader() const override { return false; }
  uint32_t PreProcessPipeline(const DrawContext& context) override;
  uint32_t SetupRenderingPass(const DrawContext& context) override;
  uint32_t SetupTransformations(const DrawContext& context) override;
  uint32_t SetupShaderPrograms(const DrawContext& context) override;
  void* PrepareGeometryForRendering(const DrawContext& context) override;
  void* PreparePointGeometry(const DrawContext& context) override;
  void* PrepareLineGeometry(const DrawContext& context) override;
  uint32_t FirstPass() override;
  uint32_t NextPass() override;
  bool SetUsesPropertyStates(bool uses) override {
    m_bUsesPropertyState = uses;
    return true;
  }
  void ReleaseDeviceObjects() override;
  void RecreateDeviceObjects() override;

  void SetBoneParameters(bool transpose, uint32_t rows, bool worldSpace);
  void SetRenderStateGroup(NiD3D10RenderStateGroup* group) { m_spRenderStateGroup = group; }
  NiD3D10RenderStateGroup* GetRenderStateGroup() const { return m_spRenderStateGroup; }
  void AddPass(NiD3D10ShaderPass* pass) { m_kPasses.emplace_back(pass); }
  uint32_t GetPassCount() const { return uint32_t(m_kPasses.size()); }
  NiD3D10ShaderPass* GetPass(uint32_t index) const {
    return index < m_kPasses.size() ? m_kPasses[index].Get() : nullptr;
  }
  NiD3D10ShaderPass* GetCurrentPass() const { return m_pkCurrentPass; }
  uint32_t GetCurrentPassIndex() const { return m_uiCurrentPass; }
  // Shader-wide maps of a stage (0 vertex, 1 pixel, 2 geometry), used in
  // every pass.
  void AddConstantMap(uint32_t programType, NiD3D10ShaderConstantMap* map);

  // The draw arguments of a pipeline step as the passes and maps read them.
  static NiD3D10ShaderPass::DrawArgs ArgsOf(const DrawContext& context, uint32_t pass);

 protected:
  void* PrepareWith(const DrawContext& context, uint32_t kind);

  NiD3D10RenderStateGroupPtr m_spRenderStateGroup;
  std::vector<NiD3D10ShaderConstantMapPtr> m_akMaps[3];
  uint32_t m_uiCurrentPass = 0;
  std::vector<NiD3D10ShaderPassPtr> m_kPasses;
  NiD3D10ShaderPass* m_pkCurrentPass = nullptr;
  uint32_t m_uiBoneRows = 4;
  bool m_bBoneTranspose = false;
  bool m_bBoneWorldSpace = false;
  bool m_bUsesPropertyState = false;
};
using NiD3D10ShaderPtr = NiPointer<NiD3D10Shader>;

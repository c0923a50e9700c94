#pragma once
// The second renderer's shader for generated materials: the material adds
// passes, programs, constant maps, blending and named textures; at draw
// time each pass's samplers get the texture their source names in the
// geometry's texturing property or effect state. The shadow-write form
// swaps front and back culling while the renderer's cull reversal is on.
#include <cstdint>

#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_material_descriptor.h"
#include "engine/d3d10/ni_d3d10_shader.h"

class NiD3D10FragmentShader : public NiD3D10Shader, public NiGeneratedProgramShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  // A slot's texture flags name a texturing-property map (2-11) here; its
  // value names an effect texture (kind << 8 | index).
  static constexpr uint32_t kMapKindShift = 20;

  explicit NiD3D10FragmentShader(const NiMaterialDescriptor& descriptor);
  ~NiD3D10FragmentShader() override;

  bool Initialize() override;
  uint32_t UpdatePipeline(const DrawContext& context) override;

  bool AcceptsGeneratedPrograms() const override { return true; }
  NiShaderDeclaration* CreateShaderDeclaration(uint32_t entries, uint32_t streams) override;
  using NiD3D10Shader::AddPass;
  uint32_t AddPass() override;
  bool SetAlphaOverride(uint32_t pass, bool blend, bool usePreviousSource, uint32_t sourceMode,
                        bool usePreviousDestination, uint32_t destinationMode) override;
  void SetShaderDeclaration(NiShaderDeclaration* declaration) override {
    NiD3D10ShaderInterface::SetShaderDeclaration(declaration);
  }
  bool SetPassProgram(uint32_t pass, NiGPUProgram* program, uint32_t& stage) override;
  // Stage 0 vertex, 1 pixel, 2 geometry; the pass's first map of the stage.
  NiShaderConstantMap* GetPassConstantMap(uint32_t pass, uint32_t stage) override;
  bool AddTextureStage(uint32_t pass, uint32_t& sampler, const char* name, uint32_t ignored,
                       uint32_t instance) override;
  const NiMaterialDescriptor& GetDescriptor() const { return m_kDescriptor; }

  // The texture, clamp and filter a slot's source gives for this draw, put
  // into the pass and its pixel sampler; open for tests.
  static void BindSlotTexture(NiD3D10ShaderPass& pass, uint32_t slot, const DrawContext& context);

 private:
  NiMaterialDescriptor m_kDescriptor;
};

class NiD3D10ShadowWriteShader : public NiD3D10FragmentShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  using NiD3D10FragmentShader::NiD3D10FragmentShader;

  uint32_t PreProcessPipeline(const DrawContext& context) override;
};

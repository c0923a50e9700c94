#pragma once
// The shader the generated materials configure at run time: passes with
// generated vertex and pixel programs, their constant maps, blending per
// pass and texture stages named after the texture they draw. At draw time
// each stage's named source is resolved against the geometry's texturing
// property and effect state; the rest is the multi-pass shader's.
// The shadow-write form culls the faces opposite to the ones the stencil
// property keeps.
#include <cstdint>

#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_material_descriptor.h"
#include "engine/dx9/ni_d3d_shader.h"

class NiD3DTextureUnit;

// Which shader instance a fragment shader is: the material descriptor it
// was made for.
class NiFragmentShaderInstanceDescriptor {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  NiMaterialDescriptor m_kDescriptor;
};

class NiDX9FragmentShader : public NiD3DShader, public NiGeneratedProgramShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  // Source kinds of a stage's source word (high byte).
  enum SourceKind : uint32_t {
    SOURCE_ENVIRONMENT = 8,
    SOURCE_PROJECTED_SHADOW = 9,
    SOURCE_PROJECTED_LIGHT = 10,
    SOURCE_FOG = 11,
    SOURCE_POINT_SHADOW = 12,
    SOURCE_DIR_SHADOW = 13,
    SOURCE_SPOT_SHADOW = 14
  };
  // The stage flag word: a texturing-property map code (2-9) in bits 20-23,
  // a decal (1) or shader (2) selector in bits 24-27 with its index in the
  // low 16 bits, and 1 in bits 28-31 when the stage's coordinates follow
  // its source.
  static constexpr uint32_t kMapCodeShift = 20;
  static constexpr uint32_t kSelectorShift = 24;
  static constexpr uint32_t kCoordsFromSourceShift = 28;

  explicit NiDX9FragmentShader(const NiMaterialDescriptor& descriptor);
  ~NiDX9FragmentShader() override;

  // Every stage of every pass gets its texture for this draw.
  uint32_t UpdatePipeline(const DrawContext& context) override;
  // With a skin partition: the palette on pass 0, the blend state and the
  // world matrix kept for the programs; otherwise the base's.
  uint32_t SetupTransformations(const DrawContext& context) override;
  uint32_t PostRender(const DrawContext&) override { return 0; }

  bool AcceptsGeneratedPrograms() const override { return true; }
  NiShaderDeclaration* CreateShaderDeclaration(uint32_t entries, uint32_t streams) override;
  // Always a pass; the index is the pass count before it.
  uint32_t AddPass() override;
  bool AddPass(uint32_t& index) {
    index = AddPass();
    return true;
  }
  bool SetPassAlphaBlending(uint32_t pass, bool enable, bool keepSource, uint32_t source,
                            bool keepDestination, uint32_t destination);
  bool SetAlphaOverride(uint32_t pass, bool blend, bool usePreviousSource, uint32_t sourceMode,
                        bool usePreviousDestination, uint32_t destinationMode) override {
    return SetPassAlphaBlending(pass, blend, usePreviousSource, sourceMode, usePreviousDestination,
                                destinationMode);
  }
  void SetShaderDeclaration(NiShaderDeclaration* declaration) override {
    SetShaderDecl(declaration);
  }
  bool SetPassProgram(uint32_t pass, NiGPUProgram* program, uint32_t& type) override;
  NiShaderConstantMap* GetPassConstantMap(uint32_t pass, uint32_t type) override;
  bool AddTextureStage(uint32_t pass, uint32_t& stage, const char* name, uint32_t ignored,
                       uint32_t instance) override;
  const NiFragmentShaderInstanceDescriptor* GetInstanceDescriptor() const { return &m_kDescriptor; }
  bool EnsureInitialized() { return IsInitialized() || Initialize(); }

  // The texture, clamp and filter a stage draws with for this draw (none
  // when its source cannot be found); open for tests.
  static void AssignStageTexture(NiD3DTextureUnit& stage, const DrawContext& context);

 private:
  NiD3DShaderPass* PassAt(uint32_t index) const;
  NiFragmentShaderInstanceDescriptor m_kDescriptor;
};

class NiDX9ShadowWriteShader : public NiDX9FragmentShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  using NiDX9FragmentShader::NiDX9FragmentShader;

  // After the usual set-up, CULLMODE from the shadow-write cull table while
  // the renderer's shadow-write cull flag is set.
  uint32_t PreProcessPipeline(const DrawContext& context) override;
  // The cull mode for a stencil draw mode (0-3) in a normal or mirrored view.
  static uint32_t GetShadowWriteCullMode(uint32_t drawMode, bool mirrored);
};

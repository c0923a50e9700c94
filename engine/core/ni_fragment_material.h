#pragma once
// The material that makes its shaders at run time. It reduces a geometry's
// state to a material descriptor, finds the shader it made for an equal
// descriptor, and on a miss has the descriptor split into render passes
// whose programs are generated from node libraries. What the renderer and
// the shadow manager call is here; the generating body (the request loop,
// the shader cache, the failed descriptors, the node libraries and program
// generation) is the material library's, which registers its factory at the
// engine's start. Without a body the material makes no shader and the
// renderer's own path draws.
#include <cstdint>
#include <vector>

#include "engine/core/ni_material.h"
#include "engine/core/ni_material_descriptor.h"

// Added to a uniform's object index when its program type and object type
// match (a split lighting pass addresses lights further down the list).
struct NiObjectOffset {
  uint32_t m_uiProgramType = 0;
  uint32_t m_uiObjectType = 0;
  uint32_t m_uiOffset = 0;
};

// One render pass: its three program descriptors, flags and blend modes.
struct NiRenderPassDescriptor {
  NiMaterialDescriptor m_kVertexDesc;
  NiMaterialDescriptor m_kGeometryDesc;
  NiMaterialDescriptor m_kPixelDesc;
  bool m_bUsesRendererState = false;
  bool m_bAlphaOverride = false;
  bool m_bAlphaBlend = false;
  bool m_bResetObjectOffsets = false;
  std::vector<NiObjectOffset> m_kObjectOffsets;
  bool m_bUsePreviousSrcBlendMode = false;
  bool m_bUsePreviousDestBlendMode = false;
  uint32_t m_uiSrcBlendMode = 6;
  uint32_t m_uiDestBlendMode = 7;

  // What every pass record is set back to before a split.
  void ResetForSplit();
};

class NiFragmentMaterial;
class NiGPUProgram;
class NiShaderConstantMap;

// What a shader that takes generated programs offers the material that
// configures it (the renderer's fragment shader); a shader without it takes
// none and gives no passes.
class NiGeneratedProgramShader {
 public:
  static constexpr uint32_t kNoPass = 0xFFFFFFFFu;
  virtual ~NiGeneratedProgramShader() = default;
  virtual bool AcceptsGeneratedPrograms() const { return true; }
  // A declaration of the renderer's kind, made the shader's own; null when
  // none can be made.
  virtual NiShaderDeclaration* CreateShaderDeclaration(uint32_t, uint32_t) { return nullptr; }
  // A vertex (0) or pixel (1) program for the pass; `type` gets its kind.
  virtual bool SetPassProgram(uint32_t, NiGPUProgram*, uint32_t&) { return false; }
  // The pass's constant map for a program kind, made on first use.
  virtual NiShaderConstantMap* GetPassConstantMap(uint32_t, uint32_t) { return nullptr; }
  // A stage that draws the texture of that name (map, effect or shadow);
  // `stage` gets its index.
  virtual bool AddTextureStage(uint32_t, uint32_t&, const char*, uint32_t, uint32_t) {
    return false;
  }
  // The new pass's index, kNoPass when refused.
  virtual uint32_t AddPass() = 0;
  // A pass's blending; false for a pass the shader does not have.
  virtual bool SetAlphaOverride(uint32_t pass, bool blend, bool usePreviousSource,
                                uint32_t sourceMode, bool usePreviousDestination,
                                uint32_t destinationMode) = 0;
  // Takes the vertex declaration the material made for it.
  virtual void SetShaderDeclaration(NiShaderDeclaration* declaration) = 0;
};

// The generating half of a fragment material.
class NiFragmentMaterialBody : public NiRefObject {
 public:
  virtual bool IsShaderCurrent(NiFragmentMaterial& material, NiShader* shader,
                               const NiGeometry* geometry, const NiSkinInstance* skin,
                               const NiPropertyState* props,
                               const NiDynamicEffectState* effects) = 0;
  virtual NiShader* GetCurrentShader(NiFragmentMaterial& material, const NiGeometry* geometry,
                                     const NiSkinInstance* skin, const NiPropertyState* props,
                                     const NiDynamicEffectState* effects) = 0;
  virtual void UnloadShaders(NiFragmentMaterial& material) = 0;
  virtual void SetWorkingDirectory(NiFragmentMaterial& material, const char* directory) = 0;
  // The shaders made with a replaced program cache are dropped.
  virtual void EmptyShaderCache() = 0;
  // The sum of the node libraries' versions.
  virtual uint32_t GetLibraryVersions() const = 0;
};
using NiFragmentMaterialBodyPtr = NiPointer<NiFragmentMaterialBody>;

class NiFragmentMaterial : public NiMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  // Program types, the index of each program cache.
  enum ProgramType : uint32_t { PROGRAM_VERTEX = 0, PROGRAM_PIXEL = 1, PROGRAM_GEOMETRY = 2 };
  static constexpr uint32_t kProgramTypes = 3;
  static constexpr uint32_t kMaxPassCount = 10;

  // A rewrite of the passes after a program failed: true when it changed
  // them (they are tried again), false to hand over to the next one.
  using FallbackFunction = bool (*)(const NiMaterialDescriptor& descriptor, uint32_t errors,
                                    uint32_t failedPass, NiRenderPassDescriptor* passes,
                                    uint32_t capacity, uint32_t& passCount, uint32_t& state);

  // Makes a material's body; the node library (an opaque reference here)
  // is the first the body searches.
  using BodyFactory = NiFragmentMaterialBody* (*)(NiFragmentMaterial& material,
                                                  NiRefObject* library);
  static void SetBodyFactory(BodyFactory factory) { ms_pfnBodyFactory = factory; }
  static BodyFactory GetBodyFactory() { return ms_pfnBodyFactory; }
  // Makes the engine's standard material for each new renderer; the
  // material library registers it at its start. Without it the renderer's
  // default material is a fragment material that makes no shader.
  using StandardMaterialFactory = NiMaterial* (*)();
  static void SetStandardMaterialFactory(StandardMaterialFactory factory) {
    ms_pfnStandardMaterialFactory = factory;
  }
  static NiMaterial* CreateStandardMaterial();

  NiFragmentMaterial(const NiFixedString& name, uint32_t vertexVersion, uint32_t geometryVersion,
                     uint32_t pixelVersion, const NiFixedString& descriptorName,
                     NiRefObject* library = nullptr);
  ~NiFragmentMaterial() override;

  bool IsShaderCurrent(NiShader* shader, const NiGeometry* geometry, const NiSkinInstance* skin,
                       const NiPropertyState* props, const NiDynamicEffectState* effects,
                       uint32_t) override;
  NiShader* GetCurrentShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                             const NiPropertyState* props, const NiDynamicEffectState* effects,
                             uint32_t) override;
  void UnloadShaders() override;
  void SetWorkingDirectory(const char* directory) override;

  uint32_t GetVertexProgramVersion() const { return m_uiVersions[0]; }
  uint32_t GetGeometryProgramVersion() const { return m_uiVersions[1]; }
  uint32_t GetPixelProgramVersion() const { return m_uiVersions[2]; }
  // The stage's version shifted up 16 bits plus the libraries' versions.
  uint32_t GetProgramVersion(uint32_t type) const;
  // The identifier written into every material descriptor it fills.
  const NiFixedString& GetDescriptorName() const { return m_kDescriptorName; }
  // The program caches the renderer gives it, by program type; held
  // counted. A different cache drops the shaders made so far. The cache
  // class lives above the core.
  virtual void SetProgramCache(NiRefObject* cache, uint32_t type);
  NiRefObject* GetProgramCache(uint32_t type) const {
    return type < kProgramTypes ? m_aspProgramCaches[type].Get() : nullptr;
  }
  NiFragmentMaterialBody* GetBody() const { return m_spBody; }

  uint32_t AddFallbackFunction(FallbackFunction function);
  uint32_t GetFallbackFunctionCount() const { return uint32_t(m_kFallbacks.size()); }
  FallbackFunction GetFallbackFunction(uint32_t i) const { return m_kFallbacks[i]; }
  virtual void AddDefaultFallbacks() {}
  uint32_t GetMaxPassCount() const { return m_uiMaxPassCount; }

  // What a subclass supplies; the base describes nothing and makes nothing.
  virtual bool GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance* skin,
                                  const NiPropertyState* props, const NiDynamicEffectState* effects,
                                  NiMaterialDescriptor& descriptor);
  // 0 on success.
  virtual uint32_t GenerateShaderDescArray(const NiMaterialDescriptor& descriptor,
                                           NiRenderPassDescriptor* passes, uint32_t capacity,
                                           uint32_t& passCount);
  virtual NiShader* CreateShader(const NiMaterialDescriptor& descriptor);
  virtual bool InitializeShader(NiShader* shader, const NiMaterialDescriptor& descriptor,
                                const NiRenderPassDescriptor* passes, uint32_t passCount);

 private:
  static BodyFactory ms_pfnBodyFactory;
  static StandardMaterialFactory ms_pfnStandardMaterialFactory;
  uint32_t m_uiVersions[3];
  uint32_t m_uiMaxPassCount = kMaxPassCount;
  NiFixedString m_kDescriptorName;
  NiPointer<NiRefObject> m_aspProgramCaches[kProgramTypes];
  std::vector<FallbackFunction> m_kFallbacks;
  NiFragmentMaterialBodyPtr m_spBody;
};

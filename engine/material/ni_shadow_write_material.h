#pragma once
// The materials shadow casters are drawn into shadow maps with, one per
// light kind. They light and colour nothing: the vertex program moves the
// caster into the light's projection (rigid or skinned) and hands on the
// projected position and the vector to the light; the pixel program may
// reject pixels by an alpha test on the base map, then writes the depth
// the active shadow technique asks for. Their class records name the
// fragment material as parent, so a kind-of test does not take them for
// standard materials, though they reuse the standard material's machinery.
#include "engine/material/ni_standard_material.h"

class NiShadowWriteMaterial : public NiStandardMaterial {
 public:
  // Only transform kind, alpha test (with the base map it needs) and the
  // shadow technique slot are recorded. False without a property state.
  bool GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance* skin,
                          const NiPropertyState* props, const NiDynamicEffectState* effects,
                          NiMaterialDescriptor& descriptor) override;
  // Position and the skin's blend weights (and indices) only.
  bool GetVertexInputSemantics(NiGeometry* geometry, uint32_t extraData,
                               NiShaderElementList& list) override;
  // One pass that forces blending off; 8 for a descriptor of another kind.
  uint32_t GenerateShaderDescArray(const NiMaterialDescriptor& descriptor,
                                   NiRenderPassDescriptor* passes, uint32_t capacity,
                                   uint32_t& passCount) override;
  // The current renderer's shadow-write shader; none without one.
  NiShader* CreateShader(const NiMaterialDescriptor& descriptor) override;
  using ShaderFactory = NiShader* (*)(const NiMaterialDescriptor& descriptor);
  static void SetShadowWriteShaderFactory(ShaderFactory factory) { ms_pfnWriteFactory = factory; }
  static ShaderFactory GetShadowWriteShaderFactory() { return ms_pfnWriteFactory; }
  // The packing declaration: position and skinning data, and the caster's
  // texture sets when it is alpha tested. False when the shader gives no
  // declaration.
  bool InitializeShader(NiShader* shader, const NiMaterialDescriptor& descriptor,
                        const NiRenderPassDescriptor* passes, uint32_t passCount) override;

  NiGPUProgram* GenerateVertexProgram(const NiMaterialDescriptor& d,
                                      NiMaterialResourceSet& uniforms) override;
  NiGPUProgram* GeneratePixelProgram(const NiMaterialDescriptor& d,
                                     NiMaterialResourceSet& uniforms) override;
  bool HandleViewProjectionTransform(Ctx& c, bool viewPosition, Res position, Res& projected,
                                     Res& view) override;
  bool HandleViewVector(Ctx& c, Res position, Res normal, Res binormal, Res tangent,
                        bool tangentView, Res& view, Res& tangentViewOut) override;
  bool SetupTransformPipeline(Ctx& c, Res posProjected, const NiMaterialDescriptor& v,
                              bool needView, bool needViewPosition, Res& position,
                              Res& viewPosition, Res& normal, Res& view) override;

  // The light kind (NiShadowTechnique::LightKind) whose write fragment the
  // pixel program takes.
  uint32_t GetLightKind() const { return m_uiLightKind; }

 protected:
  NiShadowWriteMaterial(const NiFixedString& name, NiMaterialNodeLibrary* library,
                        uint32_t lightKind);

 private:
  static ShaderFactory ms_pfnWriteFactory;
  uint32_t m_uiLightKind;
};

class NiPointShadowWriteMaterial : public NiShadowWriteMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  explicit NiPointShadowWriteMaterial(NiMaterialNodeLibrary* library);
};

class NiSpotShadowWriteMaterial : public NiShadowWriteMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  explicit NiSpotShadowWriteMaterial(NiMaterialNodeLibrary* library);
};

class NiDirectionalShadowWriteMaterial : public NiShadowWriteMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  explicit NiDirectionalShadowWriteMaterial(NiMaterialNodeLibrary* library);
};

// The shadow manager's factory: a new material of the light kind over a
// freshly built library of its own.
NiMaterial* NiCreateShadowWriteMaterial(uint32_t lightKind);

#pragma once
// The material that blurs a variance shadow map in one screen-filling pass
// along one texture axis: a vertex program that places the quad and passes
// its coordinate on, and a pixel program that runs the horizontal or
// vertical blur fragment over the base texture. The texturing property's
// apply mode picks the axis ("replace" is horizontal), the registered
// variance technique the kernel size. Its class record names the fragment
// material as parent; it reuses the standard material's transforms.
#include "engine/material/ni_standard_material.h"

class NiVSMBlurMaterial : public NiStandardMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  explicit NiVSMBlurMaterial(NiMaterialNodeLibrary* library);

  // Transform kind, blur direction, kernel size and the base map's slot.
  // False without a property state.
  bool GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance* skin,
                          const NiPropertyState* props, const NiDynamicEffectState* effects,
                          NiMaterialDescriptor& descriptor) override;
  // Position, skinning data and the first texture set.
  bool GetVertexInputSemantics(NiGeometry* geometry, uint32_t extraData,
                               NiShaderElementList& list) override;
  // One pass; 8 for a descriptor of another kind.
  uint32_t GenerateShaderDescArray(const NiMaterialDescriptor& descriptor,
                                   NiRenderPassDescriptor* passes, uint32_t capacity,
                                   uint32_t& passCount) override;
  // The current renderer's shadow-write shader; none without one.
  NiShader* CreateShader(const NiMaterialDescriptor& descriptor) override;
  // False when the shader gives no declaration.
  bool InitializeShader(NiShader* shader, const NiMaterialDescriptor& descriptor,
                        const NiRenderPassDescriptor* passes, uint32_t passCount) override;
  NiGPUProgram* GenerateVertexProgram(const NiMaterialDescriptor& d,
                                      NiMaterialResourceSet& uniforms) override;
  NiGPUProgram* GeneratePixelProgram(const NiMaterialDescriptor& d,
                                     NiMaterialResourceSet& uniforms) override;

  // The blur fragment over the base texture at `coordinate`; false when a
  // fragment, the sampler or a binding is missing.
  virtual bool InsertBlurSampler(Ctx& c, Res coordinate, Res& color, NiMaterialNode*& fragment,
                                 const char* name, uint32_t kernel);
  // The coordinate, through the base texture transform when `transform`.
  virtual bool HandleTextureUVSets(Ctx& c, Res coordinate, Res& result, const char* map,
                                   bool transform);
  bool SetupTransformPipeline(Ctx& c, Res posProjected, const NiMaterialDescriptor& v,
                              bool needView, bool needViewPosition, Res& position,
                              Res& viewPosition, Res& normal, Res& view) override;

  // The kernel the registered variance technique asks for, 1-16 (4
  // without one).
  static uint32_t GetKernelSize();
};

// The variance technique's factory: a new blur material over a freshly
// built blur library.
NiMaterial* NiCreateVSMBlurMaterial();

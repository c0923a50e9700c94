#pragma once
// The engine's standard material: the fragment material every renderer
// makes as its default, with the standard fragment library. It names its
// descriptors "NiStandardMaterialDescriptor"; its programs are version 16
// (vertex) and 26 (pixel).
#include "engine/core/ni_fragment_material.h"
#include "engine/material/ni_material_node.h"

// Texture slot n of a standard material descriptor (0-11): the UV set and
// the transform flag; other slots leave both alone.
void NiStandardMaterialDescriptorGetTextureSlot(const NiMaterialDescriptor& descriptor,
                                                uint32_t slot, uint32_t& set, bool& transform);

class NiStandardMaterial : public NiFragmentMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  explicit NiStandardMaterial(NiMaterialNodeLibrary* library);

  // The material descriptor of a geometry: skinning, vertex streams, the
  // render-state properties, the texture maps and their sets, the lights
  // (at most eight) with their shadows, the environment map and the
  // projected maps. False without a property state.
  bool GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance* skin,
                          const NiPropertyState* props, const NiDynamicEffectState* effects,
                          NiMaterialDescriptor& descriptor) override;
  // Position, the skin's blend weights (and indices), normal, colour, each
  // texture set, binormal and tangent, as the geometry carries them; the
  // extra value is not read.
  bool GetVertexInputSemantics(NiGeometry* geometry, uint32_t extraData,
                               NiShaderElementList& list) override;
  // Pass 0 of a standard descriptor with its vertex and pixel program
  // descriptors; 8 for a descriptor of another kind.
  uint32_t GenerateShaderDescArray(const NiMaterialDescriptor& descriptor,
                                   NiRenderPassDescriptor* passes, uint32_t capacity,
                                   uint32_t& passCount) override;
  // Texture-coordinate outputs for `count` maps: untransformed maps share
  // one output per input set, each transformed map gets its own after them.
  static void AssignTextureCoordinates(const uint32_t* sets, const bool* transforms, uint32_t count,
                                       NiRenderPassDescriptor& pass);
  // The nine fallbacks, in registration order.
  void AddDefaultFallbacks() override;
  // The largest offset of an object type in the passes since the last
  // reset (searching back from the last pass); 0 when none.
  static uint32_t GetMaxObjectOffset(uint32_t objectType, const NiRenderPassDescriptor* passes,
                                     uint32_t passCount);

  static bool SplitPerPixelLights(const NiMaterialDescriptor& d, uint32_t errors, uint32_t failed,
                                  NiRenderPassDescriptor* passes, uint32_t capacity,
                                  uint32_t& passCount, uint32_t& state);
  static bool DropShadowMaps(const NiMaterialDescriptor& d, uint32_t errors, uint32_t failed,
                             NiRenderPassDescriptor* passes, uint32_t capacity, uint32_t& passCount,
                             uint32_t& state);
  static bool DropShadowsThenSplitLights(const NiMaterialDescriptor& d, uint32_t errors,
                                         uint32_t failed, NiRenderPassDescriptor* passes,
                                         uint32_t capacity, uint32_t& passCount, uint32_t& state);
  static bool SplitPerVertexLights(const NiMaterialDescriptor& d, uint32_t errors, uint32_t failed,
                                   NiRenderPassDescriptor* passes, uint32_t capacity,
                                   uint32_t& passCount, uint32_t& state);
  static bool SplitTexturePass(const NiMaterialDescriptor& d, uint32_t errors, uint32_t failed,
                               NiRenderPassDescriptor* passes, uint32_t capacity,
                               uint32_t& passCount, uint32_t& state);
  static bool DropShadowsThenSplitTexturePass(const NiMaterialDescriptor& d, uint32_t errors,
                                              uint32_t failed, NiRenderPassDescriptor* passes,
                                              uint32_t capacity, uint32_t& passCount,
                                              uint32_t& state);
  static bool DropParallaxMap(const NiMaterialDescriptor& d, uint32_t errors, uint32_t failed,
                              NiRenderPassDescriptor* passes, uint32_t capacity,
                              uint32_t& passCount, uint32_t& state);
  static bool DropParallaxThenSplitLights(const NiMaterialDescriptor& d, uint32_t errors,
                                          uint32_t failed, NiRenderPassDescriptor* passes,
                                          uint32_t capacity, uint32_t& passCount, uint32_t& state);
  static bool DropShadowsParallaxThenSplitLights(const NiMaterialDescriptor& d, uint32_t errors,
                                                 uint32_t failed, NiRenderPassDescriptor* passes,
                                                 uint32_t capacity, uint32_t& passCount,
                                                 uint32_t& state);

  // Gives the shader a one-stream declaration of what the descriptor says
  // the geometry carries. Always true.
  bool InitializeShader(NiShader* shader, const NiMaterialDescriptor& descriptor,
                        const NiRenderPassDescriptor* passes, uint32_t passCount) override;

 protected:
  NiStandardMaterial(const NiFixedString& name, NiMaterialNodeLibrary* library,
                     uint32_t vertexVersion, uint32_t geometryVersion, uint32_t pixelVersion);
};

#pragma once
// The engine's standard material: the fragment material every renderer
// makes as its default, with the standard fragment library. It names its
// descriptors "NiStandardMaterialDescriptor"; its programs are version 16
// (vertex) and 26 (pixel).
#include "engine/core/ni_fragment_material.h"
#include "engine/material/ni_material_node.h"

class NiFragmentMaterialGenerator;
class NiMaterialShaderBuilder;

// The graph a program is built in, with its statics, uniforms, input and
// output nodes and the body fragments are found through.
struct NiStandardGraphContext {
  NiFragmentMaterialGenerator* body = nullptr;
  NiMaterialShaderBuilder* graph = nullptr;
  NiMaterialNode* statics = nullptr;
  NiMaterialNode* uniforms = nullptr;
  NiMaterialNode* input = nullptr;
  NiMaterialNode* output = nullptr;
};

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

  // The wiring operations. Values are output resources, null when absent;
  // false when a fragment is missing or a required value absent.
  using Res = NiMaterialResource*;
  using Ctx = NiStandardGraphContext;
  virtual bool HandleTransformNormals(Ctx& c, uint32_t kind, Res world, Res& normal, Res& binormal,
                                      Res& tangent);
  virtual bool HandlePostWorldTransform(Ctx& c, const NiMaterialDescriptor& d, Res position,
                                        Res normal);
  virtual bool HandleViewVector(Ctx& c, Res position, Res normal, Res binormal, Res tangent,
                                bool tangentView, Res& view, Res& tangentViewOut);
  virtual bool HandleReflectionVector(Ctx& c, Res normal, bool normalize, Res view,
                                      Res& reflection);
  virtual bool HandleMaterialColors(Ctx& c, bool specular, uint32_t sourceMode,
                                    uint32_t lightingMode, Res& diffuse, Res& specularColor,
                                    Res& specularPower, Res& ambient, Res& emissive, Res& opacity);
  virtual bool HandleShadingCoefficients(Ctx& c, Res emissive, Res diffuse, Res ambient,
                                         Res specularColor, Res specularSum, Res diffuseSum,
                                         Res ambientSum, Res& diffuseOut, Res& specularOut);
  // Lights are numbered points, directionals, spots; a light with its
  // shadow bit set (and a shadow manager) counts among its kind's shadowed.
  virtual bool HandleLights(Ctx& c, bool specular, uint32_t points, uint32_t directionals,
                            uint32_t spots, uint32_t shadowBits, uint32_t technique, Res position,
                            Res normal, Res view, Res power, Res& ambientSum, Res& diffuseSum,
                            Res& specularSum);
  virtual bool HandleShadow(Ctx& c, uint32_t number, uint32_t kind, uint32_t index, Res position,
                            Res normal, uint32_t technique, Res& shadow);
  virtual bool HandleLight(Ctx& c, uint32_t number, uint32_t kind, uint32_t index, Res position,
                           Res normal, Res view, Res power, Res& ambientSum, Res& diffuseSum,
                           Res& specularSum, bool specular, Res shadow);

  // Building blocks.
  NiMaterialNode* AddFragment(Ctx& c, const char* name) const;
  Res AddStatic(Ctx& c, const char* type, const char* text) const;
  Res AddPredefined(Ctx& c, const char* name) const;
  bool WireNormalize(Ctx& c, Res& v) const;
  bool WireAdd(Ctx& c, Res a, Res b, Res& out) const;
  bool WireMultiply(Ctx& c, Res a, Res b, Res& out) const;
  bool WireMultiplyAdd(Ctx& c, Res a, Res b, Res v3, Res& out) const;
  bool WireLerp(Ctx& c, Res a, Res b, Res amount, Res& out) const;
  bool WireScale(Ctx& c, Res v, Res s, Res& out) const;
  bool WireSaturate(Ctx& c, Res v, Res& out) const;
  bool WireMultiplyScalarSatAdd(Ctx& c, Res a, Res b, Res s, Res& out) const;
  bool WireTextureSample(Ctx& c, const char* texture, uint32_t index, uint32_t operation,
                         uint32_t kind, Res coordinate, Res combine, Res scale, Res& color,
                         Res& opacity) const;
  bool WireSplitColorAndOpacity(Ctx& c, Res v, Res& color, Res& opacity) const;
  bool WireSplitRGBA(Ctx& c, Res v, Res& r, Res& g, Res& b, Res& a) const;
  bool WireTypeCast(Ctx& c, Res from, Res to) const;

 protected:
  NiStandardMaterial(const NiFixedString& name, NiMaterialNodeLibrary* library,
                     uint32_t vertexVersion, uint32_t geometryVersion, uint32_t pixelVersion);
};

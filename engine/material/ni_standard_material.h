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

// A map kind's texture: its name and index and the predefined constant of
// its texture transform (null for shadow maps). A kind without a texture
// has a null name.
struct NiStandardMapKind {
  const char* texture = nullptr;
  uint32_t index = 0;
  const char* transform = nullptr;
};

// The values a pixel program threads through its texture chain.
struct NiStandardPixelValues {
  NiMaterialResource* position = nullptr;
  NiMaterialResource* normal = nullptr;
  NiMaterialResource* binormal = nullptr;
  NiMaterialResource* tangent = nullptr;
  NiMaterialResource* view = nullptr;
  NiMaterialResource* tangentView = nullptr;
  NiMaterialResource* diffuse = nullptr;
  NiMaterialResource* specularColor = nullptr;
  NiMaterialResource* specularPower = nullptr;
  NiMaterialResource* ambient = nullptr;
  NiMaterialResource* emissive = nullptr;
  NiMaterialResource* opacity = nullptr;
  NiMaterialResource* color = nullptr;
  NiMaterialResource* gloss = nullptr;
};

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
  // A texture-transform uniform (source 2, semantic "TexTransform") bound
  // to the predefined transform of the map reading its coordinate: 1 bound,
  // 0 refused, -1 another uniform.
  int MapTextureTransform(NiShaderConstantMap& map, const NiMaterialResource& uniform,
                          const NiMaterialDescriptor& pixel) const;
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

  // The current renderer's fragment shader for the descriptor, through the
  // hook the renderer registers; none without one.
  NiShader* CreateShader(const NiMaterialDescriptor& descriptor) override;
  using ShaderFactory = NiShader* (*)(const NiMaterialDescriptor& descriptor);
  static void SetShaderFactory(ShaderFactory factory) { ms_pfnShaderFactory = factory; }
  static ShaderFactory GetShaderFactory() { return ms_pfnShaderFactory; }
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

  // Map kinds: parallax, base, normal, dark, detail, bump, gloss, glow (0-7),
  // custom 0-4 (8-12), decals 0-2 (13-15), directional, point and spot
  // shadow maps 0-7 (23-30, 31-38, 39-46).
  static NiStandardMapKind GetMapKind(uint32_t kind);

  // Program generation: the stage's cache first, else the program's graph
  // is built and handed to the cache to compile. Null, with the key marked
  // failed, when a step fails; null at once for a key known to fail.
  virtual NiGPUProgram* GenerateVertexProgram(const NiMaterialDescriptor& d,
                                              NiMaterialResourceSet& uniforms);
  virtual NiGPUProgram* GeneratePixelProgram(const NiMaterialDescriptor& d,
                                             NiMaterialResourceSet& uniforms);

  // Vertex side.
  virtual bool HandleTransformPosition(Ctx& c, uint32_t transform, Res& position, Res& world);
  virtual bool HandleViewProjectionTransform(Ctx& c, bool viewPosition, Res position,
                                             Res& projected, Res& view);
  virtual bool SetupTransformPipeline(Ctx& c, Res posProjected, const NiMaterialDescriptor& v,
                                      bool needView, bool needViewPosition, Res& position,
                                      Res& viewPosition, Res& normal, Res& view);
  virtual bool HandleVertexFog(Ctx& c, Res viewPosition, uint32_t fogType);
  virtual bool HandleTextureCoordinates(Ctx& c, const NiMaterialDescriptor& v, Res* outputs,
                                        uint32_t capacity, uint32_t& count);
  virtual bool HandleTextureTransform(Ctx& c, Res input, Res& output, const char* name,
                                      uint32_t index, bool transform);
  virtual bool HandleProjectedCoordinates(Ctx& c, Res* outputs, uint32_t capacity, Res position,
                                          Res normal, Res reflection, uint32_t envType,
                                          uint32_t lightCount, uint32_t lightTypes,
                                          uint32_t shadowCount, uint32_t shadowTypes,
                                          uint32_t& count);
  virtual bool HandleProjectTextureCoordinates(Ctx& c, Res position, Res normal, Res reflection,
                                               uint32_t objectType, uint32_t mode, uint32_t index,
                                               Res& coordinate);

  // Pixel side. `coords` holds the plain coordinates, then the extra ones.
  virtual bool HandlePixelTextures(Ctx& c, const NiMaterialDescriptor& p, NiStandardPixelValues& v,
                                   Res* coords, uint32_t plain, uint32_t extra,
                                   uint32_t& textureCount);
  virtual bool HandleEnvironmentAndGlow(Ctx& c, const NiMaterialDescriptor& p,
                                        NiStandardPixelValues& v, Res& color, Res& specular,
                                        Res* coords, uint32_t plain, uint32_t extra,
                                        uint32_t& textureCount);
  virtual bool HandleParallaxMap(Ctx& c, Res& coordinate, Res tangentView);
  virtual bool HandleNormalMap(Ctx& c, Res coordinate, uint32_t type, Res& normal, Res binormal,
                               Res tangent);
  virtual bool HandleDarkMap(Ctx& c, Res coordinate, Res& color);
  virtual bool HandleBaseMap(Ctx& c, Res coordinate, Res& color, Res& opacity, bool alphaOnly);
  virtual bool HandleDetailMap(Ctx& c, Res coordinate, Res& color);
  virtual bool HandleGlossMap(Ctx& c, Res coordinate, Res& gloss);
  virtual bool HandleBumpMap(Ctx& c, Res coordinate, Res& offset);
  virtual bool HandleGlowMap(Ctx& c, Res coordinate, Res& diffuse);
  virtual bool HandleCustomMaps(Ctx& c);
  virtual bool HandleEnvironmentMap(Ctx& c, uint32_t type, Res coordinate, Res& diffuse,
                                    Res& specular, Res bumpOffset, Res gloss);
  virtual bool HandleDecalMap(Ctx& c, Res coordinate, uint32_t index, Res& color);
  virtual bool HandleProjectedLightMap(Ctx& c, Res coordinate, uint32_t index, bool perspective,
                                       bool clipped, Res position, Res& color);
  virtual bool HandleProjectedShadowMap(Ctx& c, Res coordinate, uint32_t index, bool perspective,
                                        bool clipped, Res position, Res& color);
  virtual bool HandlePixelFog(Ctx& c, const NiMaterialDescriptor& p, Res color, Res& out);
  virtual bool HandleAlphaTest(Ctx& c, const NiMaterialDescriptor& p, Res opacity);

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
  // The texture of a map kind sampled as WireTextureSample does; false for
  // a kind without one.
  bool WireMapSample(Ctx& c, uint32_t kind, uint32_t ignored, uint32_t operation,
                     uint32_t sampleKind, Res coordinate, Res combine, Res scale, Res& color,
                     Res& opacity) const;
  bool WireSplitColorAndOpacity(Ctx& c, Res v, Res& color, Res& opacity) const;
  bool WireSplitRGBA(Ctx& c, Res v, Res& r, Res& g, Res& b, Res& a) const;
  bool WireTypeCast(Ctx& c, Res from, Res to) const;

 protected:
  static ShaderFactory ms_pfnShaderFactory;
  NiStandardMaterial(const NiFixedString& name, NiMaterialNodeLibrary* library,
                     uint32_t vertexVersion, uint32_t geometryVersion, uint32_t pixelVersion,
                     const NiFixedString& descriptorName = "NiStandardMaterialDescriptor");
};

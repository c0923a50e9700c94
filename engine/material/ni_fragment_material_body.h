#pragma once
// The generating body of a fragment material: the request loop that turns a
// material descriptor into a shader (the shader cache by descriptor, the
// pass split, the fallbacks, and the descriptors that failed, remembered for
// the material's life), the node libraries fragments are cloned from, and
// the base program generation, a look-up in the stage's program cache.
#include <cstdint>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_fragment_material.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_node.h"

class NiFragmentMaterialGenerator : public NiFragmentMaterialBody {
 public:
  static constexpr uint32_t kBuckets = 37;
  // Error bits a pass's programs report to the fallbacks.
  enum : uint32_t {
    ERROR_PIXEL_MISSING = 1,
    ERROR_VERTEX_MISSING = 4,
    ERROR_PROGRAM_REFUSED = 16,
    ERROR_UNIFORM = 32
  };

  NiFragmentMaterialGenerator(NiFragmentMaterial& material, NiMaterialNodeLibrary* library);

  bool IsShaderCurrent(NiFragmentMaterial& material, NiShader* shader, const NiGeometry* geometry,
                       const NiSkinInstance* skin, const NiPropertyState* props,
                       const NiDynamicEffectState* effects) override;
  NiShader* GetCurrentShader(NiFragmentMaterial& material, const NiGeometry* geometry,
                             const NiSkinInstance* skin, const NiPropertyState* props,
                             const NiDynamicEffectState* effects) override;
  // Drops the shaders and empties each program cache; the failed
  // descriptors stay.
  void UnloadShaders(NiFragmentMaterial& material) override;
  void SetWorkingDirectory(NiFragmentMaterial& material, const char* directory) override;
  void EmptyShaderCache() override;
  uint32_t GetLibraryVersions() const override;

  // ((w0 * 33 + w1) * 33 + w2) * 33 + w3, wrapping, modulo 37.
  static uint32_t GetDescriptorBucket(const NiMaterialDescriptor& descriptor);
  NiShader* GetOrCreateShader(NiFragmentMaterial& material, const NiMaterialDescriptor& d);
  NiShader* FindCachedShader(const NiMaterialDescriptor& descriptor) const;
  void AddCachedShader(const NiMaterialDescriptor& descriptor, NiShader* shader);
  bool IsFailedDescriptor(const NiMaterialDescriptor& descriptor) const;
  void AddFailedDescriptor(const NiMaterialDescriptor& descriptor);
  uint32_t GetCachedShaderCount() const;
  uint32_t GetFailedDescriptorCount() const;

  // One pass's programs; 0 or error bits.
  virtual uint32_t CreatePassPrograms(NiFragmentMaterial& material,
                                      const NiRenderPassDescriptor& pass, NiShader* shader,
                                      uint32_t passIndex);
  // The base generation: the program the stage's cache keeps under the
  // descriptor's key, its uniforms appended; null without a cache or when
  // the key is known to fail.
  virtual NiGPUProgram* GenerateVertexProgram(NiFragmentMaterial& material,
                                              const NiMaterialDescriptor& d,
                                              NiMaterialResourceSet& uniforms);
  virtual NiGPUProgram* GenerateGeometryProgram(NiFragmentMaterial& material,
                                                const NiMaterialDescriptor& d,
                                                NiMaterialResourceSet& uniforms);
  virtual NiGPUProgram* GeneratePixelProgram(NiFragmentMaterial& material,
                                             const NiMaterialDescriptor& d,
                                             NiMaterialResourceSet& uniforms);
  // 1 the pixel program is missing, 4 the vertex program; the geometry
  // program is not asked for.
  virtual uint32_t ValidatePrograms(NiGPUProgram* vertex, NiGPUProgram* geometry,
                                    NiGPUProgram* pixel) const;
  // Binds one uniform of a pass's program: object and predefined entries,
  // samplers as texture stages, attribute and global entries; false when
  // the map or the shader refuses it.
  virtual bool MapUniformToShader(NiFragmentMaterial& material, NiGeneratedProgramShader& shader,
                                  NiShaderConstantMap& map, const NiMaterialResource& uniform,
                                  const NiRenderPassDescriptor& pass, uint32_t passIndex,
                                  uint32_t programType);
  // Records the descriptor's key as failed in the stage's cache.
  void MarkProgramFailed(NiFragmentMaterial& material, uint32_t type,
                         const NiMaterialDescriptor& d);

  void AddLibrary(NiMaterialNodeLibrary* library);
  uint32_t GetLibraryCount() const { return uint32_t(m_kLibraries.size()); }
  NiMaterialNodeLibrary* GetLibrary(uint32_t i) const { return m_kLibraries[i]; }
  // A clone from the first library that has the fragment; null if none.
  NiMaterialFragmentNode* FindFragment(const NiFixedString& name) const;

  // Uniforms added to a program's "Uniforms" producer (an output of the
  // same variable is returned instead of a new one). A predefined constant
  // by id: its name as semantic, "g_" and the name as variable (the
  // standard material appends a non-zero index), the type of its mapping
  // for `registers` registers. Null for a null node.
  NiMaterialResource* AddPredefinedConstant(NiFragmentMaterial& material, NiMaterialNode* uniforms,
                                            uint32_t id, uint32_t registers, uint32_t count,
                                            uint32_t index) const;
  // An object constant of an object (light, projected map...) by id: null
  // when the id has no name; "g_" + object name + constant name, with the
  // object index appended unless it is 1.
  static NiMaterialResource* AddObjectConstant(NiMaterialNode* uniforms, uint32_t id,
                                               uint32_t objectType, uint32_t objectIndex,
                                               const char* objectName, uint32_t count);
  // A sampler named after its map (the index appended when not 0).
  static NiMaterialResource* AddTextureSampler(NiMaterialNode* uniforms, const char* mapName,
                                               uint32_t cube, uint32_t index, uint32_t objectType);
  static NiMaterialResource* AddAttributeConstant(NiMaterialNode* uniforms, const char* name,
                                                  uint32_t typeCode, uint32_t count);
  static NiMaterialResource* AddGlobalConstant(NiMaterialNode* uniforms, const char* name,
                                               uint32_t typeCode, uint32_t count);

  // Attribute type codes and their HLSL names.
  static uint32_t GetTypeFromString(const char* text);
  static NiFixedString GetStringFromType(uint32_t code);
  // "UVSet%d".
  static NiFixedString GetUVSetName(uint32_t index);

 protected:
  static NiGPUProgramCache* CacheOf(NiFragmentMaterial& material, uint32_t type);
  NiGPUProgram* LookUpProgram(NiFragmentMaterial& material, uint32_t type,
                              const NiMaterialDescriptor& d, NiMaterialResourceSet& uniforms);

 private:
  struct CachedShader {
    NiMaterialDescriptor descriptor;
    NiShaderPtr shader;
  };
  std::vector<NiMaterialNodeLibraryPtr> m_kLibraries;
  std::vector<CachedShader> m_akShaders[kBuckets];
  std::vector<NiMaterialDescriptor> m_akFailed[kBuckets];
};

// The material library's factory for every fragment material's body.
NiFragmentMaterialBody* NiCreateFragmentMaterialBody(NiFragmentMaterial& material,
                                                     NiRefObject* library);

// What a generated material has made so far: the descriptors it was asked
// (served or failed), the shaders it keeps and the programs its caches hold.
// All 0 for a material that generates nothing.
struct NiFragmentMaterialCounts {
  uint32_t descriptors = 0;
  uint32_t shaders = 0;
  uint32_t programs = 0;
};
NiFragmentMaterialCounts CountGeneratedWork(const NiMaterial* material);

/*
 * Turns a material descriptor into a ready shader and remembers the outcome, good or bad. A
 * request makes a descriptor from the geometry's state and looks it up. On a miss, the material
 * fills an array of pass descriptors, a shader is created, and each pass gets its programs, whose
 * uniforms are then mapped to shader constants. When programs fail, the material's fallback
 * functions may alter the passes for another try. Cached shaders and failed descriptors share one
 * bucket scheme, while programs sit in the material's own caches. The Add functions at the end
 * declare the uniforms that the mapping step later reads by source code.
 */
#include "engine/material/ni_fragment_material_body.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/material/ni_standard_material.h"
#include "platform/log.h"

namespace {

// The name counts here but not in GetDescriptorBucket or KeyOf. Two descriptors with equal words
// and different names land in one bucket and stay separate shaders, yet give the same program key.
bool Equal(const NiMaterialDescriptor& a, const NiMaterialDescriptor& b) {
  return a.m_kName == b.m_kName && a.m_aulWords[0] == b.m_aulWords[0] &&
         a.m_aulWords[1] == b.m_aulWords[1] && a.m_aulWords[2] == b.m_aulWords[2] &&
         a.m_aulWords[3] == b.m_aulWords[3];
}

// Only the four words enter the key. LookUpProgram and MarkProgramFailed must both build it here,
// or a failure mark would not be found by the later lookup.
NiFixedString KeyOf(const NiMaterialDescriptor& d) {
  char key[NiGPUProgramDescriptor::kKeyBuffer];
  NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
  return key;
}

}  // namespace

// The material is not kept: the methods that need one take it as a parameter. A null library
// leaves the search list empty.
NiFragmentMaterialGenerator::NiFragmentMaterialGenerator(NiFragmentMaterial& material,
                                                         NiMaterialNodeLibrary* library) {
  (void)material;
  if (library) AddLibrary(library);
}

// Folds the words with wrapping 32-bit arithmetic. Words 1, 2, 3, 4 give 1*33+2 = 35, then 35*33+3
// = 1158, then 1158*33+4 = 38218, and the remainder by kBuckets picks the list. Both the shader
// and the failure lists depend on this, so they must keep the same bucket count.
uint32_t NiFragmentMaterialGenerator::GetDescriptorBucket(const NiMaterialDescriptor& d) {
  uint32_t h = d.m_aulWords[0];
  for (int i = 1; i < 4; ++i) h = h * 33u + d.m_aulWords[i];
  return h % kBuckets;
}

NiShader* NiFragmentMaterialGenerator::FindCachedShader(const NiMaterialDescriptor& d) const {
  for (const CachedShader& c : m_akShaders[GetDescriptorBucket(d)])
    if (Equal(c.descriptor, d)) return c.shader;
  return nullptr;
}

// Does not look for an existing entry. GetOrCreateShader calls it only after FindCachedShader has
// missed; a second entry for the same descriptor would be hidden behind the first but still be
// counted.
void NiFragmentMaterialGenerator::AddCachedShader(const NiMaterialDescriptor& d, NiShader* shader) {
  m_akShaders[GetDescriptorBucket(d)].push_back({d, shader});
}

bool NiFragmentMaterialGenerator::IsFailedDescriptor(const NiMaterialDescriptor& d) const {
  for (const NiMaterialDescriptor& f : m_akFailed[GetDescriptorBucket(d)])
    if (Equal(f, d)) return true;
  return false;
}

// Tests first, so a descriptor that fails repeatedly is stored and counted once.
void NiFragmentMaterialGenerator::AddFailedDescriptor(const NiMaterialDescriptor& d) {
  if (!IsFailedDescriptor(d)) m_akFailed[GetDescriptorBucket(d)].push_back(d);
}

uint32_t NiFragmentMaterialGenerator::GetCachedShaderCount() const {
  uint32_t n = 0;
  for (const auto& bucket : m_akShaders) n += uint32_t(bucket.size());
  return n;
}

uint32_t NiFragmentMaterialGenerator::GetFailedDescriptorCount() const {
  uint32_t n = 0;
  for (const auto& bucket : m_akFailed) n += uint32_t(bucket.size());
  return n;
}

// Clears the shader lists only. The failed descriptors stay, so GetOrCreateShader goes on refusing
// them after UnloadShaders.
void NiFragmentMaterialGenerator::EmptyShaderCache() {
  for (auto& bucket : m_akShaders) bucket.clear();
}

// Compares by identity with the shader cached for the present state. It creates nothing: a null
// shader, one from elsewhere, or a descriptor not cached yet all give false.
bool NiFragmentMaterialGenerator::IsShaderCurrent(NiFragmentMaterial& material, NiShader* shader,
                                                  const NiGeometry* geometry,
                                                  const NiSkinInstance* skin,
                                                  const NiPropertyState* props,
                                                  const NiDynamicEffectState* effects) {
  NiMaterialDescriptor d;
  material.GenerateDescriptor(geometry, skin, props, effects, d);
  // The shaders this body made carry the descriptor they were made for.
  return shader && FindCachedShader(d) == shader;
}

// When the material cannot describe the state, the result is null and nothing is recorded as
// failed, so the next call tries again.
NiShader* NiFragmentMaterialGenerator::GetCurrentShader(NiFragmentMaterial& material,
                                                        const NiGeometry* geometry,
                                                        const NiSkinInstance* skin,
                                                        const NiPropertyState* props,
                                                        const NiDynamicEffectState* effects) {
  NiMaterialDescriptor d;
  if (!material.GenerateDescriptor(geometry, skin, props, effects, d)) return nullptr;
  return GetOrCreateShader(material, d);
}

void NiFragmentMaterialGenerator::UnloadShaders(NiFragmentMaterial& material) {
  EmptyShaderCache();
  for (uint32_t type = 0; type < NiFragmentMaterial::kProgramTypes; ++type)
    if (NiGPUProgramCache* cache = CacheOf(material, type)) cache->Clear();
}

void NiFragmentMaterialGenerator::SetWorkingDirectory(NiFragmentMaterial& material,
                                                      const char* directory) {
  // A null directory is passed on as the empty string, and program types without a
  // NiGPUProgramCache are skipped.
  for (uint32_t type = 0; type < NiFragmentMaterial::kProgramTypes; ++type)
    if (NiGPUProgramCache* cache = CacheOf(material, type))
      cache->SetWorkingDirectory(directory ? directory : "");
}

// A plain sum, so the order of the libraries does not matter and a library added twice counts
// twice.
uint32_t NiFragmentMaterialGenerator::GetLibraryVersions() const {
  uint32_t sum = 0;
  for (const NiMaterialNodeLibraryPtr& l : m_kLibraries) sum += l->GetVersion();
  return sum;
}

// Builds the shader for a descriptor, trying again while a fallback is left. Suppose the material
// has fallbacks A and B. The first try runs with A at hand; if programs fail and A returns true,
// its altered passes are tried again. If A returns false, the passes are generated afresh and B
// takes over. Once B gives up too, no fallback remains and the descriptor is recorded as failed,
// so later requests return null at once.
NiShader* NiFragmentMaterialGenerator::GetOrCreateShader(NiFragmentMaterial& material,
                                                         const NiMaterialDescriptor& d) {
  if (NiShader* cached = FindCachedShader(d)) return cached;
  if (IsFailedDescriptor(d)) return nullptr;
  const uint32_t capacity = material.GetMaxPassCount();
  std::unique_ptr<NiRenderPassDescriptor[]> passes(new NiRenderPassDescriptor[capacity]);
  // The cursor lives outside the loop and only moves forward, so each fallback function is taken
  // up at most once per request. This is what bounds the number of regenerations.
  uint32_t cursor = 0, passCount = 0, state = 0;
  NiFragmentMaterial::FallbackFunction fallback = nullptr;
  bool regenerate = true, programFailed = false;
  auto fail = [&]() -> NiShader* {
    AddFailedDescriptor(d);
    return nullptr;
  };
  NiShaderPtr shader;
  for (;;) {
    if (regenerate) {
      fallback = nullptr;
      // Null entries are passed over. Ending with no fallback is not an error yet, since the first
      // try may succeed without one.
      while (cursor < material.GetFallbackFunctionCount() && !fallback)
        fallback = material.GetFallbackFunction(cursor++);
      regenerate = false;
      // The fallback's state and the passes start over together, so a new fallback does not
      // inherit edits made by the previous one. While the same fallback keeps returning true, both
      // are carried into the next try.
      state = 0;
      for (uint32_t i = 0; i < capacity; ++i) passes[i].ResetForSplit();
      if (material.GenerateShaderDescArray(d, passes.get(), capacity, passCount) != 0)
        return fail();
    }
    // Having no fallback ends the work only after a program has failed. Without the first
    // condition, a material that offers no fallbacks could not get any shader.
    if (programFailed && !fallback) return fail();
    // A fallback can change the pass count too, so it is checked on every try. A zero count must
    // stop here because passes[0] is read below, and one above capacity would run off the array.
    if (passCount == 0 || passCount > capacity) return fail();
    shader = material.CreateShader(d);
    if (!shader) return fail();
    if (!material.InitializeShader(shader, d, passes.get(), passCount)) return fail();
    shader->SetUsesPropertyStates(passes[0].m_bUsesRendererState);
    bool allPassed = true;
    // A shader of another class gives null here. The loop below then adds no pass and generates no
    // program, and the shader is accepted as InitializeShader left it.
    auto* target = dynamic_cast<NiGeneratedProgramShader*>(shader.Get());
    for (uint32_t i = 0; i < passCount && allPassed; ++i) {
      const uint32_t index = target ? target->AddPass() : NiGeneratedProgramShader::kNoPass;
      if (index == NiGeneratedProgramShader::kNoPass) continue;
      const NiRenderPassDescriptor& pass = passes[i];
      if (pass.m_bAlphaOverride &&
          !target->SetAlphaOverride(index, pass.m_bAlphaBlend, pass.m_bUsePreviousSrcBlendMode,
                                    pass.m_uiSrcBlendMode, pass.m_bUsePreviousDestBlendMode,
                                    pass.m_uiDestBlendMode))
        return fail();
      const uint32_t errors = CreatePassPrograms(material, pass, shader, index);
      if (errors == 0) continue;
      allPassed = false;
      programFailed = true;
      // The half-built shader is dropped, and the next try creates a new one. The target pointer
      // must not be used after this; allPassed is already false, which ends the pass loop.
      shader = nullptr;
      // The fallback gets the error bits and the failing pass, and edits the passes, their count
      // and its state in place. With no fallback, regenerate stays false and the check at the top
      // of the next round fails the descriptor.
      if (fallback && !fallback(d, errors, index, passes.get(), capacity, passCount, state))
        regenerate = true;
    }
    if (allPassed) break;
  }
  if (!shader->IsInitialized()) shader->Initialize();
  // Cached last, so a lookup cannot meet a shader whose passes are incomplete.
  AddCachedShader(d, shader);
  return shader;
}

// Returns 0 or error codes for the caller's fallback. An error midway leaves the pass partly
// filled, which is acceptable only because the caller then discards the whole shader.
uint32_t NiFragmentMaterialGenerator::CreatePassPrograms(NiFragmentMaterial& material,
                                                         const NiRenderPassDescriptor& pass,
                                                         NiShader* shader, uint32_t passIndex) {
  auto* target = dynamic_cast<NiGeneratedProgramShader*>(shader);
  if (!target || !target->AcceptsGeneratedPrograms()) return ERROR_PROGRAM_REFUSED;
  NiMaterialResourceSet uniforms[3];
  NiGPUProgramPtr programs[3];
  programs[0] = GenerateVertexProgram(material, pass.m_kVertexDesc, uniforms[0]);
  programs[1] = GenerateGeometryProgram(material, pass.m_kGeometryDesc, uniforms[1]);
  programs[2] = GeneratePixelProgram(material, pass.m_kPixelDesc, uniforms[2]);
  if (const uint32_t errors = ValidatePrograms(programs[0], programs[1], programs[2]))
    return errors;
  for (uint32_t i = 0; i < 3; ++i) {
    // Only the geometry program can be null here, since ValidatePrograms has already rejected a
    // missing vertex or pixel program.
    if (!programs[i]) continue;
    // SetPassProgram reports the program's type. That value, not the loop index, selects the
    // constant map and is matched against the object offsets.
    uint32_t type = 0;
    if (!target->SetPassProgram(passIndex, programs[i], type)) return ERROR_PROGRAM_REFUSED;
    NiShaderConstantMap* map = target->GetPassConstantMap(passIndex, type);
    if (!map) return ERROR_UNIFORM;
    for (const NiMaterialResourcePtr& uniform : uniforms[i])
      if (uniform && !MapUniformToShader(material, *target, *map, *uniform, pass, passIndex, type))
        return ERROR_UNIFORM;
  }
  return 0;
}

namespace {

// Bytes of a uniform's type.
uint32_t TypeSize(uint32_t code) {
  switch (code) {
    case 5:
      return 8;
    case 6:
      return 12;
    case 7:
    case 10:
      return 16;
    case 8:
      return 48;
    case 9:
      return 64;
    default:
      return 4;
  }
}

}  // namespace

// Adds one uniform to the constant map, or a texture stage to the pass, according to its source.
// False makes CreatePassPrograms fail with ERROR_UNIFORM.
bool NiFragmentMaterialGenerator::MapUniformToShader(NiFragmentMaterial& material,
                                                     NiGeneratedProgramShader& shader,
                                                     NiShaderConstantMap& map,
                                                     const NiMaterialResource& uniform,
                                                     const NiRenderPassDescriptor& pass,
                                                     uint32_t passIndex, uint32_t programType) {
  if (auto* standard = dynamic_cast<NiStandardMaterial*>(&material)) {
    // Three outcomes: a negative result means the general mapping below must handle the uniform, 1
    // means it is mapped, and any other value is a failure.
    const int transform = standard->MapTextureTransform(map, uniform, pass.m_kPixelDesc);
    if (transform >= 0) return transform == 1;
  }
  // Packs an array's length above its extra data: extra 2 with count 4 gives 2 + 4*65536 = 262146.
  // A count of 0 or 1 leaves the extra data alone. The extra data must stay below 65536 to keep
  // the two parts apart.
  const uint32_t combined =
      uniform.GetExtraData() + (uniform.GetCount() > 1 ? uniform.GetCount() * 65536u : 0u);
  // The first entry matching both program type and object type wins; without one the offset is 0.
  // With extra data 1 and an offset of 3, an object constant is mapped at index 4.
  uint32_t offset = 0;
  for (const NiObjectOffset& o : pass.m_kObjectOffsets)
    if (o.m_uiProgramType == programType && o.m_uiObjectType == uniform.GetObjectData()) {
      offset = o.m_uiOffset;
      break;
    }
  // Missing strings become empty ones, because strcmp below must not be given null.
  const char* semantic = uniform.GetSemantic().Exists() ? uniform.GetSemantic().c_str() : "";
  const char* variable = uniform.GetVariable().Exists() ? uniform.GetVariable().c_str() : "";
  const char* type = uniform.GetType().Exists() ? uniform.GetType().c_str() : "";
  const uint32_t code = GetTypeFromString(type);
  switch (uniform.GetSource()) {
    case 1:
      return map.AddObjectEntry(semantic, 0, variable, uniform.GetExtraData() + offset,
                                uniform.GetObjectData()) == 0;
    case 2:
      // Samplers share source 2 with predefined constants, so the type's text tells them apart.
      // The numeric code cannot: GetTypeFromString knows neither of these two names and gives 0.
      if (std::strcmp(type, "sampler2D") == 0 || std::strcmp(type, "samplerCUBE") == 0) {
        uint32_t sampler = 0xFFFFFFFFu;
        // The offset applies only to a sampler tied to an object type; otherwise the extra data
        // alone is the index.
        const uint32_t index =
            uniform.GetExtraData() + (uniform.GetObjectData() != 0 ? offset : 0u);
        return shader.AddTextureStage(passIndex, sampler, semantic, 0, index);
      }
      return map.AddPredefinedEntry(semantic, combined, 0, variable) == 0;
    case 4:
      if (std::strcmp(type, "sampler") == 0) return false;
      return map.AddAttributeEntry(variable, code, combined, 0, 0, variable, TypeSize(code),
                                   TypeSize(code), nullptr, false) == 0;
    case 5: {
      if (std::strcmp(type, "sampler") == 0) return false;
      const NiFixedString name = variable;
      if (!NiShaderFactory::RegisterGlobalShaderConstant(name, code, TypeSize(code), nullptr))
        return false;
      // The entry takes the size and data the factory reports for the name, not the size computed
      // from the type.
      uint32_t size = 0;
      const void* data = nullptr;
      NiShaderFactory::GetGlobalShaderConstant(name, size, data);
      // The result is held in a variable so that the release below runs whether or not the entry
      // was added.
      const bool added = map.AddGlobalEntry(variable, code, combined, 0, 0, variable, size, size,
                                            data, false) == 0;
      NiShaderFactory::ReleaseGlobalShaderConstant(name);
      return added;
    }
    default:
      return false;
  }
}

// Null when the material has no cache of this type or one of another class; callers must test it.
NiGPUProgramCache* NiFragmentMaterialGenerator::CacheOf(NiFragmentMaterial& material,
                                                        uint32_t type) {
  return dynamic_cast<NiGPUProgramCache*>(material.GetProgramCache(type));
}

// A program that is absent and one marked as failed both come back as null here; the failed flag
// is not passed on. For vertex and pixel programs, ValidatePrograms turns that null into an error.
NiGPUProgram* NiFragmentMaterialGenerator::LookUpProgram(NiFragmentMaterial& material,
                                                         uint32_t type,
                                                         const NiMaterialDescriptor& d,
                                                         NiMaterialResourceSet& uniforms) {
  NiGPUProgramCache* cache = CacheOf(material, type);
  if (!cache) return nullptr;
  bool failed = false;
  return cache->RetrieveProgram(KeyOf(d), uniforms, failed);
}

// Standard materials build the program themselves; for other materials it must already be in their
// cache, as nothing is generated for them here.
NiGPUProgram* NiFragmentMaterialGenerator::GenerateVertexProgram(NiFragmentMaterial& material,
                                                                 const NiMaterialDescriptor& d,
                                                                 NiMaterialResourceSet& uniforms) {
  // By the C++ class: the shadow writers generate as standard materials
  // though their class records deny being one.
  if (auto* standard = dynamic_cast<NiStandardMaterial*>(&material))
    return standard->GenerateVertexProgram(d, uniforms);
  return LookUpProgram(material, NiFragmentMaterial::PROGRAM_VERTEX, d, uniforms);
}

// Standard materials get no special path here. Null simply means the pass has no geometry stage.
NiGPUProgram* NiFragmentMaterialGenerator::GenerateGeometryProgram(
    NiFragmentMaterial& material, const NiMaterialDescriptor& d, NiMaterialResourceSet& uniforms) {
  return LookUpProgram(material, NiFragmentMaterial::PROGRAM_GEOMETRY, d, uniforms);
}

NiGPUProgram* NiFragmentMaterialGenerator::GeneratePixelProgram(NiFragmentMaterial& material,
                                                                const NiMaterialDescriptor& d,
                                                                NiMaterialResourceSet& uniforms) {
  if (auto* standard = dynamic_cast<NiStandardMaterial*>(&material))
    return standard->GeneratePixelProgram(d, uniforms);
  return LookUpProgram(material, NiFragmentMaterial::PROGRAM_PIXEL, d, uniforms);
}

// The bits are combined, so a fallback can see that both programs are missing. The geometry
// program is optional and is not examined.
uint32_t NiFragmentMaterialGenerator::ValidatePrograms(NiGPUProgram* vertex, NiGPUProgram*,
                                                       NiGPUProgram* pixel) const {
  return (pixel ? 0u : uint32_t(ERROR_PIXEL_MISSING)) |
         (vertex ? 0u : uint32_t(ERROR_VERTEX_MISSING));
}

// The failure is logged even if the material has no cache to mark.
void NiFragmentMaterialGenerator::MarkProgramFailed(NiFragmentMaterial& material, uint32_t type,
                                                    const NiMaterialDescriptor& d) {
  const NiFixedString key = KeyOf(d);
  plat::Log("%s: program %s failed", material.GetName().c_str(), key.c_str());
  if (NiGPUProgramCache* cache = CacheOf(material, type)) cache->SetProgramFailed(key);
}

void NiFragmentMaterialGenerator::AddLibrary(NiMaterialNodeLibrary* library) {
  if (library) m_kLibraries.push_back(library);
}

// Libraries are searched in the order they were added, so an earlier one hides a fragment of the
// same name in a later one.
NiMaterialFragmentNode* NiFragmentMaterialGenerator::FindFragment(const NiFixedString& name) const {
  for (const NiMaterialNodeLibraryPtr& library : m_kLibraries)
    if (NiMaterialNode* node = library->GetFragmentNode(name, true))
      return static_cast<NiMaterialFragmentNode*>(node);
  return nullptr;
}

// Matches the whole word without regard to case; null or unknown text gives 0. It does not undo
// GetStringFromType exactly: a colour (10) is written as float4 and reads back as 7.
uint32_t NiFragmentMaterialGenerator::GetTypeFromString(const char* text) {
  struct Row {
    const char* text;
    uint32_t code;
  };
  static const Row kRows[] = {{"bool", 1},     {"int", 3},     {"uint", 3},   {"float", 4},
                              {"float2", 5},   {"float3", 6},  {"float4", 7}, {"float3x3", 8},
                              {"float4x4", 9}, {"sampler", 11}};
  if (!text) return 0;
  for (const Row& r : kRows)
    if (strcasecmp(r.text, text) == 0) return r.code;
  return 0;
}

NiFixedString NiFragmentMaterialGenerator::GetStringFromType(uint32_t code) {
  static const char* const kNames[] = {nullptr,    "bool",     "int",    "int",
                                       "float",    "float2",   "float3", "float4",
                                       "float4x3", "float4x4", "float4", "sampler"};
  // Code 2 names nothing; 8 (3 x 3 and bone matrices) takes three float4
  // registers; 10 (a colour) is a float4.
  if (code >= std::size(kNames) || code == 2) return NiFixedString();
  return kNames[code];
}

// The index is always written, so the first set is "UVSet0", unlike samplers, where index 0 adds
// no number.
NiFixedString NiFragmentMaterialGenerator::GetUVSetName(uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof(name), "UVSet%d", int(index));
  return name;
}

namespace {
// Uniform sources: object constant, predefined constant or sampler,
// attribute constant, global constant.
constexpr uint32_t kSourceObject = 1, kSourcePredefined = 2, kSourceAttribute = 4,
                   kSourceGlobal = 5;
}  // namespace

NiMaterialResource* NiFragmentMaterialGenerator::AddPredefinedConstant(
    NiFragmentMaterial& material, NiMaterialNode* uniforms, uint32_t id, uint32_t registers,
    uint32_t count, uint32_t index) const {
  if (!uniforms) return nullptr;
  NiFixedString name;
  NiShaderConstantNames::GetPredefinedMappingName(id, name);
  const char* text = name.Exists() ? name.c_str() : "";
  char variable[256];
  // Asks the class record, not the C++ class as GenerateVertexProgram does, so a shadow writer
  // whose record denies being a standard material gets no number. For a mapping named X and index
  // 2, a standard material yields "g_X2" and others "g_X".
  if (index != 0 && material.GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI))
    std::snprintf(variable, sizeof(variable), "g_%s%d", text, int(index));
  else
    std::snprintf(variable, sizeof(variable), "g_%s", text);
  const NiFixedString type =
      GetStringFromType(NiShaderConstantMap::GetPredefinedMappingType(id, registers));
  return uniforms->AddOutputResource(type, text, "", variable, count, kSourcePredefined, 0, index);
}

NiMaterialResource* NiFragmentMaterialGenerator::AddObjectConstant(NiMaterialNode* uniforms,
                                                                   uint32_t id, uint32_t objectType,
                                                                   uint32_t objectIndex,
                                                                   const char* objectName,
                                                                   uint32_t count) {
  // An id without a mapped name adds nothing, since the name forms both the semantic and the
  // variable.
  NiFixedString name;
  if (!uniforms || !NiShaderConstantNames::GetObjectMappingName(id, name) || !name.Exists() ||
      name.GetLength() == 0)
    return nullptr;
  // The type table has a row per id up to the last.
  const uint32_t row = id < NiShaderConstantNames::kObjectMappingCount
                           ? id
                           : NiShaderConstantNames::kObjectMappingCount - 1;
  const NiFixedString type =
      GetStringFromType(NiShaderConstantNames::GetObjectMappingSize(row).valueType);
  char variable[256];
  const char* prefix = objectName ? objectName : "";
  // Here index 1 is the bare name, not 0. With prefix A and name B, index 1 gives "g_AB", index 2
  // "g_AB2" and index 0 "g_AB0".
  if (objectIndex == 1)
    std::snprintf(variable, sizeof(variable), "g_%s%s", prefix, name.c_str());
  else
    std::snprintf(variable, sizeof(variable), "g_%s%s%d", prefix, name.c_str(), int(objectIndex));
  return uniforms->AddOutputResource(type, name, "", variable, count, kSourceObject, objectType,
                                     objectIndex);
}

// The semantic stays the plain map name while the index goes into the variable: map M at index 2
// is variable "M2" with semantic "M". The type text written here is what MapUniformToShader
// compares, so the two must change together.
NiMaterialResource* NiFragmentMaterialGenerator::AddTextureSampler(NiMaterialNode* uniforms,
                                                                   const char* mapName,
                                                                   uint32_t cube, uint32_t index,
                                                                   uint32_t objectType) {
  if (!uniforms || !mapName) return nullptr;
  char variable[256];
  if (index != 0)
    std::snprintf(variable, sizeof(variable), "%s%d", mapName, int(index));
  else
    std::snprintf(variable, sizeof(variable), "%s", mapName);
  return uniforms->AddOutputResource(cube == 1 ? "samplerCUBE" : "sampler2D", mapName, "", variable,
                                     1, kSourcePredefined, objectType, index);
}

// The name serves as both semantic and variable, without the "g_" prefix, because the mapping
// looks up the attribute by the variable's text.
NiMaterialResource* NiFragmentMaterialGenerator::AddAttributeConstant(NiMaterialNode* uniforms,
                                                                      const char* name,
                                                                      uint32_t typeCode,
                                                                      uint32_t count) {
  if (!uniforms || !name) return nullptr;
  return uniforms->AddOutputResource(GetStringFromType(typeCode), name, "", name, count,
                                     kSourceAttribute);
}

NiMaterialResource* NiFragmentMaterialGenerator::AddGlobalConstant(NiMaterialNode* uniforms,
                                                                   const char* name,
                                                                   uint32_t typeCode,
                                                                   uint32_t count) {
  if (!uniforms || !name) return nullptr;
  return uniforms->AddOutputResource(GetStringFromType(typeCode), name, "", name, count,
                                     kSourceGlobal);
}

// Returns a newly allocated body. A library that is null or of another class becomes null in the
// cast, and the body then starts without one.
NiFragmentMaterialBody* NiCreateFragmentMaterialBody(NiFragmentMaterial& material,
                                                     NiRefObject* library) {
  return new NiFragmentMaterialGenerator(material, dynamic_cast<NiMaterialNodeLibrary*>(library));
}

// Descriptors are the cached and the failed ones added together, which does not count one twice
// because GetOrCreateShader files each under one outcome. Programs are counted from the material's
// caches even when its body is of another class.
NiFragmentMaterialCounts CountGeneratedWork(const NiMaterial* material) {
  NiFragmentMaterialCounts counts;
  if (!material || !material->GetClassRecord()->IsKindOf(&NiFragmentMaterial::ms_RTTI))
    return counts;
  const auto* fragment = static_cast<const NiFragmentMaterial*>(material);
  if (const auto* body = dynamic_cast<const NiFragmentMaterialGenerator*>(fragment->GetBody())) {
    counts.shaders = body->GetCachedShaderCount();
    counts.descriptors = counts.shaders + body->GetFailedDescriptorCount();
  }
  for (uint32_t type = 0; type < NiFragmentMaterial::kProgramTypes; ++type)
    if (const auto* cache = dynamic_cast<const NiGPUProgramCache*>(fragment->GetProgramCache(type)))
      counts.programs += cache->GetProgramCount();
  return counts;
}

/*
 * Holds what callers see of a fragment material and passes shader requests on to a body object.
 * The body is requested once, in the constructor, so the factory has to be registered before a
 * material is built; a material without a body reports no current shader and returns null.
 * Versions, program caches and the fallback list are kept here either way. The generating hooks at
 * the end report failure until a subclass overrides them.
 */
#include "engine/core/ni_fragment_material.h"

NiClassRecord NiFragmentMaterial::ms_RTTI("NiFragmentMaterial", &NiMaterial::ms_RTTI);
NiFragmentMaterial::BodyFactory NiFragmentMaterial::ms_pfnBodyFactory = nullptr;
NiFragmentMaterial::StandardMaterialFactory NiFragmentMaterial::ms_pfnStandardMaterialFactory =
    nullptr;

NiMaterial* NiFragmentMaterial::CreateStandardMaterial() {
  // A factory that returns null is treated like an unregistered one, and the plain material below
  // is made instead.
  if (ms_pfnStandardMaterialFactory)
    if (NiMaterial* made = ms_pfnStandardMaterialFactory()) return made;
  return new NiFragmentMaterial("NiStandardMaterial", 16, 0, 26, "NiStandardMaterialDescriptor");
}

// The program descriptors, the object offsets and the two use-previous blend flags keep their
// values here.
void NiRenderPassDescriptor::ResetForSplit() {
  m_bUsesRendererState = m_bAlphaOverride = m_bAlphaBlend = m_bResetObjectOffsets = false;
  m_uiSrcBlendMode = 6;
  m_uiDestBlendMode = 7;
}

NiFragmentMaterial::NiFragmentMaterial(const NiFixedString& name, uint32_t vertexVersion,
                                       uint32_t geometryVersion, uint32_t pixelVersion,
                                       const NiFixedString& descriptorName, NiRefObject* library)
    : NiMaterial(name),
      m_uiVersions{vertexVersion, geometryVersion, pixelVersion},
      m_kDescriptorName(descriptorName) {
  // This reference lasts until the constructor ends, so a newly made library survives the factory
  // call; a body that wants to keep it needs a reference of its own.
  NiPointer<NiRefObject> held = library;  // released here when no body takes it
  // No subclass constructor has run yet, so virtual calls the factory makes on the material reach
  // this class's versions.
  if (ms_pfnBodyFactory) m_spBody = ms_pfnBodyFactory(*this, library);
}

NiFragmentMaterial::~NiFragmentMaterial() = default;

bool NiFragmentMaterial::IsShaderCurrent(NiShader* shader, const NiGeometry* geometry,
                                         const NiSkinInstance* skin, const NiPropertyState* props,
                                         const NiDynamicEffectState* effects, uint32_t) {
  return m_spBody && m_spBody->IsShaderCurrent(*this, shader, geometry, skin, props, effects);
}

NiShader* NiFragmentMaterial::GetCurrentShader(const NiGeometry* geometry,
                                               const NiSkinInstance* skin,
                                               const NiPropertyState* props,
                                               const NiDynamicEffectState* effects, uint32_t) {
  return m_spBody ? m_spBody->GetCurrentShader(*this, geometry, skin, props, effects) : nullptr;
}

void NiFragmentMaterial::UnloadShaders() {
  if (m_spBody) m_spBody->UnloadShaders(*this);
}

void NiFragmentMaterial::SetWorkingDirectory(const char* directory) {
  if (m_spBody) m_spBody->SetWorkingDirectory(*this, directory);
}

// The versions are stored as vertex, geometry, pixel, while the program types number pixel 1 and
// geometry 2, so the type cannot serve as the index. A pixel version of 26 with library versions
// summing to 3 gives 26 * 65536 + 3 = 1703939. An unknown type contributes 0 for the stage.
uint32_t NiFragmentMaterial::GetProgramVersion(uint32_t type) const {
  uint32_t version = 0;
  if (type == PROGRAM_VERTEX) version = m_uiVersions[0];
  if (type == PROGRAM_PIXEL) version = m_uiVersions[2];
  if (type == PROGRAM_GEOMETRY) version = m_uiVersions[1];
  return ((version & 0xFFFFu) << 16) + (m_spBody ? m_spBody->GetLibraryVersions() : 0u);
}

void NiFragmentMaterial::SetProgramCache(NiRefObject* cache, uint32_t type) {
  if (type >= kProgramTypes || m_aspProgramCaches[type].Get() == cache) return;
  // Setting the same cache again has already returned, so shaders are dropped only on a real
  // change, and while the old cache is still referenced.
  if (m_spBody) m_spBody->EmptyShaderCache();
  m_aspProgramCaches[type] = cache;
}

uint32_t NiFragmentMaterial::AddFallbackFunction(FallbackFunction function) {
  m_kFallbacks.push_back(function);
  return uint32_t(m_kFallbacks.size() - 1);
}

bool NiFragmentMaterial::GenerateDescriptor(const NiGeometry*, const NiSkinInstance*,
                                            const NiPropertyState*, const NiDynamicEffectState*,
                                            NiMaterialDescriptor&) {
  return false;
}

uint32_t NiFragmentMaterial::GenerateShaderDescArray(const NiMaterialDescriptor&,
                                                     NiRenderPassDescriptor*, uint32_t,
                                                     uint32_t& passCount) {
  passCount = 0;
  return 1;
}

NiShader* NiFragmentMaterial::CreateShader(const NiMaterialDescriptor&) { return nullptr; }

bool NiFragmentMaterial::InitializeShader(NiShader*, const NiMaterialDescriptor&,
                                          const NiRenderPassDescriptor*, uint32_t) {
  return false;
}

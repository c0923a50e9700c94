/*
 * Implements a material that answers with one shader, found by name, and a library that presents
 * the shader factory's descriptions as materials. Shader requests go through FindShader, which
 * prefers a held shader and otherwise asks the factory. The library keeps no list of its own: it
 * walks the factory's libraries on each call. The factory itself remembers the place in such a
 * walk, since GetNextLibrary takes no position, so two walks must not be nested.
 */
#include "engine/core/ni_single_shader_material.h"

#include "engine/core/ni_shader_factory.h"

NiClassRecord NiSingleShaderMaterial::ms_RTTI("NiSingleShaderMaterial", &NiMaterial::ms_RTTI);
NiSingleShaderMaterialLibrary* NiSingleShaderMaterialLibrary::ms_pkInstance = nullptr;

namespace {
// Asks for no particular implementation; FindShader then accepts the held shader only if the
// factory calls it the default one.
constexpr uint32_t kAnyImplementation = 0xFFFFFFFFu;
}  // namespace

NiSingleShaderMaterial::NiSingleShaderMaterial(const NiFixedString& materialName, NiShader* shader,
                                               bool keepShader)
    : NiMaterial(materialName),
      m_kShaderName(shader ? shader->GetName() : NiFixedString()),
      m_spCachedShader(shader),
      m_bKeepShader(keepShader) {
  // Done here because FindShader returns a held shader without initialising it.
  if (shader && !shader->IsInitialized()) shader->Initialize();
}

NiSingleShaderMaterial::NiSingleShaderMaterial(const NiFixedString& materialName,
                                               const char* shaderName, bool retrieve)
    : NiMaterial(materialName), m_kShaderName(shaderName) {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (retrieve && factory && shaderName) {
    // The local pointer lets go of the shader at the end of this block; later requests find it
    // again by name.
    NiShaderPtr warmed = factory->RetrieveShader(shaderName, kAnyImplementation, false);
  }
}

NiSingleShaderMaterial::~NiSingleShaderMaterial() {
  m_spCachedShader = nullptr;
  m_kShaderName = nullptr;
}

NiMaterial* NiSingleShaderMaterial::CreateFromShader(NiShader* shader, bool keepShader) {
  if (!shader) return nullptr;
  // When a material of that name exists, the given shader is not stored in it and keepShader has
  // no effect.
  if (NiMaterial* existing = NiMaterial::FindByName(shader->GetName())) return existing;
  return new NiSingleShaderMaterial(shader->GetName(), shader, keepShader);
}

NiMaterial* NiSingleShaderMaterial::Create(const char* shaderName, bool retrieve) {
  if (!shaderName || !*shaderName) return nullptr;
  const NiFixedString name(shaderName);
  if (NiMaterial* existing = NiMaterial::FindByName(name)) return existing;
  return new NiSingleShaderMaterial(name, shaderName, retrieve);
}

// Only the names are compared, so a shader of the same name counts as current whatever its
// implementation, geometry or properties.
bool NiSingleShaderMaterial::IsShaderCurrent(NiShader* shader, const NiGeometry*,
                                             const NiSkinInstance*, const NiPropertyState*,
                                             const NiDynamicEffectState*, uint32_t) {
  return shader && shader->GetName() == m_kShaderName;
}

// With a held shader of implementation 2, a request for 2 returns it at once, while a request for
// 3 goes to the factory by name. What the factory returns is not stored here, so the next such
// request asks again.
NiShader* NiSingleShaderMaterial::FindShader(uint32_t implementation) {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (m_spCachedShader) {
    if (m_spCachedShader->GetImplementation() == implementation) return m_spCachedShader;
    if (implementation == kAnyImplementation && factory &&
        factory->IsDefaultImplementation(m_spCachedShader))
      return m_spCachedShader;
  }
  if (!factory || !m_kShaderName.Exists()) return nullptr;
  NiShader* shader = factory->RetrieveShader(m_kShaderName, implementation, true);
  if (!shader) return nullptr;
  // A factory shader is initialised on first use; one that fails to initialise is reported as
  // null.
  if (shader->IsInitialized() || shader->Initialize()) return shader;
  return nullptr;
}

NiShader* NiSingleShaderMaterial::GetCurrentShader(const NiGeometry*, const NiSkinInstance*,
                                                   const NiPropertyState*,
                                                   const NiDynamicEffectState*,
                                                   uint32_t implementation) {
  return FindShader(implementation);
}

bool NiSingleShaderMaterial::GetVertexInputSemantics(NiGeometry*, uint32_t implementation,
                                                     NiShaderElementList& list) {
  if (NiShader* shader = FindShader(implementation)) return shader->GetVertexInputSemantics(list);
  // Element 0 must exist to carry the end mark. A longer list keeps its size, and its later
  // elements stay as they were.
  if (list.empty()) list.resize(1);
  list[0].m_uiUsageIndex = 0xFFFFFFFFu;  // an empty list
  return false;
}

void NiSingleShaderMaterial::UnloadShaders() {
  // After the release FindShader still works, going by the name through the factory.
  if (!m_bKeepShader) m_spCachedShader = nullptr;
}

NiSingleShaderMaterialLibrary::NiSingleShaderMaterialLibrary()
    : NiMaterialLibrary(NiFixedString("NiSingleShaderMaterialLibrary")) {}

void NiSingleShaderMaterialLibrary::CreateInstance() {
  if (ms_pkInstance) return;
  ms_pkInstance = new NiSingleShaderMaterialLibrary;
  // The library's own reference, given back by DestroyInstance.
  ms_pkInstance->IncRefCount();
}

void NiSingleShaderMaterialLibrary::DestroyInstance() {
  NiSingleShaderMaterialLibrary* library = ms_pkInstance;
  // Cleared before the release, so GetInstance already returns null while the library is being
  // destroyed.
  ms_pkInstance = nullptr;
  if (library) library->DecRefCount();
}

// The name is not checked against the factory's descriptions: a non-empty name with no shader
// behind it still gets a material, whose shader requests then return null.
NiMaterial* NiSingleShaderMaterialLibrary::GetMaterial(const NiFixedString& name) {
  return NiSingleShaderMaterial::Create(name, true);
}

namespace {
// The description list of a library; null for none or an empty one.
NiShaderLibraryDesc* DescriptionsOf(NiShaderLibrary* library) {
  NiShaderLibraryDesc* list = library ? library->GetShaderLibraryDesc() : nullptr;
  // Treating an empty list as none lets GetFirstMaterialDesc take entry 0 without a check.
  return list && list->GetShaderDescCount() ? list : nullptr;
}
}  // namespace

const char* NiSingleShaderMaterialLibrary::GetMaterialName(uint32_t index) {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory) return nullptr;
  for (NiShaderLibrary* lib = factory->GetFirstLibrary(); lib; lib = factory->GetNextLibrary()) {
    NiShaderLibraryDesc* list = DescriptionsOf(lib);
    if (!list) continue;
    if (index < list->GetShaderDescCount()) return list->GetShaderName(index);
    // Makes the index relative to the next library. With libraries of 3 and 2 shaders, index 4
    // becomes 1 and names the second library's last shader, while index 5 runs off the end and
    // gives null.
    index -= list->GetShaderDescCount();
  }
  return nullptr;
}

uint32_t NiSingleShaderMaterialLibrary::GetMaterialCount() {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory) return 0;
  uint32_t total = 0;
  for (NiShaderLibrary* lib = factory->GetFirstLibrary(); lib; lib = factory->GetNextLibrary())
    if (NiShaderLibraryDesc* list = DescriptionsOf(lib)) total += list->GetShaderDescCount();
  return total;
}

NiShaderDescriptionBase* NiSingleShaderMaterialLibrary::GetFirstMaterialDesc() {
  // Reset before anything can fail, so that GetNextMaterialDesc returns null after an unsuccessful
  // start.
  m_pkCursorLibrary = nullptr;
  m_uiCursorIndex = 0;
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory) return nullptr;
  for (NiShaderLibrary* lib = factory->GetFirstLibrary(); lib; lib = factory->GetNextLibrary()) {
    if (NiShaderLibraryDesc* list = DescriptionsOf(lib)) {
      m_pkCursorLibrary = lib;
      return list->GetShaderDesc(0);
    }
  }
  return nullptr;
}

NiShaderDescriptionBase* NiSingleShaderMaterialLibrary::GetNextMaterialDesc() {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory || !m_pkCursorLibrary) return nullptr;
  // Find the cursor's library again: the factory's list may have changed.
  NiShaderLibrary* lib = factory->GetFirstLibrary();
  while (lib && lib != m_pkCursorLibrary) lib = factory->GetNextLibrary();
  // Steps past the entry returned last. In a library of 3, index 2 becomes 3, which fails the test
  // below, and the search goes on at entry 0 of the next library. If the cursor's library is gone,
  // lib is null and the walk ends.
  ++m_uiCursorIndex;
  while (lib) {
    NiShaderLibraryDesc* list = DescriptionsOf(lib);
    if (list && m_uiCursorIndex < list->GetShaderDescCount()) {
      m_pkCursorLibrary = lib;
      return list->GetShaderDesc(m_uiCursorIndex);
    }
    lib = factory->GetNextLibrary();
    m_uiCursorIndex = 0;
  }
  // Further calls return null until GetFirstMaterialDesc starts a new walk.
  m_pkCursorLibrary = nullptr;
  return nullptr;
}

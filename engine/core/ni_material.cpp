/*
 * Keeps the engine-wide lists behind material lookup: a map from name to material, a list of
 * materials and a list of libraries. Constructors add objects and destructors take them out, so
 * the lists hold plain pointers and own nothing. A lookup that may create tries the map first and
 * then asks the libraries in turn. The lists are made at start-up or by the first object that
 * needs them, and destructors and lookups accept that they are gone after shutdown.
 */
#include "engine/core/ni_material.h"

#include <cstdio>

#include "engine/core/ni_containers.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_shader_factory.h"

NiClassRecord NiMaterial::ms_RTTI("NiMaterial", nullptr);

namespace {
// Keyed by the fixed string's pooled handle.
NiTMap<const char*, NiMaterial*>* g_registry;
char g_generatedShaderDirectory[NI_MAX_PATH + 1];
// Holds unnamed materials too, and those whose name a later material took over, so unloading
// shaders still reaches them.
NiVector<NiMaterial*>* g_all;
NiVector<NiMaterialLibrary*>* g_libraries;
}  // namespace

void NiMaterial::CreateRegistry() {
  if (!g_registry) g_registry = new NiTMap<const char*, NiMaterial*>(37);
  if (!g_all) g_all = new NiVector<NiMaterial*>;
  if (!g_libraries) g_libraries = new NiVector<NiMaterialLibrary*>;
}

// Frees only the containers. Each pointer is nulled because a material or library destroyed later
// tests it before taking itself out.
void NiMaterial::DestroyRegistry() {
  delete g_registry;
  g_registry = nullptr;
  delete g_all;
  g_all = nullptr;
  delete g_libraries;
  g_libraries = nullptr;
}

NiMaterial::NiMaterial(const NiFixedString& name) : m_kName(name) {
  if (!g_registry) CreateRegistry();
  // A second material with the same name replaces the first in the map; the first stays in g_all
  // but is no longer found by name.
  if (m_kName.Exists()) g_registry->SetAt(m_kName.c_str(), this);
  g_all->push_back(this);
}

NiMaterial::~NiMaterial() {
  if (g_registry && m_kName.Exists()) {
    NiMaterial* current = nullptr;
    // With A and then B made under one name the entry is B's, so A's destruction must leave it in
    // place.
    if (g_registry->GetAt(m_kName.c_str(), current) && current == this)
      g_registry->RemoveAt(m_kName.c_str());
  }
  if (g_all)
    for (uint32_t i = 0; i < g_all->size(); ++i)
      if ((*g_all)[i] == this) {
        (*g_all)[i] = (*g_all)[g_all->size() - 1];
        g_all->resize(g_all->size() - 1);
        break;
      }
}

NiMaterial* NiMaterial::FindByName(const NiFixedString& name) {
  if (!name.Exists() || !*name.c_str() || !g_registry) return nullptr;
  NiMaterial* found = nullptr;
  g_registry->GetAt(name.c_str(), found);
  return found;
}

NiMaterial* NiMaterial::FindOrCreate(const NiFixedString& name) {
  if (NiMaterial* m = FindByName(name)) return m;
  if (!g_libraries || !NiShaderFactory::GetInstance()) return nullptr;
  for (NiMaterialLibrary* lib : *g_libraries)
    if (NiMaterial* m = lib->GetMaterial(name)) return m;
  return nullptr;
}

void NiMaterial::UnloadShadersForAllMaterials() {
  if (!g_all) return;
  // UnloadShaders must not create or destroy materials, since that would change the vector being
  // walked.
  for (NiMaterial* m : *g_all) m->UnloadShaders();
}

uint32_t NiMaterial::GetMaterialCount() { return g_registry ? g_registry->GetCount() : 0; }

NiMaterial::MaterialPos NiMaterial::GetFirstMaterialPos() {
  return g_registry ? g_registry->GetFirstPos() : MaterialPos{};
}

NiMaterial* NiMaterial::GetNextMaterial(MaterialPos& pos) {
  if (!g_registry || !pos) return nullptr;
  const char* name = nullptr;
  NiMaterial* material = nullptr;
  g_registry->GetNext(pos, name, material);
  return material;
}

void NiMaterial::SetGeneratedShaderDirectory(const char* path) {
  g_generatedShaderDirectory[0] = 0;
  if (!path) return;
  // A path longer than the buffer is cut, and the terminator still fits.
  std::snprintf(g_generatedShaderDirectory, sizeof(g_generatedShaderDirectory), "%s", path);
  NiPath::Standardize(g_generatedShaderDirectory);
  if (NiPath::IsRelative(g_generatedShaderDirectory))
    NiPath::ConvertToAbsolute(g_generatedShaderDirectory, sizeof(g_generatedShaderDirectory));
}

const char* NiMaterial::GetGeneratedShaderDirectory() {
  return g_generatedShaderDirectory[0] ? g_generatedShaderDirectory : nullptr;
}

NiMaterialLibrary::NiMaterialLibrary(const NiFixedString& name) : m_kName(name) {
  if (!g_libraries) NiMaterial::CreateRegistry();
  g_libraries->push_back(this);
}

NiMaterialLibrary::~NiMaterialLibrary() { RemoveFromList(this); }

bool NiMaterialLibrary::RemoveFromList(NiMaterialLibrary* library) {
  if (!g_libraries || !library) return false;
  for (uint32_t i = 0; i < g_libraries->size(); ++i)
    if ((*g_libraries)[i] == library) {
      (*g_libraries)[i] = (*g_libraries)[g_libraries->size() - 1];
      // The last library has filled the gap, which changes the order FindOrCreate asks in:
      // removing A from A, B, C leaves C, B.
      g_libraries->resize(g_libraries->size() - 1);
      return true;
    }
  return false;
}

NiMaterialLibrary* NiMaterialLibrary::FindByName(const NiFixedString& name) {
  if (!g_libraries) return nullptr;
  for (NiMaterialLibrary* lib : *g_libraries)
    if (lib->m_kName == name) return lib;
  return nullptr;
}

uint32_t NiMaterialLibrary::GetLibraryCount() { return g_libraries ? g_libraries->size() : 0; }
NiMaterialLibrary* NiMaterialLibrary::GetLibraryAt(uint32_t i) {
  return g_libraries && i < g_libraries->size() ? (*g_libraries)[i] : nullptr;
}

bool NiMaterial::GetVertexInputSemantics(NiGeometry*, uint32_t, NiShaderElementList& list) {
  // An empty list gets one element so that the request for defaults has somewhere to go.
  if (list.empty()) list.resize(1);
  list[0].m_uiUsageIndex = NiShaderElement::kWantDefaults;
  return false;
}

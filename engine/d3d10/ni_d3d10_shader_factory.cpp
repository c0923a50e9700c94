/*
 * Keeps a table of shaders by name and implementation and fills it on demand: RetrieveShader tries
 * the table, then asks the libraries in list order and stores the first answer. The table holds
 * plain pointers and keeps no shader alive, while the library list holds counted references.
 * Create has to run before GetInstance gives anything; MakeActive makes this the process-wide
 * factory and moves the previous one's libraries here. Program folders are passed straight to the
 * program factory. Around a lost device, the table is walked to release or recreate device
 * objects.
 */
#include "engine/d3d10/ni_d3d10_shader_factory.h"

#include <strings.h>

#include <cstdio>

#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "engine/dx9/ni_d3d_shader_factory.h"

NiD3D10ShaderFactory* NiD3D10ShaderFactory::ms_pkInstance = nullptr;

NiD3D10ShaderFactory* NiD3D10ShaderFactory::Create() {
  if (ms_pkInstance) return ms_pkInstance;
  // The static pointer is a plain one, so the reference is counted by hand here and given back in
  // Destroy.
  ms_pkInstance = new NiD3D10ShaderFactory;
  ms_pkInstance->IncRefCount();
  if (!NiShaderFactory::GetInstance()) SetInstance(ms_pkInstance);
  return ms_pkInstance;
}

void NiD3D10ShaderFactory::Destroy() {
  NiD3D10ShaderFactory* factory = ms_pkInstance;
  if (!factory) return;
  // Both global pointers are cleared before the reference goes, so neither is left on a deleted
  // factory.
  ms_pkInstance = nullptr;
  if (NiShaderFactory::GetInstance() == factory) SetInstance(nullptr);
  factory->DecRefCount();
}

NiD3D10ShaderFactory::~NiD3D10ShaderFactory() {
  m_kShaders.clear();
  RemoveAllLibrariesImpl();
  if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

bool NiD3D10ShaderFactory::MakeActive() {
  NiShaderFactory* active = NiShaderFactory::GetInstance();
  if (active == this) return false;
  // These references keep the libraries alive once the other factory drops its own below.
  std::vector<NiShaderLibraryPtr> taken;
  if (active) {
    // A callback the other factory stores replaces this one's default.
    StoreCallbacks(active->GetStoredClassCreateCallback() ? active->GetStoredClassCreateCallback()
                                                          : GetStoredClassCreateCallback(),
                   active->GetStoredRunParserCallback() ? active->GetStoredRunParserCallback()
                                                        : GetStoredRunParserCallback(),
                   active->GetStoredErrorCallback() ? active->GetStoredErrorCallback()
                                                    : GetStoredErrorCallback());
    // The first renderer's factory is walked through its own pair of functions, any other through
    // the base ones.
    if (auto* first = dynamic_cast<NiD3DShaderFactory*>(active)) {
      for (NiShaderLibrary* l = first->FirstLibrary(); l; l = first->NextLibrary())
        taken.emplace_back(l);
    } else {
      for (NiShaderLibrary* l = active->GetFirstLibrary(); l; l = active->GetNextLibrary())
        taken.emplace_back(l);
    }
    active->RemoveAllLibrariesImpl();
  }
  SetInstance(this);
  // A library taken over replaces one of the same name already held here.
  for (NiShaderLibraryPtr& library : taken) InsertLibrary(library);
  return true;
}

std::string NiD3D10ShaderFactory::Key(const char* name, uint32_t implementation) {
  char key[KEY_SIZE];
  // The number is printed as signed, so implementation 0xFFFFFFFF of "Glow" gets the key "Glow-1".
  std::snprintf(key, sizeof key, "%s%d", name ? name : "", int32_t(implementation));
  return key;
}

NiShader* NiD3D10ShaderFactory::FindShader(const char* name, uint32_t implementation) {
  if (!name) return nullptr;
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  const auto it = m_kShaders.find(Key(name, implementation));
  return it == m_kShaders.end() ? nullptr : it->second;
}

NiShader* NiD3D10ShaderFactory::RetrieveShader(const char* name, uint32_t implementation,
                                               bool report) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  if (!renderer) return nullptr;
  if (!name || !*name) {
    ReportError(1, false, "Attempting to RetrieveShader w/out a valid name!\n");
    return nullptr;
  }
  // The map is only read under the lock: another thread may be growing it.
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  // FindShader and InsertShader lock again on this thread, which is why the mutex is recursive.
  // Holding it through the library calls also keeps two threads from fetching the same missing
  // shader at once.
  NiShader* shader = FindShader(name, implementation);
  for (size_t i = 0; !shader && i < m_kLibraries.size(); ++i) {
    shader = m_kLibraries[i]->GetShader(renderer, name, implementation);
    // The shader is filed under the implementation asked for, which may differ from its own: a
    // request for 0xFFFFFFFF answered by implementation 2 is stored under -1. The release
    // functions look there too.
    if (shader) InsertShader(shader, implementation);
  }
  if (!shader && report)
    ReportError(1, false, "Failed to find shader %s, Implementation %d\n", name,
                int32_t(implementation));
  return shader;
}

bool NiD3D10ShaderFactory::InsertShader(NiShader* shader, uint32_t implementation) {
  if (!shader || !shader->GetName().Exists()) return false;
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  m_kShaders[Key(shader->GetName().c_str(), implementation)] = shader;
  return true;
}

void NiD3D10ShaderFactory::RemoveShader(const char* name, uint32_t implementation) {
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  m_kShaders.erase(Key(name, implementation));
}

bool NiD3D10ShaderFactory::ReleaseShader(NiShader* shader) {
  if (!shader || !shader->GetName().Exists()) return false;
  const char* name = shader->GetName().c_str();
  // Only a shader found in the table, under its own implementation or under 0xFFFFFFFF, goes on to
  // the libraries.
  if (FindShader(name, shader->GetImplementation()) != shader &&
      FindShader(name, 0xFFFFFFFFu) != shader)
    return false;
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  for (NiShaderLibraryPtr& library : m_kLibraries)
    if (library->ReleaseShader(shader)) return true;
  return false;
}

bool NiD3D10ShaderFactory::ReleaseShaderByName(const char* name, uint32_t implementation) {
  if (!name || !*name) return false;
  if (!FindShader(name, implementation)) {
    // An entry under 0xFFFFFFFF counts only if the shader there has the implementation asked for.
    NiShader* any = FindShader(name, 0xFFFFFFFFu);
    if (!any || any->GetImplementation() != implementation) return false;
  }
  const std::lock_guard<std::recursive_mutex> hold(m_kLock);
  for (NiShaderLibraryPtr& library : m_kLibraries)
    if (library->ReleaseShader(name, implementation)) return true;
  return false;
}

bool NiD3D10ShaderFactory::IsShaderReady(NiShader* shader) const {
  // The class record is checked first, because the static cast is valid only for this renderer's
  // shaders.
  return shader && shader->GetClassRecord()->IsKindOf(&NiD3D10ShaderInterface::ms_RTTI) &&
         static_cast<NiD3D10ShaderInterface*>(shader)->IsReady();
}

NiShaderLibrary* NiD3D10ShaderFactory::FindLibrary(const char* name) {
  if (!name) return nullptr;
  for (NiShaderLibraryPtr& library : m_kLibraries)
    if (library->GetName() && strcasecmp(library->GetName(), name) == 0) return library;
  return nullptr;
}

bool NiD3D10ShaderFactory::InsertLibrary(NiShaderLibrary* library) {
  if (!library) return false;
  for (NiShaderLibraryPtr& held : m_kLibraries)
    if (held->GetName() && library->GetName() &&
        strcasecmp(held->GetName(), library->GetName()) == 0) {
      // The newcomer takes the old one's place in the list, so the order in which libraries are
      // asked does not change. A library without a name is appended each time.
      held = library;
      return true;
    }
  m_kLibraries.emplace_back(library);
  return true;
}

bool NiD3D10ShaderFactory::RemoveLibrary(const char* name) {
  // Removal shifts the later entries, so the shared walk goes back to the start, even if nothing
  // is removed in the end.
  m_uiLibraryIterator = 0;
  for (size_t i = 0; i < m_kLibraries.size(); ++i) {
    NiShaderLibrary* library = m_kLibraries[i];
    if (!library->GetName() || !name || strcasecmp(library->GetName(), name) != 0) continue;
    // Held by the factory alone.
    if (library->GetRefCount() != 1) return false;
    m_kLibraries.erase(m_kLibraries.begin() + std::ptrdiff_t(i));
    return true;
  }
  return false;
}

void NiD3D10ShaderFactory::RemoveAllLibrariesImpl() {
  m_kLibraries.clear();
  m_uiLibraryIterator = 0;
}

NiShaderLibrary* NiD3D10ShaderFactory::GetFirstLibrary() {
  m_uiLibraryIterator = 0;
  return GetNextLibrary();
}

NiShaderLibrary* NiD3D10ShaderFactory::GetNextLibrary() {
  // There is one position for the whole factory, so two walks at once would skip each other's
  // entries.
  return m_uiLibraryIterator < m_kLibraries.size() ? m_kLibraries[m_uiLibraryIterator++].Get()
                                                   : nullptr;
}

const char* NiD3D10ShaderFactory::GetFirstProgramDirectory(uint32_t& iterator) const {
  return NiD3D10ShaderProgramFactory::GetFirstProgramDirectory(iterator);
}
const char* NiD3D10ShaderFactory::GetNextProgramDirectory(uint32_t& iterator) const {
  return NiD3D10ShaderProgramFactory::GetNextProgramDirectory(iterator);
}
void NiD3D10ShaderFactory::AddProgramDirectory(const char* path) {
  NiD3D10ShaderProgramFactory::AddProgramDirectory(path);
}
void NiD3D10ShaderFactory::RemoveProgramDirectory(const char* path) {
  NiD3D10ShaderProgramFactory::RemoveProgramDirectory(path);
}
void NiD3D10ShaderFactory::RemoveAllProgramDirectories() {
  NiD3D10ShaderProgramFactory::RemoveAllProgramDirectories();
}

void NiD3D10ShaderFactory::ReleaseAllShaderDeviceObjects() {
  // A shader stored under two keys is visited twice, so ReleaseDeviceObjects has to bear a second
  // call.
  for (auto& [key, shader] : m_kShaders)
    if (shader && shader->GetClassRecord()->IsKindOf(&NiD3D10ShaderInterface::ms_RTTI))
      static_cast<NiD3D10ShaderInterface*>(shader)->ReleaseDeviceObjects();
}

void NiD3D10ShaderFactory::RecreateAllShaderDeviceObjects() {
  if (!NiD3D10Renderer::GetRenderer()) return;
  // Shaders already initialised are left alone, so this can run after some have been made again.
  for (auto& [key, shader] : m_kShaders)
    if (shader && !shader->IsInitialized() &&
        shader->GetClassRecord()->IsKindOf(&NiD3D10ShaderInterface::ms_RTTI))
      static_cast<NiD3D10ShaderInterface*>(shader)->RecreateDeviceObjects();
}

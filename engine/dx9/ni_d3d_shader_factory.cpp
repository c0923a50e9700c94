/*
 * Hands out shaders by name and implementation: a lookup tries the cache map first, then asks each
 * library in list order, and a shader found there is cached and bound to the current renderer.
 * Bound shaders also sit in a registered list, which the device release step walks and empties and
 * the restore step refills from the cache. A renderer must be set before shaders can be retrieved.
 * One recursive mutex guards the cache map, so methods holding it can call others that take it
 * again. Program directories and program creators are forwarded to the program factory.
 */
#include "engine/dx9/ni_d3d_shader_factory.h"

#include <algorithm>
#include <cstdio>

#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/log.h"

// Separate from the pointer behind NiShaderFactory::GetInstance(): this one names the DX9 factory
// even while another factory is installed process-wide.
NiD3DShaderFactory* NiD3DShaderFactory::ms_pkInstance = nullptr;
NiD3DHLSLProgramCreator* NiD3DShaderFactory::ms_pkHLSLCreator = nullptr;
NiD3DAsmProgramCreator* NiD3DShaderFactory::ms_pkAsmCreator = nullptr;
NiD3DBinaryProgramCreator* NiD3DShaderFactory::ms_pkBinaryCreator = nullptr;
std::vector<uint32_t> NiD3DShaderFactory::ms_kDisplayFormats;

NiD3DShaderFactory* NiD3DShaderFactory::Create() {
  if (ms_pkInstance) return ms_pkInstance;
  NiD3DShaderFactory* made = new NiD3DShaderFactory;
  if (!made) {
    ReportError(1, false, "Failed to create shader factory!");
    return nullptr;
  }
  // This reference belongs to ms_pkInstance and is given back by the DecRefCount at the end of
  // Destroy.
  made->IncRefCount();
  ms_pkInstance = made;
  // A factory that is already installed stays in place here; MakeCurrent is what displaces it.
  if (!NiShaderFactory::GetInstance()) SetInstance(made);
  return made;
}

void NiD3DShaderFactory::Destroy() {
  NiD3DShaderFactory* f = ms_pkInstance;
  if (!f) return;
  ms_pkInstance = nullptr;
  f->ClearShaderCache();
  f->m_kRegistered.clear();
  f->RemoveAllLibrariesImpl();
  // Uninstalls only itself, so a different factory that is current by now keeps its place.
  if (NiShaderFactory::GetInstance() == f) SetInstance(nullptr);
  f->DecRefCount();
}

// Shaders are let go before the libraries. The final check covers a deletion that did not come
// through Destroy, which has already nulled the pointer.
NiD3DShaderFactory::~NiD3DShaderFactory() {
  m_kShaders.clear();
  m_kRegistered.clear();
  m_kLibraries.clear();
  if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

// Also returns true when no factory was installed at all; false means only that this one was
// already current.
bool NiD3DShaderFactory::MakeCurrent() {
  NiShaderFactory* installed = NiShaderFactory::GetInstance();
  if (installed == this) return false;
  if (installed) {
    // The engine's factory answers 0 for each callback query, so every
    // callback it stores is taken over.
    StoreCallbacks(installed->GetStoredClassCreateCallback()
                       ? installed->GetStoredClassCreateCallback()
                       : GetStoredClassCreateCallback(),
                   installed->GetStoredRunParserCallback() ? installed->GetStoredRunParserCallback()
                                                           : GetStoredRunParserCallback(),
                   installed->GetStoredErrorCallback() ? installed->GetStoredErrorCallback()
                                                       : GetStoredErrorCallback());
    // These smart pointers keep the libraries alive across the removal below, which drops the old
    // factory's own references.
    std::vector<NiShaderLibraryPtr> libraries;
    if (auto* d3d = dynamic_cast<NiD3DShaderFactory*>(installed))
      libraries = d3d->m_kLibraries;
    else
      for (uint32_t i = 0; i < installed->GetLibraryCount(); ++i)
        libraries.push_back(installed->GetLibraryAt(i));
    installed->RemoveAllLibrariesImpl();
    SetInstance(this);
    // Goes through AddLibrary, so an incoming library replaces one of the same name already held
    // here.
    for (NiShaderLibraryPtr& l : libraries) AddLibrary(l);
    return true;
  }
  SetInstance(this);
  return true;
}

// The implementation is printed as signed, so 0xFFFFFFFF becomes -1: "Glow" with 3 gives "Glow3",
// and with 0xFFFFFFFF gives "Glow-1". Every map access must build its key here to match.
std::string NiD3DShaderFactory::Key(const char* name, uint32_t implementation) {
  char key[kKeySize];
  std::snprintf(key, sizeof(key), "%s%d", name ? name : "", int32_t(implementation));
  return key;
}

NiShader* NiD3DShaderFactory::FindCachedShader(const char* name, uint32_t implementation) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  auto it = m_kShaders.find(Key(name, implementation));
  return it == m_kShaders.end() ? nullptr : it->second.Get();
}

// Sets the renderer each time but lists a shader once, since the restore step and repeated
// retrievals can bind the same one again.
void NiD3DShaderFactory::Bind(NiShader* shader) {
  if (auto* d3d = dynamic_cast<NiD3DShaderInterface*>(shader)) d3d->SetD3DRenderer(m_pkRenderer);
  for (const NiShaderPtr& s : m_kRegistered)
    if (s == shader) return;
  m_kRegistered.push_back(shader);
}

NiShader* NiD3DShaderFactory::RetrieveShader(const char* name, uint32_t implementation,
                                             bool report) {
  if (!m_pkRenderer) {
    NiDX9Diagnostic("Attempting to RetrieveShader w/out a valid renderer!\n");
    return nullptr;
  }
  if (!name || !*name) {
    ReportError(1, false, "Attempting to RetrieveShader w/out a valid name!\n");
    return nullptr;
  }
  // The map is read under the lock as well: another thread may be adding to
  // it, and a map being grown is not safe to read.
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  const std::string key = Key(name, implementation);
  // A hit returns at once, without binding again.
  if (auto it = m_kShaders.find(key); it != m_kShaders.end()) return it->second;
  NiShader* found = nullptr;
  // The first library to answer wins, so list order decides between libraries offering the same
  // shader. A miss is not cached, and the next call asks them all again.
  for (NiShaderLibraryPtr& l : m_kLibraries) {
    found = l->GetShader(m_pkRenderer, name, implementation);
    if (found) break;
  }
  if (found) {
    m_kShaders[key] = found;
    Bind(found);
  } else if (report) {
    ReportError(1, false, "Failed to find shader %s, Implementation %d\n", name,
                int32_t(implementation));
  }
  return found;
}

// Proceeds only for a cached shader. For "Glow" and 3 it tries "Glow3", then "Glow-1", accepting
// the latter only if its own implementation is 3. The first library that agrees to release it ends
// the search; this method erases no map entry itself.
bool NiD3DShaderFactory::ReleaseShaderByName(const char* name, uint32_t implementation) {
  if (!name || !*name) return false;
  NiShader* cached = FindCachedShader(name, implementation);
  if (!cached) {
    NiShader* any = FindCachedShader(name, 0xFFFFFFFFu);
    if (!any || any->GetImplementation() != implementation) return false;
  }
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  for (NiShaderLibraryPtr& l : m_kLibraries)
    if (l->ReleaseShader(name, implementation)) return true;
  return false;
}

// The cache must hold this very object, under its own implementation or under the 0xFFFFFFFF key;
// another instance with the same name is refused.
bool NiD3DShaderFactory::ReleaseShader(NiShader* shader) {
  if (!shader || !shader->GetName().Exists()) return false;
  const char* name = shader->GetName().c_str();
  if (FindCachedShader(name, shader->GetImplementation()) != shader &&
      FindCachedShader(name, 0xFFFFFFFFu) != shader)
    return false;
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  for (NiShaderLibraryPtr& l : m_kLibraries)
    if (l->ReleaseShader(shader)) return true;
  return false;
}

// The implementation given may differ from the shader's own, which is how one shader can sit under
// several keys. An existing entry is overwritten, and the shader is not bound here.
bool NiD3DShaderFactory::CacheShader(NiShader* shader, uint32_t implementation) {
  if (!shader || !shader->GetName().Exists()) return false;
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  m_kShaders[Key(shader->GetName().c_str(), implementation)] = shader;
  return true;
}

void NiD3DShaderFactory::UncacheShader(const char* name, uint32_t implementation) {
  if (!name) return;
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  m_kShaders.erase(Key(name, implementation));
}

void NiD3DShaderFactory::ClearShaderCache() {
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  m_kShaders.clear();
}

bool NiD3DShaderFactory::IsShaderMarked(NiShader* shader) const {
  const auto* d3d = dynamic_cast<const NiD3DShaderInterface*>(shader);
  return d3d && d3d->GetIsMarked();
}

// Adding the same library twice succeeds and changes nothing. A replacement keeps the old one's
// slot and so its search priority; a library without a name is never matched by name and goes to
// the end.
bool NiD3DShaderFactory::AddLibrary(NiShaderLibrary* library) {
  if (!library) return false;
  for (NiShaderLibraryPtr& l : m_kLibraries) {
    if (l == library) return true;
    // One library per name: a new one takes the old one's place.
    if (l->GetName() && library->GetName() && std::string(l->GetName()) == library->GetName()) {
      l = library;
      // Shaders cached from the old one are no longer backed by it.
      ClearShaderCache();
      return true;
    }
  }
  m_kLibraries.push_back(library);
  return true;
}

NiShaderLibrary* NiD3DShaderFactory::FindLibrary(const char* name) {
  if (!name) return nullptr;
  for (NiShaderLibraryPtr& l : m_kLibraries)
    if (l->GetName() && std::string(l->GetName()) == name) return l;
  return nullptr;
}

bool NiD3DShaderFactory::RemoveLibrary(const char* name) {
  // The smart pointer adds one reference to the list's one, making 2; any further holder makes it
  // 3 or more and the removal is refused.
  NiShaderLibraryPtr found = FindLibrary(name);
  // Held by the list and by this look-up alone: nothing else uses it.
  if (!found || found->GetRefCount() != 2) return false;
  m_kLibraries.erase(std::find(m_kLibraries.begin(), m_kLibraries.end(), found));
  // Erasing shifts the later entries, so a walk in progress must start over with FirstLibrary.
  m_uiLibraryPosition = 0;
  // A cached shader may be the removed library's, which its techniques no
  // longer back.
  ClearShaderCache();
  return true;
}

void NiD3DShaderFactory::RemoveAllLibrariesImpl() {
  m_kLibraries.clear();
  m_uiLibraryPosition = 0;
  ClearShaderCache();
}

NiShaderLibrary* NiD3DShaderFactory::FirstLibrary() {
  m_uiLibraryPosition = 0;
  return NextLibrary();
}

// The position is shared by all callers, so only one walk can run at a time. With two libraries it
// hands out indexes 0 and 1, then null once the position is 2.
NiShaderLibrary* NiD3DShaderFactory::NextLibrary() {
  if (m_uiLibraryPosition >= m_kLibraries.size()) return nullptr;
  return m_kLibraries[m_uiLibraryPosition++];
}

const char* NiD3DShaderFactory::FirstProgramDirectory() {
  return NiD3DShaderProgramFactory::GetFirstProgramDirectory(m_uiDirectoryPosition);
}

const char* NiD3DShaderFactory::NextProgramDirectory() {
  return NiD3DShaderProgramFactory::GetNextProgramDirectory(m_uiDirectoryPosition);
}

void NiD3DShaderFactory::AddProgramDirectory(const char* directory) {
  NiD3DShaderProgramFactory::AddProgramDirectory(directory);
}

void NiD3DShaderFactory::RemoveProgramDirectory(const char* directory) {
  NiD3DShaderProgramFactory::RemoveProgramDirectory(directory);
}

void NiD3DShaderFactory::ClearProgramDirectories() {
  NiD3DShaderProgramFactory::RemoveAllProgramDirectories();
}

// Installation comes before the equality test, so passing the same renderer again still makes this
// factory current. Shaders receive the pointer later, in Bind.
void NiD3DShaderFactory::SetRenderer(NiDX9Renderer* renderer) {
  if (NiShaderFactory::GetInstance() != this) MakeCurrent();
  if (renderer == m_pkRenderer) return;
  m_pkRenderer = renderer;
  // Libraries take the renderer when they first hand out a shader.
}

void NiD3DShaderFactory::ReleaseShaderDeviceObjects() {
  // Must run while the renderer is still set; without one, nothing is released and the list stays
  // as it is.
  if (!m_pkRenderer) return;
  for (NiShaderPtr& s : m_kRegistered)
    if (auto* d3d = dynamic_cast<NiD3DShaderInterface*>(s.Get())) {
      d3d->ReleaseDeviceObjects();
      d3d->SetD3DRenderer(nullptr);
    }
  m_kRegistered.clear();
}

void NiD3DShaderFactory::RestoreShaderDeviceObjects() {
  std::lock_guard<std::recursive_mutex> hold(m_kLock);
  for (auto& [key, shader] : m_kShaders) {
    if (shader->IsInitialized()) continue;
    // Binding comes first because the release step set the shader's renderer to null, and it also
    // puts the shader back on the registered list. Nothing called in this loop may add to
    // m_kShaders, since a rehash would invalidate the iteration.
    Bind(shader);
    if (auto* d3d = dynamic_cast<NiD3DShaderInterface*>(shader.Get())) d3d->RecreateDeviceObjects();
  }
}

void NiD3DShaderFactory::RegisterHLSLProgramCreator() {
  if (!ms_pkHLSLCreator) ms_pkHLSLCreator = new NiD3DHLSLProgramCreator;
  NiD3DShaderProgramFactory::RegisterCreator("hlsl", ms_pkHLSLCreator);
}

// One creator object serves both kinds, so it is registered twice but deleted once.
void NiD3DShaderFactory::RegisterAssemblyProgramCreator() {
  if (!ms_pkAsmCreator) ms_pkAsmCreator = new NiD3DAsmProgramCreator;
  NiD3DShaderProgramFactory::RegisterCreator("vsh", ms_pkAsmCreator);
  NiD3DShaderProgramFactory::RegisterCreator("psh", ms_pkAsmCreator);
}

void NiD3DShaderFactory::RegisterCompiledProgramCreator() {
  if (!ms_pkBinaryCreator) ms_pkBinaryCreator = new NiD3DBinaryProgramCreator;
  NiD3DShaderProgramFactory::RegisterCreator("vso", ms_pkBinaryCreator);
  NiD3DShaderProgramFactory::RegisterCreator("pso", ms_pkBinaryCreator);
}

void NiD3DShaderFactory::DestroyProgramCreators() {
  // Each creator is unregistered before it is deleted, so the program factory is not left with a
  // dangling pointer. Nulling the pointer lets a later Register call make a new one.
  NiD3DShaderProgramFactory::UnregisterCreator(ms_pkHLSLCreator);
  delete ms_pkHLSLCreator;
  ms_pkHLSLCreator = nullptr;
  NiD3DShaderProgramFactory::UnregisterCreator(ms_pkBinaryCreator);
  delete ms_pkBinaryCreator;
  ms_pkBinaryCreator = nullptr;
  NiD3DShaderProgramFactory::UnregisterCreator(ms_pkAsmCreator);
  delete ms_pkAsmCreator;
  ms_pkAsmCreator = nullptr;
}

// First registration fixes the place: 5, 7, 5 leaves 5, 7.
void NiD3DShaderFactory::RegisterDisplayFormat(uint32_t format) {
  if (std::find(ms_kDisplayFormats.begin(), ms_kDisplayFormats.end(), format) ==
      ms_kDisplayFormats.end())
    ms_kDisplayFormats.push_back(format);
}

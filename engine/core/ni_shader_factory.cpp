/*
 * Routes static calls to a single factory instance, which keeps registered libraries, search
 * directories, three callbacks and a table of counted global constants. The constructor claims the
 * instance pointer, and the static functions do nothing or return a failure value while it is
 * null. Libraries come from the class-create callback, so that callback must be set before any
 * load. Shader lookups then ask the libraries in the order they were inserted. Constants are
 * shared by name: registering counts up, releasing counts down, and an update changes the one copy
 * that all users read.
 */
#include "engine/core/ni_shader_factory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader.h"

NiShaderFactory* NiShaderFactory::ms_pkFactory = nullptr;

namespace {
// A heap copy of the text, or none for a null or empty one.
char* CopyText(const char* text) {
  if (!text || !*text) return nullptr;
  // The extra byte carries the terminator: "abc" takes 4 bytes.
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(NiMemAlloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
}  // namespace

// --- Descriptions and libraries -----------------------------------------------------

bool NiShaderLibraryDesc::AddShaderDesc(NiShaderDescriptionBase* desc) {
  if (!desc) return false;
  return m_kShaders.push_back(desc);
}

NiShaderDescriptionBase* NiShaderLibraryDesc::GetShaderDesc(uint32_t i) const {
  return i < m_kShaders.size() ? m_kShaders[i] : nullptr;
}

const char* NiShaderLibraryDesc::GetShaderName(uint32_t i) const {
  NiShaderDescriptionBase* d = GetShaderDesc(i);
  return d ? d->GetName() : nullptr;
}

// The library owns its copy, so the caller's text may go away. An empty name is stored as null,
// and FindLibrary passes over such a library.
NiShaderLibrary::NiShaderLibrary(const char* name) : m_pcName(CopyText(name)) {}
NiShaderLibrary::~NiShaderLibrary() { NiMemFree(m_pcName); }

// --- Global constants ---------------------------------------------------------------

NiGlobalShaderConstant::NiGlobalShaderConstant(const NiFixedString& name, uint32_t type,
                                               uint32_t size, const void* data)
    : m_kName(name), m_uiType(type) {
  // A constructor cannot return SetData's failure. It shows as a data size of 0, which
  // RegisterGlobalShaderConstant checks for.
  SetData(size, data);
}

NiGlobalShaderConstant::~NiGlobalShaderConstant() { NiMemFree(m_pvData); }

// From a capacity of 16, a size of 8 reuses the buffer and leaves the capacity at 16, while a size
// of 32 replaces it. Old bytes are not carried over on growth, and pointers taken from GetData
// before it are no longer valid.
bool NiGlobalShaderConstant::SetData(uint32_t size, const void* data) {
  if (m_uiCapacity < size) {
    NiMemFree(m_pvData);
    // The null sends the next test into the allocation, which is shared with the first call.
    m_pvData = nullptr;
    m_uiCapacity = size;
  }
  if (!m_pvData && m_uiCapacity) {
    m_pvData = NiMemAlloc(m_uiCapacity);
    if (!m_pvData) {
      // Zeroing both leaves an empty constant, so a later call tries the allocation again.
      m_uiCapacity = m_uiSize = 0;
      return false;
    }
  }
  m_uiSize = size;
  if (data && size) std::memcpy(m_pvData, data, size);
  return true;
}

// --- The factory --------------------------------------------------------------------

NiShaderFactory::NiShaderFactory() {
  // A second factory does not displace the first; taking over needs SetInstance.
  if (!ms_pkFactory) ms_pkFactory = this;
}

NiShaderFactory::~NiShaderFactory() {
  // The renderer's own shaders and libraries go before the constants they use.
  RemoveAllShadersImpl();
  RemoveAllLibrariesImpl();
  m_kConstants.RemoveAll();
  // Destroying a factory that is not the instance leaves the current one in place.
  if (ms_pkFactory == this) ms_pkFactory = nullptr;
}

bool NiShaderFactory::SetClassCreateCallback(ClassCreateCallback callback) {
  if (!ms_pkFactory) return false;
  ms_pkFactory->m_pfnClassCreate = callback;
  return true;
}

bool NiShaderFactory::SetRunParserCallback(RunParserCallback callback) {
  if (!ms_pkFactory) return false;
  ms_pkFactory->m_pfnRunParser = callback;
  return true;
}

bool NiShaderFactory::SetErrorCallback(ErrorCallback callback) {
  if (!ms_pkFactory) return false;
  ms_pkFactory->m_pfnError = callback;
  return true;
}

bool NiShaderFactory::LoadAndRegisterShaderLibrary(const char* name, int count, char* directories[],
                                                   bool recurse) {
  if (!ms_pkFactory) return false;
  if (!ms_pkFactory->m_pfnClassCreate) {
    ReportError(1, false, "LoadAndRegisterShaderLibrary: No valid ClassCreate call\n");
    return false;
  }
  NiShaderLibrary* library = nullptr;
  // The result is the callback's own answer. It may be true with no library handed back, and then
  // nothing is inserted.
  const bool made = ms_pkFactory->m_pfnClassCreate(name, NiRenderer::GetRenderer(), count,
                                                   directories, recurse, &library);
  if (made && library) ms_pkFactory->InsertLibrary(library);
  return made;
}

uint32_t NiShaderFactory::RunShaderParser(const char* name, const char* directory, bool recurse) {
  if (!ms_pkFactory) return 0;
  if (!ms_pkFactory->m_pfnRunParser) {
    ReportError(1, false, "LoadAndRegisterShaderLibrary: No valid RunParser call\n");
    return 0;
  }
  return ms_pkFactory->m_pfnRunParser(name, NiRenderer::GetRenderer(), directory, recurse);
}

void NiShaderFactory::AddSearchDirectory(const char* path) {
  if (ms_pkFactory) ms_pkFactory->AddSearchDirectoryImpl(path);
}

void NiShaderFactory::RemoveAllShaders() {
  if (ms_pkFactory) ms_pkFactory->RemoveAllShadersImpl();
}

void NiShaderFactory::RemoveAllLibraries() {
  if (ms_pkFactory) ms_pkFactory->RemoveAllLibrariesImpl();
}

uint32_t NiShaderFactory::ReportError(uint32_t code, bool recoverable, const char* format, ...) {
  if (!ms_pkFactory || !ms_pkFactory->m_pfnError || !format) return 0;
  char text[kErrorTextSize];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 2047 characters plus the terminator.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return ms_pkFactory->m_pfnError(text, code, recoverable);
}

bool NiShaderFactory::RegisterGlobalShaderConstant(const NiFixedString& name, uint32_t type,
                                                   uint32_t size, const void* data) {
  // A null data pointer is accepted only with size 0.
  if (!ms_pkFactory || !name.Exists() || !*name.c_str() || (size && !data)) return false;
  // A repeat registration ignores its size and data and keeps the stored value;
  // UpdateGlobalShaderConstant is the way to change it. Two registrations and one release leave
  // the count at 1.
  if (Registered* r = ms_pkFactory->m_kConstants.Find(name.c_str())) {
    if (r->constant->GetType() != type) return false;
    ++r->registrations;
    return true;
  }
  NiPointer<NiGlobalShaderConstant> made = new NiGlobalShaderConstant(name, type, size, data);
  // A failed allocation leaves size 0, which differs from the size asked for, and the smart
  // pointer drops the constant on return.
  if (made->GetDataSize() != size) return false;
  return ms_pkFactory->m_kConstants.SetAt(name.c_str(), Registered{made, 1});
}

bool NiShaderFactory::ReleaseGlobalShaderConstant(const NiFixedString& name) {
  if (!ms_pkFactory || !name.Exists()) return false;
  Registered* r = ms_pkFactory->m_kConstants.Find(name.c_str());
  if (!r) return false;
  // The entry goes with its last registration, so r must not be used after this.
  if (--r->registrations == 0) ms_pkFactory->m_kConstants.RemoveAt(name.c_str());
  return true;
}

// Hands out the constant's own buffer, not a copy, so the pointer lasts until the constant grows
// or goes away. Both outputs stay untouched on failure.
bool NiShaderFactory::GetGlobalShaderConstant(const NiFixedString& name, uint32_t& size,
                                              const void*& data) {
  NiGlobalShaderConstant* c = RetrieveGlobalShaderConstant(name);
  if (!c) return false;
  size = c->GetDataSize();
  data = c->GetData();
  return true;
}

bool NiShaderFactory::UpdateGlobalShaderConstant(const NiFixedString& name, uint32_t size,
                                                 const void* data) {
  NiGlobalShaderConstant* c = RetrieveGlobalShaderConstant(name);
  if (!c || (size && !data)) return false;
  // The new size may differ from the registered one; the type stays as it was.
  return c->SetData(size, data);
}

NiGlobalShaderConstant* NiShaderFactory::RetrieveGlobalShaderConstant(const NiFixedString& name) {
  if (!ms_pkFactory || !name.Exists()) return nullptr;
  Registered* r = ms_pkFactory->m_kConstants.Find(name.c_str());
  // The cast turns the smart pointer into a plain one so that both branches agree on a type. No
  // reference is passed to the caller.
  return r ? static_cast<NiGlobalShaderConstant*>(r->constant) : nullptr;
}

uint32_t NiShaderFactory::GetGlobalShaderConstantRegistrations(const NiFixedString& name) {
  if (!ms_pkFactory || !name.Exists()) return 0;
  Registered* r = ms_pkFactory->m_kConstants.Find(name.c_str());
  return r ? r->registrations : 0;
}

NiShaderLibrary* NiShaderFactory::FindLibrary(const char* name) {
  if (!name) return nullptr;
  for (NiShaderLibraryPtr& lib : m_kLibraries)
    if (lib->GetName() && std::strcmp(lib->GetName(), name) == 0) return lib;
  return nullptr;
}

bool NiShaderFactory::InsertLibrary(NiShaderLibrary* library) {
  if (!library) return false;
  // Duplicates are told by pointer, not by name. Two libraries may share a name, and FindLibrary
  // then returns the earlier.
  for (NiShaderLibraryPtr& lib : m_kLibraries)
    if (lib == library) return true;
  return m_kLibraries.push_back(library);
}

void NiShaderFactory::RemoveAllLibrariesImpl() { m_kLibraries.clear(); }

void NiShaderFactory::AddSearchDirectoryImpl(const char* path) {
  if (!path || !*path) return;
  for (NiFixedString& d : m_kDirectories)
    if (d.Equals(path)) return;
  m_kDirectories.push_back(NiFixedString(path));
}

NiShaderLibrary* NiShaderFactory::GetLibraryAt(uint32_t i) const {
  return i < m_kLibraries.size() ? static_cast<NiShaderLibrary*>(m_kLibraries[i]) : nullptr;
}

NiShaderLibrary* NiShaderFactory::GetFirstLibrary() {
  m_uiLibraryCursor = 0;
  return GetNextLibrary();
}

// The cursor belongs to the factory, so two walks at once would disturb each other. It moves on
// before the return, so the next call resumes after this library.
NiShaderLibrary* NiShaderFactory::GetNextLibrary() {
  while (m_uiLibraryCursor < m_kLibraries.size()) {
    NiShaderLibrary* lib = m_kLibraries[m_uiLibraryCursor++];
    if (lib) return lib;
  }
  return nullptr;
}

// An earlier library hides a later one that has the same shader. The unnamed report flag has no
// effect in this base version.
NiShader* NiShaderFactory::RetrieveShader(const char* name, uint32_t implementation, bool) {
  if (!name || !*name) return nullptr;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  for (uint32_t i = 0; i < m_kLibraries.size(); ++i)
    if (NiShaderLibrary* lib = m_kLibraries[i])
      if (NiShader* shader = lib->GetShader(renderer, name, implementation)) return shader;
  return nullptr;
}

bool NiShaderFactory::IsDefaultImplementation(NiShader* shader) {
  return shader && shader->GetImplementation() == 0;
}

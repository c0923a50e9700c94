/*
 * Turns effect files on disk into compiled effects and gathers them into a shader library for one
 * renderer. Creating a library stores the renderer first, then walks the folders for paths and
 * loads what was found. Each load goes through the process-wide factory, which answers from its
 * map by base name or reads, compiles and lists the file. The renderer pointer links these steps:
 * effects compiled while it is set are bound to the device, and changing it releases those the
 * factory holds. The path list belongs to a single loader and is emptied whenever that loader is
 * fetched.
 */
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "engine/core/ni_file.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/folder_list.h"
#include "platform/paths.h"

// The renderer is kept apart from the factory object, so it can be set before a factory exists;
// the factory itself is made on the first load.
NiD3DXEffectFactory* NiD3DXEffectFactory::ms_pkFactory = nullptr;
NiDX9Renderer* NiD3DXEffectFactory::ms_pkRenderer = nullptr;
NiD3DXEffectLoader* NiD3DXEffectLoader::ms_pkLoader = nullptr;

namespace {

constexpr uint32_t kMaxPath = NiD3DXEffectFactory::MAX_PATH_CHARS;

// Gives the key under which the factory and the library know a file; empty when no base name can
// be taken from the path.
std::string BaseName(const char* path) {
  char name[kMaxPath + 1];
  return NiPath::GetBaseName(path, name, sizeof name) ? name : "";
}

// Includes resolve against the folder of the effect being compiled.
class Include : public plat::fx::IncludeHandler {
 public:
  explicit Include(const char* path) {
    char drive[3], dir[260];
    NiPath::SplitPath(path, drive, dir, nullptr, nullptr);
    m_kFolder = std::string(drive) + dir;
  }
  // A relative name is put behind the effect's folder, an absolute one is used as it stands, and
  // the length limit applies to the joined result. An empty include file fails like a missing one,
  // because the read returns null for both.
  bool Open(const std::string& name, std::string* bytes) override {
    const bool relative = NiPath::IsRelative(name.c_str());
    const std::string full = relative ? m_kFolder + name : name;
    if (full.size() > kMaxPath) return false;
    uint32_t size = 0;
    uint8_t* data = NiD3DXEffectReadAll(full.c_str(), size);
    if (!data) return false;
    bytes->assign(reinterpret_cast<const char*>(data), size);
    NiMemFree(data);
    return true;
  }

 private:
  std::string m_kFolder;
};

}  // namespace

uint8_t* NiD3DXEffectReadAll(const char* path, uint32_t& size) {
  size = 0;
  if (!path) return nullptr;
  NiFile* file = NiFile::Open(path, NiFile::READ_ONLY, 32768);
  if (!file) return nullptr;
  uint8_t* data = nullptr;
  if (file->IsGood()) {
    const uint32_t bytes = file->GetFileSize();
    if (bytes) {
      data = static_cast<uint8_t*>(NiMemAlloc(bytes));
      // A short read counts as a failure: the block is freed and size stays 0, so a caller never
      // sees a partly filled buffer.
      if (file->Read(data, bytes) == bytes) {
        size = bytes;
      } else {
        NiMemFree(data);
        data = nullptr;
      }
    }
  }
  delete file;
  return data;
}

// ---- The factory -------------------------------------------------------------------

NiD3DXEffectFactory::NiD3DXEffectFactory() {
  m_akMacros[0] = {"ZURIDOZE", "1"};
  m_akMacros[1] = {"_DX9", "1\n"};
  // A null name ends the list, so without the fallbacks this entry already closes it and the next
  // is just a second end.
  m_akMacros[2] = GetFallbacks() ? plat::fx::Macro{"ZURIDOZE_USE_D3DX_FALLBACKS", "1\n"}
                                 : plat::fx::Macro{nullptr, nullptr};
  m_akMacros[3] = {nullptr, nullptr};
}

NiD3DXEffectFactory::~NiD3DXEffectFactory() {
  // Effects go first, while every file object still exists.
  ReleaseAllEffects();
  // The listed files are the factory's; each leaves the list as it goes.
  const std::map<std::string, NiD3DXEffectFile*> files = std::move(m_kFiles);
  // The map must be empty before the deletes: each file's destructor looks itself up here and
  // would otherwise erase entries during the loop.
  m_kFiles.clear();
  for (const auto& [name, file] : files) delete file;
}

NiD3DXEffectFactory* NiD3DXEffectFactory::GetInstance(bool create) {
  if (!ms_pkFactory && create) ms_pkFactory = new NiD3DXEffectFactory;
  return ms_pkFactory;
}

void NiD3DXEffectFactory::Shutdown() {
  // The pointer is cleared only after the delete, because the file destructors that run inside it
  // still fetch the factory through GetInstance(false).
  delete ms_pkFactory;
  ms_pkFactory = nullptr;
  ms_pkRenderer = nullptr;
}

NiD3DXEffectFile* NiD3DXEffectFactory::FindEffectFile(const char* name) const {
  auto it = name ? m_kFiles.find(name) : m_kFiles.end();
  return it == m_kFiles.end() ? nullptr : it->second;
}

// The map is keyed by the name the file has now, so a file must be named before it is added and
// not renamed while listed. An entry with the same name is replaced; LoadEffectFile looks the name
// up first.
void NiD3DXEffectFactory::AddEffectFile(NiD3DXEffectFile* file) {
  if (!file || file->GetName().empty()) return;
  m_kFiles[file->GetName()] = file;
}

void NiD3DXEffectFactory::RemoveEffectFile(const char* name) {
  if (name) m_kFiles.erase(name);
}

// Only the compiled effects go. The file objects stay listed with their parsed techniques and
// parameters, ready for a new effect.
void NiD3DXEffectFactory::ReleaseAllEffects() {
  for (auto& [name, file] : m_kFiles) file->ReleaseEffect();
}

void NiD3DXEffectFactory::SetRenderer(NiDX9Renderer* renderer) {
  if (renderer == ms_pkRenderer) return;
  ms_pkRenderer = renderer;
  // Effects made for another renderer (or none) are made again on demand.
  if (ms_pkFactory) ms_pkFactory->ReleaseAllEffects();
}

// Compiles first and touches the file object only on success, so a failed recompile leaves an
// existing file with the effect it had; just the caller's pointer becomes null. With a file passed
// in, its effect is replaced and its name kept. The effect counts as device-bound exactly when a
// renderer is set at this moment.
bool NiD3DXEffectFactory::MakeEffect(const std::string& text, plat::fx::IncludeHandler* include,
                                     NiD3DXEffectFile*& file, const char* name) {
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(text, m_akMacros, include, &errors);
  if (!effect) {
    NiShaderFactory::ReportError(1, false, "Failed to compile D3D Effect using Temp Device:\n %s\n",
                                 errors.c_str());
    file = nullptr;
    return false;
  }
  if (!file) {
    file = new NiD3DXEffectFile;
    file->SetName(name);
  }
  file->SetEffect(std::move(effect), ms_pkRenderer != nullptr);
  return true;
}

bool NiD3DXEffectFactory::CreateEffectFromFile(const char* path, NiD3DXEffectFile*& file) {
  if (!path || !*path) {
    NiShaderFactory::ReportError(1, false, "Missing D3D Effect file name\n");
    return false;
  }
  char ext[256];
  NiPath::GetExtension(path, ext, sizeof ext);
  // The flag only helps to refuse other extensions; all the accepted ones are read and compiled
  // along the same path below.
  const bool text = strcasecmp(ext, ".fx") == 0 || strcasecmp(ext, ".fxo") == 0 ||
                    (GetFallbacks() && strcasecmp(ext, ".fxl") == 0);
  if (!text && strcasecmp(ext, ".fxb") != 0) {
    file = nullptr;
    NiShaderFactory::ReportError(1, false, "Invalid D3D Effect file %s\n", path);
    return false;
  }
  if (std::strlen(path) > kMaxPath || !NiFile::CanOpen(path, NiFile::READ_ONLY)) {
    NiShaderFactory::ReportError(1, false, "Invalid or no D3D Effect directory\n");
    NiShaderFactory::ReportError(1, false, "Failed to find D3D Effect file %s\n", path);
    return false;
  }
  uint32_t size = 0;
  uint8_t* bytes = NiD3DXEffectReadAll(path, size);
  // The bytes are copied with their length, so a zero byte inside the file does not cut the source
  // short.
  const std::string source = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : "";
  NiMemFree(bytes);
  // Lives on the stack for the length of the compile, which is the only time includes are opened.
  Include include(path);
  return MakeEffect(source, &include, file, BaseName(path).c_str());
}

bool NiD3DXEffectFactory::CreateEffectFromMemory(const char* name, uint32_t size, const void* bytes,
                                                 NiD3DXEffectFile*& file) {
  const std::string text = bytes ? std::string(static_cast<const char*>(bytes), size) : "";
  // There is no folder to resolve against here, so no include handler is passed.
  return MakeEffect(text, nullptr, file, name);
}

NiD3DXEffectFile* NiD3DXEffectFactory::LoadEffectFile(const char* path) {
  NiD3DXEffectFactory* factory = GetInstance(true);
  if (!path || !*path) return nullptr;
  // The folder plays no part in the key: a\water.fx and b\water.fx are one entry, and the second
  // load returns the file made by the first.
  const std::string key = BaseName(path);
  if (NiD3DXEffectFile* found = factory->FindEffectFile(key.c_str())) {
    // A listed file is returned as it is when its effect is bound, or when there is no renderer to
    // bind a new one to. Otherwise it is compiled again into the same object, so pointers held by
    // libraries stay good.
    if ((found->GetEffect() && found->IsDeviceBound()) || !ms_pkRenderer) return found;
    factory->CreateEffectFromFile(path, found);
    // Looked up again because a failed compile sets the local pointer to null while the file is
    // still listed.
    return factory->FindEffectFile(key.c_str());
  }
  NiD3DXEffectFile* file = nullptr;
  if (!factory->CreateEffectFromFile(path, file) || !file) return nullptr;
  file->SetLoadState(2);
  // Without a renderer the effect serves only to be parsed: it is dropped at once, the technique
  // and parameter tables stay, and a later load with a renderer compiles it again.
  if (!file->GetEffect() || !file->IsDeviceBound()) file->ReleaseEffect();
  factory->AddEffectFile(file);
  return file;
}

// ---- The loader ----------------------------------------------------------------------

NiD3DXEffectLoader* NiD3DXEffectLoader::GetInstance() {
  if (!ms_pkLoader) ms_pkLoader = new NiD3DXEffectLoader;
  // Fetching the loader discards earlier results, so it must not be fetched again between the
  // walks and the load that uses them.
  ms_pkLoader->m_kPaths.clear();
  return ms_pkLoader;
}

void NiD3DXEffectLoader::Destroy() {
  delete ms_pkLoader;
  ms_pkLoader = nullptr;
}

uint32_t NiD3DXEffectLoader::Walk(const char* directory, const char* extension, bool recurse) {
  if (!directory || !*directory || !extension || !*extension) return 0;
  std::string dir = directory;
  if (dir.size() > kMaxPath) return 0;
  for (char& c : dir)
    if (c == '/') c = '\\';
  if (dir.back() != '\\') dir += '\\';
  if (dir.size() > kMaxPath) return 0;
  // The separator is added for joining names and taken off again for the lookup: "Data/Shaders"
  // becomes "Data\Shaders\" for joining and "Data\Shaders" here.
  const std::optional<std::string> real = plat::ResolveDataPath(dir.substr(0, dir.size() - 1));
  std::vector<plat::FolderEntry> entries;
  if (!real || !plat::ListFolder(*real, &entries)) return 0;
  uint32_t count = 0;
  for (const plat::FolderEntry& e : entries) {
    const std::string full = dir + e.name;
    // A folder needs one more character for its closing separator, so a folder path of 259
    // characters is skipped while a file path of 259 is still taken.
    if (full.size() + (e.folder ? 1 : 0) > kMaxPath) continue;
    if (e.folder) {
      if (!recurse) continue;
      NiD3DXEffectMessage("    Recurse directory %s\n", (full + '\\').c_str());
      count += Walk((full + '\\').c_str(), extension, recurse);
      continue;
    }
    char ext[256];
    NiPath::GetExtension(full.c_str(), ext, sizeof ext);
    if (strcasecmp(ext, extension) != 0) continue;
    NiD3DXEffectMessage("        Found %s File %s\n", extension, full.c_str());
    m_kPaths.push_back(full);
    ++count;
  }
  return count;
}

void NiD3DXEffectLoader::Load(NiD3DXEffectShaderLibrary* library) {
  // Held from the first file to the last, so no other thread uses the device.
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (renderer) renderer->LockRenderer();
  LoadPaths(library);
  if (renderer) renderer->UnlockRenderer();
}

// Needs a library that is not null. The key is made the same way as in LoadEffectFile, so a name
// found in the library is skipped before the factory is asked; a file that fails to load does not
// stop the rest.
void NiD3DXEffectLoader::LoadPaths(NiD3DXEffectShaderLibrary* library) {
  for (const std::string& path : m_kPaths) {
    const std::string key = BaseName(path.c_str());
    if (library->FindEffectFile(key.c_str())) {
      NiD3DXEffectMessage("%s (%s) already loaded?\n", key.c_str(), path.c_str());
      continue;
    }
    NiD3DXEffectMessage("Attempting to load %s\n", path.c_str());
    if (NiD3DXEffectFile* file = NiD3DXEffectFactory::LoadEffectFile(path.c_str())) {
      NiD3DXEffectMessage("Loaded %s\n", path.c_str());
      library->AddEffectFile(file);
    } else {
      NiD3DXEffectMessage("Failed to load %s\n", path.c_str());
    }
  }
}

bool LoadD3DXEffectFiles(NiD3DXEffectShaderLibrary* library, const char* directory, bool recurse) {
  // Fetched once for all extensions, so that the walks add to one list. With a null library the
  // paths just stay in the loader for GetPaths.
  NiD3DXEffectLoader* loader = NiD3DXEffectLoader::GetInstance();
  for (const char* ext : {".FX", ".FXO", ".FXB", ".FXL"}) {
    if (std::strcmp(ext, ".FXL") == 0 && !NiD3DXEffectFactory::GetFallbacks()) continue;
    loader->Walk(directory, ext, recurse);
  }
  if (library) loader->Load(library);
  return true;
}

NiD3DXEffectShaderLibrary* CreateD3DXEffectShaderLibrary(NiRenderer* renderer, uint32_t count,
                                                         const char* const* directories,
                                                         bool recurse) {
  auto* d3d = dynamic_cast<NiDX9Renderer*>(renderer);
  if (!d3d) return nullptr;
  auto* library = new NiD3DXEffectShaderLibrary;
  // The renderer has to be in place before the folders are loaded, or the effects would be parsed
  // and released without being bound.
  library->SetRenderer(d3d);
  NiD3DXEffectFactory::SetRenderer(d3d);
  for (uint32_t i = 0; directories && i < count; ++i)
    if (!LoadD3DXEffectFiles(library, directories[i], recurse))
      NiD3DXEffectMessage("LoadD3DXEffectFiles failed on %s\n", directories[i]);
  // Deleting the empty library leaves the factory and its listed files alone.
  if (library->GetFileCount() == 0) {
    delete library;
    return nullptr;
  }
  return library;
}

bool NiD3DXEffectShaderLibraryCreate(NiRenderer* renderer, uint32_t count,
                                     const char* const* directories, bool recurse,
                                     NiShaderLibrary** library) {
  if (!library) return false;
  // Another kind of renderer is a success with a null library; a DX9 renderer whose folders gave
  // no effect file returns false.
  if (!dynamic_cast<NiDX9Renderer*>(renderer)) {
    *library = nullptr;
    return true;
  }
  *library = CreateD3DXEffectShaderLibrary(renderer, count, directories, recurse);
  return *library != nullptr;
}

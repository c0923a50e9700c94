/*
 * Sets up the renderer's shaders and keeps its last error text. CreateShaderSystem picks folders
 * from the display settings, runs the parsers, loads the libraries and then sets the vendor
 * constant; LoadAllShaders afterwards walks those libraries and initializes the shaders needed at
 * start-up. ReloadShaders goes through the same CreateShaderSystem, with g_reloading telling it to
 * empty the factory first.
 */
#include "render/shader_loading.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/ni_d3d_shader_factory.h"
#include "services/shell_service.h"
#include "render/display_settings.h"
#include "render/zelko_main.h"

namespace {
char g_errorText[256] = {};
bool g_reloading = false;
}  // namespace

void SetRendererErrorText(const char* text) {
  if (!text) {
    g_errorText[0] = 0;
    return;
  }
  // At most 255 characters are kept, which leaves room for the terminator: a text of 300 is cut to
  // its first 255.
  const size_t n = strnlen(text, sizeof g_errorText - 1);
  std::memcpy(g_errorText, text, n);
  g_errorText[n] = 0;
}

const char* GetRendererErrorText() { return g_errorText; }

uint32_t GetShaderBinaryFolders(const char** list, uint32_t capacity) {
  // Room for four entries is demanded although two are filled. The result is 2 even when list[0]
  // is null, so a caller must test the entries and not rely on the count.
  if (!list || capacity < 4) return 0;
  DisplaySettings display;
  GetDisplaySettings(&display);
  const char* quality = nullptr;
  switch (display.SHA) {
    case 0:
      quality = "ShaderBinaries\\Off";
      break;
    case 1:
      quality = "ShaderBinaries\\Low";
      break;
    case 2:
      quality = "ShaderBinaries\\Med";
      break;
    case 3:
      // The highest detail needs more than 1000 pixel shader slots; a device with exactly 1000
      // gets the Med folder.
      quality = GetMaxPixelShaderSlots() > 1000 ? "ShaderBinaries\\High" : "ShaderBinaries\\Med";
      break;
    default:
      break;
  }
  list[0] = quality;
  list[1] = "ShaderBinaries\\Shaders";
  return 2;
}

void SetVendorShaderConstants() {
  if (GetGraphicsVendor() != 2 || !NiShaderFactory::GetInstance()) return;
  const float bias = 0.0078125f;
  NiShaderFactory::UpdateGlobalShaderConstant(NiFixedString("gFracBias"), sizeof bias, &bias);
}

bool ReloadShaders() {
  // The cast gives null when there is no application or it is of another type, and the reload then
  // reports false.
  auto* app = dynamic_cast<ZelkoMain*>(NiApplication::GetApplication());
  g_reloading = true;
  const bool ok = app && app->CreateShaderSystem();
  g_reloading = false;
  return ok;
}

bool IsReloadingShaders() { return g_reloading; }

namespace {

// The folders come made absolute under the media root; effect files are
// found by data name, so the root is taken off again.
std::string DataName(const char* folder, const std::string& root) {
  std::string name = folder ? folder : "";
  // With root "Media/", the folder "Media/Shaders/Data" becomes "Shaders/Data". The match is exact
  // in case and separators; a folder that does not start with the root is kept whole.
  if (!root.empty() && name.compare(0, root.size(), root) == 0) name.erase(0, root.size());
  return name;
}

// The effect library over the listed folders. Folders without effect files
// are skipped quietly: a tree without effects still starts.
bool LoadEffectShaderLibrary(NiRenderer* renderer, int count, char* directories[], bool recurse,
                             NiShaderLibrary** library) {
  if (!library) return false;
  *library = nullptr;
  // No folders counts as success with a null library, so callers must check the pointer as well as
  // the result.
  if (count <= 0 || !directories) return true;
  const std::string root = NiApplication::MakeMediaPath("");
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(DataName(directories[i], root));
  // These pointers refer into the strings of names, so they are taken only once that vector has
  // stopped growing, and it must outlive the call below.
  std::vector<const char*> folders;
  for (const std::string& name : names) folders.push_back(name.c_str());
  *library = CreateD3DXEffectShaderLibrary(renderer, uint32_t(count), folders.data(), recurse);
  return true;
}

uint32_t IgnoreShaderError(const char*, uint32_t, bool) { return 0; }

}  // namespace

bool ZelkoMain::RegisterShaderLibraries() {
  // The loader added at start-up stays in use; adding it during a reload would register it twice.
  if (!g_reloading) AddShaderLibraryLoader(&LoadEffectShaderLibrary);
  return true;
}

bool ZelkoMain::CreateShaderSystem() {
  // Without a shader factory there is no shader system to set up.
  if (!NiShaderFactory::GetInstance()) return true;
  NiShaderFactory::SetErrorCallback(&IgnoreShaderError);
  const char* folders[4] = {};
  GetShaderBinaryFolders(folders, 4);
  // The old libraries and the cached shaders go before anything is loaded, so that later lookups
  // are answered from the new files.
  if (g_reloading) {
    NiShaderFactory::RemoveAllLibraries();
    if (NiD3DShaderFactory* factory = NiD3DShaderFactory::GetInstance())
      factory->ClearShaderCache();
  }
  NiShaderFactory::AddSearchDirectory(MakeMediaPath("Shaders/Common"));
  NiShaderFactory::AddSearchDirectory(MakeMediaPath("Shaders\\Data\\Xenon"));
  if (!RunShaderParsers("Shaders\\Data")) return false;
  // A shader detail out of range has no quality folder: only the shared one
  // is read.
  const char* listed[2] = {};
  // Packs the non-null folders to the front. With a detail of 7, folders[0] is null, so listed
  // holds just the shared folder and count is 1.
  uint32_t count = 0;
  for (const char* folder : {folders[0], folders[1]})
    if (folder) listed[count++] = folder;
  if (!LoadShaderLibraries(count, listed)) return false;
  SetVendorShaderConstants();
  return true;
}

namespace {
// Adds up over every LoadAllShaders call until ResetShaderLoadingState, and includes shaders the
// factory returned null for.
uint32_t g_shadersLoaded = 0;

// Case-sensitive prefix test; the numbers are the prefix lengths and must change along with the
// strings.
bool IsStartUpShader(const char* name) {
  return std::strncmp(name, "ZelkoDef", 8) == 0 || std::strncmp(name, "QmWater", 7) == 0;
}
}  // namespace

void ZelkoMain::LoadAllShaders() {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory) return;
  // The renderer's factory keeps its libraries itself.
  auto* d3d = dynamic_cast<NiD3DShaderFactory*>(factory);
  auto first = [&] { return d3d ? d3d->FirstLibrary() : factory->GetFirstLibrary(); };
  auto next = [&] { return d3d ? d3d->NextLibrary() : factory->GetNextLibrary(); };
  uint32_t sinceMessage = 0;
  for (NiShaderLibrary* library = first(); library; library = next()) {
    NiShaderLibraryDesc* desc = library->GetShaderLibraryDesc();
    const uint32_t count = desc ? desc->GetShaderDescCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = desc->GetShaderName(i);
      if (!name || !IsStartUpShader(name)) continue;
      // The loading screen is updated before the fifth matching shader, then the ninth, and so on.
      // The count carries across libraries and ignores skipped names.
      if (sinceMessage > 3) {
        char message[300];
        std::snprintf(message, sizeof message, "Loading: %s\n", name);
        svc::Shell().ShowLoadingScreen("ZelkoMain::LoadAllShaders", message);
        sinceMessage = 0;
      }
      // A shader that is already initialized is left as it is, so calling this again does not
      // initialize it twice.
      NiShader* shader = factory->RetrieveShader(name, 0xFFFFFFFFu, true);
      if (shader && !shader->IsInitialized()) shader->Initialize();
      ++sinceMessage;
      ++g_shadersLoaded;
    }
  }
}

uint32_t GetStartUpShadersLoaded() { return g_shadersLoaded; }
// Resets only the state held here; the factory's libraries and shaders are untouched.
void ResetShaderLoadingState() {
  g_shadersLoaded = 0;
  g_reloading = false;
  g_errorText[0] = 0;
}

#pragma once
// Loading effect files: the factory that owns every loaded effect file by
// name, knows the renderer effects are made for and the macros every
// compile gets; the loader that walks folders for effect files and loads
// them into a library; and the library's creation for a renderer.
// Main thread only. Paths are data names (either separator, any case), at
// most 259 characters; longer ones are refused.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/dx9/effect/ni_d3dx_effect_file.h"
#include "platform/effect.h"

class NiDX9Renderer;
class NiRenderer;

class NiD3DXEffectFactory {
 public:
  static constexpr uint32_t MAX_PATH_CHARS = 259;
  static NiD3DXEffectFactory* GetInstance(bool create);
  static void Shutdown();

  virtual ~NiD3DXEffectFactory();
  virtual NiD3DXEffectFile* FindEffectFile(const char* name) const;
  virtual void AddEffectFile(NiD3DXEffectFile* file);
  virtual void RemoveEffectFile(const char* name);

  static NiD3DXEffectFile* LoadEffectFile(const char* path);
  // True when an effect was made; `file` is made (and named after the
  // path's base name) when null, and set to null on failure.
  bool CreateEffectFromFile(const char* path, NiD3DXEffectFile*& file);
  bool CreateEffectFromMemory(const char* name, uint32_t size, const void* bytes,
                              NiD3DXEffectFile*& file);
  static void SetRenderer(NiDX9Renderer* renderer);
  static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }
  void ReleaseAllEffects();
  // "ZURIDOZE" "1", "_DX9" "1\n", "ZURIDOZE_USE_D3DX_FALLBACKS" "1\n", end.
  const plat::fx::Macro* GetMacros() const { return m_akMacros; }
  static bool GetFallbacks() { return true; }

 private:
  NiD3DXEffectFactory();
  bool MakeEffect(const std::string& text, plat::fx::IncludeHandler* include,
                  NiD3DXEffectFile*& file, const char* name);

  std::map<std::string, NiD3DXEffectFile*> m_kFiles;
  plat::fx::Macro m_akMacros[4];
  static NiD3DXEffectFactory* ms_pkFactory;
  static NiDX9Renderer* ms_pkRenderer;
};

// The whole of a data file into a block from the engine allocator (the
// caller frees it with NiMemFree); null and 0 for an empty or missing file.
uint8_t* NiD3DXEffectReadAll(const char* path, uint32_t& size);

class NiD3DXEffectLoader {
 public:
  // The loader with its list emptied (made on first use).
  static NiD3DXEffectLoader* GetInstance();
  static void Destroy();
  // Paths of files with the extension (any case) under the folder, appended
  // in walk order; the number added.
  uint32_t Walk(const char* directory, const char* extension, bool recurse);
  const std::vector<std::string>& GetPaths() const { return m_kPaths; }
  // Each path into the library; a base name already there is skipped.
  void Load(NiD3DXEffectShaderLibrary* library);

 private:
  void LoadPaths(NiD3DXEffectShaderLibrary* library);

  std::vector<std::string> m_kPaths;
  static NiD3DXEffectLoader* ms_pkLoader;
};

// ".FX", ".FXO", ".FXB" and ".FXL" under the folder, in that order, loaded
// into the library; true.
bool LoadD3DXEffectFiles(NiD3DXEffectShaderLibrary* library, const char* directory, bool recurse);
// A library holding at least one effect file of the folders, or null.
NiD3DXEffectShaderLibrary* CreateD3DXEffectShaderLibrary(NiRenderer* renderer, uint32_t count,
                                                         const char* const* directories,
                                                         bool recurse);
// The shader factory's class-create callback: false only for a null out.
bool NiD3DXEffectShaderLibraryCreate(NiRenderer* renderer, uint32_t count,
                                     const char* const* directories, bool recurse,
                                     NiShaderLibrary** library);

#pragma once
// This renderer's shader factory: it takes over from the engine's own,
// keeps the shader libraries by name, caches every shader it hands out under
// its name and implementation ("%s%d"), binds each one to the renderer,
// passes the program directories on to the program factory, and keeps the
// display formats the adapter enumeration considers. One per process, made at
// library start-up and deleted at shutdown; a miss takes the lock, looks
// again, and only then asks the libraries, so two threads asking for the same
// new shader get one instance.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_shader.h"
#include "engine/core/ni_shader_factory.h"

class NiDX9Renderer;
class NiD3DHLSLProgramCreator;
class NiD3DAsmProgramCreator;
class NiD3DBinaryProgramCreator;

class NiD3DShaderFactory : public NiShaderFactory {
 public:
  static constexpr uint32_t kKeySize = 260;

  // Made on the first call; installed as the process-wide factory when none
  // is. Null (with "Failed to create shader factory!") when it cannot be.
  static NiD3DShaderFactory* Create();
  static NiD3DShaderFactory* GetInstance() { return ms_pkInstance; }
  static void Destroy();
  // True when it replaced another factory (taking its callbacks and
  // libraries); false when it already was the current one.
  bool MakeCurrent();

  NiShader* RetrieveShader(const char* name, uint32_t implementation, bool report) override;
  NiShader* FindCachedShader(const char* name, uint32_t implementation);
  bool ReleaseShader(NiShader* shader);
  bool ReleaseShaderByName(const char* name, uint32_t implementation);
  bool CacheShader(NiShader* shader, uint32_t implementation);
  void UncacheShader(const char* name, uint32_t implementation);
  // Empties the map; the shaders themselves are left alone.
  void ClearShaderCache();
  uint32_t GetCachedShaderCount() const { return uint32_t(m_kShaders.size()); }
  bool IsShaderMarked(NiShader* shader) const;

  bool AddLibrary(NiShaderLibrary* library);
  NiShaderLibrary* FindLibrary(const char* name) override;
  bool InsertLibrary(NiShaderLibrary* library) override { return AddLibrary(library); }
  // Only a library nothing else holds leaves.
  bool RemoveLibrary(const char* name);
  void RemoveAllLibrariesImpl() override;
  NiShaderLibrary* FirstLibrary();
  NiShaderLibrary* NextLibrary();
  uint32_t GetD3DLibraryCount() const { return uint32_t(m_kLibraries.size()); }

  // Shader versions: major is bits 8 to 15, minor bits 0 to 7.
  static uint32_t GetMajorVertexShaderVersion(uint32_t version) { return (version >> 8) & 0xFF; }
  static uint32_t GetMinorVertexShaderVersion(uint32_t version) { return version & 0xFF; }
  static uint32_t CreateVertexShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  static uint32_t GetMajorPixelShaderVersion(uint32_t version) { return (version >> 8) & 0xFF; }
  static uint32_t GetMinorPixelShaderVersion(uint32_t version) { return version & 0xFF; }
  static uint32_t CreatePixelShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  static uint32_t GetMajorUserDefinedVersion(uint32_t version) { return (version >> 8) & 0xFF; }
  static uint32_t GetMinorUserDefinedVersion(uint32_t version) { return version & 0xFF; }
  static uint32_t CreateUserDefinedVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  const char* PlatformName() const { return "DX9"; }

  // Passed on to the program factory; null without one.
  const char* FirstProgramDirectory();
  const char* NextProgramDirectory();
  void AddProgramDirectory(const char* directory);
  void RemoveProgramDirectory(const char* directory);
  void ClearProgramDirectories();

  // Makes this factory current and gives every library the renderer.
  void SetRenderer(NiDX9Renderer* renderer);
  NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
  // Around a device reset: the bound shaders let go of their device objects
  // and are unbound, then every cached shader not initialised is bound,
  // remade and bound again.
  void ReleaseShaderDeviceObjects();
  void RestoreShaderDeviceObjects();
  // Shaders bound to the renderer (the renderer's shader list).
  uint32_t GetRegisteredShaderCount() const { return uint32_t(m_kRegistered.size()); }

  // The program creators, by file kind, made and registered at start-up.
  static void RegisterHLSLProgramCreator();
  static void RegisterAssemblyProgramCreator();
  static void RegisterCompiledProgramCreator();
  // Unregisters and deletes the three.
  static void DestroyProgramCreators();
  static NiD3DHLSLProgramCreator* GetHLSLProgramCreator() { return ms_pkHLSLCreator; }

  // The display formats the adapter enumeration considers, in order; a
  // format already listed is not added again.
  static void RegisterDisplayFormat(uint32_t format);
  static const std::vector<uint32_t>& GetDisplayFormats() { return ms_kDisplayFormats; }
  static void ClearDisplayFormats() { ms_kDisplayFormats.clear(); }

 protected:
  NiD3DShaderFactory() = default;
  ~NiD3DShaderFactory() override;

 private:
  static std::string Key(const char* name, uint32_t implementation);
  void Bind(NiShader* shader);

  NiDX9Renderer* m_pkRenderer = nullptr;
  std::unordered_map<std::string, NiShaderPtr> m_kShaders;
  std::vector<NiShaderLibraryPtr> m_kLibraries;
  size_t m_uiLibraryPosition = 0;
  uint32_t m_uiDirectoryPosition = 0;
  std::vector<NiShaderPtr> m_kRegistered;
  std::recursive_mutex m_kLock;

  static NiD3DShaderFactory* ms_pkInstance;
  static NiD3DHLSLProgramCreator* ms_pkHLSLCreator;
  static NiD3DAsmProgramCreator* ms_pkAsmCreator;
  static NiD3DBinaryProgramCreator* ms_pkBinaryCreator;
  static std::vector<uint32_t> ms_kDisplayFormats;
};

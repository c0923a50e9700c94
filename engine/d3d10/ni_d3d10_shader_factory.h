#pragma once
// The second renderer's shader factory: every shader it hands out cached
// under its name and implementation ("%s%d"), the shader libraries by name,
// asked in order for what it does not have under one recursive lock, the
// libraries and callbacks of the factory active before it taken over, the
// program folders passed on to the program factory, and the device objects
// of every cached shader let go or made again around a lost device.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_shader.h"
#include "engine/core/ni_shader_factory.h"

class NiD3D10ShaderFactory : public NiShaderFactory {
 public:
  static constexpr uint32_t KEY_SIZE = 260;

  // Made once; the process-wide factory when none is set.
  static NiD3D10ShaderFactory* Create();
  static void Destroy();
  static NiD3D10ShaderFactory* GetInstance() { return ms_pkInstance; }
  // False when it already is the process-wide factory.
  bool MakeActive();

  NiShader* RetrieveShader(const char* name, uint32_t implementation, bool report) override;
  NiShader* FindShader(const char* name, uint32_t implementation);
  bool ReleaseShader(NiShader* shader);
  bool ReleaseShaderByName(const char* name, uint32_t implementation);
  bool InsertShader(NiShader* shader, uint32_t implementation);
  void RemoveShader(const char* name, uint32_t implementation);
  void RemoveAllShadersImpl() override { m_kShaders.clear(); }
  uint32_t GetShaderCount() const { return uint32_t(m_kShaders.size()); }
  bool IsShaderReady(NiShader* shader) const;

  NiShaderLibrary* FindLibrary(const char* name) override;
  bool InsertLibrary(NiShaderLibrary* library) override;
  // Only a library nobody else holds goes.
  bool RemoveLibrary(const char* name);
  void RemoveAllLibrariesImpl() override;
  NiShaderLibrary* GetFirstLibrary();
  NiShaderLibrary* GetNextLibrary();
  uint32_t GetD3D10LibraryCount() const { return uint32_t(m_kLibraries.size()); }

  static uint32_t CreateVertexShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  static uint32_t CreateGeometryShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFD0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  static uint32_t CreatePixelShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | (major & 0xFF) << 8 | (minor & 0xFF);
  }
  static uint32_t GetMajorVersion(uint32_t version) { return (version >> 8) & 0xFF; }
  static uint32_t GetMinorVersion(uint32_t version) { return version & 0xFF; }
  const char* GetRendererName() const { return "D3D10"; }

  const char* GetFirstProgramDirectory(uint32_t& iterator) const;
  const char* GetNextProgramDirectory(uint32_t& iterator) const;
  void AddProgramDirectory(const char* path);
  void RemoveProgramDirectory(const char* path);
  void RemoveAllProgramDirectories();

  void ReleaseAllShaderDeviceObjects();
  void RecreateAllShaderDeviceObjects();

 private:
  NiD3D10ShaderFactory() = default;
  ~NiD3D10ShaderFactory() override;
  static std::string Key(const char* name, uint32_t implementation);

  std::unordered_map<std::string, NiShader*> m_kShaders;
  std::vector<NiShaderLibraryPtr> m_kLibraries;
  size_t m_uiLibraryIterator = 0;
  std::recursive_mutex m_kLock;
  static NiD3D10ShaderFactory* ms_pkInstance;
};

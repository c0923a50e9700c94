#pragma once
// The program cache of one generated material and program stage on the
// second renderer: profiles "vs_4_0", "gs_4_0" and "ps_4_0", programs
// compiled through the program factory (entry point "Main"), and the cache
// file's program data: the program's class name, its code's length and the
// code.
#include <cstdint>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/d3d10/ni_d3d10_shader_program.h"

class NiD3D10GPUProgramCache : public NiGPUProgramCache {
 public:
  using ProgramType = NiD3D10ShaderProgram::ProgramType;
  static constexpr uint32_t kMaxPath = 260;
  static constexpr uint32_t kBackwardsCompatibility = 0x1000;

  NiD3D10GPUProgramCache(uint32_t versionKey, const char* workingDirectory, ProgramType type,
                         const char* profile, const char* baseName, bool autoWrite,
                         bool writeProgramFiles, bool locked, bool loadNow);

  NiGPUProgram* GenerateProgram(const NiFixedString& name, const char* source,
                                const NiMaterialResourceSet& resources) override;
  const char* GetShaderLanguage() const override { return "hlsl"; }
  const char* GetPlatformName() const override { return "D3D10"; }
  bool WriteProgramData(NiBinaryStream& stream, NiGPUProgram* program) override;
  bool ReadProgramData(NiBinaryStream& stream, const NiFixedString& name, NiGPUProgramPtr& program,
                       bool skip) override;
  // Writes the text (without its zero) under the cache's folder; false when
  // a folder cannot be made, the path leaves the folder or the write fails.
  virtual bool WriteProgramSourceFile(const char* path, const char* text);

  ProgramType GetProgramType() const { return m_eProgramType; }
  bool GetWriteProgramFiles() const { return m_bWriteProgramFiles; }
  const NiFixedString& GetBaseName() const { return m_kBaseName; }
  const NiFixedString& GetFileName() const { return m_kFileName; }
  // "<folder>\<base>\<name>-V.hlsl" (-G, -P for the other stages).
  void GetProgramPath(const char* programName, char* out, uint32_t size) const;

 private:
  ProgramType m_eProgramType;
  bool m_bWriteProgramFiles;
  NiFixedString m_kBaseName;
};

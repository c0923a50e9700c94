#pragma once
// The program cache of one generated material and program stage on this
// renderer: which profiles it takes, how a new program is compiled (HLSL
// through the program factory, entry point "Main"), how a compiled program is
// written to and read from the cache file (its class name, its byte count,
// its code), and the optional dump of each program's source under the
// cache's folder. A program that fails to compile is marked failed and not
// compiled again.
#include <cstdint>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_fixed_string.h"

class NiDX9GPUProgramCache : public NiGPUProgramCache {
 public:
  enum ProgramType : uint32_t { PROGRAM_VERTEX = 0, PROGRAM_PIXEL = 1 };
  static constexpr uint32_t kMaxPath = 260;
  static constexpr uint32_t kMaxClassName = 256;

  NiDX9GPUProgramCache(uint32_t version, const char* workingDirectory, ProgramType type,
                       const char* profile, const char* materialName, bool autoWrite,
                       bool writeSource, bool locked, bool loadNow);

  NiGPUProgram* GenerateProgram(const NiFixedString& name, const char* source,
                                const NiMaterialResourceSet& resources) override;
  const char* GetShaderLanguage() const override { return "hlsl"; }
  const char* GetPlatformName() const override { return "DX9"; }
  // As the base reads the file, except that a file this cache cannot use
  // (damaged, or another kind's) is ignored with one log line and written
  // anew, so programs appended later land in a good file.
  bool Load() override;
  bool WriteProgramData(NiBinaryStream& stream, NiGPUProgram* program) override;
  bool ReadProgramData(NiBinaryStream& stream, const NiFixedString& name, NiGPUProgramPtr& program,
                       bool skip) override;
  // Writes the text (without its zero) to the path; false when the cache's
  // folder or the file's folder cannot be made, when the path leaves the
  // cache's folder, or when the file cannot be written.
  virtual bool WriteProgramSource(const char* path, const char* text);
  // The same for any renderer's cache (`owner` names it in the log line).
  static bool WriteProgramSourceIn(NiGPUProgramCache& cache, const char* path, const char* text,
                                   const char* owner);

  ProgramType GetProgramType() const { return m_eProgramType; }
  bool GetWriteSource() const { return m_bWriteSource; }
  const NiFixedString& GetMaterialName() const { return m_kMaterialName; }
  const NiFixedString& GetFileName() const { return m_kFileName; }
  // The dump path of a program: "<folder>\<material>\<name>-V.hlsl" (-P for
  // pixel programs).
  void GetSourcePath(const char* programName, char* out, uint32_t size) const;

 private:
  ProgramType m_eProgramType;
  bool m_bWriteSource;
  NiFixedString m_kMaterialName;
};

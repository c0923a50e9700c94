#pragma once
// The material tests: the engine started around each test, and a program
// cache that keeps the text it is handed (as the Direct3D 9 cache names its
// language, platform and semantics) instead of compiling it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

namespace material_test {

class TextProgram : public NiGPUProgram {
 public:
  uint32_t GetVariableCount() const override { return 0; }
  const char* GetVariableName(uint32_t) const override { return nullptr; }
};

class TextCache : public NiGPUProgramCache {
 public:
  explicit TextCache(std::vector<const char*> profiles) : NiGPUProgramCache(0, false, false) {
    for (const char* p : profiles) m_kValidProfiles.emplace_back(p);
  }
  NiGPUProgram* GenerateProgram(const NiFixedString& name, const char* source,
                                const NiMaterialResourceSet& resources) override {
    ++generated;
    lastName = name.c_str();
    lastText = source ? source : "";
    lastUniforms = resources;
    return program;
  }
  // Keeps a program under a name as a compile would.
  void Keep(const char* name, NiGPUProgram* kept, const NiMaterialResourceSet& uniforms) {
    CacheProgram(name, kept, uniforms);
  }
  const char* GetShaderLanguage() const override { return "hlsl"; }
  const char* GetPlatformName() const override { return "DX9"; }
  bool WriteProgramData(NiBinaryStream&, NiGPUProgram*) override { return false; }
  bool ReadProgramData(NiBinaryStream&, const NiFixedString&, NiGPUProgramPtr&, bool) override {
    return false;
  }

  int generated = 0;
  std::string lastName;
  std::string lastText;
  NiMaterialResourceSet lastUniforms;
  NiGPUProgramPtr program = new TextProgram;
};

class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    plat::SetLogMuted(false);
  }
};

}  // namespace material_test

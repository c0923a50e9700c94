#pragma once
// The material tests: the engine started around each test, and a program
// cache that keeps the text it is handed (as the Direct3D 9 cache names its
// language, platform and semantics) instead of compiling it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_init.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "platform/log.h"
#include "tests/support/gpu_scenes.h"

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

// A text cache that answers a profile and takes the older ones' code, as
// the device's caches do.
class ProfileCache : public TextCache {
 public:
  ProfileCache(const char* profile, std::vector<const char*> older) : TextCache(older) {
    m_kShaderProfile = profile;
  }
};

// The compiler's messages; empty when the text compiles on both back ends.
inline std::string CompileErrors(const std::string& text, const char* profile) {
  namespace gpu = plat::gpu;
  auto system = gpu::CreateRecordingSystem();
  std::unique_ptr<gpu::Device> device;
  std::string errors;
  std::vector<uint8_t> blob;
  if (gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr) !=
          gpu::Result::kOk ||
      device->CompileProgram({text, "Main", profile}, &blob, &errors) != gpu::Result::kOk)
    return "recording: " + errors;
  blob.clear();
  if (!gpu::gl::CompileHlsl({text, "Main", profile}, &blob, &errors))
    return errors == "no HLSL compiler in this build" ? std::string() : "glslang: " + errors;
  gpu::gl::ProgramInfo info;
  if (!gpu::gl::TranslateBlob(blob, &info, &errors)) return "SPIRV-Cross: " + errors;
  return std::string();
}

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

// The second renderer's program cache file over arbitrary bytes: the header,
// the records with their class names, code lengths and code (each program
// made on a recording device through the program factory), then every
// cached program looked up and written back out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_gpu_program_cache.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "platform/log.h"

namespace {

class FuzzCache : public NiD3D10GPUProgramCache {
 public:
  explicit FuzzCache(ProgramType type)
      : NiD3D10GPUProgramCache(1, nullptr, type,
                               type == NiD3D10ShaderProgram::PROGRAM_VERTEX  ? "vs_4_0"
                               : type == NiD3D10ShaderProgram::PROGRAM_PIXEL ? "ps_4_0"
                                                                             : "gs_4_0",
                               "M", false, false, false, false) {}
  void Exercise() {
    NiMemStream out;
    for (auto pos = m_kPrograms.GetFirstPos(); pos;) {
      const char* key;
      ProgramSlot slot;
      m_kPrograms.GetNext(pos, key, slot);
      NiMaterialResourceSet set;
      bool failed = false;
      RetrieveProgram(slot.name, set, failed);
      WriteEntry(out, slot.entry.Get(), slot.name);
    }
  }
};

NiD3D10RendererPtr g_renderer;
NiD3D10HLSLProgramCreator g_creator;

void Stop() {
  NiD3D10ShaderProgramFactory::Destroy();
  g_renderer = nullptr;
  NiD3D10ReleaseLibrary();
}

bool Start() {
  plat::SetLogMuted(true);
  NiInit(nullptr);
  NiD3D10CreateErrorRecord();
  NiD3D10Renderer::Create(NiD3D10RendererSettings(), g_renderer);
  NiD3D10ShaderProgramFactory::Create();
  NiD3D10ShaderProgramFactory::RegisterCreator("hlsl", &g_creator);
  std::atexit(Stop);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = Start();
  (void)started;
  if (size < 1 || size > (1u << 20)) return 0;
  // The first byte picks the program stage.
  const auto type = NiD3D10ShaderProgram::ProgramType(data[0] % 3);
  {
    NiPointer<FuzzCache> cache = new FuzzCache(type);
    NiMemStream in(data + 1, uint32_t(size - 1));
    cache->ReadFrom(in, uint32_t(size - 1));
    cache->Exercise();
  }
  // Programs read under one input's names must not meet the next input's.
  NiD3D10ShaderProgramFactory::Destroy();
  NiD3D10ShaderProgramFactory::Create();
  NiD3D10ShaderProgramFactory::RegisterCreator("hlsl", &g_creator);
  return 0;
}

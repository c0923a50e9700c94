// The renderer's program cache file over arbitrary bytes: the header, the
// records with their class names, code sizes and code (each program made on
// a recording device from the code's own constant table), then every cached
// program written back out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "engine/dx9/ni_dx9_gpu_program_cache.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/log.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

class FuzzCache : public NiDX9GPUProgramCache {
 public:
  explicit FuzzCache(ProgramType type)
      : NiDX9GPUProgramCache(1, nullptr, type, type == PROGRAM_VERTEX ? "vs_2_0" : "ps_2_0", "M",
                             false, false, false, false) {}
  void Exercise() {
    NiMemStream out;
    for (auto pos = m_kPrograms.GetFirstPos(); pos;) {
      const char* key;
      ProgramSlot slot;
      m_kPrograms.GetNext(pos, key, slot);
      NiMaterialResourceSet set;
      bool failed = false;
      if (NiGPUProgram* p = RetrieveProgram(slot.name, set, failed)) PruneResources(p, set);
      WriteEntry(out, slot.entry.Get(), slot.name);
    }
  }
};

NiDX9RendererPtr g_renderer;

// The renderer goes before the library's pools, which give back the units the
// renderer's shaders held; left to the statics' order, those units outlived
// the free list that pointed at them and read as leaks.
void Stop() {
  g_renderer = nullptr;
  NiDX9LibraryShutdown();
}

bool Start() {
  plat::SetLogMuted(true);
  NiInit(nullptr);
  NiDX9Renderer::SetSystemLoader(&LoadRecording);
  NiDX9LibraryInit();
  // Creating the renderer attaches the shader system.
  g_renderer = NiDX9Renderer::Create(64, 64, 0, 1, 1);
  std::atexit(Stop);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = Start();
  (void)started;
  if (size < 1 || size > (1u << 20)) return 0;
  // The first byte picks the program stage.
  NiPointer<FuzzCache> cache = new FuzzCache(data[0] & 1 ? NiDX9GPUProgramCache::PROGRAM_PIXEL
                                                         : NiDX9GPUProgramCache::PROGRAM_VERTEX);
  NiMemStream in(data + 1, uint32_t(size - 1));
  cache->ReadFrom(in, uint32_t(size - 1));
  cache->Exercise();
  return 0;
}

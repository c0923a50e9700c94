// The GPU program cache file over arbitrary bytes: the header checks and the
// records (names, failure marks, program bytes, resources) read into a cache,
// then every cached program looked up and the cache written back out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

namespace {

// Program bytes: a count of variable names, then the names as cache texts.
class FuzzProgram : public NiGPUProgram {
 public:
  uint32_t GetVariableCount() const override { return uint32_t(names.size()); }
  const char* GetVariableName(uint32_t i) const override { return names[i].c_str(); }
  std::vector<std::string> names;
};

class FuzzCache : public NiGPUProgramCache {
 public:
  FuzzCache() : NiGPUProgramCache(7, false, false) { m_kShaderProfile = "vs_3_0"; }
  const char* GetShaderLanguage() const override { return "hlsl"; }
  const char* GetPlatformName() const override { return "DX9"; }
  bool WriteProgramData(NiBinaryStream& s, NiGPUProgram* program) override {
    if (!s.WriteValue(program->GetVariableCount())) return false;
    for (uint32_t i = 0; i < program->GetVariableCount(); ++i)
      if (!WriteText(s, program->GetVariableName(i))) return false;
    return true;
  }
  bool ReadProgramData(NiBinaryStream& s, const NiFixedString&, NiGPUProgramPtr& program,
                       bool skip) override {
    uint32_t n = 0;
    if (!s.ReadValue(n) || n > 32) return false;
    NiPointer<FuzzProgram> p = new FuzzProgram;
    for (uint32_t i = 0; i < n; ++i) {
      NiFixedString v;
      if (!ReadText(s, v)) return false;
      p->names.emplace_back(v.c_str() ? v.c_str() : "");
    }
    if (!skip) program = p.Get();
    return true;
  }
  // Every cached program, looked up, pruned and written again.
  void Exercise() {
    NiMemStream out;
    for (auto pos = m_kPrograms.GetFirstPos(); pos;) {
      const char* key;
      ProgramSlot slot;
      m_kPrograms.GetNext(pos, key, slot);
      NiMaterialResourceSet set;
      bool failed = false;
      NiGPUProgram* program = RetrieveProgram(slot.name, set, failed);
      if (program) PruneResources(program, set);
      WriteEntry(out, slot.entry.Get(), slot.name);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (plat::SetLogMuted(true), NiInit(nullptr), true);
  (void)started;
  if (size > (1u << 20)) return 0;
  NiPointer<FuzzCache> cache = new FuzzCache;
  NiMemStream in(data, uint32_t(size));
  cache->ReadFrom(in, uint32_t(size));
  cache->Exercise();
  return 0;
}

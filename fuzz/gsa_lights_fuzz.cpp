// The area light file reader over arbitrary text: it loads or refuses, and
// every listed light gives a record or none, never a crash.
#include <cstdint>
#include <string>

#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "render/gsa_scene_file.h"

namespace {
bool Setup() {
  plat::SetLogMuted(true);
  NiInit(nullptr);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  GsaSceneFile file;
  if (!file.LoadText(text.c_str(), "fuzz.gsa")) {
    if (file.IsLoaded() || file.GetLightCount() != 0) __builtin_trap();
    return 0;
  }
  for (uint32_t i = 0; i <= file.GetLightCount(); ++i) {
    auto record = file.CreateLight(i);
    if (i == file.GetLightCount() && record) __builtin_trap();
  }
  return 0;
}

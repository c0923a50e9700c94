// The mirror list reader over arbitrary text: the table never holds more
// than its 25 mirrors, and choosing among them stays inside it.
#include <cstdint>

#include "platform/log.h"
#include "render/reflection_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (plat::SetLogMuted(true), true);
  (void)once;
  ReflectionManager manager;
  const int32_t read = manager.ParseData(reinterpret_cast<const char*>(data), size);
  if (read < 0 || read > ReflectionManager::kMirrorCapacity || read != manager.GetCount())
    __builtin_trap();
  for (int32_t area : {-1, 0, 14}) {
    const int32_t chosen = manager.ChooseMirror(CVector(-20.0f, 15.0f, 1.0f), area, false);
    if (chosen < -1 || chosen >= manager.GetCount()) __builtin_trap();
  }
  for (int32_t i = 0; i < manager.GetCount(); ++i)
    (void)ReflectionManager::BlendAspect(*manager.GetMirror(i), 5.0f, 1.333f);
  plat::ClearLog();
  return 0;
}

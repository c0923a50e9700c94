// The GSA scene-file reader over arbitrary text: it loads or refuses,
// leaving no scene behind when it refuses, and whatever it loads can be
// walked and updated.
#include <cstdint>

#include "engine/core/ni_init.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_gsa_streaming.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiRegisterEntityLibrary();
    NiInit(nullptr);
    NiEntityLibraryInit();
    return true;
  }();
  (void)once;
  if (size > (1u << 18)) return 0;
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  const bool loaded = gsa->LoadText(reinterpret_cast<const char*>(data), size, "scenes\\fuzz.gsa");
  if (!loaded && gsa->GetSceneCount() != 0) __builtin_trap();
  for (uint32_t s = 0; s < gsa->GetSceneCount(); ++s) {
    NiScene* scene = gsa->GetSceneAt(s);
    for (uint32_t i = 0; i < scene->GetEntityCount(); ++i) {
      NiEntityInterface* entity = scene->GetEntityAt(i);
      if (!entity) continue;
      entity->Update(nullptr, 0.5f, nullptr, nullptr);
      NiFixedStringSet names;
      entity->GetPropertyNames(names);
    }
  }
  plat::ClearLog();
  return 0;
}

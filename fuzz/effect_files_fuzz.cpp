// The three effect files over arbitrary bytes, in their start-up order: the
// input is cut at its first two zero bytes into the count file, the curve
// store and the effects file. Every effect that loads is then created,
// stepped and killed, so what the loaders admit is also run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "fx/effect_definition.h"
#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"
#include "fx/particle_system.h"
#include "platform/log.h"

namespace {
class Proxy : public EffectProxySetLocation {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\0');
  const size_t second =
      first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  const std::string counts = input.substr(0, first);
  const std::string store =
      first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
  const std::string effects = second == std::string::npos ? "" : input.substr(second + 1);

  g_effectManager.KillAll();
  g_effectManager.Reset();
  g_effectDefinitionManager.Clear();
  g_effectElementStore.Reset();
  g_particlePool.Reset();
  TextFileArchive countArchive(counts.data(), static_cast<uint32_t>(counts.size()));
  DefinitionCountLoader loader;
  if (!countArchive.LoadObject(&loader, "DEFINITIONS_COUNTS") ||
      !g_effectDefinitionStore.SetCounts(loader.counts))
    return 0;
  TextFileArchive storeArchive(store.data(), static_cast<uint32_t>(store.size()));
  g_interpolatorStore.LoadArchive(storeArchive);
  TextFileArchive effectArchive(effects.data(), static_cast<uint32_t>(effects.size()));
  g_effectDefinitionManager.LoadArchive(effectArchive);
  g_effectSystem.Initialise();

  static Proxy proxies[16];
  for (EffectId id = 0; id < g_effectDefinitionManager.Count() && id < 16; ++id) {
    g_effectManager.CreateEffect(&id, &proxies[id], 0);
    proxies[id].SetPosition(CVector(0.0f, 3.0f, 0.0f));
  }
  for (int frame = 0; frame < 20; ++frame) {
    CFrameTimer::m_gameTimeMs += 34;
    g_effectManager.Update();
    g_effectManager.Render(0);
  }
  g_effectManager.KillAll();
  g_effectSystem.Shutdown();
  return 0;
}

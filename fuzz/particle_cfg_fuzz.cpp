// The particle configuration reader over arbitrary text: never more than six
// kinds, and every kind's damping code one the update knows.
#include <array>
#include <cstdint>

#include "platform/log.h"
#include "render/legacy_particles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (plat::SetLogMuted(true), true);
  (void)once;
  std::array<LegacyParticleKind, LegacyParticles::kKinds> kinds{};
  const int32_t read =
      LegacyParticles::ParseConfig(reinterpret_cast<const char*>(data), size, kinds);
  if (read < 0 || read > LegacyParticles::kKinds) __builtin_trap();
  for (const LegacyParticleKind& k : kinds) {
    if (k.dampingCode > 6) __builtin_trap();
    (void)LegacyParticles::DampingFactor(k.dampingCode, 1.0f);
  }
  plat::ClearLog();
  return 0;
}

// The radar's three text files over arbitrary text: the first byte picks
// the file (exits, routes, area boxes); the tables must stay whole and the
// lookups built on them must answer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "hud/hud_radar.h"
#include "platform/log.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"

namespace {

struct Areas : ShellService {
  const char* AreaName(int32_t code) override {
    static const char* const kNames[] = {"MainMap", "Everywhere", "School_Hallways", "Pool",
                                         "Library"};
    // Codes without a name answer none, as the shell does for unnamed areas.
    return code >= 0 && code < 5 ? kNames[code] : nullptr;
  }
};

HUDRadar* Setup() {
  plat::SetLogMuted(true);
  static Areas areas;
  static ScopedService<ShellService> guard{&areas};
  static HUDRadar radar;
  return &radar;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HUDRadar* radar = Setup();
  if (size < 1 || size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const uint32_t n = static_cast<uint32_t>(size - 1);
  switch (data[0] % 3) {
    case 0:
      radar->ReadExitLocations(text, n);
      break;
    case 1:
      radar->ReadBlipRoutes(text, n);
      break;
    default:
      HUDRadar::ReadAreaBoxes(text, n);
      break;
  }
  for (int32_t area = 0; area < kRadarAreaCount; ++area) {
    const RadarAreaBox& b = RadarAreaBoxes()[area];
    if (b.type < -1 || b.type >= kRadarAreaTypeCount) __builtin_trap();
    if (b.listed && area >= 5) __builtin_trap();
  }
  for (float x : {-500.0f, 0.0f, 12.5f}) {
    radar->trackedArea = FindRadarArea(x, x, 0.0f);
    if (radar->trackedArea < 0 || radar->trackedArea >= kRadarAreaCount) __builtin_trap();
    (void)radar->GetBlipDisplayPosition(CVector(x + 30.0f, x, 0.0f));
    (void)HUDRadar::GetLevel(x, x, x);
  }
  return 0;
}

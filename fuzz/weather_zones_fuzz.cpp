// The weather zone reader over arbitrary text: a refused file keeps no zones,
// and the lookups stay inside the table.
#include <cstdint>
#include <string_view>

#include "gameplay/weather.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (plat::SetLogMuted(true), true);
  (void)once;
  const bool read =
      CWeatherZones::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (CWeatherZones::Count() < 0 || CWeatherZones::Count() > kWeatherZoneCapacity) __builtin_trap();
  if (!read && CWeatherZones::Count() != 0) __builtin_trap();
  (void)CWeatherZones::GetFlagsAt(CVector(0.5f, 0.5f, 0.5f));
  CWeatherZones::Update(2, CVector(), CVector());
  CWeatherZones::Update(6, CVector(), CVector());
  plat::ClearLog();
  return 0;
}

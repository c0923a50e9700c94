// The area glow settings over arbitrary bytes: every area the reader keeps
// is then run through the frame's chain, indoors and out, with and without
// a mirror.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fx/screen_fx.h"
#include "platform/log.h"

namespace {

int32_t FuzzArea(const char* name) {
  static const char* const kNames[] = {"MainMap", "Everywhere", "Boys_Dorm", "Girls_Dorm"};
  for (int32_t i = 0; i < 4; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i * 13;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  if (size > CScreenFX::kMaxFileBytes) return 0;
  static CScreenFX fx;
  fx.Reset();
  fx.ReadAreaSettings(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), FuzzArea);
  ScreenFxFrame frame;
  for (int32_t area = -1; area <= CScreenFX::kAreas; area += 13) {
    frame.area = area;
    frame.exterior = (area & 1) == 0;
    frame.mirrorActive = area > 30;
    fx.Render(frame);
  }
  return 0;
}

// The UI skin's border-file reader over arbitrary text, then the queries
// the UI makes of whatever it kept.
#include <cstdint>

#include "engine/app/ui/ni_ui_skin.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  NiUISkin skin;
  skin.SetPixelSize(1.0f / 640.0f, 1.0f / 480.0f);
  skin.ParseBorderText(reinterpret_cast<const char*>(data), size, 256, 128, "UI\\");
  for (uint32_t i = 0; i <= NiUISkin::NUM_PICTURES; ++i)
    for (uint32_t space = 0; space < 3; ++space) {
      skin.GetOuterRect(i, space);
      skin.GetInnerRect(i, space);
      skin.GetBorderSizes(i, space);
    }
  for (uint32_t i = 0; i < 4; ++i) skin.GetFontFileName(i);
  plat::ClearLog();
  return 0;
}

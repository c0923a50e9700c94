// The "ControllerSettings" reader over arbitrary bytes, then every pad query
// the loaded key map and masks drive, so a code or mask that escapes the
// checks and reads outside a table is caught.
#include <cstddef>
#include <cstdint>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  ResetControllerSettingsState();
  ResetPadState();
  CControllerSettings::LoadFromBytes(data, size);
  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  float sum = 0.0f;
  for (int a = 0; a < kKeyMapActions; ++a) {
    sum += g_pads[0].InputValue(g_pads[0].current, map[a]);
    const DecodedInput d = DecodeInputCode(0, map[a]);
    sum += static_cast<float>(d.index);
  }
  for (int b = 0; b < 41; ++b) {
    sum += GetPadButtonValue(b, 0);
    sum += IsPadButtonBeingPressed(b, 0) ? 1.0f : 0.0f;
  }
  CControllerSettings::SetButtonMap(map);
  CControllerSettings::RestoreButtonMap();
  return sum > 1e30f ? 1 : 0;
}

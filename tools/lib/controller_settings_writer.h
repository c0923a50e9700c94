#pragma once
// Writes "ControllerSettings" files for tests and fuzz seeds: 16 pad masks,
// 25 key codes, the mouse sensitivity, three option bytes, zero to 236 bytes.
#include <cstdint>
#include <vector>

struct ControllerSettingsImage {
  int32_t padMasks[16] = {};
  int32_t keyCodes[25] = {};
  float sensitivity = 1.0f;
  uint8_t xinputPad = 0;
  uint8_t camControlSteering = 0;
  uint8_t lockMovementDir = 0;
};

std::vector<uint8_t> WriteControllerSettingsImage(const ControllerSettingsImage& image);

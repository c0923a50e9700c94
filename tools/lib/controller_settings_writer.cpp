/*
 * Flattens the settings into a fixed-size image, each 32-bit value low byte first.
 */
#include "tools/lib/controller_settings_writer.h"

#include <cstring>

namespace {
void Push32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> WriteControllerSettingsImage(const ControllerSettingsImage& image) {
  std::vector<uint8_t> out;
  out.reserve(236);
  for (int32_t m : image.padMasks) Push32(&out, static_cast<uint32_t>(m));
  for (int32_t k : image.keyCodes) Push32(&out, static_cast<uint32_t>(k));
  uint32_t bits = 0;
  // Copies the float's bit pattern; a cast would convert its value.
  std::memcpy(&bits, &image.sensitivity, 4);
  Push32(&out, bits);
  out.push_back(image.xinputPad);
  out.push_back(image.camControlSteering);
  out.push_back(image.lockMovementDir);
  // The fields take 64 + 100 + 4 + 3 = 171 bytes, so 65 zeros follow.
  out.resize(236, 0);
  return out;
}

#pragma once
// A screenshot file for either renderer: the name checked (under the
// working folder only), its folder made, the back buffer's image written as
// PNG (format 1) or JPEG (format 2).
#include <cstdint>
#include <string>

#include "platform/gpu.h"

// Checks the format, then (when the renderer can read its back buffer and
// a name is given) the name, and makes the name's folder. True with `name`
// holding the name with forward separators; false with `why` holding what
// the renderer reports after its operation's name, or empty when it
// reports nothing.
bool NiPrepareScreenShot(const char* path, uint32_t format, bool canRead, std::string* name,
                         std::string* why);
// Writes the image whole or not at all.
bool NiWriteScreenShot(const plat::gpu::Image& image, const std::string& name, uint32_t format);

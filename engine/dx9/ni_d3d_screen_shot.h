#pragma once
// A screenshot file for either renderer: the name checked (under the
// working folder only), its folder made, the back buffer's image written as
// PNG (format 1) or JPEG (format 2). Each renderer words its own messages.
#include <cstdint>
#include <string>

#include "platform/gpu.h"

enum class NiScreenShotRefusal { kNone, kFormat, kName, kFolder };

// Checks the format and the name and makes the name's folder. On success
// `name` holds the name with forward separators; on kFolder `folder` holds
// the folder that could not be made.
NiScreenShotRefusal NiPrepareScreenShot(const char* path, uint32_t format, std::string* name,
                                        std::string* folder);
// Writes the image whole or not at all.
bool NiWriteScreenShot(const plat::gpu::Image& image, const std::string& name, uint32_t format);

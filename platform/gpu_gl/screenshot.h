#pragma once
// A read-back image as a PNG file (8-bit RGBA), written whole or not at all.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace plat::gpu {

// The PNG bytes of an image; empty when the image is malformed, this build
// has no PNG library or the back end's module cannot be loaded (back_end.h).
std::vector<uint8_t> EncodePng(const Image& image);
// Encodes and replaces `path`; false (and a log line) on any failure.
bool WritePng(const Image& image, const std::string& path);

}  // namespace plat::gpu

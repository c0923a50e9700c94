#pragma once
// JPEG images in memory: RGBA pixels to JPEG bytes and back, over the
// system's libjpeg. Every failure (a malformed image, corrupt bytes, a
// build without the library) gives an empty result and one log line; the
// library never ends the program.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace plat::jpeg {

// Baseline JPEG of the image's colour (alpha is dropped); quality 1..100.
std::vector<uint8_t> Encode(const gpu::Image& image, int quality = 90);
// The decoded image as RGBA (alpha 255); false on any failure, `out` empty.
bool Decode(const uint8_t* bytes, size_t size, gpu::Image* out);
// Encodes and replaces `path` as a whole; false (and a log line) on failure.
bool Write(const gpu::Image& image, const std::string& path, int quality = 90);

}  // namespace plat::jpeg

#pragma once
// Conversions between uncompressed pixel formats and mipmap building: the
// image work behind texture loading. Handled: little-endian formats of 16,
// 24 or 32 bits per pixel whose colour and alpha channels are normalized
// integers of at most 8 bits; anything else is refused.
#include <cstdint>

#include "engine/core/ni_pixel_data.h"

// Whether a format is one the conversions handle.
bool NiCanConvertPixels(const NiPixelFormat& format);
// Converts `count` pixels; a channel the source lacks becomes 0, alpha 255.
bool NiConvertPixels(const NiPixelFormat& from, const uint8_t* src, const NiPixelFormat& to,
                     uint8_t* dst, uint32_t count);
// A new image of the same levels and faces in another format; null when
// either format is not handled.
NiPixelData* NiConvertPixelData(const NiPixelData& source, const NiPixelFormat& to);
// Fills levels 1 and up of every face from level 0, each texel the average
// of the 2 x 2 texels above it (edges repeated); false when the format is
// not handled.
bool NiBuildMipmaps(NiPixelData& data);

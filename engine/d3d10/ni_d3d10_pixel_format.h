#pragma once
// Display-format numbers (1 to 88) and the engine's pixel formats both ways,
// the formats' names and sizes, the device's support table and the choice of
// a depth/stencil format. The engine's static formats of those numbers
// (NiPixelFormat::GetStaticDXGIFormat) are the one table of their layouts.
#include <cstdint>

#include "engine/core/ni_pixel_format.h"
#include "platform/gpu_runtime.h"

// The support word of every format 0 to 88 on a device.
inline constexpr uint32_t NID3D10_FORMAT_COUNT = 89;

// "DXGI_FORMAT_R8G8B8A8_UNORM" for 1 to 87 ("R8G8B8A8_UNORM" unless the
// prefix is kept), "Unknown format" for anything else.
const char* NiD3D10GetFormatName(uint32_t format, bool keepPrefix);
// Bits of one pixel; 0 for block-compressed formats; all bits set outside 1 to 88.
uint32_t NiD3D10GetFormatBitsPerPixel(uint32_t format);
const NiPixelFormat* NiD3D10GetPixelFormat(uint32_t format);
uint32_t NiD3D10GetDXGIFormat(const NiPixelFormat& format);

// Asks the device for every format's support word (85 to 88 are never asked
// and stay 0), warning for each refusal.
void NiD3D10CheckFormatSupport(const plat::gpu::rt::Device& device,
                               uint32_t (&support)[NID3D10_FORMAT_COUNT]);
// The first of the four depth/stencil formats, in the order the request
// sets, that the device can use as a depth/stencil target; null for none.
const NiPixelFormat* NiD3D10FindDepthStencilFormat(const uint32_t (&support)[NID3D10_FORMAT_COUNT],
                                                   uint32_t depthBits, uint32_t stencilBits);

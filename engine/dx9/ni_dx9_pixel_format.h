#pragma once
// The device's format numbers beside the engine's pixel-format records: both
// conversions, the printable names and bit depths of the device formats, the
// small frame-buffer format index the renderer keys its targets by, and the
// names of device results for diagnostics.
#include <cstdint>

#include "engine/core/ni_pixel_format.h"
#include "platform/gpu.h"

// Device format numbers (as stored data and the graphics device number them).
namespace d3dfmt {
constexpr uint32_t UNKNOWN = 0, R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23,
                   X1R5G5B5 = 24, A1R5G5B5 = 25, A4R4G4B4 = 26, R3G3B2 = 27, A8 = 28, A8R3G3B2 = 29,
                   X4R4G4B4 = 30, A2B10G10R10 = 31, A8B8G8R8 = 32, X8B8G8R8 = 33, G16R16 = 34,
                   A2R10G10B10 = 35, A16B16G16R16 = 36, A8P8 = 40, P8 = 41, L8 = 50, A8L8 = 51,
                   A4L4 = 52, V8U8 = 60, L6V5U5 = 61, X8L8V8U8 = 62, Q8W8V8U8 = 63, V16U16 = 64,
                   A2W10V10U10 = 67, D16_LOCKABLE = 70, D32 = 71, D15S1 = 73, D24S8 = 75,
                   D24X8 = 77, D24X4S4 = 79, D16 = 80, L16 = 81, D32F_LOCKABLE = 82, D24FS8 = 83,
                   VERTEXDATA = 100, INDEX16 = 101, INDEX32 = 102, Q16W16V16U16 = 110, R16F = 111,
                   G16R16F = 112, A16B16G16R16F = 113, R32F = 114, G32R32F = 115,
                   A32B32G32R32F = 116, CxV8U8 = 117, A1 = 118, BINARYBUFFER = 199;
constexpr uint32_t DXT1 = plat::gpu::FourCC('D', 'X', 'T', '1'),
                   DXT2 = plat::gpu::FourCC('D', 'X', 'T', '2'),
                   DXT3 = plat::gpu::FourCC('D', 'X', 'T', '3'),
                   DXT4 = plat::gpu::FourCC('D', 'X', 'T', '4'),
                   DXT5 = plat::gpu::FourCC('D', 'X', 'T', '5'),
                   YUY2 = plat::gpu::FourCC('Y', 'U', 'Y', '2'),
                   UYVY = plat::gpu::FourCC('U', 'Y', 'V', 'Y'),
                   R8G8_B8G8 = plat::gpu::FourCC('R', 'G', 'B', 'G'),
                   G8R8_G8B8 = plat::gpu::FourCC('G', 'R', 'G', 'B'),
                   MULTI2_ARGB8 = plat::gpu::FourCC('M', 'E', 'T', '1');
}  // namespace d3dfmt

// Pixel-format kinds the device formats use beyond the engine's named ones.
constexpr uint32_t NI_DX9_KIND_ONE_CHANNEL = 11;
constexpr uint32_t NI_DX9_KIND_TWO_CHANNEL = 12;
constexpr uint32_t NI_DX9_KIND_FOUR_CHANNEL = 14;

// The device format of an engine format: its renderer hint when it has one,
// else by kind, bits and channel masks; 0 when none matches.
uint32_t NiDX9PixelFormatToD3DFormat(const NiPixelFormat& format);
// Overwrites `out` with the engine's record for the device format (the
// catch-all record for formats without one), hint = the device format.
NiPixelFormat& NiDX9PixelFormatFromD3DFormat(uint32_t d3dFormat, NiPixelFormat& out);
// A new record for the device format; the caller owns it.
NiPixelFormat* NiDX9CreatePixelFormat(uint32_t d3dFormat);
// The device result's name, "UNKNOWN!" for anything without one.
const char* NiDX9GetD3DErrorName(plat::gpu::Result result);

// "D3DFMT_..." for the formats the renderer knows, else "UNKNOWN".
const char* NiDX9GetD3DFormatName(uint32_t d3dFormat);
// Bits per pixel; 0 for unknown, vertex data and the four-character-code
// formats, -1 for numbers that name no format.
int32_t NiDX9GetD3DFormatBitDepth(uint32_t d3dFormat);
// The standard bit size of each device format number below 118 (0 when the
// number names none).
uint8_t NiDX9GetFormatBitsTableEntry(uint32_t d3dFormat);

// Frame-buffer format index: 0 none, 1 to 17 the render-target formats.
constexpr uint32_t NI_DX9_FRAMEBUFFER_FORMAT_COUNT = 18;
uint32_t NiDX9FramebufferFormatToD3D(uint32_t index);
uint32_t NiDX9D3DToFramebufferFormat(uint32_t d3dFormat);
// The display format a frame-buffer format shows on (alpha dropped); 0 none.
uint32_t NiDX9AdapterFormatOf(uint32_t framebufferIndex);

// The texture-format tables' slots: 22, of which 6 and 7 are never filled.
constexpr uint32_t NI_DX9_TEXTURE_FORMAT_SLOTS = 22;
// The device format of a slot; 0 for 6, 7 and past the last slot.
uint32_t NiDX9SlotD3DFormat(uint32_t slot);
// The engine's standard texture format of a slot, carrying the slot's device
// format as its renderer hint and the slot number as its extra data; false
// (and `out` untouched) for a slot without one.
bool NiDX9SlotTextureFormat(uint32_t slot, NiPixelFormat& out);

// Bits of the channel carrying a component; 0 when none does.
uint32_t NiDX9FindChannelBits(const NiPixelFormat& format, uint32_t component);
// The record with another renderer hint.
NiPixelFormat NiDX9WithRendererHint(const NiPixelFormat& format, int32_t hint);

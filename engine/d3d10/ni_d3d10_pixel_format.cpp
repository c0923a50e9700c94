/*
 * Translates between display-format numbers and the engine's pixel formats, and answers questions
 * about a format's name, size and device support. The number serves directly as the index into
 * both the name table and the support table. NiD3D10CheckFormatSupport fills the support table
 * from the device, and NiD3D10FindDepthStencilFormat only reads it, so the check has to run before
 * a depth/stencil format is chosen.
 */
#include "engine/d3d10/ni_d3d10_pixel_format.h"

#include <cstring>

#include "engine/core/ni_texture.h"
#include "engine/d3d10/ni_d3d10_error.h"

namespace rt = plat::gpu::rt;

namespace {

constexpr uint32_t kNamedFormats = 87;
// The position is the format number, for example 28 for R8G8B8A8_UNORM and 45 for
// D24_UNORM_S8_UINT, so an entry inserted or removed would shift all names after it. Entry 0 is
// the fallback, also used for 88, which has a size but no name here.
const char* const kNames[kNamedFormats + 1] = {
    "Unknown format",
    "DXGI_FORMAT_R32G32B32A32_TYPELESS",
    "DXGI_FORMAT_R32G32B32A32_FLOAT",
    "DXGI_FORMAT_R32G32B32A32_UINT",
    "DXGI_FORMAT_R32G32B32A32_SINT",
    "DXGI_FORMAT_R32G32B32_TYPELESS",
    "DXGI_FORMAT_R32G32B32_FLOAT",
    "DXGI_FORMAT_R32G32B32_UINT",
    "DXGI_FORMAT_R32G32B32_SINT",
    "DXGI_FORMAT_R16G16B16A16_TYPELESS",
    "DXGI_FORMAT_R16G16B16A16_FLOAT",
    "DXGI_FORMAT_R16G16B16A16_UNORM",
    "DXGI_FORMAT_R16G16B16A16_UINT",
    "DXGI_FORMAT_R16G16B16A16_SNORM",
    "DXGI_FORMAT_R16G16B16A16_SINT",
    "DXGI_FORMAT_R32G32_TYPELESS",
    "DXGI_FORMAT_R32G32_FLOAT",
    "DXGI_FORMAT_R32G32_UINT",
    "DXGI_FORMAT_R32G32_SINT",
    "DXGI_FORMAT_R32G8X24_TYPELESS",
    "DXGI_FORMAT_D32_FLOAT_S8X24_UINT",
    "DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS",
    "DXGI_FORMAT_X32_TYPELESS_G8X24_UINT",
    "DXGI_FORMAT_R10G10B10A2_TYPELESS",
    "DXGI_FORMAT_R10G10B10A2_UNORM",
    "DXGI_FORMAT_R10G10B10A2_UINT",
    "DXGI_FORMAT_R11G11B10_FLOAT",
    "DXGI_FORMAT_R8G8B8A8_TYPELESS",
    "DXGI_FORMAT_R8G8B8A8_UNORM",
    "DXGI_FORMAT_R8G8B8A8_UNORM_SRGB",
    "DXGI_FORMAT_R8G8B8A8_UINT",
    "DXGI_FORMAT_R8G8B8A8_SNORM",
    "DXGI_FORMAT_R8G8B8A8_SINT",
    "DXGI_FORMAT_R16G16_TYPELESS",
    "DXGI_FORMAT_R16G16_FLOAT",
    "DXGI_FORMAT_R16G16_UNORM",
    "DXGI_FORMAT_R16G16_UINT",
    "DXGI_FORMAT_R16G16_SNORM",
    "DXGI_FORMAT_R16G16_SINT",
    "DXGI_FORMAT_R32_TYPELESS",
    "DXGI_FORMAT_D32_FLOAT",
    "DXGI_FORMAT_R32_FLOAT",
    "DXGI_FORMAT_R32_UINT",
    "DXGI_FORMAT_R32_SINT",
    "DXGI_FORMAT_R24G8_TYPELESS",
    "DXGI_FORMAT_D24_UNORM_S8_UINT",
    "DXGI_FORMAT_R24_UNORM_X8_TYPELESS",
    "DXGI_FORMAT_X24_TYPELESS_G8_UINT",
    "DXGI_FORMAT_R8G8_TYPELESS",
    "DXGI_FORMAT_R8G8_UNORM",
    "DXGI_FORMAT_R8G8_UINT",
    "DXGI_FORMAT_R8G8_SNORM",
    "DXGI_FORMAT_R8G8_SINT",
    "DXGI_FORMAT_R16_TYPELESS",
    "DXGI_FORMAT_R16_FLOAT",
    "DXGI_FORMAT_D16_UNORM",
    "DXGI_FORMAT_R16_UNORM",
    "DXGI_FORMAT_R16_UINT",
    "DXGI_FORMAT_R16_SNORM",
    "DXGI_FORMAT_R16_SINT",
    "DXGI_FORMAT_R8_TYPELESS",
    "DXGI_FORMAT_R8_UNORM",
    "DXGI_FORMAT_R8_UINT",
    "DXGI_FORMAT_R8_SNORM",
    "DXGI_FORMAT_R8_SINT",
    "DXGI_FORMAT_A8_UNORM",
    "DXGI_FORMAT_R1_UNORM",
    "DXGI_FORMAT_R9G9B9E5_SHAREDEXP",
    "DXGI_FORMAT_R8G8_B8G8_UNORM",
    "DXGI_FORMAT_G8R8_G8B8_UNORM",
    "DXGI_FORMAT_BC1_TYPELESS",
    "DXGI_FORMAT_BC1_UNORM",
    "DXGI_FORMAT_BC1_UNORM_SRGB",
    "DXGI_FORMAT_BC2_TYPELESS",
    "DXGI_FORMAT_BC2_UNORM",
    "DXGI_FORMAT_BC2_UNORM_SRGB",
    "DXGI_FORMAT_BC3_TYPELESS",
    "DXGI_FORMAT_BC3_UNORM",
    "DXGI_FORMAT_BC3_UNORM_SRGB",
    "DXGI_FORMAT_BC4_TYPELESS",
    "DXGI_FORMAT_BC4_UNORM",
    "DXGI_FORMAT_BC4_SNORM",
    "DXGI_FORMAT_BC5_TYPELESS",
    "DXGI_FORMAT_BC5_UNORM",
    "DXGI_FORMAT_BC5_SNORM",
    "DXGI_FORMAT_B5G6R5_UNORM",
    "DXGI_FORMAT_B5G5R5A1_UNORM",
    "DXGI_FORMAT_B8G8R8A8_UNORM",
};

constexpr char kPrefix[] = "DXGI_FORMAT_";
constexpr uint32_t kSupportDepthStencil = rt::support::kDepthStencil;

}  // namespace

const char* NiD3D10GetFormatName(uint32_t format, bool keepPrefix) {
  const char* name = format >= 1 && format <= kNamedFormats ? kNames[format] : kNames[0];
  // sizeof counts the closing zero, hence the - 1: the prefix is 12 characters long. "Unknown
  // format" does not start with it and is returned whole. The result points into the static table,
  // so it is not to be freed.
  if (!keepPrefix && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0)
    name += sizeof kPrefix - 1;
  return name;
}

uint32_t NiD3D10GetFormatBitsPerPixel(uint32_t format) {
  // The tests run in order and each relies on the earlier ones having failed: 10 passes the limits
  // 4 and 8 and is caught by 22, giving 64 bits. What no test catches, namely 23 to 47, 67, 87 and
  // 88, has 32 bits.
  if (format < 1 || format > 88) return ~0u;
  if (format <= 4) return 128;
  if (format <= 8) return 96;
  if (format <= 22) return 64;
  // 68 and 69 (R8G8_B8G8 and G8R8_G8B8) share 32 bits between two pixels, which makes 16 for each.
  if ((format >= 48 && format <= 59) || format == 68 || format == 69 || format == 85 ||
      format == 86)
    return 16;
  if (format >= 60 && format <= 65) return 8;
  if (format == 66) return 1;
  if (format >= 70 && format <= 84) return 0;
  return 32;
}

const NiPixelFormat* NiD3D10GetPixelFormat(uint32_t format) {
  return NiPixelFormat::GetStaticDXGIFormat(format);
}

uint32_t NiD3D10GetDXGIFormat(const NiPixelFormat& format) {
  // A hint other than -1 is taken as the format number and returned unchecked, before the layout
  // is looked at. The rest of the method serves only formats without a hint.
  if (format.GetRendererHint() != -1) return uint32_t(format.GetRendererHint());
  // An empty first channel means that there is no layout to translate, and 0 stands for an unknown
  // format.
  if (format.GetChannel(0).component == NiPixelFormat::COMP_EMPTY) return 0;
  const bool sRGB = format.GetSRGB();
  // In the block-compressed results the sRGB form is one number above the plain one: 71, 74 and 77
  // are the UNORM forms of BC1, BC2 and BC3 in kNames, and 72, 75 and 78 their sRGB forms.
  switch (format.GetFormat()) {
    case 0:
    case 1:
    case 4:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
      return sRGB ? 72 : 71;
    case 5:
      return sRGB ? 75 : 74;
    case 6:
      return sRGB ? 78 : 77;
    case 15:
      // Depth formats are told apart by size: 64 bits give D32_FLOAT_S8X24_UINT (20) and 16 bits
      // D16_UNORM (55). At 32 bits the size is not enough, so a stencil channel decides between
      // D24_UNORM_S8_UINT (45) and D32_FLOAT (40).
      switch (format.GetBitsPerPixel()) {
        case 64:
          return 20;
        case 32:
          return format.FindChannel(NiPixelFormat::COMP_STENCIL) ? 45 : 40;
        case 16:
          return 55;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

void NiD3D10CheckFormatSupport(const rt::Device& device,
                               uint32_t (&support)[NID3D10_FORMAT_COUNT]) {
  support[0] = 0;
  for (uint32_t format = 1; format < NID3D10_FORMAT_COUNT; ++format) {
    // Cleared before the call, so that a number that is not asked for, or a refusal that writes
    // nothing, reads as no support. A refusal does not stop the loop.
    support[format] = 0;
    if (format >= 85) continue;
    const rt::Status s = device.CheckFormatSupport(format, &support[format]);
    if (rt::Failed(s))
      NiD3D10Warning(
          "ID3D10Device::CheckFormatSupport failed on format %s; error HRESULT = 0x%08X.",
          NiD3D10GetFormatName(format, false), rt::StatusCode(s));
  }
  // Textures made without a format of their own (the engine's placeholder
  // images) take 8-bit RGBA, which every device of this kind offers.
  NiTexture::SetPlaceholderPixelFormat(*NiPixelFormat::GetStaticDXGIFormat(28));
}

const NiPixelFormat* NiD3D10FindDepthStencilFormat(const uint32_t (&support)[NID3D10_FORMAT_COUNT],
                                                   uint32_t depthBits, uint32_t stencilBits) {
  // Each list holds the same four formats in a different order of preference: 20 and 45 have
  // stencil bits, 40 and 55 have none. The stencil lists can therefore still end at a format
  // without stencil, and the depth lists at one with fewer bits than requested, so the caller
  // should look at the format it gets.
  static const uint32_t kStencilDeep[4] = {20, 45, 40, 55};
  static const uint32_t kStencilShallow[4] = {45, 20, 55, 40};
  static const uint32_t kDepth16[4] = {55, 45, 40, 20};
  static const uint32_t kDepth24[4] = {45, 40, 20, 55};
  static const uint32_t kDepth32[4] = {40, 20, 45, 55};
  // Any stencil request decides first, and the number of stencil bits does not matter further.
  // With 24 depth and 8 stencil bits the shallow list is used: 45 is tried first, then 20, 55 and
  // 40. With 16 depth bits and no stencil the order is 55, 45, 40, 20.
  const uint32_t* order = stencilBits > 0   ? (depthBits > 24 ? kStencilDeep : kStencilShallow)
                          : depthBits <= 16 ? kDepth16
                          : depthBits <= 24 ? kDepth24
                                            : kDepth32;
  for (int i = 0; i < 4; ++i)
    if (support[order[i]] & kSupportDepthStencil) return NiD3D10GetPixelFormat(order[i]);
  return nullptr;
}

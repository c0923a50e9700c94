/*
 * Builds managed Direct3D 9 textures for source textures and source cube maps and keeps them in
 * step with their pixel data. Both Create functions prefer persistent renderer data, then pixel
 * data, then an image file; they check format and size against the device, fall back to
 * placeholder pixels on an error, make the device texture and copy the levels in. Update later
 * recopies pixels whose revision number has moved. The preparer at the end finds or creates this
 * data under the renderer's source-data lock and hands out the device handle.
 */
#include "engine/dx9/ni_dx9_source_texture_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <strings.h>

#include "engine/core/ni_file.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "engine/dx9/ni_dx9_rendered_texture_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/log.h"

using plat::gpu::Handle;
using plat::gpu::Result;

namespace {

// Consulted only for mipmap preference 2; preference 1 asks for levels outright. It is read while
// a texture's data is being created, so changing it leaves existing textures as they are.
bool g_mipmapByDefault = true;

// Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, while 96 & 95
// is 64. Zero needs its own test because it would pass the second one.
bool IsPowerOfTwo(uint32_t n) { return n && (n & (n - 1)) == 0; }

NiPixelData* AsPixels(NiObject* object) {
  // An object of another kind becomes null, and the Create functions then carry on with the pixel
  // data or the file as if there were no persistent data.
  return object && object->IsKindOf(&NiPixelData::ms_RTTI) ? static_cast<NiPixelData*>(object)
                                                           : nullptr;
}

bool IsCompressed(uint32_t code) {
  return code == NiPixelFormat::FORMAT_DXT1 || code == NiPixelFormat::FORMAT_DXT3 ||
         code == NiPixelFormat::FORMAT_DXT5;
}

bool IsCompressedD3D(uint32_t format) {
  return format == d3dfmt::DXT1 || format == d3dfmt::DXT3 || format == d3dfmt::DXT5;
}

// Rounds up, so 5 becomes 3 and 1 stays 1. Repeated halving therefore never brings a side down to
// zero.
uint32_t Halve(uint32_t n) { return (n + n % 2) / 2; }

// Converting to the format the pixels already have, with every level the
// conversion would make, is a plain copy: the pixels are used as they are.
NiPixelDataPtr Convert(NiPixelData& pixels, const NiPixelFormat& format, bool mipmap) {
  const bool allLevels = pixels.GetNumMipmapLevels() ==
                         NiPixelData::ComputeMipmapLevels(pixels.GetWidth(0), pixels.GetHeight(0));
  // The result can be the very object passed in, so callers must treat it as read-only. When no
  // mipmaps are wanted, matching formats are enough, however many levels the pixels carry.
  if (NiPixelFormat::Equals(pixels.GetPixelFormat(), format) && (!mipmap || allLevels))
    return &pixels;
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  return converter ? converter->ConvertPixelData(pixels, format, nullptr, mipmap) : nullptr;
}

NiPixelDataPtr ReadFile(const NiSourceTexture& texture) {
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  const NiFixedString& name = texture.GetPlatformFilename().Exists() ? texture.GetPlatformFilename()
                                                                     : texture.GetFilename();
  if (!converter || !name.Exists()) return nullptr;
  return converter->ReadImageFile(name, nullptr);
}

}  // namespace

void NiDX9SourceTextureData::SetMipmapByDefault(bool on) { g_mipmapByDefault = on; }
bool NiDX9SourceTextureData::GetMipmapByDefault() { return g_mipmapByDefault; }

NiDX9SourceTextureData::NiDX9SourceTextureData(NiTexture* texture, NiDX9Renderer* renderer)
    : NiDX9TextureData(texture, renderer) {
  m_usTextureType = TEXTURETYPE_SOURCE;
}

bool NiDX9SourceTextureData::FitsLimits(uint32_t width, uint32_t height, uint32_t maxWidth,
                                        uint32_t maxHeight, uint32_t maxAspect) {
  if (width > maxWidth || height > maxHeight) return false;
  // The ratio is a whole-number division: with a limit of 8, 1024 x 64 gives 16 and is refused. A
  // limit of zero means no limit, and a zero side skips the test so that nothing is divided by it.
  if (maxAspect && height && width && (width / height > maxAspect || height / width > maxAspect))
    return false;
  return true;
}

NiDX9SourceTextureData* NiDX9SourceTextureData::Create(NiSourceTexture* texture,
                                                       NiDX9Renderer* renderer) {
  if (!texture || !renderer) return nullptr;
  // A cube map is a source texture too, so it has to be sent to its own Create before the flat
  // path below takes it.
  if (auto* cube = NiDynamicCast<NiSourceCubeMap>(texture))
    return NiDX9SourceCubeMapData::Create(cube, renderer);

  // A raw pointer until SetRendererData hands it to the texture. Every return below this line does
  // so first, even when no device texture could be made; keep that true when adding an exit.
  auto* data = new NiDX9SourceTextureData(texture, renderer);
  const NiTexture::FormatPrefs& prefs = texture->GetFormatPreferences();
  NiPixelData* persistent = AsPixels(texture->GetPersistentSourceRendererData());
  NiPixelDataPtr pixels = texture->GetSourcePixelData();
  if (!persistent && !pixels) {
    FileRead read;
    if (texture->GetDirectRender() && texture->GetPlatformFilename().Exists() &&
        data->LoadTextureFile(texture->GetPlatformFilename(), renderer, prefs, &read)) {
      texture->SetRendererData(data);
      return data;
    }
    // A file the direct load read already is not read again.
    pixels = read.tried ? read.pixels : ReadFile(*texture);
  }

  const plat::gpu::Caps& caps = renderer->GetDeviceCaps();
  const NiDX9FormatTable table(renderer, 0);
  const uint32_t flags = renderer->GetFlags();
  const bool anySize = (flags & NiDX9Renderer::CAPS_NONPOW2_TEXT) != 0;
  // With only the conditional capability, sizes that are not powers of two are accepted here, and
  // the surface creation functions then give such a texture a single level.
  const bool someSizes = (flags & NiDX9Renderer::CAPS_NONPOW2_CONDITIONAL_TEXT) != 0;
  auto fits = [&caps](uint32_t w, uint32_t h) {
    return FitsLimits(w, h, caps.maxTextureWidth, caps.maxTextureHeight,
                      caps.maxTextureAspectRatio);
  };
  uint32_t error = 0;
  const NiPixelFormat* chosen = nullptr;
  uint32_t persistentFormat = 0;
  if (persistent) {
    const uint32_t w = persistent->GetWidth(0), h = persistent->GetHeight(0);
    if ((IsPowerOfTwo(w) && IsPowerOfTwo(h)) || anySize || someSizes) {
      // For persistent data the result only shows that the table has something suitable. The
      // texture itself is made in the persistent data's own format, since those bytes are copied
      // without conversion.
      chosen = FindClosestPixelFormat(persistent->GetPixelFormat(), prefs, table);
      if (!chosen) error = ERROR_NO_FORMAT;
    } else {
      error = ERROR_BAD_SIZE;
    }
    if (!error) {
      // Because nothing is converted on this path, the device has to accept exactly this format; a
      // close relative would not do.
      persistentFormat = NiDX9PixelFormatToD3DFormat(persistent->GetPixelFormat());
      const plat::gpu::System* system = NiDX9Renderer::GetSystem();
      if (!persistentFormat || !system ||
          system->CheckFormat(renderer->GetAdapter(), renderer->GetDeviceKind(),
                              renderer->GetAdapterFormat(), plat::gpu::ResourceKind::kTexture,
                              persistentFormat) != Result::kOk)
        error = ERROR_NO_FORMAT;
    }
    if (!error && !fits(w, h)) error = ERROR_BAD_SIZE;
  } else if (pixels) {
    const uint32_t w = pixels->GetWidth(0), h = pixels->GetHeight(0);
    NiTexture::FormatPrefs lookup = prefs;
    if ((IsPowerOfTwo(w) && IsPowerOfTwo(h)) || anySize) {
    } else if (someSizes) {
      // Compressed layouts need whole power-of-two blocks.
      if (lookup.m_ePixelLayout == 3) lookup.m_ePixelLayout = 2;
    } else {
      error = ERROR_BAD_SIZE;
    }
    if (!error) {
      chosen = FindClosestPixelFormat(pixels->GetPixelFormat(), lookup, table);
      if (!chosen) error = ERROR_NO_FORMAT;
    }
    if (!error && !fits(w, h)) error = ERROR_BAD_SIZE;
  } else {
    error = ERROR_NO_IMAGE;
    NiDX9TextureDiagnostic("Failed to find texture %s\n", texture->GetFilename().Exists()
                                                              ? (const char*)texture->GetFilename()
                                                              : "");
  }

  // Turns the rest of the function onto the pixel path with a placeholder. Clearing persistent
  // selects that branch, the placeholder's own format makes conversion unnecessary, and the
  // replacement flag stops Update from copying real pixels into a texture made for the
  // placeholder. If there is no placeholder either, chosen is null and the data is attached
  // without a surface.
  auto replace = [&](uint32_t code) {
    pixels = NiTexture::GetPlaceholderPixelData(texture, code);
    data->m_bReplacementData = true;
    persistent = nullptr;
    chosen = pixels ? &pixels->GetPixelFormat() : nullptr;
    error = code;
  };
  if (error) replace(error);

  if (persistent) {
    data->SetPixelFormat(persistent->GetPixelFormat());
    data->SetSize(persistent->GetWidth(0), persistent->GetHeight(0));
    data->SetNumMipmapLevels(persistent->GetNumMipmapLevels());
    data->m_bMipmap = persistent->GetNumMipmapLevels() > 1;
    data->m_uiFormattedSize = persistent->GetFaceSizeInBytes() * persistent->GetNumFaces();
    data->m_spPalette = persistent->GetPalette();
    if (data->m_spPalette) data->m_uiPalRevID = data->m_spPalette->GetRevisionID();
    if (data->CreateSurfFromRendererData(*persistent, persistentFormat))
      data->CopyRendererDataToSurface(*persistent);
  } else if (pixels && chosen) {
    // Taken from the source pixels rather than the converted copy, because Update compares it with
    // the source's revision.
    data->m_uiSourceRevID = pixels->GetRevisionID();
    NiPixelDataPtr converted = pixels;
    const uint32_t mipMode = prefs.m_eMipMapped;
    // Preference 1 always asks for levels and 2 follows the global default, but any error turns
    // them off, so a placeholder is not treated as mipmapped.
    data->m_bMipmap = !error && (mipMode == 1 || (mipMode == 2 && g_mipmapByDefault));
    if (!data->m_bReplacementData) {
      converted = Convert(*pixels, *chosen, data->m_bMipmap);
      if (!converted) {
        // What the converter cannot turn into the chosen format is replaced.
        replace(ERROR_NO_FORMAT);
        data->m_bMipmap = false;
        converted = pixels;
      }
    }
    if (converted && chosen) {
      data->SetPixelFormat(*chosen);
      data->SetSize(converted->GetWidth(0), converted->GetHeight(0));
      // CreateSurf has to come first: it sets both the device texture and the number of skipped
      // levels, and the copy reads the two.
      if (data->CreateSurf(*converted)) data->CopyDataToSurface(*converted);
      // This is the level count of the converted pixels, skipped levels included, so it can be
      // higher than the count in the device texture. Setting it here also covers the case where no
      // surface was made.
      data->SetNumMipmapLevels(converted->GetNumMipmapLevels());
      data->m_spPalette = converted->GetPalette();
      if (data->m_spPalette) data->m_uiPalRevID = data->m_spPalette->GetRevisionID();
      data->m_uiFormattedSize = converted->GetFaceSizeInBytes() * converted->GetNumFaces();
    }
  }
  texture->SetRendererData(data);
  // A texture whose pixels may change keeps them for the next refresh.
  if (NiSourceTexture::GetDestroyAppDataFlag() && texture->GetStatic()) texture->ReleasePixelData();
  return data;
}

namespace {
// Colour the device's file loader would widen: palettes and packed colour
// of up to 32 bits become 32-bit texels; compressed, float and bump images
// go in as they are.
bool IsWidenedColour(const NiPixelFormat& f) {
  return f.IsPalettized() || ((f.GetFormat() == NiPixelFormat::FORMAT_RGB ||
                               f.GetFormat() == NiPixelFormat::FORMAT_RGBA) &&
                              f.GetBitsPerPixel() <= 32 &&
                              f.GetChannel(0).representation == NiPixelFormat::REP_NORM_INT);
}
bool IsBumpLayout(const NiPixelFormat& f) {
  return f.GetFormat() == NiPixelFormat::FORMAT_BUMP ||
         f.GetFormat() == NiPixelFormat::FORMAT_BUMPLUMA;
}
}  // namespace

// Tries to build the device texture straight from a .bmp, .tga or .dds file. On false no device
// texture is attached, and the caller goes on to the ordinary path, reusing whatever image this
// one managed to read.
bool NiDX9SourceTextureData::LoadTextureFile(const char* fileName, NiDX9Renderer* renderer,
                                             const NiTexture::FormatPrefs& prefs, FileRead* read) {
  if (!fileName || !renderer || !renderer->GetD3DDevice()) return false;
  char name[260];
  // Standardize works on the buffer in place, hence the copy. A longer name is cut at 259
  // characters and still terminated.
  std::snprintf(name, sizeof name, "%s", fileName);
  NiPath::Standardize(name);
  const char* dot = std::strrchr(name, '.');
  // A separator after the last dot means the dot belongs to a directory: for "maps.v2/stone" the
  // tail is ".v2/stone", so the name has no extension and is refused.
  if (!dot || std::strpbrk(dot, "\\/") ||
      (strcasecmp(dot, ".bmp") != 0 && strcasecmp(dot, ".tga") != 0 &&
       strcasecmp(dot, ".dds") != 0))
    return false;
  // One reader a format: the image converter's.
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  if (!converter) return false;
  NiPixelDataPtr image = converter->ReadImageFile(name, nullptr);
  // Recorded before the image is tested or widened, so a caller that gets false still holds the
  // image as the file had it. A null image with tried set tells the caller that reading again is
  // pointless. Returns above this line leave read as it was passed in.
  if (read) *read = FileRead{true, image};
  if (!image) return false;
  // A bump-map layout (4) wants a bump image.
  if (prefs.m_ePixelLayout == 4 && !IsBumpLayout(image->GetPixelFormat())) return false;
  const bool cube = image->GetNumFaces() == 6;
  if (image->GetNumFaces() != 1 && !cube) return false;
  // A cube texture is created from one edge length, so its faces have to be square.
  if (cube && image->GetWidth(0) != image->GetHeight(0)) return false;
  if (IsWidenedColour(image->GetPixelFormat())) {
    // 32-bit texels, with a box-filtered level chain for a single-level 2D
    // image whose sides are powers of two.
    const NiPixelFormat& from = image->GetPixelFormat();
    const bool alpha = from.FindChannel(NiPixelFormat::COMP_ALPHA) != 0 ||
                       from.GetFormat() == NiPixelFormat::FORMAT_PALALPHA;
    const NiPixelFormat& wide = alpha ? NiPixelFormat::BGRA32 : NiPixelFormat::BGRX32;
    const bool chain = !cube && image->GetNumMipmapLevels() == 1 &&
                       IsPowerOfTwo(image->GetWidth(0)) && IsPowerOfTwo(image->GetHeight(0));
    // from refers into the image being replaced here and may no longer be valid afterwards; alpha
    // and chain are worked out beforehand for that reason.
    image = converter->ConvertPixelData(*image, wide, nullptr, chain);
    if (!image) return false;
  }
  const uint32_t format = NiDX9PixelFormatToD3DFormat(image->GetPixelFormat());
  plat::gpu::Device* device = renderer->GetD3DDevice();
  const plat::gpu::System* system = NiDX9Renderer::GetSystem();
  const auto kind =
      cube ? plat::gpu::ResourceKind::kCubeTexture : plat::gpu::ResourceKind::kTexture;
  if (!format || !system ||
      system->CheckFormat(renderer->GetAdapter(), renderer->GetDeviceKind(),
                          renderer->GetAdapterFormat(), kind, format) != Result::kOk)
    return false;
  const uint32_t levels = image->GetNumMipmapLevels();
  Handle texture = 0;
  // Managed textures can be locked for filling, and Direct3D 9 restores them itself after a device
  // reset, so nothing here has to reload them.
  const Result made = cube ? device->CreateCubeTexture(image->GetWidth(0), levels, 0, format,
                                                       plat::gpu::Pool::kManaged, &texture)
                           : device->CreateTexture(image->GetWidth(0), image->GetHeight(0), levels,
                                                   0, format, plat::gpu::Pool::kManaged, &texture);
  if (made != Result::kOk) return false;
  for (uint32_t face = 0; face < image->GetNumFaces(); ++face)
    for (uint32_t level = 0; level < levels; ++level)
      if (!FillLevelFromImage(texture, cube, *image, face, level)) {
        // Until InitializeFromD3DTexture succeeds this function alone holds the handle, so a
        // failed level must release the whole texture, including the levels already filled.
        device->Release(texture);
        return false;
      }
  // It stores the handle as its very last step, so a false result means the handle still has to be
  // released here.
  if (!InitializeFromD3DTexture(texture, cube ? RTYPE_CUBETEXTURE : RTYPE_TEXTURE, levels)) {
    device->Release(texture);
    return false;
  }
  return true;
}

bool NiDX9SourceTextureData::FillLevelFromImage(Handle texture, bool cube, const NiPixelData& image,
                                                uint32_t face, uint32_t level) {
  // Image level and texture level are the same on this path: a texture loaded directly from its
  // file keeps all its levels, and the renderer's mipmap skip level is not applied.
  if (!cube) return CopyDataToSurfaceLevel(image, level, texture, level, 0);
  // Cube faces cannot be locked: through a system-memory texture and a copy.
  plat::gpu::Device* device = GetDevice();
  Handle surface = 0, staging = 0, stagingSurface = 0;
  if (!device || device->GetCubeMapSurface(texture, face, level, &surface) != Result::kOk)
    return false;
  const uint32_t format = NiDX9PixelFormatToD3DFormat(image.GetPixelFormat());
  if (device->CreateTexture(image.GetWidth(level), image.GetHeight(level), 1, 0, format,
                            plat::gpu::Pool::kSystemMemory, &staging) != Result::kOk)
    return false;
  // The staging texture has one level, so the image's level always goes into its level 0; face
  // only selects the source pixels. The steps depend on each other, and the first failure stops
  // the rest.
  const bool ok = CopyDataToSurfaceLevel(image, level, staging, 0, face) &&
                  device->GetSurfaceLevel(staging, 0, &stagingSurface) == Result::kOk &&
                  device->StretchRect(stagingSurface, nullptr, surface, nullptr, 0) == Result::kOk;
  // Needed on success and failure alike, since a new staging texture is made for each face and
  // level.
  device->Release(staging);
  return ok;
}

// Takes size, format and byte count from the device texture instead of the image, so they describe
// what was really created. The level count, mipmap flag and size may already have changed when
// this returns false.
bool NiDX9SourceTextureData::InitializeFromD3DTexture(Handle texture, uint32_t resourceType,
                                                      uint32_t levels) {
  SetNumMipmapLevels(levels);
  m_bMipmap = levels != 1;
  m_uiFormattedSize = 0;
  plat::gpu::Device* device = GetDevice();
  uint32_t bitsPerPixel = 0;
  for (uint32_t level = 0; level < levels; ++level) {
    plat::gpu::SurfaceDesc desc;
    if (!GetLevelDesc(device, texture, resourceType, level, &desc)) return false;
    if (level == 0) {
      SetSize(desc.width, desc.height);
      // Palettized device formats are refused, because this path has no palette to record with
      // them.
      if (desc.format == d3dfmt::P8 || desc.format == d3dfmt::A8P8) return false;
      NiPixelFormat format;
      SetPixelFormat(NiDX9PixelFormatFromD3DFormat(desc.format, format));
      bitsPerPixel = NiDX9Renderer::GetFormatBitsPerPixel(desc.format);
    }
    // Bits times pixels over 8: a 256 x 256 level at 32 bits adds 262144 bytes, and its 128 x 128
    // level adds 65536.
    m_uiFormattedSize += bitsPerPixel * desc.width * desc.height / 8;
  }
  // The loop measures one face only, and all six are the same size.
  if (resourceType == RTYPE_CUBETEXTURE) m_uiFormattedSize *= 6;
  SetD3DTexture(texture, resourceType);
  return true;
}

bool NiDX9SourceTextureData::CreateSurf(const NiPixelData& pixels) {
  plat::gpu::Device* device = GetDevice();
  if (!device) return false;
  const uint32_t format = NiDX9PixelFormatToD3DFormat(pixels.GetPixelFormat());
  uint32_t width = pixels.GetWidth(0), height = pixels.GetHeight(0);
  const bool anySize = (m_pkRenderer->GetFlags() & NiDX9Renderer::CAPS_NONPOW2_TEXT) != 0;
  // Other sizes get a single level unless the device takes any size. The lower bound of 1 also
  // keeps levels - 1 below from wrapping round when the pixels report no levels.
  const uint32_t levels = (IsPowerOfTwo(width) && IsPowerOfTwo(height)) || anySize
                              ? std::max(1u, pixels.GetNumMipmapLevels())
                              : 1;
  // At least one level is always left. With a skip level of 2, a 1024 x 512 image of 10 levels
  // becomes a 256 x 128 texture of 8 levels.
  const uint32_t skip = std::min(NiDX9Renderer::GetMipmapSkipLevel(), levels - 1);
  for (uint32_t i = 0; i < skip; ++i) width = Halve(width), height = Halve(height);
  // Block-compressed formats store 4 x 4 blocks, so a side that halving took below 4 is raised
  // again: 2 x 16 becomes 4 x 16.
  if (IsCompressedD3D(format)) width = std::max(width, 4u), height = std::max(height, 4u);
  Handle texture = 0;
  const Result r = device->CreateTexture(width, height, levels - skip, 0, format,
                                         plat::gpu::Pool::kManaged, &texture);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic("NiDX9SourceTextureData::CreateSurf> Failed CreateImageSurface - %s\n",
                           NiDX9GetD3DErrorName(r));
    // Clearing the handle makes the copy functions return at once, so a later Update does nothing
    // instead of writing to an old texture.
    SetD3DTexture(0, RTYPE_TEXTURE);
    return false;
  }
  m_uiSkippedLevels = skip;
  SetD3DTexture(texture, RTYPE_TEXTURE);
  return true;
}

// Sizes the texture just as CreateSurf does, but takes the device format from the caller, which
// has already checked it with the device. A change to the sizing rules in one belongs in the other
// as well.
bool NiDX9SourceTextureData::CreateSurfFromRendererData(const NiPixelData& persistent,
                                                        uint32_t d3dFormat) {
  plat::gpu::Device* device = GetDevice();
  if (!device) return false;
  uint32_t width = persistent.GetWidth(0), height = persistent.GetHeight(0);
  const bool anySize = (m_pkRenderer->GetFlags() & NiDX9Renderer::CAPS_NONPOW2_TEXT) != 0;
  const uint32_t levels = (IsPowerOfTwo(width) && IsPowerOfTwo(height)) || anySize
                              ? std::max(1u, persistent.GetNumMipmapLevels())
                              : 1;
  // Replaces the value Create took from the data's own level count, since the device may have
  // limited the texture to one level.
  m_bMipmap = levels != 1;
  const uint32_t skip = std::min(NiDX9Renderer::GetMipmapSkipLevel(), levels - 1);
  for (uint32_t i = 0; i < skip; ++i) width = Halve(width), height = Halve(height);
  if (IsCompressedD3D(d3dFormat)) width = std::max(width, 4u), height = std::max(height, 4u);
  Handle texture = 0;
  const Result r = device->CreateTexture(width, height, levels - skip, 0, d3dFormat,
                                         plat::gpu::Pool::kManaged, &texture);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic(
        "NiDX9SourceTextureData::CreateSurfFromRendererData> FAILED to create texture of format: "
        "0x%x, D3D error: %s",
        d3dFormat, NiDX9GetD3DErrorName(r));
    SetD3DTexture(0, RTYPE_TEXTURE);
    return false;
  }
  m_uiSkippedLevels = skip;
  SetD3DTexture(texture, RTYPE_TEXTURE);
  return true;
}

void NiDX9SourceTextureData::CopyDataToSurface(const NiPixelData& pixels) {
  if (!m_uiD3DTexture || m_uiResourceType != RTYPE_TEXTURE) return;
  SetNumMipmapLevels(pixels.GetNumMipmapLevels());
  plat::gpu::Device* device = GetDevice();
  const uint32_t levels = pixels.GetNumMipmapLevels();
  // Texture level i takes pixel level i + m_uiSkippedLevels. With 2 skipped out of 10, texture
  // levels 0 to 7 receive pixel levels 2 to 9.
  for (uint32_t i = 0; i + m_uiSkippedLevels < levels; ++i) {
    Handle surface = 0;
    const Result r = device->GetSurfaceLevel(m_uiD3DTexture, i, &surface);
    // If the texture has fewer levels than the pixels, the copy ends here and the levels already
    // written stay.
    if (r != Result::kOk) {
      NiDX9TextureDiagnostic(
          "NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s", int(i),
          NiDX9GetD3DErrorName(r));
      return;
    }
    CopyDataToSurfaceLevel(pixels, i + m_uiSkippedLevels, m_uiD3DTexture, i, 0);
  }
}

// Unlike CopyDataToSurface this leaves the recorded level count alone, because Create has already
// set it from the persistent data.
void NiDX9SourceTextureData::CopyRendererDataToSurface(const NiPixelData& persistent) {
  if (!m_uiD3DTexture || m_uiResourceType != RTYPE_TEXTURE) return;
  const uint32_t levels = persistent.GetNumMipmapLevels();
  if (m_uiSkippedLevels >= levels) return;
  plat::gpu::Device* device = GetDevice();
  for (uint32_t i = 0; i + m_uiSkippedLevels < levels; ++i) {
    Handle surface = 0;
    const Result r = device->GetSurfaceLevel(m_uiD3DTexture, i, &surface);
    if (r != Result::kOk) {
      NiDX9TextureDiagnostic(
          "NiDX9SourceTextureData::CopyRendererDataToSurface> Failed GetSurfaceLevel (%d)- %s",
          int(i), NiDX9GetD3DErrorName(r));
      return;
    }
    CopyRendererDataToSurfaceLevel(persistent, i + m_uiSkippedLevels, m_uiD3DTexture, i, 0);
  }
}

void NiDX9SourceTextureData::CopyLevelRows(const NiPixelData& pixels, uint32_t level, uint32_t face,
                                           uint8_t* bits, uint32_t pitch, uint32_t surfaceHeight) {
  const uint8_t* source = pixels.GetPixels(level, face);
  // A level without pixels is left unwritten; CopyLevel still reports success for it.
  if (!source || !bits) return;
  const uint32_t code = pixels.GetPixelFormat().GetFormat();
  const uint32_t width = pixels.GetWidth(level);
  uint32_t rows = std::min(pixels.GetHeight(level), surfaceHeight);
  uint32_t rowSize = width * pixels.GetPixelStride();
  if (IsCompressed(code)) {
    // A row is a row of 4 x 4 blocks.
    rowSize = (width + 3) / 4 * (code == NiPixelFormat::FORMAT_DXT1 ? 8u : 16u);
    rows = (rows + 3) / 4;
  }
  // Never past the level's own bytes.
  const uint32_t available = pixels.GetSizeInBytes(level);
  // The product is formed in 64 bits so that it cannot overflow before the comparison. With
  // 24-byte rows and 80 bytes available, 4 rows are cut to 3. A zero row size skips the division.
  if (rowSize && uint64_t(rows) * rowSize > available) rows = available / rowSize;
  if (rowSize == pitch) {
    std::memcpy(bits, source, size_t(rows) * rowSize);
    return;
  }
  // The device may pad its rows: with 12-byte rows and a pitch of 16, each pass copies 12 bytes
  // and moves the target on by 16. The smaller of the two keeps a narrow pitch from being overrun.
  const uint32_t copy = std::min(pitch, rowSize);
  for (uint32_t row = 0; row < rows; ++row, bits += pitch, source += rowSize)
    std::memcpy(bits, source, copy);
}

// Shared by the two copy functions below, which differ only in the messages they pass. face
// selects the source pixels only; the target is locked as a flat texture, which is why cube faces
// reach this through a staging texture.
bool NiDX9SourceTextureData::CopyLevel(const NiPixelData& pixels, uint32_t level, Handle texture,
                                       uint32_t textureLevel, uint32_t face, const char* descText,
                                       const char* lockText) {
  plat::gpu::Device* device = GetDevice();
  plat::gpu::SurfaceDesc desc;
  Handle surface = 0;
  // A missing device is turned into an error code so that it takes the same reporting path as a
  // failed call.
  Result r =
      device ? device->GetSurfaceLevel(texture, textureLevel, &surface) : Result::kInvalidCall;
  if (r == Result::kOk) r = device->GetSurfaceDesc(surface, &desc);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic(descText, NiDX9GetD3DErrorName(r));
    return false;
  }
  plat::gpu::LockedRect locked;
  r = device->LockTexture(texture, textureLevel, nullptr, 0, &locked);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic(lockText, NiDX9GetD3DErrorName(r));
    return false;
  }
  // Compressed surfaces hold block rows.
  const uint32_t surfaceHeight =
      IsCompressedD3D(desc.format) ? (desc.height + 3) / 4 * 4 : desc.height;
  CopyLevelRows(pixels, level, face, static_cast<uint8_t*>(locked.bits), locked.pitch,
                surfaceHeight);
  // The pointer from the lock is valid only up to this call, so all copying has to be finished
  // before it.
  device->UnlockTexture(texture, textureLevel);
  return true;
}

bool NiDX9SourceTextureData::CopyDataToSurfaceLevel(const NiPixelData& pixels, uint32_t level,
                                                    Handle texture, uint32_t textureLevel,
                                                    uint32_t face) {
  return CopyLevel(pixels, level, texture, textureLevel, face,
                   "NiDX9SourceTextureData::CopyDataToSurfaceLevel> Failed GetDesc - %s",
                   "NiDX9SourceTextureData::CopyDataToSurfaceLevel> Failed GetSurfaceLevel - %s");
}

bool NiDX9SourceTextureData::CopyRendererDataToSurfaceLevel(const NiPixelData& persistent,
                                                            uint32_t level, Handle texture,
                                                            uint32_t textureLevel, uint32_t face) {
  return CopyLevel(
      persistent, level, texture, textureLevel, face,
      "NiDX9SourceTextureData::CopyRendererDataToSurfaceLevel> Failed GetDesc - %s",
      "NiDX9SourceTextureData::CopyRendererDataToSurfaceLevel> Failed GetSurfaceLevel - %s");
}

// Reports whether the palette is another object or has a new revision, and records the new state
// at once. A second call returns false, so the caller has to act on the first true. A null palette
// keeps the one already held.
bool NiDX9SourceTextureData::UpdatePalette(NiPalette* palette) {
  if (!palette) return false;
  if (palette == m_spPalette) {
    const bool changed = palette->GetRevisionID() != m_uiPalRevID;
    m_uiPalRevID = palette->GetRevisionID();
    return changed;
  }
  m_spPalette = palette;
  m_uiPalRevID = palette->GetRevisionID();
  return true;
}

void NiDX9SourceTextureData::Update() {
  auto* texture = static_cast<NiSourceTexture*>(m_pkTexture);
  NiPixelData* pixels = texture ? texture->GetSourcePixelData() : nullptr;
  // Data that holds a placeholder stays that way; real pixels arriving later are not copied into
  // it.
  if (m_bReplacementData || !pixels) return;
  // Called before the revision test and not inside it, so the palette's revision is recorded even
  // when the pixels changed too. Otherwise the next Update would copy the same data again.
  const bool paletteChanged = UpdatePalette(pixels->GetPalette());
  if (pixels->GetRevisionID() == m_uiSourceRevID && !paletteChanged) return;
  // Converts to the format recorded when the surface was made, because the copy moves raw bytes
  // and does not convert.
  NiPixelDataPtr converted = Convert(*pixels, GetPixelFormat(), m_bMipmap);
  // Recorded even when the conversion failed, so a failure is not tried again on each call but
  // only after the pixels change once more.
  m_uiSourceRevID = pixels->GetRevisionID();
  if (converted) CopyDataToSurface(*converted);
}

// --- Source cube maps -------------------------------------------------------------------

NiDX9SourceCubeMapData* NiDX9SourceCubeMapData::Create(NiSourceCubeMap* cubeMap,
                                                       NiDX9Renderer* renderer) {
  if (!cubeMap || !renderer) return nullptr;
  const NiDX9FormatTable table(renderer, 2);
  bool anyFormat = false;
  for (const NiPixelFormat* slot : table.slots) anyFormat = anyFormat || slot;
  // Checked before anything is allocated. Unlike the flat Create, this one can return null, and
  // the cube map is then left without new renderer data.
  if (!anyFormat) {
    NiDX9TextureDiagnostic(
        "NiDX9SourceCubeMapData::Create> No Cube Map texture formats supported\n");
    return nullptr;
  }
  // From here on every exit either attaches data to the cube map or deletes it.
  auto* data = new NiDX9SourceCubeMapData(cubeMap, renderer);
  const NiTexture::FormatPrefs& prefs = cubeMap->GetFormatPreferences();
  NiPixelData* persistent = AsPixels(cubeMap->GetPersistentSourceRendererData());
  NiPixelDataPtr pixels = cubeMap->GetSourcePixelData();
  if (!persistent && !pixels) {
    FileRead read;
    if (cubeMap->GetDirectRender() && cubeMap->GetPlatformFilename().Exists() &&
        data->LoadTextureFile(cubeMap->GetPlatformFilename(), renderer, prefs, &read)) {
      cubeMap->SetRendererData(data);
      return data;
    }
    pixels = read.tried ? read.pixels : ReadFile(*cubeMap);
  }
  const plat::gpu::Caps& caps = renderer->GetDeviceCaps();
  const bool mipmapCubes = renderer->GetMipmapCubeMaps();
  uint32_t error = 0;
  const NiPixelFormat* chosen = nullptr;
  uint32_t persistentFormat = 0;
  // Faces are square, so the single edge is held against both the width and the height limit.
  auto tooBig = [&caps](uint32_t edge) {
    return edge > caps.maxTextureWidth || edge > caps.maxTextureHeight;
  };
  if (persistent) {
    const uint32_t w = persistent->GetWidth(0), h = persistent->GetHeight(0);
    // The edge must be a power of two whatever the device flags say; the exceptions made for flat
    // textures do not apply to cube maps.
    if (w != h || !IsPowerOfTwo(w)) {
      error = ERROR_CUBE_SHAPE;
    } else {
      chosen = FindClosestPixelFormat(persistent->GetPixelFormat(), prefs, table);
      if (!chosen)
        error = ERROR_CUBE_FORMAT;
      else if (tooBig(w))
        error = ERROR_CUBE_SHAPE;
    }
    if (!error) {
      persistentFormat = NiDX9PixelFormatToD3DFormat(persistent->GetPixelFormat());
      const plat::gpu::System* system = NiDX9Renderer::GetSystem();
      if (!persistentFormat || !system ||
          system->CheckFormat(renderer->GetAdapter(), renderer->GetDeviceKind(),
                              renderer->GetAdapterFormat(), plat::gpu::ResourceKind::kTexture,
                              persistentFormat) != Result::kOk)
        error = ERROR_CUBE_FORMAT;
    }
  } else if (pixels) {
    const uint32_t w = pixels->GetWidth(0), h = pixels->GetHeight(0);
    const uint32_t code = pixels->GetPixelFormat().GetFormat();
    if (w != h || !IsPowerOfTwo(w)) {
      error = ERROR_CUBE_SHAPE;
    } else {
      chosen = FindClosestPixelFormat(pixels->GetPixelFormat(), prefs, table);
      // Palettized pixels are refused for cube maps even when the table offers a close format.
      if (!chosen || code == NiPixelFormat::FORMAT_PAL || code == NiPixelFormat::FORMAT_PALALPHA)
        error = ERROR_CUBE_FORMAT;
      else if (tooBig(w))
        error = ERROR_CUBE_SIZE;
    }
  } else {
    error = ERROR_CUBE_NO_IMAGE;
    NiDX9TextureDiagnostic("Failed to find texture %s\n", cubeMap->GetFilename().Exists()
                                                              ? (const char*)cubeMap->GetFilename()
                                                              : "");
  }
  auto replace = [&](uint32_t code) {
    pixels = NiTexture::GetPlaceholderPixelData(cubeMap, code);
    data->m_bReplacementData = true;
    persistent = nullptr;
    chosen = renderer->GetDefaultTextureFormat(2);
    error = code;
  };
  if (error) replace(error);

  if (persistent) {
    NiPixelFormat format = persistent->GetPixelFormat();
    // The renderer hint carries the exact device format along with the pixel format, and
    // CreateCubeMap uses it in place of a lookup.
    data->SetPixelFormat(NiDX9WithRendererHint(format, int32_t(persistentFormat)));
    data->SetSize(persistent->GetWidth(0), persistent->GetWidth(0));
    data->SetNumMipmapLevels(mipmapCubes ? persistent->GetNumMipmapLevels() : 1);
    data->m_bMipmap = data->GetNumMipmapLevels() != 1;
    data->m_spPalette = persistent->GetPalette();
    data->m_uiFormattedSize = persistent->GetFaceSizeInBytes() * persistent->GetNumFaces();
    // CreateCubeMap takes format, edge and level count from the data object, so all three have to
    // be set before this call.
    if (!data->CreateCubeMap()) {
      delete data;
      return nullptr;
    }
    for (uint32_t face = 0; face < 6; ++face) data->CopyRendererDataToSurface(*persistent, face);
  } else if (pixels && chosen) {
    NiPixelDataPtr converted = pixels;
    if (!data->m_bReplacementData) {
      // No new levels are made for cube maps. Pixels already in the chosen format keep the levels
      // they have, and the level count below is taken from the result.
      converted = Convert(*pixels, *chosen, false);
      if (!converted) {
        replace(ERROR_CUBE_FORMAT);
        converted = pixels;
      }
    }
    if (!converted || !chosen) {
      delete data;
      return nullptr;
    }
    data->m_uiCubeSourceRevID = pixels->GetRevisionID();
    data->SetPixelFormat(*chosen);
    data->SetSize(converted->GetWidth(0), converted->GetWidth(0));
    const uint32_t mipMode = prefs.m_eMipMapped;
    data->m_bMipmap =
        (!error && mipMode == 1) || (mipMode == 2 && g_mipmapByDefault && mipmapCubes);
    data->SetNumMipmapLevels(mipmapCubes ? std::max(1u, converted->GetNumMipmapLevels()) : 1);
    if (!data->CreateCubeMap()) {
      delete data;
      return nullptr;
    }
    for (uint32_t face = 0; face < 6; ++face) data->CopyDataToSurface(*converted, face);
    data->m_spPalette = converted->GetPalette();
    data->m_uiFormattedSize = converted->GetFaceSizeInBytes() * converted->GetNumFaces();
  } else {
    // Reached when an error occurred and either no placeholder pixels or no default cube format
    // was to be had.
    delete data;
    return nullptr;
  }
  cubeMap->SetRendererData(data);
  return data;
}

bool NiDX9SourceCubeMapData::CreateCubeMap() {
  plat::gpu::Device* device = GetDevice();
  if (!device) return false;
  uint32_t format = uint32_t(GetPixelFormat().GetRendererHint());
  // A hint of zero or less means none was set, and the format is looked up from the pixel format
  // instead. The test uses the signed value because the unsigned copy above would turn a negative
  // hint into a large number.
  if (GetPixelFormat().GetRendererHint() <= 0)
    format = NiDX9PixelFormatToD3DFormat(GetPixelFormat());
  Handle cube = 0;
  const Result r = device->CreateCubeTexture(GetWidth(), GetNumMipmapLevels(), 0, format,
                                             plat::gpu::Pool::kManaged, &cube);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic("NiDX9SourceCubeMapData::CreateCubeMap> Failed CreateCubeTexture - %s\n",
                           NiDX9GetD3DErrorName(r));
    return false;
  }
  SetD3DTexture(cube, RTYPE_CUBETEXTURE);
  return true;
}

void NiDX9SourceCubeMapData::CopyFace(const NiPixelData& pixels, uint32_t face, bool persistent) {
  plat::gpu::Device* device = GetDevice();
  if (!device || !m_uiD3DTexture || face >= 6) return;
  const uint32_t format = NiDX9PixelFormatToD3DFormat(GetPixelFormat());
  // The texture can have fewer levels than the pixels, for instance one when mipmapped cubes are
  // off, or more when the pixels run short. Only levels present in both are copied.
  const uint32_t levels = std::min(GetNumMipmapLevels(), pixels.GetNumMipmapLevels());
  for (uint32_t level = 0; level < levels; ++level) {
    Handle surface = 0;
    Result r = device->GetCubeMapSurface(m_uiD3DTexture, face, level, &surface);
    if (r != Result::kOk) {
      NiDX9TextureDiagnostic(
          "NiDX9SourceCubeMapData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s", int(level),
          NiDX9GetD3DErrorName(r));
      return;
    }
    plat::gpu::SurfaceDesc desc;
    if (device->GetSurfaceDesc(surface, &desc) != Result::kOk) return;
    // Cube faces cannot be locked: the level goes through a system-memory
    // texture of the face's size and is copied across.
    Handle staging = 0;
    r = device->CreateTexture(desc.width, desc.height, 1, 0, format, plat::gpu::Pool::kSystemMemory,
                              &staging);
    Handle stagingSurface = 0;
    if (r == Result::kOk) {
      const bool copied = persistent
                              ? CopyRendererDataToSurfaceLevel(pixels, level, staging, 0, face)
                              : CopyDataToSurfaceLevel(pixels, level, staging, 0, face);
      // A failed copy has already been reported by CopyLevel. r stays kOk in that case, so the
      // loop goes on with the next level, while a failed device call below ends the face.
      if (copied && device->GetSurfaceLevel(staging, 0, &stagingSurface) == Result::kOk)
        r = device->StretchRect(stagingSurface, nullptr, surface, nullptr, 0);
      // Released before the error test, so the early return beneath it cannot leave the staging
      // texture behind.
      device->Release(staging);
    }
    if (r != Result::kOk) {
      NiDX9TextureDiagnostic(
          "NiDX9SourceCubeMapData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s", int(level),
          NiDX9GetD3DErrorName(r));
      return;
    }
  }
}

void NiDX9SourceCubeMapData::CopyDataToSurface(const NiPixelData& pixels, uint32_t face) {
  CopyFace(pixels, face, false);
}

void NiDX9SourceCubeMapData::CopyRendererDataToSurface(const NiPixelData& persistent,
                                                       uint32_t face) {
  CopyFace(persistent, face, true);
}

void NiDX9SourceCubeMapData::Update() {
  auto* texture = static_cast<NiSourceTexture*>(m_pkTexture);
  NiPixelData* pixels = texture ? texture->GetSourcePixelData() : nullptr;
  if (m_bReplacementData || !pixels) return;
  const bool paletteChanged = UpdatePalette(pixels->GetPalette());
  if (pixels->GetRevisionID() == m_uiCubeSourceRevID && !paletteChanged) return;
  m_uiCubeSourceRevID = pixels->GetRevisionID();
  if (!m_uiD3DTexture) return;
  NiPixelDataPtr converted = Convert(*pixels, GetPixelFormat(), false);
  if (!converted) return;
  // Pixels with fewer than six faces update only the faces they have; the others keep their
  // earlier contents.
  for (uint32_t face = 0; face < 6 && face < converted->GetNumFaces(); ++face)
    CopyDataToSurface(*converted, face);
}

// --- The texture preparer ---------------------------------------------------------------

NiDX9TextureData* NiDX9TexturePreparer::GetOrCreateData(NiTexture* texture, bool& created) {
  auto* data = NiDX9CastLikely<NiDX9TextureData, NiDX9SourceTextureData, NiDX9RenderedTextureData,
                               NiDX9DynamicTextureData>(texture->GetRendererData());
  if (!data) {
    auto* source = NiDynamicCast<NiSourceTexture>(texture);
    // Only source textures can be built on demand; a texture of another kind must already carry
    // its data.
    if (!source) return nullptr;
    data = NiDX9SourceTextureData::Create(source, m_pkRenderer);
    created = data != nullptr;
  }
  return data;
}

Handle NiDX9TexturePreparer::PrepareTexture(NiTexture* texture, bool& created, bool& mipmapped,
                                            bool& nonPowerOfTwo) {
  created = mipmapped = nonPowerOfTwo = false;
  if (!texture || !m_pkRenderer) return 0;
  m_pkRenderer->LockSourceDataCriticalSection();
  NiDX9TextureData* data = GetOrCreateData(texture, created);
  // Read while the lock is still held, and zero without data, which the test after unlocking then
  // turns into a zero handle.
  const uint32_t width = data ? data->GetWidth() : 0, height = data ? data->GetHeight() : 0;
  m_pkRenderer->UnlockSourceDataCriticalSection();
  if (!data) return 0;
  nonPowerOfTwo = !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
  if (data->IsSourceTexture()) {
    auto* source = static_cast<NiSourceTexture*>(texture);
    // The data can exist without a device texture, for instance after a failed creation. Update
    // then runs even for a static texture, and the caller is told that something was created.
    if (!data->GetD3DTexture()) {
      data->Update();
      created = true;
    } else if (!source->GetStatic()) {
      data->Update();
    }
  }
  mipmapped = data->GetNumMipmapLevels() > 1;
  return data->GetD3DTexture();
}

bool NiDX9TexturePreparer::PrecacheTexture(NiTexture* texture) {
  if (!texture || !m_pkRenderer) return false;
  bool created = false;
  m_pkRenderer->LockSourceDataCriticalSection();
  NiDX9TextureData* data = GetOrCreateData(texture, created);
  m_pkRenderer->UnlockSourceDataCriticalSection();
  if (!data) return false;
  // Rendered and dynamic textures are not built here, so the answer is whether they already have a
  // device texture. For source textures having the data object is enough, even if no surface could
  // be made.
  if (data->IsRenderedTexture() || data->IsDynamicTexture()) return data->GetD3DTexture() != 0;
  return true;
}

uint32_t NiDX9TexturePreparer::GetTextureFormat(NiTexture* texture) {
  if (!texture) return d3dfmt::X8R8G8B8;
  // The format is known only once renderer data exists, so a source texture without it gets it
  // built first. If there is still none, the answer is the same X8R8G8B8 as for a null texture.
  if (!texture->GetRendererData() && m_pkRenderer)
    if (auto* source = NiDynamicCast<NiSourceTexture>(texture))
      m_pkRenderer->CreateSourceTextureRendererData(source);
  const NiTexture::RendererData* data = texture->GetRendererData();
  return data ? data->GetPixelFormat().GetExtraData() : d3dfmt::X8R8G8B8;
}

/*
 * Chooses a display format for an engine texture, makes the Direct3D 10 texture and its shader
 * view, and hangs the result on the texture as its renderer data. For pixel-backed textures,
 * Initialize finds the pixels, picks a format, converts, and calls CreateTexture; Update later
 * converts again into the same format and sends the levels through UploadLevels. For render
 * targets, both Create functions lead to Make, which takes its format from the preferences alone
 * and gives each 2D buffer its render-target data. Both kinds meet in the base class, whose
 * SetTexture stores resource and view together. The renderer singleton must exist first, since
 * without it no format is found and no texture made.
 */
#include "engine/d3d10/ni_d3d10_texture_data.h"

#include <algorithm>
#include <vector>

#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"

namespace rt = plat::gpu::rt;

namespace {

// Read only when a texture's mipmap preference is 2; a preference of 1 forces mipmaps and other
// values turn them off. A change affects textures initialized afterwards, because each keeps its
// own m_bMipmapped.
bool g_mipmapByDefault = true;

// A candidate fits when the device supports it and the converter can reach it.
const NiPixelFormat* Try(const NiPixelFormat* source, uint32_t dxgi, uint32_t bits) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  const NiPixelFormat* candidate = NiD3D10GetPixelFormat(dxgi);
  if (!renderer || !candidate || !renderer->IsFormatSupported(dxgi, bits)) return nullptr;
  // A null source means there are no pixels to convert, as for render targets, so device support
  // alone decides.
  if (source) {
    NiImageConverter* converter = NiImageConverter::GetImageConverter();
    if (!converter || !converter->CanConvertPixelData(*source, *candidate)) return nullptr;
  }
  return candidate;
}

// Returns the first entry that fits, so the order of a list is its order of preference and
// reordering one changes the formats textures get.
template <size_t N>
const NiPixelFormat* TryList(const NiPixelFormat* source, const uint32_t (&list)[N],
                             uint32_t bits) {
  for (uint32_t dxgi : list)
    if (const NiPixelFormat* found = Try(source, dxgi, bits)) return found;
  // Null tells the caller that nothing in the list fits; some callers then go on to another list,
  // others hand the null back.
  return nullptr;
}

}  // namespace

// --- The common base ------------------------------------------------------------------------

NiD3D10TextureData::NiD3D10TextureData(NiTexture* texture)
    : NiTexture::RendererData(0, 0, 0, NiPixelFormat()), m_pkTexture(texture) {}

// The view is let go before the resource it was made on.
NiD3D10TextureData::~NiD3D10TextureData() {
  m_spView.reset();
  m_spResource.reset();
}

// Stores both or neither: a refusal leaves the earlier resource, view and flags untouched. The
// pointers are moved in, so the caller's copies are empty after success.
bool NiD3D10TextureData::SetTexture(std::shared_ptr<rt::Texture2D> resource,
                                    std::shared_ptr<rt::View> view) {
  if (!resource || !view) return false;
  m_spResource = std::move(resource);
  m_spView = std::move(view);
  m_usFlags |= RESOURCE_TEXTURE2D;
  return true;
}

// Works from the closest match outward: first formats that keep the source's own kind of channel,
// then those the pixel layout preference asks for, then general ones. Each candidate must pass
// Try, so a result is both supported for `bits` and reachable by the converter. Tiled sources, and
// those without flag bit 1, are refused at once.
const NiPixelFormat* NiD3D10TextureData::FindSourceFormat(const NiPixelFormat& s,
                                                          const NiTexture::FormatPrefs& p,
                                                          uint32_t bits) {
  if (!NiD3D10Renderer::GetRenderer() || s.GetTiling() != 0 || !(s.GetFlags() & 1)) return nullptr;
  const NiPixelChannel& first = s.GetChannel(0);
  if (first.component != NiPixelFormat::COMP_EMPTY) {
    const uint32_t n = s.GetNumComponents();
    if (first.representation == 1 || first.representation == 2) {
      std::vector<uint32_t> order;
      // Candidates with fewer components than the source are left out, so no channel is dropped
      // here. A two-component 16-bit source tries 34, 16, 6, 10, 2.
      if (first.bits == 16) {
        if (n < 2) order.insert(order.end(), {54, 41});
        if (n < 3) order.insert(order.end(), {34, 16});
        if (n < 4) order.push_back(6);
        order.insert(order.end(), {10, 2});
      } else if (first.bits == 32) {
        // The order puts one group of formats ahead of the other, again by component count: a
        // one-component source tries 41, 16, 6, 2, 54, 34, 10, and a four-component one only 2,
        // then 10.
        if (n < 2) order.push_back(41);
        if (n < 3) order.push_back(16);
        if (n < 4) order.push_back(6);
        order.push_back(2);
        if (n < 2) order.push_back(54);
        if (n < 3) order.push_back(34);
        order.push_back(10);
      }
      for (uint32_t dxgi : order)
        if (const NiPixelFormat* found = Try(&s, dxgi, bits)) return found;
    } else if (first.representation == 4 && p.m_ePixelLayout != 1 && p.m_ePixelLayout != 2) {
      const uint32_t kind = s.GetFormat();
      // Zero means the source format has no direct counterpart. In that case, or when Try refuses
      // the number, the search carries on with the layout preference below.
      const uint32_t dxgi = kind == 4 ? 71 : kind == 5 ? 74 : kind == 6 ? 77 : 0;
      if (dxgi)
        if (const NiPixelFormat* found = Try(&s, dxgi, bits)) return found;
    }
  }
  const bool sRGB = s.GetSRGB();
  // This layout ends the search: if its list has nothing that fits, the result is null and the
  // general formats further down are not tried. The source format only decides which end of the
  // same five candidates comes first.
  if (p.m_ePixelLayout == 4) {
    static const uint32_t kSigned[] = {31, 13, 37, 51, 84};
    static const uint32_t kOther[] = {37, 51, 84, 31, 13};
    const uint32_t kind = s.GetFormat();
    return kind == 9 || kind == 1 ? TryList(&s, kSigned, bits) : TryList(&s, kOther, bits);
  }
  // Alpha preference 1 puts 71 (72 for sRGB) first, while other values leave it as the last
  // resort. Unlike layout 4, a miss here falls through to the uncompressed candidates.
  if (p.m_ePixelLayout == 3) {
    static const uint32_t kOneBitSRGB[] = {72, 75, 78}, kOneBit[] = {71, 74, 77};
    static const uint32_t kSmoothSRGB[] = {75, 78, 72}, kSmooth[] = {74, 77, 71};
    const NiPixelFormat* found =
        p.m_eAlphaFmt == 1 ? (sRGB ? TryList(&s, kOneBitSRGB, bits) : TryList(&s, kOneBit, bits))
                           : (sRGB ? TryList(&s, kSmoothSRGB, bits) : TryList(&s, kSmooth, bits));
    if (found) return found;
  }
  // An sRGB source tries 29 first and settles for the plain list if that fails, so the chosen
  // format need not be an sRGB one.
  if (sRGB)
    if (const NiPixelFormat* found = Try(&s, 29, bits)) return found;
  static const uint32_t kPlain[] = {28, 24, 11};
  return TryList(&s, kPlain, bits);
}

// There are no pixels to look at, so the layout preference picks a list and device support picks
// from it. Layouts without a list, and lists with no supported entry, end at format 28; null means
// that even 28 is unsupported for `bits`.
const NiPixelFormat* NiD3D10TextureData::FindRenderedFormat(const NiTexture::FormatPrefs& p,
                                                            uint32_t bits) {
  static const uint32_t k4[] = {31, 13, 37, 51}, k7[] = {61, 56, 49, 35},
                        k8[] = {54, 41, 34, 16, 10, 2}, k9[] = {41, 16, 2, 54, 34, 10},
                        k10[] = {34, 16, 10, 2}, k11[] = {16, 2, 34, 10}, k12[] = {10, 2},
                        k14[] = {2, 10};
  const NiPixelFormat* found = nullptr;
  switch (p.m_ePixelLayout) {
    case 4:
      found = TryList(nullptr, k4, bits);
      break;
    case 7:
      found = TryList(nullptr, k7, bits);
      break;
    case 8:
      found = TryList(nullptr, k8, bits);
      break;
    case 9:
      found = TryList(nullptr, k9, bits);
      break;
    case 10:
      found = TryList(nullptr, k10, bits);
      break;
    case 11:
      found = TryList(nullptr, k11, bits);
      break;
    case 12:
    case 13:
      found = TryList(nullptr, k12, bits);
      break;
    case 14:
      found = TryList(nullptr, k14, bits);
      break;
    default:
      break;
  }
  if (found) return found;
  // Layout 1 has no list of its own, only this one extra candidate ahead of the common fallback.
  if (p.m_ePixelLayout == 1)
    if ((found = Try(nullptr, 24, bits))) return found;
  return Try(nullptr, 28, bits);
}

// --- Source textures --------------------------------------------------------------------------

NiD3D10SourceTextureData::NiD3D10SourceTextureData(NiSourceTexture* texture)
    : NiD3D10TextureData(texture) {
  // Both flags are set before Initialize runs, which depends on IsCubeMap for the support bits,
  // the square check and the error codes.
  m_usFlags |= TEXTURETYPE_SOURCE;
  if (NiDynamicCast<NiSourceCubeMap>(texture)) m_usFlags |= TEXTURETYPE_CUBE;
}

void NiD3D10SourceTextureData::SetMipmapByDefault(bool on) { g_mipmapByDefault = on; }

// Initialize returns true even when no texture could be made, so a non-null result does not prove
// that GetResource is set. Null comes back only for a null texture.
NiD3D10SourceTextureData* NiD3D10SourceTextureData::Create(NiSourceTexture* texture) {
  if (!texture) return nullptr;
  auto* data = new NiD3D10SourceTextureData(texture);
  data->Initialize();
  return data;
}

// Pixels already held by the texture win over a file, and the platform file name wins over the
// plain one. A failed check does not end the work: it selects an error code, and the placeholder
// for that code goes through the same CreateTexture path as real pixels.
bool NiD3D10SourceTextureData::Initialize() {
  auto* texture = static_cast<NiSourceTexture*>(m_pkTexture);
  m_bErrorTexture = false;
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  NiPixelDataPtr pixels = texture->GetSourcePixelData();
  if (!pixels && converter) {
    const NiFixedString& name = texture->GetPlatformFilename().Exists()
                                    ? texture->GetPlatformFilename()
                                    : texture->GetFilename();
    if (name.Exists()) pixels = converter->ReadImageFile(name, nullptr);
  }
  const bool cube = IsCubeMap();
  const uint32_t support = cube ? rt::support::kTextureCube : rt::support::kTexture2D;
  const NiPixelFormat* chosen = nullptr;
  uint32_t error = 0;
  // The checks run in this order because the later ones read `pixels`. A 256 by 128 cube face, for
  // example, stops at ERROR_CUBE_NOT_SQUARE and no format is looked for.
  if (!pixels) {
    error = cube ? ERROR_CUBE_NO_IMAGE : ERROR_NO_IMAGE;
  } else if (cube && pixels->GetWidth(0) != pixels->GetHeight(0)) {
    error = ERROR_CUBE_NOT_SQUARE;
  } else if (!(chosen = FindSourceFormat(pixels->GetPixelFormat(), texture->GetFormatPreferences(),
                                         support))) {
    error = cube ? ERROR_CUBE_NO_FORMAT : ERROR_NO_FORMAT;
  }
  NiPixelDataPtr converted;
  if (error) {
    // Update returns at once when this is set, so the placeholder stays until Initialize runs
    // again.
    m_bErrorTexture = true;
    // The placeholder comes in the engine's own 32-bit layout, which has no
    // display number of its own: it is converted to plain 8-bit RGBA.
    NiPixelData* image = NiTexture::GetPlaceholderPixelData(texture, error);
    chosen = NiD3D10GetPixelFormat(28);
    if (image && converter)
      converted = NiD3D10GetDXGIFormat(image->GetPixelFormat()) == 28
                      ? NiPixelDataPtr(image)
                      : converter->ConvertPixelData(*image, *chosen, nullptr, false);
  } else {
    const uint32_t mips = texture->GetFormatPreferences().m_eMipMapped;
    // The answer is kept because Update must convert with the same choice, or the new pixels would
    // have a different number of levels from the texture.
    m_bMipmapped = mips == 1 || (mips == 2 && g_mipmapByDefault);
    if (converter) converted = converter->ConvertPixelData(*pixels, *chosen, nullptr, m_bMipmapped);
  }
  if (converted && chosen) {
    m_uiPixelRevision = converted->GetRevisionID();
    SetPixelFormat(*chosen);
    // Counts the converted pixels over all faces, not the size of the source.
    m_uiDataSize = converted->GetFaceSizeInBytes() * converted->GetNumFaces();
    CreateTexture(*converted, cube, texture->GetStatic());
  }
  // The palette comes from the source pixels, and its revision is noted now so that Update can
  // tell a later edit from the state just converted.
  if (pixels && pixels->GetPalette()) SetPalette(pixels->GetPalette());
  converted = nullptr;
  texture->SetRendererData(this);
  if (NiSourceTexture::GetDestroyAppDataFlag()) texture->ReleasePixelData();
  return true;
}

// Size, level count, face count and initial data all come from `pixels`, which must already be in
// the format set by SetPixelFormat. A failure returns false with the size and counts recorded but
// no resource or view stored.
bool NiD3D10SourceTextureData::CreateTexture(const NiPixelData& pixels, bool cubeMap,
                                             bool isStatic) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10ResourceCreator* creator = renderer ? renderer->GetResourceCreator() : nullptr;
  if (!creator) return false;
  const uint32_t levels = pixels.GetNumMipmapLevels();
  SetNumMipmapLevels(levels);
  SetSize(pixels.GetWidth(0), pixels.GetHeight(0));
  m_usFaces = uint16_t(pixels.GetNumFaces());
  const uint32_t dxgi = NiD3D10GetDXGIFormat(GetPixelFormat());
  const uint32_t block = rt::FormatBlockBytes(dxgi);
  // Direct3D numbers subresources as level + face * levels, so faces must be the outer loop. With
  // three levels, face 1 level 0 is entry 3. The entries point into `pixels`, which has to outlive
  // the creation call.
  std::vector<rt::SubresourceData> initial;
  for (uint32_t face = 0; face < m_usFaces; ++face)
    for (uint32_t level = 0; level < levels; ++level) {
      const uint32_t width = pixels.GetWidth(level);
      // Block formats store rows of 4 by 4 blocks, so the width is rounded up to whole blocks:
      // width 10 with 8-byte blocks gives 3 * 8 = 24 bytes, and a 1-texel level still takes one
      // block.
      const uint32_t pitch =
          block ? (width + 3) / 4 * block : width * rt::FormatBytesPerPixel(dxgi);
      initial.push_back({pixels.GetPixels(level, face), pitch, pixels.GetSizeInBytes(level)});
    }
  // An immutable texture cannot be written after creation, so its data must be complete here.
  // Update skips static textures for the same reason.
  std::shared_ptr<rt::Texture2D> texture = creator->CreateTexture2D(
      GetWidth(), GetHeight(), levels, m_usFaces, dxgi, 1, 0,
      isStatic ? rt::Usage::kImmutable : rt::Usage::kDefault, rt::bind::kShaderResource, 0,
      cubeMap ? rt::misc::kTextureCube : 0, initial);
  if (!texture) return false;
  rt::ViewDesc view;
  view.format = dxgi;
  view.mipLevels = levels;
  // The cube case is tested first, since a cube map also has more than one face and would
  // otherwise get a plain array view.
  view.dimension = cubeMap          ? rt::dim::kSrTextureCube
                   : m_usFaces == 1 ? rt::dim::kSrTexture2D
                                    : rt::dim::kSrTexture2DArray;
  view.arraySize = m_usFaces;
  std::shared_ptr<rt::View> srv;
  if (rt::Failed(renderer->GetD3D10Device()->CreateView(rt::ViewKind::kShaderResource, texture,
                                                        &view, &srv)) ||
      !srv)
    return false;
  return SetTexture(std::move(texture), std::move(srv));
}

// Null leaves the remembered palette in place. Asking also records: a palette going from revision
// 3 to 4 gives true once and false on the next call.
bool NiD3D10SourceTextureData::SetPalette(NiPalette* palette) {
  if (!palette) return false;
  const bool changed = palette != m_spPalette || palette->GetRevisionID() != m_uiPaletteRevision;
  m_spPalette = palette;
  m_uiPaletteRevision = palette->GetRevisionID();
  return changed;
}

// Does work only for changeable textures whose pixels or palette moved on since the last look. The
// resource is kept and its contents replaced, so views already handed out remain in use.
void NiD3D10SourceTextureData::Update() {
  auto* texture = static_cast<NiSourceTexture*>(m_pkTexture);
  NiPixelData* pixels = texture->GetSourcePixelData();
  if (m_bErrorTexture || texture->GetStatic() || !pixels) return;
  // SetPalette must be called once per update and its answer kept, because it stores the new
  // revision and a second call would report no change.
  const bool paletteChanged = pixels->GetPalette() && SetPalette(pixels->GetPalette());
  if (pixels->GetRevisionID() == m_uiPixelRevision && !paletteChanged) return;
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  // The target is the format the texture already has, not a fresh FindSourceFormat choice, since
  // the format of an existing resource is fixed.
  NiPixelDataPtr converted =
      converter ? converter->ConvertPixelData(*pixels, GetPixelFormat(), nullptr, m_bMipmapped)
                : nullptr;
  m_uiPixelRevision = pixels->GetRevisionID();
  if (converted && m_spResource) UploadLevels(*converted);
}

void NiD3D10SourceTextureData::UploadLevels(const NiPixelData& pixels) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  if (!renderer || !renderer->GetD3D10Device() || !m_spResource) return;
  const uint32_t dxgi = NiD3D10GetDXGIFormat(GetPixelFormat());
  const uint32_t block = rt::FormatBlockBytes(dxgi);
  // The smaller count keeps both sides in range: 4 converted levels against a 6-level texture
  // write levels 0 to 3 and leave the last two as they were.
  const uint32_t levels = std::min(pixels.GetNumMipmapLevels(), GetNumMipmapLevels());
  for (uint32_t level = 0; level < levels; ++level) {
    const uint32_t width = pixels.GetWidth(level);
    // Must follow the same pitch rule as CreateTexture, or rows would be read from the wrong
    // places.
    const uint32_t pitch = block ? (width + 3) / 4 * block : width * rt::FormatBytesPerPixel(dxgi);
    renderer->GetD3D10Device()->UpdateSubresource(*m_spResource, level, pixels.GetPixels(level),
                                                  pitch, 0);
  }
}

// --- Rendered textures ------------------------------------------------------------------------

NiD3D10RenderedTextureData* NiD3D10RenderedTextureData::Create(NiRenderedTexture* texture,
                                                               uint16_t multiSample) {
  if (!texture || !texture->GetBuffer()) return nullptr;
  auto* data = new NiD3D10RenderedTextureData(texture);
  // A one-element array lets Make serve this case and the six-face one with the same loop.
  Ni2DBuffer* buffers[1] = {texture->GetBuffer()};
  if (!data->Make(texture->GetWidth(), texture->GetHeight(), multiSample, buffers)) {
    delete data;
    return nullptr;
  }
  return data;
}

NiD3D10RenderedTextureData* NiD3D10RenderedTextureData::Create(NiRenderedCubeMap* cubeMap,
                                                               uint16_t multiSample) {
  if (!cubeMap) return nullptr;
  auto* data = new NiD3D10RenderedTextureData(cubeMap);
  // The cube flag and face count must be set before Make, which reads both; without them it would
  // build a single-face 2D texture and use only the first buffer.
  data->m_usFlags |= TEXTURETYPE_CUBE;
  data->m_usFaces = 6;
  Ni2DBuffer* buffers[6];
  for (uint32_t face = 0; face < 6; ++face) buffers[face] = cubeMap->GetFaceBuffer(face);
  if (!data->Make(cubeMap->GetWidth(), cubeMap->GetHeight(), multiSample, buffers)) {
    delete data;
    return nullptr;
  }
  return data;
}

// Creates one texture for all faces, then ties each buffer to it. A false return leaves the object
// for the Create functions to delete.
bool NiD3D10RenderedTextureData::Make(uint32_t width, uint32_t height, uint16_t multiSample,
                                      Ni2DBuffer* const* buffers) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10ResourceCreator* creator = renderer ? renderer->GetResourceCreator() : nullptr;
  if (!creator) return false;
  const bool cube = IsCubeMap();
  const NiPixelFormat* format =
      FindRenderedFormat(m_pkTexture->GetFormatPreferences(),
                         cube ? rt::support::kTextureCube : rt::support::kTexture2D);
  if (!format) return false;
  SetPixelFormat(*format);
  SetSize(width, height);
  SetNumMipmapLevels(1);
  const uint32_t dxgi = NiD3D10GetDXGIFormat(*format);
  // For example 0x0402 means 4 samples at quality 2, and 0 means 1 sample at quality 0.
  const uint32_t samples = std::max(uint32_t(multiSample >> 8), 1u);
  const uint32_t quality = multiSample & 0xFF;
  std::shared_ptr<rt::Texture2D> texture = creator->CreateTexture2D(
      width, height, 1, m_usFaces, dxgi, samples, quality, rt::Usage::kDefault,
      rt::bind::kRenderTarget | rt::bind::kShaderResource, 0, cube ? rt::misc::kTextureCube : 0,
      {});
  if (!texture) return false;
  rt::ViewDesc view;
  view.format = dxgi;
  view.mipLevels = 1;
  view.arraySize = m_usFaces;
  // The view dimension has to agree with the sample count and the array size of the texture, so
  // multisampled textures get their own dimensions.
  view.dimension = cube ? rt::dim::kSrTextureCube
                   : m_usFaces > 1
                       ? (samples > 1 ? rt::dim::kSrTexture2DMSArray : rt::dim::kSrTexture2DArray)
                       : (samples > 1 ? rt::dim::kSrTexture2DMS : rt::dim::kSrTexture2D);
  std::shared_ptr<rt::View> srv;
  // A failed view leaves the texture drawable into, only not readable.
  renderer->GetD3D10Device()->CreateView(rt::ViewKind::kShaderResource, texture, &view, &srv);
  for (uint32_t face = 0; face < m_usFaces; ++face) {
    Ni2DBuffer* buffer = buffers[face];
    if (!buffer) return false;
    // A plain texture passes no view description, as its one buffer stands for the whole texture.
    if (!cube) {
      if (!NiD3D10RenderTargetBufferData::Create(texture, buffer, nullptr)) return false;
      continue;
    }
    // Each face buffer draws into one slice only: face 3 gets firstArraySlice 3 and arraySize 1.
    rt::ViewDesc faceView;
    faceView.format = dxgi;
    faceView.dimension = samples > 1 ? rt::dim::kRtTexture2DMSArray : rt::dim::kRtTexture2DArray;
    faceView.firstArraySlice = face;
    faceView.arraySize = 1;
    if (!NiD3D10RenderTargetBufferData::Create(texture, buffer, &faceView)) return false;
  }
  if (!SetTexture(std::move(texture), std::move(srv))) return false;
  // Attached last, so the texture never refers to an object whose Make failed and which Create
  // then deletes.
  m_pkTexture->SetRendererData(this);
  return true;
}

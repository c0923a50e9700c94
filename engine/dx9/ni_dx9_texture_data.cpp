/*
 * Keeps one device texture handle for an engine texture; replacing or destroying it unbinds the
 * old handle from the render state's stages and releases it through the renderer's device. Size
 * and format can be read back from an existing device texture through its top level surface, while
 * the level count comes from the caller. Two static searches pick an entry of a format table by
 * trying slot numbers in order of preference, the second also asking the image converter about
 * each slot. Both return the table's own pointer, or null.
 */
#include "engine/dx9/ni_dx9_texture_data.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/ni_image_converter.h"
#include "engine/dx9/ni_dx9_renderer.h"

// Text past 511 characters is cut. The finished text is passed on as an argument of "%s", so a
// percent sign in it is not read as a format a second time.
void NiDX9TextureDiagnostic(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  NiDX9Diagnostic("%s", text);
}

// The slots borrow the renderer's format pointers. Without a renderer they are all null, and both
// format searches then find nothing.
NiDX9FormatTable::NiDX9FormatTable(const NiDX9Renderer* renderer, uint32_t table) {
  for (uint32_t slot = 0; slot < NI_DX9_TEXTURE_FORMAT_SLOTS; ++slot)
    slots[slot] = renderer ? renderer->GetTextureFormat(table, slot) : nullptr;
}

NiDX9TextureData::NiDX9TextureData(NiTexture* texture, NiDX9Renderer* renderer)
    : NiTexture::RendererData(0, 0, 0, NiPixelFormat()),
      m_pkTexture(texture),
      m_pkRenderer(renderer) {}

NiDX9TextureData::~NiDX9TextureData() { ReleaseD3DTexture(); }

plat::gpu::Device* NiDX9TextureData::GetDevice() const {
  return m_pkRenderer ? m_pkRenderer->GetD3DDevice() : nullptr;
}

void NiDX9TextureData::ReleaseD3DTexture() {
  if (!m_uiD3DTexture) return;
  // Stages are cleared before the release, since a stage still holding the handle would name a
  // texture that is gone.
  if (NiDX9RenderStateManager* states = m_pkRenderer ? m_pkRenderer->GetRenderState() : nullptr)
    for (uint32_t stage = 0; stage < NiDX9RenderStateManager::MAX_STAGES; ++stage)
      if (states->GetTexture(stage) == m_uiD3DTexture) states->SetTexture(stage, 0);
  if (plat::gpu::Device* device = GetDevice()) device->Release(m_uiD3DTexture);
  // Zero marks the texture as dropped, so the destructor or a second call has nothing left to
  // release.
  m_uiD3DTexture = 0;
}

void NiDX9TextureData::SetD3DTexture(plat::gpu::Handle texture, uint32_t resourceType) {
  // The handle already held must not be released here, or the data would go on holding a dead one;
  // in that case just the resource type changes.
  if (texture != m_uiD3DTexture) ReleaseD3DTexture();
  m_uiD3DTexture = texture;
  m_uiResourceType = resourceType;
}

bool NiDX9TextureData::GetLevelDesc(plat::gpu::Device* device, plat::gpu::Handle texture,
                                    uint32_t resourceType, uint32_t level,
                                    plat::gpu::SurfaceDesc* out) {
  if (!device || !texture || !out) return false;
  plat::gpu::Handle surface = 0;
  // Face 0 answers for the whole cube map.
  plat::gpu::Result r = resourceType == RTYPE_CUBETEXTURE
                            ? device->GetCubeMapSurface(texture, 0, level, &surface)
                            : device->GetSurfaceLevel(texture, level, &surface);
  if (r != plat::gpu::Result::kOk) return false;
  // Level surfaces live with their texture: nothing to release.
  return device->GetSurfaceDesc(surface, out) == plat::gpu::Result::kOk;
}

bool NiDX9TextureData::InitializeFromD3DTexture(plat::gpu::Handle texture, uint32_t resourceType,
                                                uint32_t levels) {
  // Stored before any check, so the count stays set even when the call returns false. The handle
  // is not taken over here; that is SetD3DTexture's part.
  SetNumMipmapLevels(levels);
  // The device has no volume textures; other kinds keep size and format.
  if (resourceType != RTYPE_TEXTURE && resourceType != RTYPE_CUBETEXTURE) return true;
  plat::gpu::SurfaceDesc desc;
  if (!GetLevelDesc(GetDevice(), texture, resourceType, 0, &desc)) return false;
  SetSize(desc.width, desc.height);
  if (desc.format == d3dfmt::P8 || desc.format == d3dfmt::A8P8) return false;
  NiPixelFormat format;
  SetPixelFormat(NiDX9PixelFormatFromD3DFormat(desc.format, format));
  return true;
}

// --- Format choice ----------------------------------------------------------------------

const NiPixelFormat* NiDX9TextureData::ChooseTextureFormat(const NiTexture::FormatPrefs& prefs,
                                                           FormatTable t) {
  // Layout 6 is handled as 2 and alpha 3 as 0. A request of layout 6 with alpha 3 thus ends in
  // asLayout2 and tries slots 2, 5, 1, 0, 3 and then 4.
  const uint32_t layout = prefs.m_ePixelLayout == 6 ? 2 : prefs.m_ePixelLayout;
  const uint32_t alpha = prefs.m_eAlphaFmt == 3 ? 0 : prefs.m_eAlphaFmt;
// Returns from the enclosing function when the slot is filled. It expands to a bare if, so an else
// directly after it would bind to that inner if; branches that have an else therefore need their
// braces.
#define TRY(s) \
  if (t[s]) return t[s]
  auto sixteen = [t]() -> const NiPixelFormat* {
    for (uint32_t s : {1u, 0u, 2u, 5u, 3u})
      if (t[s]) return t[s];
    return t[4];
  };
  auto final = [t]() -> const NiPixelFormat* { return t[4] ? t[4] : t[5]; };
  auto asLayout1 = [&]() -> const NiPixelFormat* {
    if (alpha == 0) return sixteen();
    if (alpha == 1) {
      if (t[3]) return t[3];
      return final();
    }
    if (alpha == 2) return final();
    return nullptr;
  };
  auto asLayout2 = [&]() -> const NiPixelFormat* {
    if (alpha == 0) {
      for (uint32_t s : {2u, 5u, 1u, 0u, 3u})
        if (t[s]) return t[s];
    } else if (alpha == 1) {
      for (uint32_t s : {5u, 3u})
        if (t[s]) return t[s];
    } else if (alpha == 2) {
      if (t[5]) return t[5];
    } else {
      return nullptr;
    }
    return t[4];
  };
  // These two layouts try one extra slot first, then join layout 3 in the switch: with alpha 1 the
  // order is 7, 8, 3, 4, 5.
  if (layout == 0 || layout == 5) {
    if (alpha == 0) TRY(6);
    if (alpha == 1 || alpha == 2) TRY(7);
  }
  switch (layout) {
    case 0:
    case 3:
    case 5:
      if (alpha == 0 || alpha == 1) TRY(8);
      if (alpha == 2) TRY(9);
      return asLayout1();
    case 1:
      return asLayout1();
    case 4:
      TRY(13);
      if (alpha == 0) {
        TRY(11);
        TRY(12);
      } else {
        TRY(12);
        TRY(11);
      }
      return asLayout2();
    case 2:
      return asLayout2();
    case 7:
      if (alpha != 0) {
        TRY(15);
        TRY(3);
        return final();
      }
      TRY(14);
      return sixteen();
    // The cases fall through to shorter lists: layout 8 tries 16, 19, 17, 20, 18, 21, layout 10
    // starts at 17, and layouts 12 and 13 at 18. With just slots 20 and 21 filled, layout 8 gets
    // 20.
    case 8:
      TRY(16);
      TRY(19);
      [[fallthrough]];
    case 10:
      TRY(17);
      TRY(20);
      [[fallthrough]];
    case 12:
    case 13:
      TRY(18);
      return t[21];
    case 9:
      for (uint32_t s : {19u, 20u, 21u, 16u, 17u}) TRY(s);
      return t[18];
    case 11:
      for (uint32_t s : {20u, 21u, 17u}) TRY(s);
      return t[18];
    case 14:
      TRY(21);
      return t[18];
    default:
      return nullptr;
  }
#undef TRY
}

const NiPixelFormat* NiDX9TextureData::FindClosestPixelFormat(const NiPixelFormat& source,
                                                              const NiTexture::FormatPrefs& prefs,
                                                              FormatTable t) {
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  // Without a converter no slot fits, so the search returns null even for a source that matches an
  // entry exactly.
  auto fits = [&](uint32_t s) {
    return t[s] && converter && converter->CanConvertPixelData(source, *t[s]);
  };
#define TRY(s) \
  if (fits(s)) return t[s]
  // Used as they come, without the folding ChooseTextureFormat does: layout 6 simply takes the
  // branches for layouts other than 1.
  const uint32_t layout = prefs.m_ePixelLayout;
  const uint32_t alpha = prefs.m_eAlphaFmt;
  if (source.GetTiling() != NiPixelFormat::TILE_NONE || !(source.GetFlags() & 1)) return nullptr;
  const uint32_t code = source.GetFormat();
  if (layout == 4) {
    if (code == NiPixelFormat::FORMAT_BUMPLUMA || code == NiPixelFormat::FORMAT_RGBA) {
      for (uint32_t s : {13u, 12u, 11u}) TRY(s);
    } else {
      for (uint32_t s : {11u, 13u, 12u}) TRY(s);
    }
    return nullptr;
  }
  if (code > 14) return nullptr;
  switch (code) {
    case 0:
    case 2:
      if (layout == 3)
        for (uint32_t s : {8u, 9u, 10u}) TRY(s);
      if (layout == 1) {
        for (uint32_t s : {1u, 0u, 2u, 5u}) TRY(s);
      } else {
        for (uint32_t s : {2u, 5u, 1u, 0u}) TRY(s);
      }
      TRY(3);
      TRY(4);
      return nullptr;
    case 4:
    case 5:
    case 6:
      // Codes 4, 5 and 6 map to slots 8, 9 and 10, so code 5 asks for slot 9 first. If that does
      // not fit, the search goes on with the general order below.
      if (layout != 1 && layout != 2) TRY(8 + (code - 4));
      break;
    case 7:
    case 10:
      return nullptr;
    case 8:
      for (uint32_t s : {11u, 13u, 12u}) TRY(s);
      return nullptr;
    case 9:
      for (uint32_t s : {12u, 13u, 11u}) TRY(s);
      return nullptr;
    case 11:
      if (alpha == 2) {
        TRY(15);
      } else {
        TRY(14);
      }
      break;
    default:
      break;
  }
  // Floating-point sources keep their channel width where they can.
  const NiPixelFormat::Channel& first = source.GetChannel(0);
  if (first.representation == NiPixelFormat::REP_HALF ||
      first.representation == NiPixelFormat::REP_FLOAT) {
    const uint32_t channels = source.GetNumComponents();
    // A slot with too few channels is skipped. A 16-bit source with two channels tries 17, 20, 18,
    // 21; a 32-bit one with a single channel tries 19, 20, 21 and then the narrower 16, 17, 18.
    if (first.bits == 16) {
      if (channels < 2) {
        TRY(16);
        TRY(19);
      }
      if (channels < 3) {
        TRY(17);
        TRY(20);
      }
      TRY(18);
      TRY(21);
    } else if (first.bits == 32) {
      if (channels < 2) TRY(19);
      if (channels < 3) TRY(20);
      TRY(21);
      if (channels < 2) TRY(16);
      if (channels < 3) TRY(17);
      TRY(18);
    }
  }
  // Reached when the source's own code gave no match. Layout 3 that fails here still continues
  // with slot 5 and the rest below.
  if (layout == 3) {
    if (alpha == 1) {
      for (uint32_t s : {8u, 9u, 10u}) TRY(s);
    } else {
      for (uint32_t s : {9u, 10u, 8u}) TRY(s);
    }
  }
  if (layout != 1) {
    TRY(5);
    if (alpha == 1) {
      TRY(3);
      TRY(4);
    } else {
      TRY(4);
      TRY(3);
    }
  } else if (alpha == 1) {
    for (uint32_t s : {3u, 4u, 5u}) TRY(s);
  } else {
    for (uint32_t s : {4u, 5u, 3u}) TRY(s);
  }
  return nullptr;
#undef TRY
}

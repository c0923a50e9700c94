/*
 * Loads, holds, compares and saves texture pixels stored in a renderer's own layout. Pixels and
 * level tables share one heap block that AllocateData lays out and FreeData releases, so the table
 * pointers live and die with the pixel pointer. Loading reads the header into local tables, checks
 * it, and only then allocates and fills the block. The palette is a link: its ID is read during
 * the load and turned into an object in the later link pass. Saving writes the fields in the order
 * the loader reads them.
 */
#include "engine/core/ni_persistent_src_texture_renderer_data.h"

#include <cstring>

#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiPersistentSrcTextureRendererData, NiObject);

// While this is false the loader makes no second copy and SaveToStream writes the main pixels.
bool NiPersistentSrcTextureRendererData::ms_bKeepPlatformCopy = false;

namespace {
constexpr const char* kStreamName = "NiPersistentSrcTextureRendererData";
// Files before this one store the face size once.
constexpr uint32_t kSecondSizeWordFirst = NiStream::GetVersion(20, 2, 0, 6);
}  // namespace

NiPersistentSrcTextureRendererData::~NiPersistentSrcTextureRendererData() {
  // FreeData is virtual, but a call from a destructor runs this class's version, so a derived
  // class must release its own storage in its own destructor.
  m_spPalette = nullptr;
  FreeData();
  NiMemFree(m_pucPlatformCopy);
}

void NiPersistentSrcTextureRendererData::RegisterLoader() {
  // The name is cleared first so that this create function replaces whatever is registered for it.
  NiStream::UnregisterLoader(kStreamName);
  NiStream::RegisterLoader(kStreamName, &CreateObject);
}

// The loader stores the platform word unchecked, so numbers outside the enum do reach the default
// case.
const char* NiPersistentSrcTextureRendererData::PlatformName(uint32_t platform) {
  switch (platform) {
    case NI_ANY:
      return "NI_ANY - Generic (default)";
    case NI_XENON:
      return "NI_XENON";
    case NI_PS3:
      return "NI_PS3";
    case NI_DX9:
      return "NI_DX9";
    default:
      return "UNKNOWN!";
  }
}

// Sizes are computed in 64 bits so that the limit check sees the true total. Rounding the face
// size keeps the 32-bit tables aligned behind the pixels: 6 faces of 10 bytes reserve 6 x 12 = 72
// bytes, and 3 levels add 4 x (3 x 3 + 1) = 40, making 112. Faces themselves still start at
// multiples of 10. The old block is gone even when this returns false.
bool NiPersistentSrcTextureRendererData::AllocateData(uint32_t levels, uint32_t faces,
                                                      uint32_t faceSize) {
  FreeData();
  const uint64_t pixels = uint64_t(faces) * ((uint64_t(faceSize) + 3) & ~uint64_t(3));
  const uint64_t bytes = pixels + 4 * (3 * uint64_t(levels) + 1);
  if (bytes > 0xFFFFFFF0u) return false;
  m_pucPixels = static_cast<uint8_t*>(NiMemAlloc(size_t(bytes)));
  if (!m_pucPixels) return false;
  std::memset(m_pucPixels, 0, size_t(bytes));
  auto* tables = reinterpret_cast<uint32_t*>(m_pucPixels + pixels);
  m_puiWidth = tables;
  m_puiHeight = tables + levels;
  m_puiOffsetInBytes = tables + 2 * size_t(levels);
  m_uiMipmapLevels = levels;
  m_uiFaces = faces;
  m_uiFaceSize = faceSize;
  m_uiSecondSize = faceSize;
  return true;
}

// The three tables point into the pixel block, so they are cleared with it and not freed. Zero
// levels makes GetWidth and GetHeight return 0 before touching a table.
void NiPersistentSrcTextureRendererData::FreeData() {
  NiMemFree(m_pucPixels);
  m_pucPixels = nullptr;
  m_puiWidth = m_puiHeight = m_puiOffsetInBytes = nullptr;
  m_uiMipmapLevels = 0;
}

// Call AllocateData first: levels beyond its count are ignored. The extra last offset is set to
// the face size here, because AllocateData leaves it zero.
void NiPersistentSrcTextureRendererData::SetLevel(uint32_t level, uint32_t width, uint32_t height,
                                                  uint32_t offset) {
  if (level >= m_uiMipmapLevels) return;
  m_puiWidth[level] = width;
  m_puiHeight[level] = height;
  m_puiOffsetInBytes[level] = offset;
  m_puiOffsetInBytes[m_uiMipmapLevels] = m_uiFaceSize;
}

void NiPersistentSrcTextureRendererData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_kPixelFormat.LoadBinary(stream);
  stream.ReadLinkID();
  uint32_t levels = 0, stride = 0;
  stream.LoadValue(levels);
  stream.LoadValue(stride);
  // The count itself is refused, not just larger ones, because the offsets need one entry more
  // than the levels: 15 levels fill offsets 0 to 15.
  if (levels >= kMaxLevelTable) {
    plat::Log("scene files: persistent texture data of %u levels; at most %u load", levels,
              kMaxLevelTable - 1);
    stream.MarkCorrupt("persistent texture data has more levels than its tables hold");
    return;
  }
  uint32_t widths[kMaxLevelTable] = {}, heights[kMaxLevelTable] = {}, offsets[kMaxLevelTable] = {};
  for (uint32_t l = 0; l < levels; ++l) {
    stream.LoadValue(widths[l]);
    stream.LoadValue(heights[l]);
    stream.LoadValue(offsets[l]);
  }
  uint32_t faceSize = 0, secondSize = 0, faces = 0, platform = 0;
  stream.LoadValue(faceSize);
  // The face size closes the offset table, so the check below also compares the last level's start
  // with the end of the face.
  offsets[levels] = faceSize;
  secondSize = faceSize;
  if (stream.GetFileVersion() >= kSecondSizeWordFirst) stream.LoadValue(secondSize);
  stream.LoadValue(faces);
  stream.LoadValue(platform);
  // A level that starts past the face would send readers of it beyond the
  // pixels.
  for (uint32_t l = 0; l < levels; ++l)
    if (offsets[l] > offsets[l + 1]) {
      stream.MarkCorrupt("persistent texture levels run past their face");
      return;
    }
  // Two 32-bit factors cannot overflow a 64-bit product, so the limit is tested before the total
  // is narrowed for CheckCount.
  const uint64_t total = uint64_t(faceSize) * faces;
  if (total > 0xFFFFFFF0u || !stream.CheckCount(uint32_t(total), 1)) {
    stream.MarkCorrupt("persistent texture data larger than the file");
    return;
  }
  if (!AllocateData(levels, faces, faceSize)) {
    stream.MarkCorrupt("persistent texture data without memory");
    return;
  }
  std::memcpy(m_puiWidth, widths, 4 * size_t(levels));
  std::memcpy(m_puiHeight, heights, 4 * size_t(levels));
  std::memcpy(m_puiOffsetInBytes, offsets, 4 * (size_t(levels) + 1));
  m_uiPixelStride = stride;
  // Set after AllocateData, which resets the second size to the face size.
  m_uiSecondSize = secondSize;
  m_eTargetPlatform = platform;
  stream.LoadValues(m_pucPixels, uint32_t(total));
  if (ms_bKeepPlatformCopy && total) {
    m_pucPlatformCopy = static_cast<uint8_t*>(NiMemAlloc(size_t(total)));
    if (m_pucPlatformCopy) std::memcpy(m_pucPlatformCopy, m_pucPixels, size_t(total));
    m_uiPlatformFaceSize = faceSize;
    m_uiPlatformSecondSize = secondSize;
  }
}

void NiPersistentSrcTextureRendererData::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  NiObject* linked = stream.GetObjectFromLinkID();
  // An object of another class casts to null and is logged; a link to nothing gives null silently.
  m_spPalette = NiDynamicCast<NiPalette>(linked);
  if (linked && !m_spPalette)
    plat::Log("scene files: persistent texture data links a %s as its palette; none kept",
              linked->GetClassRecord()->GetName());
}

bool NiPersistentSrcTextureRendererData::RegisterForSave(NiStream& stream) {
  // When the base class declines, the palette is not registered through this object either.
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_spPalette) m_spPalette->RegisterForSave(stream);
  return true;
}

void NiPersistentSrcTextureRendererData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  m_kPixelFormat.SaveBinary(stream);
  stream.SaveLinkID(m_spPalette);
  stream.SaveValue(m_uiMipmapLevels);
  stream.SaveValue(m_uiPixelStride);
  for (uint32_t l = 0; l < m_uiMipmapLevels; ++l) {
    stream.SaveValue(m_puiWidth[l]);
    stream.SaveValue(m_puiHeight[l]);
    stream.SaveValue(m_puiOffsetInBytes[l]);
  }
  // The size words and the pixel bytes must come from the same source, so one flag picks them all.
  // A missing copy or a zero size falls back to the main pixels.
  const bool copy =
      ms_bKeepPlatformCopy && m_pucPlatformCopy && m_uiPlatformFaceSize && m_uiPlatformSecondSize;
  const uint32_t faceSize = copy ? m_uiPlatformFaceSize : m_uiFaceSize;
  stream.SaveValue(faceSize);
  stream.SaveValue(copy ? m_uiPlatformSecondSize : m_uiSecondSize);
  stream.SaveValue(m_uiFaces);
  stream.SaveValue(m_eTargetPlatform);
  stream.SaveValues(copy ? m_pucPlatformCopy : m_pucPixels, faceSize * m_uiFaces);
}

bool NiPersistentSrcTextureRendererData::IsEqualTo(const NiObject* other) const {
  // The class test must pass before the static_cast below.
  if (!other || !other->IsKindOf(&ms_RTTI) || !NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiPersistentSrcTextureRendererData*>(other);
  if (m_kPixelFormat.Differs(o->m_kPixelFormat)) return false;
  if (m_spPalette && !m_spPalette->IsEqualTo(o->m_spPalette)) return false;
  // Equal level counts are settled before the loop, which indexes both objects' tables with this
  // object's count.
  if (m_uiMipmapLevels != o->m_uiMipmapLevels || m_uiPixelStride != o->m_uiPixelStride)
    return false;
  for (uint32_t l = 0; l < m_uiMipmapLevels; ++l)
    if (m_puiWidth[l] != o->m_puiWidth[l] || m_puiHeight[l] != o->m_puiHeight[l] ||
        m_puiOffsetInBytes[l] != o->m_puiOffsetInBytes[l])
      return false;
  if (m_uiFaceSize != o->m_uiFaceSize || m_uiSecondSize != o->m_uiSecondSize ||
      m_uiFaces != o->m_uiFaces || m_eTargetPlatform != o->m_eTargetPlatform)
    return false;
  // Every face is compared, not the first alone.
  const size_t bytes = size_t(m_uiFaceSize) * m_uiFaces;
  // With zero bytes the pixel pointers do not matter; otherwise both must exist before memcmp
  // reads them.
  return !bytes ||
         (m_pucPixels && o->m_pucPixels && std::memcmp(m_pucPixels, o->m_pucPixels, bytes) == 0);
}

void NiPersistentSrcTextureRendererData::AddDescriptionStrings(
    NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPersistentSrcTextureRendererData"));
  strings->Add(NiMakeViewerUInt("Width", GetWidth(0)));
  strings->Add(NiMakeViewerUInt("Height", GetHeight(0)));
  strings->Add(NiMakeViewerUInt("MipmapLevels", m_uiMipmapLevels));
  strings->Add(NiMakeViewerUInt("Faces", m_uiFaces));
  // The product fits 32 bits because AllocateData refuses blocks over its limit.
  strings->Add(NiMakeViewerUInt("TotalSizeInBytes", m_uiFaceSize * m_uiFaces));
  strings->Add(NiMakeViewerUInt("FaceSizeInBytes", m_uiFaceSize));
  strings->Add(NiMakeViewerText("TargetPlatform", PlatformName(m_eTargetPlatform)));
}

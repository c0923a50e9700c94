/*
 * Owns an image as one memory block: the pixels of its faces, followed by tables of level widths,
 * heights and offsets. The sizing constructor, the copy constructor and the stream loader all
 * build it through AllocateData and then fill in the tables. Offsets are relative to a face and
 * have one entry more than the levels, the last being the face size. A failed allocation leaves an
 * image with no levels or faces, for which GetPixels returns null. The palette is separate and is
 * linked after loading.
 */
#include "engine/core/ni_pixel_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiPixelData, NiObject);

namespace {
// Compressed formats store 4 x 4 blocks, so sides round up to whole blocks: a 5 x 5 DXT1 level
// takes 2 x 2 x 8 = 32 bytes, and a 1 x 1 DXT5 level still takes 16.
uint64_t LevelSize(const NiPixelFormat& format, uint32_t w, uint32_t h) {
  switch (format.GetFormat()) {
    case NiPixelFormat::FORMAT_DXT1:
      return uint64_t((h + 3) / 4) * ((w + 3) / 4) * 8;
    case NiPixelFormat::FORMAT_DXT3:
    case NiPixelFormat::FORMAT_DXT5:
      return uint64_t((h + 3) / 4) * ((w + 3) / 4) * 16;
    default:
      break;
  }
  if (format.GetBitsPerPixel() < 8) return uint64_t(w) * h / 2;
  return uint64_t(format.GetBitsPerPixel() / 8) * w * h;
}

// Block-compressed data has no bytes per single pixel, so its stride is 0. The loader holds files
// to the same rule.
uint32_t PixelStride(const NiPixelFormat& format) {
  return format.IsBlockCompressed() ? 0 : format.GetBitsPerPixel() / 8u;
}
}  // namespace

NiPixelData::NiPixelData() = default;

NiObject* NiPixelData::CreateObject() { return new NiPixelData; }

// Counts halvings of the longer side down to 1: 256 x 64 gives 9 levels, 5 x 3 gives 3 (5, 2, 1).
// An empty image has none.
uint32_t NiPixelData::ComputeMipmapLevels(uint32_t width, uint32_t height) {
  if (!width || !height) return 0;
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

NiPixelData::NiPixelData(uint32_t width, uint32_t height, const NiPixelFormat& format,
                         uint32_t mipmapLevels, uint32_t faces)
    : m_kPixelFormat(format), m_uiPixelStride(PixelStride(format)) {
  // Zero levels asks for the full chain.
  if (!mipmapLevels) mipmapLevels = ComputeMipmapLevels(width, height);
  // Offsets start at 0 and gain the running total after each level. A 4 x 4 image of 4-byte pixels
  // with 3 levels adds 64, 16 and 4 bytes, giving 0, 64, 80, 84.
  std::vector<uint32_t> widths, heights, offsets{0};
  uint64_t total = 0;
  uint32_t w = width, h = height;
  for (uint32_t l = 0; l < mipmapLevels; ++l) {
    widths.push_back(w);
    heights.push_back(h);
    total += LevelSize(format, w, h);
    offsets.push_back(uint32_t(total));
    // A side stops at 1 while the other goes on shrinking, so 4 x 1 is followed by 2 x 1.
    w = std::max(w >> 1, 1u);
    h = std::max(h >> 1, 1u);
  }
  if (total * faces > 0xFFFFFFF0u) {
    plat::Log("pixel data: a %ux%u image of %u faces is too large; the image is empty", width,
              height, faces);
    return;
  }
  if (!AllocateData(mipmapLevels, faces, uint32_t(total))) return;
  std::copy(widths.begin(), widths.end(), m_puiWidth);
  std::copy(heights.begin(), heights.end(), m_puiHeight);
  std::copy(offsets.begin(), offsets.end(), m_puiOffsetInBytes);
}

// A deep copy: the palette is duplicated too, so changing one image's palette leaves the other's
// alone. The base is built afresh rather than copied. If memory runs out the copy has its format
// and palette but no pixels.
NiPixelData::NiPixelData(const NiPixelData& other)
    : NiObject(), m_kPixelFormat(other.m_kPixelFormat), m_uiPixelStride(other.m_uiPixelStride) {
  if (other.m_spPalette) {
    m_spPalette = new NiPalette(*other.m_spPalette);
  }
  if (!other.m_uiMipmapLevels && !other.m_uiFaces) return;
  if (!AllocateData(other.m_uiMipmapLevels, other.m_uiFaces, other.GetFaceSizeInBytes())) return;
  std::copy_n(other.m_puiWidth, m_uiMipmapLevels, m_puiWidth);
  std::copy_n(other.m_puiHeight, m_uiMipmapLevels, m_puiHeight);
  if (other.m_puiOffsetInBytes)
    std::copy_n(other.m_puiOffsetInBytes, m_uiMipmapLevels + 1, m_puiOffsetInBytes);
  if (GetTotalSizeInBytes()) std::memcpy(m_pucPixels, other.m_pucPixels, GetTotalSizeInBytes());
}

NiPixelData::~NiPixelData() { FreeData(); }

// One free releases the tables as well, since they point into the pixel block. The zeroed counts
// make GetPixels return null afterwards.
void NiPixelData::FreeData() {
  NiMemFree(m_pucPixels);
  m_pucPixels = nullptr;
  m_puiWidth = m_puiHeight = m_puiOffsetInBytes = nullptr;
  m_uiMipmapLevels = 0;
  m_uiFaces = 0;
  m_uiAllocated = 0;
}

bool NiPixelData::AllocateData(uint32_t levels, uint32_t faces, uint32_t faceSize) {
  FreeData();
  // Face i starts at i x faceSize; the rounding only enlarges the block.
  const uint64_t buffer = ((uint64_t(faceSize) + 3) & ~uint64_t(3)) * faces;
  const uint64_t bytes = buffer + (uint64_t(levels) * 3 + 1) * sizeof(uint32_t);
  if (bytes > 0xFFFFFFF0u) return false;
  auto* block = static_cast<uint8_t*>(NiMemAlloc(size_t(bytes)));
  if (!block) {
    plat::Log("pixel data: no memory for %llu bytes; the image is empty",
              static_cast<unsigned long long>(bytes));
    return false;
  }
  std::memset(block, 0, size_t(bytes));
  m_pucPixels = block;
  m_puiWidth = reinterpret_cast<uint32_t*>(block + buffer);
  m_puiHeight = m_puiWidth + levels;
  m_puiOffsetInBytes = m_puiHeight + levels;
  // Sets the closing offset at once; the other table entries are still zero and are for the caller
  // to fill.
  m_puiOffsetInBytes[levels] = faceSize;
  m_uiMipmapLevels = levels;
  m_uiFaces = faces;
  m_uiAllocated = uint32_t(bytes);
  return true;
}

uint8_t* NiPixelData::GetPixels(uint32_t level, uint32_t face) {
  if (level >= m_uiMipmapLevels || face >= m_uiFaces) return nullptr;
  // With offsets 0, 64, 80, 84, level 1 of face 2 starts at 2 x 84 + 64 = 232.
  return m_pucPixels + size_t(face) * GetFaceSizeInBytes() + m_puiOffsetInBytes[level];
}

const uint8_t* NiPixelData::GetPixels(uint32_t level, uint32_t face) const {
  // The cast only shares the lookup; the other overload changes nothing in the object.
  return const_cast<NiPixelData*>(this)->GetPixels(level, face);
}

// Reverses the bytes of each component, or of the whole word for 16-bit pixels, whose channels
// share bytes. Other formats need equal channels of 16, 32 or 64 bits, so 8-bit channels are
// refused. A refusal comes before any byte moves.
bool NiPixelData::SwapByteOrder() {
  uint32_t componentBits = 0;
  if (m_kPixelFormat.GetBitsPerPixel() == 16) {
    componentBits = 16;
  } else {
    for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i) {
      const NiPixelFormat::Channel& c = m_kPixelFormat.GetChannel(i);
      if (c.component == NiPixelFormat::COMP_EMPTY) continue;
      if (componentBits && c.bits != componentBits) return false;
      componentBits = c.bits;
    }
    if (componentBits != 16 && componentBits != 32 && componentBits != 64) return false;
  }
  const uint32_t bytes = componentBits / 8;
  for (uint32_t f = 0; f < m_uiFaces; ++f)
    for (uint32_t l = 0; l < m_uiMipmapLevels; ++l) {
      uint8_t* p = GetPixels(l, f);
      const uint32_t count = GetSizeInBytes(l) * 8 / componentBits;
      for (uint32_t i = 0; i < count; ++i, p += bytes) std::reverse(p, p + bytes);
    }
  // The flag flips after the data, so format and pixels agree again and a second call restores
  // both.
  m_kPixelFormat.SetLittleEndian(!m_kPixelFormat.GetLittleEndian());
  return true;
}

void NiPixelData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_kPixelFormat.LoadBinary(stream);
  stream.ReadLinkID();
  uint32_t levels = 0;
  stream.LoadValue(levels);
  stream.LoadValue(m_uiPixelStride);
  // A level takes 12 bytes in the file, three 32-bit words. The count is checked before it sizes
  // the vectors.
  if (!stream.CheckCount(levels, 12)) return;
  std::vector<uint32_t> widths(levels), heights(levels), offsets(levels + 1);
  for (uint32_t l = 0; l < levels; ++l) {
    stream.LoadValue(widths[l]);
    stream.LoadValue(heights[l]);
    stream.LoadValue(offsets[l]);
  }
  // The face size in the file serves as the closing offset.
  stream.LoadValue(offsets[levels]);
  uint32_t faces = 1;
  // Older files have no face count and load as one face.
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 3, 0, 6)) stream.LoadValue(faces);
  // Level sizes with no face to hold them leave every pixel pointer null.
  if (!faces && offsets[levels]) {
    stream.MarkCorrupt("pixel data with level sizes but no faces");
    return;
  }
  // This check must precede the size check below, whose unsigned subtraction would wrap to a huge
  // value if an offset ran backwards.
  for (uint32_t l = 0; l < levels; ++l)
    if (offsets[l] > offsets[l + 1]) {
      stream.MarkCorrupt("pixel data level offsets run backwards");
      return;
    }
  // Readers of the pixels step by the stride and a level's width and height:
  // both must stay inside the level's bytes.
  if (levels && m_uiPixelStride != PixelStride(m_kPixelFormat)) {
    stream.MarkCorrupt("pixel data stride differs from its format's");
    return;
  }
  for (uint32_t l = 0; l < levels; ++l)
    if (offsets[l + 1] - offsets[l] < LevelSize(m_kPixelFormat, widths[l], heights[l])) {
      stream.MarkCorrupt("pixel data level smaller than its width and height");
      return;
    }
  // Multiplied in 64 bits, so that a large face count cannot wrap to a small total and pass.
  const uint64_t total = uint64_t(offsets[levels]) * faces;
  if (total > 0xFFFFFFF0u || !stream.CheckCount(uint32_t(total), 1)) {
    stream.MarkCorrupt("pixel data larger than the file");
    return;
  }
  if (!AllocateData(levels, faces, offsets[levels])) {
    stream.MarkCorrupt("pixel data without memory");
    return;
  }
  std::copy(widths.begin(), widths.end(), m_puiWidth);
  std::copy(heights.begin(), heights.end(), m_puiHeight);
  std::copy(offsets.begin(), offsets.end(), m_puiOffsetInBytes);
  stream.LoadValues(m_pucPixels, uint32_t(total));
}

void NiPixelData::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  NiObject* linked = stream.GetObjectFromLinkID();
  // An object that is not a palette casts to null; the image then loads without one.
  m_spPalette = NiDynamicCast<NiPalette>(linked);
  if (linked && !m_spPalette)
    plat::Log("pixel data: a palette link to a %s is dropped", linked->GetClassRecord()->GetName());
}

bool NiPixelData::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  // The palette is registered along with the image because SaveToStream writes only a link to it.
  if (m_spPalette) m_spPalette->RegisterForSave(stream);
  return true;
}

void NiPixelData::SaveToStream(NiStream& stream) {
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
  // Written where the loader expects the closing offset, after the last level's three words.
  stream.SaveValue(GetFaceSizeInBytes());
  stream.SaveValue(m_uiFaces);
  stream.SaveValues(m_pucPixels, GetTotalSizeInBytes());
}

bool NiPixelData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiPixelData*>(other);
  if (m_kPixelFormat.Differs(o->m_kPixelFormat)) return false;
  // One palette present and the other absent is a difference, settled here so that the next line
  // compares two real palettes.
  if (bool(m_spPalette) != bool(o->m_spPalette)) return false;
  if (m_spPalette && !m_spPalette->IsEqualTo(o->m_spPalette)) return false;
  // Matching counts and sizes come first: they make it valid to walk both sets of tables together
  // and to compare the same number of pixel bytes.
  if (m_uiMipmapLevels != o->m_uiMipmapLevels || m_uiPixelStride != o->m_uiPixelStride ||
      m_uiFaces != o->m_uiFaces || GetFaceSizeInBytes() != o->GetFaceSizeInBytes())
    return false;
  for (uint32_t l = 0; l < m_uiMipmapLevels; ++l)
    if (m_puiWidth[l] != o->m_puiWidth[l] || m_puiHeight[l] != o->m_puiHeight[l] ||
        m_puiOffsetInBytes[l] != o->m_puiOffsetInBytes[l])
      return false;
  const uint32_t total = GetTotalSizeInBytes();
  // Images without pixel bytes are equal at this point, and memcmp is skipped because their
  // pointers may be null.
  return !total || std::memcmp(m_pucPixels, o->m_pucPixels, total) == 0;
}

void NiPixelData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPixelData"));
  // Only the top level's size is listed; the smaller levels show up just in the level count.
  strings->Add(NiMakeViewerUInt("Width", GetWidth(0)));
  strings->Add(NiMakeViewerUInt("Height", GetHeight(0)));
  strings->Add(NiMakeViewerUInt("m_uiMipmapLevels", m_uiMipmapLevels));
  strings->Add(NiMakeViewerUInt("m_uiFaces", m_uiFaces));
  strings->Add(NiMakeViewerUInt("TotalSizeInBytes", GetTotalSizeInBytes()));
  strings->Add(NiMakeViewerUInt("FaceSizeInBytes", GetFaceSizeInBytes()));
}

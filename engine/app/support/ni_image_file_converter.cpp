/*
 * Turns image files and raw pixel data into the pixel format a texture needs. Reading picks
 * readers by the name's extension from an owned list and tries the next match when one cannot
 * parse the file. ConvertPixelData is the main pipeline: it swaps byte order, expands
 * block-compressed data, builds mipmaps and derives bump maps as needed, then hands the result to
 * ConvertPixelDataFormat, which asks ChooseRoutine for one routine and runs it over faces and
 * levels. CanConvertPixelData answers from the two formats alone, before any data is touched. The
 * FindClosest methods map preferences to a format, and ConvertToClosestFormat joins that choice to
 * the routine table. The read counters are shared state behind a mutex.
 */
#include "engine/app/support/ni_image_file_converter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/app/support/ni_bmp_image_reader.h"
#include "engine/app/support/ni_channel_descriptor.h"
#include "engine/app/support/ni_dds_image_reader.h"
#include "engine/app/support/ni_pixel_conversion.h"
#include "engine/app/support/ni_sgi_image_reader.h"
#include "engine/app/support/ni_tga_image_reader.h"
#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"

namespace {

using PF = NiPixelFormat;
using PC = NiPixelConversion;

// Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, while 12 & 11 is 8. Zero
// is refused first, since 0 would pass the bit test.
bool IsPowerOfTwo(uint32_t n) { return n && (n & (n - 1)) == 0; }

bool IsPal4(const PF& f) { return PF::Equals(f, NiImageReader::PAL4); }
bool IsPala4(const PF& f) { return PF::Equals(f, NiImageReader::PALA4); }
bool IsPal8(const PF& f) { return PF::Equals(f, PF::PAL8); }
bool IsPala8(const PF& f) { return PF::Equals(f, PF::PALA8); }
bool IsRgbFamily(const PF& f) {
  return f.GetFormat() == PF::FORMAT_RGB || f.GetFormat() == PF::FORMAT_RGBA;
}
bool IsBumpKind(const PF& f) {
  return f.GetFormat() == PF::FORMAT_BUMP || f.GetFormat() == PF::FORMAT_BUMPLUMA;
}
bool Is16To32(const PF& f) {
  const uint32_t bits = f.GetBitsPerPixel();
  return bits == 16 || bits == 24 || bits == 32;
}
// BGRA32, ARGB32 or RGBA32.
bool IsFourBytes(const PF& f) {
  return PF::Equals(f, PF::BGRA32) || PF::Equals(f, PF::ARGB32) || PF::Equals(f, PF::RGBA32);
}
// The one pair the 16 to 16 routine serves, either way round.
bool AreMirrored5551(const PF& a, const PF& b) {
  return (PF::Equals(a, PF::RGBA16) && PF::Equals(b, PF::BGRA16)) ||
         (PF::Equals(a, PF::BGRA16) && PF::Equals(b, PF::RGBA16));
}
// A 24-bit layout the routines can write: green in the middle byte, red in
// the first or the last.
bool Is24BitWritable(const PF& f) {
  const uint32_t red = f.GetChannelMask(PF::COMP_RED);
  return f.GetChannelMask(PF::COMP_GREEN) == 0xFF00u && (red == 0xFFu || red == 0xFF0000u);
}
// The flag is flipped on a copy, so the caller's format stays as it was; everything else Equals
// compares must already match.
bool EqualApartFromByteOrder(const PF& a, const PF& b) {
  PF flipped = a;
  flipped.SetLittleEndian(!a.GetLittleEndian());
  return PF::Equals(flipped, b);
}
// Block-compressed formats count as having alpha whichever kind they are, so a DXT1 source is
// treated as one with alpha when a target format is chosen from the source.
bool HasAlpha(const PF& f) {
  return f.GetFormat() == PF::FORMAT_PALALPHA || f.IsBlockCompressed() ||
         f.FindChannel(PF::COMP_ALPHA) > 0;
}

// What ConvertPixelDataFormat does for a pair besides a routine.
enum class Special { kNone, kAddAlpha, kDropAlpha };

// With both defaults kept, the pair cannot be converted. A special leaves the routine null, so the
// caller has to test special before it tests routine.
struct Choice {
  PC::Routine routine = nullptr;
  Special special = Special::kNone;
};

// The routine for a source and destination, the table's rows in order.
Choice ChooseRoutine(const PF& s, const PF& t) {
  const bool rgb = IsRgbFamily(t);
  const uint32_t bits = t.GetBitsPerPixel();
  // Picks by the destination's depth. A destination outside the RGB family, or a null entry, gives
  // an empty Choice, and the rows below are then tried in turn.
  auto by = [&](PC::Routine r16, PC::Routine r24, PC::Routine r32) {
    Choice c;
    if (rgb) c.routine = bits == 16 ? r16 : bits == 24 ? r24 : bits == 32 ? r32 : nullptr;
    return c;
  };
  Choice none;
  // Two 4-bit palette layouts hold the same indices, so between them no routine is needed, just a
  // changed palette. The null first entry means that 4-bit palettes have no 16-bit output.
  if (IsPal4(s)) {
    if (IsPala4(t)) return Choice{nullptr, Special::kAddAlpha};
    if (Choice c = by(nullptr, PC::FromPal4To24, PC::FromPal4To32Opaque); c.routine) return c;
  }
  if (IsPala4(s)) {
    if (IsPal4(t)) return Choice{nullptr, Special::kDropAlpha};
    // The 24-bit output has no place for alpha, so it shares its routine with PAL4; the 32-bit
    // output needs one that keeps the entries' alpha.
    if (Choice c = by(nullptr, PC::FromPal4To24, PC::FromPal4To32Alpha); c.routine) return c;
  }
  if (IsPal8(s)) {
    if (IsPala8(t)) return Choice{nullptr, Special::kAddAlpha};
    if (Choice c = by(PC::FromPal8To16Opaque, PC::FromPal8To24, PC::FromPal8To32Opaque); c.routine)
      return c;
  }
  if (IsPala8(s)) {
    if (IsPal8(t)) return Choice{nullptr, Special::kDropAlpha};
    if (Choice c = by(PC::FromPal8To16Alpha, PC::FromPal8To24, PC::FromPal8To32Alpha); c.routine)
      return c;
  }
  // The rows below read source pixels as colours. Palette indices must not reach them.
  if (s.IsPalettized()) return none;
  if (PF::Equals(s, PF::RGB24))
    if (Choice c = by(PC::FromRGB24To16, PC::FromRGB24To24, PC::FromRGB24To32); c.routine) return c;
  // Placed ahead of the general RGB rows so that BGRA32 or ARGB32 to RGBA32 takes the direct 32 to
  // 32 routine and not From32ToRGBA32.
  if (IsFourBytes(s) && IsFourBytes(t)) return Choice{PC::From32To32};
  if (PF::Equals(s, PF::RGBA32))
    if (Choice c = by(PC::FromRGBA32To16, PC::FromRGBA32To24, PC::From32To32); c.routine) return c;
  // Bump data converts to bump data here. Colour to bump has no row, which is why ConvertPixelData
  // sends such sources through ConvertToBumpMap.
  if (IsBumpKind(t)) {
    if (PF::Equals(s, PF::BUMP16))
      return Choice{bits == 16 ? PC::FromBump16To16 : bits == 32 ? PC::FromBump16To32 : nullptr};
    if (PF::Equals(s, PF::BUMPLUMA32))
      return Choice{bits == 16   ? PC::FromBumpLuma32To16
                    : bits == 32 ? PC::FromBumpLuma32To32
                                 : nullptr};
  }
  if (AreMirrored5551(s, t)) return Choice{PC::From16To16};
  // Fallback for the remaining packed colour layouts: they can reach RGBA32 or RGB24 and nothing
  // else.
  if (IsRgbFamily(s)) {
    const uint32_t from = s.GetBitsPerPixel();
    // A zero alpha mask means the source has no alpha bits to read, so the Opaque variant is
    // chosen, as for a 5-6-5 layout.
    const bool alpha = s.GetChannelMask(PF::COMP_ALPHA) != 0;
    if (PF::Equals(t, PF::RGBA32)) {
      if (from == 16) return Choice{alpha ? PC::From16ToRGBA32 : PC::From16ToRGBA32Opaque};
      if (from == 24) return Choice{PC::From24ToRGBA32};
      if (from == 32) return Choice{alpha ? PC::From32ToRGBA32 : PC::From32ToRGBA32Opaque};
    }
    if (PF::Equals(t, PF::RGB24)) {
      if (from == 16) return Choice{PC::From16ToRGB24};
      if (from == 24) return Choice{PC::From24ToRGB24};
      if (from == 32) return Choice{PC::From32ToRGB24};
    }
  }
  return none;
}

// Copies raw bytes for levels first up to, but not including, last. The smaller of the two sizes
// is used so that neither buffer is overrun, and a level with no pixels or no bytes is skipped
// without an error.
void CopyLevels(NiPixelData& destination, const NiPixelData& source, uint32_t first,
                uint32_t last) {
  for (uint32_t face = 0; face < destination.GetNumFaces(); ++face)
    for (uint32_t l = first; l < last; ++l) {
      uint8_t* dst = destination.GetPixels(l, face);
      const uint8_t* src = source.GetPixels(l, face);
      const uint32_t bytes = std::min(destination.GetSizeInBytes(l), source.GetSizeInBytes(l));
      if (dst && src && bytes) std::memcpy(dst, src, bytes);
    }
}

// The destination takes the palette's entries, or a copy of it.
void CopyPalette(NiPixelData& destination, const NiPalette& palette) {
  // The source's palette object is not handed over: the alpha-adding step in
  // ConvertPixelDataFormat writes into the destination's palette afterwards, and a shared one
  // would change the source too.
  if (destination.GetPalette())
    destination.GetPalette()->Assign(palette);
  else
    destination.SetPalette(new NiPalette(palette));
}

// A 2 x 2 box (or, one pixel wide or high, a pair) a pixel, truncated; a
// last odd row or column of the level before is not used.
template <uint32_t C>
void BoxLevel(const uint8_t* prev, uint32_t pw, uint32_t ph, uint8_t* out, uint32_t w, uint32_t h) {
  // There is no neighbour left to average, so the pixel is carried over; the code below would read
  // past it.
  if (pw == 1 && ph == 1) {
    std::memcpy(out, prev, C);
    return;
  }
  if (pw == 1 || ph == 1) {
    // One pixel across or down: neighbours along the one line there is.
    const uint32_t n = std::max(w, h);
    // A single row and a single column are both contiguous in memory, so one index serves either.
    // Entries 2i and 2i+1 make entry i: 10 and 13 give 23 >> 1 = 11.
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < C; ++c)
        out[i * C + c] = uint8_t((prev[2 * i * C + c] + prev[(2 * i + 1) * C + c]) >> 1);
    return;
  }
  // Row y averages rows 2y and 2y+1 of the level before. The four bytes are summed as int, at most
  // 1020, so nothing overflows before the shift: 10, 11, 12 and 14 give 47 >> 2 = 11. From a 5 x 5
  // level, the 2 x 2 result uses rows and columns 0 to 3.
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* r0 = prev + size_t(2 * y) * pw * C;
    const uint8_t* r1 = r0 + size_t(pw) * C;
    uint8_t* o = out + size_t(y) * w * C;
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < C; ++c)
        o[x * C + c] = uint8_t((r0[2 * x * C + c] + r0[(2 * x + 1) * C + c] + r1[2 * x * C + c] +
                                r1[(2 * x + 1) * C + c]) >>
                               2);
  }
}

}  // namespace

// The order matters where two readers accept the same extension. AddReader is virtual, but during
// construction the call reaches this class's version, so an override in a subclass does not see
// these five readers.
NiImageFileConverter::NiImageFileConverter() {
  // Each goes to the head: the scene-file reader is asked first.
  AddReader(new NiBmpImageReader);
  AddReader(new NiDdsImageReader);
  AddReader(new NiSgiImageReader);
  AddReader(new NiTgaImageReader);
  AddReader(new NiNifImageReader);
}

// The list owns its readers. m_kUsedReaders holds plain copies of the same pointers and must not
// be deleted through.
NiImageFileConverter::~NiImageFileConverter() {
  while (!m_kReaders.empty()) {
    delete m_kReaders.front();
    m_kReaders.pop_front();
  }
}

// A null reader is ignored. The same reader must not be added twice, because the destructor
// deletes every entry of the list.
void NiImageFileConverter::AddReader(NiImageFileReader* reader) {
  if (reader) m_kReaders.push_front(reader);
}

namespace {
constexpr uint32_t kReadBufferSize = 32 * 1024;

// The extension of a standardized name, with its dot; false for a name too
// long for the engine's path buffer.
bool ExtensionOf(const char* path, char (&standard)[NI_MAX_PATH], char (&extension)[NI_MAX_PATH]) {
  // Using >= leaves room for the terminator: the longest name accepted has NI_MAX_PATH - 1
  // characters, so the copy below is not cut short.
  if (!path || std::strlen(path) >= NI_MAX_PATH) return false;
  std::snprintf(standard, sizeof(standard), "%s", path);
  NiPath::Standardize(standard);
  // The extension is taken from the standardized name, and callers open that same name, so the
  // reader choice and the opened file agree.
  NiFilename parts(standard);
  std::snprintf(extension, sizeof(extension), "%s", parts.GetExt());
  return true;
}
}  // namespace

// Does not look at the contents: a file with a known extension that opens passes even if its
// reader would later reject its header.
bool NiImageFileConverter::IsAnImageFile(const char* path) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return false;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    // The first matching reader settles the answer, since whether the file opens does not depend
    // on the reader.
    return file && file->IsGood();
  }
  return false;
}

// A reader that refuses the header does not end the search; the next one for the same extension is
// tried. The output arguments are to be used only when this returns true.
bool NiImageFileConverter::ReadImageFileInfo(const char* path, NiPixelFormat& format,
                                             bool& mipmapped, uint32_t& width, uint32_t& height,
                                             uint32_t& faces) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return false;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    // Opened again for each matching reader, so one that follows a failed attempt starts at the
    // beginning of the file and not where the last one stopped.
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    // Another reader would meet the same unopenable file, so the search stops here.
    if (!file || !file->IsGood()) return false;
    if (reader->ReadHeader(*file, width, height, format, mipmapped, faces)) return true;
  }
  return false;
}

// Searches as ReadImageFileInfo does, but reads the pixels and counts a success through NoteRead.
// The reuse data goes to each reader tried, so a reader that fails may be followed by another
// given the same object.
NiPixelDataPtr NiImageFileConverter::ReadImageFile(const char* path, NiPixelData* reuse) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return nullptr;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    if (!file || !file->IsGood()) return nullptr;
    if (NiPixelDataPtr pixels = reader->ReadFile(*file, reuse)) {
      NoteRead(reader);
      return pixels;
    }
  }
  return nullptr;
}

// Takes the lock because NoteRead may be updating the counters on another thread; the mutex is
// mutable so that a const method can hold it.
uint32_t NiImageFileConverter::GetFilesRead() const {
  std::lock_guard<std::mutex> hold(m_kCountLock);
  return m_uiFilesRead;
}

uint32_t NiImageFileConverter::GetReadersUsed() const {
  std::lock_guard<std::mutex> hold(m_kCountLock);
  return uint32_t(m_kUsedReaders.size());
}

// Counts a file on each call but lists a reader once: three files through one reader and one
// through another make 4 files read and 2 readers used. The lock covers these two counters and not
// the reader list.
void NiImageFileConverter::NoteRead(const NiImageFileReader* reader) {
  std::lock_guard<std::mutex> hold(m_kCountLock);
  ++m_uiFilesRead;
  if (std::find(m_kUsedReaders.begin(), m_kUsedReaders.end(), reader) == m_kUsedReaders.end())
    m_kUsedReaders.push_back(reader);
}

// Judges what the whole ConvertPixelData pipeline can do, not just the routine table, so it
// accepts pairs that need several steps, such as block-compressed to colour or RGB24 to bump. Keep
// its rules in step with ChooseRoutine when a row is added there.
bool NiImageFileConverter::CanConvertPixelData(const NiPixelFormat& source,
                                               const NiPixelFormat& destination) {
  if (PF::Equals(source, destination)) return true;
  // Identical formats have already returned true, so what is refused here is compressing, or
  // changing from one compressed kind to another.
  if (destination.IsBlockCompressed()) return false;
  // A change of byte order cannot be combined with a change of layout: the swap works only between
  // formats that are otherwise equal.
  if (source.GetLittleEndian() != destination.GetLittleEndian())
    return EqualApartFromByteOrder(source, destination);
  if (destination.GetBitsPerPixel() == 24 && !Is24BitWritable(destination)) return false;
  const uint32_t bits = destination.GetBitsPerPixel();
  const bool rgb = IsRgbFamily(destination);
  if (IsPal4(source) || IsPala4(source))
    return (rgb && (bits == 24 || bits == 32)) || IsPal4(destination) || IsPala4(destination);
  if (IsPal8(source) || IsPala8(source))
    return (rgb && Is16To32(destination)) || IsPal8(destination) || IsPala8(destination);
  // Block-compressed sources are answered like RGBA32 because ConvertPixelData expands them to it
  // before choosing a routine.
  if (PF::Equals(source, PF::RGB24) || PF::Equals(source, PF::RGBA32) || source.IsBlockCompressed())
    return (rgb || IsBumpKind(destination)) && Is16To32(destination);
  if (PF::Equals(source, PF::BUMP16) || PF::Equals(source, PF::BUMPLUMA32))
    return IsBumpKind(destination) && Is16To32(destination);
  // The destination must have one alpha bit on top (0x8000), green in the middle five (0x03E0),
  // and red and blue in the two outer fives in either order, which matches the pair in
  // AreMirrored5551.
  if (PF::Equals(source, PF::RGBA16) || PF::Equals(source, PF::BGRA16)) {
    const uint32_t red = destination.GetChannelMask(PF::COMP_RED);
    const uint32_t blue = destination.GetChannelMask(PF::COMP_BLUE);
    return bits == 16 && destination.GetChannelMask(PF::COMP_ALPHA) == 0x8000u &&
           destination.GetChannelMask(PF::COMP_GREEN) == 0x03E0u &&
           ((red == 0x001Fu && blue == 0x7C00u) || (red == 0x7C00u && blue == 0x001Fu));
  }
  if (IsFourBytes(destination)) return IsFourBytes(source);
  return false;
}

// The destination must already be allocated with the source's level 0 size and face count. Its
// pixels and palette are overwritten in place, and its format decides the conversion.
bool NiImageFileConverter::ConvertPixelDataFormat(NiPixelData& destination,
                                                  const NiPixelData& source, int32_t level) {
  if (destination.GetWidth(0) != source.GetWidth(0) ||
      destination.GetHeight(0) != source.GetHeight(0) ||
      destination.GetNumFaces() != source.GetNumFaces())
    return false;
  // Any negative level means all of the destination's levels, and the source must have at least
  // that many. A 4-level source fills a 1-level destination from its level 0; a 1-level source
  // cannot fill a 4-level destination.
  uint32_t first = 0, last = destination.GetNumMipmapLevels();
  if (level < 0) {
    if (source.GetNumMipmapLevels() < last) return false;
  } else {
    first = uint32_t(level);
    last = first + 1;
    if (first >= destination.GetNumMipmapLevels() || first >= source.GetNumMipmapLevels())
      return false;
  }
  const PF& to = destination.GetPixelFormat();
  const PF& from = source.GetPixelFormat();
  // Equal formats need no routine, and this copy is also how block-compressed data passes through
  // unchanged. A palette has to travel with its indices.
  if (PF::Equals(from, to)) {
    CopyLevels(destination, source, first, last);
    if (source.GetPalette()) CopyPalette(destination, *source.GetPalette());
    destination.MarkAsChanged();
    return true;
  }
  if (to.IsBlockCompressed()) return false;
  if (to.GetBitsPerPixel() == 24 && !Is24BitWritable(to)) return false;
  const Choice choice = ChooseRoutine(from, to);
  const NiPalette* palette = source.GetPalette();
  // Palette pixels are just indices; without the entries there is no colour to convert.
  if (from.IsPalettized() && !palette) return false;
  // Adding or dropping palette alpha leaves the indices as they are, so the pixels are copied raw
  // and the palette alone is rebuilt.
  if (choice.special != Special::kNone) {
    CopyLevels(destination, source, first, last);
    // The number of entries an index can address: 16 for 4 bits, 256 for 8.
    const uint32_t count = from.GetBitsPerPixel() == 4 ? 16 : 256;
    if (choice.special == Special::kAddAlpha) {
      // An opaque palette stays opaque with alpha: every entry's alpha 255.
      CopyPalette(destination, *palette);
      NiPalette* copy = destination.GetPalette();
      NiPalette::PaletteEntry* entries = copy->GetEntries();
      for (uint32_t i = 0; entries && i < copy->GetNumEntries(); ++i) entries[i].m_ucAlpha = 255;
      copy->MarkAsChanged();
    } else {
      // The new palette is given count entries, but the source's may hold fewer. With 200 entries
      // for 8-bit pixels, 200 are copied and the last 56 keep their default value, so nothing is
      // read past the source's palette.
      std::vector<NiPalette::PaletteEntry> entries(count);
      const uint32_t have = std::min(count, palette->GetNumEntries());
      if (palette->GetEntries()) std::copy_n(palette->GetEntries(), have, entries.begin());
      destination.SetPalette(new NiPalette(false, count, entries.data()));
    }
    destination.MarkAsChanged();
    return true;
  }
  if (!choice.routine) return false;
  const NiChannelDescriptor toDesc(to), fromDesc(from);
  for (uint32_t face = 0; face < destination.GetNumFaces(); ++face)
    for (uint32_t l = first; l < last; ++l) {
      uint8_t* dst = destination.GetPixels(l, face);
      const uint8_t* src = source.GetPixels(l, face);
      const uint32_t w = destination.GetWidth(l), h = destination.GetHeight(l);
      // The routine is told the destination's size but not the source's, so the source level is
      // measured here before it is read. A false from inside this loop can leave earlier levels
      // converted, with the destination not marked as changed.
      if (PC::SourceBytes(from.GetBitsPerPixel(), w, h) > source.GetSizeInBytes(l)) return false;
      // A null source is tolerated only for a level of zero bytes, which is then skipped.
      if (!dst || (!src && source.GetSizeInBytes(l))) return false;
      if (src)
        choice.routine(w, h, destination.GetSizeInBytes(l), dst, palette, toDesc, src, fromDesc);
    }
  destination.MarkAsChanged();
  return true;
}

bool NiImageFileConverter::CanMipmapWithAlpha(const NiPixelFormat& format) {
  return IsPala4(format) || IsPala8(format) || PF::Equals(format, PF::RGBA32);
}

bool NiImageFileConverter::CanMipmapWithoutAlpha(const NiPixelFormat& format) {
  return IsPal4(format) || IsPal8(format) || PF::Equals(format, PF::RGB24);
}

// The two lists also settle the filter's working format: with alpha means RGBA32, without means
// RGB24. A format in neither list has no mipmaps generated.
bool NiImageFileConverter::CanGenerateMipmaps(const NiPixelFormat& format) {
  return CanMipmapWithAlpha(format) || CanMipmapWithoutAlpha(format);
}

NiPixelDataPtr NiImageFileConverter::GenerateMipmapLevels(const NiPixelData& source,
                                                          NiPixelData* reuse) {
  const PF& format = source.GetPixelFormat();
  // Palette indices cannot be averaged, so levels are built in true colour even for a palette
  // source; a PAL8 source gives RGB24 levels.
  const PF* target = CanMipmapWithoutAlpha(format) ? &PF::RGB24
                     : CanMipmapWithAlpha(format)  ? &PF::RGBA32
                                                   : nullptr;
  if (!target) return nullptr;
  NiPixelDataPtr out;
  // The dimensions are not tested here. ConvertPixelDataFormat refuses reuse data of another size,
  // and the method then returns null.
  if (reuse && PF::Equals(reuse->GetPixelFormat(), *target) && reuse->GetNumMipmapLevels() >= 2 &&
      reuse->GetNumFaces() == source.GetNumFaces())
    out = reuse;
  else
    out =
        new NiPixelData(source.GetWidth(0), source.GetHeight(0), *target, 0, source.GetNumFaces());
  // Only level 0 is converted, as the rest are computed from it. When the source itself is the
  // reuse data, level 0 is already in place.
  if (out != &source && !ConvertPixelDataFormat(*out, source, 0)) return nullptr;
  // Comparing addresses is enough, because target points at one of the two static formats picked
  // above.
  const bool alpha = target == &PF::RGBA32;
  // Each level is filtered from the one before it, so levels have to be built in ascending order.
  for (uint32_t face = 0; face < out->GetNumFaces(); ++face)
    for (uint32_t level = 1; level < out->GetNumMipmapLevels(); ++level) {
      const uint8_t* prev = out->GetPixels(level - 1, face);
      uint8_t* next = out->GetPixels(level, face);
      if (!prev || !next) continue;
      const uint32_t pw = out->GetWidth(level - 1), ph = out->GetHeight(level - 1);
      const uint32_t w = out->GetWidth(level), h = out->GetHeight(level);
      if (alpha)
        BoxLevel<4>(prev, pw, ph, next, w, h);
      else
        BoxLevel<3>(prev, pw, ph, next, w, h);
    }
  out->MarkAsChanged();
  return out;
}

// Slopes are plain byte differences of the first channel. They wrap modulo 256, so they read as
// signed bytes: from 100 to 90 the stored value is 246, which is -10.
NiPixelDataPtr NiImageFileConverter::ConvertToBumpMap(const NiPixelData& heightMap,
                                                      const NiPixelFormat& destination) {
  const PF& format = heightMap.GetPixelFormat();
  const bool rgba = PF::Equals(format, PF::RGBA32);
  if (!rgba && !PF::Equals(format, PF::RGB24)) return nullptr;
  // An RGBA32 source gives BUMPLUMA32 whatever the destination asks for; ConvertPixelData's last
  // step then converts between bump layouts if the two differ.
  const bool luma = rgba || PF::Equals(destination, PF::BUMPLUMA32);
  const uint32_t in = rgba ? 4 : 3, outBytes = luma ? 4 : 2;
  // The result has a single face, and face 0 of the height map is the only one read.
  NiPixelDataPtr out =
      new NiPixelData(heightMap.GetWidth(0), heightMap.GetHeight(0),
                      luma ? PF::BUMPLUMA32 : PF::BUMP16, heightMap.GetNumMipmapLevels(), 1);
  for (uint32_t level = 0; level < out->GetNumMipmapLevels(); ++level) {
    const uint8_t* src = heightMap.GetPixels(level, 0);
    uint8_t* dst = out->GetPixels(level, 0);
    const uint32_t w = out->GetWidth(level), h = out->GetHeight(level);
    // Checks that the whole level is there before height() indexes it. The product is taken in 64
    // bits so that a large image cannot wrap it to a small number.
    if (!src || !dst || heightMap.GetSizeInBytes(level) < uint64_t(w) * h * in) return nullptr;
    auto height = [&](uint32_t x, uint32_t y) { return src[(size_t(y) * w + x) * in]; };
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t here = height(x, y);
        // The slope is the next pixel minus this one. The last column or row has no next pixel and
        // uses this one minus the previous, so the image is not treated as wrapping round. An
        // image one pixel wide or high keeps 0 in that direction.
        uint8_t u = 0, v = 0;
        if (w > 1)
          u = x + 1 < w ? uint8_t(height(x + 1, y) - here) : uint8_t(here - height(x - 1, y));
        if (h > 1)
          v = y + 1 < h ? uint8_t(height(x, y + 1) - here) : uint8_t(here - height(x, y - 1));
        uint8_t* p = dst + (size_t(y) * w + x) * outBytes;
        p[0] = u, p[1] = v;
        // The wider layout also carries the source's alpha, or 255 when it has none, and the
        // height itself in the last byte.
        if (luma) {
          const uint8_t* s = src + (size_t(y) * w + x) * in;
          p[2] = rgba ? s[3] : 255;
          p[3] = s[0];
        }
      }
  }
  out->MarkAsChanged();
  return out;
}

// The size and format come from the header of names[0], so that file has to be readable even when
// first supplies its pixels.
NiPixelDataPtr NiImageFileConverter::BuildMipmapsFromFiles(const char* const* names, uint32_t count,
                                                           NiPixelData* first) {
  if (!names || !names[0] || count == 0) return nullptr;
  PF format;
  bool mipmapped = false;
  uint32_t width = 0, height = 0, faces = 0;
  // One file makes one level of one face, so a first file with several faces is refused.
  if (!ReadImageFileInfo(names[0], format, mipmapped, width, height, faces) || faces != 1)
    return nullptr;
  // Past the full chain the names would ask for levels the image lacks.
  if (count > NiPixelData::ComputeMipmapLevels(width, height)) return nullptr;
  NiPixelDataPtr out = new NiPixelData(width, height, format, count, 1);
  // The loop below writes exactly count levels, so the allocated chain must have that many.
  if (out->GetNumMipmapLevels() != count) return nullptr;
  for (uint32_t level = 0; level < count; ++level) {
    // The caller's first level is only read: no reference is taken to it.
    const NiPixelData* image = level == 0 ? first : nullptr;
    NiPixelDataPtr read;
    if (!image) {
      if (!names[level]) return nullptr;
      read = ReadImageFile(names[level], nullptr);
      if (!read) return nullptr;
      image = read;
    }
    // Each image's level 0 must have the byte size of its place in the chain: under an 8 x 8
    // RGBA32 first level of 256 bytes, the second file has to supply 4 x 4 x 4 = 64. The bytes are
    // copied without conversion, so the files need to share the first one's format.
    const uint32_t bytes = out->GetSizeInBytes(level);
    if (image->GetSizeInBytes(0) != bytes || !image->GetPixels(0)) return nullptr;
    std::memcpy(out->GetPixels(level), image->GetPixels(0), bytes);
    // One palette serves the whole chain: the later files' palettes are ignored, so their indices
    // must refer to the entries of level 0's.
    if (level == 0 && format.IsPalettized() && image->GetPalette())
      out->SetPalette(image->GetPalette());
  }
  out->MarkAsChanged();
  return out;
}

// The steps run in a fixed order, with current holding the latest result. The first three bring
// the data to a form the filters and routines can read; the choice between reuse and new data
// comes after them.
NiPixelDataPtr NiImageFileConverter::ConvertPixelData(const NiPixelData& source,
                                                      const NiPixelFormat& destination,
                                                      NiPixelData* reuse, bool mipmap) {
  const PF& from = source.GetPixelFormat();
  // The cast is there for the smart pointer. The source's pixels are written only when the caller
  // passes the source as the reuse data as well.
  NiPixelDataPtr current = const_cast<NiPixelData*>(&source);
  if (from.GetLittleEndian() != destination.GetLittleEndian()) {
    if (!EqualApartFromByteOrder(from, destination)) return nullptr;
    // Swapped in place only when the caller hands the source as the reuse.
    if (reuse != &source) current = new NiPixelData(source);
    if (!current->SwapByteOrder()) return nullptr;
    current->MarkAsChanged();
  }
  // Expanded only when the destination is another kind; data of the same compressed kind stays as
  // it is for the plain copy.
  if (current->GetPixelFormat().IsBlockCompressed() &&
      current->GetPixelFormat().GetFormat() != destination.GetFormat()) {
    current = m_kDxtDecompressor.Decompress(*current);
    if (!current) return nullptr;
  }
  const uint32_t kind = destination.GetFormat();
  const bool bump = kind == PF::FORMAT_BUMP || kind == PF::FORMAT_BUMPLUMA;
  // Levels are made before the final conversion because the filter works in RGB24 or RGBA32. A 64
  // x 64 PAL8 image bound for BGRA32 becomes 7 levels of RGB24, and then each level is converted.
  // If generation returns null, the conversion goes on with the single level.
  if (mipmap && current->GetNumMipmapLevels() <= 1 && IsPowerOfTwo(current->GetWidth(0)) &&
      IsPowerOfTwo(current->GetHeight(0)) &&
      (kind == PF::FORMAT_RGB || kind == PF::FORMAT_RGBA || bump)) {
    if (NiPixelDataPtr levels = GenerateMipmapLevels(*current, reuse)) current = levels;
  }
  // Reuse data of the wrong format is passed over, as is single-level data when mipmaps are
  // wanted.
  if (reuse && PF::Equals(reuse->GetPixelFormat(), destination) &&
      (!mipmap || reuse->GetNumMipmapLevels() > 1)) {
    // An earlier step may have worked in the reuse data itself, by swapping in place or building
    // levels there, and then nothing is left to do.
    if (reuse == current) return reuse;
    // Fails when the reuse data has more levels than current, differs in size or faces, or no
    // routine fits, as for colour to bump; new data is then made below.
    if (ConvertPixelDataFormat(*reuse, *current, -1)) return reuse;
  }
  // Bump data that needs just a change of layout gets null from ConvertToBumpMap and goes on to
  // the routine table unchanged.
  if (bump)
    if (NiPixelDataPtr heights = ConvertToBumpMap(*current, destination)) current = heights;
  NiPixelDataPtr out = new NiPixelData(current->GetWidth(0), current->GetHeight(0), destination,
                                       current->GetNumMipmapLevels(), current->GetNumFaces());
  return ConvertPixelDataFormat(*out, *current, -1) ? out : nullptr;
}

// Target 0 keeps the default format but for a bump layout over a palette
// or 16-bit default.
const NiPixelFormat* NiImageFileConverter::FindClosestPixelFormat(
    uint32_t target, const NiTexture::FormatPrefs& prefs, const NiPixelFormat& source,
    const NiPixelFormat& defaultFormat) {
  switch (target) {
    case 0:
      if ((defaultFormat.IsPalettized() || defaultFormat.GetBitsPerPixel() == 16) &&
          prefs.m_ePixelLayout == 4)
        return &PF::RGBA32;
      // The pointer may refer to the caller's own argument, so the default format has to outlive
      // the use of the result.
      return &defaultFormat;
    case 4:
      return FindClosestFormatTarget4(prefs, source, defaultFormat);
    case 5:
      return FindClosestFormatTarget5(prefs, source, defaultFormat);
    case 6:
      return FindClosestFormatTarget6(prefs, source, defaultFormat);
    default:
      return nullptr;
  }
}

namespace {
// Layout 3: the default's own DXT kind, else by whether alpha is wanted.
const PF* CompressedFor(const PF& defaultFormat, bool alpha) {
  // A compressed default keeps its kind whatever alpha says: DXT3 stays DXT3 even when no alpha is
  // wanted.
  switch (defaultFormat.GetFormat()) {
    case PF::FORMAT_DXT1:
      return &PF::DXT1;
    case PF::FORMAT_DXT3:
      return &PF::DXT3;
    case PF::FORMAT_DXT5:
      return &PF::DXT5;
    default:
      return alpha ? &PF::DXT5 : &PF::DXT1;
  }
}
}  // namespace

// Alpha is decided by the preference m_eAlphaFmt, and the source format is ignored. This differs
// from target 4, which looks at the source.
const NiPixelFormat* NiImageFileConverter::FindClosestFormatTarget6(
    const NiTexture::FormatPrefs& prefs, const NiPixelFormat&, const NiPixelFormat& d) {
  const uint32_t a = prefs.m_eAlphaFmt;
  switch (prefs.m_ePixelLayout) {
    case 7:
      return a == 0 ? &PF::L8 : &PF::A8;
    case 8:
      return &PF::R16H;
    case 9:
      return &PF::R32F;
    case 10:
      return &PF::RG32H;
    case 11:
      return &PF::RG64F;
    case 12:
    case 13:
      return &PF::RGBA64H;
    case 14:
      return &PF::RGBA128F;
    case 2:
      return a == 0 ? &PF::BGRX32 : &PF::BGRA32;
    case 1:
      // Alpha values other than 1 and 2 end in BGR565 here, without consulting the default format.
      return a == 1 ? &PF::BGRA16 : a == 2 ? &PF::BGRA4444 : &PF::BGR565;
    case 0:
    case 5:
      return a == 2 ? &PF::DXT5 : &PF::DXT1;
    case 3:
      return CompressedFor(d, a == 2);
    case 4:
      return &PF::BUMPLUMA32;
    case 6:
      // Palette defaults are tested before the bit depths and replaced by a compressed format, so
      // this target does not return a palette layout.
      if (d.IsBlockCompressed() || d.IsPalettized()) return CompressedFor(d, a == 2);
      if (d.GetBitsPerPixel() == 16) {
        if (a == 1) return &PF::BGRA16;
        if (a == 2) return &PF::BGRA4444;
        if (a == 0) return &PF::BGR565;
        // With an alpha value other than 0, 1 or 2, the default format's own alpha settles the
        // choice.
        return HasAlpha(d) ? &PF::BGRA4444 : &PF::BGR565;
      }
      if (d.GetBitsPerPixel() == 32) {
        if (a == 0) return &PF::BGRX32;
        if (a == 1 || a == 2) return &PF::BGRA32;
        if (d.GetFormat() == PF::FORMAT_RGB) return &PF::BGRX32;
        if (d.GetFormat() == PF::FORMAT_RGBA) return &PF::BGRA32;
      }
      // Reached by other depths, and by 32-bit defaults outside the RGB family when the alpha
      // value is none of those above. The result is then the caller's own default format.
      return &d;
    default:
      return nullptr;
  }
}

const NiPixelFormat* NiImageFileConverter::FindClosestFormatTarget4(
    const NiTexture::FormatPrefs& prefs, const NiPixelFormat& source, const NiPixelFormat& d) {
  // The preference's alpha value is not used for this target; the alpha choices below rest on the
  // source.
  const bool sourceAlpha = HasAlpha(source);
  switch (prefs.m_ePixelLayout) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 2:
      return &PF::BGRA32;
    case 13:
      return &PF::RGBA64H;
    case 14:
      return &PF::RGBA128F;
    case 1:
      return sourceAlpha ? &PF::BGRA4444 : &PF::BGR565;
    case 0:
    case 5:
      return sourceAlpha ? &PF::DXT5 : &PF::DXT1;
    case 3:
      return CompressedFor(d, sourceAlpha);
    case 4:
      return &PF::BUMPLUMA32;
    case 6:
      // Compressed and palette defaults go first, then the depth decides: 16, 64 and 128 bits keep
      // their depth, and anything else becomes BGRA32.
      if (d.IsPalettized() || d.IsBlockCompressed()) return CompressedFor(d, sourceAlpha);
      if (d.GetBitsPerPixel() == 16) return sourceAlpha ? &PF::BGRA4444 : &PF::BGR565;
      if (d.GetBitsPerPixel() == 64) return &PF::RGBA64H;
      if (d.GetBitsPerPixel() == 128) return &PF::RGBA128F;
      return &PF::BGRA32;
    default:
      return nullptr;
  }
}

// Most alpha choices follow the preference, but layout 1 looks at the source format. Wide float
// results use the _BE formats.
const NiPixelFormat* NiImageFileConverter::FindClosestFormatTarget5(
    const NiTexture::FormatPrefs& prefs, const NiPixelFormat& source, const NiPixelFormat& d) {
  const uint32_t a = prefs.m_eAlphaFmt;
  switch (prefs.m_ePixelLayout) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 2:
      return &PF::ARGB32;
    case 12:
    case 13:
      return &PF::RGBA64H_BE;
    case 14:
      return &PF::RGBA128F_BE;
    case 1:
      return HasAlpha(source) ? &PF::BGRA4444 : &PF::BGR565;
    case 0:
    case 5:
      return a == 2 ? &PF::DXT5 : &PF::DXT1;
    case 3:
      return CompressedFor(d, a == 2);
    case 4:
      return &PF::BUMPLUMA32;
    case 6:
      if (d.IsBlockCompressed() || d.IsPalettized()) return CompressedFor(d, a == 2);
      if (d.GetBitsPerPixel() == 16) {
        // Values 1 and 2 share BGRA4444 here, whereas target 6 answers 1 with BGRA16.
        if (a == 1 || a == 2) return &PF::BGRA4444;
        if (a == 0) return &PF::BGR565;
        return HasAlpha(d) ? &PF::BGRA4444 : &PF::BGR565;
      }
      // Either byte order of a wide float default leads to the _BE form.
      if (PF::Equals(d, PF::RGBA64H) || PF::Equals(d, PF::RGBA64H_BE)) return &PF::RGBA64H_BE;
      if (PF::Equals(d, PF::RGBA128F) || PF::Equals(d, PF::RGBA128F_BE)) return &PF::RGBA128F_BE;
      return &PF::ARGB32;
    default:
      return nullptr;
  }
}

// May return the source object itself, so writing to the result can change the caller's source.
NiPixelDataPtr NiImageFileConverter::ConvertToClosestFormat(uint32_t target,
                                                            const NiTexture::FormatPrefs& prefs,
                                                            const NiPixelData& source,
                                                            const NiPixelFormat& defaultFormat) {
  const PF* closest = FindClosestPixelFormat(target, prefs, source.GetPixelFormat(), defaultFormat);
  if (!closest) return nullptr;
  if (PF::Equals(*closest, source.GetPixelFormat())) return const_cast<NiPixelData*>(&source);
  // Asked before allocating, so that an impossible pair does not cost a full set of levels.
  if (!CanConvertPixelData(source.GetPixelFormat(), *closest)) return nullptr;
  NiPixelDataPtr out = new NiPixelData(source.GetWidth(0), source.GetHeight(0), *closest,
                                       source.GetNumMipmapLevels(), source.GetNumFaces());
  // Goes straight to the routine table, without the swap, expansion and mipmap steps of
  // ConvertPixelData; a pair that has no routine of its own gives null.
  return ConvertPixelDataFormat(*out, source, -1) ? out : nullptr;
}

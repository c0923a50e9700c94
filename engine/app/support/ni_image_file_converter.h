#pragma once
// The application's image converter: it reads image files through its list
// of readers, chosen by the file's extension (scene-file pixel data, Targa,
// then the others), and converts the plain colour layouts the renderers need
// (24-bit RGB and 32-bit RGBA sources into the 16- and 32-bit colour formats,
// the three orders of four 8-bit channels into one another, palette indices
// into 16- and 32-bit colour), DXT images through RGBA32, with box-filtered
// mipmaps for RGB24 and RGBA32 sources. Every other pair is refused, as the
// base converter refuses it.
#include <cstdint>
#include <list>

#include "engine/app/support/ni_dxt_decompressor.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_image_reader.h"

class NiImageFileConverter : public NiImageConverter {
 public:
  NiImageFileConverter();
  ~NiImageFileConverter() override;

  bool ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmapped, uint32_t& width,
                         uint32_t& height, uint32_t& faces) override;
  NiPixelDataPtr ReadImageFile(const char* path, NiPixelData* reuse) override;
  // Whether a reader takes the name's extension and the file opens.
  bool IsAnImageFile(const char* path);
  // Owned from now on; consulted before the readers already there.
  void AddReader(NiImageFileReader* reader);
  const std::list<NiImageFileReader*>& GetReaders() const { return m_kReaders; }

  bool CanConvertPixelData(const NiPixelFormat& source, const NiPixelFormat& destination) override;
  NiPixelDataPtr ConvertPixelData(const NiPixelData& source, const NiPixelFormat& destination,
                                  NiPixelData* reuse, bool mipmap) override;

  // The full mip chain of an RGB24 or RGBA32 image in its own format (the
  // reuse data when it fits); null for any other format.
  NiPixelDataPtr GenerateMipmapLevels(const NiPixelData& source, NiPixelData* reuse);
  // Converts one level (or, for -1, every level of the destination) of each
  // face into the destination; false for a pair this converter cannot do.
  bool ConvertPixelDataFormat(NiPixelData& destination, const NiPixelData& source, int32_t level);

 private:
  NiDxtDecompressor m_kDxtDecompressor;
  std::list<NiImageFileReader*> m_kReaders;
};

#pragma once
// The application's image converter: it reads image files through its list
// of readers, chosen by the file's extension (scene-file pixel data, Targa,
// SGI, DirectDraw surface, bitmap), converts pixel data between layouts with
// one routine per pair (palettes, packed colour, bump maps, byte order),
// expands DXT images through RGBA32 first, box-filters mipmaps, builds bump
// maps from height maps and mip chains from one file a level, and chooses a
// format from a texture's preferences.
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "engine/app/support/ni_dxt_decompressor.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_image_reader.h"
#include "engine/core/ni_texture.h"

class NiImageFileConverter : public NiImageConverter {
 public:
  NiImageFileConverter();
  ~NiImageFileConverter() override;

  bool ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmapped, uint32_t& width,
                         uint32_t& height, uint32_t& faces) override;
  NiPixelDataPtr ReadImageFile(const char* path, NiPixelData* reuse) override;
  // Whether a reader takes the name's extension and the file opens.
  virtual bool IsAnImageFile(const char* path);
  // Owned from now on; consulted before the readers already there.
  virtual void AddReader(NiImageFileReader* reader);
  const std::list<NiImageFileReader*>& GetReaders() const { return m_kReaders; }

  bool CanConvertPixelData(const NiPixelFormat& source, const NiPixelFormat& destination) override;
  NiPixelDataPtr ConvertPixelData(const NiPixelData& source, const NiPixelFormat& destination,
                                  NiPixelData* reuse, bool mipmap) override;

  virtual bool CanGenerateMipmaps(const NiPixelFormat& format);
  // PALA4, PALA8 or RGBA32; PAL4, PAL8 or RGB24.
  virtual bool CanMipmapWithAlpha(const NiPixelFormat& format);
  virtual bool CanMipmapWithoutAlpha(const NiPixelFormat& format);
  // The full mip chain in RGB24 (sources without alpha) or RGBA32 (with
  // alpha), in the reuse data when it has that format, two levels or more
  // and the source's faces; null for other sources.
  virtual NiPixelDataPtr GenerateMipmapLevels(const NiPixelData& source, NiPixelData* reuse);
  // One level a file; level 0 may be given already read. Null when a file
  // is missing or its size is not its level's.
  virtual NiPixelDataPtr BuildMipmapsFromFiles(const char* const* names, uint32_t count,
                                               NiPixelData* first);
  // Converts one level (or, for -1, every level of the destination) of each
  // face into the destination; false for a pair no routine converts.
  virtual bool ConvertPixelDataFormat(NiPixelData& destination, const NiPixelData& source,
                                      int32_t level);
  // BUMPLUMA32 (or BUMP16 from RGB24 unless BUMPLUMA32 is asked for) of the
  // red channel's differences across and down; null for other sources.
  virtual NiPixelDataPtr ConvertToBumpMap(const NiPixelData& heightMap,
                                          const NiPixelFormat& destination);

  // The format for a target (0, 4, 5 or 6) and the preferences; null for
  // any other target or layout. May be the default format itself.
  virtual const NiPixelFormat* FindClosestPixelFormat(uint32_t target,
                                                      const NiTexture::FormatPrefs& prefs,
                                                      const NiPixelFormat& source,
                                                      const NiPixelFormat& defaultFormat);
  // The source itself when it already has that format; new pixel data in it
  // otherwise, or null.
  virtual NiPixelDataPtr ConvertToClosestFormat(uint32_t target,
                                                const NiTexture::FormatPrefs& prefs,
                                                const NiPixelData& source,
                                                const NiPixelFormat& defaultFormat);
  virtual const NiPixelFormat* FindClosestFormatTarget6(const NiTexture::FormatPrefs& prefs,
                                                        const NiPixelFormat& source,
                                                        const NiPixelFormat& defaultFormat);
  virtual const NiPixelFormat* FindClosestFormatTarget4(const NiTexture::FormatPrefs& prefs,
                                                        const NiPixelFormat& source,
                                                        const NiPixelFormat& defaultFormat);
  virtual const NiPixelFormat* FindClosestFormatTarget5(const NiTexture::FormatPrefs& prefs,
                                                        const NiPixelFormat& source,
                                                        const NiPixelFormat& defaultFormat);

  // Files read whole since the converter was made, and how many of its
  // readers read at least one.
  uint32_t GetFilesRead() const;
  uint32_t GetReadersUsed() const;

 private:
  void NoteRead(const NiImageFileReader* reader);

  NiDxtDecompressor m_kDxtDecompressor;
  std::list<NiImageFileReader*> m_kReaders;
  mutable std::mutex m_kCountLock;
  uint32_t m_uiFilesRead = 0;
  std::vector<const NiImageFileReader*> m_kUsedReaders;
};

#pragma once
// The process-wide image converter that textures read image files through,
// and its base form: it reads the engine's own image files (scene files
// holding one pixel-data object, extension ".nif") and converts only
// between equal formats.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_image_reader.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_system.h"

class NiBinaryStream;

// Reads pixel data out of a scene file that holds exactly one pixel-data
// object; one file at a time.
class NiNifImageReader : public NiImageReader {
 public:
  // Whether the extension (with its dot) is ".nif", in any case.
  bool CanReadFile(const char* extension) const override;
  bool ReadHeader(NiBinaryStream& file, uint32_t& width, uint32_t& height, NiPixelFormat& format,
                  bool& mipmapped, uint32_t& faces) override;
  // The file's one pixel-data object; null when it holds anything else. The
  // destination is not used: the object read is what comes back.
  NiPixelDataPtr ReadFile(NiBinaryStream& file, NiPixelData* destination = nullptr) override;
};

class NiImageConverter : public NiRefObject {
 public:
  NiImageConverter() = default;

  virtual bool ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmapped,
                                 uint32_t& width, uint32_t& height, uint32_t& faces);
  // The pixel data to reuse is not used by the base converter.
  virtual NiPixelDataPtr ReadImageFile(const char* path, NiPixelData* reuse);
  virtual bool CanConvertPixelData(const NiPixelFormat& source, const NiPixelFormat& destination);
  // Equal formats only: the destination filled from the source when it fits,
  // else a new copy of the source; null for another format.
  virtual NiPixelDataPtr ConvertPixelData(const NiPixelData& source,
                                          const NiPixelFormat& destination,
                                          NiPixelData* destinationData, bool mipmap);

  // The current converter; no new reference.
  static NiImageConverter* GetImageConverter() { return ms_pkConverter; }
  static void SetImageConverter(NiImageConverter* converter);
  static void CreateDefault();
  static void ReleaseImageConverter();

  // A new 260-byte NiMemAlloc'd buffer: the name with the platform folder
  // inserted before the file name, or the name unchanged without one.
  static char* ConvertFilenameToPlatform(const char* name);
  static NiFixedString ConvertFilenameToPlatform(const NiFixedString& name);
  static void SetPlatformSpecificSubdirectory(const char* directory);
  static const char* GetPlatformSpecificSubdirectory();

 private:
  NiNifImageReader m_kReader;

  // Holds one reference; a plain pointer so nothing is destroyed at exit.
  static NiImageConverter* ms_pkConverter;
};
using NiImageConverterPtr = NiPointer<NiImageConverter>;

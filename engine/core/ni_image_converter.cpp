/*
 * Loads image files that are single-object scene files and manages the shared converter and the
 * platform folder used in file names. A path is screened by its extension, then opened, then
 * handed to the converter's own reader, which loads the whole file even when only its header
 * values are wanted. Since only equal formats are accepted, conversion comes down to a copy, into
 * the caller's pixel data where it fits. The shared converter is swapped through one function, so
 * start-up, replacement and release count references the same way.
 */
#include "engine/core/ni_image_converter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/ni_file.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImageConverter* NiImageConverter::ms_pkConverter = nullptr;

namespace {
// Empty means no folder is set, and names then pass through unchanged.
char g_platformDirectory[NI_MAX_PATH] = {};
constexpr uint32_t kReadBufferSize = 32 * 1024;

bool ExtensionIsNif(const char* path) {
  NiFilename parts(path);
  return NiStricmp(parts.GetExt(), ".nif") == 0;
}
}  // namespace

bool NiNifImageReader::CanReadFile(const char* extension) const {
  return extension && NiStricmp(extension, ".nif") == 0;
}

NiPixelDataPtr NiNifImageReader::ReadFile(NiBinaryStream& file, NiPixelData*) {
  // Declared before the stream, so the stream is destroyed while the lock is still held. The
  // returned pointer has taken its reference by then, which keeps the pixel data alive after the
  // stream.
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  NiStream stream;
  if (!stream.Load(&file)) return nullptr;
  if (stream.GetObjectCount() != 1) return nullptr;
  return NiDynamicCast<NiPixelData>(stream.GetObjectAt(0));
}

bool NiNifImageReader::ReadHeader(NiBinaryStream& file, uint32_t& width, uint32_t& height,
                                  NiPixelFormat& format, bool& mipmapped, uint32_t& faces) {
  // The lock is taken inside ReadFile. The outputs are written only after this succeeds, so a
  // failed read leaves the caller's values as they were.
  NiPixelDataPtr pixels = ReadFile(file);
  if (!pixels) return false;
  format = pixels->GetPixelFormat();
  mipmapped = pixels->GetNumMipmapLevels() > 1;
  width = pixels->GetWidth(0);
  height = pixels->GetHeight(0);
  faces = pixels->GetNumFaces();
  return true;
}

bool NiImageConverter::ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmapped,
                                         uint32_t& width, uint32_t& height, uint32_t& faces) {
  if (!path || !ExtensionIsNif(path)) return false;
  std::unique_ptr<NiFile> file(NiFile::Open(path, NiFile::READ_ONLY, kReadBufferSize));
  if (!file || !file->IsGood()) return false;
  // The reader takes the sizes before the format, the other way round from this method's
  // parameters.
  return m_kReader.ReadHeader(*file, width, height, format, mipmapped, faces);
}

NiPixelDataPtr NiImageConverter::ReadImageFile(const char* path, NiPixelData*) {
  if (!path || !ExtensionIsNif(path)) return nullptr;
  std::unique_ptr<NiFile> file(NiFile::Open(path, NiFile::READ_ONLY, kReadBufferSize));
  if (!file || !file->IsGood()) return nullptr;
  return m_kReader.ReadFile(*file);
}

bool NiImageConverter::CanConvertPixelData(const NiPixelFormat& source,
                                           const NiPixelFormat& destination) {
  return NiPixelFormat::Equals(source, destination);
}

NiPixelDataPtr NiImageConverter::ConvertPixelData(const NiPixelData& source,
                                                  const NiPixelFormat& destination,
                                                  NiPixelData* destinationData, bool) {
  if (!NiPixelFormat::Equals(source.GetPixelFormat(), destination)) return nullptr;
  if (destinationData) {
    if (destinationData == &source) return destinationData;
    NiPixelData& d = *destinationData;
    // The destination may have fewer mipmap levels than the source but not more, or its last
    // levels would stay unfilled. With 9 source levels and 1 in the destination only level 0 is
    // copied; the other way round a new copy is made.
    if (NiPixelFormat::Equals(d.GetPixelFormat(), destination) &&
        d.GetWidth(0) == source.GetWidth(0) && d.GetHeight(0) == source.GetHeight(0) &&
        source.GetNumMipmapLevels() >= d.GetNumMipmapLevels()) {
      for (uint32_t l = 0; l < d.GetNumMipmapLevels(); ++l) {
        // Both offset tables bound the copy, so a level never spills.
        const uint32_t size = std::min(d.GetSizeInBytes(l), source.GetSizeInBytes(l));
        uint8_t* to = d.GetPixels(l);
        const uint8_t* from = source.GetPixels(l);
        if (size && to && from) std::memcpy(to, from, size);
      }
      if (NiPalette* palette = source.GetPalette()) {
        // An existing palette is overwritten in place, so others that hold it see the new colours;
        // otherwise the destination gets its own copy, not the source's palette.
        if (d.GetPalette())
          d.GetPalette()->Assign(*palette);
        else
          d.SetPalette(new NiPalette(*palette));
      }
      return destinationData;
    }
  }
  return new NiPixelData(source);
}

void NiImageConverter::SetImageConverter(NiImageConverter* converter) {
  if (converter == ms_pkConverter) return;
  // The new reference is taken and the pointer switched before the old converter is let go, so
  // code run by its destruction already finds the new one.
  if (converter) converter->IncRefCount();
  NiImageConverter* old = ms_pkConverter;
  ms_pkConverter = converter;
  if (old) old->DecRefCount();
}

void NiImageConverter::CreateDefault() { SetImageConverter(new NiImageConverter); }

void NiImageConverter::ReleaseImageConverter() { SetImageConverter(nullptr); }

char* NiImageConverter::ConvertFilenameToPlatform(const char* name) {
  // The caller owns this buffer and gives it back with NiMemFree, also when the name is null and
  // the result is an empty string.
  auto* out = static_cast<char*>(NiMemAlloc(NI_MAX_PATH));
  out[0] = '\0';
  if (!name) return out;
  if (!g_platformDirectory[0]) {
    std::snprintf(out, NI_MAX_PATH, "%s", name);
    return out;
  }
  NiFilename parts(name);
  parts.SetPlatformSubDir(g_platformDirectory);
  // A path that cannot be built falls back to the plain name, cut to 259 characters and the
  // terminator.
  if (!parts.GetFullPath(out, NI_MAX_PATH)) std::snprintf(out, NI_MAX_PATH, "%s", name);
  return out;
}

NiFixedString NiImageConverter::ConvertFilenameToPlatform(const NiFixedString& name) {
  if (!g_platformDirectory[0] || !name.Exists()) return name;
  char* converted = ConvertFilenameToPlatform(static_cast<const char*>(name));
  NiFixedString result(converted);
  // The fixed string has been built from the buffer by now, so the temporary can go.
  NiMemFree(converted);
  return result;
}

void NiImageConverter::SetPlatformSpecificSubdirectory(const char* directory) {
  // Null is stored as an empty string, which switches the folder off and makes the getter return
  // null.
  std::snprintf(g_platformDirectory, sizeof(g_platformDirectory), "%s", directory ? directory : "");
}

const char* NiImageConverter::GetPlatformSpecificSubdirectory() {
  return g_platformDirectory[0] ? g_platformDirectory : nullptr;
}

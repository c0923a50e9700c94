/*
 * Gives a cube map its pixels by joining separate face images into one pixel data object. Newer
 * records are left to NiSourceTexture; old ones name face files or link pixel data, and both
 * routes end in CombineFaces. Files are read during loading and links resolved afterwards, so
 * linked faces are used only if the files gave no pixels.
 */
#include "engine/core/ni_source_cube_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_file.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiSourceCubeMap, NiSourceTexture);

NiObject* NiSourceCubeMap::CreateObject() { return new NiSourceCubeMap; }

void NiSourceCubeMap::LoadPixelDataFromFile() {
  // Pixels already held win over the file, and a missing file leaves the texture as it is.
  if (GetSourcePixelData() || !GetPlatformFilename().Exists()) return;
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  if (converter) SetSourcePixelData(converter->ReadImageFile(GetPlatformFilename(), nullptr));
}

bool NiSourceCubeMap::CreateRendererData() {
  // The faces' pixels stay: a cube map never lets go of them after upload.
  NiRenderer* renderer = NiRenderer::GetRenderer();
  // Having no renderer counts as success, so textures can be loaded without one.
  return renderer ? renderer->CreateSourceCubeMapRendererData(this) : true;
}

void NiSourceCubeMap::LoadFaceFiles(const char* const* names, NiSearchPath& searchPath) {
  NiPixelDataPtr faces[FACE_NUM];
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  for (uint32_t i = 0; i < FACE_NUM; ++i) {
    if (!names[i] || !converter) continue;
    char name[NI_MAX_PATH];
    std::snprintf(name, sizeof(name), "%s", names[i]);
    NiPath::Standardize(name);
    char* platformName = NiImageConverter::ConvertFilenameToPlatform(name);
    searchPath.SetReferencePath(platformName);
    NiMemFree(platformName);
    // The previous face's search may have stopped midway, so the walk is restarted for each name.
    searchPath.Reset();
    char candidate[NI_MAX_PATH];
    while (searchPath.GetNextSearchPath(candidate, sizeof(candidate))) {
      if (NiFile::CanOpen(candidate, NiFile::READ_ONLY)) {
        faces[i] = converter->ReadImageFile(candidate, nullptr);
        // The first candidate that opens ends the search, whether or not its image could be read.
        break;
      }
    }
  }
  NiPixelData* raw[FACE_NUM];
  for (uint32_t i = 0; i < FACE_NUM; ++i) raw[i] = faces[i];
  CombineFaces(raw);
}

bool NiSourceCubeMap::CombineFaces(NiPixelData* const* faces) {
  // Runs over the faces before anything is dereferenced or built, so a refusal leaves the current
  // pixels untouched.
  for (uint32_t i = 0; i < FACE_NUM; ++i) {
    if (!faces[i] || !faces[i]->GetNumMipmapLevels() || !faces[i]->GetNumFaces()) {
      plat::Log("cube maps: face %u has no image; the cube map has no pixels", i);
      return false;
    }
  }
  const NiPixelData& first = *faces[0];
  for (uint32_t i = 1; i < FACE_NUM; ++i) {
    const NiPixelData& f = *faces[i];
    if (f.GetWidth(0) != first.GetWidth(0) || f.GetHeight(0) != first.GetHeight(0) ||
        NiPixelFormat::Equals(f.GetPixelFormat(), first.GetPixelFormat()) == false) {
      plat::Log("cube maps: face %u differs from face 0 in size or format; no pixels", i);
      return false;
    }
  }
  NiPixelDataPtr combined =
      new NiPixelData(first.GetWidth(0), first.GetHeight(0), first.GetPixelFormat(),
                      first.GetNumMipmapLevels(), FACE_NUM);
  if (combined->GetNumFaces() != FACE_NUM) return false;
  for (uint32_t i = 0; i < FACE_NUM; ++i) {
    const NiPixelData& f = *faces[i];
    // Only the top level's size was compared, so level counts may differ: a face with 7 levels
    // against 9 in face 0 copies 7.
    const uint32_t levels = std::min(f.GetNumMipmapLevels(), combined->GetNumMipmapLevels());
    for (uint32_t j = 0; j < levels; ++j) {
      const uint32_t size = std::min(f.GetSizeInBytes(j), combined->GetSizeInBytes(j));
      if (size) std::memcpy(combined->GetPixels(j, i), f.GetPixels(j, 0), size);
    }
  }
  SetSourcePixelData(combined);
  return true;
}

// Loading and linking must get the same answer here, or the link IDs queued by one would not match
// those taken by the other.
bool NiSourceCubeMap::IsOldRecord(const NiStream& stream) const {
  return stream.GetFileVersion() <= NiStream::GetVersion(10, 3, 0, 5);
}

void NiSourceCubeMap::LoadFromStream(NiStream& stream) {
  if (!IsOldRecord(stream)) {
    NiSourceTexture::LoadFromStream(stream);
    return;
  }
  NiTexture::LoadFromStream(stream);
  uint8_t external = 0;
  stream.LoadValue(external);
  // The strings are owned here and freed at the end, after LoadFaceFiles has used them. They are
  // read even if not external, to keep the stream in step.
  char* names[FACE_NUM] = {};
  for (char*& name : names) name = stream.LoadCString();
  // The old record stores no link count, so the fixed one is queued for LinkFromStream to fetch.
  stream.PushLinkIDCount(FACE_NUM);
  for (uint32_t i = 0; i < FACE_NUM; ++i) stream.ReadLinkID();
  FormatPrefs prefs;
  stream.LoadValue(prefs.m_ePixelLayout);
  stream.LoadValue(prefs.m_eMipMapped);
  stream.LoadValue(prefs.m_eAlphaFmt);
  SetFormatPreferences(prefs);
  SetStatic(stream.LoadBool());
  if (external) LoadFaceFiles(names, stream.GetSearchPath());
  for (char* name : names) NiMemFree(name);
}

void NiSourceCubeMap::LinkFromStream(NiStream& stream) {
  if (!IsOldRecord(stream)) {
    NiSourceTexture::LinkFromStream(stream);
    return;
  }
  NiTexture::LinkFromStream(stream);
  // Every queued link is taken so the next record's links stay in step.
  const uint32_t count = stream.GetLinkIDCount();
  NiPixelDataPtr faces[FACE_NUM];
  for (uint32_t i = 0; i < count; ++i) {
    NiObject* linked = stream.GetObjectFromLinkID();
    // Links past the last face are taken and dropped; one of another class leaves a null face,
    // which CombineFaces refuses.
    if (i < FACE_NUM) faces[i] = NiDynamicCast<NiPixelData>(linked);
  }
  if (count != FACE_NUM || GetSourcePixelData()) return;
  NiPixelData* raw[FACE_NUM];
  for (uint32_t i = 0; i < FACE_NUM; ++i) raw[i] = faces[i];
  CombineFaces(raw);
}

void NiSourceCubeMap::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiSourceTexture::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSourceCubeMap"));
}

/*
 * Gives a texture its image from a named file, from pixel data in memory or from a scene-file
 * record, and asks the renderer to build its data from that. A streamed texture passes three
 * stages: LoadFromStream reads names and flags and consults the stream's texture palette,
 * LinkFromStream attaches the linked image object, and PostLinkFromStream creates the renderer
 * data. The image sits in one of two slots, persistent renderer data or source pixels, and linking
 * sets one and clears the other. SaveToStream writes its fields in the order LoadFromStream reads
 * them, so the two must change together.
 */
#include "engine/core/ni_source_texture.h"

#include <cstdio>

#include "engine/core/ni_file.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_persistent_src_texture_renderer_data.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiSourceTexture, NiTexture);

// While this is on, creating or linking a texture also builds its renderer data. Turned off, that
// step is left to a later call of CreateRendererData.
bool NiSourceTexture::ms_bPreload = true;
// While this is on, CreateRendererData drops a static texture's source pixels once renderer data
// exists, so code that needs the pixels afterwards has to clear the flag first.
bool NiSourceTexture::ms_bDestroyAppData = true;

NiObject* NiSourceTexture::CreateObject() { return new NiSourceTexture; }

NiSourceTexture* NiSourceTexture::CreateFromFile(const char* fileName, const FormatPrefs& prefs,
                                                 bool directRender, bool persistent) {
  auto* texture = new NiSourceTexture;
  texture->SetFormatPreferences(prefs);
  texture->m_bDirectRender = directRender;
  texture->m_bPersistent = persistent;
  texture->SetFilename(fileName);
  // A failed build deletes the new object here, before a caller has seen it. Having no renderer
  // does not count as a failure, because CreateRendererData then returns true.
  if (ms_bPreload && !texture->CreateRendererData()) {
    texture->DeleteThis();
    return nullptr;
  }
  return texture;
}

NiSourceTexture* NiSourceTexture::Create(NiPixelData* pixels, const FormatPrefs& prefs) {
  auto* texture = new NiSourceTexture;
  texture->SetFormatPreferences(prefs);
  texture->m_spSrcPixelData = pixels;
  if (ms_bPreload && !texture->CreateRendererData()) {
    texture->DeleteThis();
    return nullptr;
  }
  return texture;
}

// Both names change together, and null clears the pair. A name too long for the NI_MAX_PATH buffer
// is cut, and the platform name is derived last because it starts from the standardized text.
void NiSourceTexture::SetFilename(const char* name) {
  if (!name) {
    m_kFilename = nullptr;
    m_kPlatformFilename = nullptr;
    return;
  }
  char path[NI_MAX_PATH];
  std::snprintf(path, sizeof(path), "%s", name);
  NiPath::Standardize(path);
  m_kFilename = path;
  m_kPlatformFilename = NiImageConverter::ConvertFilenameToPlatform(m_kFilename);
}

namespace {
const NiPersistentSrcTextureRendererData* AsPersistent(const NiObject* object) {
  return object && object->IsKindOf(&NiPersistentSrcTextureRendererData::ms_RTTI)
             ? static_cast<const NiPersistentSrcTextureRendererData*>(object)
             : nullptr;
}
const NiPixelData* AsPixels(const NiObject* object) {
  return object && object->IsKindOf(&NiPixelData::ms_RTTI) ? static_cast<const NiPixelData*>(object)
                                                           : nullptr;
}
}  // namespace

// Tries the renderer's data first, since the source pixels may already have been released. The
// persistent slot is typed as a plain object, so it is tested for both classes that can report a
// size. The image file is not read for this: a texture that has a name but no data yet reports 0.
uint32_t NiSourceTexture::GetWidth() const {
  if (const RendererData* data = GetRendererData()) return data->GetWidth();
  if (const auto* p = AsPersistent(m_spPersistentSrcRendererData)) return p->GetWidth(0);
  if (const NiPixelData* p = AsPixels(m_spPersistentSrcRendererData)) return p->GetWidth(0);
  if (m_spSrcPixelData) return m_spSrcPixelData->GetWidth(0);
  return 0;
}

uint32_t NiSourceTexture::GetHeight() const {
  if (const RendererData* data = GetRendererData()) return data->GetHeight();
  if (const auto* p = AsPersistent(m_spPersistentSrcRendererData)) return p->GetHeight(0);
  if (const NiPixelData* p = AsPixels(m_spPersistentSrcRendererData)) return p->GetHeight(0);
  if (m_spSrcPixelData) return m_spSrcPixelData->GetHeight(0);
  return 0;
}

// Does nothing without a file name or when either image slot is filled, so a repeated call cannot
// replace pixels already held. Without an image converter the slot stays null.
void NiSourceTexture::LoadPixelDataFromFile() {
  if (!m_kFilename.Exists() || m_spSrcPixelData || m_spPersistentSrcRendererData) return;
  NiImageConverter* converter = NiImageConverter::GetImageConverter();
  m_spSrcPixelData = converter ? converter->ReadImageFile(m_kPlatformFilename, nullptr) : nullptr;
}

void NiSourceTexture::ReleasePixelData() { m_spSrcPixelData = nullptr; }

bool NiSourceTexture::CreateRendererData() {
  if (NiRenderer* renderer = NiRenderer::GetRenderer()) {
    renderer->LockSourceDataCriticalSection();
    const bool made = renderer->CreateSourceTextureRendererData(this);
    renderer->UnlockSourceDataCriticalSection();
    if (!made) return false;
  }
  // Pixels go only when renderer data really exists and the texture is static. With no renderer
  // they stay, so the renderer data can still be built later.
  if (ms_bDestroyAppData && GetRendererData() && m_bStatic) ReleasePixelData();
  return true;
}

// Goes through the candidates twice. The palette is asked about each one before any file is
// opened, so a texture already known under a late candidate wins over a file that opens under an
// early one. Each pass needs its own Reset to start again at the first candidate. When nothing
// matches, the platform name stays as converted and the palette is not told.
void NiSourceTexture::MatchExternal(NiStream& stream) {
  NiSearchPath& search = stream.GetSearchPath();
  search.SetReferencePath(m_kPlatformFilename);
  char candidate[NI_MAX_PATH];
  search.Reset();
  while (search.GetNextSearchPath(candidate, sizeof(candidate))) {
    if (NiObject* known = stream.GetTexture(candidate, this)) {
      m_kPlatformFilename = candidate;
      stream.ReplaceCurrentObject(known);
      return;
    }
  }
  search.Reset();
  while (search.GetNextSearchPath(candidate, sizeof(candidate))) {
    if (NiFile::CanOpen(candidate, NiFile::READ_ONLY)) {
      m_kPlatformFilename = candidate;
      stream.SetTexture(candidate, this);
      return;
    }
  }
}

void NiSourceTexture::LoadFromStream(NiStream& stream) {
  // Held across the call: the palette may take this record's place.
  NiSourceTexturePtr self = this;
  NiTexture::LoadFromStream(stream);
  uint8_t external = 0;
  stream.LoadValue(external);
  stream.LoadFixedString(m_kFilename);
  // Queues one count and one link, which LinkFromStream takes back as a pair. ReadLinkID records
  // no count of its own.
  stream.PushLinkIDCount(1);
  stream.ReadLinkID();
  m_kPlatformFilename = NiImageConverter::ConvertFilenameToPlatform(m_kFilename);
  if (external) {
    if (m_kPlatformFilename.Exists()) MatchExternal(stream);
  } else if (m_kPlatformFilename.Exists()) {
    if (NiObject* known = stream.GetTexture(m_kPlatformFilename, this))
      stream.ReplaceCurrentObject(known);
    else
      stream.SetTexture(m_kPlatformFilename, this);
  }
  // The remaining fields are read even when another texture has taken this slot; otherwise the
  // next record would start in the middle of this one.
  FormatPrefs prefs;
  stream.LoadValue(prefs.m_ePixelLayout);
  stream.LoadValue(prefs.m_eMipMapped);
  stream.LoadValue(prefs.m_eAlphaFmt);
  SetFormatPreferences(prefs);
  m_bStatic = stream.LoadBool();
  const uint32_t version = stream.GetFileVersion();
  // The version test stands first so that the flag is not read from older files, which would shift
  // the reads that follow.
  m_bDirectRender = version >= NiStream::GetVersion(10, 1, 0, 103) && stream.LoadBool();
  m_bPersistent = version >= NiStream::GetVersion(20, 2, 0, 4) && stream.LoadBool();
}

void NiSourceTexture::LinkFromStream(NiStream& stream) {
  NiTexture::LinkFromStream(stream);
  if (!stream.GetLinkIDCount()) return;
  NiObject* linked = stream.GetObjectFromLinkID();
  // One link serves both slots, and the persistent flag read earlier decides which. A persistent
  // link is kept without a class check, while any other must be pixel data or it becomes null.
  if (stream.GetFileVersion() >= NiStream::GetVersion(20, 2, 0, 4) && m_bPersistent) {
    m_spPersistentSrcRendererData = linked;
    m_spSrcPixelData = nullptr;
  } else {
    auto* pixels = NiDynamicCast<NiPixelData>(linked);
    if (linked && !pixels)
      plat::Log("textures: a pixel-data link to a %s is dropped",
                linked->GetClassRecord()->GetName());
    m_spSrcPixelData = pixels;
    m_spPersistentSrcRendererData = nullptr;
  }
}

void NiSourceTexture::PostLinkFromStream(NiStream& stream) {
  NiTexture::PostLinkFromStream(stream);
  if (!ms_bPreload) return;
  NiCriticalSectionLock hold(NiStream::ms_kCleanupCriticalSection);
  // The links are resolved by now, so the pixel data is in place. The result is ignored: a texture
  // the renderer refuses does not stop the load.
  CreateRendererData();
}

bool NiSourceTexture::RegisterForSave(NiStream& stream) {
  if (!NiTexture::RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kFilename);
  if (m_spPersistentSrcRendererData)
    m_spPersistentSrcRendererData->RegisterForSave(stream);
  else if (m_spSrcPixelData)
    m_spSrcPixelData->RegisterForSave(stream);
  return true;
}

void NiSourceTexture::SaveToStream(NiStream& stream) {
  NiTexture::SaveToStream(stream);
  // The byte is 1 when neither slot holds an image. A static texture whose pixels were released
  // after upload is therefore saved as external and found again by its file name.
  stream.SaveValue(uint8_t(!m_spPersistentSrcRendererData && !m_spSrcPixelData ? 1 : 0));
  stream.SaveFixedString(m_kFilename);
  if (m_bPersistent)
    stream.SaveLinkID(m_spPersistentSrcRendererData);
  else
    stream.SaveLinkID(m_spSrcPixelData);
  const FormatPrefs& prefs = GetFormatPreferences();
  stream.SaveValue(prefs.m_ePixelLayout);
  stream.SaveValue(prefs.m_eMipMapped);
  stream.SaveValue(prefs.m_eAlphaFmt);
  stream.SaveBool(m_bStatic);
  stream.SaveBool(m_bDirectRender);
  stream.SaveBool(m_bPersistent);
}

namespace {
bool BothNullOrEqual(const NiObject* a, const NiObject* b) {
  // With at least one side null, the pointers match only if both are null.
  if (!a || !b) return a == b;
  return a->IsEqualTo(b);
}
}  // namespace

bool NiSourceTexture::IsEqualTo(const NiObject* other) const {
  if (!NiTexture::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSourceTexture*>(other);
  return m_kFilename == o->m_kFilename && BothNullOrEqual(m_spSrcPixelData, o->m_spSrcPixelData) &&
         BothNullOrEqual(m_spPersistentSrcRendererData, o->m_spPersistentSrcRendererData) &&
         GetFormatPreferences() == o->GetFormatPreferences() && m_bStatic == o->m_bStatic &&
         m_bDirectRender == o->m_bDirectRender && m_bPersistent == o->m_bPersistent;
}

void NiSourceTexture::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSourceTexture"));
}

#pragma once
// Textures whose image comes from a file the scene names or from pixel data
// in memory. While a scene file is read they are matched against the
// stream's texture palette, so one image file is loaded once.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_texture.h"

class NiSourceTexture : public NiTexture {
  NiDeclareRTTI;

 public:
  NiSourceTexture() = default;
  static NiObject* CreateObject();

  // Null when preloading is on and the renderer cannot make the texture.
  static NiSourceTexture* CreateFromFile(const char* fileName,
                                         const FormatPrefs& prefs = FormatPrefs(),
                                         bool directRender = false, bool persistent = false);
  static NiSourceTexture* Create(NiPixelData* pixels, const FormatPrefs& prefs = FormatPrefs());

  uint32_t GetWidth() const override;
  uint32_t GetHeight() const override;
  virtual void LoadPixelDataFromFile();
  // Drops the held pixel data.
  virtual void ReleasePixelData();
  virtual bool CreateRendererData();

  const NiFixedString& GetFilename() const { return m_kFilename; }
  // Standardizes the name and derives the platform name from it.
  void SetFilename(const char* name);
  const NiFixedString& GetPlatformFilename() const { return m_kPlatformFilename; }
  NiPixelData* GetSourcePixelData() const { return m_spSrcPixelData; }
  void SetSourcePixelData(NiPixelData* pixels) { m_spSrcPixelData = pixels; }
  // Renderer-ready image data from a scene file, held as an engine object
  // until its class exists.
  NiObject* GetPersistentSourceRendererData() const { return m_spPersistentSrcRendererData; }
  bool GetStatic() const { return m_bStatic; }
  void SetStatic(bool on) { m_bStatic = on; }
  bool GetDirectRender() const { return m_bDirectRender; }
  bool GetPersistent() const { return m_bPersistent; }

  static bool GetUsePreloading() { return ms_bPreload; }
  static void SetUsePreloading(bool on) { ms_bPreload = on; }
  static bool GetDestroyAppDataFlag() { return ms_bDestroyAppData; }
  static void SetDestroyAppDataFlag(bool on) { ms_bDestroyAppData = on; }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Under the stream's search path: the palette's texture of the first
  // candidate it knows, else the first candidate that opens.
  void MatchExternal(NiStream& stream);

  NiFixedString m_kFilename;
  NiFixedString m_kPlatformFilename;
  NiObjectPtr m_spPersistentSrcRendererData;
  NiPixelDataPtr m_spSrcPixelData;
  bool m_bStatic = true;
  bool m_bDirectRender = false;
  bool m_bPersistent = false;

  static bool ms_bPreload;
  static bool ms_bDestroyAppData;
};
using NiSourceTexturePtr = NiPointer<NiSourceTexture>;

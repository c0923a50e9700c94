#pragma once
// Device textures of source textures (from files, application pixels or
// renderer-ready data kept with a scene) and of source cube maps: the
// format choice and device checks, the error image that replaces what
// cannot be used, level-by-level filling with the largest levels skipped,
// and the refresh when the application changes its pixels. The texture
// preparer hands the device texture of any engine texture to the draws.
#include <cstdint>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_ref_object.h"
#include "engine/dx9/ni_dx9_texture_data.h"

class NiSourceTexture;
class NiSourceCubeMap;

class NiDX9SourceTextureData : public NiDX9TextureData {
 public:
  // Codes handed to the error-image callback.
  static constexpr uint32_t ERROR_NO_FORMAT = 0x80000004u, ERROR_NO_IMAGE = 0x80000005u,
                            ERROR_BAD_SIZE = 0x80000006u;

  // The data for a source texture, made its renderer data; a cube map goes
  // to the cube kind. Failures give a replacement image, so only a cube
  // map can answer null.
  static NiDX9SourceTextureData* Create(NiSourceTexture* texture, NiDX9Renderer* renderer);
  // Straight from a ".dds", ".tga" or ".bmp" file into a device texture,
  // read through the image converter's readers (colour of up to 32 bits
  // widened to 32-bit texels); false when the file is none of these,
  // cannot be read or its format is refused by the device.
  // `read`, when given, learns whether the file was read and gets the image
  // read when the device did not take it, so a caller reads the file once.
  struct FileRead {
    bool tried = false;
    NiPixelDataPtr pixels;
  };
  bool LoadTextureFile(const char* fileName, NiDX9Renderer* renderer,
                       const NiTexture::FormatPrefs& prefs, FileRead* read = nullptr);
  bool CreateSurf(const NiPixelData& pixels);
  bool CreateSurfFromRendererData(const NiPixelData& persistent, uint32_t d3dFormat);
  void CopyDataToSurface(const NiPixelData& pixels);
  void CopyRendererDataToSurface(const NiPixelData& persistent);
  // One level of one face into a device texture's level (2D textures and
  // the system-memory stand-ins the cube faces are filled through).
  bool CopyDataToSurfaceLevel(const NiPixelData& pixels, uint32_t level, plat::gpu::Handle texture,
                              uint32_t textureLevel, uint32_t face);
  bool CopyRendererDataToSurfaceLevel(const NiPixelData& persistent, uint32_t level,
                                      plat::gpu::Handle texture, uint32_t textureLevel,
                                      uint32_t face);

  bool InitializeFromD3DTexture(plat::gpu::Handle texture, uint32_t resourceType,
                                uint32_t levels) override;
  void Update() override;
  // True when the palette or its revision changed.
  bool UpdatePalette(NiPalette* palette);
  NiPalette* GetPalette() const override { return m_spPalette; }

  bool IsReplacement() const { return m_bReplacementData; }
  bool IsMipmapped() const { return m_bMipmap; }
  uint32_t GetFormattedSize() const { return m_uiFormattedSize; }
  uint32_t GetSkippedLevels() const { return m_uiSkippedLevels; }
  uint32_t GetSourceRevID() const { return m_uiSourceRevID; }

  // Whether a size passes the device's limits (an aspect limit of 0 is none).
  static bool FitsLimits(uint32_t width, uint32_t height, uint32_t maxWidth, uint32_t maxHeight,
                         uint32_t maxAspect);
  // Process-wide: whether mipmap mode 2 (default) builds mipmaps.
  static void SetMipmapByDefault(bool on);
  static bool GetMipmapByDefault();

 protected:
  NiDX9SourceTextureData(NiTexture* texture, NiDX9Renderer* renderer);
  // The rows of one level of one face into locked bits.
  static void CopyLevelRows(const NiPixelData& pixels, uint32_t level, uint32_t face, uint8_t* bits,
                            uint32_t pitch, uint32_t surfaceHeight);
  // One level of one face of a file read straight from disk.
  bool FillLevelFromImage(plat::gpu::Handle texture, bool cube, const NiPixelData& image,
                          uint32_t face, uint32_t level);
  bool CopyLevel(const NiPixelData& pixels, uint32_t level, plat::gpu::Handle texture,
                 uint32_t textureLevel, uint32_t face, const char* descText, const char* lockText);

  bool m_bReplacementData = false;
  bool m_bMipmap = false;
  uint32_t m_uiFormattedSize = 0;
  NiPalettePtr m_spPalette;
  uint32_t m_uiSkippedLevels = 0;
  uint32_t m_uiSourceRevID = 0;
  uint32_t m_uiPalRevID = 0;
};

class NiDX9SourceCubeMapData : public NiDX9SourceTextureData {
 public:
  static constexpr uint32_t ERROR_CUBE_SIZE = 0x80000006u, ERROR_CUBE_FORMAT = 0x80000007u,
                            ERROR_CUBE_NO_IMAGE = 0x80000008u, ERROR_CUBE_SHAPE = 0x80000009u;

  static NiDX9SourceCubeMapData* Create(NiSourceCubeMap* cubeMap, NiDX9Renderer* renderer);
  bool CreateCubeMap();
  // Every level of one face; the device fills cube faces through a
  // system-memory texture per level.
  void CopyDataToSurface(const NiPixelData& pixels, uint32_t face);
  void CopyRendererDataToSurface(const NiPixelData& persistent, uint32_t face);
  void Update() override;

 private:
  NiDX9SourceCubeMapData(NiTexture* texture, NiDX9Renderer* renderer)
      : NiDX9SourceTextureData(texture, renderer) {}
  void CopyFace(const NiPixelData& pixels, uint32_t face, bool persistent);

  uint32_t m_uiCubeSourceRevID = 0;
};

// The renderer's way to the device texture of any engine texture.
class NiDX9TexturePreparer : public NiRefObject {
 public:
  NiDX9TexturePreparer(plat::gpu::Device* device, NiDX9Renderer* renderer)
      : m_pkDevice(device), m_pkRenderer(renderer) {}
  virtual uint32_t Reserved() { return 0; }
  // Makes the renderer data when the texture has none; the device texture
  // or 0.
  virtual plat::gpu::Handle PrepareTexture(NiTexture* texture, bool& created, bool& mipmapped,
                                           bool& nonPowerOfTwo);
  virtual bool PrecacheTexture(NiTexture* texture);
  // The extra-data word of the data's format; 22 without data.
  virtual uint32_t GetTextureFormat(NiTexture* texture);

 private:
  // The texture's data, made for a source texture that has none.
  NiDX9TextureData* GetOrCreateData(NiTexture* texture, bool& created);

  plat::gpu::Device* m_pkDevice;
  NiDX9Renderer* m_pkRenderer;
};
using NiDX9TexturePreparerPtr = NiPointer<NiDX9TexturePreparer>;

#pragma once
// A cube texture from a scene file: one pixel-data object of six faces, in
// the order positive X, negative X, positive Y, negative Y, positive Z,
// negative Z. Older files name six face images or link six single images.
#include <cstdint>

#include "engine/core/ni_search_path.h"
#include "engine/core/ni_source_texture.h"

class NiSourceCubeMap : public NiSourceTexture {
  NiDeclareRTTI;

 public:
  static constexpr uint32_t FACE_NUM = 6;

  NiSourceCubeMap() = default;
  static NiObject* CreateObject();

  void LoadPixelDataFromFile() override;
  bool CreateRendererData() override;

  // Reads each named face through the search path and combines them; a face
  // no candidate opens stays empty.
  void LoadFaceFiles(const char* const* names, NiSearchPath& searchPath);
  // One six-face image from six single ones, each face's levels copied into
  // the first face's layout. Leaves the cube map without pixels when a face
  // is missing or its levels do not fit the first face's.
  bool CombineFaces(NiPixelData* const* faces);

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  bool IsOldRecord(const NiStream& stream) const;
};
using NiSourceCubeMapPtr = NiPointer<NiSourceCubeMap>;

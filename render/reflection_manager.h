#pragma once
// Wall mirrors: rectangles in world space read from "Config\Dat\mirrors.dat",
// each with its area and a room box. Each frame, before the main scan, the
// manager looks for a mirror whose room holds the camera; for the one it
// finds it scans the room from behind the mirror, draws what it found with
// the mirror-view flag up (the geometry is tagged for the mirror pass) and
// hands the corners to the application's mirror, whose reflected camera the
// main view's mirror pass draws through.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

struct RwCamera;
struct RwTransform;

struct MirrorInfo {
  CVector corner0;
  int32_t areaCode = -1;
  CVector corner1;
  float farClip = 0.0f;
  CVector corner2;
  float fogDistance = 0.0f;
  CVector corner3;
  float aspectRatio = 0.0f;
  CVector roomMin;
  float heightLow = 0.0f;
  CVector roomMax;
  float heightHigh = 0.0f;
};

class ReflectionManager {
 public:
  static constexpr int32_t kMirrorCapacity = 25;
  static constexpr uint32_t kFileCapacity = 114688;
  static constexpr size_t kLineCapacity = 255;
  static constexpr const char* kFileName = "Config\\Dat\\mirrors.dat";
  // The HUD component whose showing keeps every mirror off.
  static constexpr int32_t kClothingComponent = 14;

  ReflectionManager() = default;

  // Reads the mirror file; missing or empty: no mirrors.
  void LoadData();
  // The file's text read into the table (what LoadData does with it):
  // the mirrors read; a line past the table, cut short or too long is left
  // out with one log line.
  int32_t ParseData(const char* text, size_t size);
  void CreateCamera();
  void DestroyCamera();
  // Chooses this frame's mirror and draws its view; false: none chosen.
  bool Update();
  // The mirror chosen this frame, -1 for none (steps 2 and 3 of the update
  // on their own, for the frame's first half and for tests).
  int32_t ChooseMirror(const CVector& camera, int32_t area, bool clothingShown);

  int32_t GetCount() const { return static_cast<int32_t>(m_uiCount); }
  const MirrorInfo* GetMirror(int32_t index) const;
  int32_t GetCurrentMirror() const { return m_cCurrent; }
  int32_t GetMirrorBeingRendered() const { return m_cBeingRendered; }
  // The mirror the scan keeps to while the mirror view is built.
  const MirrorInfo* GetRenderedMirror() const { return GetMirror(m_cBeingRendered); }
  bool IsRenderingMirror() const { return m_bRendering != 0; }
  RwCamera* GetCamera() const { return m_pCamera; }
  float GetFacingValue() const { return m_fFacing; }
  const CVector& GetFacingBoxMin() const { return m_kFacingMin; }
  const CVector& GetFacingBoxMax() const { return m_kFacingMax; }
  // The aspect ratio of the mirror's view with the camera at `distance`
  // from its centre.
  static float BlendAspect(const MirrorInfo& mirror, float distance, float screenAspect);
  // Mirrors drawn since the reset (for the summary).
  uint32_t GetViewsDrawn() const { return m_uiViewsDrawn; }

  // Everything as at construction; the camera destroyed.
  void Reset();

 private:
  bool Qualifies(int32_t index, const CVector& camera, int32_t area) const;
  void DrawMirrorView(const MirrorInfo& mirror, const RwTransform& view);

  CVector m_kFacingMax;
  CVector m_kFacingMin;
  float m_fFacing = 0.0f;
  MirrorInfo m_akMirrors[kMirrorCapacity];
  uint32_t m_uiCount = 0;
  int8_t m_cCurrent = -1;
  int8_t m_cBeingRendered = -1;
  uint8_t m_bRendering = 0;
  RwCamera* m_pCamera = nullptr;
  uint32_t m_uiViewsDrawn = 0;
};

extern ReflectionManager g_ReflectionManager;

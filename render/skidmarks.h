// Skid marks: the tracks vehicles and peds leave on the ground. Each frame a
// wheel or foot skids its owner reports the contact point; reports of one
// owner join into a polyline of up to 16 points, finished marks fade out
// over 1.25 to 10 seconds by their length, and all marks draw each frame as
// one textured, alpha-blended triangle strip. Main thread only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"

class NiTexture;

struct CSkidMark {
  static constexpr int kPoints = 16;
  struct Point {
    float x, y, z, w;  // w: the half width there
  };
  Point points[kPoints] = {};
  const void* owner = nullptr;  // compared by identity only
  uint32_t lastPointTime = 0;
  uint32_t fadeStart = 0;
  uint32_t fadeEnd = 0;
  uint8_t lastIndex = 0;
  uint8_t colourKind = 0;
  uint8_t state = 0;  // 0 free, 1 growing, 2 fading
  uint8_t extended = 0;
};

class CSkidmarks {
 public:
  static constexpr int kMarks = 32;
  static constexpr uint8_t kFree = 0, kGrowing = 1, kFading = 2;

  static void Init();
  static void Shutdown();
  static void RegisterOne(const void* owner, const CVector& position, float dirX, float dirY,
                          uint8_t colourKind, int32_t widthKind);
  static void Update();
  static void Render();

  // Every record free and the texture let go.
  static void Reset();
  static const CSkidMark& Mark(int i) { return ms_aMarks[i]; }
  // Vertices of the last Render (2 x points + 3 a drawn mark).
  static uint32_t LastVertexCount() { return ms_uiLastVertices; }
  static uint32_t Now();

 private:
  static CSkidMark ms_aMarks[kMarks];
  static NiTexture* ms_pTexture;
  static uint32_t ms_uiLastVertices;
};

#pragma once
// The immediate layer's camera operations and small services: cameras made
// and let go with their rasters, a camera's raster size and view window, the
// part flags a model part's name gives, the times-33 string hash of the
// engine's keyed maps and the corona frame flag the world scan raises.
#include <cstdint>

#include "app/core/name_hash.h"

struct RwCamera;

// A camera on a new frame with a colour raster of the size and, when asked,
// a depth raster; none (and nothing left over) when any of them fails.
RwCamera* RwCameraCreateWithRasters(int32_t width, int32_t height, bool withDepth);
// The frame, both rasters and the camera; nothing without a camera.
void RwCameraDestroyWithRasters(RwCamera* camera);
// Width and height; none means the 640 x 480 virtual screen.
struct RwCameraSize {
  int32_t width = 640;
  int32_t height = 480;
};
// The rasters take the size when it differs (they are not made anew); the
// view window becomes (viewWindow, viewWindow / aspect).
void RwCameraSetSizeAndViewWindow(RwCamera* camera, const RwCameraSize* size, float viewWindow,
                                  float aspect);

// What a model part's name says of it.
struct ModelPartInfo {
  static constexpr uint8_t kIntact = 0x1;       // "_ok" in the name
  static constexpr uint8_t kDamaged = 0x2;      // "_dam"
  static constexpr uint8_t kHighDetail = 0x4;   // "_hi"
  static constexpr uint8_t kExtra = 0x8;        // begins with "extra"
  static constexpr uint8_t kWindscreen = 0x10;  // begins with "windscreen"
  uint8_t flags = 0;
  HashID nameKey = 0;

  static void Set(ModelPartInfo* info, const char* name);
};

// h = h x 33 + c over the characters (each a signed byte), modulo the table size.
uint32_t StringHashTimes33(const char* text, uint32_t tableSize);
void ZeroFloat4(float* record);

// The byte the coronas read: raised by the world scan, cleared by them.
void SetCoronaFrameFlag();
bool GetCoronaFrameFlag();
void ClearCoronaFrameFlag();

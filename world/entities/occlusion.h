#pragma once
// Occlusion volumes: boxes (flat rectangles when one size is 0) turned about
// the vertical axis, placed by the item placement files. Once a frame the
// occluders near the camera become convex shapes on the 640 x 480 virtual
// screen; an entity wholly inside a nearer shape is not drawn.
//
// Records sit in one fixed array and move between three lists: free, far and
// near. Each frame looks at no more than 16 far records and projects no more
// than 48 near ones, so a camera that jumps across the map costs one walk of
// the near list and then brings occluders back 16 a frame.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

struct COccluder {
  float width = 0.0f;   // along the turned y axis
  float length = 0.0f;  // along the turned x axis
  float height = 0.0f;
  CVector centre;
  uint16_t angle = 0;  // 65,536 units a turn
  uint16_t next = 0xffff;
  int32_t areaCode = 0;
};

// One side of a screen shape; inside is where (px - x) * dy - (py - y) * dx
// is not negative.
struct CActiveOccluderLine {
  float x = 0.0f, y = 0.0f;
  float dx = 0.0f, dy = 0.0f;
  float length = 0.0f;
};

struct CActiveOccluder {
  CActiveOccluderLine lines[6];
  float plane[4] = {};  // flat occluders: normal and constant
  uint8_t edgeCount = 0;
  uint8_t isFlat = 0;
  float depth = 0.0f;
};

// The render camera as occlusion reads it: its position, its axes (camera
// space has x along right, y along up, z along the view direction) and the
// field of view in degrees (the zoomed one while a zoom is set).
struct OcclusionCamera {
  CVector position;
  CVector right{1.0f, 0.0f, 0.0f};
  CVector up{0.0f, 0.0f, 1.0f};
  CVector forward{0.0f, 1.0f, 0.0f};
  float fieldOfView = 70.0f;
};

// The camera's service gives the frame; without one no camera is there and
// nothing is occluded. The current area comes from the world's service.

class COcclusion {
 public:
  static constexpr int32_t kMaxOccluders = 350;
  static constexpr int32_t kMaxActive = 48;
  static constexpr int32_t kFarScanPerFrame = 16;
  static constexpr float kNearDistance = 250.0f;
  static constexpr float kMaxDepth = 300.0f;
  static constexpr float kMinScreenWidth = 64.0f;
  static constexpr float kMinScreenHeight = 33.6f;

  // Every record free; lists and the far-list cursor empty.
  static void Init();
  // The placement reader passes the centre (base z + height / 2). Ignored,
  // with a log line, when all 350 records are taken or a value is not finite.
  static void AddOccluder(float x, float y, float z, float length, float width, float height,
                          float angleDegrees, int32_t areaCode);
  // Once a frame, before any IsOccluded.
  static void ProcessOccluders();
  static bool IsOccluded(const CEntity* entity);
  // Against the camera of the last ProcessOccluders.
  static bool IsOccluderNear(const COccluder& occluder);

  // For the debug display and statistics.
  static int32_t GetOccluderCount();
  // A record in use, by its index; null for a free or bad index.
  static const COccluder* GetOccluder(int32_t index);
  static int32_t GetActiveCount();
  static const CActiveOccluder* GetActive(int32_t index);
  static int32_t CountNearOccluders();
  static int32_t CountFarOccluders();

  // Camera space and screen position of a world point against the camera of
  // the last ProcessOccluders: screen = (x * 640 / z, y * 480 / z), usable
  // when z > 0.25.
  static bool ProjectPoint(const CVector& world, CVector* cameraSpace, float* screenX,
                           float* screenY);
};

// Back to the state Init leaves.
void ResetOcclusionState();

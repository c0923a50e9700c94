#pragma once
// The marker arrows: small flickering hexagons and boxes that game code
// queues in the world each frame, drawn once a frame through the Im3D
// scratch batch and then forgotten. (The floating pointers and ground icons
// of the world markers are not built yet.)
#include <cstdint>

#include "app/core/vector.h"

struct MarkerArrow {
  CVector position;
  CVector axes[3];
  float distance = 0.0f;                 // to the camera, set when queued
  uint8_t kind = 0;                      // 1-3 hexagons, 4-11 boxes, 12 a hexagon facing the camera
  uint8_t red = 0, green = 0, blue = 0;  // kind 12's colour
};

class CWorldMarkers {
 public:
  static constexpr int32_t kArrowCapacity = 32;
  static constexpr float kArrowRange = 60.0f;

  // Queues an arrow within 60 of the camera while fewer than 32 are queued.
  static bool AddArrow(const MarkerArrow& arrow);
  // Draws the queued arrows and empties the queue.
  static void Render(bool arrowsOnly);
  static int32_t GetArrowCount();
  // The arrow queue emptied (game start and restart, shutdown).
  static void Reset();
};

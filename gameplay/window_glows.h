#pragma once
// Glowing window panes and the shafts of light through them, inside an area:
// scripts register each window as a quadrilateral with its area and beam
// settings; only the current area's windows fade (in while the camera is
// within 30 units, by day too unless day-only) and draw, after the world, as
// additive camera-facing geometry in two passes. Nothing is saved. Main
// thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kWindowGlowCapacity = 300;
constexpr int32_t kWindowGlowShimmers = 9;

struct CWindowGlow {
  CVector corners[4];
  float beamLength = 0.0f;
  float beamTaper = 0.0f;
  float beamTilt = 0.0f;  // degrees
  uint8_t area = 0;
  uint8_t shimmer[2] = {};
  uint8_t kind = 0;
  uint8_t level = 0;  // 0..100
  bool dayOnly = false;
  bool extended = false;
  bool on = false;
};

// What one pass emits: vertices (position, colour, texture coordinates) and 16-bit indices.
struct WindowGlowGeometry {
  static constexpr int32_t kMaxVertices = kWindowGlowCapacity * 8;
  static constexpr int32_t kMaxIndices = kWindowGlowCapacity * 12;
  struct Vertex {
    CVector position;
    uint8_t alpha;
    float u, v;
  };
  Vertex vertices[kMaxVertices];
  uint16_t indices[kMaxIndices];
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
};

class CWindowGlows {
 public:
  // Back to the fixed record in slot 0 (start-up).
  static void Initialise();
  // Ignored when a record has the same first corner or the table is full.
  static void Add(const CVector (&corners)[4], int32_t area, float beamLength, float beamTaper,
                  float beamTilt, bool dayOnly, bool extended, int32_t kind);
  static void TurnOnInRadius(const CVector& point, float radius);
  static void TurnOffInRadius(const CVector& point, float radius);
  static void SetCurrentArea(int32_t area) { s_currentArea = area; }
  static int32_t CurrentArea() { return s_currentArea; }
  // `camera`: where the camera stands; `night`: the clock's night.
  static void Update(const CVector& camera, bool night);
  // The pane pass, and a beam pass of one kind (0 or 1), as seen from the camera.
  static void BuildPanes(const CVector& camera, WindowGlowGeometry& out);
  static void BuildBeams(const CVector& camera, int32_t kind, WindowGlowGeometry& out);
  // Draws both passes through the render layer.
  static void Render(const CVector& camera);

  static int32_t Count() { return s_count; }
  static const CWindowGlow& Record(int32_t i) { return s_glows[i]; }
  static CVector Shimmer(int32_t i) { return s_shimmer[i].offset; }
  // The glows drawn by the last Render (panes and beams).
  static int32_t LastDrawn() { return s_lastDrawn; }

  static void ResetState() { Initialise(); }
  static uint64_t HashState(uint64_t hash);

 private:
  struct ShimmerVector {
    CVector offset;
    CVector velocity;
  };
  static CWindowGlow s_glows[kWindowGlowCapacity];
  static int32_t s_count;
  static int32_t s_currentArea;
  static ShimmerVector s_shimmer[kWindowGlowShimmers];
  static int32_t s_lastDrawn;
};

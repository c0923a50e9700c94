#pragma once
// Moving across walkable triangles: the rules for stepping into a
// neighbour, straight walks that follow a line triangle by triangle, and the
// clearance test for a ped-sized disc. Also the segment operations that the
// walks and steering share (free functions over the collision layer's line).
#include <cstdint>

#include "ai/navigation/walkable_mesh_service.h"
#include "world/collision/col_model.h"

// Walk flag bits.
constexpr uint8_t kWalkClimbAllowed = 1;
constexpr uint8_t kWalkStayOnClass = 4;
constexpr uint8_t kWalkDropDownOnly = 16;

// The disc radius of HasClearance and the corner margin of FindExitEdge.
float GetWalkClearanceRadius();
void SetWalkClearanceRadius(float radius);

// Sets the clearance radius for a scope and puts the old one back.
class ScopedWalkClearance {
 public:
  explicit ScopedWalkClearance(float radius) : old_(GetWalkClearanceRadius()) {
    SetWalkClearanceRadius(radius);
  }
  ~ScopedWalkClearance() { SetWalkClearanceRadius(old_); }
  ScopedWalkClearance(const ScopedWalkClearance&) = delete;
  ScopedWalkClearance& operator=(const ScopedWalkClearance&) = delete;

 private:
  float old_;
};

namespace col_line {
float GetLength(const CColLine& line);
CVector PointAt(const CColLine& line, float t);
CVector GetMidpoint(const CColLine& line);
CVector GetPerpendicular(const CColLine& line);
// Strict crossing in x-y: 0 < t < 1 on `line` and strictly inside `other`.
bool Intersect2D(const CColLine& line, const CColLine& other, float* t, CVector* point);
float DistanceToPoint2D(const CColLine& line, const CVector& point);
float DistanceToPoint3D(const CColLine& line, const CVector& point);
CVector ProjectPoint(const CColLine& line, const CVector& point, float* t);
CVector ClosestPointToLine(const CColLine& line, const CColLine& other, float margin);
float AngleTo(const CColLine& line, const CVector& vector);
float AngleBetween(const CColLine& line, const CColLine& other);
CVector LookAheadPoint(const CColLine& line, const CVector& position, float radius, float* t);
}  // namespace col_line

bool StepToNeighbour(const WalkableLocation& location, int32_t edge, uint8_t walkFlags,
                     uint8_t surfaceClass, WalkableLocation& neighbour);
bool CanEnterClassTriangle(const WalkableLocation& neighbour, int32_t entryEdge, uint8_t walkFlags);
bool IsLowEdge(const WalkableLocation& location, int32_t edge);
int32_t FindExitEdge(const WalkableLocation& location, const CColLine& segment, int32_t entryEdge,
                     CVector& crossing, bool& blocked, uint8_t walkFlags, uint8_t surfaceClass);
// `step` +1 walks with the next-edge step, -1 with the previous-edge step.
bool WalkAroundVertex(const WalkableLocation& location, int32_t firstEdge, int32_t step,
                      WalkableLocation* last, int32_t* lastEdge, uint8_t walkFlags,
                      uint8_t surfaceClass);
bool IsBorderVertex(const WalkableLocation& location, int32_t edge, int32_t step, uint8_t walkFlags,
                    uint8_t surfaceClass);
bool HasClearance(const WalkableLocation& location, const CVector& point, int32_t entryEdge,
                  uint8_t walkFlags, uint8_t surfaceClass);
bool WalkBetweenLocations(const WalkableLocation& from, const WalkableLocation& to,
                          uint8_t walkFlags, uint8_t surfaceClass, bool clearanceAtEnd,
                          WalkableLocation* climb);
bool WalkTowardPoint(const WalkableLocation& from, const CVector& target, uint8_t walkFlags,
                     WalkableLocation* end, uint8_t surfaceClass, bool clearanceAtEnd,
                     WalkableLocation* climb);
bool CanWalkStraight(const CVector& a, const CVector& b, bool* crossesObstacle,
                     uint8_t surfaceClass, uint8_t walkFlags);

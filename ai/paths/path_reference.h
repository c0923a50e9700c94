#pragma once
// A cursor that runs along a named path at a signed speed, one segment at a
// time, and reports where it is, which way it faces and which points it
// passed. A cursor whose path was unloaded acts as on an empty path.
#include <cstdint>

#include "app/core/vector.h"

class Path;
class IPathOwner;

class PathReference {
 public:
  // Registers with the owner when there is a path.
  PathReference(Path* path, IPathOwner* owner);
  virtual ~PathReference();
  PathReference(const PathReference&) = delete;
  PathReference& operator=(const PathReference&) = delete;

  void Reset();
  // False (nothing changed) unless the path has two or more points.
  bool SetSpeed(float speed);
  float GetSpeed() const { return speed_; }
  // Moves by dt seconds; `reached` tells whether a point was passed.
  void Advance(float dt, bool& reached);
  bool GetPosition(CVector& out) const;
  // (0, elevation, heading).
  bool GetAngles(CVector& out) const;
  int32_t GetPathIndex() const;
  int32_t GetLastPointIndex() const;

  Path* GetPath() const { return path_; }
  bool IsAtEnd() const { return atEnd_ != 0; }
  uint32_t GetSegment() const { return segment_; }
  float GetDistance() const { return distance_; }
  float GetLength() const { return length_; }
  float GetHeading() const { return heading_; }
  float GetElevation() const { return elevation_; }
  // The path went: the cursor forgets it and its owner.
  void Detach();

 private:
  int32_t PointCount() const;
  void RecomputeSegment();

  Path* path_ = nullptr;
  IPathOwner* owner_ = nullptr;
  uint8_t atEnd_ = 0;
  uint32_t segment_ = 0;
  float speed_ = 0.0f;
  float distance_ = 0.0f;
  CVector direction_;
  float heading_ = 0.0f;
  float elevation_ = 0.0f;
  float length_ = 0.0f;
};

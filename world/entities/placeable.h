#pragma once
// Position and heading of everything that stands in the world, upgraded to a
// full matrix from a shared list of 750 only while tilted or moving freely.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

struct RwTransform;

struct CSimplePlacement {
  CVector position;
  float heading = 0.0f;  // radians about z; forward = (-sin h, cos h, 0)

  // Rotated about z by the heading (skipped when it is exactly 0), then
  // offset by the position. `out` may be `point`.
  static void TransformPoint(CVector& out, const CSimplePlacement& placement, const CVector& point);
  // Rotation rows (cos h, -sin h, 0), (sin h, cos h, 0), (0, 0, 1) and the
  // position as translation.
  void BuildMatrix(RwTransform& out) const;
};

class CPlaceable;

struct CMatrixLink {
  CMatrix matrix;
  CPlaceable* owner = nullptr;
  CMatrixLink* next = nullptr;
  CMatrixLink* prev = nullptr;
};

// Three lists between sentinels: temporary matrices (taken back, oldest
// first, when the free list runs dry), permanent ones and free ones.
class CMatrixLinkList {
 public:
  static constexpr int32_t kDefaultNodes = 750;
  // All nodes free. Owners still holding a node from an earlier Init fall
  // back to position and heading first.
  static void Init(int32_t count = kDefaultNodes);
  // A node for `owner` at the tail of the permanent or temporary list, or
  // null (logged) when every node is held permanently.
  static CMatrixLink* Take(CPlaceable* owner, bool permanent);
  static void MoveToPermanentTail(CMatrixLink* link);
  static void Release(CMatrixLink* link);
  static int32_t CountFree();
  static int32_t CountTemporary();
  static int32_t CountPermanent();
};

// The temporary matrix GetMatrix builds for a placeable without one; the
// next call overwrites it.
CMatrix& GetSharedTemporaryMatrix();

class CPlaceable {
 public:
  CSimplePlacement placement;
  CMatrixLink* matrix = nullptr;

  CPlaceable() = default;
  CPlaceable(const CPlaceable&) = delete;
  CPlaceable& operator=(const CPlaceable&) = delete;
  virtual ~CPlaceable();

  const CVector& GetPosition() const {
    return matrix ? matrix->matrix.position : placement.position;
  }
  CVector& GetPosition() { return matrix ? matrix->matrix.position : placement.position; }
  float GetHeading() const;
  void GetForward(CVector& out) const;
  void GetRight(CVector& out) const;
  void SetPositionXYZ(float x, float y, float z);
  void SetPosition(const CVector& p) { SetPositionXYZ(p.x, p.y, p.z); }
  void SetOrientation(float x, float y, float z);
  void SetHeading(float h) { SetOrientation(0.0f, 0.0f, h); }
  const CMatrix& GetMatrix() const;
  bool HasMatrix() const { return matrix != nullptr; }
  void SetMatrix(const CMatrix& source, bool force);
  // False (logged) when no node could be had: the placeable keeps only its
  // position and heading.
  bool AllocateMatrix();
  bool AllocateStaticMatrix();
  void RemoveMatrix();
  bool IsWithin2D(float x1, float y1, float x2, float y2) const;
  bool IsWithin3D(float x1, float y1, float z1, float x2, float y2, float z2) const;
};

void GetRightFromHeading(const CSimplePlacement& placement, CVector& out);
// The point rotated and translated by the matrix; `out` may be `point`.
CVector& TransformPointCopy(CVector& out, const CMatrix& m, const CVector& point);
inline float HeadingOfForward(const CVector& forward) { return std::atan2(-forward.x, forward.y); }

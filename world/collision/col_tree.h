#pragma once
// The spatial tree over a model's triangles: each node splits the box of the
// half that led to it into two child boxes with six planes quantised to a
// byte. Leaves name runs of the triangle array, so triangles are stored
// grouped by leaf. Queries walk it depth-first with a fixed stack.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/col_model.h"

// A node as held in memory.
struct CColTreeNode {
  uint8_t minPlane[3];
  uint8_t flags;  // bits 0-5: plane belongs to A (min x, y, z, max x, y, z); 6: A leaf; 7: B leaf
  uint8_t maxPlane[3];
  uint8_t leafCounts;  // low nibble A, high nibble B
  uint16_t childA;
  uint16_t childB;
};
static_assert(sizeof(CColTreeNode) == 12);

constexpr uint32_t kColTreeMagic = 0xEF5DCB33u;
constexpr size_t kColTreeFileNodeSize = 12;
constexpr size_t kColTreeHeaderSize = 40;  // magic, box min and max (16 each), node count
constexpr int32_t kColTreeMaxDepth = 31;
constexpr int32_t kColTreeStackSize = 32;
constexpr uint16_t kColTreeNoTriangle = 0xFFFF;

class CColTree {
 public:
  CVector boxMin;
  CVector boxMax;
  int32_t nodeCount = 0;
  CColTreeNode* nodes = nullptr;

  CColTree() = default;
  ~CColTree() { Release(); }
  CColTree(const CColTree&) = delete;
  CColTree& operator=(const CColTree&) = delete;

  void Release();
  // Takes `count` nodes in file order from `nodeBytes` (at least 12 * count
  // bytes). The tree is checked first: every inner child index above its
  // parent's and below the count, every leaf within `triangleCount`, depth at
  // most 31. False (logged, tree left empty) when it is not sound.
  bool Build(const CVector& min, const CVector& max, int32_t count, const uint8_t* nodeBytes,
             size_t byteCount, int32_t triangleCount);

  // Each returns the first triangle index, or 0xFFFF when nothing is near.
  static uint16_t StartSphereQuery(const CColTree* tree, const CVector& centre, float radius,
                                   bool flat);
  static uint16_t StartLineQuery(const CColTree* tree, const CColLine& line);
  // 0xFFFF at the end, and while no query is active.
  static uint16_t NextTriangle();
  // Nothing past this fraction of the active line query matters any more
  // (a nearer hit is held): boxes beyond it are passed over from now on.
  static void ClipLineQuery(float fraction);
  // Abandons the active query (a yes/no test that has its answer).
  static void EndQuery();

  // The decoded side a plane byte gives inside [lo, hi]; 0 and 255 give the
  // parent's sides exactly.
  static float PlaneValue(float lo, float hi, uint8_t q) {
    if (q == 0) return lo;
    if (q == 255) return hi;
    return lo + (hi - lo) * kPlaneFractions[q];
  }
  // q / 255 for every byte, so decoding a node needs no division.
  static const float kPlaneFractions[256];
  // Both child boxes of a node within the parent box.
  static void ChildBoxes(const CColTreeNode& node, const CVector& parentMin,
                         const CVector& parentMax, CVector& minA, CVector& maxA, CVector& minB,
                         CVector& maxB);
};

// Squared x-y distance from a point to the rectangle [min, max]; 0 inside.
float RectDistanceSqr2D(const CVector& min, const CVector& max, const CVector& point);

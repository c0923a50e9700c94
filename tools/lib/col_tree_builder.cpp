/*
 * Builds a binary tree over a mesh's faces and flattens it to 12-byte nodes. BuildColTree checks
 * the input, then MakeNode recursively halves a range of the face array, reordering it in place,
 * and stores each child's box as 8-bit planes relative to the parent's box. Children are measured
 * against the decoded parent box, not the exact one, so rounding does not build up into a box that
 * misses its triangles. Leaves refer to runs of the reordered array, so the faces must keep that
 * order afterwards.
 */
#include "tools/lib/col_tree_builder.h"

#include <algorithm>
#include <cmath>

#include "world/collision/col_tree.h"

namespace {

// Starts inverted, so the first point added sets both corners.
struct Box {
  CVector min{1e30f, 1e30f, 1e30f};
  CVector max{-1e30f, -1e30f, -1e30f};
  void Add(const CVector& p) {
    min = CVector(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
    max = CVector(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
  }
};

float Get(const CVector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

class Builder {
 public:
  Builder(const std::vector<CVector>& v, std::vector<ColFileFace>& f, size_t leaf)
      : verts_(v), faces_(f), leaf_(leaf) {}

  Box FaceBox(size_t begin, size_t end) const {
    Box b;
    for (size_t i = begin; i < end; ++i) {
      b.Add(verts_[faces_[i].a]);
      b.Add(verts_[faces_[i].b]);
      b.Add(verts_[faces_[i].c]);
    }
    return b;
  }

  // Handles faces [begin, end) inside the decoded box pmin to pmax. The node's slot is taken
  // before its children's, which puts the root at index 0.
  int32_t MakeNode(size_t begin, size_t end, const CVector& pmin, const CVector& pmax) {
    const int32_t index = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(CColTreeNode{});
    // Median split of the centroids along their longest extent.
    Box centres;
    for (size_t i = begin; i < end; ++i) centres.Add(Centroid(faces_[i]));
    const CVector ext = centres.max - centres.min;
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    // Five faces split into 2 and 3. Halving by count leaves neither side empty even when all
    // centroids coincide.
    const size_t mid = begin + (end - begin) / 2;
    // Only the partition around mid matters, not the order within a half. Deeper calls reorder
    // only their own range, so leaf starts already stored stay valid.
    std::nth_element(
        faces_.begin() + static_cast<long>(begin), faces_.begin() + static_cast<long>(mid),
        faces_.begin() + static_cast<long>(end), [&](const ColFileFace& x, const ColFileFace& y) {
          return Get(Centroid(x), axis) < Get(Centroid(y), axis);
        });
    const Box boxA = FaceBox(begin, mid), boxB = FaceBox(mid, end);
    CColTreeNode node{};
    for (int k = 0; k < 3; ++k) {
      const float lo = Get(pmin, k), hi = Get(pmax, k);
      // Each plane tightens the child it gains the most for.
      const bool minToA = Get(boxA.min, k) - lo >= Get(boxB.min, k) - lo;
      node.minPlane[k] = QuantiseMin(lo, hi, Get(minToA ? boxA.min : boxB.min, k));
      // Bits 0 to 2 say that child A owns the minimum plane of that axis, bits 3 to 5 the same for
      // the maximum; a clear bit means child B.
      if (minToA) node.flags |= static_cast<uint8_t>(1 << k);
      const bool maxToA = hi - Get(boxA.max, k) >= hi - Get(boxB.max, k);
      node.maxPlane[k] = QuantiseMax(lo, hi, Get(maxToA ? boxA.max : boxB.max, k));
      if (maxToA) node.flags |= static_cast<uint8_t>(1 << (k + 3));
    }
    CVector minA, maxA, minB, maxB;
    CColTree::ChildBoxes(node, pmin, pmax, minA, maxA, minB, maxB);
    const size_t countA = mid - begin, countB = end - mid;
    // A leaf child stores its first face and its count, A in the low four bits and B in the high
    // four, hence the limit of 15. Otherwise the child field holds a node index.
    if (countA <= leaf_) {
      node.flags |= 0x40;
      node.childA = static_cast<uint16_t>(begin);
      node.leafCounts |= static_cast<uint8_t>(countA);
    }
    if (countB <= leaf_) {
      node.flags |= 0x80;
      node.childB = static_cast<uint16_t>(mid);
      node.leafCounts |= static_cast<uint8_t>(countB << 4);
    }
    nodes_[static_cast<size_t>(index)] = node;
    // Recursion can reallocate nodes_, so the node is stored first and no reference is held. C++17
    // evaluates the right side of the assignment before indexing the left.
    if (countA > leaf_)
      nodes_[static_cast<size_t>(index)].childA =
          static_cast<uint16_t>(MakeNode(begin, mid, minA, maxA));
    if (countB > leaf_)
      nodes_[static_cast<size_t>(index)].childB =
          static_cast<uint16_t>(MakeNode(mid, end, minB, maxB));
    return index;
  }

  std::vector<CColTreeNode> nodes_;

 private:
  CVector Centroid(const ColFileFace& f) const {
    return (verts_[f.a] + verts_[f.b] + verts_[f.c]) * (1.0f / 3.0f);
  }
  // Rounds down with a step to spare, then lowers the plane while its decoded value is still above
  // v. For lo 0, hi 10 and v 5, 127.5 gives 126 to start from; QuantiseMax mirrors this and starts
  // from 129. A flat axis returns early to avoid dividing by zero.
  static uint8_t QuantiseMin(float lo, float hi, float v) {
    if (!(hi > lo)) return 0;
    int q = static_cast<int>(std::floor((v - lo) / (hi - lo) * 255.0f)) - 1;
    q = std::clamp(q, 0, 255);
    while (q > 0 && CColTree::PlaneValue(lo, hi, static_cast<uint8_t>(q)) > v) --q;
    return static_cast<uint8_t>(q);
  }
  static uint8_t QuantiseMax(float lo, float hi, float v) {
    if (!(hi > lo)) return 255;
    int q = static_cast<int>(std::ceil((v - lo) / (hi - lo) * 255.0f)) + 1;
    q = std::clamp(q, 0, 255);
    while (q < 255 && CColTree::PlaneValue(lo, hi, static_cast<uint8_t>(q)) < v) ++q;
    return static_cast<uint8_t>(q);
  }

  const std::vector<CVector>& verts_;
  std::vector<ColFileFace>& faces_;
  size_t leaf_;
};

}  // namespace

bool BuildColTree(const std::vector<CVector>& vertices, std::vector<ColFileFace>& faces,
                  ColTreeBlock& out, int32_t leafSize) {
  if (leafSize < 1 || leafSize > kColTreeLeafMax) return false;
  // Two faces give both halves of the root at least one. The upper limit keeps face starts and
  // node indices within 16 bits.
  if (faces.size() < 2 || faces.size() > 0x7FFF) return false;
  // Checked before building, so a refused mesh keeps its face order.
  for (const ColFileFace& f : faces)
    if (f.a >= vertices.size() || f.b >= vertices.size() || f.c >= vertices.size()) return false;
  Builder builder(vertices, faces, static_cast<size_t>(leafSize));
  const Box all = builder.FaceBox(0, faces.size());
  builder.MakeNode(0, faces.size(), all.min, all.max);
  out.min = all.min;
  out.max = all.max;
  out.nodeCount = static_cast<int32_t>(builder.nodes_.size());
  out.nodeBytes.clear();
  for (const CColTreeNode& n : builder.nodes_) {
    out.nodeBytes.push_back(n.flags);
    out.nodeBytes.push_back(n.leafCounts);
    out.nodeBytes.insert(out.nodeBytes.end(), n.minPlane, n.minPlane + 3);
    out.nodeBytes.insert(out.nodeBytes.end(), n.maxPlane, n.maxPlane + 3);
    out.nodeBytes.push_back(static_cast<uint8_t>(n.childA & 0xFF));
    out.nodeBytes.push_back(static_cast<uint8_t>(n.childA >> 8));
    out.nodeBytes.push_back(static_cast<uint8_t>(n.childB & 0xFF));
    out.nodeBytes.push_back(static_cast<uint8_t>(n.childB >> 8));
  }
  return true;
}

#pragma once
// A quadtree of rectangles over the map. An item is any record that begins
// with a CRect (its bounds); it is stored in every leaf its bounds touch, and
// a point query visits the nodes on the path down to the point's leaf.
// Quadrants split at the centre: 0 upper left, 1 upper right, 2 lower left,
// 3 lower right; a point on a centre line belongs to the right or upper side.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/core/rect.h"
#include "app/core/vector.h"

class CQuadTreeNodePool;

struct CQuadTreeItemLink {
  CQuadTreeItemLink* next = nullptr;
  CQuadTreeItemLink* previous = nullptr;
  void* item = nullptr;
};

class CQuadTreeNode {
 public:
  using ItemCallback = void (*)(const CVector2D& point, void* item, void* context);
  // Deeper trees would only exhaust the stack, never a sensible pool.
  static constexpr int kMaxLevels = 16;

  CQuadTreeNode() = default;
  // Frees this node's own item links; children belong to the pool.
  ~CQuadTreeNode();
  CQuadTreeNode(const CQuadTreeNode&) = delete;
  CQuadTreeNode& operator=(const CQuadTreeNode&) = delete;

  // Children come from `pool`; without one nothing is stored below this node.
  void Init(const CRect& rect, int levels, CQuadTreeNodePool* pool);
  // `item` must begin with its CRect bounds and outlive its stay in the tree.
  void AddItem(void* item);
  // Calls back for each item of each node from here down to the point's leaf,
  // in list order. The callback must not change the tree.
  void ForEachItemAt(const CVector2D& point, ItemCallback callback, void* context = nullptr) const;
  // -1 on a leaf.
  int GetQuadrant(const CVector2D& point) const;
  // False on a leaf; edges count as overlap.
  bool OverlapsQuadrant(const CRect& bounds, int quadrant) const;
  bool OverlapsQuadrant(const void* item, int quadrant) const {
    return OverlapsQuadrant(*static_cast<const CRect*>(item), quadrant);
  }
  CRect GetQuadrantRect(int quadrant) const;
  // Frees the item links and hands the children back to the pool. The pool
  // must still exist.
  void Clear();

  const CRect& GetRect() const { return m_rect; }
  int GetLevels() const { return m_levels; }
  int GetItemCount() const { return m_itemCount; }
  const CQuadTreeItemLink* GetFirstLink() const { return m_first; }
  const CQuadTreeNode* GetChild(int quadrant) const {
    return quadrant >= 0 && quadrant < 4 ? m_children[quadrant] : nullptr;
  }

 private:
  void FreeLinks();

  CRect m_rect;
  CQuadTreeItemLink* m_first = nullptr;
  CQuadTreeItemLink* m_last = nullptr;
  int m_itemCount = 0;
  CQuadTreeNode* m_children[4] = {};
  int m_levels = 0;
  CQuadTreeNodePool* m_pool = nullptr;
};

// A fixed number of nodes; a full pool simply refuses.
class CQuadTreeNodePool {
 public:
  explicit CQuadTreeNodePool(size_t capacity);
  ~CQuadTreeNodePool();
  CQuadTreeNodePool(const CQuadTreeNodePool&) = delete;
  CQuadTreeNodePool& operator=(const CQuadTreeNodePool&) = delete;

  // A node from the pool, or null when it is full.
  CQuadTreeNode* Allocate();
  // Clears the node and returns it; nodes of other pools are refused.
  void Free(CQuadTreeNode* node);

  size_t GetCapacity() const { return m_capacity; }
  size_t GetUsedCount() const { return m_used; }

 private:
  std::unique_ptr<CQuadTreeNode[]> m_nodes;
  std::unique_ptr<uint32_t[]> m_freeStack;  // indices of free nodes
  std::unique_ptr<bool[]> m_inUse;
  size_t m_capacity = 0;
  size_t m_freeCount = 0;
  size_t m_used = 0;
};

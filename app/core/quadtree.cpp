/*
 * Sorts items by their bounds into the leaves of a tree whose child nodes are created on demand
 * from a fixed pool. AddItem goes down into each quadrant the bounds touch and links the item only
 * at level 0, while ForEachItemAt follows a single path to one leaf. Nodes do not own items, only
 * the links to them. Clear and the pool's Free call each other to take a whole subtree apart, so
 * the pool must outlive any tree that is still to be cleared.
 */
#include "app/core/quadtree.h"

#include <functional>
#include <new>

#include "platform/log.h"

// Children are left alone because this also runs while the pool destroys its node array, when its
// in-use flags are already gone. A root has to be cleared explicitly to give its nodes back.
CQuadTreeNode::~CQuadTreeNode() { FreeLinks(); }

void CQuadTreeNode::FreeLinks() {
  for (CQuadTreeItemLink* link = m_first; link;) {
    CQuadTreeItemLink* next = link->next;
    delete link;
    link = next;
  }
  m_first = m_last = nullptr;
  m_itemCount = 0;
}

void CQuadTreeNode::Clear() {
  FreeLinks();
  for (CQuadTreeNode*& child : m_children) {
    // Free clears the child before releasing it, so this recurses to the leaves; kMaxLevels bounds
    // the depth.
    if (child && m_pool) m_pool->Free(child);
    child = nullptr;
  }
}

void CQuadTreeNode::Init(const CRect& rect, int levels, CQuadTreeNodePool* pool) {
  // Must come before m_pool is replaced, so that old children return to the pool they came from.
  Clear();
  if (levels < 0 || levels > kMaxLevels) {
    plat::Log("CQuadTreeNode::Init: %d levels out of range 0..%d, clamped", levels, kMaxLevels);
    levels = levels < 0 ? 0 : kMaxLevels;
  }
  m_rect = rect;
  m_levels = levels;
  m_pool = pool;
}

int CQuadTreeNode::GetQuadrant(const CVector2D& point) const {
  if (m_levels == 0) return -1;
  const float cx = (m_rect.left + m_rect.right) * 0.5f;
  const float cy = (m_rect.top + m_rect.bottom) * 0.5f;
  // Only the centre is compared, so a point outside the rectangle still gets the quadrant on its
  // side.
  const bool rightSide = !(point.x < cx);
  const bool upperSide = !(point.y < cy);
  return (upperSide ? 0 : 2) + (rightSide ? 1 : 0);
}

CRect CQuadTreeNode::GetQuadrantRect(int quadrant) const {
  const float cx = (m_rect.left + m_rect.right) * 0.5f;
  const float cy = (m_rect.top + m_rect.bottom) * 0.5f;
  switch (quadrant) {
    case 0:
      return CRect(m_rect.left, m_rect.top, cx, cy);
    case 1:
      return CRect(cx, m_rect.top, m_rect.right, cy);
    case 2:
      return CRect(m_rect.left, cy, cx, m_rect.bottom);
    case 3:
      return CRect(cx, cy, m_rect.right, m_rect.bottom);
    default:
      return CRect();
  }
}

bool CQuadTreeNode::OverlapsQuadrant(const CRect& bounds, int quadrant) const {
  if (m_levels == 0) return false;
  if (quadrant < 0 || quadrant > 3) {
    plat::Log("CQuadTreeNode::OverlapsQuadrant: quadrant %d out of range", quadrant);
    return false;
  }
  const CRect child = GetQuadrantRect(quadrant);
  // Top is the larger y. With a rectangle of 0 to 100 both ways, bounds of x 40 to 60 and y 10 to
  // 20 touch quadrants 2 and 3, and the item goes into both.
  return bounds.right >= child.left && bounds.left <= child.right && bounds.top >= child.bottom &&
         bounds.bottom <= child.top;
}

void CQuadTreeNode::AddItem(void* item) {
  if (!item) {
    plat::Log("CQuadTreeNode::AddItem: null item refused");
    return;
  }
  if (m_levels > 0) {
    const CRect& bounds = *static_cast<const CRect*>(item);
    for (int i = 0; i < 4; ++i) {
      if (!OverlapsQuadrant(bounds, i)) continue;
      if (!m_children[i]) {
        CQuadTreeNode* child = m_pool ? m_pool->Allocate() : nullptr;
        if (!child) {
          plat::Log("CQuadTreeNode::AddItem: no node for quadrant %d, item not stored below", i);
          // The other quadrants are still tried, so an item can end up stored in only some of the
          // leaves it touches.
          continue;
        }
        child->Init(GetQuadrantRect(i), m_levels - 1, m_pool);
        m_children[i] = child;
      }
      m_children[i]->AddItem(item);
    }
    return;
  }
  auto* link = new (std::nothrow) CQuadTreeItemLink;
  if (!link) {
    plat::Log("CQuadTreeNode::AddItem: out of memory for an item link");
    return;
  }
  // Appending keeps the list in insertion order. Nothing checks for duplicates: an item added
  // twice is called back twice.
  link->item = item;
  link->previous = m_last;
  if (m_last)
    m_last->next = link;
  else
    m_first = link;
  m_last = link;
  ++m_itemCount;
}

void CQuadTreeNode::ForEachItemAt(const CVector2D& point, ItemCallback callback,
                                  void* context) const {
  if (!callback) return;
  for (const CQuadTreeNode* node = this; node;) {
    // Items are passed on without a bounds test; the callback has to check whether the point is
    // really inside.
    for (const CQuadTreeItemLink* link = node->m_first; link; link = link->next)
      callback(point, link->item, context);
    const int quadrant = node->GetQuadrant(point);
    if (quadrant < 0) break;
    node = node->m_children[quadrant];
  }
}

// With capacity 3 the stack holds 2, 1, 0, and Allocate pops from the end. The free count and the
// used count add up to the capacity from here on.
CQuadTreeNodePool::CQuadTreeNodePool(size_t capacity)
    : m_nodes(new CQuadTreeNode[capacity]),
      m_freeStack(new uint32_t[capacity]),
      m_inUse(new bool[capacity]()),
      m_capacity(capacity),
      m_freeCount(capacity) {
  // Hand out the lowest index first.
  for (size_t i = 0; i < capacity; ++i) m_freeStack[i] = static_cast<uint32_t>(capacity - 1 - i);
}

CQuadTreeNodePool::~CQuadTreeNodePool() = default;

CQuadTreeNode* CQuadTreeNodePool::Allocate() {
  if (m_freeCount == 0) return nullptr;
  const uint32_t index = m_freeStack[--m_freeCount];
  m_inUse[index] = true;
  ++m_used;
  // A recycled node still has its old rectangle and levels, so the caller must run Init before
  // using it.
  return &m_nodes[index];
}

void CQuadTreeNodePool::Free(CQuadTreeNode* node) {
  const std::less<const CQuadTreeNode*> before;
  const CQuadTreeNode* first = m_nodes.get();
  // std::less orders unrelated pointers reliably, which the plain operator does not promise; the
  // subtraction below is valid only after this test.
  if (!node || before(node, first) || !before(node, first + m_capacity)) {
    plat::Log("CQuadTreeNodePool::Free: node not from this pool, ignored");
    return;
  }
  const size_t index = static_cast<size_t>(node - first);
  // Pushing an index twice would later hand the same node to two owners.
  if (!m_inUse[index]) {
    plat::Log("CQuadTreeNodePool::Free: node %zu is already free", index);
    return;
  }
  node->Clear();
  m_inUse[index] = false;
  m_freeStack[m_freeCount++] = static_cast<uint32_t>(index);
  --m_used;
}

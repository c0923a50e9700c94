#include "world/models/model_name_tree.h"

#include <cstring>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int32_t kNone = -1;
// Indices are stored shifted left by one in a signed 16-bit link.
constexpr int32_t kMaxCapacity = 16383;
constexpr int32_t kMaxDepth = 64;

int16_t MakeLink(int32_t child, bool heavy) {
  return static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(child) << 1) |
                              (heavy ? 1 : 0));
}
}  // namespace

bool CModelNameTree::Create(int32_t capacity, KeyOf keyOf, const void* context) {
  Destroy();
  if (capacity <= 0 || capacity > kMaxCapacity || !keyOf) {
    plat::Log("CModelNameTree: refused capacity %d", capacity);
    return false;
  }
  capacity_ = capacity;
  block_ = static_cast<int16_t*>(MemAllocate(GetBlockBytes()));
  if (!block_) {
    capacity_ = 0;
    return false;
  }
  keyOf_ = keyOf;
  context_ = context;
  for (int32_t i = 0; i < capacity_; ++i) ClearNode(i);
  block_[2 * capacity_] = static_cast<int16_t>(kNone);
  return true;
}

void CModelNameTree::Destroy() {
  if (block_) MemFree(block_);
  block_ = nullptr;
  capacity_ = 0;
}

size_t CModelNameTree::GetBlockBytes() const {
  return (static_cast<size_t>(capacity_) * 2 + 1) * sizeof(int16_t);
}

int32_t CModelNameTree::GetRoot() const { return block_ ? block_[2 * capacity_] : kNone; }

int32_t CModelNameTree::Child(int32_t node, int side) const { return block_[2 * node + side] >> 1; }

bool CModelNameTree::Heavy(int32_t node, int side) const {
  return (block_[2 * node + side] & 1) != 0;
}

void CModelNameTree::SetChild(int32_t node, int side, int32_t child) {
  block_[2 * node + side] = MakeLink(child, Heavy(node, side));
}

int CModelNameTree::Balance(int32_t node) const {
  if (Heavy(node, kLeft)) return -1;
  if (Heavy(node, kRight)) return 1;
  return 0;
}

// Only the balance bits change: the child parts of both links stay.
void CModelNameTree::SetBalance(int32_t node, int balance) {
  int16_t* const link = block_ + 2 * node;
  link[kLeft] = static_cast<int16_t>((link[kLeft] & ~1) | (balance < 0 ? 1 : 0));
  link[kRight] = static_cast<int16_t>((link[kRight] & ~1) | (balance > 0 ? 1 : 0));
}

void CModelNameTree::ClearNode(int32_t node) {
  block_[2 * node + kLeft] = MakeLink(kNone, false);
  block_[2 * node + kRight] = MakeLink(kNone, false);
}

bool CModelNameTree::Insert(int32_t index) {
  if (!block_ || index < 0 || index >= capacity_) return false;
  const uint32_t key = Key(index);
  // Down to the empty link, remembering the way: the depth of a balanced
  // tree of 16,383 nodes is far below the bound.
  int32_t path[kMaxDepth];
  int sides[kMaxDepth];
  int32_t depth = 0;
  // A branch per level rather than a select: names often arrive in runs of
  // near keys, and a predicted branch lets the next level's reads start.
  const int16_t* const links = block_;
  for (int32_t node = GetRoot(); node != kNone; ++depth) {
    if (depth == kMaxDepth) return false;
    const uint32_t nodeKey = Key(node);
    if (key == nodeKey) return false;
    path[depth] = node;
    if (key < nodeKey) {
      sides[depth] = kLeft;
      node = links[2 * node + kLeft] >> 1;
    } else {
      sides[depth] = kRight;
      node = links[2 * node + kRight] >> 1;
    }
  }
  ClearNode(index);
  // Back up while the subtree below grew; it stops at the first node whose
  // height stays, the new subtree root linked into that node's parent.
  int32_t top = index;
  int32_t at = depth;
  while (at > 0) {
    const int32_t node = path[--at];
    const int side = sides[at];
    SetChild(node, side, top);
    const int toward = side == kLeft ? -1 : 1;
    const int balance = Balance(node);
    if (balance == 0) {
      SetBalance(node, toward);
      top = node;
      continue;
    }
    if (balance == -toward) {
      SetBalance(node, 0);
      top = node;
    } else {
      top = RotateAfterGrow(node, side);
    }
    break;
  }
  if (at == 0)
    block_[2 * capacity_] = static_cast<int16_t>(top);
  else
    SetChild(path[at - 1], sides[at - 1], top);
  return true;
}

// `side` of `node` is two levels deeper than the other side.
int32_t CModelNameTree::RotateAfterGrow(int32_t node, int side) {
  const int other = 1 - side;
  const int toward = side == kLeft ? -1 : 1;
  const int32_t child = Child(node, side);
  if (Balance(child) == toward) {
    // Single rotation.
    SetChild(node, side, Child(child, other));
    SetChild(child, other, node);
    SetBalance(node, 0);
    SetBalance(child, 0);
    return child;
  }
  // Double rotation through the grandchild on the inner side.
  const int32_t grand = Child(child, other);
  const int grandBalance = Balance(grand);
  SetChild(child, other, Child(grand, side));
  SetChild(node, side, Child(grand, other));
  SetChild(grand, side, child);
  SetChild(grand, other, node);
  SetBalance(node, grandBalance == toward ? -toward : 0);
  SetBalance(child, grandBalance == -toward ? toward : 0);
  SetBalance(grand, 0);
  return grand;
}

int32_t CModelNameTree::Find(uint32_t key) const {
  int32_t node = GetRoot();
  // The depth of a balanced tree of 16,383 nodes is far below the bound.
  for (int32_t steps = 0; node != kNone && steps < kMaxDepth; ++steps) {
    const uint32_t nodeKey = Key(node);
    if (key == nodeKey) return node;
    node = Child(node, key < nodeKey ? kLeft : kRight);
  }
  return kNone;
}

bool CModelNameTree::Remove(int32_t index) {
  if (!block_ || index < 0 || index >= capacity_) return false;
  bool shrunk = false;
  bool removed = false;
  const int32_t root = RemoveAt(GetRoot(), Key(index), index, &shrunk, &removed);
  block_[2 * capacity_] = static_cast<int16_t>(root);
  if (removed) ClearNode(index);
  return removed;
}

int32_t CModelNameTree::RemoveAt(int32_t node, uint32_t key, int32_t index, bool* shrunk,
                                 bool* removed) {
  if (node == kNone) {
    *shrunk = false;
    return kNone;
  }
  const uint32_t nodeKey = Key(node);
  if (key != nodeKey) {
    const int side = key < nodeKey ? kLeft : kRight;
    SetChild(node, side, RemoveAt(Child(node, side), key, index, shrunk, removed));
    return *shrunk ? RebalanceAfterShrink(node, side, shrunk) : node;
  }
  // Another index holds the key: this one is not in the tree.
  if (node != index) {
    *shrunk = false;
    return node;
  }
  *removed = true;
  const int32_t left = Child(node, kLeft);
  const int32_t right = Child(node, kRight);
  if (left == kNone || right == kNone) {
    *shrunk = true;
    return left == kNone ? right : left;
  }
  // Two children: the in-order neighbour on the deeper side takes the place.
  const int side = Balance(node) < 0 ? kLeft : kRight;
  int32_t taken = kNone;
  const int32_t rest = RemoveExtreme(Child(node, side), 1 - side, &taken, shrunk);
  SetChild(taken, side, rest);
  SetChild(taken, 1 - side, Child(node, 1 - side));
  SetBalance(taken, Balance(node));
  return *shrunk ? RebalanceAfterShrink(taken, side, shrunk) : taken;
}

// Takes the outermost node on `side` out of the subtree at `node`.
int32_t CModelNameTree::RemoveExtreme(int32_t node, int side, int32_t* taken, bool* shrunk) {
  const int32_t next = Child(node, side);
  if (next == kNone) {
    *taken = node;
    *shrunk = true;
    return Child(node, 1 - side);
  }
  SetChild(node, side, RemoveExtreme(next, side, taken, shrunk));
  return *shrunk ? RebalanceAfterShrink(node, side, shrunk) : node;
}

// `side` of `node` became one level shallower.
int32_t CModelNameTree::RebalanceAfterShrink(int32_t node, int side, bool* shrunk) {
  const int toward = side == kLeft ? -1 : 1;
  const int balance = Balance(node);
  if (balance == toward) {
    SetBalance(node, 0);
    return node;  // still shrunk
  }
  if (balance == 0) {
    SetBalance(node, -toward);
    *shrunk = false;
    return node;
  }
  // The other side is now two levels deeper.
  const int other = 1 - side;
  const int32_t child = Child(node, other);
  const int childBalance = Balance(child);
  if (childBalance == 0) {
    SetChild(node, other, Child(child, side));
    SetChild(child, side, node);
    SetBalance(node, -toward);
    SetBalance(child, toward);
    *shrunk = false;
    return child;
  }
  return RotateAfterGrow(node, other);  // still shrunk
}

bool CModelNameTree::Replace(int32_t from, int32_t to) {
  if (!block_ || from < 0 || from >= capacity_ || to < 0 || to >= capacity_ || from == to)
    return false;
  const uint32_t key = Key(from);
  if (Key(to) != key) return false;
  int32_t parent = kNone;
  int side = kLeft;
  int32_t node = GetRoot();
  for (int32_t steps = 0; node != kNone && node != from && steps < 64; ++steps) {
    const uint32_t nodeKey = Key(node);
    if (nodeKey == key) return false;  // the key's node is another index
    parent = node;
    side = key < nodeKey ? kLeft : kRight;
    node = Child(node, side);
  }
  if (node != from) return false;
  block_[2 * to + kLeft] = block_[2 * from + kLeft];
  block_[2 * to + kRight] = block_[2 * from + kRight];
  ClearNode(from);
  if (parent == kNone)
    block_[2 * capacity_] = static_cast<int16_t>(to);
  else
    SetChild(parent, side, to);
  return true;
}

bool CModelNameTree::CheckInvariants(int32_t* nodeCount, std::string* why) const {
  int32_t count = 0;
  if (nodeCount) *nodeCount = 0;
  if (!block_) return true;
  const int32_t height = CheckSubtree(GetRoot(), 0, &count, -1, int64_t{1} << 32, why);
  if (nodeCount) *nodeCount = count;
  return height >= 0;
}

// Height of the subtree, or -1 when something is wrong. Keys of the subtree
// must lie strictly between lo and hi.
int32_t CModelNameTree::CheckSubtree(int32_t node, int32_t depth, int32_t* count, int64_t lo,
                                     int64_t hi, std::string* why) const {
  if (node == kNone) return 0;
  if (node < 0 || node >= capacity_ || depth > 64 || ++*count > capacity_) {
    if (why) *why = "link out of range or a cycle at node " + std::to_string(node);
    return -1;
  }
  const int64_t key = Key(node);
  if (key <= lo || key >= hi) {
    if (why) *why = "key out of order at node " + std::to_string(node);
    return -1;
  }
  if (Heavy(node, kLeft) && Heavy(node, kRight)) {
    if (why) *why = "both balance bits set at node " + std::to_string(node);
    return -1;
  }
  const int32_t lh = CheckSubtree(Child(node, kLeft), depth + 1, count, lo, key, why);
  if (lh < 0) return -1;
  const int32_t rh = CheckSubtree(Child(node, kRight), depth + 1, count, key, hi, why);
  if (rh < 0) return -1;
  if (rh - lh != Balance(node)) {
    if (why) *why = "balance bits wrong at node " + std::to_string(node);
    return -1;
  }
  return 1 + (lh > rh ? lh : rh);
}

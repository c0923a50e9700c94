#pragma once
// A balanced search tree over model indices, ordered by the unsigned name
// key of each index, kept in one block: two 16-bit links per index (child
// index shifted left by one, bit 0 set when that side is one level deeper;
// -1 shifted for no child) and one 16-bit root index after them. The tree
// asks its owner for the key of an index.
#include <cstdint>
#include <string>

class CModelNameTree {
 public:
  using KeyOf = uint32_t (*)(const void* context, int32_t index);

  CModelNameTree() = default;
  ~CModelNameTree() { Destroy(); }
  CModelNameTree(const CModelNameTree&) = delete;
  CModelNameTree& operator=(const CModelNameTree&) = delete;

  // `capacity` indices at most (up to 16,383); false when the block cannot
  // be had, and the tree then does not exist.
  bool Create(int32_t capacity, KeyOf keyOf, const void* context);
  void Destroy();
  bool Exists() const { return block_ != nullptr; }

  // False when the key is already present (the tree is left as it was) or
  // the index is out of range.
  bool Insert(int32_t index);
  // The index holding the key, or -1.
  int32_t Find(uint32_t key) const;
  // Takes the index out when it is the node of its key; false otherwise.
  bool Remove(int32_t index);
  // `to` takes the place of the node `from`; both must share a key.
  bool Replace(int32_t from, int32_t to);

  int32_t GetRoot() const;
  int32_t GetCapacity() const { return capacity_; }
  size_t GetBlockBytes() const;
  // The block as laid out above (GetBlockBytes() long), for dumps and checks.
  const int16_t* GetBlock() const { return block_; }
  // Order, balance bits and node count; `why` says what is wrong.
  bool CheckInvariants(int32_t* nodeCount, std::string* why) const;

 private:
  int32_t Child(int32_t node, int side) const;
  bool Heavy(int32_t node, int side) const;
  void SetChild(int32_t node, int side, int32_t child);
  // -1 left deeper, 0 even, +1 right deeper.
  int Balance(int32_t node) const;
  void SetBalance(int32_t node, int balance);
  void ClearNode(int32_t node);
  uint32_t Key(int32_t index) const { return keyOf_(context_, index); }

  int32_t RemoveAt(int32_t node, uint32_t key, int32_t index, bool* shrunk, bool* removed);
  int32_t RemoveExtreme(int32_t node, int side, int32_t* taken, bool* shrunk);
  int32_t RotateAfterGrow(int32_t node, int side);
  int32_t RebalanceAfterShrink(int32_t node, int side, bool* shrunk);
  int32_t CheckSubtree(int32_t node, int32_t depth, int32_t* count, int64_t lo, int64_t hi,
                       std::string* why) const;

  int16_t* block_ = nullptr;
  int32_t capacity_ = 0;
  KeyOf keyOf_ = nullptr;
  const void* context_ = nullptr;
};

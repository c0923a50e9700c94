#pragma once
// A fixed-capacity list kept in ascending key order, drawn from the far end:
// the back-to-front lists of the world pass. Its nodes come from one pool
// made at Init, so inserting and clearing never allocate; a full pool
// refuses the insertion.
#include <cstdint>

class CSortedEntityList {
 public:
  struct Node {
    void* item = nullptr;
    float key = 0.0f;
    Node* previous = nullptr;
    Node* next = nullptr;
  };

  CSortedEntityList();
  ~CSortedEntityList();
  CSortedEntityList(const CSortedEntityList&) = delete;
  CSortedEntityList& operator=(const CSortedEntityList&) = delete;

  // A pool of `count` nodes, all free; an earlier pool is let go first. A
  // count below 1 leaves the list without a pool (every insertion refused).
  void Init(int32_t count);
  // Lets the pool go; the list refuses insertions until the next Init.
  void Release();
  // Stored just before the first entry whose key is not smaller, so an
  // equal key goes in front of those already there. Null when full.
  Node* Insert(void* item, float key);
  // Every used node back onto the free list.
  void Clear();

  // The used entries: nearest (smallest key) and farthest; null when empty.
  Node* First() const;
  Node* Last() const;
  // The neighbours of a used node; null past either end.
  Node* Next(const Node* node) const;
  Node* Previous(const Node* node) const;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  void LinkEmpty();

  Node usedHead_, usedTail_, freeHead_, freeTail_;
  Node* pool_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};

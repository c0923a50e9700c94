#pragma once
// Doubly linked lists of record pointers whose nodes come from one block
// allocated at start-up. A free list and an in-use list over the same
// records share that block, so moving a record between them relinks a node
// and never allocates.
#include <cstdint>

namespace ZQ {

class BaseList {
 public:
  virtual ~BaseList() = default;
};

template <typename T>
class List;

template <typename T>
class List<T*> : public BaseList {
 public:
  struct Node {
    T* item = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() override { Shutdown(); }

  // Allocates a block of `capacity` cleared nodes that this list owns and
  // puts them all on the free-node chain.
  void Init(int32_t capacity) {
    Shutdown();
    capacity_ = capacity;
    block_ = capacity > 0 ? new Node[static_cast<uint32_t>(capacity)]() : nullptr;
    source_ = this;
    ownsBlock_ = 1;
    externalBlock_ = 0;
    ResetPool();
  }

  // Draws this list's nodes from `owner`'s block from now on.
  void Borrow(List& owner) {
    capacity_ = owner.capacity_;
    ++owner.sharing_;
    block_ = nullptr;
    freeChain_ = nullptr;
    ownsBlock_ = 0;
    source_ = &owner;
  }

  // False when the source has no free node left (the pools are sized so
  // that this does not happen).
  bool Append(T* item) {
    if (!source_ || !source_->freeChain_) return false;
    Node* node = source_->freeChain_;
    source_->freeChain_ = node->next;
    node->item = item;
    node->prev = last_;
    node->next = nullptr;
    if (last_)
      last_->next = node;
    else
      first_ = node;
    last_ = node;
    ++count_;
    return true;
  }

  // Links an already chained run into the list ahead of `before` (null: at
  // the end). The caller adjusts the count.
  Node* InsertRange(Node* before, Node* firstNode, Node* lastNode) {
    if (count_ == 0) {
      first_ = firstNode;
      last_ = lastNode;
      firstNode->prev = nullptr;
      lastNode->next = nullptr;
      return firstNode;
    }
    if (!before) {
      Node* oldLast = last_;
      oldLast->next = firstNode;
      firstNode->prev = oldLast;
      lastNode->next = nullptr;
      last_ = lastNode;
      return oldLast;
    }
    firstNode->prev = before->prev;
    lastNode->next = before;
    if (before->prev)
      before->prev->next = firstNode;
    else
      first_ = firstNode;
    before->prev = lastNode;
    return before;
  }

  // Moves `node` (null: the source's last node) from `source` into
  // `destination` ahead of `before` (null: at the end).
  static Node* MoveNode(List& destination, Node* before, List& source, Node* node) {
    if (!node) node = source.last_;
    if (!node) return nullptr;
    if (node->prev)
      node->prev->next = node->next;
    else
      source.first_ = node->next;
    if (node->next)
      node->next->prev = node->prev;
    else
      source.last_ = node->prev;
    --source.count_;
    node->prev = node->next = nullptr;
    Node* result = destination.InsertRange(before, node, node);
    ++destination.count_;
    return result;
  }

  // The first node holding `item`, scanning from the front.
  Node* Find(const T* item) const {
    for (Node* n = first_; n; n = n->next)
      if (n->item == item) return n;
    return nullptr;
  }

  // Gives every node back to the source's chain and detaches the list.
  void ReleaseNodes() {
    if (first_ && source_) {
      last_->next = source_->freeChain_;
      source_->freeChain_ = first_;
    }
    if (source_ && source_ != this && source_->sharing_ > 0) --source_->sharing_;
    first_ = last_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    if (ownsBlock_ && !externalBlock_) delete[] block_;
    block_ = nullptr;
    freeChain_ = nullptr;
    source_ = nullptr;
    ownsBlock_ = 0;
  }

  // Frees an owned block and clears every field.
  void Shutdown() {
    if (ownsBlock_ && !externalBlock_) delete[] block_;
    if (source_ && source_ != this && source_->sharing_ > 0) --source_->sharing_;
    first_ = last_ = nullptr;
    block_ = nullptr;
    freeChain_ = nullptr;
    capacity_ = count_ = 0;
    ownsBlock_ = externalBlock_ = 0;
    source_ = nullptr;
    sharing_ = 0;
  }

  Node* First() const { return first_; }
  Node* Last() const { return last_; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t SharingCount() const { return sharing_; }
  const List* Source() const { return source_; }
  // Nodes left on this owner's free-node chain.
  int32_t FreeNodeCount() const {
    int32_t n = 0;
    for (const Node* f = freeChain_; f; f = f->next) ++n;
    return n;
  }

 private:
  void ResetPool() {
    freeChain_ = nullptr;
    for (int32_t i = 0; i < capacity_; ++i) {
      block_[i].next = freeChain_;
      freeChain_ = &block_[i];
    }
    count_ = 0;
  }

  Node* first_ = nullptr;
  Node* last_ = nullptr;
  Node* block_ = nullptr;
  Node* freeChain_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t ownsBlock_ = 0;
  int32_t externalBlock_ = 0;
  List* source_ = nullptr;
  int32_t sharing_ = 0;
};

}  // namespace ZQ

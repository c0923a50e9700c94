/*
 * Keeps two doubly linked lists over one node pool, used and free, each closed by a head and a
 * tail node that belong to the list object itself. Insert takes the first free node and links it
 * into the used list at its sorted place, and Clear moves nodes back. Init must come first, since
 * until then the free list is empty and Insert returns null.
 */
#include "render/sorted_entity_list.h"

namespace {
constexpr float kHeadKey = 0.0f;
constexpr float kTailKey = 100000000.0f;

// `at` may be a tail but not a head, whose previous is null. The last line must come last, because
// the two before it read the old at->previous.
void LinkBefore(CSortedEntityList::Node* node, CSortedEntityList::Node* at) {
  node->previous = at->previous;
  node->next = at;
  at->previous->next = node;
  at->previous = node;
}

void Unlink(CSortedEntityList::Node* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
  node->previous = node->next = nullptr;
}
}  // namespace

CSortedEntityList::CSortedEntityList() { LinkEmpty(); }

CSortedEntityList::~CSortedEntityList() { Release(); }

void CSortedEntityList::LinkEmpty() {
  usedHead_.key = kHeadKey;
  usedTail_.key = kTailKey;
  usedHead_.previous = nullptr;
  usedHead_.next = &usedTail_;
  usedTail_.previous = &usedHead_;
  usedTail_.next = nullptr;
  freeHead_.previous = nullptr;
  freeHead_.next = &freeTail_;
  freeTail_.previous = &freeHead_;
  freeTail_.next = nullptr;
  count_ = 0;
}

void CSortedEntityList::Init(int32_t count) {
  Release();
  if (count < 1) return;
  pool_ = new Node[static_cast<uint32_t>(count)];
  capacity_ = count;
  for (int32_t i = 0; i < count; ++i) LinkBefore(&pool_[i], &freeTail_);
}

void CSortedEntityList::Release() {
  delete[] pool_;
  pool_ = nullptr;
  capacity_ = 0;
  // The end nodes still point into the deleted pool until this relinks them.
  LinkEmpty();
}

CSortedEntityList::Node* CSortedEntityList::Insert(void* item, float key) {
  // The tail is recognised by its address, so a key above kTailKey still stops there.
  Node* at = usedHead_.next;
  while (at != &usedTail_ && at->key < key) at = at->next;
  Node* node = freeHead_.next;
  if (node == &freeTail_) return nullptr;
  Unlink(node);
  node->item = item;
  node->key = key;
  LinkBefore(node, at);
  ++count_;
  return node;
}

void CSortedEntityList::Clear() {
  while (usedHead_.next != &usedTail_) {
    Node* node = usedHead_.next;
    Unlink(node);
    // Each node goes to the front of the free list, so the last one cleared is the first reused.
    LinkBefore(node, freeHead_.next);
  }
  count_ = 0;
}

CSortedEntityList::Node* CSortedEntityList::First() const {
  return usedHead_.next != &usedTail_ ? usedHead_.next : nullptr;
}

CSortedEntityList::Node* CSortedEntityList::Last() const {
  return usedTail_.previous != &usedHead_ ? usedTail_.previous : nullptr;
}

CSortedEntityList::Node* CSortedEntityList::Next(const Node* node) const {
  return node && node->next != &usedTail_ ? node->next : nullptr;
}

CSortedEntityList::Node* CSortedEntityList::Previous(const Node* node) const {
  return node && node->previous != &usedHead_ ? node->previous : nullptr;
}

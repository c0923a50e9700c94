#pragma once
// Sector-list words and the records with which a moving entity remembers the
// list nodes it occupies. Both live in fixed pools (world/entities/pools.h).
#include <cstdint>

class CSector;

// One 32-bit word: bits 0-17 an EntityRef (bits 0-3 pool kind, bits 4-17
// slot), bits 18-31 the PtrNode-pool index of the next node, all ones at the
// end of a list. A list head points at the first node's word, or is null.
struct PtrNode {
  uint32_t word;

  uint32_t EntityRef() const { return word & kEntityRefMask; }
  int32_t Kind() const { return static_cast<int32_t>(word & 0xF); }
  int32_t Slot() const { return static_cast<int32_t>((word >> 4) & 0x3FFF); }
  uint32_t NextIndex() const { return word >> kNextShift; }
  bool IsLast() const { return NextIndex() == kEndIndex; }
  void SetEntityRef(uint32_t ref) { word = (word & ~kEntityRefMask) | (ref & kEntityRefMask); }
  void SetNextIndex(uint32_t index) {
    word = (word & kEntityRefMask) | ((index & kEndIndex) << kNextShift);
  }

  static constexpr uint32_t kEntityRefMask = 0x3FFFF;
  static constexpr int kNextShift = 18;
  static constexpr uint32_t kEndIndex = 0x3FFF;
};
static_assert(sizeof(PtrNode) == 4);

constexpr uint32_t MakeEntityRef(int32_t kind, int32_t slot) {
  return (static_cast<uint32_t>(kind) & 0xF) | ((static_cast<uint32_t>(slot) & 0x3FFF) << 4);
}

// Storage base of the PtrNode pool, set by CPools::Initialise (null before).
extern PtrNode* PtrNodeBase;

// Index of `node` in the PtrNode pool, or -1 (logged) when it is not a node.
int32_t GetPtrNodeIndex(const PtrNode* node);
// The node at `index`, or null for the end marker or an index outside the
// pool (the latter logged).
PtrNode* GetPtrNodeAt(uint32_t index);
// The node that follows `node` in its list, or null at the end.
PtrNode* GetNextPtrNode(const PtrNode* node);

// A zeroed node, or null when the pool is full (logged once until a node is
// handed out again) or not created. Callers must test for null.
PtrNode* NewPtrNode();
// Forgets that a full pool was logged (the state reset).
void ResetPtrNodeLog();
void DeletePtrNode(PtrNode* node);
// Unlinks `node` from the list at `head` without freeing it. A node that is
// not in the list is logged and left alone.
void RemovePtrNode(PtrNode* node, PtrNode*& head);
// Unlinks and frees every node of the list; the head ends null.
void ClearPtrNodeList(PtrNode*& head);

// One per sector list a moving entity is linked into; chained per entity.
struct EntryInfoNode {
  PtrNode** listHead;
  PtrNode* node;
  CSector* sector;
  EntryInfoNode* prev;
  EntryInfoNode* next;
};

/*
 * Hands out, unlinks and frees the nodes of singly linked lists whose links are pool indices, with
 * only the head held as a pointer. Unlinking and freeing are separate steps: RemovePtrNode patches
 * the chain and leaves the slot taken until DeletePtrNode gets it, while ClearPtrNodeList does
 * both. Both list walks are bounded by the pool's capacity, as a sound list cannot hold more nodes
 * than that.
 */
#include "world/entities/ptr_node.h"

#include "platform/log.h"
#include "world/entities/pools.h"

PtrNode* PtrNodeBase = nullptr;

namespace {
bool g_ptrNodeFullLogged = false;
}  // namespace

int32_t GetPtrNodeIndex(const PtrNode* node) {
  CPool* pool = CPools::GetPtrNodePool();
  const int32_t index = pool ? pool->GetIndex(node) : -1;
  if (index < 0)
    plat::Log("PtrNode: %p is not a node of the PtrNode pool", static_cast<const void*>(node));
  return index;
}

PtrNode* NewPtrNode() {
  CPool* pool = CPools::GetPtrNodePool();
  void* node = pool ? pool->New() : nullptr;
  if (node) {
    // A successful allocation ends the spell, so the next time the pool fills is logged again.
    g_ptrNodeFullLogged = false;
    return static_cast<PtrNode*>(node);
  }
  // Once per spell of fullness: a full pool is refused every frame.
  if (!g_ptrNodeFullLogged) {
    plat::Log("PtrNode pool full (%d nodes): node refused", pool ? pool->GetCapacity() : 0);
    g_ptrNodeFullLogged = true;
  }
  return nullptr;
}

void ResetPtrNodeLog() { g_ptrNodeFullLogged = false; }

void DeletePtrNode(PtrNode* node) {
  if (!node) return;
  CPool* pool = CPools::GetPtrNodePool();
  if (!pool) {
    plat::Log("DeletePtrNode: no PtrNode pool; refused");
    return;
  }
  pool->Delete(node);
}

void RemovePtrNode(PtrNode* node, PtrNode*& head) {
  if (!node || !head) {
    plat::Log("RemovePtrNode: %s; nothing removed", node ? "empty list" : "null node");
    return;
  }
  if (head == node) {
    // No node links to the first one, so the caller's head itself moves on; it becomes null when
    // this was the only node.
    head = GetNextPtrNode(node);
    return;
  }
  const int32_t index = GetPtrNodeIndex(node);
  if (index < 0) return;
  // Bounded by the pool size so that a corrupt, looping list cannot hang us.
  const int32_t limit = CPools::GetPtrNodePool()->GetCapacity();
  PtrNode* p = head;
  for (int32_t steps = 0; p && steps < limit; ++steps) {
    // The predecessor is known by its stored index. Removing node 7 from 3, 7, 9 writes 9 into
    // node 3; were 7 the last, its end mark would be copied the same way.
    if (p->NextIndex() == static_cast<uint32_t>(index)) {
      p->SetNextIndex(node->NextIndex());
      return;
    }
    p = GetNextPtrNode(p);
  }
  plat::Log("RemovePtrNode: node %d is not in the list", index);
}

void ClearPtrNodeList(PtrNode*& head) {
  CPool* pool = CPools::GetPtrNodePool();
  const int32_t limit = pool ? pool->GetCapacity() : 0;
  for (int32_t steps = 0; head && steps <= limit; ++steps) {
    PtrNode* node = head;
    // A list that links back to a node freed here loops: stop at once
    // rather than refuse every later delete.
    const int32_t index = pool ? pool->GetIndex(node) : -1;
    if (index >= 0 && pool->IsFreeSlot(index)) {
      plat::Log("ClearPtrNodeList: list links back to freed node %d; head dropped", index);
      head = nullptr;
      return;
    }
    // Step on before the delete, since the link lives inside the node being freed.
    head = GetNextPtrNode(node);
    DeletePtrNode(node);
  }
  if (head) {
    plat::Log("ClearPtrNodeList: list longer than the pool; head dropped");
    head = nullptr;
  }
}

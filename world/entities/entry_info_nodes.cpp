/*
 * Takes sector-list records from their pool, returns them singly, or frees a whole chain from its
 * head.
 */
#include "world/entities/entry_info_nodes.h"

#include "platform/log.h"
#include "app/core/pool.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"

EntryInfoNode* NewEntryInfoNode() { return CPools::NewEntryInfoNode(); }

void DeleteEntryInfoNode(EntryInfoNode* node) { CPools::DeleteEntryInfoNode(node); }

int32_t ReleaseEntryInfoNodeList(EntryInfoNode** head) {
  if (!head) return 0;
  CPool* pool = CPools::GetEntryInfoNodePool();
  int32_t last = 0;
  EntryInfoNode* node = *head;
  while (node) {
    const int32_t index = pool ? pool->GetIndex(node) : -1;
    // With no pool the index is -1, so the first test ends the walk before the null pool is used.
    if (index < 0 || pool->IsFreeSlot(index)) {
      plat::Log(
          "ReleaseEntryInfoNodeList: a record outside the pool or already free; the rest left");
      break;
    }
    EntryInfoNode* next = node->next;
    // The head moves with the walk, so an early stop leaves it at the first record not freed.
    if (*head == node) *head = next;
    if (next) next->prev = node->prev;
    if (node->prev) node->prev->next = next;
    pool->Delete(node);
    last = index;
    node = next;
  }
  return last;
}

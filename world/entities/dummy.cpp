/*
 * Links pooled dummies into the dummies lists of the sectors their bound rectangle touches, and
 * takes them out again. Add pairs each list node with an entry record chained on sectorNodes, and
 * Remove hands that chain to UnlinkSectorNodes, so a second Add needs a Remove before it. An
 * object becomes a dummy by passing on its render object, or its bare placement when it has none.
 */
#include "world/entities/dummy.h"

#include "platform/log.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"

static_assert(sizeof(CDummyObject) <= PoolSlotStride(PoolId::Dummy));

CDummy::CDummy() { SetType(kEntityTypeDummy); }

CDummy::~CDummy() {
  if (sectorNodes) {
    plat::Log("CDummy: destroyed while in the world; its sector nodes are released");
    CDummy::Remove();
  }
}

// Because this is noexcept, a null return makes the new expression yield null without running the
// constructor; callers must test the result.
void* CDummy::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetDummyPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}

void CDummy::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetDummyPool()) pool->Delete(p);
}

void CDummy::Add() {
  CRect rect;
  GetBoundRect(rect);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  uint32_t ref;
  if (!GetEntityRef(this, ref)) return;
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      PtrNode* node = NewPtrNode();
      if (!node) continue;  // logged; the dummy stays out of this sector
      EntryInfoNode* info = CPools::NewEntryInfoNode();
      // Without a record Remove could not find the list node again, so the node is given back and
      // this sector skipped.
      if (!info) {
        DeletePtrNode(node);
        continue;
      }
      CSector* s = GetSector(x, y);
      PtrNode*& head = s->lists[kSectorListDummies];
      node->word = ref | (PtrNode::kEndIndex << PtrNode::kNextShift);
      PushPtrNode(node, head);
      info->listHead = &head;
      info->node = node;
      info->sector = s;
      info->prev = nullptr;
      info->next = sectorNodes;
      if (sectorNodes) sectorNodes->prev = info;
      sectorNodes = info;
    }
}

void CDummy::Remove() { UnlinkSectorNodes(sectorNodes); }

int32_t CDummy::CountSectorNodes() const {
  int32_t n = 0;
  for (const EntryInfoNode* e = sectorNodes; e; e = e->next) ++n;
  return n;
}

// The slot is checked before sectorNodes is read, and a missing pool gives index -1, which ends
// the test early. A live dummy linked into no sector also fails.
bool CDummy::IsValidPointer(const CEntity* pointer) {
  if (!pointer) return false;
  CPool* pool = CPools::GetDummyPool();
  const int32_t index = pool ? pool->GetIndex(pointer) : -1;
  if (index < 0 || index >= pool->GetCapacity() || pool->IsFreeSlot(index)) return false;
  return static_cast<const CDummy*>(pointer)->sectorNodes != nullptr;
}

CDummyObject::CDummyObject(CObject* object) {
  // Set before AttachRwObject, which takes its model reference through this index.
  SetModelIndexNoCreate(object->modelIndex);
  if (object->rwObject) {
    // Kept in a local because DetachRwObject nulls the object's own pointer without destroying
    // what it points to.
    RwBaseObject* rw = object->rwObject;
    object->DetachRwObject();
    AttachRwObject(rw);
  } else {
    placement.position = object->GetPosition();
    placement.heading = object->GetHeading();
  }
  areaCode = object->areaCode;
  word = object->collectibleId;
}

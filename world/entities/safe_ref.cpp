/*
 * Records which pointer slots refer to an entity, so that they can be nulled when its references
 * are cleared. Each entity heads a singly linked list of nodes, one per slot, taken from a fixed
 * array whose unused nodes form the free list. The entity methods edit these lists, while the free
 * functions pair each list change with the write to the slot. One registration at a time may be on
 * hold: its slot reads null while its node stays in the entity's list. Whatever frees or moves
 * that node must drop the hold as well.
 */
#include "world/entities/safe_ref.h"

#include "world/entities/safe_ref_hold.h"

#include "platform/log.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"

namespace {
SafeRefNode g_nodes[kSafeRefNodeCount];
SafeRefNode* g_free = nullptr;
bool g_initialised = false;
// Limits the log to one line per shortage; the next registration that gets a node rearms it.
bool g_fullLogged = false;
// The held slot and the entity whose list keeps its node.
CEntity** g_heldSlot = nullptr;
CEntity* g_heldEntity = nullptr;

// Only forgets the hold; the node stays where it is.
void DropHold() {
  g_heldSlot = nullptr;
  g_heldEntity = nullptr;
}

// The node must already be off its entity's list, since its next link is overwritten here.
void FreeNode(SafeRefNode* n) {
  n->slot = nullptr;
  n->next = g_free;
  g_free = n;
}

void PurgePool(CPool* pool) {
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i)
    if (void* p = pool->GetAt(i)) static_cast<CEntity*>(p)->PurgeStaleSafeReferences();
}
}  // namespace

// Puts every node on the free list without looking at any entity, so no entity may still have
// nodes in its list when this runs.
void InitSafeReferences() {
  for (int32_t i = 0; i < kSafeRefNodeCount; ++i) {
    g_nodes[i].slot = nullptr;
    g_nodes[i].next = i + 1 < kSafeRefNodeCount ? &g_nodes[i + 1] : nullptr;
  }
  g_free = &g_nodes[0];
  g_initialised = true;
  g_fullLogged = false;
  DropHold();
}

int32_t CountFreeSafeReferenceNodes() {
  int32_t n = 0;
  for (const SafeRefNode* p = g_free; p; p = p->next) ++n;
  return n;
}

// Does not store the entity in the slot; callers write the slot themselves. Registering the same
// slot twice uses one node.
bool CEntity::AddSafeReference(CEntity** slot) {
  if (!slot) return false;
  for (SafeRefNode* n = safeRefs; n; n = n->next)
    if (n->slot == slot) return true;
  if (!g_initialised) InitSafeReferences();
  // The plain release would have left the held node free.
  if (!g_free && g_heldSlot) ReleaseHeldSafeReference();
  if (!g_free) {
    if (!g_fullLogged) {
      plat::Log("safe references: all %d nodes in use; reference dropped", kSafeRefNodeCount);
      g_fullLogged = true;
    }
    // A pointer the entity cannot clear must not be kept.
    if (*slot == this) *slot = nullptr;
    return false;
  }
  g_fullLogged = false;
  SafeRefNode* n = g_free;
  g_free = n->next;
  n->slot = slot;
  n->next = safeRefs;
  safeRefs = n;
  return true;
}

void CEntity::RemoveSafeReference(CEntity** slot) {
  // Walking by the address of the link lets the first node and later ones be unlinked the same
  // way.
  for (SafeRefNode** link = &safeRefs; *link; link = &(*link)->next) {
    if ((*link)->slot != slot) continue;
    SafeRefNode* n = *link;
    *link = n->next;
    if (slot == g_heldSlot && this == g_heldEntity) DropHold();  // its node goes
    FreeNode(n);
    return;
  }
}

// Changes only the registration, which takes no free node and so cannot run short; the caller must
// update both pointers.
bool CEntity::MoveSafeReference(CEntity** from, CEntity** to) {
  for (SafeRefNode* n = safeRefs; n; n = n->next) {
    if (n->slot != from) continue;
    if (from == g_heldSlot && this == g_heldEntity) DropHold();  // its node serves `to` now
    n->slot = to;
    return true;
  }
  return false;
}

void CEntity::ClearSafeReferences() {
  if (this == g_heldEntity) DropHold();  // its node is freed below
  if (!safeRefs) return;
  SafeRefNode* last = nullptr;
  for (SafeRefNode* n = safeRefs; n; n = n->next) {
    // A slot that has since been pointed elsewhere is left alone.
    if (n->slot && *n->slot == this) *n->slot = nullptr;
    n->slot = nullptr;
    last = n;
  }
  // The whole list is put in front of the free list in one step, through its last node.
  last->next = g_free;
  g_free = safeRefs;
  safeRefs = nullptr;
}

void CEntity::PurgeStaleSafeReferences() {
  if (this == g_heldEntity) DropHold();  // its node reads as stale and goes
  for (SafeRefNode** link = &safeRefs; *link;) {
    SafeRefNode* n = *link;
    if (n->slot && *n->slot == this) {
      link = &n->next;
      continue;
    }
    *link = n->next;
    FreeNode(n);
  }
}

int32_t CEntity::CountSafeReferences() const {
  int32_t count = 0;
  for (const SafeRefNode* n = safeRefs; n; n = n->next) ++count;
  return count;
}

bool AddEntitySafeReference(CEntity* entity, CEntity** slot) {
  return entity && entity->AddSafeReference(slot);
}

void RemoveEntitySafeReference(CEntity* entity, CEntity** slot) {
  if (entity) entity->RemoveSafeReference(slot);
}

CEntity* SetEntitySafeReference(CEntity** slot, CEntity* entity) {
  if (!slot) return entity;
  if (*slot == entity) return entity;
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = entity;
  // The slot is written before registering, because a full store nulls it only if it already holds
  // the entity. The result is therefore read back from the slot.
  if (entity) entity->AddSafeReference(slot);
  return *slot;
}

void SwapEntitySafeReferences(CEntity** x, CEntity** y) {
  if (!x || !y || x == y || *x == *y) return;
  CEntity* a = *x;
  CEntity* b = *y;
  // Each node keeps its entity and only changes slot: no node is freed or
  // taken, and each list is walked once.
  const bool aMoved = a && a->MoveSafeReference(x, y);
  const bool bMoved = b && b->MoveSafeReference(y, x);
  *x = b;
  *y = a;
  // An entity that had no registration to move gets a new one; with the slots already written, a
  // full store nulls the one concerned.
  if (a && !aMoved) a->AddSafeReference(y);
  if (b && !bMoved) b->AddSafeReference(x);
}

void HoldSafeReference(CEntity** slot) {
  ReleaseHeldSafeReference();
  if (!slot || !*slot) return;
  g_heldSlot = slot;
  g_heldEntity = *slot;
  *slot = nullptr;
}

void ReleaseHeldSafeReference() {
  if (!g_heldSlot) return;
  // Copied first because DropHold clears both globals.
  CEntity** const slot = g_heldSlot;
  CEntity* const entity = g_heldEntity;
  DropHold();
  // A slot set again to the held entity meanwhile is registered by the
  // held node, which then stays.
  if (*slot != entity) entity->RemoveSafeReference(slot);
}

CEntity* EndSafeReferenceHold(CEntity** slot, CEntity* entity) {
  if (slot && slot == g_heldSlot) {
    // The node still names this slot, so writing the pointer back is enough. Any other entity,
    // null included, gives up the held node and takes the plain path.
    if (!*slot && entity == g_heldEntity) {
      DropHold();
      *slot = entity;
      return entity;
    }
    ReleaseHeldSafeReference();
  }
  return SetEntitySafeReference(slot, entity);
}

CEntity** SetRegisteredRef(CEntity** slot, CEntity* entity) {
  SetEntitySafeReference(slot, entity);
  return slot;
}

void ReleaseSafeReference(CEntity** slot) {
  if (slot && *slot) (*slot)->RemoveSafeReference(slot);
}

void PurgeAllStaleSafeReferences() {
  PurgePool(CPools::GetPedPool());
  PurgePool(CPools::GetVehiclePool());
  // The object chain from its highest index down.
  PurgePool(CPools::GetCutSceneObjectPool());
  PurgePool(CPools::GetProjectilePool());
  PurgePool(CPools::GetObjectPool());
}

// Registrations go by slot address, so a new array needs new ones. The kept entries are registered
// in the new array before the old ones are removed, and for that time use two nodes each.
// Shrinking a count of 3 to capacity 2 keeps entries 0 and 1 and sets count to 2; growing it to 8
// with takeCapacityAsCount makes count 8, with entries 3 to 7 null.
void SafeEntityArray::Resize(int32_t newCapacity, bool takeCapacityAsCount) {
  if (newCapacity < 0) newCapacity = 0;
  CEntity** fresh = newCapacity ? new CEntity*[newCapacity]() : nullptr;
  const int32_t keep = count < newCapacity ? count : newCapacity;
  for (int32_t i = 0; i < keep; ++i) SetEntitySafeReference(&fresh[i], array[i]);
  for (int32_t i = capacity - 1; i >= 0; --i) SetEntitySafeReference(&array[i], nullptr);
  delete[] array;
  array = fresh;
  capacity = newCapacity;
  if (takeCapacityAsCount) count = newCapacity;
  if (count > capacity) count = capacity;
}

void SafeEntityArray::Destroy() {
  // Every slot must be unregistered before the delete, or nodes would point into freed memory.
  // This covers the capacity, as Set may fill slots beyond count.
  for (int32_t i = capacity - 1; i >= 0; --i) SetEntitySafeReference(&array[i], nullptr);
  delete[] array;
  array = nullptr;
  capacity = 0;
  count = 0;
}

void CColContact::SetEntity(CEntity* e) { SetEntitySafeReference(&entity, e); }

// The release finds the entity through the slot, so the null has to come second.
void CColContact::ReleaseEntity() {
  ReleaseSafeReference(&entity);
  entity = nullptr;
}

// Hands the entity over by moving its node where possible, leaving the other contact without one.
// If both hold the same entity, this one's registration stays and the other's is released.
void CColContact::TakeFrom(CColContact& o) {
  if (this == &o) return;
  CColContactHit::operator=(o);
  CEntity* const e = o.entity;
  if (e && e != entity) {
    if (entity) ReleaseEntity();
    if (e->MoveSafeReference(&o.entity, &entity)) {
      entity = e;
      o.entity = nullptr;
      return;
    }
    SetEntity(e);
  } else if (!e && entity) {
    ReleaseEntity();
  }
  if (o.entity) o.ReleaseEntity();
}

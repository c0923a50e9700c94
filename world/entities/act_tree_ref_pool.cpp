/*
 * Counts the users of each named tree, holding names only as hashes and giving out pool slot
 * indexes as handles. Init must run first; Add then makes an entry with count 0, Find turns a name
 * back into its index, and AddRef and Release move the count. Entries keep their slot at count
 * zero, so an index stays usable until Shutdown frees the whole table.
 */
#include "world/entities/act_tree_ref_pool.h"

#include <new>

#include "platform/log.h"
#include "app/core/pool.h"

ActTreeRefPool::~ActTreeRefPool() { Shutdown(); }

void ActTreeRefPool::Init(int32_t capacity) {
  if (pool_) return;
  if (capacity <= 0) {
    plat::Log("ActTreeRefPool: capacity %d refused", capacity);
    return;
  }
  auto* pool = new CPool;
  if (!pool->Create(capacity, static_cast<int32_t>(sizeof(ActTreeRefEntry)), "ActTreeRefPool")) {
    delete pool;
    return;
  }
  // Set only once Create has succeeded, so a failed Init leaves no table and can be tried again.
  pool_ = pool;
  capacity_ = capacity;
}

void ActTreeRefPool::Shutdown() {
  delete pool_;
  pool_ = nullptr;
  capacity_ = 0;
}

ActTreeRefEntry* ActTreeRefPool::Entry(int32_t index) const {
  if (!pool_ || index < 0 || index >= capacity_) return nullptr;
  return static_cast<ActTreeRefEntry*>(pool_->GetAt(index));
}

// No search is made for an equal name: a second Add takes another slot, while Find returns the
// lowest matching index. Call Find first.
int32_t ActTreeRefPool::Add(const char* name) {
  if (!pool_ || !name) {
    plat::Log("ActTreeRefPool: no table for '%s'", name ? name : "(null)");
    return -1;
  }
  void* slot = pool_->New();
  if (!slot) {
    plat::Log("ActTreeRefPool: all %d entries taken; no entry for '%s'", capacity_, name);
    return -1;
  }
  auto* e = new (slot) ActTreeRefEntry;
  e->key = ComputeNameHash(name);
  e->count = 0;
  return pool_->GetIndex(slot);
}

int32_t ActTreeRefPool::Find(const char* name) const {
  if (!pool_ || !name) return -1;
  const HashID key = ComputeNameHash(name);
  for (int32_t i = 0; i < capacity_; ++i)
    if (const ActTreeRefEntry* e = Entry(i); e && e->key == key) return i;
  return -1;
}

ActTreeRefEntry* ActTreeRefPool::AddRef(int32_t index) {
  ActTreeRefEntry* e = Entry(index);
  if (!e) {
    if (pool_) plat::Log("ActTreeRefPool: AddRef of unused entry %d refused", index);
    return nullptr;
  }
  ++e->count;
  return e;
}

bool ActTreeRefPool::Release(int32_t index) {
  ActTreeRefEntry* e = Entry(index);
  if (!e) {
    if (pool_) plat::Log("ActTreeRefPool: Release of unused entry %d refused", index);
    return false;
  }
  return --e->count == 0;
}

int32_t ActTreeRefPool::GetRefCount(int32_t index) const {
  const ActTreeRefEntry* e = Entry(index);
  return e ? e->count : -1;
}

namespace {
ActTreeRefPool g_actTreeRefPool;
}

ActTreeRefPool& GetActTreeRefPool() { return g_actTreeRefPool; }
void ResetActTreeRefPoolState() { g_actTreeRefPool.Shutdown(); }

/*
 * Keeps one shared copy of each text in a hash table and counts the references to it. A handle
 * points at the text itself, with the Entry header just in front. AddString finds or makes an
 * entry under the table's lock. The table holds one reference of its own, so a count that falls to
 * 1 means no handle is left, and DecRefCount then has the entry removed. Create must run before
 * any text can be pooled, while handles may outlive Destroy.
 */
#include "engine/core/ni_fixed_string.h"

#include <cstring>
#include <new>

#include "platform/log.h"

NiFixedStringTable* NiFixedStringTable::ms_pkTable = nullptr;

void NiFixedStringTable::Create() {
  if (!ms_pkTable) ms_pkTable = new NiFixedStringTable;
}

void NiFixedStringTable::Destroy() {
  delete ms_pkTable;
  ms_pkTable = nullptr;
}

NiFixedStringTable::~NiFixedStringTable() {
  // Drop the table's own reference on every entry. An entry that a handle
  // still holds stays alive and is freed by its last release.
  uint32_t kept = 0;
  for (Bucket& b : m_buckets) {
    for (uint16_t i = 0; i < b.length; ++i) {
      Entry* e = b.slots[i];
      if (!e) continue;
      if (e->refCount.fetch_sub(1) == 1) {
        e->~Entry();
        NiMemFree(e);
      } else {
        ++kept;
      }
    }
    NiMemFree(b.slots);
  }
  if (kept) plat::Log("fixed strings: %u names still held at shutdown", kept);
}

// Each byte is sign-extended, so the result doesn't depend on whether plain char is signed. "ab"
// gives 97 * 33 + 98 = 3299, which is bucket 221 of 513.
uint32_t NiFixedStringTable::Hash(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p; ++p)
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
  return h;
}

const char* NiFixedStringTable::AddString(const char* text) {
  if (!text) return nullptr;
  if (!ms_pkTable) {
    plat::Log("fixed strings: no table; '%s' not pooled", plat::PrintableName(text).c_str());
    return nullptr;
  }
  return ms_pkTable->Add(text);
}

void NiFixedStringTable::RemoveString(const char* handle, uint16_t bucketIndex) {
  if (handle && ms_pkTable) ms_pkTable->Remove(handle, bucketIndex);
}

void NiFixedStringTable::DecRefCount(const char* handle) {
  if (!handle) return;
  Entry* e = GetEntry(handle);
  const uint32_t now = e->refCount.fetch_sub(1) - 1;
  if (now == 1 && ms_pkTable) {
    RemoveString(handle, e->bucket);
  } else if (now == 0) {
    // Only once the table has let go (after shutdown).
    e->~Entry();
    NiMemFree(e);
  }
}

const char* NiFixedStringTable::GetBucketSlot(uint32_t bucket, uint32_t slot) const {
  if (bucket >= kBucketCount || slot >= m_buckets[bucket].length) return nullptr;
  Entry* e = m_buckets[bucket].slots[slot];
  return e ? reinterpret_cast<const char*>(e + 1) : nullptr;
}

const char* NiFixedStringTable::Add(const char* text) {
  const size_t length = std::strlen(text);
  // Entry stores the length in 16 bits.
  if (length > 0xFFFF) {
    plat::Log("fixed strings: a %zu-byte name is too long to pool", length);
    return nullptr;
  }
  const uint16_t bucketIndex = static_cast<uint16_t>(Hash(text) % kBucketCount);
  NiCriticalSectionLock hold(m_lock);
  Bucket& b = m_buckets[bucketIndex];
  int32_t empty = -1;
  for (uint16_t i = 0; i < b.length; ++i) {
    Entry* e = b.slots[i];
    if (!e) {
      // Only the first hole is remembered, and the scan goes on because the same text may sit in a
      // later slot.
      if (empty < 0) empty = i;
      continue;
    }
    const char* entryText = reinterpret_cast<const char*>(e + 1);
    if (entryText == text || (e->length == length && std::memcmp(entryText, text, length) == 0)) {
      e->refCount.fetch_add(1);
      return entryText;
    }
  }
  if (empty < 0 && b.length == b.capacity) {
    // Growing beyond this would wrap the 16-bit capacity.
    if (b.capacity > 0xFFFF - kGrowBy) {
      plat::Log("fixed strings: bucket %u is full", bucketIndex);
      return nullptr;
    }
    const uint16_t grown = static_cast<uint16_t>(b.capacity + kGrowBy);
    auto** slots = static_cast<Entry**>(NiMemRealloc(b.slots, sizeof(Entry*) * grown));
    if (!slots) return nullptr;
    b.slots = slots;
    b.capacity = grown;
  }
  // Header of 8 bytes, text and terminator, rounded up to a multiple of 4: a length of 5 needs 14
  // and takes 16.
  const size_t bytes = (length + 9 + 3) & ~size_t(3);
  void* block = NiMemAlloc(bytes);
  if (!block) return nullptr;
  Entry* e = new (block) Entry;
  // One reference for the table and one for the caller.
  e->refCount.store(2);
  e->length = static_cast<uint16_t>(length);
  e->bucket = bucketIndex;
  char* entryText = reinterpret_cast<char*>(e + 1);
  std::memcpy(entryText, text, length + 1);
  if (empty >= 0) {
    b.slots[empty] = e;
  } else {
    b.slots[b.length++] = e;
  }
  ++b.used;
  ++m_entryCount;
  return entryText;
}

void NiFixedStringTable::Remove(const char* handle, uint16_t bucketIndex) {
  if (bucketIndex >= kBucketCount) return;
  NiCriticalSectionLock hold(m_lock);
  Bucket& b = m_buckets[bucketIndex];
  for (uint16_t i = 0; i < b.length; ++i) {
    Entry* e = b.slots[i];
    if (!e || reinterpret_cast<const char*>(e + 1) != handle) continue;
    uint32_t expected = 1;
    // A concurrent AddString may have raised the count again: keep it then.
    if (!e->refCount.compare_exchange_strong(expected, 0)) return;
    // The slot is emptied and the others stay in place; length doesn't shrink, and Add can refill
    // the hole.
    b.slots[i] = nullptr;
    --b.used;
    --m_entryCount;
    e->~Entry();
    NiMemFree(e);
    return;
  }
}

void NiFixedString::Assign(const NiFixedString& other) {
  // Equal handles already share one entry, so no count needs to move.
  if (m_handle == other.m_handle) return;
  NiFixedStringTable::IncRefCount(other.m_handle);
  NiFixedStringTable::DecRefCount(m_handle);
  m_handle = other.m_handle;
}

void NiFixedString::AssignText(const char* text) {
  if (m_handle == text) return;
  // Pooled before the old handle is released, because text may point inside the old entry. If
  // pooling fails, the string ends up null.
  const char* fresh = NiFixedStringTable::AddString(text);
  NiFixedStringTable::DecRefCount(m_handle);
  m_handle = fresh;
}

bool NiFixedString::Equals(const char* text) const {
  if (!m_handle || !text) return m_handle == text;
  return std::strcmp(m_handle, text) == 0;
}

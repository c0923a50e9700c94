#pragma once
// Pooled, reference-counted names: equal texts share one entry, so two
// handles are equal exactly when their pointers are.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_system.h"

class NiFixedStringTable : public NiMemObject {
 public:
  static constexpr uint32_t kBucketCount = 513;
  static constexpr uint16_t kGrowBy = 10;

  // Entry header in front of the text.
  struct Entry {
    std::atomic<uint32_t> refCount;
    uint16_t length;
    uint16_t bucket;
  };
  static_assert(sizeof(Entry) == 8, "entry header is 8 bytes");

  static void Create();
  static void Destroy();
  static NiFixedStringTable* Get() { return ms_pkTable; }

  // The handle for a text with one reference for the caller; null for null
  // text, and when no table exists or memory ran out (logged).
  static const char* AddString(const char* text);
  static void RemoveString(const char* handle, uint16_t bucketIndex);

  static uint32_t Hash(const char* text);
  static Entry* GetEntry(const char* handle) {
    return reinterpret_cast<Entry*>(const_cast<char*>(handle) - sizeof(Entry));
  }
  static uint32_t GetRefCount(const char* handle) {
    return handle ? GetEntry(handle)->refCount.load() : 0;
  }
  static void IncRefCount(const char* handle) {
    if (handle) GetEntry(handle)->refCount.fetch_add(1);
  }
  static void DecRefCount(const char* handle);

  uint32_t GetEntryCount() const { return m_entryCount; }
  // Slots (used or emptied) in the bucket of a text.
  uint32_t GetBucketLength(uint32_t bucket) const { return m_buckets[bucket].length; }
  const char* GetBucketSlot(uint32_t bucket, uint32_t slot) const;

 private:
  NiFixedStringTable() = default;
  ~NiFixedStringTable();
  struct Bucket {
    Entry** slots = nullptr;
    uint16_t capacity = 0;
    uint16_t length = 0;
    uint16_t used = 0;
  };
  const char* Add(const char* text);
  void Remove(const char* handle, uint16_t bucket);

  NiCriticalSection m_lock;
  Bucket m_buckets[kBucketCount];
  uint32_t m_entryCount = 0;
  static NiFixedStringTable* ms_pkTable;
};

class NiFixedString {
 public:
  NiFixedString() = default;
  NiFixedString(const char* text) : m_handle(NiFixedStringTable::AddString(text)) {}  // NOLINT
  NiFixedString(const NiFixedString& other) : m_handle(other.m_handle) {
    NiFixedStringTable::IncRefCount(m_handle);
  }
  NiFixedString(NiFixedString&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = nullptr;
  }
  ~NiFixedString() { NiFixedStringTable::DecRefCount(m_handle); }
  NiFixedString& operator=(const NiFixedString& other) {
    Assign(other);
    return *this;
  }
  NiFixedString& operator=(NiFixedString&& other) noexcept {
    if (this != &other) {
      NiFixedStringTable::DecRefCount(m_handle);
      m_handle = other.m_handle;
      other.m_handle = nullptr;
    }
    return *this;
  }
  NiFixedString& operator=(const char* text) {
    AssignText(text);
    return *this;
  }
  void Assign(const NiFixedString& other);
  void AssignText(const char* text);

  // Takes over one reference the caller already holds on a handle.
  static NiFixedString Adopt(const char* handle) {
    NiFixedString s;
    s.m_handle = handle;
    return s;
  }

  operator const char*() const { return m_handle; }  // NOLINT
  const char* c_str() const { return m_handle; }
  bool Exists() const { return m_handle != nullptr; }
  uint32_t GetLength() const {
    return m_handle ? NiFixedStringTable::GetEntry(m_handle)->length : 0;
  }
  uint32_t GetRefCount() const { return NiFixedStringTable::GetRefCount(m_handle); }
  bool operator==(const NiFixedString& other) const { return m_handle == other.m_handle; }
  bool operator!=(const NiFixedString& other) const { return m_handle != other.m_handle; }
  // Text comparison with a plain string (null equals only null).
  bool Equals(const char* text) const;

 private:
  const char* m_handle = nullptr;
};

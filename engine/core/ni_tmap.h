#pragma once
// Hash maps with a fixed bucket count, made on the first insertion. New
// entries go to the front of their bucket; iteration runs bucket by bucket.
// NiTMapBase holds the buckets and the walk; a key policy says how a key is
// hashed, compared, kept and let go.
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/core/ni_memory.h"

// K is the key the operations take, Policy::Stored what a node keeps.
template <typename K, typename V, typename Policy>
class NiTMapBase : public NiMemObject {
  using Stored = typename Policy::Stored;
  struct Node {
    Stored key;
    V value;
    Node* next;
  };

 public:
  // An iteration position; null when the walk is over.
  struct Pos {
    uint32_t bucket = 0;
    Node* node = nullptr;
    explicit operator bool() const { return node != nullptr; }
  };

  explicit NiTMapBase(uint32_t buckets = 37) : m_bucketCount(buckets ? buckets : 1) {}
  NiTMapBase(const NiTMapBase&) = delete;
  NiTMapBase& operator=(const NiTMapBase&) = delete;
  ~NiTMapBase() {
    RemoveAll();
    while (void* raw = m_spare) {
      m_spare = *static_cast<void**>(raw);
      NiMemFree(raw);
    }
    NiMemFree(m_buckets);
  }

  // The stored value, or null.
  V* Find(K key) const {
    if (!m_buckets || !Policy::IsUsable(key)) return nullptr;
    for (Node* n = m_buckets[Hash(key)]; n; n = n->next)
      if (Policy::Same(n->key, key)) return &n->value;
    return nullptr;
  }
  bool GetAt(K key, V& out) const {
    V* v = Find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  // False for a key the policy refuses, or when memory ran out.
  bool SetAt(K key, const V& value) {
    if (!Policy::IsUsable(key)) return false;
    if (V* v = Find(key)) {
      *v = value;
      return true;
    }
    if (!m_buckets) {
      m_buckets = static_cast<Node**>(NiMemAlloc(sizeof(Node*) * m_bucketCount));
      if (!m_buckets) return false;
      for (uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    }
    Stored kept{};
    if (!Policy::Keep(key, kept)) return false;
    void* raw = m_spare;
    if (raw)
      m_spare = *static_cast<void**>(raw);
    else
      raw = NiMemAlloc(sizeof(Node));
    auto* n = static_cast<Node*>(raw);
    if (!n) {
      Policy::Release(kept);
      return false;
    }
    Node*& head = m_buckets[Hash(key)];
    new (n) Node{kept, value, head};
    head = n;
    ++m_count;
    return true;
  }
  bool RemoveAt(K key) {
    if (!m_buckets || !Policy::IsUsable(key)) return false;
    for (Node** p = &m_buckets[Hash(key)]; *p; p = &(*p)->next)
      if (Policy::Same((*p)->key, key)) {
        Node* dead = *p;
        *p = dead->next;
        Free(dead);
        --m_count;
        return true;
      }
    return false;
  }
  // The nodes stay with the map for its next entries, so a map emptied and
  // refilled (a cloning context) allocates nothing once it has grown.
  void RemoveAll() {
    if (!m_buckets) return;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
      while (Node* n = m_buckets[i]) {
        m_buckets[i] = n->next;
        Policy::Release(n->key);
        n->~Node();
        *static_cast<void**>(static_cast<void*>(n)) = m_spare;
        m_spare = n;
      }
    m_count = 0;
  }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetBucketCount() const { return m_bucketCount; }

  Pos GetFirstPos() const { return Seek(0); }
  // The entry at pos, and pos moved to the next one.
  void GetNext(Pos& pos, K& key, V& value) const {
    key = pos.node->key;
    value = pos.node->value;
    pos = pos.node->next ? Pos{pos.bucket, pos.node->next} : Seek(pos.bucket + 1);
  }

 private:
  static void Free(Node* n) {
    Policy::Release(n->key);
    n->~Node();
    NiMemFree(n);
  }
  Pos Seek(uint32_t from) const {
    if (!m_buckets) return {};
    for (uint32_t b = from; b < m_bucketCount; ++b)
      if (m_buckets[b]) return {b, m_buckets[b]};
    return {};
  }
  uint32_t Hash(K key) const { return Policy::Bucket(key, m_bucketCount); }

  Node** m_buckets = nullptr;
  void* m_spare = nullptr;  // emptied nodes, linked through their first word
  uint32_t m_bucketCount;
  uint32_t m_count = 0;
};

// Integer and pointer keys, kept as they are and compared exactly; the
// bucket is the key modulo the count (integers taken as unsigned 32-bit).
template <typename K>
struct NiTMapValuePolicy {
  using Stored = K;
  static bool IsUsable(const K&) { return true; }
  static bool Same(const K& stored, const K& key) { return stored == key; }
  static bool Keep(const K& key, K& out) {
    out = key;
    return true;
  }
  static void Release(K&) {}
  static uint32_t Bucket(const K& key, uint32_t buckets) {
    if constexpr (std::is_pointer_v<K>)
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % buckets);
    else
      return static_cast<uint32_t>(key) % buckets;
  }
};

// Text keys, compared exactly and kept as the map's own copies; a null key is
// refused. The bucket is (h = h x 33 + c over the characters as signed
// bytes) modulo the count.
struct NiTMapTextPolicy {
  using Stored = char*;
  static bool IsUsable(const char* key) { return key != nullptr; }
  static bool Same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  }
  static bool Keep(const char* key, char*& out) {
    uint32_t length = 0;
    while (key[length]) ++length;
    out = static_cast<char*>(NiMemAlloc(length + 1));
    if (!out) return false;
    for (uint32_t i = 0; i <= length; ++i) out[i] = key[i];
    return true;
  }
  static void Release(char*& key) { NiMemFree(key); }
  static uint32_t Bucket(const char* key, uint32_t buckets) {
    uint32_t h = 0;
    for (const char* c = key; *c; ++c) h = h * 33 + uint32_t(int32_t(static_cast<signed char>(*c)));
    return h % buckets;
  }
};

// Hash map from an integer or pointer key to a value: bucket = key modulo
// the count.
template <typename K, typename V>
class NiTMap : public NiTMapBase<K, V, NiTMapValuePolicy<K>> {
 public:
  using NiTMapBase<K, V, NiTMapValuePolicy<K>>::NiTMapBase;
};

// Hash map keyed by text, compared exactly; the map keeps its own copy of
// each key. Bucket = the text hash modulo the count.
template <typename V>
class NiTStringMap : public NiTMapBase<const char*, V, NiTMapTextPolicy> {
 public:
  using NiTMapBase<const char*, V, NiTMapTextPolicy>::NiTMapBase;
};

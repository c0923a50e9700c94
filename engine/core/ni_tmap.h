#pragma once
// Hash map from an integer or pointer key to a value, with a fixed bucket
// count: bucket = key modulo the count (integers taken as unsigned). New
// entries go to the front of their bucket; iteration runs bucket by bucket.
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/core/ni_memory.h"

template <typename K, typename V>
class NiTMap : public NiMemObject {
  struct Node {
    K key;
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

  explicit NiTMap(uint32_t buckets = 37) : m_bucketCount(buckets ? buckets : 1) {}
  NiTMap(const NiTMap&) = delete;
  NiTMap& operator=(const NiTMap&) = delete;
  ~NiTMap() {
    RemoveAll();
    NiMemFree(m_buckets);
  }

  // The stored value, or null.
  V* Find(K key) {
    if (!m_buckets) return nullptr;
    for (Node* n = m_buckets[Hash(key)]; n; n = n->next)
      if (n->key == key) return &n->value;
    return nullptr;
  }
  bool GetAt(K key, V& out) {
    V* v = Find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  // False when memory ran out.
  bool SetAt(K key, const V& value) {
    if (V* v = Find(key)) {
      *v = value;
      return true;
    }
    if (!m_buckets) {
      m_buckets = static_cast<Node**>(NiMemAlloc(sizeof(Node*) * m_bucketCount));
      if (!m_buckets) return false;
      for (uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    }
    auto* n = static_cast<Node*>(NiMemAlloc(sizeof(Node)));
    if (!n) return false;
    Node*& head = m_buckets[Hash(key)];
    new (n) Node{key, value, head};
    head = n;
    ++m_count;
    return true;
  }
  bool RemoveAt(K key) {
    if (!m_buckets) return false;
    for (Node** p = &m_buckets[Hash(key)]; *p; p = &(*p)->next)
      if ((*p)->key == key) {
        Node* dead = *p;
        *p = dead->next;
        dead->~Node();
        NiMemFree(dead);
        --m_count;
        return true;
      }
    return false;
  }
  void RemoveAll() {
    if (!m_buckets) return;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
      while (Node* n = m_buckets[i]) {
        m_buckets[i] = n->next;
        n->~Node();
        NiMemFree(n);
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
  Pos Seek(uint32_t from) const {
    if (!m_buckets) return {};
    for (uint32_t b = from; b < m_bucketCount; ++b)
      if (m_buckets[b]) return {b, m_buckets[b]};
    return {};
  }
  uint32_t Hash(K key) const {
    if constexpr (std::is_pointer_v<K>)
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % m_bucketCount);
    else
      return static_cast<uint32_t>(key) % m_bucketCount;
  }
  Node** m_buckets = nullptr;
  uint32_t m_bucketCount;
  uint32_t m_count = 0;
};

// Hash map keyed by text, compared exactly; the map keeps its own copy of
// each key. Bucket = (h = h x 33 + c over the characters as signed bytes)
// modulo the count; new entries go to the front of their bucket.
template <typename V>
class NiTStringMap : public NiMemObject {
  struct Node {
    char* key;
    V value;
    Node* next;
  };

 public:
  struct Pos {
    uint32_t bucket = 0;
    Node* node = nullptr;
    explicit operator bool() const { return node != nullptr; }
  };

  explicit NiTStringMap(uint32_t buckets = 37) : m_bucketCount(buckets ? buckets : 1) {}
  NiTStringMap(const NiTStringMap&) = delete;
  NiTStringMap& operator=(const NiTStringMap&) = delete;
  ~NiTStringMap() {
    RemoveAll();
    NiMemFree(m_buckets);
  }

  V* Find(const char* key) const {
    if (!m_buckets || !key) return nullptr;
    for (Node* n = m_buckets[Hash(key)]; n; n = n->next)
      if (Same(n->key, key)) return &n->value;
    return nullptr;
  }
  bool GetAt(const char* key, V& out) const {
    V* v = Find(key);
    if (!v) return false;
    out = *v;
    return true;
  }
  // False for a null key or when memory ran out.
  bool SetAt(const char* key, const V& value) {
    if (!key) return false;
    if (V* v = Find(key)) {
      *v = value;
      return true;
    }
    if (!m_buckets) {
      m_buckets = static_cast<Node**>(NiMemAlloc(sizeof(Node*) * m_bucketCount));
      if (!m_buckets) return false;
      for (uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    }
    uint32_t length = 0;
    while (key[length]) ++length;
    auto* copy = static_cast<char*>(NiMemAlloc(length + 1));
    auto* n = static_cast<Node*>(NiMemAlloc(sizeof(Node)));
    if (!copy || !n) {
      NiMemFree(copy);
      NiMemFree(n);
      return false;
    }
    for (uint32_t i = 0; i <= length; ++i) copy[i] = key[i];
    Node*& head = m_buckets[Hash(key)];
    new (n) Node{copy, value, head};
    head = n;
    ++m_count;
    return true;
  }
  bool RemoveAt(const char* key) {
    if (!m_buckets || !key) return false;
    for (Node** p = &m_buckets[Hash(key)]; *p; p = &(*p)->next)
      if (Same((*p)->key, key)) {
        Node* dead = *p;
        *p = dead->next;
        Free(dead);
        --m_count;
        return true;
      }
    return false;
  }
  void RemoveAll() {
    if (!m_buckets) return;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
      while (Node* n = m_buckets[i]) {
        m_buckets[i] = n->next;
        Free(n);
      }
    m_count = 0;
  }
  uint32_t GetCount() const { return m_count; }

  Pos GetFirstPos() const { return Seek(0); }
  void GetNext(Pos& pos, const char*& key, V& value) const {
    key = pos.node->key;
    value = pos.node->value;
    pos = pos.node->next ? Pos{pos.bucket, pos.node->next} : Seek(pos.bucket + 1);
  }

 private:
  static bool Same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  }
  static void Free(Node* n) {
    NiMemFree(n->key);
    n->~Node();
    NiMemFree(n);
  }
  Pos Seek(uint32_t from) const {
    if (!m_buckets) return {};
    for (uint32_t b = from; b < m_bucketCount; ++b)
      if (m_buckets[b]) return {b, m_buckets[b]};
    return {};
  }
  uint32_t Hash(const char* key) const {
    uint32_t h = 0;
    for (const char* c = key; *c; ++c) h = h * 33 + uint32_t(int32_t(static_cast<signed char>(*c)));
    return h % m_bucketCount;
  }
  Node** m_buckets = nullptr;
  uint32_t m_bucketCount;
  uint32_t m_count = 0;
};

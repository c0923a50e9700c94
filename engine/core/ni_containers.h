#pragma once
// Small containers whose memory comes from the engine allocator: a growable
// array and a pointer-keyed map with a fixed bucket count.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/core/ni_memory.h"

template <typename T>
class NiVector : public NiMemObject {
 public:
  NiVector() = default;
  NiVector(const NiVector&) = delete;
  NiVector& operator=(const NiVector&) = delete;
  ~NiVector() {
    clear();
    NiMemFree(m_data);
  }
  uint32_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T& operator[](uint32_t i) { return m_data[i]; }
  const T& operator[](uint32_t i) const { return m_data[i]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }
  // False when memory ran out; the vector is then unchanged.
  bool reserve(uint32_t n) {
    if (n <= m_capacity) return true;
    auto* fresh = static_cast<T*>(NiMemAlloc(sizeof(T) * size_t(n)));
    if (!fresh) return false;
    for (uint32_t i = 0; i < m_size; ++i) {
      new (fresh + i) T(std::move(m_data[i]));
      m_data[i].~T();
    }
    NiMemFree(m_data);
    m_data = fresh;
    m_capacity = n;
    return true;
  }
  bool push_back(T value) {
    if (m_size == m_capacity && !reserve(m_capacity ? m_capacity * 2 : 8)) return false;
    new (m_data + m_size) T(std::move(value));
    ++m_size;
    return true;
  }
  // Grows with default values or shrinks; false when memory ran out.
  bool resize(uint32_t n) {
    if (n > m_capacity && !reserve(n)) return false;
    while (m_size < n) new (m_data + m_size++) T();
    while (m_size > n) m_data[--m_size].~T();
    return true;
  }
  void clear() {
    while (m_size) m_data[--m_size].~T();
  }

 private:
  T* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

template <typename K, typename V>
class NiTPointerMap : public NiMemObject {
 public:
  explicit NiTPointerMap(uint32_t buckets = 37) : m_bucketCount(buckets ? buckets : 1) {}
  NiTPointerMap(const NiTPointerMap&) = delete;
  NiTPointerMap& operator=(const NiTPointerMap&) = delete;
  ~NiTPointerMap() {
    RemoveAll();
    NiMemFree(m_buckets);
  }
  bool GetAt(K key, V& out) const {
    if (!m_buckets) return false;
    for (Node* n = m_buckets[Hash(key)]; n; n = n->next)
      if (n->key == key) {
        out = n->value;
        return true;
      }
    return false;
  }
  // False when memory ran out.
  bool SetAt(K key, V value) {
    if (!m_buckets) {
      m_buckets = static_cast<Node**>(NiMemAlloc(sizeof(Node*) * m_bucketCount));
      if (!m_buckets) return false;
      for (uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    }
    Node*& head = m_buckets[Hash(key)];
    for (Node* n = head; n; n = n->next)
      if (n->key == key) {
        n->value = value;
        return true;
      }
    auto* n = static_cast<Node*>(NiMemAlloc(sizeof(Node)));
    if (!n) return false;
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

 private:
  struct Node {
    K key;
    V value;
    Node* next;
  };
  uint32_t Hash(K key) const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % m_bucketCount);
  }
  Node** m_buckets = nullptr;
  uint32_t m_bucketCount;
  uint32_t m_count = 0;
};

#pragma once
// Small containers whose memory comes from the engine allocator: a growable
// array and a pointer-keyed map with a fixed bucket count.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_tmap.h"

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

// Pointer-keyed: bucket = address modulo the count.
template <typename K, typename V>
class NiTPointerMap : public NiTMapBase<K, V, NiTMapValuePolicy<K>> {
  static_assert(std::is_pointer_v<K>, "pointer keys only");

 public:
  using NiTMapBase<K, V, NiTMapValuePolicy<K>>::NiTMapBase;
};

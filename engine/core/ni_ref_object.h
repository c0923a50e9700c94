/*
 * Counts references inside each object and deletes it when the last one goes. An object starts at
 * 0, so the first NiPointer or IncRefCount takes ownership, and each IncRefCount needs one
 * matching DecRefCount. The counts are atomic, but the pointer inside a NiPointer is not.
 */
#pragma once
// Reference-counted engine objects and the smart pointer that holds them.
#include <atomic>
#include <cstdint>

#include "engine/core/ni_memory.h"

class NiRefObject : public NiMemObject {
 public:
  NiRefObject() { ms_uiObjects.fetch_add(1); }
  NiRefObject(const NiRefObject&) = delete;
  NiRefObject& operator=(const NiRefObject&) = delete;
  virtual ~NiRefObject() { ms_uiObjects.fetch_sub(1); }
  virtual void DeleteThis() { delete this; }

  void IncRefCount() { m_uiRefCount.fetch_add(1); }
  void DecRefCount() {
    // fetch_sub gives the value before the subtraction, so just the call that drops the last
    // reference sees 1.
    if (m_uiRefCount.fetch_sub(1) == 1) DeleteThis();
  }
  uint32_t GetRefCount() const { return m_uiRefCount.load(); }
  // Live engine objects in the process.
  static uint32_t GetTotalObjectCount() { return ms_uiObjects.load(); }

 private:
  std::atomic<uint32_t> m_uiRefCount{0};
  static std::atomic<uint32_t> ms_uiObjects;
};

template <typename T>
class NiPointer {
 public:
  NiPointer(T* object = nullptr) : m_p(object) {  // NOLINT
    if (m_p) m_p->IncRefCount();
  }
  NiPointer(const NiPointer& other) : NiPointer(other.m_p) {}
  // The static_cast also allows base to derived without a check, so the object must really be a T.
  template <typename U>
  NiPointer(const NiPointer<U>& other) : NiPointer(static_cast<T*>(other.Get())) {}  // NOLINT
  NiPointer(NiPointer&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ~NiPointer() {
    if (m_p) m_p->DecRefCount();
  }
  NiPointer& operator=(T* object) {
    if (object != m_p) {
      // Counted before the old object is released, as the old one may hold the last reference to
      // the new; m_p is also updated first, in case that release leads back here.
      if (object) object->IncRefCount();
      T* old = m_p;
      m_p = object;
      if (old) old->DecRefCount();
    }
    return *this;
  }
  NiPointer& operator=(const NiPointer& other) { return *this = other.m_p; }
  NiPointer& operator=(NiPointer&& other) noexcept {
    if (this != &other) {
      // The reference moves across without a change to the new object's count.
      T* old = m_p;
      m_p = other.m_p;
      other.m_p = nullptr;
      if (old) old->DecRefCount();
    }
    return *this;
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  operator T*() const { return m_p; }  // NOLINT
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p;
};

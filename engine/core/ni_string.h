/*
 * Holds a string as one pointer to its characters, with the bookkeeping stored in a header
 * directly in front of them. Methods that need the capacity, count or length step back from the
 * pointer to reach that header. A default-constructed string has a null pointer and no header, so
 * both forms must be handled wherever the buffer is read. CopyOnWrite and MakeRoom exist so that a
 * change to one string does not show in others sharing its buffer.
 */
#pragma once
// The engine's growable string: shared buffers, copied before a change.
#include <cstddef>
#include <cstdint>

#include "engine/core/ni_memory.h"

class NiString : public NiMemObject {
 public:
  // Three 4-byte words make 12 bytes, so m_chars points 12 bytes past the start of the allocation.
  struct Header {
    uint32_t capacity;  // whole allocation, header included
    uint32_t refCount;  // changed atomically
    uint32_t length;
  };
  static_assert(sizeof(Header) == 12, "string header is 12 bytes");

  NiString() = default;
  NiString(const char* text) { InitFromText(text); }  // NOLINT
  NiString(const NiString& other);
  ~NiString();
  NiString& operator=(const NiString& other);
  NiString& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  NiString& operator=(char c);

  static NiString WithCapacity(uint32_t n);
  // A fresh, unshared copy of another string's characters.
  static NiString CopyOf(const NiString& other);

  static uint32_t RoundCapacity(uint32_t n);

  uint32_t Length() const;
  bool IsEmpty() const { return Length() == 0; }
  char GetAt(uint32_t position) const;
  void SetAt(uint32_t position, char c);
  int Compare(const char* text) const;
  bool Equals(const char* text) const;
  void Assign(const char* text);
  NiString Mid(uint32_t start, uint32_t end) const;
  int32_t Find(char c, uint32_t start = 0) const;
  int32_t FindReverse(char c) const;
  void ToLower();
  void Remove(uint32_t position, uint32_t count);
  bool Reserve(uint32_t n);
  void Concatenate(const char* text);
  void Concatenate(const NiString& other) { Concatenate(other.m_chars); }
  void Insert(const char* text, uint32_t position);
  void Replace(const char* find, const char* replacement);
  static NiString FromInt(int n);

  // Raw() passes a null buffer through, while this turns it into an empty text that callers can
  // read.
  const char* c_str() const { return m_chars ? m_chars : ""; }
  const char* Raw() const { return m_chars; }
  uint32_t GetCapacity() const;
  uint32_t GetRefCount() const;

 private:
  void InitWithCapacity(uint32_t n);
  void InitFromText(const char* text);
  Header* GetHeader() const {
    return m_chars ? reinterpret_cast<Header*>(m_chars - sizeof(Header)) : nullptr;
  }
  static char* Allocate(uint32_t n);
  static void Release(char* chars);
  void CopyOnWrite();
  void SetBuffer(char* chars);
  // Room for length + n characters, copying when shared.
  void MakeRoom(uint32_t n);

  char* m_chars = nullptr;
};

/*
 * Reference-counted text in which the string object holds only a pointer to its characters, and a
 * header with capacity, reference count and length sits just before them in the same block.
 * Copying a string shares the block and raises the count. Edits first get a block of their own
 * through CopyOnWrite, MakeRoom or a fresh Allocate, then write the characters and the stored
 * length. SetBuffer and Release drop the old block, so text that may lie in it has to be used or
 * kept alive before that.
 */
#include "engine/core/ni_string.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
// Makes changes to the plain count field atomic, so owners can be added and dropped from several
// threads. The characters and the length get no such protection.
std::atomic_ref<uint32_t> Count(NiString::Header* h) {
  return std::atomic_ref<uint32_t>(h->refCount);
}
}  // namespace

// The result is larger than n in each case: 31 gives 32, but 32 gives 64. Past 1023 there are no
// more steps, only n + 1.
uint32_t NiString::RoundCapacity(uint32_t n) {
  if (n < 32) return 32;
  if (n < 64) return 64;
  if (n < 128) return 128;
  if (n < 255) return 255;
  if (n < 512) return 512;
  if (n < 1024) return 1024;
  return n + 1;
}

// Returns the characters, not the block, with room for n of them plus the terminator. The length
// stays 0, so a caller that fills in text must set it. Null means the size was too large or memory
// ran out.
char* NiString::Allocate(uint32_t n) {
  // Summed in 64 bits so that an n near the 32-bit limit is refused below instead of wrapping to a
  // small block.
  const uint64_t want = uint64_t(sizeof(Header)) + n + 1 + (n == 0 ? 1 : 0);
  if (want >= 0xFFFFFFF0u) return nullptr;
  const uint32_t capacity = RoundCapacity(static_cast<uint32_t>(want));
  auto* h = static_cast<Header*>(NiMemAlloc(capacity));
  if (!h) return nullptr;
  h->capacity = capacity;
  h->refCount = 1;
  h->length = 0;
  char* chars = reinterpret_cast<char*>(h + 1);
  chars[0] = 0;
  return chars;
}

void NiString::Release(char* chars) {
  if (!chars) return;
  auto* h = reinterpret_cast<Header*>(chars - sizeof(Header));
  // fetch_sub returns the count before the subtraction, so 1 means this was the last owner.
  if (Count(h).fetch_sub(1) == 1) NiMemFree(h);
}

void NiString::InitWithCapacity(uint32_t n) { m_chars = Allocate(n); }

void NiString::InitFromText(const char* text) {
  if (!text) return;
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  m_chars = Allocate(n);
  if (!m_chars) return;
  std::memcpy(m_chars, text, n + 1);
  GetHeader()->length = n;
}

NiString::NiString(const NiString& other) : m_chars(other.m_chars) {
  if (m_chars) Count(GetHeader()).fetch_add(1);
}

NiString::~NiString() { Release(m_chars); }

NiString& NiString::operator=(const NiString& other) {
  // Equal pointers mean self-assignment or an already shared block, and the count is already
  // right.
  if (other.m_chars != m_chars) {
    if (other.m_chars) Count(other.GetHeader()).fetch_add(1);
    Release(m_chars);
    m_chars = other.m_chars;
  }
  return *this;
}

NiString& NiString::operator=(char c) {
  const char text[2] = {c, 0};
  Assign(text);
  return *this;
}

NiString NiString::WithCapacity(uint32_t n) {
  NiString s;
  s.InitWithCapacity(n);
  return s;
}

// Unlike the copy constructor, this gives the result a block of its own from the start.
NiString NiString::CopyOf(const NiString& other) {
  NiString s;
  s.InitFromText(other.m_chars);
  return s;
}

// Takes over the caller's reference without raising the count. The pointer must be null or have a
// header in front of it, since Release steps back to find one.
void NiString::SetBuffer(char* chars) {
  Release(m_chars);
  m_chars = chars;
}

uint32_t NiString::Length() const { return m_chars ? GetHeader()->length : 0; }
uint32_t NiString::GetCapacity() const { return m_chars ? GetHeader()->capacity : 0; }
uint32_t NiString::GetRefCount() const { return m_chars ? GetHeader()->refCount : 0; }

void NiString::CopyOnWrite() {
  Header* h = GetHeader();
  if (!h || h->refCount == 1) return;
  auto* copy = static_cast<Header*>(NiMemAlloc(h->capacity));
  if (!copy) return;
  // Copies the whole capacity, so spare room reserved earlier is still there after the split.
  std::memcpy(copy, h, h->capacity);
  copy->refCount = 1;
  SetBuffer(reinterpret_cast<char*>(copy + 1));
}

char NiString::GetAt(uint32_t position) const {
  return position < Length() ? m_chars[position] : 0;
}

void NiString::SetAt(uint32_t position, char c) {
  if (position >= Length()) return;
  CopyOnWrite();
  m_chars[position] = c;
  // Writing a zero cuts the text at that position.
  if (c == 0) GetHeader()->length = position;
}

int NiString::Compare(const char* text) const { return std::strcmp(c_str(), text ? text : ""); }

bool NiString::Equals(const char* text) const { return Compare(text) == 0; }

void NiString::Assign(const char* text) {
  if (text == m_chars) return;
  if (!text) {
    SetBuffer(nullptr);
    return;
  }
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  Header* h = GetHeader();
  // Reuses the block only if no other string shares it. With a 12-byte header, 13 covers the
  // header and the terminator.
  if (h && h->refCount == 1 && h->capacity >= n + 13) {
    // The new text may be a tail of this same buffer, so the ranges can overlap.
    std::memmove(m_chars, text, n + 1);
    h->length = n;
    return;
  }
  char* fresh = Allocate(n);
  if (!fresh) return;
  // Copied before SetBuffer lets go of the old block, which text may point into.
  std::memcpy(fresh, text, n + 1);
  reinterpret_cast<Header*>(fresh - sizeof(Header))->length = n;
  SetBuffer(fresh);
}

// Takes the characters from start up to but not including end: 1 and 3 on "hello" give "el". A
// range that doesn't fit gives an empty string and isn't clamped.
NiString NiString::Mid(uint32_t start, uint32_t end) const {
  NiString s;
  const uint32_t length = Length();
  if (start < end && start < length && end <= length) {
    s.m_chars = Allocate(end - start);
    if (s.m_chars) {
      std::memcpy(s.m_chars, m_chars + start, end - start);
      s.m_chars[end - start] = 0;
      s.GetHeader()->length = end - start;
    }
  }
  return s;
}

int32_t NiString::Find(char c, uint32_t start) const {
  const uint32_t length = Length();
  for (uint32_t i = start; i < length; ++i)
    if (m_chars[i] == c) return static_cast<int32_t>(i);
  return -1;
}

int32_t NiString::FindReverse(char c) const {
  if (c == 0) return -1;
  for (uint32_t i = Length(); i-- > 0;)
    if (m_chars[i] == c) return static_cast<int32_t>(i);
  return -1;
}

void NiString::ToLower() {
  if (!m_chars) return;
  CopyOnWrite();
  for (char* p = m_chars; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
}

void NiString::Remove(uint32_t position, uint32_t count) {
  const uint32_t length = Length();
  if (position >= length) return;
  if (count > length - position) count = length - position;
  CopyOnWrite();
  // The extra 1 moves the terminator too. Removing 3 at position 1 from "hello" moves 2 bytes, "o"
  // and the zero, leaving "ho".
  std::memmove(m_chars + position, m_chars + position + count, length - position - count + 1);
  GetHeader()->length = static_cast<uint32_t>(std::strlen(m_chars));
}

// n counts characters beyond the current length. True means a new, unshared block was installed;
// false means there was room already or the allocation failed.
bool NiString::Reserve(uint32_t n) {
  const uint32_t length = Length();
  const Header* h = GetHeader();
  if (h && uint64_t(length) + n + 1 + sizeof(Header) <= h->capacity) return false;
  char* fresh = Allocate(length + n);
  if (!fresh) return false;
  if (m_chars) std::memcpy(fresh, m_chars, length + 1);
  reinterpret_cast<Header*>(fresh - sizeof(Header))->length = length;
  SetBuffer(fresh);
  return true;
}

void NiString::MakeRoom(uint32_t n) {
  // A block with enough room may still be shared, so it's split here before the caller writes.
  if (!Reserve(n)) CopyOnWrite();
}

void NiString::Concatenate(const char* text) {
  if (!text || !*text) return;
  // Appending our own characters: keep the old buffer until the copy is done.
  NiString keep(*this);
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  const uint32_t length = Length();
  MakeRoom(n);
  // Without enough room after a failed allocation, the text stays as it was.
  if (!m_chars || GetHeader()->capacity < sizeof(Header) + length + n + 1) return;
  std::memmove(m_chars + length, text, n);
  m_chars[length + n] = 0;
  GetHeader()->length = length + n;
}

void NiString::Insert(const char* text, uint32_t position) {
  if (!text || !*text) return;
  const uint32_t length = Length();
  if (position >= length) {
    Concatenate(text);
    return;
  }
  NiString keep(*this);
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  // Set aside because text may be part of this string, whose tail is about to move.
  char* copy = static_cast<char*>(NiMemAlloc(n));
  if (!copy) return;
  std::memcpy(copy, text, n);
  MakeRoom(n);
  if (m_chars && GetHeader()->capacity >= sizeof(Header) + length + n + 1) {
    // Opens a gap of n, taking the terminator along: "XY" at 1 in "abc" moves 3 bytes from offset
    // 1 to 3.
    std::memmove(m_chars + position + n, m_chars + position, length - position + 1);
    std::memcpy(m_chars + position, copy, n);
    GetHeader()->length = length + n;
  }
  NiMemFree(copy);
}

void NiString::Replace(const char* find, const char* replacement) {
  if (!find || !*find || !m_chars) return;
  if (!replacement) replacement = "";
  const uint32_t findLength = static_cast<uint32_t>(std::strlen(find));
  const uint32_t replLength = static_cast<uint32_t>(std::strlen(replacement));
  uint32_t matches = 0;
  // Matches don't overlap, so "aa" is found once in "aaa". The building loop below steps the same
  // way, which keeps the computed size exact.
  for (const char* p = std::strstr(m_chars, find); p; p = std::strstr(p + findLength, find))
    ++matches;
  if (!matches) return;
  const uint32_t length = Length();
  // Replacing "-" with "--" in "a-b-c" gives 5 - 2 + 4 = 7.
  const uint64_t result =
      uint64_t(length) - uint64_t(matches) * findLength + uint64_t(matches) * replLength;
  if (result > 0x7FFFFFFF) return;
  // Build the result aside, then store it.
  char* out = static_cast<char*>(NiMemAlloc(size_t(result) + 1));
  if (!out) return;
  char* w = out;
  const char* r = m_chars;
  for (const char* p = std::strstr(r, find); p; p = std::strstr(r, find)) {
    std::memcpy(w, r, size_t(p - r));
    w += p - r;
    std::memcpy(w, replacement, replLength);
    w += replLength;
    // Continues in the source text, so an inserted replacement is never searched again.
    r = p + findLength;
  }
  std::memcpy(w, r, std::strlen(r) + 1);
  if (result > length)
    MakeRoom(static_cast<uint32_t>(result - length));
  else
    CopyOnWrite();
  if (m_chars && GetHeader()->capacity >= sizeof(Header) + result + 1) {
    std::memcpy(m_chars, out, size_t(result) + 1);
    GetHeader()->length = static_cast<uint32_t>(result);
  }
  NiMemFree(out);
}

NiString NiString::FromInt(int n) {
  // The longest 32-bit value, "-2147483648", needs 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", n);
  return NiString(text);
}

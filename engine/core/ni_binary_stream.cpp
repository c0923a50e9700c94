/*
 * Moves bytes through DoRead and DoWrite, which a concrete stream supplies, while Read and Write
 * around them do the byte swapping and advance m_position by what was really moved. The memory
 * stream uses that one position for both reading and writing. Its m_owned flag separates a growing
 * block of its own from a caller's block, which it refuses to write, and once m_good turns false
 * its transfers return 0.
 */
#include "engine/core/ni_binary_stream.h"

#include <cstring>

#include "engine/core/ni_system.h"

const uint32_t NiBinaryStream::kOne = 1;

uint32_t NiBinaryStream::Read(void* buffer, uint32_t byteCount, const uint32_t* componentSizes,
                              uint32_t componentCount) {
  if (byteCount == 0 || !buffer) return 0;
  const uint32_t got = DoRead(buffer, byteCount);
  if (m_swap) NiSwapBytes(buffer, got, componentSizes, componentCount);
  m_position += got;
  return got;
}

uint32_t NiBinaryStream::Write(const void* buffer, uint32_t byteCount,
                               const uint32_t* componentSizes, uint32_t componentCount) {
  if (byteCount == 0 || !buffer) return 0;
  uint32_t put;
  // The caller's buffer is const, so swapping happens in a copy; single-byte components need no
  // swap and skip it. If the copy can't be allocated, nothing is written and the position stays.
  if (m_swap && !(componentCount == 1 && componentSizes[0] == 1)) {
    void* temp = NiMemAlloc(byteCount);
    if (!temp) return 0;
    std::memcpy(temp, buffer, byteCount);
    NiSwapBytes(temp, byteCount, componentSizes, componentCount);
    put = DoWrite(temp, byteCount);
    NiMemFree(temp);
  } else {
    put = DoWrite(buffer, byteCount);
  }
  m_position += put;
  return put;
}

uint32_t NiBinaryStream::ReadLine(char* buffer, uint32_t size) {
  if (!buffer || size < 2) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  uint32_t consumed = 0, length = 0;
  while (length < size - 1) {
    char c;
    if (Read(&c, 1) != 1) break;
    // Dropped CRs and the line feed count as consumed: "ab\r\n" stores two characters and returns
    // 4. A blank line thus returns at least 1, while the end of data returns 0.
    ++consumed;
    if (c == '\n') break;
    if (c == '\r') continue;
    buffer[length++] = c;
  }
  buffer[length] = 0;
  return consumed;
}

uint32_t NiBinaryStream::PutS(const char* text) {
  uint32_t n = 0;
  if (!text) return 0;
  for (; text[n]; ++n)
    if (Write(text + n, 1) != 1) break;
  return n;
}

// --- Memory stream ---------------------------------------------------------------

NiMemStream::NiMemStream() : m_owned(true) {}

NiMemStream::NiMemStream(const void* data, uint32_t size)
    : m_data(static_cast<uint8_t*>(const_cast<void*>(data))), m_end(size), m_capacity(size) {
  m_good = data != nullptr || size == 0;
}

NiMemStream::~NiMemStream() {
  if (m_owned) NiMemFree(m_data);
}

void NiMemStream::Seek(uint32_t position) {
  if (position < m_capacity) m_position = position;
}

void NiMemStream::SeekRelative(int32_t offset) {
  // Widened to 64 bits so that a negative offset can't wrap the unsigned position.
  const int64_t target = int64_t(m_position) + offset;
  if (target < 0 || target >= int64_t(m_capacity)) return;
  m_position = static_cast<uint32_t>(target);
}

uint8_t* NiMemStream::Detach(uint32_t* size) {
  if (size) *size = m_end;
  uint8_t* out = m_data;
  // Dropping the pointer keeps the destructor from freeing a block that now belongs to the caller.
  // A stream over a caller's block just returns that pointer and keeps its state.
  if (m_owned) {
    m_data = nullptr;
    m_end = m_capacity = m_position = 0;
  }
  return out;
}

uint32_t NiMemStream::DoRead(void* buffer, uint32_t byteCount) {
  if (!m_good || m_position >= m_end) return 0;
  uint32_t n = m_end - m_position;
  if (byteCount < n) n = byteCount;
  std::memcpy(buffer, m_data + m_position, n);
  return n;
}

uint32_t NiMemStream::DoWrite(const void* buffer, uint32_t byteCount) {
  if (!m_good || !m_owned) return 0;
  const uint64_t need = uint64_t(m_position) + byteCount;
  if (need > 0xFFFFFFFFu) {
    m_good = false;
    return 0;
  }
  if (need > m_capacity) {
    uint64_t grown = m_capacity == 0 && need <= kFirstCapacity
                         ? kFirstCapacity
                         : GrowCapacity(m_capacity ? m_capacity : kFirstCapacity, byteCount,
                                        (m_capacity ? m_capacity : kFirstCapacity) - m_position);
    if (grown < need) grown = need;
    // Near the 32-bit limit the grown size may not fit although the needed size does, so the exact
    // need is used.
    if (grown > 0xFFFFFFFFu) grown = need;
    auto* p = static_cast<uint8_t*>(NiMemRealloc(m_data, size_t(grown)));
    if (!p) {
      m_good = false;
      return 0;
    }
    m_data = p;
    m_capacity = static_cast<uint32_t>(grown);
  }
  // A seek inside the block but past the data leaves a gap: zeros, not old heap bytes.
  if (m_position > m_end) std::memset(m_data + m_end, 0, m_position - m_end);
  std::memcpy(m_data + m_position, buffer, byteCount);
  if (need > m_end) m_end = static_cast<uint32_t>(need);
  return byteCount;
}

// The request must exceed the free space, or the unsigned subtraction wraps. With capacity 1024
// and 24 free, a request of 100 doubles to 2048, while 5000 gives 1024 - 24 + 5000 = 6000. At 64
// MB, a shortfall of a few bytes adds 32 MB instead of doubling.
uint64_t NiMemStream::GrowCapacity(uint64_t capacity, uint64_t request, uint64_t freeSpace) {
  uint64_t grown = request <= capacity + freeSpace ? capacity * 2 : capacity - freeSpace + request;
  if (grown - capacity > kGrowthStepLimit && request - freeSpace < kGrowthStepLimit)
    grown = capacity + kGrowthStepLimit;
  return grown;
}

bool ReadUInt16(NiBinaryStream& stream, uint16_t* out) {
  if (!out) return false;
  const uint32_t size = 2;
  return stream.Read(out, size, &size, 1) == size;
}

bool ReadUInt32Array(NiBinaryStream& stream, uint32_t* out, uint32_t count) {
  if (count == 0) return true;
  // A larger count would wrap count * 4 in 32 bits and read too little. After a short read, the
  // array may be partly filled and the stream has moved on.
  if (!out || count > 0xFFFFFFFFu / 4) return false;
  const uint32_t size = 4;
  return stream.Read(out, count * 4, &size, 1) == count * 4;
}

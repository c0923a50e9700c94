#pragma once
// Byte streams the engine reads and writes through: the base with optional
// byte swapping, and a memory stream that reads a caller's block or writes a
// growing block of its own.
#include <cstddef>
#include <cstdint>

#include "engine/core/ni_memory.h"

class NiBinaryStream : public NiMemObject {
 public:
  virtual ~NiBinaryStream() = default;
  virtual bool IsGood() const = 0;
  virtual void SeekRelative(int32_t offset) = 0;
  virtual uint32_t GetPosition() const { return m_position; }
  virtual void SetEndianSwap(bool swap) { m_swap = swap; }
  // Bytes that a reader can still take, for bounding counts read from data.
  virtual uint64_t GetBytesLeft() const = 0;
  bool GetEndianSwap() const { return m_swap; }

  // Each call moves up to byteCount bytes; with swapping on, the values are
  // swapped by the component sizes. Returns the bytes moved.
  uint32_t Read(void* buffer, uint32_t byteCount, const uint32_t* componentSizes,
                uint32_t componentCount);
  uint32_t Write(const void* buffer, uint32_t byteCount, const uint32_t* componentSizes,
                 uint32_t componentCount);
  uint32_t Read(void* buffer, uint32_t byteCount) { return Read(buffer, byteCount, &kOne, 1); }
  uint32_t Write(const void* buffer, uint32_t byteCount) {
    return Write(buffer, byteCount, &kOne, 1);
  }
  template <typename T>
  bool ReadValue(T& value) {
    const uint32_t size = sizeof(T);
    return Read(&value, size, &size, 1) == size;
  }
  template <typename T>
  bool WriteValue(const T& value) {
    const uint32_t size = sizeof(T);
    return Write(&value, size, &size, 1) == size;
  }

  // One line up to a line feed, the end of data or size - 1 characters; CRs
  // are dropped. Returns the bytes consumed.
  uint32_t ReadLine(char* buffer, uint32_t size);
  uint32_t PutS(const char* text);

 protected:
  virtual uint32_t DoRead(void* buffer, uint32_t byteCount) = 0;
  virtual uint32_t DoWrite(const void* buffer, uint32_t byteCount) = 0;

  uint32_t m_position = 0;
  bool m_swap = false;

 private:
  static const uint32_t kOne;
};

class NiMemStream : public NiBinaryStream {
 public:
  // Writing: an empty block that grows as needed.
  NiMemStream();
  // Reading over the caller's block, which must outlive the stream.
  NiMemStream(const void* data, uint32_t size);
  ~NiMemStream() override;

  bool IsGood() const override { return m_good; }
  void SeekRelative(int32_t offset) override;
  uint64_t GetBytesLeft() const override { return m_position < m_end ? m_end - m_position : 0; }
  // A move that would leave the allocated block (before its start, or at or
  // past its capacity) is ignored.
  void Seek(uint32_t position);
  // Bytes written: the furthest point ever reached, not the current position.
  uint32_t GetSize() const { return m_end; }
  const uint8_t* GetData() const { return m_data; }
  // Hands the written block to the caller, who frees it with NiMemFree.
  uint8_t* Detach(uint32_t* size);
  uint32_t GetCapacity() const { return m_capacity; }

  // A writing stream starts with this much room, then doubles while a write
  // fits in twice its room, else grows by exactly the shortfall; it never
  // doubles by more than the step limit when the shortfall is below it.
  static constexpr uint64_t kFirstCapacity = 1024;
  static constexpr uint64_t kGrowthStepLimit = 32u << 20;
  static uint64_t GrowCapacity(uint64_t capacity, uint64_t request, uint64_t freeSpace);

 protected:
  uint32_t DoRead(void* buffer, uint32_t byteCount) override;
  uint32_t DoWrite(const void* buffer, uint32_t byteCount) override;

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_end = 0;
  uint32_t m_capacity = 0;
  bool m_owned = false;
  bool m_good = true;
};

// One 16-bit value (swapped when the stream swaps); false when the stream has
// fewer than two bytes left.
bool ReadUInt16(NiBinaryStream& stream, uint16_t* out);
// count 32-bit values, each swapped as four bytes when the stream swaps;
// false when fewer than count * 4 bytes could be read.
bool ReadUInt32Array(NiBinaryStream& stream, uint32_t* out, uint32_t count);

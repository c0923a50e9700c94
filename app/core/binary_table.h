#pragma once
// Binary tables (.htb): named records that HUD classes load themselves from.
//
// File layout, little-endian:
//   0   u32 reserved
//   4   u32 entry count
//   8   entries of 24 bytes: a zero-terminated name in 22 bytes, then the u16
//       offset of the entry's record from the start of the file
// Each record's layout belongs to the class that loads it.
//
// The file is read into one shared buffer (also used by the handling-file
// parser), so a table stays valid only until that buffer is loaded again; a
// stale table refuses to load records.
#include <cstdint>

class HtbArchive;

class IArchivableBin {
 public:
  virtual ~IArchivableBin() = default;
  virtual void LoadBinary(HtbArchive& archive) = 0;
  virtual void SaveBinary() {}
};

constexpr uint32_t kSharedFileBufferSize = 0x1C000;  // 114,688 bytes

// The shared file buffer. Claiming it for other contents invalidates every
// loaded table.
uint8_t* ClaimSharedFileBuffer();

struct HtbEntryLayout {
  char name[22];
  uint16_t offset;
};
static_assert(sizeof(HtbEntryLayout) == 24, "an .htb entry is 24 bytes");
constexpr uint32_t kHtbHeaderSize = 8;
constexpr uint32_t kHtbEntrySize = 24;
constexpr uint32_t kHtbNameSize = 22;

class HtbArchive {
 public:
  // Finds the first entry named exactly `name` (case-sensitive) and lets the
  // object load itself from that record. False when no entry matches or the
  // shared buffer has been reused since this table was loaded.
  bool LoadRecord(IArchivableBin* object, const char* name);

  // The record being loaded (null outside LoadRecord), and how many bytes of
  // the file lie from it to the end.
  const uint8_t* GetRecord() const { return record_; }
  uint32_t GetRecordSize() const { return recordSize_; }
  // Copies `size` bytes at `offset` within the current record; false (and
  // nothing copied) when they would run past the end of the file.
  bool ReadRecord(uint32_t offset, void* out, uint32_t size) const;

  uint32_t GetEntryCount() const { return count_; }
  uint32_t GetFileSize() const { return size_; }

 private:
  friend HtbArchive* ParseHtbBuffer(uint32_t size);
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t count_ = 0;
  uint64_t generation_ = 0;
  const uint8_t* record_ = nullptr;
  uint32_t recordSize_ = 0;
};

// Reads the whole file into the shared buffer (mode "rb"). Null when the file
// cannot be read, is 114,688 bytes or more, or has a corrupt header (entry
// count beyond the file, a name without its terminator in 22 bytes, a record
// offset outside the file). A file that cannot be read or does not fit is
// never copied in, so the table already in the buffer stays valid.
HtbArchive* LoadHtbArchive(const char* name);
// The same checks over a copy of a block of memory placed in the shared buffer.
HtbArchive* LoadHtbArchiveFromMemory(const void* data, uint32_t size);
void DeleteHtbArchive(HtbArchive* archive);

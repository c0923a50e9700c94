/*
 * Loads .htb tables into one shared buffer, checks them and lets objects read named records in
 * place. Both loaders claim the buffer, fill it and call ParseHtbBuffer, whose archive points into
 * the buffer instead of owning a copy. Each claim advances a generation counter, and LoadRecord
 * refuses an archive stamped with an older value. While LoadRecord runs, the object calls back
 * through ReadRecord to copy fields out.
 */
#include "app/core/binary_table.h"

#include <cstring>
#include <new>

#include "platform/log.h"
#include "app/core/file_mgr.h"

namespace {
alignas(16) uint8_t g_sharedBuffer[kSharedFileBufferSize];
// Starting at 1 keeps it different from the 0 in a newly made HtbArchive.
uint64_t g_generation = 1;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

const uint8_t* EntryAt(const uint8_t* data, uint32_t index) {
  return data + kHtbHeaderSize + uint64_t{kHtbEntrySize} * index;
}
}  // namespace

uint8_t* ClaimSharedFileBuffer() {
  ++g_generation;
  return g_sharedBuffer;
}

// Checks the table now in the shared buffer and wraps it.
HtbArchive* ParseHtbBuffer(uint32_t size) {
  const uint8_t* data = g_sharedBuffer;
  if (size < kHtbHeaderSize) {
    plat::Log("htb: file of %u bytes has no header", size);
    return nullptr;
  }
  uint32_t count = ReadU32(data + 4);
  // Dividing avoids the overflow that multiplying a huge count could cause: a 60-byte file has
  // room for (60 - 8) / 24 = 2 entries.
  if (count > (size - kHtbHeaderSize) / kHtbEntrySize) {
    plat::Log("htb: %u entries do not fit a file of %u bytes", count, size);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = EntryAt(data, i);
    // LoadRecord runs strcmp on the name in place, so it must end within its field.
    if (!memchr(entry, 0, kHtbNameSize)) {
      plat::Log("htb: entry %u has no name terminator", i);
      return nullptr;
    }
    uint16_t offset = ReadU16(entry + kHtbNameSize);
    // Keeps size_ - offset in LoadRecord from wrapping below zero.
    if (offset >= size) {
      plat::Log("htb: entry %u record offset %u lies outside a file of %u bytes", i, offset, size);
      return nullptr;
    }
  }
  HtbArchive* archive = new (std::nothrow) HtbArchive;
  if (!archive) return nullptr;
  archive->data_ = data;
  archive->size_ = size;
  archive->count_ = count;
  archive->generation_ = g_generation;
  return archive;
}

HtbArchive* LoadHtbArchive(const char* name) {
  // A file that cannot be read loads nothing, so the buffer and the table
  // already on it stay as they were.
  int64_t fileSize = FileGetSize(name);
  if (fileSize < 0) {
    plat::Log("htb: cannot read '%s'", name ? name : "");
    return nullptr;
  }
  if (fileSize >= int64_t{kSharedFileBufferSize}) {
    plat::Log("htb: '%s' (%lld bytes) does not fit the file buffer", name,
              static_cast<long long>(fileSize));
    return nullptr;
  }
  uint8_t* buffer = ClaimSharedFileBuffer();
  int32_t size = FileLoadWhole(name, buffer, kSharedFileBufferSize, "rb");
  if (size < 0) return nullptr;
  return ParseHtbBuffer(static_cast<uint32_t>(size));
}

HtbArchive* LoadHtbArchiveFromMemory(const void* data, uint32_t size) {
  // The strict bound leaves room for the zero written at buffer[size].
  if (!data || size >= kSharedFileBufferSize) {
    plat::Log("htb: table of %u bytes does not fit the file buffer", size);
    return nullptr;
  }
  uint8_t* buffer = ClaimSharedFileBuffer();
  memmove(buffer, data, size);  // the table may already lie in the buffer
  buffer[size] = 0;
  return ParseHtbBuffer(size);
}

void DeleteHtbArchive(HtbArchive* archive) { delete archive; }

bool HtbArchive::LoadRecord(IArchivableBin* object, const char* name) {
  if (!name) return false;
  if (generation_ != g_generation) {
    plat::Log("htb: table reused after the file buffer was reloaded; '%s' not loaded", name);
    return false;
  }
  for (uint32_t i = 0; i < count_; ++i) {
    const uint8_t* entry = EntryAt(data_, i);
    if (strcmp(reinterpret_cast<const char*>(entry), name) != 0) continue;
    uint16_t offset = ReadU16(entry + kHtbNameSize);
    record_ = data_ + offset;
    recordSize_ = size_ - offset;
    // The record is set for this call alone. A null object makes the lookup a plain test for the
    // name.
    if (object) object->LoadBinary(*this);
    record_ = nullptr;
    recordSize_ = 0;
    return true;
  }
  return false;
}

bool HtbArchive::ReadRecord(uint32_t offset, void* out, uint32_t size) const {
  // Testing offset first keeps the subtraction from wrapping, as offset + size could: with 10
  // bytes left in the record, offset 8 allows at most 2.
  if (!record_ || !out || offset > recordSize_ || size > recordSize_ - offset) return false;
  memcpy(out, record_ + offset, size);
  return true;
}

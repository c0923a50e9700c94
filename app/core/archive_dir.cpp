/*
 * Reads archive directories, the lists that say at which sector of an image each named item starts
 * and how many sectors it takes. ReadDirFile reads a file in chunks and ReadDirBytes takes a
 * buffer; both pass through ParseEntries, which appends entries to the fixed-size table and counts
 * problems in a ParseTally that ReportTally logs once at the end. Names are kept only as hashes,
 * so FindItem searches by key, while GetEntry and SetEntry work by index.
 */
#include "app/core/archive_dir.h"

#include <cstdint>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// Builds the value low byte first, whatever the host's byte order: bytes 01 02 00 00 give 513.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Size of a data file in bytes, if it is a regular file.
std::optional<uint64_t> DataFileSize(const std::string& name) {
  const std::optional<std::string> path = plat::ResolveDataPath(name);
  if (!path) return std::nullopt;
  const plat::DiskFile file = plat::DiskFile::Open(*path, plat::FileAccess::kRead);
  const int64_t size = file.Size();
  if (size < 0) return std::nullopt;
  return static_cast<uint64_t>(size);
}

}  // namespace

DirFileEntry DecodeDirFileEntry(const uint8_t* p) {
  DirFileEntry e{};
  e.sectorOffset = ReadU32(p);
  e.sectorCount = ReadU32(p + 4);
  for (size_t i = 0; i < kDirNameSize; ++i) e.name[i] = static_cast<char>(p[8 + i]);
  return e;
}

std::string DirEntryName(const DirFileEntry& entry) {
  size_t n = 0;
  while (n < kDirNameSize && entry.name[n] != '\0') ++n;
  return std::string(entry.name, n);
}

// A name may fill the whole field with no terminator; the extra zeroed byte ends the copy before
// hashing.
HashID DirEntryKey(const DirFileEntry& entry) {
  char name[kDirNameSize + 1] = {};
  for (size_t i = 0; i < kDirNameSize && entry.name[i] != '\0'; ++i) name[i] = entry.name[i];
  return ComputeNameHash(name);
}

// The sum is made in 64 bits, because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and pass. Offset
// 10 with 5 sectors fits an image of 15 sectors but not one of 14; a partial last sector does not
// count.
bool DirEntryFitsImage(uint32_t sectorOffset, uint32_t sectorCount, uint64_t imageBytes) {
  const uint64_t end = static_cast<uint64_t>(sectorOffset) + sectorCount;
  return end <= imageBytes / kArchiveSectorSize;
}

std::string ImageNameForDir(const std::string& dirName) {
  const size_t slash = dirName.find_last_of("/\\");
  const size_t dot = dirName.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/world" becomes "a.b/world.IMG", while
  // "world.dir" becomes "world.IMG".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return dirName + ".IMG";
  return dirName.substr(0, dot) + ".IMG";
}

CDirectory::~CDirectory() = default;

void CDirectory::ParseEntries(const uint8_t* data, size_t size, uint64_t imageBytes,
                              ParseTally* tally) {
  // A trailing partial entry is ignored.
  const size_t whole = size / kDirEntrySize;
  for (size_t i = 0; i < whole; ++i) {
    if (IsFull()) {
      tally->dropped += static_cast<int>(whole - i);
      return;
    }
    const DirFileEntry e = DecodeDirFileEntry(data + i * kDirEntrySize);
    // Such an entry can only be read short; it is kept all the same, so the
    // entries after it keep their indices, and its reads fail.
    if (!DirEntryFitsImage(e.sectorOffset, e.sectorCount, imageBytes)) ++tally->pastEnd;
    m_entries[m_count++] = CDirectoryInfo{e.sectorOffset, e.sectorCount, DirEntryKey(e)};
    ++tally->added;
  }
}

void CDirectory::ReportTally(const ParseTally& tally, const char* label,
                             uint64_t imageBytes) const {
  if (tally.pastEnd)
    plat::Log(
        "CDirectory: %s: %d entries lie past the end of the image (%llu sectors); kept, reads "
        "of them will fail",
        label, tally.pastEnd, static_cast<unsigned long long>(imageBytes / kArchiveSectorSize));
  if (tally.dropped)
    plat::Log("CDirectory: %s: full at %d entries; %d later entries dropped", label, m_capacity,
              tally.dropped);
}

int CDirectory::ReadDirBytes(const uint8_t* data, size_t size, uint64_t imageBytes,
                             const char* label) {
  // Null data counts as empty and returns 0. The tally is new for each call, so the result is what
  // this call added, not the table's total.
  if (!data) size = 0;
  ParseTally tally;
  ParseEntries(data, size, imageBytes, &tally);
  ReportTally(tally, label ? label : "directory", imageBytes);
  return tally.added;
}

void CDirectory::ReadDirFile(const char* fileName) {
  if (!fileName) return;
  const std::optional<std::string> path = plat::ResolveDataPath(fileName);
  if (!path) return;
  plat::DiskFile file = plat::DiskFile::Open(*path, plat::FileAccess::kRead);
  const int64_t fileBytes = file.Size();
  if (fileBytes <= 0) return;
  const uint64_t fileEntries = static_cast<uint64_t>(fileBytes) / kDirEntrySize;
  if (fileEntries == 0) return;
  const std::string imageName = ImageNameForDir(fileName);
  const std::optional<uint64_t> imageSize = DataFileSize(imageName);
  if (!imageSize)
    plat::Log(
        "CDirectory: %s: image %s not found; its entries are kept and reads of them will fail",
        fileName, imageName.c_str());
  // Without an image there is nothing to check the entries against.
  const uint64_t imageBytes = imageSize.value_or(UINT64_MAX);

  // Whole entries per chunk, so no entry straddles two reads.
  std::vector<uint8_t> chunk(kDirEntrySize * 1024);
  ParseTally tally;
  uint64_t seen = 0;
  while (!IsFull()) {
    const int64_t got = file.Read(chunk.data(), chunk.size());
    if (got < 0) {
      plat::Log("CDirectory: %s: read error; keeping %d entries", fileName, m_count);
      break;
    }
    const size_t whole = static_cast<size_t>(got) / kDirEntrySize;
    ParseEntries(chunk.data(), whole * kDirEntrySize, imageBytes, &tally);
    seen += whole;
    // A short read is taken as the end of the file.
    if (static_cast<size_t>(got) < chunk.size()) break;
  }
  // Adds the entries never read to those ParseEntries dropped from the last chunk. With 3000
  // entries and room for 1500, two chunks are read: 548 are dropped there and 3000 - 2048 = 952
  // here, 1500 in all. The cap keeps the cast within int.
  if (IsFull() && seen < fileEntries)
    tally.dropped += static_cast<int>(std::min<uint64_t>(fileEntries - seen, 0x7FFFFFFF));
  ReportTally(tally, fileName, imageBytes);
}

// Either output may be null, and on a miss both keep their values.
bool CDirectory::FindItem(HashID key, uint32_t* sectorOffset, uint32_t* sectorCount) const {
  const int index = FindIndex(key);
  if (index < 0) return false;
  if (sectorOffset) *sectorOffset = m_entries[index].offset;
  if (sectorCount) *sectorCount = m_entries[index].size;
  return true;
}

bool CDirectory::FindItem(const char* name, uint32_t* sectorOffset, uint32_t* sectorCount) const {
  // Key 0 would find an entry with an empty name.
  if (!name) {
    plat::Log("CDirectory::FindItem: null name");
    return false;
  }
  return FindItem(ComputeNameHash(name), sectorOffset, sectorCount);
}

bool CDirectory::GetEntry(int index, uint32_t* sectorOffset, uint32_t* sectorCount) const {
  if (!IndexOk(index)) {
    plat::Log("CDirectory::GetEntry: index %d out of range (%d entries)", index, m_count);
    return false;
  }
  if (sectorOffset) *sectorOffset = m_entries[index].offset;
  if (sectorCount) *sectorCount = m_entries[index].size;
  return true;
}

// Changes just the place and size: the key stays, so the item is still found by its name, and the
// new range is not checked against an image.
bool CDirectory::SetEntry(int index, uint32_t sectorOffset, uint32_t sectorCount) {
  if (!IndexOk(index)) {
    plat::Log("CDirectory::SetEntry: index %d out of range (%d entries)", index, m_count);
    return false;
  }
  m_entries[index].offset = sectorOffset;
  m_entries[index].size = sectorCount;
  return true;
}

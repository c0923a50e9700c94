#pragma once
// Archive directories: an .IMG file holds items on 2,048-byte sector
// boundaries and its .DIR file lists them as bare 32-byte entries. CDirectory
// keeps {sector offset, sector count, name key} per entry, in file order, and
// finds items by the key of their name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/name_hash.h"
#include "platform/log.h"

constexpr uint32_t kArchiveSectorSize = 2048;
constexpr size_t kDirEntrySize = 32;
constexpr size_t kDirNameSize = 24;

// One .DIR entry as it lies in the file (little-endian). The name is
// zero-padded; a name of exactly 24 characters has no terminating zero.
struct DirFileEntry {
  uint32_t sectorOffset;
  uint32_t sectorCount;
  char name[kDirNameSize];
};
static_assert(sizeof(DirFileEntry) == kDirEntrySize);

// Decodes the 32 bytes at `p` field by field.
DirFileEntry DecodeDirFileEntry(const uint8_t* p);
// The entry's name as a string: up to the first zero or all 24 characters.
std::string DirEntryName(const DirFileEntry& entry);
// The name key of an entry's name.
HashID DirEntryKey(const DirFileEntry& entry);
// True when the entry's sectors lie wholly inside an image of `imageBytes`.
bool DirEntryFitsImage(uint32_t sectorOffset, uint32_t sectorCount, uint64_t imageBytes);
// The image that goes with a directory name: its extension replaced by
// ".IMG" (appended when it has none).
std::string ImageNameForDir(const std::string& dirName);

struct CDirectoryInfo {
  uint32_t offset;  // in sectors
  uint32_t size;    // in sectors
  HashID key;
};

class CDirectoryBase {
 public:
  virtual ~CDirectoryBase() = default;
};

template <class Info>
class CDirectoryTemplate : public CDirectoryBase {
 public:
  // A capacity below 0 is taken as 0: such a directory refuses every entry.
  explicit CDirectoryTemplate(int capacity) : m_capacity(capacity > 0 ? capacity : 0), m_count(0) {
    m_entries = m_capacity ? new Info[static_cast<size_t>(m_capacity)]() : nullptr;
  }
  ~CDirectoryTemplate() override { delete[] m_entries; }
  CDirectoryTemplate(const CDirectoryTemplate&) = delete;
  CDirectoryTemplate& operator=(const CDirectoryTemplate&) = delete;

  int GetCapacity() const { return m_capacity; }
  int GetCount() const { return m_count; }
  bool IsFull() const { return m_count >= m_capacity; }

  // Appends a copy; a full directory refuses it (false, logged).
  bool AddEntry(const Info& info) {
    if (m_count >= m_capacity) {
      plat::Log("CDirectory: full at %d entries; entry not added", m_capacity);
      return false;
    }
    m_entries[m_count++] = info;
    return true;
  }

  // Index of the first entry with this key, or -1.
  int FindIndex(HashID key) const {
    for (int i = 0; i < m_count; ++i)
      if (m_entries[i].key == key) return i;
    return -1;
  }

  // The entry at `index`, or null when the index is out of range.
  const Info* GetInfo(int index) const { return IndexOk(index) ? &m_entries[index] : nullptr; }

 protected:
  bool IndexOk(int index) const { return index >= 0 && index < m_count; }

  Info* m_entries;
  int32_t m_capacity;
  int32_t m_count;
};

class CDirectory : public CDirectoryTemplate<CDirectoryInfo> {
 public:
  explicit CDirectory(int capacity) : CDirectoryTemplate<CDirectoryInfo>(capacity) {}
  ~CDirectory() override;

  // Appends the entries of a .DIR file (a data name). A missing or empty file
  // adds nothing and says nothing. Entries whose sectors lie past the end of
  // the matching .IMG file are kept (their reads fail) and logged; entries
  // beyond the capacity are dropped (the first ones are kept) and logged.
  void ReadDirFile(const char* fileName);

  // The same over .DIR bytes in memory, checked against an image of
  // `imageBytes`. Returns the number of entries added.
  int ReadDirBytes(const uint8_t* data, size_t size, uint64_t imageBytes,
                   const char* label = "directory");

  // First entry with the key (or the name's key): true and its place, else
  // false with the outputs untouched. Outputs may be null; a null name finds
  // nothing.
  bool FindItem(HashID key, uint32_t* sectorOffset, uint32_t* sectorCount) const;
  bool FindItem(const char* name, uint32_t* sectorOffset, uint32_t* sectorCount) const;
  bool FindByHash(HashID key, uint32_t* sectorOffset, uint32_t* sectorCount) const {
    return FindItem(key, sectorOffset, sectorCount);
  }

  // Read or overwrite an entry's place; the key stays. A bad index is
  // refused (false, logged, outputs untouched).
  bool GetEntry(int index, uint32_t* sectorOffset, uint32_t* sectorCount) const;
  bool SetEntry(int index, uint32_t sectorOffset, uint32_t sectorCount);

 private:
  struct ParseTally {
    int added = 0;
    int pastEnd = 0;
    int dropped = 0;
  };
  // Takes the whole 32-byte entries of `data`; stops when full.
  void ParseEntries(const uint8_t* data, size_t size, uint64_t imageBytes, ParseTally* tally);
  void ReportTally(const ParseTally& tally, const char* label, uint64_t imageBytes) const;
};

#pragma once
// Writes an archive pair: the .IMG file with every item starting on a
// 2,048-byte sector and padded to whole sectors, and the .DIR file of 32-byte
// entries {u32 sector offset, u32 sector count, 24-byte zero-padded name}.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kImgSectorSize = 2048;
constexpr size_t kImgDirEntrySize = 32;
constexpr size_t kImgDirNameSize = 24;

struct ImgArchiveEntry {
  uint32_t sectorOffset = 0;
  uint32_t sectorCount = 0;
  std::string name;
};

// Appends one 32-byte directory entry, little-endian. Names longer than 24
// characters are cut to 24 (a 24-character name has no terminating zero).
void AppendDirEntry(std::vector<uint8_t>* out, uint32_t sectorOffset, uint32_t sectorCount,
                    std::string_view name);

class ImgArchiveWriter {
 public:
  // Places the bytes at the next free sector. False (nothing added) when the
  // name is empty or longer than 24 characters, or bytes are promised from a
  // null pointer.
  bool AddItem(std::string_view name, const void* data, size_t size);
  bool AddItem(std::string_view name, const std::vector<uint8_t>& bytes) {
    return AddItem(name, bytes.data(), bytes.size());
  }
  // Appends zero-filled sectors that no entry names.
  void ReserveSectors(uint32_t count) {
    m_img.resize(m_img.size() + size_t{count} * kImgSectorSize, 0);
  }
  // Lists an entry with no bytes behind it, for directories that lie.
  void AddRawEntry(uint32_t sectorOffset, uint32_t sectorCount, std::string_view name);

  const std::vector<ImgArchiveEntry>& Entries() const { return m_entries; }
  std::vector<uint8_t> DirBytes() const;
  const std::vector<uint8_t>& ImgBytes() const { return m_img; }
  uint32_t ImgSectorCount() const { return static_cast<uint32_t>(m_img.size() / kImgSectorSize); }

  // Writes both files (paths on disk), creating their folders.
  bool WriteFiles(const std::string& dirPath, const std::string& imgPath) const;

 private:
  std::vector<ImgArchiveEntry> m_entries;
  std::vector<uint8_t> m_img;
};

/*
 * Builds an archive image and its directory in memory, then saves both. Each added item is copied
 * into the image at a sector boundary and noted in the entry list; the directory bytes are made
 * from that list only when asked for. The image grows by whole sectors alone, so its length gives
 * the next free sector.
 */
#include "platform/disk_file.h"
#include "tools/lib/img_archive_writer.h"

#include <cstring>

#include "platform/paths.h"

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool WriteOne(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string folder = ParentFolder(path);
  if (!folder.empty() && !plat::EnsureFolder(folder)) return false;
  return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace

void AppendDirEntry(std::vector<uint8_t>* out, uint32_t sectorOffset, uint32_t sectorCount,
                    std::string_view name) {
  PutU32(out, sectorOffset);
  PutU32(out, sectorCount);
  for (size_t i = 0; i < kImgDirNameSize; ++i)
    out->push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

bool ImgArchiveWriter::AddItem(std::string_view name, const void* data, size_t size) {
  if (name.empty() || name.size() > kImgDirNameSize || (size && !data)) return false;
  // Rounds up to whole sectors: 2,048 bytes take one and 2,049 take two. An empty item takes none,
  // so it shares its offset with the item added next.
  const size_t sectors = (size + kImgSectorSize - 1) / kImgSectorSize;
  ImgArchiveEntry entry;
  // Has to be read before the resize below, which moves the end of the image on.
  entry.sectorOffset = ImgSectorCount();
  entry.sectorCount = static_cast<uint32_t>(sectors);
  entry.name = std::string(name);
  const size_t at = m_img.size();
  m_img.resize(at + sectors * kImgSectorSize, 0);
  if (size) std::memcpy(m_img.data() + at, data, size);
  m_entries.push_back(std::move(entry));
  return true;
}

void ImgArchiveWriter::AddRawEntry(uint32_t sectorOffset, uint32_t sectorCount,
                                   std::string_view name) {
  m_entries.push_back(
      ImgArchiveEntry{sectorOffset, sectorCount, std::string(name.substr(0, kImgDirNameSize))});
}

std::vector<uint8_t> ImgArchiveWriter::DirBytes() const {
  std::vector<uint8_t> out;
  out.reserve(m_entries.size() * kImgDirEntrySize);
  for (const ImgArchiveEntry& e : m_entries)
    AppendDirEntry(&out, e.sectorOffset, e.sectorCount, e.name);
  return out;
}

bool ImgArchiveWriter::WriteFiles(const std::string& dirPath, const std::string& imgPath) const {
  // The image goes first, so when it cannot be written the directory is left alone.
  return WriteOne(imgPath, m_img) && WriteOne(dirPath, DirBytes());
}

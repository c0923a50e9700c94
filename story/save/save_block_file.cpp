/*
 * Writes one save block to a named file in the save folder and reads one back. Writing follows the
 * section layout table and hands each piece to a replacing writer, so the named file changes when
 * the commit succeeds. Reading goes through a private buffer, and the caller's block is filled
 * after the length has been checked.
 */
#include "story/save/save_block_file.h"

#include <algorithm>
#include <vector>

#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "story/save/save_block.h"

namespace {
std::string PathOf(const std::string& fileName) { return plat::SaveFolder() + "/" + fileName; }
}  // namespace

bool WriteSaveBlockFile(const std::string& fileName, const uint8_t* block) {
  const std::string path = PathOf(fileName);
  // A slash is refused so that the name cannot lead out of the save folder.
  if (!block || fileName.empty() || fileName.find('/') != std::string::npos) {
    plat::Log("save: refused to write '%s'", plat::PrintableName(fileName).c_str());
    return false;
  }
  if (!plat::EnsureFolder(plat::SaveFolder())) {
    plat::Log("save: cannot make the save folder for '%s'", plat::PrintableName(path).c_str());
    return false;
  }
  // Section by section through one replacing writer: a write that stops
  // anywhere leaves only the temporary behind, never a half block.
  plat::ReplacingWriter writer;
  if (!writer.Begin(path)) return false;
  size_t at = 0;
  for (const SaveSectionLayout& l : kSaveSectionLayouts) {
    // Writing from at, not from the section's offset, carries gap bytes along too. The layouts
    // must therefore ascend by offset, or this unsigned length would wrap.
    if (!writer.Write(block + at, l.offset + l.size - at)) break;
    at = l.offset + l.size;
  }
  // The tail starts at 20212, so 22260 - 20212 = 2048 bytes remain, which is 512 words. A failed
  // section leaves at short of this point.
  if (at == kSaveTailAt) {
    if (writer.Write(block + at, kSaveBlockSize - at)) at = kSaveBlockSize;
  }
  if (at != kSaveBlockSize) {
    writer.Abandon();
    plat::Log("save: '%s' was not written; the previous save stays",
              plat::PrintableName(path).c_str());
    return false;
  }
  return writer.Commit();
}

bool ReadSaveBlockFile(const std::string& fileName, uint8_t* block) {
  const std::string path = PathOf(fileName);
  plat::DiskFile file = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  if (!file.IsOpen()) return false;
  // One byte more than a block, to tell a long file from a good one.
  std::vector<uint8_t> bytes(kSaveBlockSize + 1);
  const int64_t got = file.Read(bytes.data(), bytes.size());
  file.Close();
  if (got != static_cast<int64_t>(kSaveBlockSize)) {
    plat::Log("save: '%s' is not one save block (%lld bytes); not loaded",
              plat::PrintableName(path).c_str(), static_cast<long long>(got));
    return false;
  }
  std::copy(bytes.begin(), bytes.begin() + kSaveBlockSize, block);
  return true;
}

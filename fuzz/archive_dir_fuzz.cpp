// The archive directory reader over arbitrary bytes: once from memory and
// once from a file, with the image size and capacity taken from the input.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "app/core/archive_dir.h"

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/archive_dir_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/archive_dir_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}

void WriteRaw(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

uint32_t Take32(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && size; ++i, ++data, --size) v |= static_cast<uint32_t>(*data) << (8 * i);
  return v;
}

// Look-ups and bad-index refusals; overwrites entries through SetEntry.
void Exercise(const CDirectory& dir, CDirectory& mutableDir, uint32_t probe) {
  uint32_t off = 0, count = 0;
  dir.FindItem(static_cast<HashID>(probe & 0x7FFFFFFF), &off, &count);
  dir.FindItem("probe.bin", &off, &count);
  const int indices[] = {-1, 0, dir.GetCount() - 1, dir.GetCount(), static_cast<int>(probe)};
  for (int index : indices) {
    dir.GetEntry(index, &off, &count);
    mutableDir.SetEntry(index, probe, ~probe);
    dir.GetInfo(index);
  }
  for (int i = 0; i < dir.GetCount(); ++i) {
    const CDirectoryInfo* info = dir.GetInfo(i);
    if (!info || dir.FindIndex(info->key) > i) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    return true;
  }();
  (void)once;
  const uint32_t imageSectors = Take32(data, size);
  const uint32_t capacityWord = Take32(data, size);
  const int capacity = static_cast<int>(capacityWord % 3000) - 8;  // a few negative ones too
  const uint64_t imageBytes =
      static_cast<uint64_t>(imageSectors % 0x100000) * 2048 + (capacityWord >> 24) * 8;

  CDirectory mem(capacity);
  const int added = mem.ReadDirBytes(data, size, imageBytes, "fuzz");
  if (added < 0 || added > mem.GetCapacity() || mem.GetCount() != added) __builtin_trap();
  // Every whole entry is kept, in file order, up to the capacity.
  const size_t whole = size / kDirEntrySize;
  const size_t room = static_cast<size_t>(mem.GetCapacity());
  if (static_cast<size_t>(added) != (whole < room ? whole : room)) __builtin_trap();
  for (int i = 0; i < mem.GetCount(); ++i) {
    const DirFileEntry e = DecodeDirFileEntry(data + static_cast<size_t>(i) * kDirEntrySize);
    const CDirectoryInfo* info = mem.GetInfo(i);
    if (info->offset != e.sectorOffset || info->size != e.sectorCount) __builtin_trap();
  }

  // The same bytes through the file path; the image is a sparse file of the
  // chosen size.
  const std::string dirPath = FuzzRoot() + "/fuzz.dir";
  const std::string imgPath = FuzzRoot() + "/fuzz.img";
  WriteRaw(dirPath, data, size);
  if (FILE* f = std::fopen(imgPath.c_str(), "wb")) {
    std::fclose(f);
    if (truncate(imgPath.c_str(), static_cast<off_t>(imageBytes)) != 0) return 0;
  }
  CDirectory file(capacity);
  file.ReadDirFile("FUZZ.DIR");
  if (file.GetCount() != mem.GetCount()) __builtin_trap();
  for (int i = 0; i < file.GetCount(); ++i)
    if (std::memcmp(file.GetInfo(i), mem.GetInfo(i), sizeof(CDirectoryInfo)) != 0) __builtin_trap();
  Exercise(mem, mem, imageSectors);
  plat::ClearLog();
  return 0;
}

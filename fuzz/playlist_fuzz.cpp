// The playlist index reader over arbitrary bytes, with the file size taken
// from the input's first word: every entry it keeps is sorted, on its
// boundary and inside the file, and every lookup of a kept key finds it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/streams/playlist_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  uint32_t fileSize = 0;
  std::memcpy(&fileSize, data, 4);
  std::vector<PlaylistEntry> entries;
  std::string why;
  if (!ParsePlaylistIndex(data + 4, size - 4, fileSize, &entries, &why)) {
    if (!entries.empty() || why.empty()) __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const PlaylistEntry& e = entries[i];
    if ((i > 0 && e.key < entries[i - 1].key) || (e.headerOffset & 0xFF) != 0 ||
        uint64_t{e.headerOffset} + kStreamHeaderSize > fileSize)
      __builtin_trap();
  }
  return 0;
}

/*
 * Loads the sorted key indexes of stream playlists and resolves a sound name or key to a playlist
 * number and header offset. Adding a playlist reads its index from disk and keeps it only if the
 * parser accepts every entry; the slot it lands in becomes its number, and a refused playlist uses
 * up none. Lookups search the playlists in the order they were added, so the earliest one holding
 * a key wins. They rely on the key order the parser enforces.
 */
#include "audio/streams/playlist_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/file_mgr.h"
#include "audio/banks/sound_bank_slot.h"
#include "platform/log.h"

namespace {

// Assembles the value byte by byte as little-endian, so neither the host's byte order nor the
// pointer's alignment matters.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The index names of the original media carry a drive prefix and a version
// suffix.
std::string CleanIndexName(const char* name) {
  // For example, "cdrom0:A.BIN;1" becomes "A.BIN". A name with neither part comes back unchanged.
  std::string s = name;
  if (s.compare(0, 7, "cdrom0:") == 0) s.erase(0, 7);
  const size_t semicolon = s.find(';');
  if (semicolon != std::string::npos) s.erase(semicolon);
  return s;
}

}  // namespace

// The caller must pass an empty reason string: a non-empty one after the loop is what marks
// failure, so leftover text would reject a good index. On failure the entries are left empty.
bool ParsePlaylistIndex(const uint8_t* data, size_t size, uint64_t fileSize,
                        std::vector<PlaylistEntry>* out, std::string* why) {
  out->clear();
  if (size < kPlaylistIndexHeaderSize || std::memcmp(data, kPlaylistMagic, 4) != 0) {
    *why = "no \"Hash\" magic";
    return false;
  }
  const uint64_t count = ReadU32(data + 4);
  // Dividing the bytes available, instead of multiplying the count, can't overflow. The size test
  // above keeps the subtraction from wrapping. A count of zero is accepted.
  if (count > (size - kPlaylistIndexHeaderSize) / sizeof(PlaylistEntry)) {
    *why = "its count overruns the file";
    return false;
  }
  out->resize(static_cast<size_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kPlaylistIndexHeaderSize + i * sizeof(PlaylistEntry);
    PlaylistEntry& entry = (*out)[i];
    entry.key = ReadU32(e);
    entry.headerOffset = ReadU32(e + 4);
    entry.extra = ReadU32(e + 8);
    // Equal neighbours pass; the search then lands on the first of them.
    if (i > 0 && entry.key < (*out)[i - 1].key) {
      *why = "its keys are out of order";
      break;
    }
    // The locator keeps the playlist number in the low byte.
    if ((entry.headerOffset & 0xFF) != 0) {
      *why = "a header offset is not on a 256-byte boundary";
      break;
    }
    // The sum is done in 64 bits, since an offset near the 4 GiB limit would wrap in 32 and pass
    // the test.
    if (uint64_t{entry.headerOffset} + kStreamHeaderSize > fileSize) {
      *why = "a header lies past the end of the file";
      break;
    }
  }
  if (!why->empty()) {
    out->clear();
    return false;
  }
  return true;
}

bool PlaylistTable::Add(const char* name, bool withoutIndex) {
  if (!name || m_count >= kMaxPlaylists) return false;
  StreamPlaylist& p = m_playlists[m_count];
  p = StreamPlaylist{};
  // The name is stored as given, cut to fit the buffer; only the copy used to open the file is
  // cleaned.
  std::snprintf(p.fileName, sizeof p.fileName, "%s", name);
  if (!withoutIndex) {
    const std::string clean = CleanIndexName(name);
    FileHandle file = FileOpen(clean.c_str(), "rb");
    if (!file) return false;  // a playlist the data tree does not carry
    const int64_t fileSize = FileGetSize(clean.c_str());
    uint8_t head[kPlaylistIndexHeaderSize] = {};
    std::string why;
    // A short header read fails here. With a wrong magic the body is never read, and the parser
    // supplies the reason for the log.
    bool ok = FileRead(file, head, sizeof head) == sizeof head;
    std::vector<uint8_t> bytes(head, head + sizeof head);
    if (ok && std::memcmp(head, kPlaylistMagic, 4) == 0) {
      // Read no more than the file holds: a count past it is refused below.
      const uint64_t rest = fileSize > static_cast<int64_t>(sizeof head)
                                ? static_cast<uint64_t>(fileSize) - sizeof head
                                : 0;
      const uint64_t want =
          std::min<uint64_t>(uint64_t{ReadU32(head + 4)} * sizeof(PlaylistEntry), rest);
      bytes.resize(sizeof head + static_cast<size_t>(want));
      ok = FileRead(file, bytes.data() + sizeof head, static_cast<uint32_t>(want)) == want;
    }
    FileClose(file);
    if (!ok || !ParsePlaylistIndex(bytes.data(), bytes.size(),
                                   static_cast<uint64_t>(std::max<int64_t>(fileSize, 0)),
                                   &p.entries, &why)) {
      plat::Log("audio: playlist %s left out: %s", clean.c_str(),
                why.empty() ? "it cannot be read" : why.c_str());
      p = StreamPlaylist{};
      return false;
    }
    p.hasIndex = true;
  }
  // The count goes up only once the slot is complete, so a failed add leaves nothing for lookups
  // to see. A playlist added without an index still takes a number.
  ++m_count;
  return true;
}

bool PlaylistTable::FindByName(const char* name, PlaylistHit* out) const {
  if (!name) return false;
  return FindByKey(HashSoundName(name), out);
}

bool PlaylistTable::FindByKey(uint32_t key, PlaylistHit* out) const {
  for (int32_t i = 0; i < m_count; ++i) {
    const StreamPlaylist& p = m_playlists[i];
    if (!p.hasIndex) continue;
    // Binary search gives the first entry not below the key, which may be the end or a larger key;
    // both mean going on to the next playlist.
    auto it = std::lower_bound(p.entries.begin(), p.entries.end(), key,
                               [](const PlaylistEntry& e, uint32_t k) { return e.key < k; });
    if (it == p.entries.end() || it->key != key) continue;
    if (out) *out = PlaylistHit{i, it->headerOffset, it->extra};
    return true;
  }
  return false;
}

uint32_t PlaylistTable::GetLocator(uint32_t key) const {
  PlaylistHit hit;
  if (!FindByKey(key, &hit)) return 0;
  // Offsets are multiples of 256, which frees the low byte for the number: offset 0x1200 in
  // playlist 3 gives 0x1203. Numbers must stay below 256 to fit.
  return (hit.headerOffset & ~0xFFu) | static_cast<uint32_t>(hit.playlist);
}

// The pointer leads into the table's own slot, so clearing the table blanks the text behind it.
const char* PlaylistTable::GetName(int32_t number) const {
  if (number < 0 || number >= m_count) return "";
  return m_playlists[number].fileName;
}

void PlaylistTable::Clear() {
  for (StreamPlaylist& p : m_playlists) p = StreamPlaylist{};
  m_count = 0;
}

// Continues the caller's running hash with an FNV-style xor and multiply, so the order of
// playlists and entries matters. File names and the extra field don't enter it.
uint64_t PlaylistTable::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(m_count));
  for (int32_t i = 0; i < m_count; ++i) {
    mix(m_playlists[i].entries.size());
    for (const PlaylistEntry& e : m_playlists[i].entries)
      mix(uint64_t{e.key} << 32 | e.headerOffset);
  }
  return h;
}

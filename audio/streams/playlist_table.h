#pragma once
// The stream playlists: each file holds its own index ("Hash", a count, and
// 12-byte entries sorted by key as unsigned numbers) and, at each entry's
// header offset, a stream's 2,048-byte header followed by its wave data.
// The table keeps the loaded indexes in load order; a playlist's number is
// its position, so one that fails to load shifts the later ones down.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxPlaylists = 20;
constexpr uint32_t kStreamHeaderSize = 2048;
constexpr uint32_t kPlaylistIndexHeaderSize = 8;
constexpr char kPlaylistMagic[4] = {'H', 'a', 's', 'h'};

struct PlaylistEntry {
  uint32_t key = 0;
  uint32_t headerOffset = 0;
  uint32_t extra = 0;  // kept with a started slot, never read
};
static_assert(sizeof(PlaylistEntry) == 12, "a playlist entry is 12 bytes");

struct StreamPlaylist {
  bool hasIndex = false;
  std::vector<PlaylistEntry> entries;
  char fileName[128] = {};
  int32_t reserved0 = 0;
  int32_t reserved1 = -1;
};

// What a lookup finds.
struct PlaylistHit {
  int32_t playlist = -1;
  uint32_t headerOffset = 0;
  uint32_t extra = 0;
};

// Reads an index image; `fileSize` is the whole file's, so every header
// must lie inside it. False, with the reason, for a wrong magic, a count
// that overruns, keys out of order, or a header offset that is not on a
// 256-byte boundary or lies past the file.
bool ParsePlaylistIndex(const uint8_t* data, size_t size, uint64_t fileSize,
                        std::vector<PlaylistEntry>* out, std::string* why);

class PlaylistTable {
 public:
  // Loads the index from the data name (a leading "cdrom0:" and anything
  // from the first ';' dropped) unless `withoutIndex`; false, with a log
  // line, when the index cannot be read, and the table does not grow.
  bool Add(const char* name, bool withoutIndex);
  bool FindByName(const char* name, PlaylistHit* out) const;
  bool FindByKey(uint32_t key, PlaylistHit* out) const;
  // The header offset with the playlist number in its low byte; 0 when no
  // playlist holds the key.
  uint32_t GetLocator(uint32_t key) const;
  // The playlist's file name; empty for a number out of range.
  const char* GetName(int32_t number) const;
  int32_t Count() const { return m_count; }
  void Clear();
  uint64_t Hash(uint64_t h) const;

 private:
  int32_t m_count = 0;
  StreamPlaylist m_playlists[kMaxPlaylists];
};

#pragma once
// Writer of the stream playlists: the index ("Hash", count, 12-byte entries
// sorted by key) at the start, then per stream, on a 256-byte boundary, its
// 2,048-byte header (a sound bank of one cue, the bank's size in the last
// four bytes) followed by its streamed wave bank. For tests, fuzz seeds and
// the demo tree.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/sound_bank_writer.h"

struct PlaylistStream {
  std::string name;  // keyed by its sound-name hash
  std::vector<int16_t> samples;
  uint32_t rate = 22050;
  bool loop = false;
  uint32_t extra = 0;
};

// A raw index: "Hash", the count and the entries as given (key, header
// offset, third word), unsorted when the caller wants that.
struct PlaylistIndexEntry {
  uint32_t key = 0;
  uint32_t headerOffset = 0;
  uint32_t extra = 0;
};
Bytes WritePlaylistIndex(const std::vector<PlaylistIndexEntry>& entries);

// A stream's header: the engine sound bank padded to 2,048 bytes, its size
// in the last four.
Bytes WriteStreamHeader(const Bytes& soundBank);

// The whole playlist file; `index`, when given, gets its entries as written.
Bytes WritePlaylist(const std::vector<PlaylistStream>& streams,
                    std::vector<PlaylistIndexEntry>* index = nullptr);

// The demo tree's streams: MUSIC (the tracks and the music lesson's song), AMBS (the yard's bed
// and the crate's hum) and an empty CUTS, under root/audio/PLAYLIST. False, with a log line, when
// it cannot write them.
constexpr const char* kDemoFreeRoamTrack = "MS_FreeRoam.rsm";
constexpr const char* kDemoMissionTrack = "MS_Mission.rsm";
constexpr const char* kDemoMenuTrack = "MS_Gobble.rsm";
constexpr const char* kDemoMusicLessonSong = "MS_MusicClass.rsm";
constexpr const char* kDemoAmbienceBed = "AM_YardBed.rsm";
constexpr const char* kDemoObjectStream = "demo_hum.rsm";
bool WriteDemoPlaylists(const std::string& root);

/*
 * Turns named sample streams into the bytes of a playlist file and writes three such files for the
 * demo tree. WritePlaylist sorts the streams by name hash, builds a body for each while working
 * out where that body will start, then joins the index and the bodies. The offsets in the index
 * are settled before the file is put together, so the joining loop has to pad to exactly those
 * places.
 */
#include "tools/lib/playlist_writer.h"

#include <algorithm>

#include "audio/banks/sound_bank_slot.h"
#include "audio/streams/playlist_table.h"
#include "platform/disk_file.h"
#include "platform/log.h"

namespace {

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes WritePlaylistIndex(const std::vector<PlaylistIndexEntry>& entries) {
  Bytes out = {'H', 'a', 's', 'h'};
  Put32(out, static_cast<uint32_t>(entries.size()));
  for (const PlaylistIndexEntry& e : entries) {
    Put32(out, e.key);
    Put32(out, e.headerOffset);
    Put32(out, e.extra);
  }
  return out;
}

Bytes WriteStreamHeader(const Bytes& soundBank) {
  Bytes out = soundBank;
  // The bank must fit in the header less its last four bytes, since this resize would cut a longer
  // one; a shorter one is filled up with zeros.
  out.resize(kStreamHeaderSize - 4, 0);
  Put32(out, static_cast<uint32_t>(soundBank.size()));
  return out;
}

Bytes WritePlaylist(const std::vector<PlaylistStream>& given,
                    std::vector<PlaylistIndexEntry>* index) {
  std::vector<PlaylistStream> streams = given;
  // The entries are pushed in this order, which is what puts the index in key order. Streams with
  // equal hashes keep the order they were given in.
  std::stable_sort(streams.begin(), streams.end(), [](const auto& a, const auto& b) {
    return HashSoundName(a.name.c_str()) < HashSoundName(b.name.c_str());
  });
  const auto align = [](size_t n) { return (n + 255) & ~size_t{255}; };
  std::vector<PlaylistIndexEntry> entries;
  std::vector<Bytes> bodies;
  // The first body starts past the whole index: four 12-byte entries after an 8-byte head end at
  // 56, which rounds up to 256.
  size_t at = align(kPlaylistIndexHeaderSize + streams.size() * sizeof(PlaylistEntry));
  for (const PlaylistStream& s : streams) {
    // Each stream's wave bank has a name of its own: the engine keeps one per name.
    const std::string bankName = s.name.substr(0, 31);
    const Bytes waves = WriteWaveBank(bankName, {WaveSpec{s.samples, s.rate}});
    const Bytes sounds = WriteEngineSoundBank(
        bankName, {CueSpec{s.name.substr(0, 79), 0, static_cast<uint8_t>(s.loop ? 255 : 0)}});
    Bytes body = WriteStreamHeader(sounds);
    body.insert(body.end(), waves.begin(), waves.end());
    // The key hashes the full name, while the bank and cue names above are cut to 31 and 79
    // characters.
    entries.push_back({HashSoundName(s.name.c_str()), static_cast<uint32_t>(at), s.extra});
    // A body of 2,100 bytes placed at 256 ends at 2,356, so the next one starts at 2,560.
    at = align(at + body.size());
    bodies.push_back(std::move(body));
  }
  if (index) *index = entries;
  Bytes out = WritePlaylistIndex(entries);
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Fills the gap up to the body's offset with zeros. Nothing is padded after the last body.
    out.resize(entries[i].headerOffset, 0);
    out.insert(out.end(), bodies[i].begin(), bodies[i].end());
  }
  return out;
}

bool WriteDemoPlaylists(const std::string& root) {
  constexpr uint32_t kRate = 8000;
  // Quiet tones, long enough to loop audibly and short enough to keep the tree small.
  const std::vector<PlaylistStream> music = {
      {kDemoFreeRoamTrack, SineTone(220.0, 4.0, kRate, 0.2), kRate, true, 0},
      {kDemoMissionTrack, SineTone(330.0, 4.0, kRate, 0.2), kRate, true, 0},
      {kDemoMenuTrack, SineTone(262.0, 2.0, kRate, 0.2), kRate, true, 0},
      {kDemoMusicLessonSong, SineTone(392.0, 12.0, kRate, 0.2), kRate, false, 0},
  };
  const std::vector<PlaylistStream> ambience = {
      {kDemoAmbienceBed, SineTone(110.0, 3.0, kRate, 0.05), kRate, true, 0},
      {kDemoObjectStream, SineTone(60.0, 2.0, kRate, 0.1), kRate, true, 0},
  };
  const std::string folder = root + "/audio/PLAYLIST";
  if (!plat::MakeFolder(root + "/audio") || !plat::MakeFolder(folder)) {
    plat::Log("demo data: cannot create '%s'", folder.c_str());
    return false;
  }
  const Bytes musicFile = WritePlaylist(music);
  const Bytes ambsFile = WritePlaylist(ambience);
  // An empty list still gives a file: the tag and a count of zero, eight bytes.
  const Bytes cutsFile = WritePlaylist({});
  // The first failed write ends the chain, and files written before it stay on disk.
  if (!plat::WriteFileAtomic(folder + "/MUSIC.BIN", musicFile.data(), musicFile.size()) ||
      !plat::WriteFileAtomic(folder + "/AMBS.BIN", ambsFile.data(), ambsFile.size()) ||
      !plat::WriteFileAtomic(folder + "/CUTS.BIN", cutsFile.data(), cutsFile.size())) {
    plat::Log("demo data: cannot write the playlists under '%s'", folder.c_str());
    return false;
  }
  return true;
}

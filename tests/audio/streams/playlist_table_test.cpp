/*
 * Checks the playlist index at two levels. The first tests work on plain bytes: the writer and the
 * parser are each held against the same hand-laid index, so a mistake shared by both would still
 * show, and spoiled indexes must come back with a reason and no entries. The later tests write
 * playlist files through the stream fixture, let the stream manager load them in Init, and ask its
 * table for streams by name or key.
 */
#include "audio/streams/playlist_table.h"

#include <gtest/gtest.h>

#include "audio/banks/sound_bank_slot.h"
#include "platform/log.h"
#include "tests/audio/streams/stream_fixture.h"

namespace {

// Two entries written out by hand: "Hash", count 2, then key, header offset
// and the third word of each.
const Bytes kHandIndex = {
    'H',  'a',  's',  'h',  0x02, 0x00, 0x00, 0x00,                          //
    0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,  //
    0xF0, 0xFF, 0xFF, 0xFF, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST(PlaylistIndex, TheWriterAndTheHandBytesAgree) {
  // The words are little-endian: the bytes 00 0A 00 00 of the second entry are the offset 0xA00.
  // Each entry takes 12 bytes after the 8-byte start.
  EXPECT_EQ(WritePlaylistIndex({{0x10, 0x100, 7}, {0xFFFFFFF0u, 0xA00, 0}}), kHandIndex);
  std::vector<PlaylistEntry> entries;
  std::string why;
  ASSERT_TRUE(ParsePlaylistIndex(kHandIndex.data(), kHandIndex.size(), 0x2000, &entries, &why))
      << why;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, 0x10u);
  EXPECT_EQ(entries[0].headerOffset, 0x100u);
  EXPECT_EQ(entries[0].extra, 7u);
  // Keys compare as unsigned numbers: 0xFFFFFFF0 sorts last.
  EXPECT_EQ(entries[1].key, 0xFFFFFFF0u);
}

TEST(PlaylistIndex, AStreamHeaderIsTwoKilobytesWithTheBankSizeLast) {
  const Bytes bank(300, 0xAB);
  const Bytes header = WriteStreamHeader(bank);
  ASSERT_EQ(header.size(), 2048u);
  // 300 is 0x12C, so the low byte 0x2C stands at 2044 and the high byte 1 at 2045. The bank fills
  // bytes 0 to 299 and the rest is zero.
  EXPECT_EQ(header[2044], 300 & 0xFF);
  EXPECT_EQ(header[2045], 300 >> 8);
  EXPECT_EQ(header[299], 0xAB);
  EXPECT_EQ(header[300], 0);
}

struct BadIndex {
  const char* name;
  Bytes bytes;
  uint64_t fileSize;
  const char* why;
};

void PrintTo(const BadIndex& c, std::ostream* os) { *os << c.name; }

std::vector<BadIndex> BadIndexes() {
  // Byte 4 is the low byte of the count, so the index claims 36 bytes of entries and holds 12.
  Bytes overrun = WritePlaylistIndex({{1, 0x100, 0}});
  overrun[4] = 3;  // three entries, one present
  // A header needs 2048 bytes, so a file of 0x100 + 2047 is one byte too short for a header at
  // 0x100. The second unsorted entry would end at 0x1100, past its file too, yet the reason
  // expected is the order.
  return {
      {"WrongMagic", {'H', 'A', 'S', 'H', 0, 0, 0, 0}, 0x1000, "magic"},
      {"Short", {'H', 'a', 's'}, 0x1000, "magic"},
      {"CountOverruns", overrun, 0x1000, "count"},
      {"UnsortedKeys", WritePlaylistIndex({{5, 0x100, 0}, {4, 0x900, 0}}), 0x1000, "order"},
      {"OffsetPastTheFile", WritePlaylistIndex({{5, 0x100, 0}}), 0x100 + 2047, "past the end"},
      {"OffsetOffItsBoundary", WritePlaylistIndex({{5, 0x180 + 4, 0}}), 0x1000, "boundary"},
  };
}

class BadPlaylistIndex : public ::testing::TestWithParam<BadIndex> {};

TEST_P(BadPlaylistIndex, IsRefusedWithItsReason) {
  const BadIndex& c = GetParam();
  std::vector<PlaylistEntry> entries;
  std::string why;
  EXPECT_FALSE(ParsePlaylistIndex(c.bytes.data(), c.bytes.size(), c.fileSize, &entries, &why));
  EXPECT_NE(why.find(c.why), std::string::npos) << why;
  EXPECT_TRUE(entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPlaylistIndex, ::testing::ValuesIn(BadIndexes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTest, AMissingIndexShiftsTheLaterPlaylistsDown) {
  PutPlaylist("MUSIC.BIN", {{"TrackA", Tone(0.5), 8000, true}});
  PutPlaylist("CUTS.BIN", {{"CutA", Tone(0.5), 8000, false}});
  Manager().Init();
  const PlaylistTable& table = Manager().Playlists();
  // SPEECH (no index), CUTS, MUSIC.
  EXPECT_EQ(table.Count(), 3);
  PlaylistHit hit;
  ASSERT_TRUE(table.FindByName("CutA", &hit));
  EXPECT_EQ(hit.playlist, 1);
  ASSERT_TRUE(table.FindByName("TrackA", &hit));
  EXPECT_EQ(hit.playlist, 2);
  // A locator packs both parts of a hit: the low byte is the playlist number, the rest the header
  // offset. A header at 0x100 in playlist 2 gives 0x102.
  EXPECT_EQ(table.GetLocator(HashSoundName("TrackA")), (hit.headerOffset & ~0xFFu) | 2u);
  EXPECT_EQ(table.GetLocator(HashSoundName("NoSuchStream")), 0u);
  // A missing file is not an error worth a line.
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(StreamTest, ABadIndexIsLeftOutWithOneLine) {
  PutDemoLikePlaylists();
  // Key 3 after key 9 breaks the rising order.
  const Bytes bad = WritePlaylistIndex({{9, 0x100, 0}, {3, 0x900, 0}});
  Put("audio/PLAYLIST/AMBS.BIN", std::string(bad.begin(), bad.end()) + std::string(4096, '\0'));
  Manager().Init();
  EXPECT_EQ(Manager().Playlists().Count(), 3);
  EXPECT_FALSE(Manager().Playlists().FindByName("Bed", nullptr));
  EXPECT_TRUE(Manager().Playlists().FindByName("TrackB", nullptr));
  EXPECT_EQ(plat::LogLineCount(), 1u);
}

TEST_F(StreamTest, EveryStreamOfALargePlaylistIsFoundByItsKey) {
  std::vector<PlaylistStream> streams;
  for (int i = 0; i < 61; ++i) streams.push_back({"S" + std::to_string(i), Tone(0.01), 8000});
  PutPlaylist("MUSIC.BIN", streams);
  Manager().Init();
  for (const PlaylistStream& s : streams) {
    PlaylistHit hit;
    EXPECT_TRUE(Manager().Playlists().FindByKey(HashSoundName(s.name.c_str()), &hit)) << s.name;
    // The low byte must be clear, or it would mix with the playlist number in the locator.
    EXPECT_EQ(hit.headerOffset & 0xFF, 0u);
  }
}

}  // namespace

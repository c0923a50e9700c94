// The demo's speech data: each greeting's lip file names the greeting's
// stream in the speech playlist, the line the database gives every voice.
#include "tools/lib/demo_speech_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/banks/sound_bank_slot.h"
#include "audio/speech/speech_lib.h"
#include "audio/streams/playlist_table.h"
#include "story/speech/lip_sync_table.h"

namespace {

// Follows the link from both ends: the playlist writer reports where the greeting's stream header
// lies, the parsed index must agree, and each lip file must carry that same offset.
TEST(DemoSpeechDataTest, EachGreetingsLipFileNamesTheGreetingsStreamInTheSpeechPlaylist) {
  uint32_t offset = 0;
  const std::vector<uint8_t> playlist = DemoSpeechPlaylist(&offset);
  std::vector<PlaylistEntry> index;
  std::string why;
  ASSERT_TRUE(ParsePlaylistIndex(playlist.data(), playlist.size(), playlist.size(), &index, &why))
      << why;
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].key, HashSoundName(kDemoGreetStream));
  EXPECT_EQ(index[0].headerOffset, offset);
  // The sum is made in 64 bits so that a huge offset cannot wrap round and pass; a whole stream
  // header must fit behind it.
  ASSERT_LE(uint64_t{offset} + kStreamHeaderSize, playlist.size());

  const std::vector<DemoStreamItem> lips = DemoSpeechLipFiles();
  // Both event numbers are inclusive, hence the + 1: one lip file per greeting event.
  ASSERT_EQ(lips.size(), static_cast<size_t>(kDemoGreetLastEvent - kDemoGreetFirstEvent + 1));
  EXPECT_EQ(lips.front().name, "lipfile_135.lip");
  for (const DemoStreamItem& lip : lips) {
    SCOPED_TRACE(lip.name);
    uint16_t count = 0, sampleBytes = 0;
    LipLineRecord line;
    ASSERT_TRUE(
        ParseLipFile(lip.bytes.data(), lip.bytes.size(), &count, &sampleBytes, &line, 1, "test"));
    // There is room for a single record here, so the count is settled before the record's fields
    // are looked at.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(line.line, kDemoGreetSample);
    EXPECT_FLOAT_EQ(line.duration, kDemoGreetSeconds);
    EXPECT_EQ(line.audioFirst, 0u) << "the speech playlist is the first";
    EXPECT_EQ(line.audioSecond, offset);
  }
}

}  // namespace

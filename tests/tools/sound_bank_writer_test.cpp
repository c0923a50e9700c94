#include "tools/lib/sound_bank_writer.h"

#include <gtest/gtest.h>

#include "audio/banks/grains.h"

namespace {

// Little-endian words, written out by hand.
void W(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Text(Bytes& b, const char* s, size_t field) {
  const size_t at = b.size();
  b.resize(at + field, 0);
  for (size_t i = 0; s[i]; ++i) b[at + i] = static_cast<uint8_t>(s[i]);
}

// One sound "abc" (key 0xED131F5B) with a null grain and a wave grain, a
// one-cue sound bank and a one-sample wave bank, laid out by the tables.
TEST(SoundBankWriter, MatchesTheLayoutWrittenByHand) {
  Bytes waves;
  waves.insert(waves.end(), {'Z', 'W', 'B', '1'});
  Text(waves, "W", 32);
  W(waves, 1);
  W(waves, 56);     // samples right after the table
  W(waves, 1);      // frames
  W(waves, 22050);  // rate
  W(waves, 1);      // mono 16-bit
  waves.insert(waves.end(), {0x34, 0x12});
  Bytes sounds;
  sounds.insert(sounds.end(), {'Z', 'S', 'B', '1'});
  Text(sounds, "W", 32);
  W(sounds, 1);
  Text(sounds, "Beep1", 80);
  sounds.insert(sounds.end(), {0, 0, 0, 0});  // wave 0, plays once, spare
  EXPECT_EQ(WriteWaveBank("W", {{{0x1234}, 22050}}), waves);
  EXPECT_EQ(WriteEngineSoundBank("W", {{"Beep1", 0, 0}}), sounds);

  Bytes sea;
  const uint32_t scripts = 8 + 40;
  W(sea, 16 + 88 + scripts);  // S
  W(sea, static_cast<uint32_t>(sounds.size()));
  W(sea, static_cast<uint32_t>(waves.size()));
  W(sea, 1);
  W(sea, 2);            // grain count
  W(sea, 0);            // grain array slot
  W(sea, 0xED131F5Bu);  // key of "abc"
  Text(sea, "Beep", 64);
  W(sea, 0);                                  // instances
  sea.insert(sea.end(), {0, 0, 0, 0});        // cycle position, spare
  sea.insert(sea.end(), {0, 0, 0x80, 0x3F});  // volume factor 1.0
  W(sea, 20);                                 // GrainNULL, no delay
  W(sea, 0);
  W(sea, 1);    // GrainWave
  W(sea, 250);  // delay
  for (uint32_t v : {0u, 127u, 90u, 0u, 0u, 1u, 0u, 1u}) W(sea, v);
  sea.insert(sea.end(), sounds.begin(), sounds.end());
  sea.insert(sea.end(), waves.begin(), waves.end());
  SeaSound abc{
      "abc", "Beep", 1.0f, {grain::Make(kGrainNULL), grain::Wave(1, 127, 250, 0, 90, 0, 0, 1, 0)}};
  EXPECT_EQ(WriteSeaFile({abc}, sounds, waves), sea);
}

TEST(SoundBankWriter, SortsSoundsByKey) {
  const Bytes sea =
      WriteSeaFile({{"zz", "a", 1.0f, {}}, {"abc", "b", 1.0f, {}}, {"m", "c", 1.0f, {}}}, {1}, {2});
  uint32_t last = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t* k = sea.data() + 16 + i * 88 + 8;
    const uint32_t key = k[0] | k[1] << 8 | k[2] << 16 | static_cast<uint32_t>(k[3]) << 24;
    EXPECT_GT(key, last);
    last = key;
  }
  EXPECT_EQ(SortedSoundIndex({{"zz", "", 1.0f, {}}, {"abc", "", 1.0f, {}}}, "nothing"), -1);
}

}  // namespace

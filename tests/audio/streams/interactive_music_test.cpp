/*
 * Checks the interactive music file format from both ends: an image written by hand and a config
 * built in code must describe the same data, so the writer and the parser are each held to a fixed
 * layout. Other tests spoil that image or alter that config and see whether parsing accepts the
 * result. The last one goes through InteractiveMusic::Init, whose loader callback serves a
 * file-scope buffer, so the buffer must be filled before each Init.
 */
#include "audio/streams/interactive_music.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/log.h"
#include "tools/lib/imusic_writer.h"

namespace {

// One state, one transition and two tracks, written out by hand.
const Bytes kHandMusic = {
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    // state: type 3, priority 2, fades 1000/2000, delays 100/200/300/400, hold 5000
    0x03, 0x02, 0x00, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0x64, 0x00, 0xC8, 0x00, 0x2C, 0x01, 0x90, 0x01,
    0x88, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00,
    // level 0: count 1-3, two tracks, volume 255, first 0, switch 30000, crossfade 500
    0x01, 0x03, 0x02, 0xFF, 0x00, 0x00, 0x30, 0x75, 0xF4, 0x01,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // transition: one from, one to, exclusive, any type to type 3, delay 250, fade 1500,
    // usable on a change of state, a fade rule
    0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0xFA, 0x00, 0xDC, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01,
    // tracks
    0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA};

// Builds the config that kHandMusic spells out in bytes, so a value changed in one must be changed
// in the other. Fields left at their defaults have to be written as zeros.
InteractiveMusicConfig HandConfig() {
  InteractiveMusicConfig c;
  MusicState s;
  s.type = 3;
  s.priority = 2;
  s.fadeInMs = 1000;
  s.fadeOutMs = 2000;
  s.trueDelayMin = 100;
  s.trueDelayMax = 200;
  s.falseDelayMin = 300;
  s.falseDelayMax = 400;
  s.holdMs = 5000;
  s.volumeScale = 200;
  s.levels[0] = {1, 3, 2, 255, 0, 30000, 500};
  c.states.push_back(s);
  MusicTransition t;
  t.fromCount = 1;
  t.toCount = 1;
  t.exclusive = 1;
  t.fromType = 31;
  t.toType = 3;
  t.toIndex = 1;
  t.bridgeOrDelay = 250;
  t.fadeMs = 1500;
  t.onState = 1;
  t.fadeRule = 1;
  c.transitions.push_back(t);
  c.tracks = {0x11223344u, 0xAABBCCDDu};
  return c;
}

TEST(InteractiveMusicFile, TheWriterAndTheHandBytesAgree) {
  // A 16-byte header, 64 bytes per state, 30 per transition and 4 per track give 118. The offsets
  // 16 and 80 in the bad cases follow from this.
  ASSERT_EQ(kHandMusic.size(), 16u + 64 + 30 + 8);
  EXPECT_EQ(WriteInteractiveMusic(HandConfig()), kHandMusic);
  InteractiveMusicConfig c;
  std::string why;
  ASSERT_TRUE(ParseInteractiveMusic(kHandMusic.data(), kHandMusic.size(), &c, &why)) << why;
  ASSERT_EQ(c.states.size(), 1u);
  EXPECT_EQ(c.states[0].holdMs, 5000);
  EXPECT_EQ(c.states[0].levels[0].switchMs, 30000);
  EXPECT_EQ(c.states[0].levels[0].crossfadeMs, 500);
  ASSERT_EQ(c.transitions.size(), 1u);
  EXPECT_EQ(c.transitions[0].fromType, 31);
  EXPECT_EQ(c.transitions[0].fadeMs, 1500);
  EXPECT_EQ(c.transitions[0].fadeRule, 1);
  EXPECT_EQ(c.tracks, (std::vector<uint32_t>{0x11223344u, 0xAABBCCDDu}));
  EXPECT_EQ(WriteInteractiveMusic(c), kHandMusic);
}

struct BadCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
  // Text that the parser's reason must contain, not the whole message.
  const char* why;
};

TEST(InteractiveMusicFile, BadImagesAreRefusedWithTheirReason) {
  // A state count of 0x40000001 times 64 bytes is 0x1000000040, which cut to 32 bits is 64, the
  // size of the one real state; a wrapped product would therefore miss the overrun. The level that
  // starts at track 2 still names two tracks, and 2 + 2 runs past the list of 2.
  const BadCase cases[] = {
      {"short", [](Bytes& b) { b.resize(12); }, "shorter"},
      {"cut", [](Bytes& b) { b.pop_back(); }, "overrun"},
      {"huge state count", [](Bytes& b) { b[3] = 0x40; }, "overrun"},
      {"track count overruns", [](Bytes& b) { b[12] = 3; }, "overrun"},
      {"state type 31", [](Bytes& b) { b[16] = 31; }, "type"},
      {"level past the list", [](Bytes& b) { b[16 + 32 + 2] = 3; }, "level"},
      {"level starts past the list", [](Bytes& b) { b[16 + 32 + 4] = 2; }, "level"},
      {"transition type 32", [](Bytes& b) { b[80 + 8] = 32; }, "type"},
      {"to list past the list", [](Bytes& b) { b[80 + 14] = 2; }, "transition"},
      {"bridge past the list",
       [](Bytes& b) {
         b[80 + 4] = 1;
         b[80 + 2] = 3;
       },
       "transition"},
      {"over the buffer", [](Bytes& b) { b.resize(kInteractiveMusicCapacity + 1); }, "larger"},
  };
  for (const BadCase& c : cases) {
    Bytes b = kHandMusic;
    c.spoil(b);
    InteractiveMusicConfig out;
    std::string why;
    EXPECT_FALSE(ParseInteractiveMusic(b.data(), b.size(), &out, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    EXPECT_TRUE(out.states.empty() && out.tracks.empty()) << c.name;
  }
}

TEST(InteractiveMusicFile, AnyCountOf255NamesNoTracks) {
  InteractiveMusicConfig c = HandConfig();
  c.transitions[0].fromCount = 255;
  // Index 900 lies far outside the two tracks, so the parse succeeds only if 255 is not
  // range-checked like an ordinary count.
  c.transitions[0].fromIndex = 900;
  const Bytes b = WriteInteractiveMusic(c);
  InteractiveMusicConfig out;
  std::string why;
  EXPECT_TRUE(ParseInteractiveMusic(b.data(), b.size(), &out, &why)) << why;
}

Bytes s_file;
// Serves s_file as the music file. The callback has no parameter for its source, hence the
// file-scope buffer. It returns the byte count, or -1 if the file exceeds the capacity.
int32_t Load(const char* path, uint8_t* buffer, uint32_t capacity) {
  EXPECT_STREQ(path, kInteractiveMusicFile);
  if (s_file.size() > capacity) return -1;
  std::memcpy(buffer, s_file.data(), s_file.size());
  return static_cast<int32_t>(s_file.size());
}

TEST(InteractiveMusicFile, TheTypeTableTakesTheLastStateOfEachType) {
  InteractiveMusicConfig c = HandConfig();
  c.states.push_back(c.states[0]);
  c.states.push_back(c.states[0]);
  c.states[2].type = 27;
  // This adds states 3 to 42. The last becomes type 9, which leaves 41 as the last state of type
  // 3.
  for (int i = 0; i < 40; ++i) c.states.push_back(c.states[0]);  // more states than types
  c.states.back().type = 9;
  s_file = WriteInteractiveMusic(c);
  InteractiveMusic music;
  ASSERT_TRUE(music.Init(Load));
  EXPECT_EQ(music.StateOfType(3), 41);
  EXPECT_EQ(music.StateOfType(27), 2);
  EXPECT_EQ(music.StateOfType(9), 42);
  EXPECT_EQ(music.StateOfType(4), -1);
  EXPECT_EQ(music.StateOfType(31), -1);
  EXPECT_EQ(music.StateOfType(-1), -1);

  s_file = kHandMusic;
  // Type 40 is out of range. The object still holds the 43 states of the first load, and the
  // failed Init must empty both the config and the type table.
  s_file[16] = 40;
  plat::SetLogMuted(true);
  EXPECT_FALSE(music.Init(Load));
  plat::SetLogMuted(false);
  EXPECT_TRUE(music.Config().states.empty());
  EXPECT_EQ(music.StateOfType(3), -1);
}

}  // namespace

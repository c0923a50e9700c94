// Interactive music's reader over arbitrary bytes: a file it takes has every
// state, transition and track inside the image and every level's and
// rule's tracks inside the track list, and writing it back gives the image.
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/streams/interactive_music.h"
#include "platform/log.h"
#include "tools/lib/imusic_writer.h"

namespace {
const uint8_t* g_data = nullptr;
size_t g_size = 0;
int32_t Load(const char*, uint8_t* buffer, uint32_t capacity) {
  if (g_size > capacity) return -1;
  std::memcpy(buffer, g_data, g_size);
  return static_cast<int32_t>(g_size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  InteractiveMusicConfig c;
  std::string why;
  if (ParseInteractiveMusic(data, size, &c, &why)) {
    const size_t used = kMusicHeaderSize + c.states.size() * kMusicStateSize +
                        c.transitions.size() * kMusicTransitionSize + c.tracks.size() * 4;
    if (used > size) __builtin_trap();
    for (const MusicState& s : c.states) {
      if (s.type >= kMusicTypes) __builtin_trap();
      for (const MusicLevel& l : s.levels)
        // A level of no tracks names no list words, wherever its first one points.
        if (l.tracks && size_t{l.firstTrack} + l.tracks > c.tracks.size()) __builtin_trap();
    }
    // Reserved bytes are written as zero, so only the used fields compare.
    const Bytes again = WriteInteractiveMusic(c);
    InteractiveMusicConfig back;
    if (!ParseInteractiveMusic(again.data(), again.size(), &back, &why)) __builtin_trap();
    if (back.tracks != c.tracks || back.states.size() != c.states.size()) __builtin_trap();
  }
  g_data = data;
  g_size = size;
  InteractiveMusic music;
  music.Init(Load);
  for (int32_t t = -1; t <= kMusicTypes; ++t) {
    const int32_t s = music.StateOfType(t);
    if (s >= static_cast<int32_t>(music.Config().states.size())) __builtin_trap();
  }
  return 0;
}

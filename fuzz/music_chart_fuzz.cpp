// The music lesson's chart reader over arbitrary bytes, loaded twice into one
// player (loads append), then a song judged and its notes moved for a few
// frames: the chart never holds more than 640 entries and a refused load
// leaves it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "minigames/classes/class_music.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (plat::SetLogMuted(true), true);
  (void)muted;
  if (size > 65536) return 0;
  static ClassMusic m;
  m.players[0] = MusicPlayer{};
  for (int load = 0; load < 2; ++load) {
    const int32_t before = m.players[0].noteCount;
    const bool ok = AppendMusicChart(data, size, m.players[0]);
    if (m.players[0].noteCount > kMusicMaxNotes) std::abort();
    if (!ok && m.players[0].noteCount != before) std::abort();
  }
  m.active = 1;
  m.mode = 1;
  m.StartSequence(1 + (size % 6));
  m.songReady = m.songStarted = true;
  m.frameTime = 0.02f;
  for (int frame = 0; frame < 64 && m.running; ++frame) {
    m.songTime += m.frameTime;
    m.JudgePlayer(0);
    m.MoveNotes(0, false);
  }
  m.running = false;
  return 0;
}

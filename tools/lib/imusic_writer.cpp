/*
 * Turns an interactive music configuration into the bytes of its file, and builds and saves the
 * demo's own. The bytes are appended strictly in file order by small little-endian helpers, so the
 * order of the calls is the layout itself. The demo path fills a configuration, passes it through
 * the same writer and stores the result under the given root.
 */
#include "tools/lib/imusic_writer.h"

#include <cstring>

#include "audio/banks/sound_bank_slot.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/playlist_writer.h"

namespace {
// Keeps the low 16 bits of the value and drops the rest, which Put32 relies on for its upper half.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutFloat(Bytes& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, bits);
}
}  // namespace

Bytes WriteInteractiveMusic(const InteractiveMusicConfig& c) {
  Bytes out;
  // The counts come from the lists themselves, so they agree with the records that follow.
  Put32(out, static_cast<uint32_t>(c.states.size()));
  Put32(out, static_cast<uint32_t>(c.transitions.size()));
  Put32(out, c.reserved);
  Put32(out, static_cast<uint32_t>(c.tracks.size()));
  for (const MusicState& s : c.states) {
    out.push_back(s.type);
    out.push_back(s.priority);
    Put16(out, 0);
    Put16(out, s.fadeInMs);
    Put16(out, s.fadeOutMs);
    Put16(out, s.trueDelayMin);
    Put16(out, s.trueDelayMax);
    Put16(out, s.falseDelayMin);
    Put16(out, s.falseDelayMax);
    Put16(out, s.holdMs);
    out.push_back(s.currentLevel);
    out.push_back(s.targetLevel);
    Put32(out, static_cast<uint32_t>(s.debounce));
    PutFloat(out, s.intensity);
    out.push_back(s.volumeScale);
    out.push_back(s.continuous);
    out.push_back(s.lastRaw);
    out.push_back(0);
    for (const MusicLevel& l : s.levels) {
      out.push_back(l.countMin);
      out.push_back(l.countMax);
      out.push_back(l.tracks);
      out.push_back(l.volume);
      Put16(out, l.firstTrack);
      Put16(out, l.switchMs);
      Put16(out, l.crossfadeMs);
    }
    // Pads the state to its fixed size: 32 bytes before the levels, three levels of ten bytes and
    // these two make 64.
    Put16(out, 0);
  }
  for (const MusicTransition& t : c.transitions) {
    // These eleven bytes and the zero after them make 12; five 16-bit fields and eight closing
    // bytes bring the record to 30.
    for (uint8_t b : {t.fromCount, t.toCount, t.bridgeCount, t.exclusive, t.bridged, t.ownVolume,
                      t.ownSwitch, t.fromType, t.toType, t.streamBytes[0], t.streamBytes[1]})
      out.push_back(b);
    out.push_back(0);
    Put16(out, t.fromIndex);
    Put16(out, t.toIndex);
    Put16(out, t.bridgeOrDelay);
    Put16(out, t.fadeMs);
    Put16(out, t.switchMs);
    for (uint8_t b : {t.countMin, t.countMax, t.volume, t.sequencer, t.onState, t.onLevel,
                      t.onTrack, t.fadeRule})
      out.push_back(b);
  }
  for (uint32_t key : c.tracks) Put32(out, key);
  return out;
}

InteractiveMusicConfig DemoInteractiveMusic() {
  InteractiveMusicConfig c;
  c.tracks = {HashSoundName(kDemoFreeRoamTrack), HashSoundName(kDemoMissionTrack)};
  // The last argument is an index into c.tracks, not a track's hash, so it has to follow the order
  // of the list above.
  auto state = [](uint8_t type, uint8_t priority, uint16_t track) {
    MusicState s;
    s.type = type;
    s.priority = priority;
    s.fadeInMs = 1000;
    s.fadeOutMs = 1500;
    s.trueDelayMin = 200;
    s.trueDelayMax = 600;
    s.falseDelayMin = 500;
    s.falseDelayMax = 1000;
    s.holdMs = 2000;
    s.volumeScale = 255;
    for (MusicLevel& l : s.levels) l = {0, 0, 1, 200, track, 0, 500};
    return s;
  };
  c.states = {state(29, 20, 0), state(7, 10, 1)};
  MusicTransition fade;
  fade.fromCount = 255;
  fade.toCount = 255;
  fade.fadeMs = 1200;
  fade.fadeRule = 1;
  c.transitions = {fade};
  return c;
}

bool WriteDemoInteractiveMusic(const std::string& root) {
  const Bytes bytes = WriteInteractiveMusic(DemoInteractiveMusic());
  const std::string path = root + "/Audio/CONFIG/IMusic.bin";
  // The folder must exist before the file is written; a failure of either step is logged and
  // returned as false.
  if (!plat::EnsureFolder(root + "/Audio/CONFIG") ||
      !plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    plat::Log("demo data: cannot write '%s'", path.c_str());
    return false;
  }
  return true;
}

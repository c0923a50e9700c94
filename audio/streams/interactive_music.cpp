/*
 * Decodes the binary music configuration into states, transition rules and one flat list of track
 * keys, and keeps the table that leads from a condition type to its state. Init clears the object,
 * loads the image into a temporary buffer and has ParseInteractiveMusic check sizes and list
 * bounds while it decodes. States and transitions refer to tracks by index into the shared list,
 * so the bounds are settled here, before other code follows them. A failed load leaves the object
 * cleared, with no states to choose from.
 */
#include "audio/streams/interactive_music.h"

#include <cstring>
#include <memory>

#include "app/core/file_mgr.h"
#include "platform/log.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting; a plain byte would promote to signed int,
  // and a top byte of 0x80 or more would be shifted into the sign bit.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A list of `count` words from `first` lies inside the track list.
bool InList(uint32_t first, uint32_t count, size_t words) {
  // The sum is made in 64 bits so it can't wrap. With 12 words, first 10 and count 2 fit while
  // count 3 does not; a count of 0 passes whatever `first` holds.
  return count == 0 || uint64_t{first} + count <= words;
}

// Decodes one 64-byte record by fixed offsets. The three 10-byte levels start at byte 32 and end
// at 62; bytes 2, 3, 31, 62 and 63 are not read.
MusicState ReadState(const uint8_t* p) {
  MusicState s;
  s.type = p[0];
  s.priority = p[1];
  s.fadeInMs = U16(p + 4);
  s.fadeOutMs = U16(p + 6);
  s.trueDelayMin = U16(p + 8);
  s.trueDelayMax = U16(p + 10);
  s.falseDelayMin = U16(p + 12);
  s.falseDelayMax = U16(p + 14);
  s.holdMs = U16(p + 16);
  s.currentLevel = p[18];
  s.targetLevel = p[19];
  s.debounce = static_cast<int32_t>(U32(p + 20));
  s.intensity = F32(p + 24);
  s.volumeScale = p[28];
  s.continuous = p[29];
  s.lastRaw = p[30];
  for (int i = 0; i < 3; ++i) {
    const uint8_t* l = p + 32 + i * kMusicLevelSize;
    MusicLevel& level = s.levels[i];
    level.countMin = l[0];
    level.countMax = l[1];
    level.tracks = l[2];
    level.volume = l[3];
    level.firstTrack = U16(l + 4);
    level.switchMs = U16(l + 6);
    level.crossfadeMs = U16(l + 8);
  }
  return s;
}

// Decodes one 30-byte record; byte 11 is not read. The word at offset 16 has two meanings: a track
// list index when `bridged` is set, otherwise a delay in milliseconds.
MusicTransition ReadTransition(const uint8_t* p) {
  MusicTransition t;
  t.fromCount = p[0];
  t.toCount = p[1];
  t.bridgeCount = p[2];
  t.exclusive = p[3];
  t.bridged = p[4];
  t.ownVolume = p[5];
  t.ownSwitch = p[6];
  t.fromType = p[7];
  t.toType = p[8];
  t.streamBytes[0] = p[9];
  t.streamBytes[1] = p[10];
  t.fromIndex = U16(p + 12);
  t.toIndex = U16(p + 14);
  t.bridgeOrDelay = U16(p + 16);
  t.fadeMs = U16(p + 18);
  t.switchMs = U16(p + 20);
  t.countMin = p[22];
  t.countMax = p[23];
  t.volume = p[24];
  t.sequencer = p[25];
  t.onState = p[26];
  t.onLevel = p[27];
  t.onTrack = p[28];
  t.fadeRule = p[29];
  return t;
}

// A count of 0 (any track) or 255 (any, for fade rules) names no list words.
uint32_t ListWords(uint8_t count) { return count == 255 ? 0 : count; }

}  // namespace

// Builds the result in a local and moves it to `*out` at the end, so a failure leaves `*out` empty
// rather than half filled. `*why` is written on failure alone.
bool ParseInteractiveMusic(const uint8_t* data, size_t size, InteractiveMusicConfig* out,
                           std::string* why) {
  *out = InteractiveMusicConfig{};
  if (size < kMusicHeaderSize) {
    *why = "it is shorter than its 16-byte header";
    return false;
  }
  if (size > kInteractiveMusicCapacity) {
    *why = "it is larger than the 114,688-byte buffer";
    return false;
  }
  const uint64_t states = U32(data);
  const uint64_t transitions = U32(data + 4);
  const uint64_t words = U32(data + 12);
  // 64-bit arithmetic keeps large counts from wrapping. Two states, one transition and five words
  // need 16 + 128 + 30 + 20 = 194 bytes; a longer file is accepted and its tail ignored.
  const uint64_t need =
      kMusicHeaderSize + states * kMusicStateSize + transitions * kMusicTransitionSize + words * 4;
  if (states > size || transitions > size || words > size || need > size) {
    *why = "its counts overrun the file";
    return false;
  }
  InteractiveMusicConfig c;
  c.reserved = U32(data + 8);
  const uint8_t* p = data + kMusicHeaderSize;
  // `p` runs on through all three loops, so they must keep the file's order: states, transitions,
  // track words.
  for (uint64_t i = 0; i < states; ++i, p += kMusicStateSize) {
    MusicState s = ReadState(p);
    // Init uses the type as an index into a table of 31 entries, so 31 itself must be refused
    // here, though a transition may hold it.
    if (s.type >= kMusicTypes) {
      *why = "a state's type is past 30";
      return false;
    }
    for (const MusicLevel& l : s.levels)
      if (!InList(l.firstTrack, l.tracks, words)) {
        *why = "a level's tracks run past the track list";
        return false;
      }
    c.states.push_back(s);
  }
  for (uint64_t i = 0; i < transitions; ++i, p += kMusicTransitionSize) {
    const MusicTransition t = ReadTransition(p);
    if (t.fromType > kMusicTypeNone || t.toType > kMusicTypeNone) {
      *why = "a transition's type is past 31";
      return false;
    }
    // The shared word is checked as a list index for bridged rules alone; as a delay it may be any
    // value.
    if (!InList(t.fromIndex, ListWords(t.fromCount), words) ||
        !InList(t.toIndex, ListWords(t.toCount), words) ||
        (t.bridged && !InList(t.bridgeOrDelay, t.bridgeCount, words))) {
      *why = "a transition's tracks run past the track list";
      return false;
    }
    c.transitions.push_back(t);
  }
  for (uint64_t i = 0; i < words; ++i, p += 4) c.tracks.push_back(U32(p));
  *out = std::move(c);
  return true;
}

InteractiveMusic& InteractiveMusic::Get() {
  static InteractiveMusic music;
  return music;
}

namespace {
int32_t LoadWhole(const char* path, uint8_t* buffer, uint32_t capacity) {
  return FileLoadWhole(path, buffer, capacity, "rb");
}
}  // namespace

void InteractiveMusic::Clear() {
  m_config = InteractiveMusicConfig{};
  forcedType = kMusicTypeNone;
  reevaluate = false;
  skip = 0;
  goKartRace = -1;
  scriptedStream = false;
  currentState = -1;
  m_sequencer = MusicSequencer{};
  m_currentTrack = 0;
  m_switchTime = m_threshold = m_nextDecision = 0;
  m_disabled = false;
  m_savedPriority = 0;
  m_reason = 0;
  m_lastStartedType = -1;
  m_completion = false;
  situation = MusicSituation{};
  previousSituation = MusicSituation{};
  // Index 0 is a real state, so an absent type needs -1.
  for (int16_t& t : m_typeTable) t = -1;
}

bool InteractiveMusic::Init(Loader load) {
  cSNDStreamPlayer* player = m_player;
  Clear();
  m_player = player;
  if (!load) load = LoadWhole;
  // Freed on every return; the parsed configuration holds copies and doesn't point into it.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kInteractiveMusicCapacity]);
  const int32_t size = load(kInteractiveMusicFile, buffer.get(), kInteractiveMusicCapacity);
  if (size <= 0) return false;
  std::string why;
  if (!ParseInteractiveMusic(buffer.get(), static_cast<size_t>(size), &m_config, &why)) {
    plat::Log("music: IMusic.bin left out: %s", why.c_str());
    return false;
  }
  // A later state of a type replaces an earlier one.
  for (size_t i = 0; i < m_config.states.size(); ++i)
    m_typeTable[m_config.states[i].type] = static_cast<int16_t>(i);
  return true;
}

int32_t InteractiveMusic::StateOfType(int32_t type) const {
  // The "any" type 31 falls outside the table and gives -1, so callers may pass it without a
  // check.
  if (type < 0 || type >= kMusicTypes) return -1;
  return m_typeTable[type];
}

// Folds values in a fixed order, so equal contents in another order give another hash. Delays,
// fades and volumes are left out.
uint64_t InteractiveMusic::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(m_config.states.size());
  mix(m_config.transitions.size());
  mix(static_cast<uint32_t>(currentState));
  mix(m_currentTrack);
  // Packs three values into one step: forced type 27 with a scripted stream and music enabled
  // gives 27 x 256 + 1 = 6913.
  mix(uint64_t{forcedType} << 8 | (scriptedStream ? 1u : 0u) | (m_disabled ? 2u : 0u));
  for (uint32_t key : m_config.tracks) mix(key);
  for (const MusicState& s : m_config.states) {
    mix(s.type);
    mix(s.currentLevel);
    mix(s.targetLevel);
  }
  return h;
}

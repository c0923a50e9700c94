#pragma once
// Interactive music's configuration (IMusic.bin): music states, each made
// true by one of 31 conditions and owning three levels of streamed tracks;
// transition rules between tracks, levels and states; and the track list of
// stream keys. The reader takes the whole file or nothing; the type table
// gives the state of each condition type. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kInteractiveMusicCapacity = 114688;
constexpr const char* kInteractiveMusicFile = "audio\\config\\IMusic.bin";
constexpr int kMusicTypes = 31;
constexpr uint8_t kMusicTypeNone = 31;  // also "any" in a transition
constexpr uint8_t kMusicScriptedType = 27;
constexpr size_t kMusicHeaderSize = 16;
constexpr size_t kMusicStateSize = 64;
constexpr size_t kMusicTransitionSize = 30;
constexpr size_t kMusicLevelSize = 10;

struct MusicLevel {
  uint8_t countMin = 0;
  uint8_t countMax = 0;  // 0: no count
  uint8_t tracks = 0;
  uint8_t volume = 0;
  uint16_t firstTrack = 0;
  uint16_t switchMs = 0;
  uint16_t crossfadeMs = 0;
};

struct MusicState {
  uint8_t type = 0;
  uint8_t priority = 0;  // smaller beats larger
  uint16_t fadeInMs = 0;
  uint16_t fadeOutMs = 0;
  uint16_t trueDelayMin = 0;
  uint16_t trueDelayMax = 0;
  uint16_t falseDelayMin = 0;
  uint16_t falseDelayMax = 0;
  uint16_t holdMs = 0;
  uint8_t currentLevel = 0;
  uint8_t targetLevel = 0;
  int32_t debounce = 0;
  float intensity = 0.0f;
  uint8_t volumeScale = 0;
  uint8_t continuous = 0;
  uint8_t lastRaw = 0;
  MusicLevel levels[3];
};

struct MusicTransition {
  uint8_t fromCount = 0;
  uint8_t toCount = 0;
  uint8_t bridgeCount = 0;
  uint8_t exclusive = 0;
  uint8_t bridged = 0;
  uint8_t ownVolume = 0;
  uint8_t ownSwitch = 0;
  uint8_t fromType = kMusicTypeNone;
  uint8_t toType = kMusicTypeNone;
  uint8_t streamBytes[2] = {};
  uint16_t fromIndex = 0;
  uint16_t toIndex = 0;
  uint16_t bridgeOrDelay = 0;
  uint16_t fadeMs = 0;
  uint16_t switchMs = 0;
  uint8_t countMin = 0;
  uint8_t countMax = 0;
  uint8_t volume = 0;
  uint8_t sequencer = 0;
  uint8_t onState = 0;
  uint8_t onLevel = 0;
  uint8_t onTrack = 0;
  uint8_t fadeRule = 0;
};

struct InteractiveMusicConfig {
  uint32_t reserved = 0;
  std::vector<MusicState> states;
  std::vector<MusicTransition> transitions;
  std::vector<uint32_t> tracks;
};

// False, with the reason, for an image shorter than its counts, longer than
// the buffer, a state type past 30, a transition type past 31, or a level or
// transition list running past the track list.
bool ParseInteractiveMusic(const uint8_t* data, size_t size, InteractiveMusicConfig* out,
                           std::string* why);

// The survey of the player's situation the conditions read: per faction
// 0-12 and in total four bytes of two 4-bit counters each (byte 0 high:
// peds targeting the player, low: attackers; byte 1 high: attackers in
// combat locomotion, low: cheering peds; byte 2 high: allies, low:
// attackers; byte 3 low: attackers closer than 10 units), sums, stealth
// counts and times.
constexpr int kMusicFactions = 13;
struct MusicSituation {
  uint8_t faction[kMusicFactions][4] = {};
  uint8_t totals[4] = {};
  float attackerDistance = 0.0f;
  float attackerHealth = 0.0f;
  float attackerStats = 0.0f;
  float attackerThreat = 0.0f;
  float allyThreat = 0.0f;
  float minAllyHealth = 0.0f;
  float punishment = 0.0f;
  uint8_t stealth[4] = {};  // all, closer than 5, 10, 20
  int32_t lastClose = 0;
  int32_t lastNotClose = 0;
  int32_t lastAttack = 0;
  int32_t lastNoAttack = 0;
};
// A 4-bit counter of a byte; incrementing wraps 15 to 0 and leaves the other.
inline int32_t MusicNibble(uint8_t b, bool high) { return high ? b >> 4 : b & 0x0F; }
inline void MusicNibbleIncrement(uint8_t& b, bool high) {
  b = high ? static_cast<uint8_t>((b & 0x0F) | (((b >> 4) + 1) & 0x0F) << 4)
           : static_cast<uint8_t>((b & 0xF0) | ((b + 1) & 0x0F));
}

class InteractiveMusic;
// A condition of a state type: whether the state is true (debounced).
using MusicCondition = bool (*)(InteractiveMusic& music, MusicState& state);
MusicCondition MusicConditionOf(int32_t type);

class InteractiveMusic {
 public:
  static InteractiveMusic& Get();
  InteractiveMusic() { Clear(); }

  // Reads the file through the loader; a missing or bad file leaves no
  // states (one log line for a bad one).
  using Loader = int32_t (*)(const char* path, uint8_t* buffer, uint32_t capacity);
  bool Init(Loader load = nullptr);
  void Clear();
  // The state of a condition type; -1 for none.
  int32_t StateOfType(int32_t type) const;
  const InteractiveMusicConfig& Config() const { return m_config; }
  InteractiveMusicConfig& Config() { return m_config; }
  uint64_t Hash(uint64_t h) const;

  // The shared debouncer every condition ends with.
  bool EvaluateCondition(MusicState& state, bool raw, float intensity);
  // Runs the condition of a state's type.
  bool EvaluateState(MusicState& state);

  // Run-time values the conditions read.
  uint8_t forcedType = kMusicTypeNone;
  bool reevaluate = false;
  int32_t skip = 0;
  int32_t goKartRace = -1;
  bool scriptedStream = false;
  int32_t currentState = -1;
  MusicSituation situation;
  MusicSituation previousSituation;

 private:
  InteractiveMusicConfig m_config;
  int16_t m_typeTable[kMusicTypes] = {};  // -1: no state of the type
};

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

class CEntity;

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

// Whether the current area is one of a list of named ones. A world service
// gives a name the same code every time (its names are a table fixed at
// build), so the codes are asked once for each service object and kept; the
// current area is asked at every call.
class MusicAreaList {
 public:
  template <size_t N>
  explicit MusicAreaList(const char* const (&names)[N]) : names_(names), count_(N) {
    static_assert(N <= kMaxNames);
  }
  bool HoldsCurrentArea();

 private:
  static constexpr size_t kMaxNames = 24;
  const char* const* names_;
  size_t count_;
  const void* world_ = nullptr;
  const void* worldType_ = nullptr;
  int32_t codes_[kMaxNames] = {};
  size_t known_ = 0;  // names that have a code, first in codes_
};

class InteractiveMusic;
class cSNDStreamPlayer;

// minimum + rand x (maximum - minimum - 1) / 32,767 with the game's 15-bit
// generator; a range of one value or less gives the minimum.
int32_t MusicRandomInRange(int32_t minimum, int32_t maximum);
// One of n candidates: rand x (n - 1) / 32,767; the last only at 32,767.
int32_t MusicRandomPick(int32_t n);

// 0-1 by how dangerous a held weapon model sounds; 0 for other models.
float GetWeaponThreatWeight(int32_t model);

// A transition played out over time: the old track faded before the next
// starts after a delay, or a bridge carried into the new track.
struct MusicSequencerEntry {
  int32_t transition = -1;
  uint32_t oldTrack = 0;
  uint32_t newTrack = 0;
  uint32_t bridgeTrack = 0;
  bool active = false;
  bool bridged = false;
  uint32_t oldLocator = 0;
  uint32_t newLocator = 0;
  uint32_t bridgeLocator = 0;
  uint8_t fromType = kMusicTypeNone;
  uint8_t toType = kMusicTypeNone;
  float volume = 0.0f;
  int32_t switchTime = 0;
  uint8_t count = 0;
};

class MusicSequencer {
 public:
  // False when no sequencer rule matches and the tracks differ: the caller
  // starts the track itself.
  bool Start(InteractiveMusic& music, float volume, int32_t switchTime, uint8_t count,
             uint32_t oldTrack, uint32_t newTrack, uint8_t fromType, uint8_t toType);
  void Update(InteractiveMusic& music);
  void CancelCurrent() { m_entries[m_current].active = false; }
  // The current entry while it runs; null otherwise.
  const MusicSequencerEntry* Active() const {
    return m_entries[m_current].active ? &m_entries[m_current] : nullptr;
  }
  int32_t FindRule(const InteractiveMusic& music, uint32_t oldTrack, uint32_t newTrack,
                   uint8_t fromType, uint8_t toType) const;
  int32_t StartTime() const { return m_startTime; }

 private:
  void ApplySwitchRule(InteractiveMusic& music, const MusicSequencerEntry& e);

  MusicSequencerEntry m_entries[3];
  int32_t m_current = 0;
  int32_t m_startTime = 0;
};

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

  // The stream player the music plays on (the audio manager's music player).
  void AttachPlayer(cSNDStreamPlayer* player) { m_player = player; }
  cSNDStreamPlayer* Player() const { return m_player; }

  // Once a frame, the audio manager's last music step.
  void Update();
  bool IsAllowed();
  // Asked by an area change's resume: a decision is made afresh.
  bool HoldsMusicPlayer();
  // The next decision waits at least `ms` from now.
  void DelayDecision(int32_t ms);
  void PlayScriptedStream(uint32_t key, float volume, uint16_t fadeIn, uint16_t fadeOut,
                          bool locked);
  void SetScriptedIntensityStream(int32_t level, uint32_t key, float volume);
  void StopScriptedStream(int32_t fadeMs);
  // The script turns the music off or on; turning it on lets two decisions pass.
  void EnableMusic(bool on);
  bool Disabled() const { return m_disabled; }
  void SetDisabled(bool on) { m_disabled = on; }
  // Every state's run-time values back to their start.
  void ResetStates();
  // Drops the current state, as a restart does.
  void DropCurrentState() { currentState = -1; }

  // The survey of the ped pool the conditions read.
  void SurveySituation();

  // Track choice; 0 for none. `transition` takes the rule used, -1 for none.
  uint32_t ChooseTransitionTrack(int32_t kind, uint32_t current, uint8_t fromType, uint8_t toType,
                                 int32_t level, int32_t* transition) const;
  uint32_t ChooseTrackChangeTrack(uint32_t current, uint8_t type, int32_t level,
                                  int32_t* transition) const {
    return ChooseTransitionTrack(3, current, type, type, level, transition);
  }
  int32_t FindFadeRule(uint32_t oldTrack, uint32_t newTrack, uint8_t fromType,
                       uint8_t toType) const;
  uint32_t PickTrack(MusicState& state) const;
  uint32_t PickOtherTrack(const MusicState& state, uint32_t playing) const;
  // Whether the `count` track words from `first` hold `key` (255: any).
  bool ListHas(uint16_t first, uint8_t count, uint32_t key) const;

  MusicState* CurrentState();
  uint32_t CurrentTrack() const { return m_currentTrack; }
  int32_t NextDecision() const { return m_nextDecision; }
  int32_t SwitchTime() const { return m_switchTime; }
  int32_t Threshold() const { return m_threshold; }
  int32_t Reason() const { return m_reason; }
  // The type of the state that started last, kept through a restart (the
  // run's summary); -1 before any.
  int32_t LastStartedType() const { return m_lastStartedType; }
  bool Completion() const { return m_completion; }
  MusicSequencer& Sequencer() { return m_sequencer; }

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
  friend class MusicSequencer;
  void StartCandidate(int32_t candidate, uint32_t track, int32_t transition);
  void StopForNow(int32_t fadeMs, int32_t delayMs);

  InteractiveMusicConfig m_config;
  cSNDStreamPlayer* m_player = nullptr;
  MusicSequencer m_sequencer;
  uint32_t m_currentTrack = 0;
  int32_t m_switchTime = 0;
  int32_t m_threshold = 0;
  int32_t m_nextDecision = 0;
  bool m_disabled = false;
  uint8_t m_savedPriority = 0;
  int32_t m_reason = 0;
  int32_t m_lastStartedType = -1;
  bool m_completion = false;
  int16_t m_typeTable[kMusicTypes] = {};  // -1: no state of the type
};

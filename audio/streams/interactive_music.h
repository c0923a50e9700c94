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
  uint64_t Hash(uint64_t h) const;

 private:
  InteractiveMusicConfig m_config;
  int16_t m_typeTable[kMusicTypes] = {};  // -1: no state of the type
};

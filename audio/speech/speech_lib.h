#pragma once
// The speech library: the speech database (per speech event, the recorded
// lines of each voice), the choice of a line for a request (by voice and
// line group, never the last one again, unplayed lines first) and a queue of
// up to 16 requests from which the best one at a time goes to the player.
// It knows nothing of peds, streams or positions: the speech manager
// installs its callbacks and supplies the requests. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class CEntity;

constexpr int kSpeechEvents = 493;
constexpr int kSpeechQueueSize = 16;
constexpr uint32_t kSpeechDatabaseCapacity = 327680;
constexpr int32_t kSpeechEventAny = 511;  // queued without a line
constexpr const char* kSpeechDatabaseFile = "audio\\CONFIG\\SpeechDB.bin";

// Errors of a submission (and the queued time without a clock).
enum SpeechError : int32_t {
  kSpeechNoLine = -2,
  kSpeechQueueFull = -3,
  kSpeechNoPackage = -4,
  kSpeechNoRandom = -5,
  kSpeechNoClock = -6,
  kSpeechNoPlayer = -7,
  kSpeechOnlyRepeats = -9,
  kSpeechDisabled = -10,
};

// What the speech manager keeps for a request while the library holds it.
// The speaker is a safe reference the speech manager registers.
struct SpeechUserRecord {
  float volume = 0.0f;
  uint8_t kind = 0;
  uint8_t inUse = 0;
  CEntity* speaker = nullptr;
};

// Called once for a request: when its line is about to start (false holds
// it back a frame) or when it goes without having started.
using SpeechCompletion = bool (*)(CEntity* speaker, void* data);

struct SpeechRequest {
  uint32_t word0 = 0;  // event 0-8, voice 9-16, priority 17-24
  uint32_t word1 = 0;  // line group 0-10
  uint8_t controlA = 0xAA;
  uint8_t controlB = 0xF8;
  uint8_t controlC = 0x02;
  uint32_t word3 = 0;  // priority reduction 0-1
  int32_t timeout = 1000;
  SpeechCompletion completion = nullptr;
  void* completionData = nullptr;
  uint8_t positional = 0;
  float position[3] = {};
  int32_t value = -1;

  int32_t Event() const { return static_cast<int32_t>(word0 & 0x1FF); }
  int32_t Voice() const { return static_cast<int32_t>((word0 >> 9) & 0xFF); }
  int32_t Priority() const { return static_cast<int32_t>((word0 >> 17) & 0xFF); }
  int32_t LineGroup() const { return static_cast<int32_t>(word1 & 0x7FF); }
  int32_t Reduction() const { return static_cast<int32_t>(word3 & 3); }
  void SetEvent(int32_t e) { word0 = (word0 & ~0x1FFu) | (static_cast<uint32_t>(e) & 0x1FF); }
  void SetVoice(int32_t v) {
    word0 = (word0 & ~(0xFFu << 9)) | ((static_cast<uint32_t>(v) & 0xFF) << 9);
  }
  void SetPriority(int32_t p) {
    word0 = (word0 & ~(0xFFu << 17)) | ((static_cast<uint32_t>(p) & 0xFF) << 17);
  }
  void SetLineGroup(int32_t g) { word1 = (word1 & ~0x7FFu) | (static_cast<uint32_t>(g) & 0x7FF); }
  bool Interruptible() const {
    return !(controlA & 0x08) && !(controlA & 0x80) && !(controlB & 0x01) && !(controlB & 0x04);
  }
};

// A line of a package: the voice, its line group and the sample number the
// player is given.
struct SpeechSample {
  uint8_t voice = 0;
  uint8_t lineGroup = 0;
  uint16_t sample = 0;
};
static_assert(sizeof(SpeechSample) == 4, "a speech line is 4 bytes");

struct SpeechPackage {
  uint16_t event = 0;
  uint16_t count = 0;
  uint8_t lastSpeaker = 0;
  uint8_t flags = 0;  // bit 0 lines in order, bit 2 start again when all are used
  uint16_t lastIndex = 0;
  std::vector<SpeechSample> lines;
};
constexpr uint8_t kSpeechInOrder = 0x01;
constexpr uint8_t kSpeechStartAgain = 0x04;
constexpr uint32_t kSpeechPackageHeaderSize = 8;

// Reads a database image; false, with the reason, when a package runs past
// the image or the image is too short for its count.
bool ParseSpeechDatabase(const uint8_t* data, size_t size, std::vector<SpeechPackage>* out,
                         std::string* why);

class SpeechLib {
 public:
  struct Callbacks {
    // Fills the buffer from the path; the size read, or 0 or less for none.
    int32_t (*load)(const char* path, uint8_t* buffer, uint32_t capacity, int32_t flags) = nullptr;
    int32_t (*random)(int32_t count) = nullptr;  // 0 .. count - 1
    int32_t (*clock)() = nullptr;                // ms
    int32_t (*play)(const SpeechRequest& request, int32_t sample, const char* text,
                    SpeechUserRecord* user) = nullptr;
    void (*stopAll)() = nullptr;
    // 0 may play now; 1, 2 or 3 may not (the request's control bits decide).
    int32_t (*canPlay)(const SpeechRequest& request, SpeechUserRecord* user) = nullptr;
    void (*lineChosen)(const SpeechRequest& request, int32_t sample) = nullptr;
    void (*dropped)(const SpeechRequest& request, SpeechUserRecord* user) = nullptr;
  };

  void SetCallbacks(const Callbacks& callbacks) { m_callbacks = callbacks; }
  bool LoadDatabase(const char* path);
  bool BuildEventTable();
  int32_t Submit(const SpeechRequest& request, SpeechUserRecord* user);
  void Update();
  virtual int32_t Play(const SpeechRequest& request, int32_t sample, const char* text,
                       SpeechUserRecord* user);
  virtual void PlaySlot1() {}
  virtual ~SpeechLib() = default;
  void RemoveSpeaker(int32_t voice, int32_t mode, int32_t priorityLimit);
  void RemoveLine(int32_t voice, int32_t event, int32_t lineGroup);
  bool FindQueued(const CEntity* ped, int32_t pedVoice, int32_t event, int32_t lineGroup) const;
  void ForgetSpeaker(int32_t voice);
  bool HasLinesFor(int32_t event, int32_t voice) const;
  void ClearQueue();
  void Disable();
  void Enable() { m_enabled = true; }
  bool IsEnabled() const { return m_enabled; }

  static bool SameSpeaker(int32_t a, int32_t b);
  // The candidates of a package for a request, and the first played match.
  void FilterSamples(const SpeechPackage& package, const SpeechRequest& request,
                     std::vector<int32_t>* candidates, int32_t* firstPlayed) const;
  int32_t SelectSample(SpeechPackage& package, const SpeechRequest& request, int32_t* sample);

  const SpeechPackage* PackageFor(int32_t event) const;
  int32_t QueuedCount() const { return m_count; }
  bool Played(int32_t sample) const;
  // Everything dropped: database, queue, callbacks; enabled again.
  void Reset();
  uint64_t Hash(uint64_t h) const;

 private:
  struct Entry {
    bool inUse = false;
    SpeechRequest request;
    int32_t sample = 0;
    int32_t queued = 0;
    SpeechUserRecord* user = nullptr;
    int32_t previous = -1;
    int32_t next = -1;
  };
  bool Enqueue(const SpeechRequest& request, int32_t sample, SpeechUserRecord* user);
  void Remove(int32_t index);
  void Drop(int32_t index);
  void ClearPlayedFor(const SpeechPackage& package, const SpeechRequest& request);

  std::vector<uint8_t> m_file;
  std::vector<SpeechPackage> m_packages;
  int32_t m_events[kSpeechEvents] = {};
  std::vector<uint8_t> m_played;  // one bit per sample number
  Entry m_entries[kSpeechQueueSize];
  int32_t m_oldest = -1;
  int32_t m_newest = -1;
  int32_t m_count = 0;
  bool m_enabled = true;
  Callbacks m_callbacks;
};

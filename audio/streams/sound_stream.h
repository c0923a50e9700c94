#pragma once
// Long sounds (music, ambience beds, cutscene soundtracks, speech) streamed
// from the playlists: sixteen slots, each given a stream by name or key,
// reading the stream's header without blocking, making a sound bank of it
// and playing its one cue while the engine streams the waves from the open
// data file. Slot 0 is the music player's, slot 1 the second player's,
// slots 2 and 3 the cutscene streams and the two speech channels. Main
// thread only; the header read is polled once a frame.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/vector.h"
#include "audio/streams/playlist_table.h"
#include "platform/overlapped_file.h"

class CEntity;

constexpr int kStreamSlots = 16;
constexpr int kStreamPlaylistFiles = 4;
constexpr int kStreamCategoryNone = 6;  // silent
constexpr uint32_t kStreamPacketSize = 9;
constexpr uint32_t kStreamSoundBankAttributes = 0x9A020004u;
constexpr int32_t kStreamMemoryTag = 46;
constexpr int32_t kFirstSpeechSlot = 2;  // slots 2 and 3 play the two speech channels

enum StreamState : int32_t {
  kStreamPlaying = 0,
  kStreamIdle = 2,
  kStreamPaused = 3,
  kStreamStartRequested = 5,
  kStreamPreparing = 6,
  kStreamPrepared = 7,
};

// A stream fade (the sound effects keep their own, which never ends by itself).
struct StreamVolumeFade {
  float from = 0.0f;
  float to = 0.0f;
  int32_t startTime = 0;  // real ms
  int32_t duration = 0;   // ms
  // The value at `now`; `over` is set, and the start time cleared, once the
  // fade has reached its end.
  float Value(int32_t now, bool* over);
};

struct FadedVolume {
  int32_t category = kStreamCategoryNone;
  float volume = 0.0f;
  StreamVolumeFade* fade = nullptr;
  void Update(int32_t now);
};

class cSNDStream {
 public:
  void Construct();
  void StartState(int32_t slot);

  bool Preload(const char* name, uint32_t key, float volume, int32_t category, int32_t unused,
               bool fromConversation);
  bool Play(const char* name, uint32_t key, float volume, int32_t category, int32_t unused);
  void StopNow();
  void StopWithFade(int32_t ms);
  void Pause();
  void Resume();
  void AllowStart() { m_autoStart = 1; }
  void SetPosition(const CVector& position, int32_t curve);
  void SetEntity(CEntity* entity, int32_t curve);
  void FadeTo(float volume, int32_t start, int32_t ms);
  void FadeBetween(float from, float to, int32_t start, int32_t ms);
  void Update();
  void ApplyVolume(float volume, int32_t category);
  void Release();

  bool IsPlaying() const { return m_state == kStreamPlaying; }
  bool IsPaused() const { return m_state == kStreamPaused; }
  bool IsPrepared() const { return m_state == kStreamPrepared; }
  bool IsIdle() const { return !IsPlaying() && !IsPaused() && !IsPrepared(); }
  // Playing, or on its way to play: a pause would hold it.
  bool CanPause() const;
  // Paused, or prepared with its cue paused so that it does not start: a
  // resume lets it go on.
  bool IsHeld() const;

  int32_t State() const { return m_state; }
  int32_t LoadStep() const { return m_loadStep; }
  float Volume() const { return m_volume.volume; }
  int32_t Category() const { return m_volume.category; }
  bool FadeRunning() const { return m_volume.fade != nullptr; }
  bool StopWhenSilent() const { return m_stopWhenSilent != 0; }
  bool Positional() const { return m_positional != 0; }
  int32_t Cue() const { return m_cue; }
  int32_t PlaylistNumber() const { return m_playlist; }
  uint32_t HeaderOffset() const { return static_cast<uint32_t>(m_headerOffset); }
  uint32_t Key() const { return m_key; }
  void SetHold(bool on) { m_hold = on ? 1 : 0; }
  uint32_t Locator() const { return m_locator; }
  void SetLocator(uint32_t locator) { m_locator = locator; }
  uint64_t Hash(uint64_t h) const;

 private:
  void StepLoad();
  bool IdLost() const;
  bool ConversationLine(PlaylistHit* hit) const;

  int32_t m_state = kStreamIdle;
  int32_t m_slot = 0;
  FadedVolume m_volume;
  StreamVolumeFade m_fade;
  uint8_t m_stopWhenSilent = 0;
  float m_lastVolume = -1.0f;
  uint8_t m_positional = 0;
  int32_t m_curve = 0;
  CEntity* m_entity = nullptr;  // a safe reference: cleared when the entity goes
  CVector m_position;
  int32_t m_waveBank = -1;
  int32_t m_soundBank = -1;
  int32_t m_cue = -1;
  uint32_t m_extra = 0;
  uint8_t* m_header = nullptr;
  int32_t m_file = -1;
  plat::OverlappedRead* m_read = nullptr;
  bool m_readStarted = false;
  int32_t m_playlist = -1;
  int32_t m_loadStep = 8;
  int32_t m_headerOffset = -1;
  uint8_t m_autoStart = 1;
  uint8_t m_hold = 0;
  uint32_t m_locator = 0;
  char m_name[259] = {};
  uint32_t m_key = 0;
};

class cSNDStreamManager {
 public:
  static cSNDStreamManager& Get();

  void Init();
  void Update();
  void PauseAll();
  void ResumeAll();
  void StopAll();
  void PreloadOnSlot(const char* name, float volume, int32_t slot, bool unused);
  void PlayPreloaded(int32_t slot);
  void StopSlot(int32_t slot);
  void FadeSlot(int32_t slot, float volume, int32_t ms);
  void SuspendForTransition(bool forced);
  void ResumeAfterTransition(bool forced);
  cSNDStream* GetSlot(int32_t n);

  PlaylistTable& Playlists() { return m_table; }
  bool IsInitialised() const { return m_initialised != 0; }
  bool SpeechSlotBusy() const { return m_speechSlotBusy != 0; }
  bool IsSuspended() const { return m_suspended != 0; }
  // Streams that started playing since start-up (the run's summary).
  uint32_t StreamsStarted() const { return m_streamsStarted; }
  void CountStarted() { ++m_streamsStarted; }
  // The open data file whose resolved path equals the playlist's; -1 for none.
  int32_t DataFileFor(int32_t playlist) const;
  // Everything released and closed, back to construction (tests, shutdown).
  void Reset();
  uint64_t Hash(uint64_t h) const;
  // A header whose read is still in flight when its slot lets it go.
  void KeepUntilRead(uint8_t* header, plat::OverlappedRead* read);
  // The bank manager has changed the area: the next resume goes ahead.
  void NoteAreaChange() { m_areaChangeFlagged = true; }

 private:
  struct Orphan {
    uint8_t* header;
    plat::OverlappedRead* read;
  };
  void DropFinishedOrphans();
  void AllocateSlots(int32_t count);
  void OpenPlaylistFiles();
  void LoadPlaylist(const char* name, bool withoutIndex);

  uint8_t m_speechSlotBusy = 0;
  uint8_t m_playlistsLoaded = 0;
  uint8_t m_suspended = 0;
  cSNDStream* m_slotPointers[kStreamSlots] = {};
  uint8_t m_initialised = 0;
  cSNDStream* m_slots = nullptr;
  PlaylistTable m_table;
  int32_t m_files[kStreamPlaylistFiles] = {-1, -1, -1, -1};
  std::string m_filePaths[kStreamPlaylistFiles];
  bool m_areaChangeFlagged = false;
  uint32_t m_streamsStarted = 0;
  std::vector<Orphan> m_orphans;
};

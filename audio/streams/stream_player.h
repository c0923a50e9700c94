#pragma once
// A stream player puts one stream at a time on its own slot of the stream
// manager and arbitrates between the users that want the slot: a request of
// at least the current priority replaces the current stream, which fades
// out first. Priorities: 2 stream emitters, 3 ambience, 5 interactive music,
// 6 scripts and menus (these survive the start of a mission). Main thread
// only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kStreamPriorityEmitter = 2;
constexpr int32_t kStreamPriorityAmbience = 3;
constexpr int32_t kStreamPriorityMusic = 5;
constexpr int32_t kStreamPriorityScript = 6;

struct StreamRequest {
  // Current: 0 idle, 1 stopping, 2 preloaded, 3 playing; pending: 0 none,
  // 2 preload, 3 play.
  int32_t state = 0;
  int32_t priority = 0;
  uint32_t key = 0;
  float volume = 0.0f;
  uint8_t loop = 0;
  int32_t time = 0;  // game ms
  uint16_t fadeOut = 0;
  uint16_t fadeIn = 0;
  uint32_t locator = 0;
};

enum StreamPlayerState : int32_t {
  kPlayerIdle = 0,
  kPlayerStopping = 1,
  kPlayerPreloaded = 2,
  kPlayerPlaying = 3,
};

class cSNDStreamPlayer {
 public:
  void Init(int32_t slot);
  void RequestPlay(uint32_t key, uint32_t locator, float volume, uint8_t loop, int32_t priority,
                   uint16_t fadeIn, uint16_t fadeOut);
  void RequestPreload(uint32_t key, uint32_t locator, float volume, uint8_t loop, int32_t priority,
                      uint16_t fadeIn, uint16_t fadeOut);
  void PlayStream(const char* name, float volume, uint8_t loop, int32_t priority);
  void PreloadStream(const char* name, float volume, uint8_t loop, int32_t priority,
                     uint16_t fadeIn, uint16_t fadeOut);
  void PlayPreloadedStream(int32_t filter);
  void Stop(int32_t filter);
  void FadeOutStream(int32_t filter, int32_t ms);
  bool IsPreloadReady() const;
  // The interactive music's hand-overs: the fade-out the current stream
  // stops with; a bridged track taken as the current stream; the pending
  // request dropped and the current stream stopped for a scripted one.
  void SetCurrentFadeOut(uint16_t ms) { m_current.fadeOut = ms; }
  void AdoptCurrent(uint32_t key, float volume, uint16_t fadeIn, uint16_t fadeOut);
  void DropPendingAndStop();
  int32_t GetPriority() const;
  int32_t GetRequestTime() const;
  int32_t GetSlot() const { return m_slot; }
  void Update();

  const StreamRequest& Current() const { return m_current; }
  const StreamRequest& Pending() const { return m_pending; }
  uint64_t Hash(uint64_t h) const;

  // Where the stream emitters want a priority-2 stream heard.
  static void SetEmitterSource(const CVector& position, int32_t curve);

 private:
  void Start(int32_t kind);
  void UpdateState();
  void StopSlot();

  StreamRequest m_current;
  StreamRequest m_pending;
  int32_t m_slot = 0;
  int32_t m_lastRequestTime = 0;
  uint8_t m_slotValid = 0;
  uint8_t m_missionActive = 0;
};

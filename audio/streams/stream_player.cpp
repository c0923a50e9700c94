/*
 * Decides which stream one slot should play, by priority, and carries out the change over several
 * frames. A request is only stored as pending; Update later fades out the current stream, waits
 * for the slot to fall idle, then moves the pending request into current and starts it. Each
 * player keeps one current and one pending request, and a newer accepted request replaces the
 * pending one. The slot does the loading and fading, and the player follows it by polling its
 * state.
 */
#include "audio/streams/stream_player.h"

#include <algorithm>
#include <cstring>

#include "app/core/frame_timer.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/streams/sound_stream.h"
#include "services/audio_service.h"
#include "services/story_service.h"

namespace {

int32_t GameNow() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }
int32_t RealNow() { return static_cast<int32_t>(CFrameTimer::GetRealTimeMs()); }

// Shared by all players and read when an emitter stream starts, not when it is requested, so the
// latest source set before the start is the one used.
CVector g_emitterPosition;
int32_t g_emitterCurve = 0;

// A stream's play time as its category sees it.
int32_t CategoryOf(int32_t priority) {
  return priority == kStreamPriorityEmitter || priority == kStreamPriorityAmbience ? 3 : 1;
}

}  // namespace

void cSNDStreamPlayer::SetEmitterSource(const CVector& position, int32_t curve) {
  g_emitterPosition = position;
  g_emitterCurve = curve;
}

void cSNDStreamPlayer::Init(int32_t slot) {
  m_current = StreamRequest{};
  m_pending = StreamRequest{};
  m_slot = slot;
  m_lastRequestTime = 0;
  m_slotValid = 1;
  m_missionActive = 0;
}

// A pending request hides the current one, so new requests compete with what will play next. A
// stream that is still stopping keeps its priority until it is idle.
int32_t cSNDStreamPlayer::GetPriority() const {
  if (m_pending.state != 0) return m_pending.priority;
  return m_current.state != kPlayerIdle ? m_current.priority : 0;
}

int32_t cSNDStreamPlayer::GetRequestTime() const {
  if (m_pending.state != 0) return m_pending.time;
  return m_current.state != kPlayerIdle ? m_current.time : 0;
}

void cSNDStreamPlayer::RequestPlay(uint32_t key, uint32_t locator, float volume, uint8_t loop,
                                   int32_t priority, uint16_t fadeIn, uint16_t fadeOut) {
  cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot);
  if (GetPriority() == priority && m_current.state == kPlayerPlaying && m_current.key == key) {
    // The same stream again: only its level and fade times change.
    m_current.volume = volume;
    m_current.fadeIn = fadeIn;
    m_current.fadeOut = fadeOut;
    if (slot) slot->FadeTo(std::clamp(volume, 0.0f, 1.0f), RealNow(), 500);
    return;
  }
  // Equal priority replaces and only a lower one is refused: against a holder of 3, a request of 2
  // is dropped and one of 3 is taken.
  if (GetPriority() > priority) return;
  // The fields are filled by position, with fadeOut before fadeIn, the reverse of the parameters.
  // Both have the same type, so a swap would still compile.
  m_pending = StreamRequest{kPlayerPlaying, priority, key,    volume, loop,
                            GameNow(),      fadeOut,  fadeIn, locator};
  m_lastRequestTime = GameNow();
}

void cSNDStreamPlayer::RequestPreload(uint32_t key, uint32_t locator, float volume, uint8_t loop,
                                      int32_t priority, uint16_t fadeIn, uint16_t fadeOut) {
  if (GetPriority() > priority) return;
  m_pending = StreamRequest{kPlayerPreloaded, priority, key,    volume, loop,
                            GameNow(),        fadeOut,  fadeIn, locator};
  m_lastRequestTime = GameNow();
}

void cSNDStreamPlayer::PlayStream(const char* name, float volume, uint8_t loop, int32_t priority) {
  if (!name) return;
  const uint32_t key = HashSoundName(name);
  RequestPlay(key, cSNDStreamManager::Get().Playlists().GetLocator(key), volume, loop, priority,
              200, 2000);
}

void cSNDStreamPlayer::PreloadStream(const char* name, float volume, uint8_t loop, int32_t priority,
                                     uint16_t fadeIn, uint16_t fadeOut) {
  if (!name) return;
  const uint32_t key = HashSoundName(name);
  RequestPreload(key, cSNDStreamManager::Get().Playlists().GetLocator(key), volume, loop, priority,
                 fadeIn, fadeOut);
}

void cSNDStreamPlayer::PlayPreloadedStream(int32_t filter) {
  if (filter != 0 && filter != m_current.priority) return;
  if (m_current.state != kPlayerPreloaded) return;
  cSNDStreamManager::Get().PlayPreloaded(m_slot);
  m_current.state = kPlayerPlaying;
  m_current.time = m_lastRequestTime = GameNow();
}

bool cSNDStreamPlayer::IsPreloadReady() const {
  const cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot);
  return m_pending.state == 0 && m_current.state == kPlayerPreloaded && slot && slot->IsPrepared();
}

void cSNDStreamPlayer::AdoptCurrent(uint32_t key, float volume, uint16_t fadeIn, uint16_t fadeOut) {
  m_current.key = key;
  m_current.volume = volume;
  m_current.fadeIn = fadeIn;
  m_current.fadeOut = fadeOut;
}

// The pending request is cleared last because Start compares its priority to choose the fade.
// FadeOutStream clears it first and so uses the full fade.
void cSNDStreamPlayer::DropPendingAndStop() {
  if (m_current.state == kPlayerPlaying || m_current.state == kPlayerPreloaded)
    Start(kPlayerStopping);
  m_pending = StreamRequest{};
}

void cSNDStreamPlayer::Stop(int32_t filter) { FadeOutStream(filter, -1); }

// The filter is matched against the pending request if there is one, and 0 matches anything. An
// `ms` of -1 keeps the stream's own fade-out time.
void cSNDStreamPlayer::FadeOutStream(int32_t filter, int32_t ms) {
  if (filter != 0 && filter != GetPriority()) return;
  m_pending = StreamRequest{};
  if (m_current.state != kPlayerPreloaded && m_current.state != kPlayerPlaying) return;
  if (ms != -1) m_current.fadeOut = static_cast<uint16_t>(std::clamp(ms, 0, 0xFFFF));
  cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot);
  if (slot) {
    if (m_current.state == kPlayerPreloaded && slot->IsPrepared())
      slot->StopNow();
    else
      slot->StopWithFade(m_current.fadeOut);
  }
  m_current.state = kPlayerStopping;
}

void cSNDStreamPlayer::Start(int32_t kind) {
  cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot);
  if (!slot) return;
  switch (kind) {
    case kPlayerIdle:
      m_current.state = kPlayerIdle;
      return;
    case kPlayerStopping: {
      int32_t fade = m_current.fadeOut;
      // A more important stream is waiting, so a fade of 2000 ms becomes 1000.
      if (m_pending.state != 0 && m_pending.priority > m_current.priority) fade /= 2;
      if (m_current.state == kPlayerPreloaded && slot->IsPrepared())
        slot->StopNow();
      else if (m_current.state == kPlayerPlaying)
        slot->StopWithFade(fade);
      m_current.state = kPlayerStopping;
      return;
    }
    case kPlayerPreloaded:
      m_current.volume = std::clamp(m_current.volume, 0.0f, 1.0f);
      slot->Preload(nullptr, m_current.key, m_current.volume, 1, 0, false);
      slot->SetLocator(m_current.locator);
      // Must follow Preload, whose Release clears the hold.
      slot->SetHold(true);
      m_current.state = kPlayerPreloaded;
      return;
    case kPlayerPlaying: {
      // The source is set before Play, which keeps the position on an idle slot. Clearing it first
      // stops an earlier emitter's position from carrying over to a stream without one.
      slot->SetEntity(nullptr, 0);
      if (m_current.priority == kStreamPriorityEmitter)
        slot->SetPosition(g_emitterPosition, g_emitterCurve);
      m_current.volume = std::clamp(m_current.volume, 0.0f, 1.0f);
      slot->Play(nullptr, m_current.key, m_current.volume, CategoryOf(m_current.priority), 0);
      slot->SetLocator(m_current.locator);
      if (m_current.fadeIn != 0) slot->FadeTo(m_current.volume, RealNow(), m_current.fadeIn);
      m_current.time = GameNow();
      m_current.state = kPlayerPlaying;
      return;
    }
    default:
      return;
  }
}

void cSNDStreamPlayer::StopSlot() {
  // A slot already fading to silence keeps its fade.
  if (cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot)) slot->StopWithFade(500);
}

// With a request pending, an active stream is first told to stop, and the new one starts on a
// later call that finds the slot idle. StopSlot may run every frame meanwhile, because a fade to
// silence is not restarted.
void cSNDStreamPlayer::UpdateState() {
  cSNDStream* slot = cSNDStreamManager::Get().GetSlot(m_slot);
  if (!slot || slot->State() == kStreamStartRequested) return;
  if (m_pending.state != 0) {
    switch (m_current.state) {
      case kPlayerStopping:
        if (slot->IsPrepared()) {
          slot->StopNow();
        } else if (slot->IsIdle()) {
          m_current = m_pending;
          m_pending = StreamRequest{};
          Start(m_current.state);
        } else {
          StopSlot();
        }
        return;
      case kPlayerPreloaded:
      case kPlayerPlaying:
        Start(kPlayerStopping);
        return;
      default:
        m_current = m_pending;
        m_pending = StreamRequest{};
        Start(m_current.state);
        return;
    }
  }
  if (m_current.state == kPlayerStopping) {
    if (slot->IsIdle())
      m_current.state = kPlayerIdle;
    else
      StopSlot();
  } else if (m_current.state == kPlayerPlaying) {
    // IsIdle is also true while a slot is loading, so a new stream gets 400 ms before idle is
    // taken as its end: one started at 10000 is kept at 10400 and dropped at 10401.
    if (slot->IsIdle() && GameNow() - m_current.time > 400) m_current.state = kPlayerIdle;
  }
}

void cSNDStreamPlayer::Update() {
  if (svc::Story().CutsceneRunning() && !svc::Audio().MusicDuringCutscenes()) return;
  const uint8_t active = svc::Story().AnyMissionActive() ? 1 : 0;
  if (active != m_missionActive) {
    // Runs only when a mission begins, not when it ends, and also drops a pending request. Script
    // streams play on.
    if (!m_missionActive && GetPriority() != kStreamPriorityScript) Stop(0);
    m_missionActive = active;
  }
  UpdateState();
}

uint64_t cSNDStreamPlayer::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const StreamRequest* r : {&m_current, &m_pending}) {
    mix(static_cast<uint32_t>(r->state) | uint64_t{static_cast<uint32_t>(r->priority)} << 32);
    mix(uint64_t{r->key} << 32 | r->locator);
    uint32_t bits = 0;
    std::memcpy(&bits, &r->volume, sizeof bits);
    mix(bits);
  }
  return h;
}

/*
 * Turns speech events into lines heard on two channels, each with its own stream slot. A request
 * is shaped by its event's handler, passes the checks in Submit and waits in the library's queue.
 * The library calls back to MayPlay and PlayLine, which pick a channel and start it loading.
 * Update then moves the channels through loading, preparing, playing and stopping, while
 * SetChannelState does the work of each change. Initialise must run before requests can find
 * lines. A user record carries volume and speaker from Submit to the channel and must be released
 * on every way out.
 */
#include "audio/speech/speech_manager.h"
#include "audio/speech/speech_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "audio/speech/speech_events.h"
#include "audio/streams/sound_stream.h"
#include "audio/xact/qmxact.h"
#include "app/core/file_mgr.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Loading and preparing share this one limit: StartChannel sets it and the change to preparing
// does not renew it.
constexpr int32_t kLoadingDeadlineMs = 3000;
// Grace after the start, in which a slot that reads idle is not taken for a finished line.
constexpr int32_t kPlayingDeadlineMs = 200;
constexpr int32_t kWeaponCommentGapMs = 20000;
constexpr int32_t kArrivalDelayMs = 1000;
constexpr int32_t kStopFadeMs = 500;
constexpr int32_t kLoadingFadeMs = 200;
constexpr float kDampenedVolume = 0.65f;
constexpr float kLeastVolume = 0.1f;
constexpr uint32_t kLineTestBuildings = 0x1;
constexpr uint8_t kLipSyncRequestFlags = 13;

// The event's lip file is asked of streaming unless it is already on its way.
void RequestLipFile(int32_t event) {
  const int32_t id = kLipSyncStreamingBase + event;
  const CStreamingInfo* info = CStreaming::GetInfo(id);
  // UpdateChannel comes here each frame while the data is missing; without this test it would ask
  // again each time.
  if (info && info->loadState == STREAMSTATE_REQUESTED) return;
  CStreaming::RequestModel(id, kLipSyncRequestFlags);
}

// Priority 20 with reduction 2 counts as 18, the same rank the library uses in its queue.
int32_t EffectivePriority(const SpeechRequest& r) { return r.Priority() - r.Reduction(); }

bool Inside(const CVector& p, float x0, float x1, float y0, float y1) {
  return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}

// The library's callbacks, bound to the one manager.
int32_t LoadFile(const char* path, uint8_t* buffer, uint32_t capacity, int32_t) {
  const int32_t size = FileLoadWhole(path, buffer, capacity, "r");
  if (size < 0 && FileGetSize(path) >= 0)
    plat::Log("speech: %s does not fit its %u-byte buffer and is left out", path, capacity);
  return size;
}
// a + rand() x (b - a) / 32,767 over 0 .. count - 1.
int32_t Random(int32_t count) {
  if (count <= 1) return 0;
  // For count 5 a draw of 20000 gives 20000 x 4 / 32767 = 2, and the highest draw, 32767, gives 4.
  // The 64-bit product cannot overflow for a large count.
  return static_cast<int32_t>(int64_t{plat::CRand() & 0x7FFF} * (count - 1) / 32767);
}
int32_t Clock() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }
int32_t Play(const SpeechRequest& r, int32_t sample, const char* text, SpeechUserRecord* user) {
  return cSNDSpeechManager::Get().PlayLine(r, sample, text, user);
}
void StopAllCallback() { cSNDSpeechManager::Get().StopAll(); }
int32_t CanPlay(const SpeechRequest& r, SpeechUserRecord* user) {
  return cSNDSpeechManager::Get().MayPlay(r, user);
}

}  // namespace

cSNDSpeechManager& cSNDSpeechManager::Get() {
  static cSNDSpeechManager manager;
  return manager;
}

cSNDSpeechManager::cSNDSpeechManager() {
  ResetFilter();
  BuildHandlerTable();
}

int32_t cSNDSpeechManager::Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

void cSNDSpeechManager::SetHandler(int32_t event, SpeechHandler handler) {
  if (event >= 0 && event < kSpeechEvents) m_handlers[event] = handler;
}
SpeechHandler cSNDSpeechManager::Handler(int32_t event) const {
  return event >= 0 && event < kSpeechEvents ? m_handlers[event] : nullptr;
}

// Places beyond count become -1, which never matches because PlayerGotWeapon turns negative models
// away.
void cSNDSpeechManager::SetWeaponModels(const int32_t* models, int count) {
  for (int i = 0; i < 12; ++i) m_weaponModels[i] = i < count ? models[i] : -1;
}

// Only the lowest bit of channel counts, so the two channels use neighbouring slots and n ^ 1
// names the other one.
cSNDStream* cSNDSpeechManager::Slot(int32_t channel) const {
  return cSNDStreamManager::Get().GetSlot(kSpeechFirstStreamSlot + (channel & 1));
}
bool cSNDSpeechManager::SlotIdle(int32_t channel) const {
  const cSNDStream* s = Slot(channel);
  return !s || s->IsIdle();
}
bool cSNDSpeechManager::ChannelIdle(int32_t n) const { return !m_channels[n & 1].Busy(); }

bool cSNDSpeechManager::Blocked() const {
  return svc::Story().CutsceneRunning() || cSNDStreamManager::Get().IsSuspended();
}

// ---- requests ----

SpeechRequest cSNDSpeechManager::RequestSpeechEvent(CEntity* ped, CEntity* other, int32_t event,
                                                    SpeechCompletion callback, void* data,
                                                    bool notFollowing, bool positional,
                                                    int32_t value, const CVector* position) {
  SpeechRequest r;
  r.SetEvent(event);
  r.controlC = static_cast<uint8_t>((r.controlC & ~0x04) | (notFollowing ? 0x04 : 0));
  r.positional = positional ? 1 : 0;
  if (positional && position) {
    r.position[0] = position->x;
    r.position[1] = position->y;
    r.position[2] = position->z;
  }
  r.value = value;
  r.completion = callback;
  r.completionData = data;
  if (event < 0 || event >= kSpeechEvents) return r;
  if (ped) r.SetVoice(ped->modelIndex);
  SpeechHandler h = m_handlers[event];
  if (!h) return r;
  // The handler may change the event and the rest of the request. After a refusal the asked event
  // is put back, so the caller does not see one the handler swapped in. The result of the
  // submission is found only in m_lastResult.
  if (h(ped, other, &r))
    m_lastResult = Submit(r, ped, 4);
  else
    r.SetEvent(event);
  return r;
}

// Like RequestSpeechEvent, but for one exact line group. m_lastResult tells an event out of range,
// a missing handler and the submission's answer apart; a handler that refuses leaves it at 0.
SpeechRequest cSNDSpeechManager::RequestScriptedLine(int32_t event, int32_t lineGroup, CEntity* ped,
                                                     int32_t kind, SpeechCompletion callback,
                                                     void* data, bool keep, bool notFollowing,
                                                     bool plain) {
  SpeechRequest r;
  r.SetEvent(event);
  r.SetLineGroup(lineGroup);
  r.controlC = static_cast<uint8_t>((r.controlC & ~0x04) | (notFollowing ? 0x04 : 0));
  r.completion = callback;
  r.completionData = data;
  if (event < 0 || event >= kSpeechEvents) {
    m_lastResult = kSpeechEventOutOfRange;
    return r;
  }
  SpeechHandler h = m_handlers[event];
  if (!h) {
    m_lastResult = kSpeechNoHandler;
    return r;
  }
  m_lastResult = 0;
  if (ped) r.SetVoice(ped->modelIndex);
  if (!h(ped, nullptr, &r)) {
    r.SetEvent(event);
    return r;
  }
  // Set again, because the handler may have written its own line group.
  r.SetLineGroup(lineGroup);
  // Clears the four high bits, which StopPedSpeech and the library's RemoveSpeaker test in modes 1
  // and 2. The default 0xF8 becomes 0x08, so those modes pass the line by.
  if (plain) r.controlB &= 0x0F;
  // Clears the four bits that Interruptible() tests and that make MayPlay wait for the speaker's
  // other line. The default controlA of 0xAA becomes 0x22.
  if (keep) {
    r.controlA &= static_cast<uint8_t>(~0x88);
    r.controlB &= static_cast<uint8_t>(~0x05);
  }
  m_lastResult = Submit(r, ped, kind);
  return r;
}

// A line group of -1 leaves the choice to the handler; any other goes through RequestScriptedLine,
// which takes no position or value.
void cSNDSpeechManager::RequestEvent(CEntity* ped, int32_t event, int32_t lineGroup,
                                     SpeechCompletion callback, void* data, bool keep,
                                     bool notFollowing, bool positional, int32_t value,
                                     const CVector* position) {
  if (lineGroup != -1) {
    RequestScriptedLine(event, lineGroup, ped, 4, callback, data, keep, notFollowing, false);
    return;
  }
  if (event < 0 || event >= kSpeechEvents || !m_handlers[event]) return;
  SpeechRequest r;
  r.SetEvent(event);
  r.controlC = static_cast<uint8_t>((r.controlC & ~0x04) | (notFollowing ? 0x04 : 0));
  r.positional = positional ? 1 : 0;
  if (positional && position) {
    r.position[0] = position->x;
    r.position[1] = position->y;
    r.position[2] = position->z;
  }
  r.value = value;
  r.completion = callback;
  r.completionData = data;
  if (ped) r.SetVoice(ped->modelIndex);
  if (!m_handlers[event](ped, nullptr, &r)) return;
  if (keep) {
    r.controlA &= static_cast<uint8_t>(~0x88);
    r.controlB &= static_cast<uint8_t>(~0x05);
  }
  m_lastResult = Submit(r, ped, 4);
}

// Searches round the ring from the record after the last one handed out and marks the find as
// taken. Null means all are in use.
SpeechUserRecord* cSNDSpeechManager::TakeUserRecord() {
  for (int tries = 0; tries < kSpeechUserRecords; ++tries) {
    const int i = m_nextRecord;
    m_nextRecord = static_cast<uint8_t>((m_nextRecord + 1) % kSpeechUserRecords);
    if (!m_records[i].inUse) {
      m_records[i].inUse = 1;
      return &m_records[i];
    }
  }
  return nullptr;
}

// Returns 0 when the library took the request, and also when it was too quiet to keep. A path that
// fails after taking a record must give it back, or the pool would run dry.
int32_t cSNDSpeechManager::Submit(const SpeechRequest& r, CEntity* ped, int32_t kind) {
  ++m_submissions;
  // 1. The filter and the times speech is blocked.
  if (Blocked()) return kSpeechFiltered;
  // Bit 7 switches the filter on, bits 0 to 6 are the priorities allowed, and the three higher
  // bytes name the voices let through. Priority 3 tests bit 0x08; priority 11 tests 0x800, outside
  // the mask, and is refused.
  if (m_filter & 0x80) {
    const int32_t voice = r.Voice();
    const bool voiceOk = voice == static_cast<int32_t>((m_filter >> 8) & 0xFF) ||
                         voice == static_cast<int32_t>((m_filter >> 16) & 0xFF) ||
                         voice == static_cast<int32_t>((m_filter >> 24) & 0xFF);
    const uint32_t bit = 1u << (r.Priority() & 31);
    if (!voiceOk || !(m_filter & 0x7F & bit)) return kSpeechFiltered;
  }
  if (ped && ped->IsPed() && svc::Peds().SpeechMuted(ped)) return kSpeechFiltered;
  // 2-3. Lower-priority speech already playing.
  const int32_t priority = r.Priority();
  // Compares plain priorities; the reduction counts only in the library's ranking, Admits and
  // MayPlay.
  const auto lower = [priority](const SpeechChannel& c) {
    return c.BusyNotStopping() && c.request.Priority() < priority;
  };
  if ((r.controlA & 0x08) && ped)
    for (const SpeechChannel& c : m_channels)
      if (lower(c) && c.speaker.Get() == ped) return kSpeechSpeakerBusy;
  if (r.controlA & 0x10)
    for (const SpeechChannel& c : m_channels)
      if (lower(c)) return kSpeechLowerPlaying;
  // 4. A user record travels with the request.
  SpeechUserRecord* user = TakeUserRecord();
  if (!user) return kSpeechNoUserRecord;
  const int index = static_cast<int>(user - m_records);
  user->kind = static_cast<uint8_t>(kind & 0x7F);
  // With a valid speaker the volume starts at 1. Otherwise it comes from the kind's category, and
  // three events, or bit 18 of word1, scale it by the 2D level: 90 gives a factor of 0.9.
  if (IsEntityPointerValid(ped)) {
    user->volume = 1.0f;
    m_recordSpeakers[index].Set(ped);
  } else {
    user->volume = svc::Audio().StreamCategoryVolume(1.0f, user->kind);
    const int32_t e = r.Event();
    namespace se = speech_event;
    if (e == se::kMission3B2D || e == se::kMission4_02_2D || e == se::kMission4_03_2D ||
        (r.word1 & (1u << 18)))
      user->volume *= m_level2D / 100.0f;
    m_recordSpeakers[index].Set(nullptr);
  }
  user->speaker = m_recordSpeakers[index].Get();
  // 5. Too quiet to be worth a line: dropped without error.
  if (!(user->volume > kLeastVolume)) {
    user->inUse = 0;
    m_recordSpeakers[index].Set(nullptr);
    return 0;
  }
  // 6. The library takes it.
  const int32_t result = m_lib.Submit(r, user);
  // A refused request leaves no entry in the library to free the record later, so it is freed
  // here.
  if (result != 0) {
    user->inUse = 0;
    m_recordSpeakers[index].Set(nullptr);
  }
  m_lastResult = result;
  return result;
}

// ---- may play / play ----

bool cSNDSpeechManager::Admits(const SpeechChannel& c, const SpeechRequest& r) const {
  if (!c.Busy()) return true;
  const int32_t p = r.Priority();
  if (EffectivePriority(r) <= EffectivePriority(c.request)) return false;
  if (!(p == 0 || p == 11 || p >= 16)) return false;
  return !(c.state == kSpeechChannelPlaying && c.request.Priority() == 11 && !(p >= 22 && p <= 24));
}

// Answer 1 means speech the request must wait for, 2 no channel to be had, 3 the same voice and
// event already on a channel. The order matters: a speaker may replace its own lower line before
// the waiting test is reached.
int32_t cSNDSpeechManager::MayPlay(const SpeechRequest& r, const SpeechUserRecord* user) {
  SpeechChannel& cur = m_channels[m_current];
  SpeechChannel& other = m_channels[m_current ^ 1];
  // 1.
  if (!Admits(cur, r) && !Admits(other, r)) return 2;
  // 2.
  if (r.controlB & 0x02)
    for (const SpeechChannel& c : m_channels)
      if (c.Busy() && c.request.Voice() == r.Voice() && c.request.Event() == r.Event()) return 3;
  // 3.
  if (user) {
    // A speaker whose channel holds a lower line, or one not yet playing, may go ahead unless
    // controlC bit 0x01 is set. After that, requests with a waiting bit hold until their speaker
    // is quiet; without a speaker they wait for both channels.
    CEntity* who = user->speaker;
    for (const SpeechChannel& c : m_channels)
      if (c.Busy() && who && c.speaker.Get() == who &&
          (EffectivePriority(c.request) < EffectivePriority(r) ||
           c.state != kSpeechChannelPlaying) &&
          !(r.controlC & 0x01))
        return 0;
    if ((r.controlA & 0x88) || (r.controlB & 0x05))
      for (const SpeechChannel& c : m_channels)
        if (c.BusyNotStopping() && (!who || c.speaker.Get() == who)) return 1;
  }
  // A lower line gives up its channel only to a request with controlB bit 0x08, which the defaults
  // set.
  const bool lowerCur = cur.Busy() && EffectivePriority(cur.request) < EffectivePriority(r);
  const bool lowerOther = other.Busy() && EffectivePriority(other.request) < EffectivePriority(r);
  // 4.
  if (!cur.Busy() && SlotIdle(m_current)) return 0;
  // 5.
  if (lowerCur && (r.controlB & 0x08)) return 0;
  // 6.
  if ((other.Busy() || !SlotIdle(m_current ^ 1)) && !(lowerOther && (r.controlB & 0x08))) return 2;
  // Also reached when neither channel is busy but the current slot still sounds; PlayLine then
  // moves to the other channel.
  return 0;
}

// With both channels busy, the current one is kept if it is not yet playing and admits the
// request. Otherwise the other is taken if it is not yet playing and admits it, or if it ranks
// below the current one. With one busy, the free one is used.
int32_t cSNDSpeechManager::PlayLine(const SpeechRequest& r, int32_t sample, const char*,
                                    SpeechUserRecord* user) {
  int32_t chosen = m_current;
  const int32_t other = m_current ^ 1;
  const SpeechChannel& cur = m_channels[m_current];
  const SpeechChannel& oth = m_channels[other];
  if (cur.Busy() && oth.Busy()) {
    if (!(cur.state != kSpeechChannelPlaying && Admits(cur, r))) {
      if ((oth.state != kSpeechChannelPlaying && Admits(oth, r)) ||
          EffectivePriority(oth.request) < EffectivePriority(cur.request))
        chosen = other;
    }
  } else if (cur.Busy()) {
    chosen = other;
  } else if (!oth.Busy() && !SlotIdle(m_current)) {
    chosen = other;
  }
  SetChannelState(chosen, kSpeechChannelIdle);
  m_current = chosen;
  StartChannel(chosen, r, sample, user);
  return 0;
}

// Moves volume, kind and speaker into the channel and returns the user record to the pool. The
// change to idle must come first: it runs the completion stored in the channel, which would be the
// new request's once that is copied in.
void cSNDSpeechManager::StartChannel(int32_t n, const SpeechRequest& r, int32_t sample,
                                     SpeechUserRecord* user) {
  SetChannelState(n, kSpeechChannelIdle);
  SpeechChannel& c = m_channels[n];
  if (user) {
    c.volume = user->volume;
    c.kind = user->kind;
    c.speaker.Set(user->speaker);
    user->inUse = 0;
    const int index = static_cast<int>(user - m_records);
    if (index >= 0 && index < kSpeechUserRecords) m_recordSpeakers[index].Set(nullptr);
    user->speaker = nullptr;
  } else {
    c.volume = 1.0f;
    c.kind = 0;
    c.speaker.Set(nullptr);
  }
  c.request = r;
  c.sample = sample;
  c.lipSync = 0;
  c.deadline = Now() + kLoadingDeadlineMs;
  c.lipSyncEvent = -1;
  // Comes last, since entering this state reads the speaker, event and sample just stored.
  SetChannelState(n, kSpeechChannelLoading);
}

// ---- channel states ----

bool cSNDSpeechManager::SetChannelState(int32_t n, int32_t state) {
  SpeechChannel& c = m_channels[n & 1];
  cSNDStream* slot = Slot(n);
  const int32_t old = c.state;
  switch (state) {
    case kSpeechChannelLoading: {
      if (c.speaker.Get() && c.speaker.Get() == CWorld::FindPlayerPed()) m_playerSpeaking = true;
      if (c.lipSync) svc::Story().StopSpeechLip(static_cast<uint32_t>(c.lipSync), c.speaker.Get());
      c.lipSync = 0;
      // The row also names where the line's sound lies, so it is chosen for every line.
      const bool held = svc::Story().SelectLipSyncRow(n & 1, c.request.Event(), c.sample);
      // Bit 0x02 of controlA asks for lip-sync. An event in lipSyncEvent makes UpdateChannel wait
      // for its data; -1 lets the line go on without.
      if (c.request.controlA & 0x02) {
        if (!held) RequestLipFile(c.request.Event());
        c.lipSyncEvent = c.request.Event();
      } else {
        c.lipSyncEvent = -1;
      }
      break;
    }
    case kSpeechChannelPreparing:
      if (cSNDStreamManager::Get().IsSuspended() || (slot && slot->IsPlaying())) return false;
      if (slot) {
        // Preloaded but held until the playing state calls AllowStart, so the completion can still
        // delay the start.
        slot->Preload(nullptr, 0, c.volume, 2, 0, true);
        slot->SetHold(true);
      }
      break;
    case kSpeechChannelPlaying: {
      // When one speaker has both channels and neither request is interruptible, the other line is
      // stopped as this one starts.
      SpeechChannel& o = m_channels[(n & 1) ^ 1];
      if (o.Busy() && o.speaker.Get() && o.speaker.Get() == c.speaker.Get() &&
          !c.request.Interruptible() && !o.request.Interruptible())
        SetChannelState((n & 1) ^ 1, kSpeechChannelStopping);
      m_speakingPed.Set(c.speaker.Get());
      // Stored before PlaceStream, which may itself move the channel to stopping. That nested
      // change then sees a playing channel and clears m_speakingPed, and the test below leaves its
      // state alone.
      c.state = state;
      PlaceStream(n, true);
      if (c.state != kSpeechChannelPlaying) return true;  // nowhere to play it
      if (slot) {
        if (slot->Cue() >= 0) QMXact_SetCueReverbLevel(slot->Cue(), 1.0f);
        slot->AllowStart();
      }
      if (CEntity* who = c.speaker.Get(); who && who->IsPed())
        c.lipSync = static_cast<int32_t>(svc::Story().StartSpeechLip(n & 1, who));
      c.deadline = Now() + kPlayingDeadlineMs;
      ++m_linesPlayed;
      ShowSubtitle(n & 1);
      return true;
    }
    case kSpeechChannelIdle:
    case kSpeechChannelStopping:
      // UpdateChannel clears the completion of a line that starts, so this reports lines that end
      // unheard. Clearing it before the call keeps the later step from stopping to idle from
      // repeating it.
      if (SpeechCompletion done = c.request.completion) {
        c.request.completion = nullptr;
        done(c.speaker.Get(), c.request.completionData);
      }
      if (c.lipSync) svc::Story().StopSpeechLip(static_cast<uint32_t>(c.lipSync), c.speaker.Get());
      c.lipSync = 0;
      {
        const SpeechChannel& o = m_channels[(n & 1) ^ 1];
        svc::Story().ReleaseLipSyncRow(
            n & 1, o.Busy() && c.lipSyncEvent >= 0 && o.lipSyncEvent == c.lipSyncEvent);
      }
      if (slot) {
        // A slot can read idle while still preparing, so that case is stopped separately, without
        // a fade.
        if (!slot->IsIdle())
          slot->StopWithFade(kStopFadeMs);
        else if (slot->State() == kStreamPreparing)
          slot->StopNow();
      }
      // Only idle tells the scripts and lets go of the speaker, as a stopping line may still be
      // fading. With the speaker cleared, a second change to idle reports nothing.
      if (state == kSpeechChannelIdle) {
        if (c.speaker.Get())
          svc::Script().SpeechFinished(c.speaker.Get(), c.request.Event(), c.request.LineGroup());
        if (m_playerSpeaking) {
          const SpeechChannel& o = m_channels[(n & 1) ^ 1];
          CEntity* player = CWorld::FindPlayerPed();
          m_playerSpeaking = player && o.Busy() && o.speaker.Get() == player;
        }
        c.speaker.Set(nullptr);
      }
      break;
    default:
      return false;
  }
  if (old == kSpeechChannelPlaying && state != kSpeechChannelPlaying) m_speakingPed.Set(nullptr);
  c.state = state;
  return true;
}

// A line that follows no speaker uses its fixed position, or plays without an entity if controlC
// bit 0x04 is set. With neither, there is nobody to follow and the line is stopped.
void cSNDSpeechManager::PlaceStream(int32_t n, bool lineTest) {
  SpeechChannel& c = m_channels[n & 1];
  cSNDStream* slot = Slot(n);
  CEntity* who = c.speaker.Get();
  const bool notFollowing = c.request.controlC & 0x04;
  if (!who || notFollowing) {
    if (c.request.positional) {
      if (slot)
        slot->SetPosition(
            CVector(c.request.position[0], c.request.position[1], c.request.position[2]), c.kind);
    } else if (who || notFollowing) {
      if (slot) slot->SetEntity(nullptr, c.kind);
    } else {
      SetChannelState(n, kSpeechChannelStopping);
    }
    return;
  }
  if (slot) slot->SetPosition(who->GetPosition(), c.kind);
  float volume = svc::Peds().SpeechDampened(who) ? kDampenedVolume : 1.0f;
  if (lineTest && (c.request.controlC & 0x02)) {
    CVector from, to = who->GetPosition();
    svc::Audio().ListenerPosition(from);
    from.z += 0.9f;
    to.z += 0.9f;
    // Behind a building the factor is 0.5 at equal height and falls with the height difference: 2
    // units give 0.25, and 4 or more give silence. A dampened speaker at equal height gets 0.65 x
    // 0.5 = 0.325.
    if (!CWorld::IsLineOfSightClear(from, to, kLineTestBuildings))
      volume *= std::max(0.0f, 0.5f - 0.125f * std::fabs(to.z - from.z));
  }
  if (slot) slot->ApplyVolume(volume, 2);
}

// Event 37 looks up the text S37; an event without a text shows and counts nothing.
void cSNDSpeechManager::ShowSubtitle(int32_t n) {
  const SpeechChannel& c = m_channels[n & 1];
  char key[16];
  std::snprintf(key, sizeof key, "S%d", c.request.Event());
  if (!svc::Hud().LookupText(key)) return;
  // As long as the line's lip data says it lasts; 0 without any.
  const float seconds = svc::Story().LipSyncLineSeconds(n & 1);
  // 2.5 seconds become 2500 ms. Lengths that are not positive or reach an hour become 0, which
  // keeps the conversion in range.
  const uint32_t ms =
      seconds > 0.0f && seconds < 3600.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0;
  svc::Hud().SetMessageLine(key, ms);
  m_lastSubtitleMs = ms;
  ++m_subtitlesShown;
}

// Handles one state per call, so a line needs at least two calls from loading to playing. The
// deadline is tested after the attempt, so a line that gets ready late still goes on.
void cSNDSpeechManager::UpdateChannel(int32_t n) {
  SpeechChannel& c = m_channels[n & 1];
  cSNDStream* slot = Slot(n);
  const bool late = Now() > c.deadline;
  switch (c.state) {
    case kSpeechChannelLoading:
      // A line that asks for no lip-sync needs no data before it is prepared.
      if (c.lipSyncEvent >= 0 && !svc::Story().LipSyncHeld(c.lipSyncEvent))
        RequestLipFile(c.lipSyncEvent);
      else if (c.lipSyncEvent >= 0)
        svc::Story().SelectLipSyncRow(n & 1, c.lipSyncEvent, c.sample);
      // Without a slot the channel stays in loading until the deadline. A slot still sounding is
      // faded out before the new line is prepared.
      if (c.lipSyncEvent < 0 || svc::Story().LipSyncHeld(c.lipSyncEvent)) {
        if (!slot || slot->IsIdle()) {
          if (slot) SetChannelState(n, kSpeechChannelPreparing);
        } else {
          slot->StopWithFade(kLoadingFadeMs);
        }
      }
      if (c.state == kSpeechChannelLoading && late) SetChannelState(n, kSpeechChannelIdle);
      break;
    case kSpeechChannelPreparing:
      if (!svc::Audio().AudioPaused() && slot && slot->IsPrepared()) {
        if (SpeechCompletion done = c.request.completion) {
          // A completion that answers false holds the line for another frame, and the break also
          // skips the deadline test. Once it agrees it is cleared, so the line's end does not call
          // it again.
          if (!done(c.speaker.Get(), c.request.completionData)) break;
          c.request.completion = nullptr;
        }
        SetChannelState(n, kSpeechChannelPlaying);
        break;
      }
      if (late) SetChannelState(n, kSpeechChannelIdle);
      break;
    case kSpeechChannelPlaying:
      if ((!slot || slot->IsIdle()) && late) {
        SetChannelState(n, kSpeechChannelStopping);
      } else if (c.speaker.Get() && !(c.request.controlC & 0x04) && slot) {
        slot->SetPosition(c.speaker.Get()->GetPosition(), c.kind);
        slot->ApplyVolume(svc::Peds().SpeechDampened(c.speaker.Get()) ? kDampenedVolume : 1.0f, 2);
      }
      break;
    case kSpeechChannelStopping:
      if (!slot || slot->IsIdle()) SetChannelState(n, kSpeechChannelIdle);
      break;
    default:
      break;
  }
}

// ---- stops and questions ----

void cSNDSpeechManager::StopPedSpeech(CEntity* ped, int32_t mode, int32_t limit) {
  for (int n = 0; n < kSpeechChannels; ++n) {
    SpeechChannel& c = m_channels[n];
    if (!c.Busy() || c.speaker.Get() != ped || c.request.Priority() > limit) continue;
    const bool stop = mode == 1                ? (c.request.controlB & 0x10) != 0
                      : mode == 2              ? (c.request.controlB & 0x40) != 0
                      : mode == 3 || mode == 4 ? c.state != kSpeechChannelPlaying
                                               : true;
    if (stop) SetChannelState(n, kSpeechChannelIdle);
  }
  // Mode 4 leaves the queue alone. The queue is searched by voice, so waiting lines of other peds
  // with the same model go too; the cap of 23 spares queued priorities from 24 up.
  if (mode != 4 && ped) m_lib.RemoveSpeaker(ped->modelIndex, mode, std::min(limit, 23));
}

// Without a ped this stops matching lines on channels that have no speaker, and the voice -1
// matches nothing in the queue.
void cSNDSpeechManager::StopLine(CEntity* ped, int32_t event, int32_t lineGroup) {
  for (int n = 0; n < kSpeechChannels; ++n) {
    const SpeechChannel& c = m_channels[n];
    if (c.Busy() && c.speaker.Get() == ped && c.request.Event() == event &&
        (lineGroup < 0 || c.request.LineGroup() == lineGroup))
      SetChannelState(n, kSpeechChannelIdle);
  }
  m_lib.RemoveLine(ped ? ped->modelIndex : -1, event, lineGroup);
}

// Without a ped, a busy channel, a sounding slot or a queued request is enough, and event and line
// group are ignored. With one, the queue is asked by voice, so another ped of the same model also
// counts.
bool cSNDSpeechManager::IsPedSpeaking(CEntity* ped, int32_t event, int32_t lineGroup) {
  if (!ped) {
    for (int n = 0; n < kSpeechChannels; ++n)
      if (!SlotIdle(n) || m_channels[n].Busy()) return true;
    return m_lib.QueuedCount() > 0;
  }
  for (const SpeechChannel& c : m_channels)
    if (c.Busy() && c.speaker.Get() == ped && (event < 0 || c.request.Event() == event) &&
        (lineGroup < 0 || c.request.LineGroup() == lineGroup))
      return true;
  return m_lib.FindQueued(ped, ped->modelIndex, event, lineGroup);
}

// Counts a line that is still loading, but not one that is stopping or only queued.
bool cSNDSpeechManager::IsPlayingLine(CEntity* ped, int32_t event, int32_t lineGroup) const {
  for (const SpeechChannel& c : m_channels)
    if (c.BusyNotStopping() && c.speaker.Get() == ped && c.request.Event() == event &&
        (lineGroup < 0 || c.request.LineGroup() == lineGroup))
      return true;
  return false;
}

// True while the line is ready but not yet started, for instance because its completion holds it
// back.
bool cSNDSpeechManager::IsLinePreloaded(int32_t channel, int32_t event, int32_t lineGroup,
                                        CEntity* ped) {
  const SpeechChannel& c = m_channels[channel & 1];
  const cSNDStream* slot = Slot(channel);
  return c.state == kSpeechChannelPreparing && c.request.Event() == event &&
         (lineGroup < 0 || c.request.LineGroup() == lineGroup) &&
         (!ped || c.speaker.Get() == ped) && slot && slot->IsPrepared();
}

// Mission lines pass in any case. If the ped is marked or speech is disabled, only the player may
// still speak, and of the idle lines only the shiver one.
bool cSNDSpeechManager::CanRequest(CEntity* ped, int32_t event) const {
  if (event >= 0 && event < kSpeechEvents && m_missionLineHandler &&
      m_handlers[event] == m_missionLineHandler)
    return true;
  const bool marked = ped && svc::Peds().SpeechMarked(ped);
  if (!marked && !svc::Audio().SpeechDisabled()) return true;
  if (ped && ped == CWorld::FindPlayerPed())
    return !(event >= kSpeechPlayerIdleFirst && event <= kSpeechPlayerIdleLast &&
             event != kSpeechPlayerIdleShiver);
  return false;
}

// The channels become idle at once, while a stream still sounding fades over half a second. The
// queue is not cleared.
void cSNDSpeechManager::StopAll() {
  for (int n = 0; n < kSpeechChannels; ++n) SetChannelState(n, kSpeechChannelIdle);
}

void cSNDSpeechManager::StopAllAndClear() {
  m_lib.ClearQueue();
  StopAll();
}

// The lines themselves go on. The queue goes by voice, so requests of peds with the same model
// lose their completions too. Null is turned away, as it would match channels without a speaker.
void cSNDSpeechManager::DropCallbacks(CEntity* ped) {
  if (!ped) return;
  for (SpeechChannel& c : m_channels)
    if (c.Busy() && c.speaker.Get() == ped) c.request.completion = nullptr;
  m_lib.ForgetSpeaker(ped->modelIndex);
}

// ---- frame ----

void cSNDSpeechManager::Update() {
  // Returns before the arrival comment, which therefore stays armed until speech is possible
  // again.
  if (Blocked()) {
    for (int n = 0; n < kSpeechChannels; ++n)
      if (m_channels[n].Busy()) SetChannelState(n, kSpeechChannelIdle);
    return;
  }
  UpdateChannel(m_current ^ 1);
  UpdateChannel(m_current);
  // Speech holds wait, like the lines, while speech is held back.
  svc::ActionTrees().UpdateSpeechHoldSlots();
  // Tested once, more than a second after arming; the comment is disarmed even when no place
  // matches.
  if (m_arrivalArmed && Now() - m_arrivalTime > kArrivalDelayMs) {
    const CVector& p = m_arrivalPosition;
    int32_t event = -1;
    if (Inside(p, -640.0f, -620.0f, -300.0f, -295.0f) && p.z > 6.0f)
      event = kSpeechPlayerOffice;
    else if ((Inside(p, 210.0f, 220.0f, -100.0f, -95.0f) && p.z > 8.5f) ||
             (Inside(p, -666.666f, -655.0f, -330.0f, -300.0f) && p.z < 3.0f) ||
             (Inside(p, 310.0f, 315.0f, 207.0f, 210.0f) && p.z > 4.0f))
      event = kSpeechPlayerInfirmary;
    if (event >= 0) RequestSpeechEvent(CWorld::FindPlayerPed(), nullptr, event);
    m_arrivalArmed = false;
  }
}

// The callbacks go in first because LoadDatabase reads through one of them, and the event table is
// built from what it read.
void cSNDSpeechManager::Initialise() {
  InstallCallbacks(LoadFile);
  m_lib.LoadDatabase(kSpeechDatabaseFile);
  m_lib.BuildEventTable();
}

void cSNDSpeechManager::InstallCallbacks(SpeechLoader load) {
  SpeechLib::Callbacks cb;
  cb.load = load;
  cb.random = Random;
  cb.clock = Clock;
  cb.play = Play;
  cb.stopAll = StopAllCallback;
  cb.canPlay = CanPlay;
  m_lib.SetCallbacks(cb);
}

// Queue and channels are emptied before the library's reset takes the callbacks away.
void cSNDSpeechManager::Shutdown() {
  m_lib.ClearQueue();
  StopAll();
  m_lib.Reset();
}

void cSNDSpeechManager::PlayerGotCollectible() {
  RequestSpeechEvent(CWorld::FindPlayerPed(), nullptr, kSpeechPlayerGetCollectible);
}

void cSNDSpeechManager::PlayerGotWeapon(int32_t model) {
  if (model < 0) return;
  bool listed = false;
  for (int32_t m : m_weaponModels) listed = listed || m == model;
  if (!listed) return;
  // The flag is needed besides the time: at 5000 ms a stored 0 would look like a comment made 5000
  // ms ago and refuse the first one.
  if (m_weaponCommented && Now() - m_lastWeaponComment <= kWeaponCommentGapMs) return;
  RequestSpeechEvent(CWorld::FindPlayerPed(), nullptr, kSpeechPlayerGetWeapon);
  m_lastWeaponComment = Now();
  m_weaponCommented = true;
}

int32_t cSNDSpeechManager::RegisterLipFile(const char* name) {
  ++m_lipFiles;
  if (!name || std::strlen(name) < 9) return 0;
  // Digits only, and no more than an event number can hold.
  int32_t event = 0;
  // The number starts at the ninth character: eight characters and then 37 give 37, and no digit
  // there gives 0. The limit is tested before each digit, so the value stays at 999999 or below.
  for (const char* p = name + 8; *p >= '0' && *p <= '9' && event < 100000; ++p)
    event = event * 10 + (*p - '0');
  return event;
}

// A second call before the delay ends replaces the position and starts the wait again.
void cSNDSpeechManager::ArmArrivalComment(const CVector& position) {
  m_arrivalArmed = true;
  m_arrivalPosition = position;
  m_arrivalTime = Now();
}

// The library goes first, because its reset still writes to the user records and hands their
// speakers to completions. The channels are wiped directly, without SetChannelState, so their
// completions do not run. Callbacks and database must be installed again afterwards.
void cSNDSpeechManager::Reset() {
  m_lib.Reset();
  for (SpeechChannel& c : m_channels) {
    c.speaker.Set(nullptr);
    c = SpeechChannel{};
  }
  for (int i = 0; i < kSpeechUserRecords; ++i) {
    m_recordSpeakers[i].Set(nullptr);
    m_records[i] = SpeechUserRecord{};
  }
  BuildHandlerTable();
  ResetSpeechHandlerState();
  m_nextRecord = 0;
  m_current = 0;
  m_speakingPed.Set(nullptr);
  ResetFilter();
  m_lastResult = 0;
  m_arrivalArmed = false;
  m_arrivalPosition = CVector();
  m_arrivalTime = 0;
  m_lastWeaponComment = 0;
  m_weaponCommented = false;
  std::fill(std::begin(m_weaponModels), std::end(m_weaponModels), -1);
  m_lipFiles = 0;
  m_level2D = 90.0f;
  m_linesPlayed = m_subtitlesShown = m_submissions = 0;
  m_lastSubtitleMs = 0;
  m_playerSpeaking = false;
}

// The order of the mixes is part of the result: the same state mixed in another order gives
// another value.
uint64_t cSNDSpeechManager::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const SpeechChannel& c : m_channels) {
    mix(static_cast<uint64_t>(c.state));
    mix(c.request.word0);
    mix(static_cast<uint64_t>(c.sample));
  }
  mix(m_current);
  mix(m_filter);
  mix(static_cast<uint32_t>(m_lastResult));
  mix(m_linesPlayed);
  mix(m_subtitlesShown);
  mix(m_playerSpeaking);
  return m_lib.Hash(h);
}

// Looked up on every call: a mission table loaded after the first pass still counts.
bool cSNDSpeechManager::MissionSuccessLineAllowed(int32_t mission) const {
  static const char* const kSilent[] = {
      "1_01",          "1_02",         "1_02A",         "1_10",          "1_B",
      "Chapt1Trans",   "Chapt2Trans",  "2_09",          "2_B",           "3_06",
      "3_08",          "3_B",          "Chapt3Trans",   "Chapt4Trans",   "4_S12",
      "4_02",          "4_06",         "4_B1",          "4_B2",          "5_09",
      "5_06",          "5_07A",        "6_01",          "6_02",          "6_03",
      "6_PassAll",     "PriOff",       "3_08_Launch",   "6_01_Launch",   "Coaster",
      "Squid",         "FerrisWheel",  "C_Dodgeball_1", "C_Dodgeball_2", "C_Dodgeball_3",
      "C_Dodgeball_4", "C_Dodgeball_5"};
  if (mission < 0) return false;
  // Each name is turned into a mission number through its hash, so a listed mission gives false
  // and other numbers from 0 up give true.
  for (const char* name : kSilent)
    if (svc::Story().FindMission(ComputeNameHash(name)) == mission) return false;
  return true;
}

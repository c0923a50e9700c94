/*
 * Turns action-tree tracks into requests to the audio service and keeps up to five timed holds on
 * speakers. SpeechTrack builds a request and may take a slot in g_holds, whose index travels with
 * the request so that the service can call SpeechHoldSlotCallback on it. A hold can end through
 * that callback, in UpdateSpeechHoldSlots once its time is up, or when the same ped starts another
 * held line. SpeechStartTrack alters the running holds of its entity. The social tracks take no
 * slot: they offer the action to a script first, and their instances share two time stamps that
 * limit subtitles.
 */
#include "acttree/controller/speech_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/track_speech_request.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/safe_ref.h"

namespace {
constexpr int32_t kStopMode = 3;
constexpr int32_t kStopPriority = 25;
constexpr int32_t kUrgentPriority = 10;
constexpr int32_t kUrgentEvent = 109;
constexpr int32_t kUrgentArea = 45;
constexpr uint32_t kHoldOnPlayerMs = 12000;
constexpr int32_t kFollowUpRelease = 1;
constexpr int32_t kFollowUpStop = 2;
constexpr int32_t kCurrentSocialAction = 25;
constexpr int32_t kFirstPlayerAction = 23;
constexpr int32_t kLastPlayerAction = 36;
constexpr float kUnsetPosition = 666.666f;

SpeechHoldSlot g_holds[kSpeechHoldSlots];

// The game-timer value each social form last showed its subtitle at.
struct SubtitleStamp {
  // Tells a stamp that was never taken from one taken at game time 0.
  bool shown = false;
  uint32_t ms = 0;
} g_subtitleStamps[2];

// The registration is tied to the address of the slot's field, so the old one must go before the
// field changes, and a slot must not move in memory while held. If the new registration fails, the
// hold stays without a speaker and later ends with no follow-up.
void SetHoldSpeaker(SpeechHoldSlot& h, CEntity* speaker) {
  if (h.speaker) RemoveEntitySafeReference(h.speaker, &h.speaker);
  h.speaker = nullptr;
  if (speaker && AddEntitySafeReference(speaker, &h.speaker)) h.speaker = speaker;
}

// Clears h.speaker as well, so a caller that still needs the speaker for a follow-up must copy it
// first. The other values stay behind and mean nothing while active is false.
void FreeHold(SpeechHoldSlot& h) {
  h.active = false;
  SetHoldSpeaker(h, nullptr);
}

CPed* PedOfSpeaker(CEntity* speaker) { return speaker ? svc::Peds().PedOf(speaker) : nullptr; }

void StopSpeakerSpeech(CEntity* speaker) {
  if (CPed* ped = PedOfSpeaker(speaker)) svc::Audio().StopPedSpeech(ped, kStopMode, kStopPriority);
}

// The context's entity: its ped, else its own object.
CEntity* ContextEntity(ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object;
}

// The test for zero or more keeps a negative result of FindMission from matching an equal negative
// value of RunningMission.
bool MissionRidesUrgent(CPed* ped) {
  if (!ped || !svc::Peds().PedVehicle(ped)) return false;
  const int32_t mission = svc::Story().FindMission(ComputeNameHash("3_04"));
  return mission >= 0 && svc::Story().RunningMission(1) == mission;
}

// The -1 makes SpeechTrack::Start refuse the prop. Model 10221, for example, lies between two
// listed models but has no kind.
int32_t SpeakingPropKind(int32_t model) {
  switch (model) {
    case 10223:
      return 1;
    case 10222:
      return 2;
    case 10220:
      return 3;
    default:
      return -1;
  }
}

// If two tracks of one form update at game time 5000, the first gets true and the second false;
// once the timer shows another value, either can take the stamp again. The player and AI forms
// don't block each other.
bool TakeSubtitleStamp(bool player) {
  SubtitleStamp& s = g_subtitleStamps[player ? 1 : 0];
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (s.shown && s.ms == now) return false;
  s.shown = true;
  s.ms = now;
  return true;
}
}  // namespace

// A slot number out of range gives a shared, inactive slot, so the caller can read the result
// without a check.
const SpeechHoldSlot& SpeechHold(int32_t slot) {
  static const SpeechHoldSlot kNone{};
  return slot >= 0 && slot < kSpeechHoldSlots ? g_holds[slot] : kNone;
}

bool SpeechHoldSlotCallback(int32_t flag, int32_t slot) {
  if (flag == 0 || slot < 0 || slot >= kSpeechHoldSlots) return true;
  SpeechHoldSlot& h = g_holds[slot];
  if (!h.active || h.started) {
    FreeHold(h);
    return true;
  }
  // A line that ends before its hold does keeps the speaker: with endMs at 11500, a call at 11000
  // answers false and leaves the slot alone, while one at 11500 ends the hold.
  if (CFrameTimer::m_gameTimeMs < h.endMs) return false;
  CEntity* speaker = h.speaker;
  const int32_t followUp = h.followUp;
  FreeHold(h);
  if (followUp != kFollowUpStop) return true;
  StopSpeakerSpeech(speaker);
  return false;
}

void UpdateSpeechHoldSlots() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  for (SpeechHoldSlot& h : g_holds) {
    if (!h.active || now < h.endMs) continue;
    // Taken before FreeHold, which nulls the slot's pointer. A speaker that has gone in the
    // meantime reads as null here, and its slot is freed without a follow-up.
    CEntity* speaker = h.speaker;
    const int32_t followUp = h.followUp;
    FreeHold(h);
    if (!speaker) continue;
    if (followUp == kFollowUpRelease) svc::Audio().ReleaseSpeaker(speaker);
    if (followUp == kFollowUpStop) StopSpeakerSpeech(speaker);
  }
}

void ResetSpeechTracks() {
  for (SpeechHoldSlot& h : g_holds) {
    // The reference has to be unregistered before the slot is overwritten, or the entity would
    // keep a registration for a pointer that no longer belongs to it.
    FreeHold(h);
    h = SpeechHoldSlot{};
  }
  g_subtitleStamps[0] = SubtitleStamp{};
  g_subtitleStamps[1] = SubtitleStamp{};
}

// --- SpeechTrack ------------------------------------------------------------------------

SpeechTrack::SpeechTrack() : ContextTrack(sizeof(SpeechTrackImage)) {
  using T = SpeechTrackImage;
  Image().Set<int32_t>(offsetof(T, line), -1);
  Image().Set<int32_t>(offsetof(T, priority), 4);
  Image().Set<float>(offsetof(T, holdSeconds), 1.5f);
  for (int i = 0; i < 3; ++i)
    Image().Set<float>(offsetof(T, position) + 4 * static_cast<uint32_t>(i), kUnsetPosition);
}

bool SpeechTrack::Start(ActionContext* context) {
  using T = SpeechTrackImage;
  m_context = context;
  CEntity* entity = ContextEntity(context);
  CPed* ped = context ? context->Ped : nullptr;
  // A prop is still the entity asked about in CanSpeak, but it doesn't become the request's
  // speaker; it is described by kind and position instead.
  CEntity* speaker = ped ? entity : nullptr;
  const int32_t event = Image().Get<int32_t>(offsetof(T, event));
  // The refusals come before the holds are touched, so a line that may not be spoken doesn't cut
  // the ped's current one.
  if (!Image().Get<uint8_t>(offsetof(T, skipMaySpeak)) && !svc::Audio().CanSpeak(entity, event))
    return false;

  TrackSpeechRequest request;
  request.speaker = speaker;
  request.event = event;
  request.priority = Image().Get<int32_t>(offsetof(T, priority));
  // One of these conditions is enough to replace the image's priority, whatever it holds, with 10.
  if (event == kUrgentEvent || svc::Minigames().DodgeballRunning() ||
      svc::World().CurrentArea() == kUrgentArea || MissionRidesUrgent(ped))
    request.priority = kUrgentPriority;

  const bool positional = Image().Get<uint8_t>(offsetof(T, positional)) != 0;
  if (!speaker) {
    if (!positional) return false;
    CEntity* prop = context ? context->Object : nullptr;
    if (prop && prop->IsPropAnim()) {
      request.kind = SpeakingPropKind(prop->modelIndex);
      if (request.kind < 0) return false;
      const CVector at = prop->GetPosition();
      request.position[0] = at.x;
      request.position[1] = at.y;
      request.position[2] = at.z;
    } else {
      for (int i = 0; i < 3; ++i)
        request.position[i] =
            Image().Get<float>(offsetof(T, position) + 4 * static_cast<uint32_t>(i));
    }
  }

  const int32_t followUp = Image().Get<int32_t>(offsetof(T, followUp));
  int32_t taken = -1;
  // A ped's earlier hold is dropped and its speech stopped before the search for a slot. With five
  // active holds, one of them this ped's, the new line can therefore reuse that slot. If none is
  // free, taken stays -1 and the line is requested without a hold or callback.
  if (followUp != 0) {
    for (SpeechHoldSlot& h : g_holds) {
      // Holds of positional lines have a null speaker, so without the speaker test a new
      // positional line would match and end them.
      if (!h.active || !speaker || h.speaker != speaker) continue;
      FreeHold(h);
      StopSpeakerSpeech(speaker);
    }
    for (int32_t i = 0; i < kSpeechHoldSlots && taken < 0; ++i) {
      SpeechHoldSlot& h = g_holds[i];
      if (h.active) continue;
      taken = i;
      h.followUp = followUp;
      h.active = true;
      h.started = false;
      CPed* target = ped ? svc::Peds().CurrentTargetPed(ped) : nullptr;
      const bool atPlayer = target && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(target));
      const float hold = Image().Get<float>(offsetof(T, holdSeconds));
      // At game time 10000 the default 1.5 seconds give an end of 11500, and a player as target
      // gives 22000 whatever the image says. A negative time counts as 0, because converting a
      // negative float to an unsigned integer is undefined.
      h.endMs =
          CFrameTimer::m_gameTimeMs +
          (atPlayer ? kHoldOnPlayerMs : static_cast<uint32_t>(hold > 0.0f ? hold * 1000.0f : 0.0f));
      SetHoldSpeaker(h, speaker);
    }
  }
  if (taken >= 0) {
    request.done = &SpeechHoldSlotCallback;
    request.slot = taken;
  }

  // A line number from the image wins over the positional flag, so a track with both set asks for
  // that line and leaves request.positional untouched.
  if (Image().Get<uint8_t>(offsetof(T, byLine))) {
    request.line = Image().Get<int32_t>(offsetof(T, line));
  } else if (positional) {
    request.byLine = false;
    request.positional = true;
  } else {
    request.line = 0;
  }
  // On a nonzero result the slot is given back at once, so it doesn't stay occupied until its time
  // runs out.
  if (svc::Audio().RequestTrackSpeech(request) != 0 && taken >= 0) FreeHold(g_holds[taken]);
  return true;
}

// --- SpeechStartTrack and the queue -------------------------------------------------------

bool SpeechStartTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* entity = ContextEntity(context);
  // A null entity would otherwise match the active holds that have no speaker.
  if (!entity) return true;
  for (SpeechHoldSlot& h : g_holds) {
    if (!h.active || h.speaker != entity) continue;
    // From here the callback lets the speaker go without waiting for endMs. If the time runs out
    // first, UpdateSpeechHoldSlots releases the speaker, even where the hold was set to stop its
    // speech.
    h.started = true;
    h.followUp = kFollowUpRelease;
  }
  return true;
}

bool RemoveAllQueuedSpeechTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* entity = ContextEntity(context);
  if (!entity) return true;
  if (Image().Get<uint8_t>(offsetof(RemoveAllQueuedSpeechTrackImage, stopCurrent))) {
    if (CPed* ped = PedOfSpeaker(entity)) svc::Audio().StopPedSpeech(ped, 0, kStopPriority);
  } else {
    // The queue is addressed by model index rather than by entity, so this call doesn't tell two
    // entities of one model apart.
    svc::Audio().RemoveQueuedSpeech(entity->modelIndex, 0, -1);
  }
  return true;
}

// --- The social lines ------------------------------------------------------------------

SocialSpeechEventTrack::SocialSpeechEventTrack(bool player, int32_t action)
    : ContextTrack(sizeof(SocialSpeechEventTrackImage)), m_player(player) {
  using T = SocialSpeechEventTrackImage;
  Image().Set<int32_t>(offsetof(T, line), -1);
  Image().Set<int32_t>(offsetof(T, action), action);
}

AISocialSpeechEventTrack::AISocialSpeechEventTrack()
    : SocialSpeechEventTrack(false, kCurrentSocialAction) {}
// Action 37 lies just outside the range 23 to 36 that Start offers to the target's script, so with
// this default the line goes straight to the audio service.
PlayerSocialSpeechEventTrack::PlayerSocialSpeechEventTrack() : SocialSpeechEventTrack(true, 37) {}

bool SocialSpeechEventTrack::Start(ActionContext* context) {
  using T = SocialSpeechEventTrackImage;
  m_context = context;
  // The image keeps its value from one start to the next, so a mark left by an earlier takeover
  // would suppress this run's subtitle.
  Image().Set<uint8_t>(offsetof(T, handled), 0);
  CPed* ped = context ? context->Ped : nullptr;
  CEntity* entity = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!entity) return false;

  // A script that took the action over says it instead: for the player's
  // actions the function its target's record holds for them.
  const int32_t action = Image().Get<int32_t>(offsetof(T, action));
  bool hooked = false;
  if (!m_player) {
    hooked = svc::Script().HasSocialCallback(ped, action);
    if (hooked) svc::Script().RunSocialCallback(ped, action);
  } else if (action >= kFirstPlayerAction && action <= kLastPlayerAction) {
    CPed* target = svc::Peds().CurrentTargetPed(ped);
    hooked = target && svc::AI().RunPlayerSocialCallback(target, action);
  }
  if (hooked) {
    Image().Set<uint8_t>(offsetof(T, handled), 1);
    return false;
  }

  const int32_t event = Image().Get<int32_t>(offsetof(T, event));
  // A refusal here leaves handled at 0, so it doesn't by itself keep Update from posting the
  // subtitle.
  if (!svc::Audio().CanSpeak(entity, event)) return false;
  TrackSpeechRequest request;
  request.speaker = entity;
  request.event = event;
  if (Image().Get<uint8_t>(offsetof(T, byLine))) {
    request.line = Image().Get<int32_t>(offsetof(T, line));
  } else {
    request.byLine = false;
  }
  svc::Audio().RequestTrackSpeech(request);
  return true;
}

bool SocialSpeechEventTrack::Update(float) {
  using T = SocialSpeechEventTrackImage;
  if (Image().Get<uint8_t>(offsetof(T, handled))) return false;
  if (!svc::Script().SocialSubtitlesEnabled()) return false;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (!ped) return false;
  if (!m_player && !svc::Peds().IsPlayerPed(svc::AI().SocialPartner(ped))) return false;
  // The stamp is taken after the other tests, so a track that may not show a subtitle doesn't use
  // up the moment for another. A track that comes too late posts nothing but still returns true.
  if (!TakeSubtitleStamp(m_player)) return true;
  if (const char* key = TextField(offsetof(T, subtitle)))
    svc::Hud().PostTextLine(Image().Get<int32_t>(offsetof(T, hudLine)), key);
  return true;
}

// --- The filters ---------------------------------------------------------------------------

bool SoundClearSpeechFilterTrack::Start(ActionContext* context) {
  m_context = context;
  svc::Audio().ClearSpeechFilter();
  return true;
}

SpeechPriorityFilterTrack::SpeechPriorityFilterTrack()
    : ContextTrack(sizeof(SpeechPriorityFilterTrackImage)) {
  Image().Set<int32_t>(offsetof(SpeechPriorityFilterTrackImage, priority), -1);
}

bool SpeechPriorityFilterTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

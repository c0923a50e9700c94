/*
 * Turns action tree nodes into calls on the audio service, and on the story service for dialogue
 * and cutscene streams. SoundTrack::Play is the shared core: SoundTrack calls it from Start, while
 * the recycling, dialogue and parametric tracks call it from Update once an animation time, a
 * delay or a parameter is reached. Names, volumes and flags come from the track's image, which
 * also holds running state such as the time a delayed sound is due. The loop and stream tracks go
 * round Play and choose their service call in Start from the fields of their own images.
 */
#include "acttree/controller/sound_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/entities/prop_anim.h"

namespace {
// The context's entity: its ped, or an owner that is not a prop-anim (a
// prop's own tree has a prop, not an entity).
CEntity* ContextEntity(const ActionContext* context) {
  if (!context) return nullptr;
  if (context->Ped) return svc::Peds().PedEntity(context->Ped);
  if (context->Object && !context->Object->IsPropAnim()) return context->Object;
  return nullptr;
}

CPropAnim* ContextProp(const ActionContext* context) {
  return context ? GetActionContextPropAnim(context) : nullptr;
}

constexpr int32_t kNoSound = -1;

// The sound id of a name (any word, it is the name's key); kNoSound for no
// name, or one the audio service does not know (0).
int32_t SoundIdOf(const char* name) {
  if (!name || !*name) return kNoSound;
  const int32_t id = svc::Audio().SoundId(name);
  return id != 0 ? id : kNoSound;
}
}  // namespace

// A derived track that passes plainDefaults gets full volume only; its rolloff and play flag stay
// as the image had them.
SoundTrack::SoundTrack(uint32_t size, bool plainDefaults) : Track(size) {
  using Img = SoundTrackImage;
  Image().Set<float>(offsetof(Img, volume), 1.0f);
  if (plainDefaults) return;
  Image().Set<int32_t>(offsetof(Img, rolloff), 1);
  Image().Set<uint8_t>(offsetof(Img, playFlag), 1);
}

bool SoundTrack::Start(ActionContext* context) {
  m_context = context;
  Play();
  return true;
}

void SoundTrack::Play() {
  using Img = SoundTrackImage;
  const int32_t id = SoundIdOf(TextField(offsetof(Img, name)));
  if (id == kNoSound) return;
  // The data's 0 to 1 becomes 0 to 127. A volume of 0.5 gives 63.5, cut to 63, and 1.5 gives
  // 190.5, held at 127 below.
  float volume = Image().Get<float>(offsetof(Img, volume)) * 127.0f;
  // Negative volumes are not expected from the data; they play silent.
  if (!(volume > 0.0f)) volume = 0.0f;
  const int32_t v = volume > 127.0f ? 127 : static_cast<int32_t>(volume);
  const int32_t rolloff = Image().Get<int32_t>(offsetof(Img, rolloff));
  CEntity* entity = ContextEntity(m_context);
  CVector at;
  // Stays null when the context has neither an entity nor a prop, and the service then gets no
  // position.
  const CVector* where = nullptr;
  if (entity) {
    // An entity's sound is placed half a unit above its position; a prop's position is used as it
    // is.
    at = entity->GetPosition() + CVector(0.0f, 0.0f, 0.5f);
    where = &at;
  } else if (CPropAnim* prop = ContextProp(m_context)) {
    at = prop->GetPosition();
    where = &at;
  }
  // A ped movement sound takes a route of its own, which needs an entity to play on. That call is
  // given no volume and no play flag, so those two fields do not count there.
  if (Image().Get<uint8_t>(offsetof(Img, pedMovement)) && entity &&
      svc::Audio().IsPedMovementSound(id)) {
    svc::Audio().PlayPedSound(entity, id, rolloff);
    return;
  }
  svc::Audio().PlayTrackSound(id, where, rolloff, v,
                              Image().Get<uint8_t>(offsetof(Img, playFlag)) != 0);
}

// Plays nothing yet, unlike SoundTrack: it only finds the model whose animation Update will watch.
// The context's model comes first, then the prop's, and the latter is a pointer into the prop,
// good only as long as the prop lasts.
bool SoundRecycleTrack::Start(ActionContext* context) {
  m_context = context;
  m_model = context ? context->Model : nullptr;
  if (!m_model) {
    if (CPropAnim* prop = ContextProp(context)) m_model = &prop->model;
  }
  return true;
}

bool SoundRecycleTrack::Update(float) {
  using Img = SoundRecycleTrackImage;
  auto* model = static_cast<AM_RenObj*>(m_model);
  if (!model) return false;
  const AM_AnimTrack* track = model->GetChannel(Image().Get<int32_t>(offsetof(Img, channel)));
  if (!track) return false;
  const AM_AnimLayer& layer = track->layers[0];
  const float duration = track->GetLayerDuration(0);
  // A layer with no animation or a negative duration is waited out, with nothing compared this
  // frame. A missing model or channel, by contrast, has already ended the track above.
  if (!layer.animation || duration < 0.0f) return true;
  const float t = Image().Get<float>(offsetof(Img, triggerTime));
  const float p = layer.previousTime, c = layer.time;
  // The sound plays in the frame whose step takes in the trigger time: for 0.50, the step from
  // 0.48 to 0.51. The step's start counts and its end does not, so in plain forward play a trigger
  // on the border belongs to one step only.
  const bool passed = p <= t && t < c;
  // A drop of more than 0.2 is taken as the animation starting over, and the step then covers the
  // tail and the new head. With a duration of 1.0 and a step from 0.95 to 0.05, triggers at 0.97
  // and at 0.02 both play. A smaller drop plays nothing.
  const bool wrapped = p - c > 0.2f && ((t >= 0.0f && t <= c) || (t >= p && t <= duration));
  if (passed || wrapped) Play();
  return true;
}

bool DialogSoundFXTrack::Start(ActionContext* context) {
  using Img = DialogSoundFXTrackImage;
  m_context = context;
  // The running state lives in the image, so it is reset here; a node that runs again waits for
  // its line anew.
  Image().Set<uint8_t>(offsetof(Img, waiting), 1);
  Image().Set<uint32_t>(offsetof(Img, playMs), 0);
  return true;
}

// Works in two stages: wait for the dialogue line's state to leave 0, then wait for the delay to
// pass. The first stage returns before the time is compared, so even a zero delay plays on the
// next Update at the earliest. The sound also plays when there turned out to be no line.
bool DialogSoundFXTrack::Update(float) {
  using Img = DialogSoundFXTrackImage;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (Image().Get<uint8_t>(offsetof(Img, waiting))) {
    // -1 no line, 1 the line is ready and speaking; 0 keeps waiting.
    if (svc::Story().DialogLineState() != 0) {
      Image().Set<uint8_t>(offsetof(Img, waiting), 0);
      const float delay = Image().Get<float>(offsetof(Img, delay));
      // Seconds become milliseconds that fit an unsigned 32-bit value: 1.5 gives 1500, zero,
      // negative and NaN give 0, and four million or more gives 4.0e9. Without the cap, the cast
      // of a larger value would be undefined.
      const float ms = delay > 0.0f ? (delay < 4.0e6f ? delay * 1000.0f : 4.0e9f) : 0.0f;
      Image().Set<uint32_t>(offsetof(Img, playMs), now + static_cast<uint32_t>(ms));
    }
    return true;
  }
  if (now < Image().Get<uint32_t>(offsetof(Img, playMs))) return true;
  Play();
  return false;
}

SoundParametricTrack::SoundParametricTrack() : SoundTrack(sizeof(SoundParametricTrackImage), true) {
  Image().Set<float>(offsetof(SoundParametricTrackImage, scale), 1.0f);
}

bool SoundParametricTrack::Start(ActionContext* context) {
  using Img = SoundParametricTrackImage;
  m_context = context;
  // Starting below zero lets a parameter that already stands at or past a trigger of 0 or more
  // count as a crossing in the first Update. Starting the gap at 0.5 lets that first sound play
  // without a wait.
  Image().Set<float>(offsetof(Img, previous), -1.0f);
  Image().Set<float>(offsetof(Img, since), 0.5f);
  return true;
}

bool SoundParametricTrack::Update(float dt) {
  using Img = SoundParametricTrackImage;
  const float since = Image().Get<float>(offsetof(Img, since)) + dt;
  Image().Set<float>(offsetof(Img, since), since);
  const float a = m_context && m_context->Parametric ? *m_context->Parametric : 0.0f;
  const float scale = Image().Get<float>(offsetof(Img, scale));
  // The division brings the trigger to the parameter's own scale: 50 with a scale of 100 becomes
  // 0.5. A scale of 0 counts as 1, which avoids dividing by zero.
  const float trigger = Image().Get<float>(offsetof(Img, trigger)) / (scale != 0.0f ? scale : 1.0f);
  // Only a rise through the trigger plays: for 0.5, going from 0.4 to 0.6 does, staying at 0.6
  // does not. The parameter must fall below the trigger before it can play again.
  if (Image().Get<float>(offsetof(Img, previous)) < trigger && trigger <= a && since >= 0.5f) {
    Image().Set<float>(offsetof(Img, since), 0.0f);
    Play();
  }
  // Stored even when the gap held the sound back, so a crossing that comes too soon is dropped,
  // not played late.
  Image().Set<float>(offsetof(Img, previous), a);
  return true;
}

bool SoundTrack2D::Start(ActionContext*) {
  const int32_t id = SoundIdOf(TextField(offsetof(SoundTrack2DImage, name)));
  // Plays with no position and at a fixed 120 on the scale of 127 that Play uses.
  if (id != kNoSound) svc::Audio().PlayTrackSound(id, nullptr, 1, 120, true);
  return true;
}

namespace {
using LoopImg = SoundLoopTrackImage;
}  // namespace

SoundLoopTrack::SoundLoopTrack() : ContextTrack(sizeof(LoopImg)) {
  Image().Set<float>(offsetof(LoopImg, unused), 1.0f);
  Image().Set<int32_t>(offsetof(LoopImg, rolloff), 1);
  Image().Set<uint8_t>(offsetof(LoopImg, owned), 1);
}

// Action 0 starts a loop and 1 stops it; other values do nothing. The onEntity byte is looked at
// first, then onProp, and with neither the loop has no place. A stop must use the same name and
// placing as its start to make the matching call.
bool SoundLoopTrack::Start(ActionContext* context) {
  m_context = context;
  const int32_t action = Image().Get<int32_t>(offsetof(LoopImg, action));
  if (action != 0 && action != 1) return true;
  const char* name = TextField(offsetof(LoopImg, name));
  AudioService& audio = svc::Audio();
  const int32_t sound = name ? audio.SoundId(name) : -1;
  if (sound == -1 || sound == 0) return true;
  CEntity* entity = ContextEntity(context);
  CEntity* prop = ContextProp(context);
  // The owner is the context's entity even when the loop sits on a prop. Ownership is what
  // CleanupDeadSoundLoopsTrack goes by; with the byte clear, the loop is started without an owner.
  CEntity* owner = Image().Get<uint8_t>(offsetof(LoopImg, owned)) ? entity : nullptr;
  const int32_t rolloff = Image().Get<int32_t>(offsetof(LoopImg, rolloff));
  const bool start = action == 0;
  if (Image().Get<uint8_t>(offsetof(LoopImg, onEntity))) {
    if (!entity) return true;
    if (start)
      audio.StartEntityLoop(entity, sound, rolloff, owner);
    else
      audio.StopEntityLoop(entity, nullptr, sound);
  } else if (Image().Get<uint8_t>(offsetof(LoopImg, onProp))) {
    if (prop) {
      if (start)
        audio.StartEntityLoop(prop, sound, rolloff, owner);
      else
        audio.StopEntityLoop(nullptr, prop, sound);
    } else if (entity) {
      // With no prop to sit on, the loop is placed at the point where the entity stands now. The
      // position is a local, so its address is good only during the call. The matching stop names
      // neither entity nor prop and goes by the sound alone.
      const CVector at = entity->GetPosition();
      if (start)
        audio.StartPointLoop(&at, sound, rolloff, owner);
      else
        audio.StopEntityLoop(nullptr, nullptr, sound);
    }
  } else if (start) {
    // Without a place the rolloff is a fixed 2, and the field is not used.
    audio.StartPointLoop(nullptr, sound, 2, owner);
  } else {
    audio.StopEntityLoop(nullptr, nullptr, sound);
  }
  return true;
}

// Ends the track without touching the loop. Stopping the loop takes a call of its own, such as the
// one a node with action 1 makes.
bool SoundLoopTrack::Update(float) { return false; }

CleanupDeadSoundLoopsTrack::CleanupDeadSoundLoopsTrack()
    : ContextTrack(sizeof(ContextTrackImage)) {}

bool CleanupDeadSoundLoopsTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* entity = ContextEntity(context);
  AudioService& audio = svc::Audio();
  if (entity && audio.HasOwnedLoops(entity)) audio.CleanupOwnedLoops(entity);
  return true;
}

bool CleanupDeadSoundLoopsTrack::Update(float) { return false; }

bool EmitterEnableTrack::Start(ActionContext*) {
  using Img = SoundNameWordTrackImage;
  const char* name = TextField(offsetof(Img, name));
  // The group is known by the hash of its name. Only the low byte of the value counts as the
  // switch: 1 is on, 256 is off.
  if (name && *name)
    svc::Audio().EnableEmitterGroup(ComputeNameHash(name),
                                    (Image().Get<int32_t>(offsetof(Img, value)) & 0xFF) != 0);
  return true;
}

bool SoundTimedBankLoadTrack::Start(ActionContext*) {
  using Img = SoundNameWordTrackImage;
  const char* name = TextField(offsetof(Img, name));
  if (name && *name) svc::Audio().LoadBankTimed(name, Image().Get<int32_t>(offsetof(Img, value)));
  return true;
}

namespace {
// This number changes what the two stream tracks below do: SoundPreloadStreamTrack adds a stream
// at the prop, and SoundStreamTrack removes it again by name.
constexpr int32_t kPositionalStreams = 2;
}  // namespace

SoundStreamTrack::SoundStreamTrack() : Track(sizeof(SoundStreamTrackImage)) {
  Image().Set<int32_t>(offsetof(SoundStreamTrackImage, number), 6);
}

bool SoundStreamTrack::Start(ActionContext*) {
  using Img = SoundStreamTrackImage;
  const char* name = TextField(offsetof(Img, name));
  if (!name || !*name) return true;
  const int32_t number = Image().Get<int32_t>(offsetof(Img, number));
  // For this number the action is not read: the node removes the stream whatever its action says.
  if (number == kPositionalStreams) {
    svc::Audio().RemovePositionalStream(name);
    return true;
  }
  // Stopping passes on neither name nor number, but an empty name has already returned above, so a
  // stop node must carry a name too.
  const int32_t action = Image().Get<int32_t>(offsetof(Img, action));
  if (action == 0)
    svc::Audio().PlayStream(number, name, Image().Get<float>(offsetof(Img, volume)),
                            Image().Get<uint8_t>(offsetof(Img, flag)) != 0);
  else if (action == 1)
    svc::Audio().StopStream();
  return true;
}

SoundPreloadStreamTrack::SoundPreloadStreamTrack() : Track(sizeof(SoundPreloadStreamTrackImage)) {
  Image().Set<int32_t>(offsetof(SoundPreloadStreamTrackImage, number), 1);
}

bool SoundPreloadStreamTrack::Start(ActionContext* context) {
  using Img = SoundPreloadStreamTrackImage;
  const char* name = TextField(offsetof(Img, name));
  if (!name || !*name) return true;
  const float volume = Image().Get<float>(offsetof(Img, volume));
  const bool flag = Image().Get<uint8_t>(offsetof(Img, flag)) != 0;
  const int32_t number = Image().Get<int32_t>(offsetof(Img, number));
  // Tested before the cutscene byte, which therefore does not count for this number. A positional
  // stream needs a prop for its place; without one, nothing is added.
  if (number == kPositionalStreams) {
    if (CPropAnim* prop = ContextProp(context))
      svc::Audio().AddPositionalStream(prop->GetPosition(), volume, flag, name);
  } else if (Image().Get<uint8_t>(offsetof(Img, cutscene))) {
    svc::Story().PlayCutsceneStream(name, volume);
  } else {
    svc::Audio().PreloadStream(number, name, volume, flag);
  }
  return true;
}

bool PlayPreloadStreamTrack::Start(ActionContext*) {
  // The node names no stream: what plays is what was preloaded before, as SoundPreloadStreamTrack
  // does.
  svc::Audio().PlayPreloadedStream(Image().Get<int32_t>(offsetof(SoundWordTrackImage, value)));
  return true;
}

bool SoundStreamFadeoutTrack::Start(ActionContext*) {
  // Any stream, the player's own fade time.
  svc::Audio().FadeOutStream(0, -1);
  return true;
}

// One body serves six switches. Kind 0 lets the ambience sound and kind 1 turns it off; kinds 2 to
// 5 become crowd reactions 0 to 3, so kind 4 calls CrowdReaction(2).
template <int Kind>
bool SoundSwitchTrack<Kind>::Start(ActionContext*) {
  if (Kind < 2)
    svc::Audio().SetAmbienceOff(Kind == 1);
  else
    svc::Audio().CrowdReaction(Kind - 2);
  return true;
}
// The body is defined in this source file, so a kind used elsewhere must be instantiated here to
// link. A new kind needs its own line.
template class SoundSwitchTrack<0>;
template class SoundSwitchTrack<1>;
template class SoundSwitchTrack<2>;
template class SoundSwitchTrack<3>;
template class SoundSwitchTrack<4>;
template class SoundSwitchTrack<5>;

SoundFadeWithCameraTrack::SoundFadeWithCameraTrack()
    : Track(sizeof(SoundFadeWithCameraTrackImage)) {
  Image().Set<uint8_t>(offsetof(SoundFadeWithCameraTrackImage, fade), 1);
}

bool SoundFadeWithCameraTrack::Start(ActionContext* context) {
  using Img = SoundFadeWithCameraTrackImage;
  // The entity is only a condition: without one nothing is switched and Start returns false, but
  // no call below uses it.
  if (!ContextEntity(context)) return false;
  const bool on = Image().Get<uint8_t>(offsetof(Img, fade)) != 0;
  if (Image().Get<uint8_t>(offsetof(Img, categories)))
    for (int32_t category : {4, 3, 2}) svc::Audio().SetFadeWithCamera(category, on);
  // The two bytes are independent: one covers categories 2 to 4, the other category 1, and both
  // take the same on or off from the fade byte.
  if (Image().Get<uint8_t>(offsetof(Img, first))) svc::Audio().SetFadeWithCamera(1, on);
  return true;
}

bool MusicAllowPlayDuringCutscenesTrack::Start(ActionContext*) {
  // Reads one byte of the value field, not the whole word.
  svc::Audio().SetMusicDuringCutscenes(Image().Get<uint8_t>(offsetof(SoundWordTrackImage, value)) !=
                                       0);
  return true;
}

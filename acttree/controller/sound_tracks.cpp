#include "acttree/controller/sound_tracks.h"

#include "acttree/core/sound_track_images.h"
#include "acttree/nodes/action_context.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
using Img = SoundLoopTrackImage;

// The context's own entity: its ped, else a non-prop owner.
CEntity* ContextEntity(const ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object && !c->Object->IsPropAnim() ? c->Object : nullptr;
}

CEntity* ContextProp(const ActionContext* c) {
  return c && c->Object && c->Object->IsPropAnim() ? c->Object : nullptr;
}
}  // namespace

SoundLoopTrack::SoundLoopTrack() : ContextTrack(sizeof(Img)) {
  Image().Set<float>(offsetof(Img, unused), 1.0f);
  Image().Set<int32_t>(offsetof(Img, rolloff), 1);
  Image().Set<uint8_t>(offsetof(Img, owned), 1);
}

bool SoundLoopTrack::Start(ActionContext* context) {
  m_context = context;
  const int32_t action = Image().Get<int32_t>(offsetof(Img, action));
  if (action != 0 && action != 1) return true;
  const char* name = TextField(offsetof(Img, name));
  AudioService& audio = svc::Audio();
  const int32_t sound = name ? audio.SoundId(name) : -1;
  if (sound == -1 || sound == 0) return true;
  CEntity* entity = ContextEntity(context);
  CEntity* prop = ContextProp(context);
  CEntity* owner = Image().Get<uint8_t>(offsetof(Img, owned)) ? entity : nullptr;
  const int32_t rolloff = Image().Get<int32_t>(offsetof(Img, rolloff));
  const bool start = action == 0;
  if (Image().Get<uint8_t>(offsetof(Img, onEntity))) {
    if (!entity) return true;
    if (start)
      audio.StartEntityLoop(entity, sound, rolloff, owner);
    else
      audio.StopEntityLoop(entity, nullptr, sound);
  } else if (Image().Get<uint8_t>(offsetof(Img, onProp))) {
    if (prop) {
      if (start)
        audio.StartEntityLoop(prop, sound, rolloff, owner);
      else
        audio.StopEntityLoop(nullptr, prop, sound);
    } else if (entity) {
      const CVector at = entity->GetPosition();
      if (start)
        audio.StartPointLoop(&at, sound, rolloff, owner);
      else
        audio.StopEntityLoop(nullptr, nullptr, sound);
    }
  } else if (start) {
    audio.StartPointLoop(nullptr, sound, 2, owner);
  } else {
    audio.StopEntityLoop(nullptr, nullptr, sound);
  }
  return true;
}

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

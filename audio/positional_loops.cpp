/*
 * Keeps looping sounds going in a fixed set of slots, each tied to an entity, a ped or a fixed
 * point. The play methods turn away a duplicate, claim a slot, take safe references and start an
 * item that is handed the address of the slot's own position. Update refreshes that position each
 * pass and frees the slots whose sound or owner has gone, while the callback, run by the item
 * itself, works out volume, pan and pitch. A slot counts as taken while its index is 0 or more.
 * Items and safe references hold addresses inside the slots, so a slot must stay where it is while
 * in use.
 */
#include "audio/positional_loops.h"

#include <cstring>

#include "audio/audio_manager.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kCategory = 6;

// Releases the old reference before registering the new one, and stores the pointer only if
// registration succeeds, so a refused entity leaves the slot null. Passing null simply lets go.
void Hold(CEntity** slot, CEntity* e) {
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = nullptr;
  if (e && e->AddSafeReference(slot)) *slot = e;
}

CVector CameraPosition() {
  CVector position, left, ahead;
  if (svc::Camera().MainCameraFrame(position, left, ahead)) return position;
  return cSNDAudioManager::GetListenerPosition();
}
}  // namespace

// An item with a callback skips its own level updates, so volume, pan and pitch must all be set
// here. The distance passed in is ignored: it is measured again from the camera and cut to whole
// units.
void PositionalEntityCallback(float, float change, CEntity* entity, SFXItem* item) {
  if (!item) return;
  if (!entity) {
    item->Stop();
    return;
  }
  const CVector at = entity->GetPosition();
  item->SetPosition(at);
  const int32_t volume =
      item->StepVolume(static_cast<int32_t>((at - CameraPosition()).Magnitude()));
  // Stopping the item is enough: PositionalLoops::Update frees the slot once it finds the handle
  // empty.
  if (volume <= 0) {
    item->Stop();
    return;
  }
  item->PanCues(volume, item->StepPan());
  const float pitch = DopplerSemitones(change, cSNDAudioManager::GetFrameSeconds());
  item->SetCuesPitch(pitch);
}

PositionalLoops& PositionalLoops::Get() {
  static PositionalLoops loops;
  return loops;
}

// The entity decides if given, else the ped. With neither, the first point slot of that sound
// matches, wherever its point is.
PositionalLoopSlot* PositionalLoops::Find(CEntity* entity, CEntity* ped, int32_t soundId) {
  for (PositionalLoopSlot& s : m_slots) {
    if (s.index < 0 || s.soundId != soundId) continue;
    if (entity ? s.entity == entity : ped ? s.ped == ped : (!s.entity && !s.ped)) return &s;
  }
  return nullptr;
}

// Tries the slot last freed by Stop, then the first free one. A slot whose handle still names an
// item is passed over. The slot is not claimed here: the caller must set its index before the next
// call.
PositionalLoopSlot* PositionalLoops::Take() {
  if (m_hint >= 0 && m_slots[m_hint].index < 0 && !m_slots[m_hint].sound.Get()) {
    PositionalLoopSlot* s = &m_slots[m_hint];
    m_hint = -1;
    return s;
  }
  for (PositionalLoopSlot& s : m_slots)
    if (s.index < 0 && !s.sound.Get()) return &s;
  return nullptr;
}

// Harmless on a slot that is already free, which StopAll relies on. Clearing the handle makes the
// slot available at once, without waiting for the item to be deleted.
void PositionalLoops::Free(PositionalLoopSlot& s) {
  if (SFXItem* item = s.sound.Get()) item->Stop();
  s.sound.Clear();
  Hold(&s.entity, nullptr);
  Hold(&s.ped, nullptr);
  Hold(&s.requester, nullptr);
  s.index = -1;
  s.soundId = 0;
  s.follows = false;
}

// True means a slot was claimed, not that a sound started: if PlaySFX gives null, the handle stays
// empty and the next Update frees the slot.
bool PositionalLoops::PlayOnEntity(CEntity* entity, int32_t soundId, int32_t curve,
                                   CEntity* requester) {
  if (!entity || soundId == 0 || Find(entity, nullptr, soundId)) return false;
  PositionalLoopSlot* s = Take();
  if (!s) return false;
  s->index = static_cast<int32_t>(s - m_slots);
  s->soundId = soundId;
  Hold(&s->entity, entity);
  s->follows = true;
  Hold(&s->requester, requester);
  // Must be filled before the play call, which is given this copy's address.
  s->position = entity->GetPosition();
  SFXItem* item =
      cSNDAudioManager::PlaySFX(soundId, &s->position, curve, &s->position, 0, 0, 0, 0,
                                PositionalEntityCallback, entity, kCategory, true, 1.0f);
  // This sound is heard at full strength through walls and across floors, so both cuts are
  // switched off.
  if (item && soundId == cSNDAudioManager::GetSoundId("ChemElevator")) {
    item->SetOcclusionTest(false);
    item->SetVerticalAttenuation(false);
  }
  SFXItemHandle::Set(&s->sound, item);
  return true;
}

bool PositionalLoops::PlayOnPed(CEntity* ped, int32_t soundId, int32_t curve, CEntity* requester) {
  if (!ped || soundId == 0 || Find(nullptr, ped, soundId)) return false;
  PositionalLoopSlot* s = Take();
  if (!s) return false;
  s->index = static_cast<int32_t>(s - m_slots);
  s->soundId = soundId;
  Hold(&s->ped, ped);
  s->follows = true;
  Hold(&s->requester, requester);
  s->position = ped->GetPosition();
  SFXItem* item = cSNDAudioManager::PlaySFX(soundId, &s->position, curve, &s->position, 0, 0, 0, 0,
                                            PositionalEntityCallback, ped, kCategory, true, 1.0f);
  if (item && soundId == cSNDAudioManager::GetSoundId("Ghost")) item->SetOcclusionTest(false);
  SFXItemHandle::Set(&s->sound, item);
  return true;
}

bool PositionalLoops::PlayAtPoint(const CVector& point, int32_t soundId, int32_t curve,
                                  CEntity* requester) {
  if (soundId == 0) return false;
  // Points are compared by exact coordinates, so one sound may loop at several places at once,
  // even very close together.
  for (const PositionalLoopSlot& s : m_slots)
    if (s.index >= 0 && s.soundId == soundId && !s.entity && !s.ped && s.position.x == point.x &&
        s.position.y == point.y && s.position.z == point.z)
      return false;
  PositionalLoopSlot* s = Take();
  if (!s) return false;
  s->index = static_cast<int32_t>(s - m_slots);
  s->soundId = soundId;
  Hold(&s->requester, requester);
  s->position = point;
  (void)curve;
  // No entity and no callback are passed, so the item runs its standard volume and pan update. The
  // slot's follows flag stays false, which keeps Update from freeing it for want of an owner.
  SFXItemHandle::Set(
      &s->sound, cSNDAudioManager::PlaySFX(soundId, &s->position, 1, nullptr, 0, 0, 0, 0, nullptr,
                                           nullptr, kCategory, true, 1.0f));
  return true;
}

void PositionalLoops::Stop(CEntity* entity, CEntity* ped, int32_t soundId) {
  if (PositionalLoopSlot* s = Find(entity, ped, soundId)) {
    // Read before Free, which sets the index to -1.
    m_hint = s->index;
    Free(*s);
  }
}

void PositionalLoops::StopForRequester(CEntity* requester) {
  // Loops started without a requester hold null there, so a null argument would otherwise match
  // them.
  if (!requester) return;
  for (PositionalLoopSlot& s : m_slots)
    if (s.index >= 0 && s.requester == requester) Free(s);
}

int32_t PositionalLoops::Requested(const CEntity* requester) const {
  int32_t n = 0;
  for (const PositionalLoopSlot& s : m_slots)
    n += requester && s.index >= 0 && s.requester == requester ? 1 : 0;
  return n;
}

// Stricter than Find: both the entity and the ped must match, and the item must still exist.
bool PositionalLoops::IsPlaying(CEntity* entity, CEntity* ped, int32_t soundId) const {
  for (const PositionalLoopSlot& s : m_slots)
    if (s.index >= 0 && s.soundId == soundId && s.entity == entity && s.ped == ped && s.sound.Get())
      return true;
  return false;
}

void PositionalLoops::StopAll() {
  for (PositionalLoopSlot& s : m_slots) Free(s);
  m_hint = -1;
}

int32_t PositionalLoops::Playing() const {
  int32_t n = 0;
  for (const PositionalLoopSlot& s : m_slots) n += s.index >= 0 && s.sound.Get() ? 1 : 0;
  return n;
}

void PositionalLoops::Update() {
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  for (PositionalLoopSlot& s : m_slots) {
    if (s.index < 0) continue;
    // Reached when the item ended by itself, for instance by fading to silence, or when it never
    // started.
    if (!s.sound.Get()) {
      Free(s);
      continue;
    }
    CEntity* e = s.entity ? s.entity : s.ped;
    if (!e) {
      // What it followed is gone: its loop goes with it.
      if (s.follows) Free(s);
      continue;
    }
    // Reach is measured from the listener, though the callback takes its volume from the camera.
    // Point loops have already been passed over, so this limit does not apply to them.
    if (svc::Peds().IsPedDead(e) ||
        (e->GetPosition() - listener).Magnitude() > kPositionalLoopReach) {
      Free(s);
      continue;
    }
    // The item follows this copy of the position.
    s.position = e->GetPosition();
  }
}

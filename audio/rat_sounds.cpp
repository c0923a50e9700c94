/*
 * Gives nearby rats a scurrying sound and shapes it as they move. Scan walks the ped pool,
 * starting sounds for rats in reach and releasing those that have left it; Update copies each
 * rat's position into its slot and drops slots whose rat or sound has gone. Between them the item
 * calls RatCallback, which sets volume, pan and pitch. An index of 0 or more marks a slot as
 * taken, and m_hint remembers the last one released.
 */
#include "audio/rat_sounds.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "platform/crand.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"

namespace {
constexpr int32_t kCategory = 6;
constexpr int32_t kVolumeCategory = 4;
constexpr int32_t kVolumeStep = 32;
constexpr float kRatDoppler = 3.5f;
constexpr int32_t kVolumes[11] = {1024, 900, 825, 750, 676, 512, 345, 250, 125, 0, 0};
constexpr const char* kScurries[4] = {"Rat1", "Rat2", "Rat3", "Rat4"};

void Hold(CEntity** slot, CEntity* e) {
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = nullptr;
  if (e && e->AddSafeReference(slot)) *slot = e;
}

// The check for a negative index keeps an unset rat model from matching an entity whose own index
// is negative.
bool IsRat(const CEntity* e) {
  return e && e->IsPed() && MI_Rat_Ped >= 0 && e->modelIndex == MI_Rat_Ped;
}

// A rat whose speed can't be read counts as standing, and so is silent. Vertical movement is
// ignored.
bool Stands(CEntity* rat) {
  CVector v;
  if (!svc::World().MoveSpeed(rat, &v)) return true;
  return v.x == 0.0f && v.y == 0.0f;
}
}  // namespace

// The negated test also turns away NaN. The distance is cut to a whole number to pick the table
// entry: 5.7 reads entry 5, and 512 * 0.8 gives 409.
int32_t RatVolumeAt(float distance) {
  if (!(distance >= 0.0f) || distance >= 11.0f) return 0;
  return static_cast<int32_t>(static_cast<float>(kVolumes[static_cast<int>(distance)]) * 0.8f);
}

void RatCallback(float distance, float change, CEntity* entity, SFXItem* item) {
  if (!item) return;
  if (!entity || !entity->IsPed() || !(distance < 11.0f)) {
    item->Stop();
    return;
  }
  float target = static_cast<float>(RatVolumeAt(distance));
  // Standing only lowers the target. The volume then falls by at most 32 a call and the item lives
  // on, so the scurry can swell again when the rat runs.
  if (Stands(entity)) target = 0.0f;
  target = ApplyCategoryVolume(target, kVolumeCategory);
  const int32_t now = item->GetVolume();
  const int32_t volume =
      std::clamp(static_cast<int32_t>(target), now - kVolumeStep, now + kVolumeStep);
  item->SetVolume(volume);
  item->PanCues(volume, item->StepPan());
  // The change in distance is multiplied, which exaggerates the pitch shift.
  const float pitch = DopplerSemitones(change * kRatDoppler, cSNDAudioManager::GetFrameSeconds());
  item->SetCuesPitch(pitch);
}

RatSounds& RatSounds::Get() {
  static RatSounds rats;
  return rats;
}

RatSlot* RatSounds::Find(const CEntity* rat) {
  for (RatSlot& s : m_slots)
    if (s.index >= 0 && s.rat == rat) return &s;
  return nullptr;
}

// Also harmless on a free slot, though it still moves the hint; StopAll therefore clears the hint
// afterwards.
void RatSounds::Release(RatSlot& s) {
  if (SFXItem* item = s.sound.Get()) item->Stop();
  s.sound.Clear();
  Hold(&s.rat, nullptr);
  s.index = -1;
  m_hint = static_cast<int32_t>(&s - m_slots);
}

void RatSounds::Start(RatSlot& s, CEntity* rat) {
  s.index = static_cast<int32_t>(&s - m_slots);
  Hold(&s.rat, rat);
  s.position = rat->GetPosition();
  // Multiplying before the integer division spreads the random number over indices 0 to 3.
  const char* cue = kScurries[plat::CRand() * 4 / (plat::kCRandMax + 1)];
  SFXItemHandle::Set(&s.sound, cSNDAudioManager::PlaySFX(
                                   cSNDAudioManager::GetSoundId(cue), &s.position, 0, &s.position,
                                   0, 125, 126, 127, RatCallback, rat, kCategory, true, 1.0f));
}

void RatSounds::Scan() {
  if (MI_Rat_Ped < 0) return;
  PedService& peds = svc::Peds();
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  for (int32_t slot = peds.PedPoolSize() - 1; slot >= 0; --slot) {
    CEntity* e = peds.PedPoolAt(slot);
    if (!IsRat(e)) continue;
    RatSlot* held = Find(e);
    // Tested before the slot search, so a rat that has run out of reach gives its slot back and a
    // rat later in the same pass can take it.
    if ((e->GetPosition() - listener).Magnitude() > kRatReach) {
      if (held) Release(*held);
      continue;
    }
    if (held) continue;
    RatSlot* free = nullptr;
    // The hint is good for one search only; it is cleared below whether or not it was used. With
    // no slot free the rat goes without until a later Scan.
    if (m_hint >= 0 && m_slots[m_hint].index < 0 && !m_slots[m_hint].rat) free = &m_slots[m_hint];
    for (RatSlot& s : m_slots)
      if (!free && !s.rat && s.index < 0) free = &s;
    m_hint = -1;
    if (free) Start(*free, e);
  }
}

void RatSounds::Update() {
  for (RatSlot& s : m_slots) {
    if (s.index < 0) continue;
    // A rat still alive whose sound has ended can be given a new one by the next Scan.
    if (!s.rat || !s.sound.Get())
      Release(s);
    else
      s.position = s.rat->GetPosition();
  }
}

void RatSounds::OnRatDeath(CEntity* ped) {
  if (!ped) return;
  // The squeal is a separate sound with no entity to follow, so releasing the scurry's slot does
  // not cut it off.
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("RatDie"), &ped->GetPosition(), 0, nullptr,
                            0, 0, 0, 0, nullptr, nullptr, kCategory, true, 1.0f);
  if (RatSlot* s = Find(ped)) Release(*s);
}

void RatSounds::StopAll() {
  for (RatSlot& s : m_slots) Release(s);
  m_hint = -1;
}

int32_t RatSounds::Scurrying() const {
  int32_t n = 0;
  for (const RatSlot& s : m_slots) n += s.index >= 0 ? 1 : 0;
  return n;
}

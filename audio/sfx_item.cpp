/*
 * Creates, updates and destroys playing sounds. A queue's Take pairs a queue slot with a slot of
 * the shared pool, and Create2D or Create3D fills the item in and starts its sound script. Each
 * queue Update then has every item refresh its volume, pan and pitch, or leave that to its
 * callback. An ending takes two updates: the first finishes the script and marks the item
 * released, the second has the owner delete it. Handles are listed in the pool beside the item
 * they point at, so its destructor can null them.
 */
#include "audio/sfx_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "app/core/frame_timer.h"
#include "services/shell_service.h"
#include "audio/audio_manager.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/speaker_levels.h"
#include "audio/volume_rules.h"
#include "audio/xact/qmxact.h"
#include "services/ped_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"

namespace {

constexpr float kOccludedFactor = 0.5f;
constexpr uint32_t kOcclusionFadeMs = 1000;
constexpr uint32_t kOcclusionLineFlags = 65;
constexpr float kFlushDistance = 1000.0f;

// The pool: fixed slots built in place; each slot has four places for the
// handles that point at its item.
struct Pool {
  // Raw storage: an item exists here only between the placement new in Take and an explicit
  // destructor call, and used records which slots are taken.
  alignas(SFXItem) unsigned char bytes[kSFXItemPool][sizeof(SFXItem)];
  bool used[kSFXItemPool] = {};
  SFXItemHandle* watch[kSFXItemPool][kHandleWatchPlaces] = {};
};
Pool g_pool;
float g_frameSeconds = 0.02f;

SFXItem* SlotItem(int32_t slot) { return reinterpret_cast<SFXItem*>(g_pool.bytes[slot]); }

void* TakePoolSlot() {
  for (int32_t i = 0; i < kSFXItemPool; ++i)
    if (!g_pool.used[i]) {
      g_pool.used[i] = true;
      return g_pool.bytes[i];
    }
  return nullptr;
}

int32_t RandomCountdown() { return std::rand() % 29; }

// The direction of a point seen from the listener, as the pan rule takes it.
int32_t Wrap360(int32_t degrees) {
  // The remainder keeps the sign of the left side, so -30 stays -30 and is then raised to 330.
  degrees %= 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

float VolumeFade::Value(uint32_t now) const {
  // A start of 0 means no fade has been set, and the end value holds. Otherwise the value moves in
  // a straight line: from 1.0 to 0.5 over 1000 ms, it is 0.875 after 250 ms.
  if (startMs == 0 || durationMs == 0 || now >= startMs + durationMs) return to;
  if (now <= startMs) return from;
  return from + (to - from) * static_cast<float>(now - startMs) / static_cast<float>(durationMs);
}

void SetSFXFrameSeconds(float seconds) { g_frameSeconds = seconds; }
float GetSFXFrameSeconds() { return g_frameSeconds; }

SFXItem::SFXItem() { Reset(); }

void SFXItem::Reset() {
  SetMark0(false);
  m_instance = nullptr;
  m_panStep = 64;
  m_volumeStep = 32;
  m_spare = 1;
  m_stopRequested = m_released = m_manual = m_occluded = 0;
  m_stopWhenSilent = 1;
  m_occlusionTest = 1;
  m_spareByte = 1;
  m_doppler = 1;
}

SFXItem::~SFXItem() {
  // The safe reference was registered with this member's address, so it must be withdrawn before
  // the memory is reused.
  if (m_callbackEntity) m_callbackEntity->RemoveSafeReference(&m_callbackEntity);
  const int32_t slot = PoolSlot();
  if (slot < 0) return;
  for (SFXItemHandle*& h : g_pool.watch[slot])
    if (h) {
      h->m_item = nullptr;
      h = nullptr;
    }
}

// Finds the slot by comparing addresses; -1 means the item lives outside the pool and has no
// handle places.
int32_t SFXItem::PoolSlot() const {
  const auto* p = reinterpret_cast<const unsigned char*>(this);
  for (int32_t i = 0; i < kSFXItemPool; ++i)
    if (p == g_pool.bytes[i]) return i;
  return -1;
}

// A player may be reused for another sound after this one ends. The use number saved at the start
// must still match, or the item would steer a sound that isn't its own.
SoundScriptPlayer* SFXItem::Instance() const {
  return m_instance && m_instance->m_inUse && m_instance->m_use == m_instanceUse ? m_instance
                                                                                 : nullptr;
}

void SFXItem::CollectCueIds(std::vector<int32_t>& out) const {
  if (SoundScriptPlayer* own = Instance()) own->CollectCueIds(out);
}

void SFXItem::PanCues(int32_t volume, int32_t pan) const {
  // Kept between calls: panning a playing sound allocates nothing once the list has grown.
  thread_local std::vector<int32_t> cues;
  cues.clear();
  CollectCueIds(cues);
  for (int32_t cue : cues) {
    // A cue with its own stored direction keeps it; the pan given here only applies to the others.
    if (QMXact_CueHasAzimuth(cue))
      QMXact_PanCueAtStoredAzimuth(cue, volume, 0.0f);
    else
      QMXact_SetCueLevelAtAzimuth(cue, volume, pan, 1);
  }
}

void SFXItem::SetCuesPitch(float pitch) const {
  thread_local std::vector<int32_t> cues;  // reused, as in PanCues
  cues.clear();
  CollectCueIds(cues);
  for (int32_t cue : cues) QMXact_SetCuePitch(cue, pitch);
}

void SFXItem::FinishInstance() {
  // Goes through Instance, so a player that has moved on to another sound is not cut off. A second
  // call does nothing.
  if (SoundScriptPlayer* own = Instance()) own->Finish(1);
  m_instance = nullptr;
}

// Needs the category and the positionless flag to be set already, since both shape the first
// levels. If no player comes back, the item's next Update finds no instance and asks to stop.
void SFXItem::StartInstance(int32_t volume, int32_t pan) {
  float levels[kSpeakerLevelCount] = {};
  if (IsPositionless()) {
    const float v = m_category == kUnscaledCategory
                        ? static_cast<float>(volume)
                        : ApplyCategoryVolume(static_cast<float>(volume), m_category);
    LevelsFromVolume(levels, static_cast<int32_t>(v));
  } else {
    LevelsAtAzimuth(
        levels, static_cast<int32_t>(ApplyCategoryVolume(static_cast<float>(volume), m_category)),
        pan);
  }
  m_instance = SoundScriptSystem::Get().PlaySoundById(static_cast<uint32_t>(m_soundId), false,
                                                      levels, kSpeakerLevelCount);
  m_instanceUse = m_instance ? m_instance->m_use : 0;
}

float SFXItem::GetListenerDistance() const {
  if (!m_follow) return 0.0f;
  return (*m_follow - cSNDAudioManager::GetListenerPosition()).Magnitude();
}

bool SFXItem::TestOcclusion() {
  if (!m_occlusionTest) return false;
  // Between line tests the last answer is reused; Update counts this down by one each time.
  if (m_occlusionCountdown > 0) return m_occluded != 0;
  // The interval was tuned for a 15-bit generator: take 15 bits so the
  // product stays in range.
  m_occlusionCountdown = static_cast<uint8_t>(9 + (std::rand() & 0x7FFF) * 3 / 32767);
  CEntity* player = svc::Peds().PlayerPedEntity();
  if (!player || !m_follow) return m_occluded != 0;
  CVector from = player->GetPosition();
  from.z += 0.9f;
  CVector to = *m_follow;
  // Lifts the far end when the line would be almost level, leaving a height difference of 0.08 to
  // 0.12.
  if (std::fabs(to.z - from.z) < 0.02f) to.z += 0.1f;
  CColContact contact;
  CEntity* hit = nullptr;
  const bool occluded =
      CWorld::FindFirstLineHit(from, to, contact, hit, kOcclusionLineFlags, false, 0);
  // Only a change of answer starts a fade, so repeated tests with the same result don't restart
  // it.
  if (occluded != (m_occluded != 0)) {
    m_occlusionFade.from = occluded ? 1.0f : kOccludedFactor;
    m_occlusionFade.to = occluded ? kOccludedFactor : 1.0f;
    // At least 1, because a start of 0 would read as no fade.
    m_occlusionFade.startMs = std::max<uint32_t>(CFrameTimer::m_gameTimeMs, 1);
    m_occlusionFade.durationMs = kOcclusionFadeMs;
  }
  m_occluded = occluded;
  return occluded;
}

// Combines the distance curve with a cut for height and one for occlusion. The category volume is
// not included; callers apply it.
int32_t SFXItem::TargetVolume(float distance) {
  const float base = static_cast<float>(VolumeTable::GetVolume(distance, m_curve));
  float vertical = 1.0f;
  CEntity* player = svc::Peds().PlayerPedEntity();
  const bool exterior = svc::Shell().IsCurrentAreaExterior();
  if (player && m_follow && !exterior) {
    const float dz = std::fabs(m_follow->z - player->GetPosition().z);
    // Indoors the first unit of height costs nothing, then the factor falls to 0.2 at 4 units and
    // stays there. At 2.5 units it is 1 - 1.5 / 3 * 0.8 = 0.6.
    if (dz > 1.0f && m_vertical) vertical = 1.0f - (std::min(dz, 4.0f) - 1.0f) / 3.0f * 0.8f;
  }
  // Quieter sounds skip the line test and the occlusion factor altogether.
  if (base > 16.0f) {
    const bool occluded = TestOcclusion();
    float factor = occluded ? kOccludedFactor : 1.0f;
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    // While a fade runs, its value replaces the fixed factor, so the volume doesn't jump when the
    // answer changes.
    if (m_occlusionFade.startMs != 0 && now < m_occlusionFade.startMs + m_occlusionFade.durationMs)
      factor = m_occlusionFade.Value(now);
    // With a clear line to the sound, the height cut is halved: 0.6 becomes 0.8.
    if (!occluded) vertical = (vertical + 1.0f) / 2.0f;
    return static_cast<int32_t>(base * factor * vertical);
  }
  return static_cast<int32_t>(base * vertical);
}

float SFXItem::GetOcclusionFactor() const {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (m_occlusionFade.startMs != 0 && now < m_occlusionFade.startMs + m_occlusionFade.durationMs)
    return m_occlusionFade.Value(now);
  return m_occluded ? kOccludedFactor : 1.0f;
}

int32_t SFXItem::StepVolume(int32_t distance) {
  const int32_t target = TargetVolume(static_cast<float>(distance));
  const int32_t step = m_volumeStep;
  // Moves by at most one step a call and lands exactly on the target: with a step of 32, going
  // from 100 to 300 gives 132 first.
  if (std::abs(target - m_volume) <= step)
    m_volume = target;
  else
    m_volume += target > m_volume ? step : -step;
  return m_volume;
}

int32_t SFXItem::StepPan() {
  const int32_t target = m_follow ? GetPanAngle(*m_follow) : 0;
  int32_t diff = target - m_pan;
  // Takes the shorter way round: from 10 to 350 the difference of 340 becomes -20. The turn is
  // then limited to m_panStep degrees a call.
  if (diff > 180) diff -= 360;
  if (diff < -180) diff += 360;
  diff = std::clamp<int32_t>(diff, -m_panStep, m_panStep);
  m_pan = Wrap360(m_pan + diff);
  return m_pan;
}

void SFXItem::Update() {
  if (m_occlusionCountdown > 0) --m_occlusionCountdown;
  if (m_released) {
    // Delete destroys this item, so no member may be touched afterwards.
    if (m_owner) m_owner->Delete(this);
    return;
  }
  const SoundScriptPlayer* own = Instance();
  // Also catches a sound that has played out or never started, so nobody needs to stop it by hand.
  if (!own || (own->m_state == kPlayerFinished && own->m_current < 0)) m_stopRequested = 1;
  if (m_stopRequested) {
    // The item stays in its queue for one more update, and handles still reach it until then.
    m_released = 1;
    FinishInstance();
    return;
  }
  // Without a player the sound keeps the levels it has.
  if (!svc::Peds().PlayerPedEntity()) return;
  // Kept between frames: a sound's update allocates nothing once the list has grown.
  thread_local std::vector<int32_t> cues;
  cues.clear();
  CollectCueIds(cues);
  if (IsPositionless()) {
    if (m_manual || m_category == kUnscaledCategory) return;
    const int32_t volume =
        static_cast<int32_t>(ApplyCategoryVolume(static_cast<float>(m_volume), m_category));
    for (int32_t cue : cues) {
      if (QMXact_CueHasAzimuth(cue))
        QMXact_PanCueAtStoredAzimuth(cue, volume, 0.0f);
      else
        QMXact_SetCueLevel(cue, volume, 1);
    }
    return;
  }
  const float distance = GetListenerDistance();
  // Positive while the sound comes nearer. It must be taken before m_distance is overwritten.
  const float change = m_distance - distance;
  m_distance = distance;
  // The callback takes over entirely: the standard volume, the stop on silence, the pan and the
  // pitch below are not run for this item.
  if (m_callback) {
    m_callback(distance, change, m_callbackEntity, this);
    return;
  }
  if (m_manual) return;
  int32_t volume = StepVolume(static_cast<int32_t>(distance));
  if (m_category != kUnscaledCategory)
    volume = static_cast<int32_t>(ApplyCategoryVolume(static_cast<float>(volume), m_category));
  if (volume <= 0) {
    // With the flag clear, a silent item is kept and can be heard again once its volume rises.
    if (m_stopWhenSilent) m_stopRequested = 1;
    return;
  }
  const int32_t pan = StepPan();
  for (int32_t cue : cues) {
    if (QMXact_CueHasAzimuth(cue))
      QMXact_PanCueAtStoredAzimuth(cue, volume, 0.0f);
    else
      QMXact_SetCueLevelAtAzimuth(cue, volume, pan, 1);
  }
  if (m_doppler) {
    m_pitch = DopplerSemitones(change, g_frameSeconds);
    for (int32_t cue : cues) QMXact_SetCuePitch(cue, m_pitch);
  }
}

// Takes the handle out of the pool's list, which would otherwise keep the address of a dead
// handle.
SFXItemHandle::~SFXItemHandle() { Set(this, nullptr); }

void SFXItemHandle::Set(SFXItemHandle* handle, SFXItem* item) {
  // Setting the same item again returns early, so a handle is not listed twice.
  if (!handle || handle->m_item == item) return;
  if (handle->m_item) {
    const int32_t old = handle->m_item->PoolSlot();
    if (old >= 0)
      for (SFXItemHandle*& h : g_pool.watch[old])
        if (h == handle) h = nullptr;
  }
  handle->m_item = item;
  if (!item) return;
  const int32_t slot = item->PoolSlot();
  if (slot < 0) return;
  for (SFXItemHandle*& h : g_pool.watch[slot])
    if (!h) {
      h = handle;
      return;
    }
}

int32_t SFXQueue::FindFreeSlot() {
  if (m_hint >= 0) {
    // The hint is used once, then forgotten, so two plays can't be given the same slot by it.
    const int32_t slot = m_hint;
    m_hint = -1;
    return slot;
  }
  for (int32_t i = 0; i < m_count; ++i)
    if (!m_items[i]) return i;
  // Full: every sound stops, and the play that found it full plays nothing.
  for (int32_t i = 0; i < m_count; ++i) {
    SFXItem* item = m_items[i];
    if (!item) continue;
    item->SetMark0(false);
    item->m_stopRequested = 1;
    item->m_volume = 0;
    item->m_distance = kFlushDistance;
    item->m_stopWhenSilent = 1;
    item->FinishInstance();
    item->Update();
    // An item already marked released was deleted by the Update above; the others were only marked
    // by it and still need deleting.
    if (m_items[i]) Delete(item);
    m_hint = i;
  }
  return -1;
}

SFXItem* SFXQueue::Take(int32_t* slot) {
  *slot = FindFreeSlot();
  if (*slot < 0) return nullptr;
  void* memory = TakePoolSlot();
  if (!memory) {
    // The queue slot was found but not filled, so it is offered again to the next play.
    m_hint = *slot;
    return nullptr;
  }
  auto* item = new (memory) SFXItem();
  item->m_owner = this;
  m_items[*slot] = item;
  return item;
}

SFXItem* SFXQueue::Create2D(int32_t soundId, int32_t volume, int32_t pan, const CVector* follow,
                            SFXUpdateCallback callback, CEntity* entity, int32_t curve,
                            int32_t category) {
  int32_t slot = -1;
  SFXItem* item = Take(&slot);
  if (!item) return nullptr;
  item->m_volume = volume;
  item->m_pan = pan;
  item->m_soundId = soundId;
  item->m_callback = callback;
  // The address of the item's own member is registered, and the pointer is kept only if that
  // succeeds; the destructor withdraws it.
  if (entity && entity->AddSafeReference(&item->m_callbackEntity)) item->m_callbackEntity = entity;
  item->m_curve = curve;
  item->SetCategory(category);
  item->m_vertical = 0;
  item->m_follow = follow;
  item->SetPositionless(follow == nullptr);
  if (follow)
    item->TestOcclusion();
  else
    item->m_occlusionCountdown = static_cast<uint8_t>(RandomCountdown());
  // Comes last, because it reads the category and the positionless flag set above.
  item->StartInstance(volume, pan);
  return item;
}

// The flags in params say which of its fields count; anything not given is worked out here.
SFXItem* SFXQueue::Create3D(int32_t soundId, const SFXPlayParams& params, const CVector* follow,
                            SFXUpdateCallback callback, CEntity* entity, int32_t curve,
                            int32_t category) {
  int32_t slot = -1;
  SFXItem* item = Take(&slot);
  if (!item) return nullptr;
  item->m_soundId = soundId;
  item->m_callback = callback;
  if (entity && entity->AddSafeReference(&item->m_callbackEntity)) item->m_callbackEntity = entity;
  item->m_curve = curve;
  item->SetCategory(category);
  item->m_vertical = 1;
  item->SetPositionless(true);
  if (params.flags & kPlayPositionGiven) {
    item->m_position = params.position;
    // With no outside position to follow, the item follows its own copy and so stays where it was
    // placed.
    item->m_follow = follow ? follow : &item->m_position;
    item->SetPositionless(false);
  } else if (follow) {
    item->m_follow = follow;
    item->SetPositionless(false);
  }
  if (params.flags & kPlayOccludedGiven)
    item->m_occluded = params.occluded;
  else if (!item->IsPositionless())
    item->TestOcclusion();
  else
    item->m_occlusionCountdown = static_cast<uint8_t>(RandomCountdown());
  if (params.flags & kPlayVolumeGiven) item->m_volume = params.volume;
  item->m_pan = (params.flags & kPlayPanGiven) ? params.pan : item->StepPan();
  // Set before the volume, which depends on it, and so that the first Update measures its change
  // from a real distance.
  if (!item->IsPositionless())
    item->m_distance =
        (params.flags & kPlayDistanceGiven) ? params.distance : item->GetListenerDistance();
  // A given volume is used as it stands; otherwise a placed sound starts at its full target rather
  // than stepping up to it.
  const int32_t volume = item->IsPositionless() || (params.flags & kPlayVolumeGiven)
                             ? item->m_volume
                             : item->TargetVolume(item->m_distance);
  item->StartInstance(volume, item->m_pan);
  return item;
}

void SFXQueue::Update() {
  // An item may delete itself during its Update. That only nulls its entry, so the walk goes on
  // undisturbed.
  for (int32_t i = 0; i < m_count; ++i)
    if (m_items[i]) m_items[i]->Update();
}

// Runs the updates here and now, so the items are gone on return instead of some frames later; the
// guard limits it to four passes.
void SFXQueue::StopAll() {
  for (int32_t i = 0; i < m_count; ++i)
    if (m_items[i]) m_items[i]->m_stopRequested = 1;
  // Each stopped item lets its sound go on one update and goes on the next.
  for (int guard = 0; Count() > 0 && guard < 4; ++guard) Update();
}

void SFXQueue::Delete(SFXItem* item) {
  if (!item) return;
  for (int32_t i = 0; i < m_count; ++i)
    if (m_items[i] == item) {
      m_items[i] = nullptr;
      m_hint = i;
    }
  // Looked up while the item still exists. The pool slot is given back only after the destructor
  // has run, so it can't be reused too early.
  const int32_t slot = item->PoolSlot();
  item->FinishInstance();
  item->~SFXItem();
  if (slot >= 0) g_pool.used[slot] = false;
}

int32_t SFXQueue::Count() const {
  int32_t n = 0;
  for (const SFXItem* i : m_items) n += i != nullptr;
  return n;
}

// Counts over the whole pool, which the queues share, whereas SFXQueue::Count covers one queue.
int32_t SFXItemsInUse() {
  return static_cast<int32_t>(std::count(std::begin(g_pool.used), std::end(g_pool.used), true));
}

void ResetSFXItems() {
  for (int32_t i = 0; i < kSFXItemPool; ++i)
    if (g_pool.used[i]) {
      // The destructor drops the entity reference and nulls the listed handles before the slot is
      // marked free.
      SlotItem(i)->~SFXItem();
      g_pool.used[i] = false;
    }
}

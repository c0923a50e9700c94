/*
 * Keeps two kinds of script-placed effects. Area records hold a definition, place and direction,
 * and run only while their area is current; free effects run wherever they were created. SetArea
 * rebuilds the active list from the records, and Update switches the night-only ones when night
 * begins or ends. Both kinds share one handle space: a handle below kScriptEffectRecords is a
 * record index, and larger ones are looked up among the free slots.
 */
#include "gameplay/script_effects.h"

#include <cmath>

#include "app/core/matrix.h"
#include "gameplay/window_glows.h"
#include "services/effect_service.h"
#include "world/region/leaf_effect_areas.h"

CScriptEffects::Record CScriptEffects::s_records[kScriptEffectRecords];
CScriptEffects::Active CScriptEffects::s_active[kScriptEffectActive];
// Only the first s_activeCount entries of s_active are live; slots past it may hold stale
// pointers.
int32_t CScriptEffects::s_activeCount = 0;
CScriptEffects::Free CScriptEffects::s_free[kScriptEffectFree];
bool CScriptEffects::s_nightState = true;
int32_t CScriptEffects::s_nextHandle = kScriptEffectFirstFreeHandle;
int32_t CScriptEffects::s_currentArea = -1;

namespace {
constexpr uint16_t kNoDefinition = 0xFFFF;
constexpr int32_t kAreas = 64;

bool Running(void* effect) { return effect && svc::Effects().EffectRunning(effect); }

// An effect placed at a point, its forward along the direction.
CMatrix Facing(const CVector& at, const CVector& direction) {
  CMatrix m;
  m.position = at;
  const float len =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (len > 0.0f) {
    const CVector f(direction.x / len, direction.y / len, direction.z / len);
    CVector r(f.y, -f.x, 0.0f);
    const float rl = std::sqrt(r.x * r.x + r.y * r.y);
    r = rl > 1e-6f ? CVector(r.x / rl, r.y / rl, 0.0f) : CVector(1.0f, 0.0f, 0.0f);
    m.right = r;
    m.forward = f;
    m.up = CVector(r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x);
  }
  return m;
}

void* Start(uint16_t definition, const CVector& at, const CVector& direction) {
  if (definition == kNoDefinition) return nullptr;
  return svc::Effects().CreateEffectAt(definition, Facing(at, direction));
}

// Kills the effect if it still runs and hands its hold back to the effect system.
void Release(void*& effect) {
  if (effect) svc::Effects().KillEffect(effect);
  effect = nullptr;
}
}  // namespace

void CScriptEffects::StartRecord(int32_t record, void*& effect) {
  const Record& r = s_records[record];
  Release(effect);
  effect = Start(r.definition, r.position, r.direction);
}

// The returned handle is the record's index. It is -1 for an area outside 0..63 or when every
// record is taken. A null name still takes a record, but nothing starts for it.
int32_t CScriptEffects::RegisterInArea(const char* effectName, const CVector& at, int32_t area) {
  if (area < 0 || area >= kAreas) return -1;
  for (int32_t i = 0; i < kScriptEffectRecords; ++i) {
    Record& r = s_records[i];
    if (r.inUse) continue;
    r.inUse = true;
    r.nightOnly = false;
    r.area = static_cast<uint8_t>(area);
    r.definition = effectName ? svc::Effects().EffectDefinitionId(effectName) : kNoDefinition;
    r.position = at;
    r.direction = CVector(0.0f, 1.0f, 0.0f);
    // The active list is full: the record waits for its area to be entered again.
    if (area == s_currentArea && s_activeCount < kScriptEffectActive) {
      Active& a = s_active[s_activeCount++];
      // Cleared before StartRecord, which releases whatever pointer it is given; a reused slot may
      // still hold one that was moved to another entry.
      a = Active{i, nullptr};
      StartRecord(i, a.effect);
    }
    return i;
  }
  return -1;
}

void CScriptEffects::UnregisterInArea(int32_t handle) {
  if (handle < 0 || handle >= kScriptEffectRecords) return;
  for (int32_t i = 0; i < s_activeCount; ++i) {
    if (s_active[i].record != handle) continue;
    Release(s_active[i].effect);
    // The last entry fills the gap, so list order isn't kept; entries are found by their record
    // number, not their position.
    s_active[i] = s_active[--s_activeCount];
    break;
  }
  s_records[handle].inUse = false;
}

// Takes the first slot whose effect is missing or has finished. Handles count upward and don't
// return to the slot's old number, so a script holding an earlier handle can't reach the new
// effect.
int32_t CScriptEffects::Create(const char* effectName, const CVector& at) {
  for (Free& slot : s_free) {
    if (Running(slot.effect)) continue;
    Release(slot.effect);
    const uint16_t id = effectName ? svc::Effects().EffectDefinitionId(effectName) : kNoDefinition;
    void* effect = Start(id, at, CVector(0.0f, 1.0f, 0.0f));
    if (!effect) return -1;
    slot.effect = effect;
    slot.handle = s_nextHandle++;
    return slot.handle;
  }
  return -1;
}

void* CScriptEffects::FindEffect(int32_t handle) {
  if (handle >= kScriptEffectRecords) {
    for (const Free& slot : s_free)
      if (slot.handle == handle && slot.effect) return slot.effect;
    return nullptr;
  }
  for (int32_t i = 0; i < s_activeCount; ++i)
    if (s_active[i].record == handle) return s_active[i].effect;
  return nullptr;
}

bool CScriptEffects::SetPosition(int32_t handle, const CVector& at) {
  // The record is updated even when nothing is running, so the next start uses the new place;
  // false only means no live effect was moved.
  if (handle >= 0 && handle < kScriptEffectRecords) s_records[handle].position = at;
  void* effect = FindEffect(handle);
  if (!Running(effect)) return false;
  svc::Effects().MoveEffect(effect, at);
  return true;
}

bool CScriptEffects::SetDirection(int32_t handle, const CVector& direction) {
  if (handle >= 0 && handle < kScriptEffectRecords) s_records[handle].direction = direction;
  void* effect = FindEffect(handle);
  if (!Running(effect)) return false;
  svc::Effects().TurnEffect(effect, direction);
  return true;
}

bool CScriptEffects::SetNightOnly(int32_t handle, bool nightOnly, bool daytime) {
  if (handle >= 0 && handle < kScriptEffectRecords) s_records[handle].nightOnly = nightOnly;
  void* effect = FindEffect(handle);
  if (!Running(effect)) return false;
  if (daytime && nightOnly) svc::Effects().KillEffect(effect);
  return true;
}

void CScriptEffects::Kill(int32_t handle) {
  // Record handles are ignored here; those effects end through UnregisterInArea or an area change.
  if (handle < kScriptEffectRecords) return;
  for (Free& slot : s_free)
    if (slot.handle == handle) Release(slot.effect);
}

void CScriptEffects::SlowKill(int32_t handle, float seconds, bool stopEmitting) {
  if (handle < kScriptEffectRecords) return;
  for (Free& slot : s_free) {
    if (slot.handle != handle || !slot.effect) continue;
    if (stopEmitting) svc::Effects().SetEffectParticleParam2(slot.effect, 0.0f);
    svc::Effects().SlowKillEffect(slot.effect, seconds);
    // The slot lets go at once, so Create can reuse it and the handle no longer finds the effect
    // while it dies away.
    slot.effect = nullptr;
  }
}

bool CScriptEffects::IsRunning(int32_t handle) { return Running(FindEffect(handle)); }

int32_t CScriptEffects::RunningCount() {
  int32_t n = 0;
  for (int32_t i = 0; i < s_activeCount; ++i) n += Running(s_active[i].effect) ? 1 : 0;
  for (const Free& slot : s_free) n += Running(slot.effect) ? 1 : 0;
  return n;
}

void CScriptEffects::SetArea(int32_t area, bool /*daytime*/) {
  // StartRecord ignores nightOnly, so everything starts as if at night. By day the next Update
  // then sees a change and releases the night-only effects.
  s_nightState = true;
  CWindowGlows::SetCurrentArea(area);
  CLeafEffectAreas::SetArea(area);
  // Re-entering the current area leaves its effects running; with an empty list the records are
  // scanned again.
  if (area == s_currentArea && s_activeCount > 0) return;
  for (int32_t i = 0; i < s_activeCount; ++i) Release(s_active[i].effect);
  s_activeCount = 0;
  s_currentArea = area;
  // When the area has more records than the active list holds, the lowest indices win.
  for (int32_t i = 0; i < kScriptEffectRecords && s_activeCount < kScriptEffectActive; ++i) {
    const Record& r = s_records[i];
    if (!r.inUse || r.area != area) continue;
    Active& a = s_active[s_activeCount++];
    a = Active{i, nullptr};
    StartRecord(i, a.effect);
  }
}

void CScriptEffects::Update(bool night) {
  // Works only on the change, so a night-only effect that ends by itself during the night isn't
  // restarted by this call.
  if (night != s_nightState) {
    for (int32_t i = 0; i < s_activeCount; ++i) {
      Active& a = s_active[i];
      if (!s_records[a.record].nightOnly) continue;
      if (night) {
        if (!Running(a.effect)) StartRecord(a.record, a.effect);
      } else {
        Release(a.effect);
      }
    }
  }
  s_nightState = night;
}

// The current area and the handle counter survive, so handles given out before a Reset don't match
// effects created after it.
void CScriptEffects::Reset() {
  CLeafEffectAreas::Reset();
  for (Record& r : s_records) r.inUse = false;
  for (int32_t i = 0; i < s_activeCount; ++i) Release(s_active[i].effect);
  s_activeCount = 0;
  for (Free& slot : s_free) Release(slot.effect);
  s_nightState = true;
}

// The effects themselves went with the effect system's own reset.
void CScriptEffects::ResetState() {
  // Pointers are dropped without a kill, unlike in Reset.
  for (Record& r : s_records) r = Record{};
  for (Active& a : s_active) a = Active{};
  for (Free& f : s_free) f = Free{};
  s_activeCount = 0;
  s_nightState = true;
  s_nextHandle = kScriptEffectFirstFreeHandle;
  s_currentArea = -1;
}

uint64_t CScriptEffects::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  int32_t used = 0;
  for (const Record& r : s_records) used += r.inUse ? 1 : 0;
  // Two counts share one word: 3 used and 2 active give 0x0000000200000003. Casting through
  // uint32_t first stops a negative value, such as area -1, from spreading its sign bits over the
  // other half.
  mix(static_cast<uint32_t>(used) | uint64_t(static_cast<uint32_t>(s_activeCount)) << 32);
  mix(static_cast<uint32_t>(s_nextHandle) | uint64_t(static_cast<uint32_t>(s_currentArea)) << 32);
  mix(s_nightState ? 1 : 0);
  return h;
}

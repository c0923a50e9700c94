/*
 * Keeps the live stimuli in a fixed pool and picks from them for each ped. AddStimulus refreshes a
 * matching record or takes a new one, filling gaps from the type table that LoadStimulusButes
 * loads. The Find methods for a ped filter the list through CanSense and rank what is left, while
 * Update expires records and moves those that follow an entity. Records are released through
 * ReleaseAt and FreeRecord, which also clear them from the peds that hold them. Create must run
 * first: without a manager, AddStimulus does nothing and the searches return null.
 */
#include "ai/paths/stimulus_manager.h"

#include <cmath>
#include <memory>

#include "ai/paths/excluder_manager.h"
#include "ai/paths/player_noise.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/paths/stimulus_butes.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "world/entities/pools.h"

namespace {
std::unique_ptr<CBroadcastStimulusManager>& Instance() {
  static std::unique_ptr<CBroadcastStimulusManager> manager;
  return manager;
}

// The "Stimulus" pool: 87 records, free while not in use.
struct StimulusPool {
  CStimulus records[kStimulusPoolSize];
  uint8_t used[kStimulusPoolSize] = {};
};
StimulusPool& Pool() {
  static StimulusPool pool;
  return pool;
}

struct BroadcastList {
  BroadcastStimulusType entries[kStimulusTypeCount];
  int32_t count = 0;
};
BroadcastList g_broadcast;

// Each ped's current stimulus, kept by pool slot.
struct PedStimulus {
  // The ped and its pool slot's status are stored with the stimulus, so a new ped in a reused slot
  // does not inherit the old one's stimulus.
  const CPed* ped = nullptr;
  uint8_t slotStatus = 0;
  CStimulus* stimulus = nullptr;
};
PedStimulus g_pedStimuli[kPedPoolSize];

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// Takes the lowest free record. It needs no clearing here, because FreeRecord puts a record back
// to its defaults before marking it free. Null when all are in use.
CStimulus* TakeRecord() {
  StimulusPool& p = Pool();
  for (int32_t i = 0; i < kStimulusPoolSize; ++i)
    if (!p.used[i]) {
      p.used[i] = 1;
      return &p.records[i];
    }
  return nullptr;
}

void FreeRecord(CStimulus* s) {
  StimulusPool& p = Pool();
  // Records are reused, so a ped still pointing at this one would later see an unrelated stimulus
  // as its own.
  for (PedStimulus& ps : g_pedStimuli)
    if (ps.stimulus == s) ps.stimulus = nullptr;
  s->source.Set(nullptr);
  s->target.Set(nullptr);
  const auto index = s - p.records;
  *s = CStimulus{};
  p.used[index] = 0;
}

// Releases the stimulus at list index i; the last one fills its place.
void ReleaseAt(CBroadcastStimulusManager& m, int32_t i) {
  if (m.live[i]) FreeRecord(m.live[i]);
  // With five live and i = 1, entry 4 moves to place 1 and the count drops to 4. List order
  // therefore changes, and loops that release while walking go from the end down: the entry moved
  // in has already been visited. The count must be above 0.
  m.live[i] = m.live[m.count - 1];
  m.live[--m.count] = nullptr;
}

// The source is used first only if the type asks for it; otherwise the target wins and the source
// is the fallback. With neither, it returns false and leaves `out` as it was.
bool PositionByRule(const StimulusTypeEntry& type, const CEntity* source, const CEntity* target,
                    CVector* out) {
  if (type.positionFromSource && source) {
    *out = source->GetPosition();
  } else if (target) {
    *out = target->GetPosition();
  } else if (source) {
    *out = source->GetPosition();
  } else {
    return false;
  }
  return true;
}

bool IsAuthorityFigure(const CPed* ped) {
  const int32_t f = ped->facts.Faction;
  return f == kPedTypePrefect || f == kPedTypeCop || f == kPedTypeTeacher;
}

CPed* AsPed(CEntity* e) { return e && e->IsPed() ? LivePed(e) : nullptr; }

float Distance(const CVector& a, const CVector& b) { return (a - b).Magnitude(); }

// Whether `s` beats `best` for ped P.
bool Beats(const CBroadcastStimulusManager& m, const CPed* p, const CStimulus& s,
           const CStimulus& best) {
  // A target-first stimulus aimed at this ped beats one that is not, whatever the priorities.
  // After that, higher priority wins, then the nearer position: priority 5 at 20 units beats
  // priority 3 at 2. If both are target-first, or all else is equal, the answer is false and the
  // current best stays.
  const bool sFirst = s.GetTargetPed() == p && m.types[s.type].targetFirst;
  const bool bFirst = best.GetTargetPed() == p && m.types[best.type].targetFirst;
  if (sFirst || bFirst) return sFirst && !bFirst;
  const int32_t sp = s.GetPriority(), bp = best.GetPriority();
  if (sp != bp) return sp > bp;
  return Distance(s.position, p->GetPosition()) < Distance(best.position, p->GetPosition());
}

bool IsPlayerSource(const CEntity* source) {
  CPlayerPed* player = FindPlayerPed();
  return source && player && source == player->AsEntity();
}

bool IgnoresStimuli(const CPed* ped) { return ped->GetPedFlag(kPedFlagIgnoresStimuli) != 0; }
void ReloadTypes(void*) {
  CBroadcastStimulusManager* m = CBroadcastStimulusManager::Get();
  if (m) LoadStimulusButes(m->types, m->typePresent);
}
}  // namespace

CPed* CStimulus::GetSourcePed() const { return AsPed(source.Get()); }
CPed* CStimulus::GetTargetPed() const { return AsPed(target.Get()); }
// Looked up in the table on each call, so a reload of the types also changes the priority of
// stimuli already live. A type without an entry counts as 0.
int32_t CStimulus::GetPriority() const {
  const StimulusTypeEntry* e = CBroadcastStimulusManager::GetTypeEntry(type);
  return e ? e->priority : 0;
}

// The records belong to the shared pool and must be given back. This works on `this` and not
// through RemoveAll, since Get() already returns null while Destroy's reset() runs the destructor.
CBroadcastStimulusManager::~CBroadcastStimulusManager() {
  while (count > 0) ReleaseAt(*this, count - 1);
}

void CBroadcastStimulusManager::Create() {
  Instance() = std::make_unique<CBroadcastStimulusManager>();
  // The manager must be in place before this call, because ReloadTypes finds its table through
  // Get().
  ReloadTypes(nullptr);
  // A rebuilt attribute tree brings the types again.
  AddButesCallback(ReloadTypes, nullptr);
}

void CBroadcastStimulusManager::Destroy() {
  if (Instance()) RemoveButesCallback(ReloadTypes, nullptr);
  Instance().reset();
}
CBroadcastStimulusManager* CBroadcastStimulusManager::Get() { return Instance().get(); }

// The pointer leads into the manager's own table: a later reload or SetTypeEntry changes what it
// shows, and Destroy ends its life.
const StimulusTypeEntry* CBroadcastStimulusManager::GetTypeEntry(int32_t type) {
  const CBroadcastStimulusManager* m = Get();
  if (!m || type < 0 || type >= kStimulusTypeCount || !m->typePresent[type]) return nullptr;
  return &m->types[type];
}

void CBroadcastStimulusManager::SetTypeEntry(int32_t type, const StimulusTypeEntry* entry) {
  CBroadcastStimulusManager* m = Get();
  if (!m || type < 0 || type >= kStimulusTypeCount) return;
  // Live stimuli of a removed type are not released here; the next Update finds no entry for them
  // and drops them.
  m->typePresent[type] = entry ? 1 : 0;
  m->types[type] = entry ? *entry : StimulusTypeEntry{};
}

void CBroadcastStimulusManager::AddStimulus(int32_t type, CEntity* source, CEntity* target,
                                            const CVector* position, float range,
                                            float authorityRange) {
  CBroadcastStimulusManager* m = Get();
  const StimulusTypeEntry* entry = GetTypeEntry(type);
  if (!m || !entry) return;
  const uint32_t now = Now();
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    // A report matching a live stimulus in type, source and target refreshes that record and adds
    // none. Its first position and ranges stay, whatever this call passed, and it is not announced
    // again.
    if (!s || s->type != type || s->source.Get() != source || s->target.Get() != target) continue;
    s->dead = s->refreshed = s->perceivedByAuthority = 0;
    // Several reports at one game time count once. Reports at 1000, 1000 and 1016 ms leave a
    // repeatCount of 1: the first creates the record, the second changes no count, the third adds
    // one.
    if (s->timeStamp != now) {
      ++s->repeatCount;
      s->timeStamp = now;
    }
    if (IsPlayerSource(source)) RaiseAlertness(s->authorityRange);
    return;
  }
  if (m->count >= kStimulusPoolSize) {
    // A full list gives up the stimulus with the oldest time stamp, so one that keeps being
    // reported outlasts one reported once. The release also frees the pool record that TakeRecord
    // needs next.
    int32_t oldest = 0;
    for (int32_t i = 1; i < m->count; ++i)
      if (m->live[i] && (!m->live[oldest] || m->live[i]->timeStamp < m->live[oldest]->timeStamp))
        oldest = i;
    ReleaseAt(*m, oldest);
  }
  CStimulus* s = TakeRecord();
  m->live[m->count++] = s;
  if (!s) return;
  s->type = type;
  s->handled = 0;
  s->source.Set(source);
  s->target.Set(target);
  if (position)
    s->position = *position;
  else
    PositionByRule(*entry, source, target, &s->position);
  // Just the exact value -1 asks for the type's default. A range of 0 is kept and then reaches no
  // ped by distance, as CanSense compares with a strict less-than.
  s->range = range == -1.0f ? entry->defaultRange : range;
  s->authorityRange = authorityRange == -1.0f ? entry->defaultAuthorityRange : authorityRange;
  s->timeStamp = now;
  // Whatever the player sets off raises the alertness by how far it carries.
  if (IsPlayerSource(source)) RaiseAlertness(s->authorityRange);
  svc::Gameplay().AnnounceStimulus(s);
}

// A timeStamp of -1 accepts any time; otherwise the stamp must match to the millisecond. The
// parameter is 64 bits wide so that -1 cannot be mistaken for a real 32-bit stamp.
CStimulus* CBroadcastStimulusManager::FindStimulus(const CEntity* source, int32_t type,
                                                   int64_t timeStamp) {
  CBroadcastStimulusManager* m = Get();
  if (!m) return nullptr;
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    if (s && s->source.Get() == source && s->type == type &&
        (timeStamp == -1 || s->timeStamp == static_cast<uint32_t>(timeStamp)))
      return s;
  }
  return nullptr;
}

// The order of the tests matters: a target senses its stimulus at any distance, even when it is
// also the source, while a source that is not the target does not. Others need to be within the
// range for their role, or within sightRange with a clear view. With range 5 and sightRange 20, an
// ordinary ped at 12 must see the point.
bool CBroadcastStimulusManager::CanSense(CPed* ped, const CStimulus& s) {
  if (!ped) return false;
  if (s.target.Get() == ped->AsEntity()) return true;
  if (s.source.Get() == ped->AsEntity()) return false;
  if (s.type == kStimulusDogOnly && !svc::Peds().IsDog(ped)) return false;
  const float d = Distance(s.position, ped->GetPosition());
  if (d < (IsAuthorityFigure(ped) ? s.authorityRange : s.range)) return true;
  const StimulusTypeEntry* entry = GetTypeEntry(s.type);
  if (!entry || d >= entry->sightRange) return false;
  const PedAI* ai = GetPedAI(ped);
  return ai && ai->vision.CanSeePoint(s.position);
}

CStimulus* CBroadcastStimulusManager::FindBestStimulusForPed(CPed* ped) {
  CBroadcastStimulusManager* m = Get();
  if (!m || !ped || IgnoresStimuli(ped)) return nullptr;
  const bool authority = IsAuthorityFigure(ped);
  CStimulus* best = nullptr;
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    if (!s || CExcluderManager::IsExcluded(ped, s->position, false) || !CanSense(ped, *s)) continue;
    // Not a pure query: for authority figures, each sensed stimulus within authority range, or
    // whose source is in view, is marked and reported, even if it loses the ranking. The range is
    // tested again because CanSense also passes on being the target or on sight of the point.
    if (authority) {
      CPed* source = s->GetSourcePed();
      PedAI* ai = GetPedAI(ped);
      if (Distance(ped->GetPosition(), s->position) < s->authorityRange ||
          (source && ai && ai->vision.CanSee(source))) {
        s->perceivedByAuthority = 1;
        svc::Gameplay().AuthorityReport(ped, s);
      }
    }
    if (!best || Beats(*m, ped, *s, *best)) best = s;
  }
  return best;
}

CStimulus* CBroadcastStimulusManager::FindStrongestRecentStimulus(CPed* ped, uint32_t maxAgeMs) {
  CBroadcastStimulusManager* m = Get();
  if (!m || !ped || IgnoresStimuli(ped)) return nullptr;
  const uint32_t now = Now();
  CStimulus* best = nullptr;
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    // The age is an unsigned difference, so it stays right when the clock wraps. With a maxAgeMs
    // of 500, a stamp of 1000 still counts at 1500 and no longer at 1501. Excluders are not
    // consulted here.
    if (!s || s->authorityRange <= 0.0f || now - s->timeStamp > maxAgeMs || !CanSense(ped, *s))
      continue;
    if (!best || s->authorityRange > best->authorityRange) best = s;
  }
  return best;
}

// A negative type matches all types. The ped may be source or target, and the result tells whether
// at least one stimulus was released.
bool CBroadcastStimulusManager::RemoveStimuliOfPedOfType(const CPed* ped, int32_t type) {
  CBroadcastStimulusManager* m = Get();
  if (!m || !ped) return false;
  bool removed = false;
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    if (!s || (type >= 0 && s->type != type)) continue;
    if (s->GetSourcePed() == ped || s->GetTargetPed() == ped) {
      ReleaseAt(*m, i);
      removed = true;
    }
  }
  return removed;
}

bool CBroadcastStimulusManager::RemoveStimuliOfPed(const CPed* ped) {
  return RemoveStimuliOfPedOfType(ped, -1);
}

void CBroadcastStimulusManager::RemoveAll() {
  CBroadcastStimulusManager* m = Get();
  if (!m) return;
  while (m->count > 0) ReleaseAt(*m, m->count - 1);
}

void CBroadcastStimulusManager::Update() {
  CBroadcastStimulusManager* m = Get();
  if (!m) return;
  const uint32_t now = Now();
  for (int32_t i = m->count - 1; i >= 0; --i) {
    CStimulus* s = m->live[i];
    const StimulusTypeEntry* entry = s ? GetTypeEntry(s->type) : nullptr;
    // One surviving entity, source or target, is enough to keep a stimulus. With a duration of 2.5
    // s, a stamp of 1000 lasts through 3500 and is released from 3501 on.
    const bool expired = !s || s->dead || (!s->source.Get() && !s->target.Get()) || !entry ||
                         s->timeStamp + static_cast<uint32_t>(entry->duration * 1000.0f) < now;
    if (expired) {
      ReleaseAt(*m, i);
    } else if (entry->moving) {
      PositionByRule(*entry, s->source.Get(), s->target.Get(), &s->position);
    }
  }
}

int32_t CBroadcastStimulusManager::LiveCount() { return Get() ? Get()->count : 0; }
// Null for an index outside the list, so callers can probe without checking the count.
CStimulus* CBroadcastStimulusManager::LiveAt(int32_t i) {
  return Get() && i >= 0 && i < Get()->count ? Get()->live[i] : nullptr;
}

// A type is listed once; adding it again restarts its time. With seconds of 0 or less the entry
// gets no countdown and stays until RemoveBroadcastStimulusType takes it out.
void AddBroadcastStimulusType(int32_t type, float seconds) {
  BroadcastStimulusType* entry = nullptr;
  for (int32_t i = 0; i < g_broadcast.count; ++i)
    if (g_broadcast.entries[i].type == type) entry = &g_broadcast.entries[i];
  if (!entry) {
    if (g_broadcast.count >= kStimulusTypeCount) return;
    entry = &g_broadcast.entries[g_broadcast.count++];
    entry->type = type;
  }
  entry->active = seconds > 0.0f ? 1 : 0;
  entry->secondsLeft = seconds > 0.0f ? seconds : 0.0f;
}

void RemoveBroadcastStimulusType(int32_t type) {
  for (int32_t i = 0; i < g_broadcast.count; ++i) {
    if (g_broadcast.entries[i].type != type) continue;
    // The later entries move down one place, which keeps their order.
    for (int32_t j = i + 1; j < g_broadcast.count; ++j)
      g_broadcast.entries[j - 1] = g_broadcast.entries[j];
    g_broadcast.entries[--g_broadcast.count] = BroadcastStimulusType{};
    return;
  }
}

void UpdateBroadcastStimuli() {
  const float dt = CFrameTimer::GetFrameDeltaSeconds();
  for (int32_t i = 0; i < g_broadcast.count;) {
    BroadcastStimulusType& e = g_broadcast.entries[i];
    if (e.active) {
      e.secondsLeft -= dt;
      if (e.secondsLeft <= 0.0f) {
        // The next entry has moved into place i, so the index must not advance. An entry with 0.05
        // s left and a frame of 0.1 s goes here, before it could be emitted this frame.
        RemoveBroadcastStimulusType(e.type);
        continue;
      }
    }
    ++i;
  }
  CPool* pool = CPools::GetPedPool();
  if (!pool || g_broadcast.count == 0) return;
  // Each ped is the source with no target, so from the second call on AddStimulus usually finds
  // the ped's live record and just refreshes it.
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    if (pool->IsFreeSlot(slot)) continue;
    auto* ped = static_cast<CPed*>(pool->GetSlotAddress(slot));
    for (int32_t i = 0; i < g_broadcast.count; ++i)
      CBroadcastStimulusManager::AddStimulus(g_broadcast.entries[i].type, ped->AsEntity(), nullptr,
                                             nullptr, -1.0f, -1.0f);
  }
}

int32_t BroadcastStimulusTypeCount() { return g_broadcast.count; }

CStimulus* GetPedCurrentStimulus(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  if (slot < 0 || slot >= kPedPoolSize) return nullptr;
  const PedStimulus& ps = g_pedStimuli[slot];
  // A stored entry counts only while the same ped holds the slot with the same status; otherwise
  // the ped has no current stimulus.
  return ps.ped == ped && ps.slotStatus == pool->GetStatus(slot) ? ps.stimulus : nullptr;
}

void SetPedCurrentStimulus(const CPed* ped, CStimulus* stimulus) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  if (slot < 0 || slot >= kPedPoolSize) return;
  g_pedStimuli[slot] = {ped, pool->GetStatus(slot), stimulus};
}

void CreateStimulusManager() { CBroadcastStimulusManager::Create(); }
// Empties the live list and the player's noise state. The manager, its type table and the
// broadcast list stay.
void ResetStimuli() {
  CBroadcastStimulusManager::RemoveAll();
  ResetPlayerAlertness();
}
void ReleaseStimulusManager() {
  CBroadcastStimulusManager::Destroy();
  ResetPlayerAlertness();
  g_broadcast = BroadcastList{};
  for (PedStimulus& ps : g_pedStimuli) ps = PedStimulus{};
  // The peds' AI records go before the world empties its pools.
  ReleaseAllPedAI();
}
void UpdateStimuli() {
  ReapPedAI();
  CBroadcastStimulusManager::Update();
}
void UpdateStimulusTimers() {
  // Broadcasts go first: one emitted by the player's ped raises the alertness, and the decay that
  // follows applies to that rise as well.
  UpdateBroadcastStimuli();
  UpdatePlayerAlertness();
}

// Folds the state into h by xor and multiply, one 64-bit value at a time, so the list order counts
// as well as the contents. Positions, ranges and entities do not take part.
uint64_t HashStimulusState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(CBroadcastStimulusManager::LiveCount()));
  for (int32_t i = 0; i < CBroadcastStimulusManager::LiveCount(); ++i)
    if (const CStimulus* s = CBroadcastStimulusManager::LiveAt(i)) {
      mix(static_cast<uint64_t>(s->type));
      mix(s->timeStamp);
      mix(static_cast<uint64_t>(s->repeatCount));
    }
  mix(static_cast<uint64_t>(g_broadcast.count));
  return h;
}

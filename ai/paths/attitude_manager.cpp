/*
 * Answers how a ped or a ped type regards another type by asking up to three tables in turn: the
 * ped's own set, the overrides of its type, then the defaults read from the data file. Deteriorate
 * lowers a delta beside a default level instead of the level itself, and Update lets that delta
 * run back to 0. The type tables live in one manager object between Initialise and Shutdown, while
 * the ped sets are a static array indexed by pool slot.
 */
#include "ai/paths/attitude_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ai/perception/ai_name_tables.h"
#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "world/entities/pools.h"

uint8_t g_rumbleModeAmbient = 0;
uint8_t g_rumbleModeMission = 0;
uint8_t g_ignoreTruants = 0;

namespace {
constexpr uint32_t kDecayStepMs = 60000;
constexpr const char* kAttitudeFile = "Config\\Dat\\Attitude.dat";

std::unique_ptr<CAttitudeManager>& Manager() {
  static std::unique_ptr<CAttitudeManager> manager;
  return manager;
}

struct PedSet {
  const CPed* ped = nullptr;
  uint8_t slotStatus = 0;
  CAttitudeSet set;
};
PedSet g_pedSets[kPedPoolSize];

void ClearFlags() { g_rumbleModeAmbient = g_rumbleModeMission = g_ignoreTruants = 0; }

bool IsFromType(int32_t type) { return type >= 0 && type < kAttitudeFromTypes; }

// The ped's set, made fresh (all 5) when the slot holds a new ped.
CAttitudeSet* PedSetOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  if (slot < 0 || slot >= kPedPoolSize) return nullptr;
  PedSet& s = g_pedSets[slot];
  const uint8_t status = pool->GetStatus(slot);
  // A later ped can stand at the same address, so the pointer alone does not tell it from the last
  // one; the slot's status is compared as well. Otherwise a new ped could inherit its
  // predecessor's set.
  if (s.ped != ped || s.slotStatus != status) {
    s.ped = ped;
    s.slotStatus = status;
    s.set.Clear();
  }
  return &s.set;
}
}  // namespace

int32_t AttitudeSlotOfType(int32_t type) {
  if (IsFromType(type)) return type;
  // Type 12 itself has no slot and gives -1, although a set does have a value 12.
  return type == kPedTypePlayer1 ? 12 : -1;
}

int32_t CAttitudeSet::GetAttitude(int32_t type) const {
  const int32_t i = AttitudeSlotOfType(type);
  return i < 0 ? kAttitudeDispassionate : values[i];
}

void CAttitudeSet::SetAttitude(int32_t type, int32_t level) {
  const int32_t i = AttitudeSlotOfType(type);
  if (i >= 0) values[i] = level;
}

void CAttitudeSet::Clear() { std::fill(std::begin(values), std::end(values), kAttitudeNoEntry); }

int32_t CVariableAttitudeSet::GetAttitude(int32_t type) const {
  const int32_t i = AttitudeSlotOfType(type);
  if (i < 0) return kAttitudeDispassionate;
  // Integer division drops the fraction, so three points of delta make one level: base 3 with
  // delta -2 still reads 3, with -3 or -5 it reads 2. The clamp holds base 1 with delta -9 at 0
  // instead of -2.
  return std::clamp(values[i] + deltas[i] / 3, 0, 4);
}

void CVariableAttitudeSet::SetAttitude(int32_t type, int32_t level) {
  const int32_t i = AttitudeSlotOfType(type);
  if (i < 0) return;
  values[i] = level;
  deltas[i] = 0;
}

void CAttitudeManager::Initialise() {
  ClearFlags();
  // A second call clears the flags but neither rereads the file nor touches the tables.
  if (Manager()) return;
  Manager() = std::make_unique<CAttitudeManager>();
  CFileBuffer file;
  if (file.LoadFile(kAttitudeFile))
    ReadDefaults(reinterpret_cast<const char*>(file.data), file.size);
}

void CAttitudeManager::ReadDefaults(const char* text, uint32_t size) {
  CAttitudeManager* m = Manager().get();
  if (!m || !text) return;
  uint32_t at = 0;
  int32_t next = 0;
  while (at < size && next < kAttitudeFromTypes) {
    uint32_t used = 0;
    const char* line = ReadDataLineFromBuffer(text + at, size - at, &used);
    // A line that used no bytes would leave at where it is and repeat forever.
    if (!line || used == 0) break;
    at += used;
    if (line[0] == '\0' || line[0] == '#') continue;
    // Row order decides the type: the first line that is neither empty nor starts with # fills
    // type 0, the next one type 1, up to 11.
    CVariableAttitudeSet& set = m->defaults[next++];
    const size_t length = std::strlen(line);
    size_t p = 0;
    for (int32_t i = 0; i < 13; ++i) {
      char word[kDataLineSize + 1] = {};
      // After the last word p can lie past the terminator, so it is tested before the text there
      // is read. A short row leaves its remaining values as they were.
      if (p >= length || std::sscanf(line + p, "%350s", word) != 1) break;
      set.values[i] = GetAttitudeFromName(word);
      // The file's words are two characters apart ("Abhor, Averse").
      p += std::strlen(word) + 2;
    }
  }
}

void CAttitudeManager::Shutdown() { Manager().reset(); }
bool CAttitudeManager::Exists() { return Manager() != nullptr; }
CAttitudeManager* CAttitudeManager::Get() { return Manager().get(); }

int32_t CAttitudeManager::GetAttitude(int32_t fromType, int32_t toType) {
  const CAttitudeManager* m = Manager().get();
  if (!m || !IsFromType(fromType)) return kAttitudeDispassionate;
  // A type without a slot reads 2 here, not 5, so the defaults are not asked about it.
  const int32_t over = m->overrides[fromType].GetAttitude(toType);
  return over != kAttitudeNoEntry ? over : m->defaults[fromType].GetAttitude(toType);
}

void CAttitudeManager::SetOverride(int32_t fromType, int32_t toType, int32_t level) {
  // Setting level 5 takes an override away again, as the lookup then passes on to the defaults.
  if (Manager() && IsFromType(fromType)) Manager()->overrides[fromType].SetAttitude(toType, level);
}

void CAttitudeManager::SetDefault(int32_t fromType, int32_t toType, int32_t level) {
  if (Manager() && IsFromType(fromType)) Manager()->defaults[fromType].SetAttitude(toType, level);
}

void CAttitudeManager::Deteriorate(int32_t fromType, int32_t toType) {
  const int32_t i = AttitudeSlotOfType(toType);
  // The delta has no lower bound, so each call adds one more decay step on the way back to 0.
  if (Manager() && IsFromType(fromType) && i >= 0) --Manager()->defaults[fromType].deltas[i];
}

void CAttitudeManager::ResetToDefaults() {
  ClearFlags();
  CAttitudeManager* m = Manager().get();
  if (!m) return;
  // Base levels stay as they are, including those changed through SetDefault.
  for (CVariableAttitudeSet& s : m->defaults)
    std::fill(std::begin(s.deltas), std::end(s.deltas), 0);
  for (CAttitudeSet& s : m->overrides) s.Clear();
}

void CAttitudeManager::ResetAll() {
  if (CPool* pool = CPools::GetPedPool())
    for (int32_t i = 0; i < kPedPoolSize && i < pool->GetSize(); ++i)
      if (!pool->IsFreeSlot(i)) ResetPedAttitudes(static_cast<CPed*>(pool->GetSlotAddress(i)));
  ResetToDefaults();
}

void CAttitudeManager::Update() {
  CAttitudeManager* m = Manager().get();
  if (!m) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  for (CVariableAttitudeSet& s : m->defaults) {
    // Unsigned subtraction stays right when the clock wraps. A row moves one point per call
    // however long the gap was, so a delta of -3 needs three steps, at least a minute apart, to
    // reach 0.
    if (now - s.lastDecayMs < kDecayStepMs) continue;
    s.lastDecayMs = now;
    for (int32_t& d : s.deltas) d += d < 0 ? 1 : (d > 0 ? -1 : 0);
  }
}

int32_t GetPedAttitudeToType(CPed* ped, int32_t type) {
  const CAttitudeSet* set = PedSetOf(ped);
  if (!set) return kAttitudeDispassionate;
  const int32_t own = set->GetAttitude(type);
  // The ped cannot be null here, since PedSetOf gives no set for a null one.
  return own != kAttitudeNoEntry ? own : CAttitudeManager::GetAttitude(ped->facts.Faction, type);
}

void SetPedAttitudeToType(CPed* ped, int32_t type, int32_t level) {
  if (CAttitudeSet* set = PedSetOf(ped)) set->SetAttitude(type, level);
}

void ResetPedAttitudes(CPed* ped) {
  if (CAttitudeSet* set = PedSetOf(ped)) set->Clear();
}

void ReleaseAttitudes() {
  CAttitudeManager::Shutdown();
  for (PedSet& s : g_pedSets) s = PedSet{};
}

uint64_t HashAttitudeState(uint64_t h) {
  auto mix = [&h](int64_t v) {
    h ^= static_cast<uint64_t>(v);
    h *= 1099511628211ull;
  };
  // The order of the mixing is part of the result. The peds' own sets, the decay times and the
  // three flags are not mixed in.
  const CAttitudeManager* m = Manager().get();
  mix(m ? 1 : 0);
  if (m)
    for (int32_t from = 0; from < kAttitudeFromTypes; ++from)
      for (int32_t i = 0; i < 13; ++i) {
        mix(m->defaults[from].values[i]);
        mix(m->defaults[from].deltas[i]);
        mix(m->overrides[from].values[i]);
      }
  return h;
}

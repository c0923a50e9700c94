/*
 * Runs sound scripts: a player walks its sound's grains by index, while the system owns the tables
 * of bank slots, players, voice entries and global registers that players share. Playing a sound
 * finds its key in a ready bank, claims a free player and fills in its levels before any grain
 * runs. Update then steps the players that have no parent, and those step their children. A
 * player's voices are indices into the shared voice table, which holds the cue ids. Stopping goes
 * in order: Finish stops cues and detaches children, Release gives the player back, and both come
 * before the bank's records go.
 */
#include "audio/banks/sound_script.h"

#include <algorithm>
#include <cstdint>

#include "app/core/frame_timer.h"
#include "audio/banks/grains.h"
#include "audio/xact/qmxact.h"

namespace {
constexpr uint32_t kCueStopped = 0x20;
constexpr int kMinLevels = 6;
}  // namespace

// ---- player ----

SoundBankSlot* SoundScriptPlayer::Slot() const {
  if (m_bankSlot < 0 || m_bankSlot >= kSoundBankSlots) return nullptr;
  SoundBankSlot* slot = &SoundScriptSystem::Get().m_slots[m_bankSlot];
  // The sound index is checked on each call because the player holds only indices, and the slot's
  // records can change under it.
  return slot->ValidSound(m_soundIndex) ? slot : nullptr;
}

int32_t SoundScriptPlayer::GrainCount() const {
  SoundBankSlot* slot = Slot();
  return slot ? slot->GrainCount(static_cast<uint16_t>(m_soundIndex)) : 0;
}

GrainType* SoundScriptPlayer::CurrentGrain() const {
  SoundBankSlot* slot = Slot();
  return slot ? slot->Grain(static_cast<uint16_t>(m_soundIndex), m_current) : nullptr;
}

// Leaves the state at kPlayerReady, which tells Step that the grain chose its own successor, so
// Step does not advance past the target.
void SoundScriptPlayer::GoTo(int32_t index) {
  m_current = index >= 0 && index < GrainCount() ? index : -1;
  m_state = kPlayerReady;
}

// Moving past the last grain gives -1, the mark of an ended script. Unlike GoTo, this leaves the
// state alone.
void SoundScriptPlayer::Advance() {
  if (m_current < 0) return;
  m_current = m_current + 1 < GrainCount() ? m_current + 1 : -1;
}

// Zero and up name the player's own registers, negative numbers the shared ones: -1 is global 0
// and -32 is global 31.
int8_t& SoundScriptPlayer::Register(int8_t r) {
  // Banks whose registers lie outside the tables are refused at load.
  if (r >= 0) return m_localRegisters[r % kPlayerLocalRegisters];
  return SoundScriptSystem::Get().m_globalRegisters[(-r - 1) % kSoundScriptGlobalRegisters];
}

bool SoundScriptPlayer::HasFreeVoice() const {
  return std::find(std::begin(m_voices), std::end(m_voices), kNoVoice) != std::end(m_voices);
}

bool SoundScriptPlayer::AnyVoiceInUse() const {
  return std::any_of(std::begin(m_voices), std::end(m_voices),
                     [](uint8_t v) { return v != kNoVoice; });
}

void SoundScriptPlayer::AddChild(SoundScriptPlayer* child) {
  // Appends at the tail, so children are stepped in the order they were added.
  SoundScriptPlayer** link = &m_firstChild;
  while (*link) link = &(*link)->m_nextSibling;
  *link = child;
  child->m_nextSibling = nullptr;
}

void SoundScriptPlayer::Init(int16_t bankSlot, int16_t soundIndex, SoundScriptPlayer* parent) {
  m_bankSlot = bankSlot;
  m_soundIndex = soundIndex;
  m_skipFrom = m_skipTo = kNoSkip;
  m_inUse = 1;
  ++m_use;
  m_parent = parent;
  m_deadline = -1;
  m_state = kPlayerReady;
  m_firstChild = m_nextSibling = nullptr;
  m_skipPending = m_releaseWhenDone = m_freeLevelBuffer = m_paused = 0;
  std::fill(std::begin(m_localRegisters), std::end(m_localRegisters), int8_t{0});
  std::fill(std::begin(m_voices), std::end(m_voices), kNoVoice);
  m_current = -1;
  if (SoundBankSlot* slot = Slot()) {
    m_current = slot->GrainCount(static_cast<uint16_t>(soundIndex)) > 0 ? 0 : -1;
    // Counts this player as an instance of the sound; Release takes the count back, so each Init
    // needs exactly one Release.
    slot->AddInstance(static_cast<uint16_t>(soundIndex), 1);
  }
  if (m_levels.size() < kMinLevels) m_levels.resize(kMinLevels);
  // The buffer is reused between sounds, so it is cleared to keep the last sound's levels out of
  // this one.
  std::fill(m_levels.begin(), m_levels.end(), 0.0f);
}

void SoundScriptPlayer::Release() {
  // The player slot keeps its level buffer for its next sound: a sound started on a slot that
  // played before allocates nothing.
  if (m_freeLevelBuffer) m_soundBankId = -1;
  if (SoundBankSlot* slot = Slot()) slot->AddInstance(static_cast<uint16_t>(m_soundIndex), -1);
  m_inUse = 0;
  m_paused = 0;
}

// Ends the sound but does not free the player: m_releaseWhenDone makes Update release it once its
// script is over.
void SoundScriptPlayer::Finish(uint8_t freeLevelBuffer) {
  for (SoundScriptPlayer* c = m_firstChild; c;) {
    SoundScriptPlayer* next = c->m_nextSibling;
    c->Finish(0);
    c = next;
  }
  // The finished children go on (or end) on their own, as top-level players.
  m_firstChild = nullptr;
  KeyOffVoices();
  GrainType* g = CurrentGrain();
  // A script standing on an on-stop marker is not cut off; it continues with the grains after the
  // marker, and the player is released when those are done.
  if (g && g->Kind() == kGrainOnStopMarker) {
    Advance();
    m_state = kPlayerReady;
  } else {
    m_current = -1;
    m_state = kPlayerFinished;
  }
  m_parent = nullptr;
  m_releaseWhenDone = 1;
  m_freeLevelBuffer = freeLevelBuffer;
}

void SoundScriptPlayer::Pause(uint8_t pause) {
  const SoundScriptSystem& sys = SoundScriptSystem::Get();
  for (uint8_t v : m_voices)
    if (v != kNoVoice && sys.m_voiceTable[v] != -1) QMXact_PauseCue(sys.m_voiceTable[v], pause);
  for (SoundScriptPlayer* c = m_firstChild; c; c = c->m_nextSibling) c->Pause(pause);
  m_paused = pause;
}

void SoundScriptPlayer::CollectCueIds(std::vector<int32_t>& list) const {
  const SoundScriptSystem& sys = SoundScriptSystem::Get();
  for (uint8_t v : m_voices)
    if (v != kNoVoice) list.push_back(sys.m_voiceTable[v]);
  for (SoundScriptPlayer* c = m_firstChild; c; c = c->m_nextSibling) c->CollectCueIds(list);
}

// Clears both the shared table entry and the player's own index, so the entry can be handed out
// again. The sound bank id is read straight from the slot, not through Slot(), so it does not
// depend on the sound's record.
void SoundScriptPlayer::FreeVoice(int voice) {
  uint8_t& v = m_voices[voice];
  if (v == kNoVoice) return;
  SoundScriptSystem& sys = SoundScriptSystem::Get();
  const SoundBankSlot& slot = sys.m_slots[m_bankSlot];
  QMXact_StopAndDestroyCue(slot.m_soundBankId, sys.m_voiceTable[v], 0);
  sys.m_voiceTable[v] = -1;
  v = kNoVoice;
}

void SoundScriptPlayer::KeyOffVoices() {
  for (int i = 0; i < kPlayerVoices; ++i) FreeVoice(i);
}

// Multiplies the factors up the parent chain: 0.5 under a parent of 0.8 gives 0.4. A player
// without a valid sound gives 0, which zeroes the product for its children too.
float SoundScriptPlayer::GetVolumeFactor() const {
  SoundBankSlot* slot = Slot();
  const float own = slot ? slot->VolumeFactor(static_cast<uint16_t>(m_soundIndex)) : 0.0f;
  return m_parent ? own * m_parent->GetVolumeFactor() : own;
}

const float* SoundScriptPlayer::GetRootLevels() const {
  const SoundScriptPlayer* p = this;
  while (p->m_parent) p = p->m_parent;
  return p->m_levels.size() >= kMinLevels ? p->m_levels.data() : nullptr;
}

void SoundScriptPlayer::SetLevels(const float* levels, int count) {
  if (!levels || count <= 0) return;
  if (m_levels.size() < static_cast<size_t>(std::max(count, kMinLevels)))
    m_levels.resize(static_cast<size_t>(std::max(count, kMinLevels)));
  // Entries from count upward keep their earlier values.
  std::copy(levels, levels + count, m_levels.begin());
}

// A grain calls this again on each step until it returns true. The first call, in
// kPlayerAboutToRun, sets the deadline; with a delay of 100 at clock 1000 that is 1100, and the
// wait ends at 1101, as the deadline itself still waits. Ending sets kPlayerFinished, which makes
// Step advance.
bool SoundScriptPlayer::WaitDelay(int32_t delay) {
  if (delay <= 0) return true;
  const int32_t now = SoundScriptSystem::SoundClock();
  if (m_state == kPlayerAboutToRun) {
    m_state = kPlayerWaiting;
    // Saturates: a delay past the clock's range waits for good.
    m_deadline = static_cast<int32_t>(std::min<int64_t>(int64_t{now} + delay, INT32_MAX));
    return false;
  }
  if (m_state == kPlayerWaiting) {
    if (m_deadline >= now) return false;
    m_state = kPlayerFinished;
    m_deadline = -1;
    return true;
  }
  return true;
}

// Sweeps ended cues, steps the children, runs grains, then decides whether the player is over. The
// voice sweep comes first so that the grains find freed voices available.
bool SoundScriptPlayer::Step() {
  SoundScriptSystem& sys = SoundScriptSystem::Get();
  bool busy = false;
  for (int i = 0; i < kPlayerVoices; ++i) {
    const uint8_t v = m_voices[i];
    if (v == kNoVoice || sys.m_voiceTable[v] == -1) continue;
    const int32_t cue = sys.m_voiceTable[v];
    uint32_t state = 0;
    if (QMXact_GetCueStatus(cue) == kQMXactAbsent ||
        (QMXact_GetCueState(cue, &state) && (state & kCueStopped)))
      FreeVoice(i);
    else
      busy = true;
  }
  if (m_firstChild) {
    StepChildren();
    m_state = kPlayerReady;
  }
  // Taken before the grains run, so a script that ends in this step is reported finished by a
  // later step at the earliest, after its voices have been swept again.
  const bool endedBefore = m_current < 0;
  int ran = 0;
  while (m_current >= 0) {
    if (m_paused) return false;
    // kPlayerAboutToRun marks a grain's first run; a grain still in kPlayerWaiting keeps that
    // state and resumes its wait.
    if (m_state == kPlayerReady) m_state = kPlayerAboutToRun;
    GrainType* grain = CurrentGrain();
    if (!grain) {
      m_current = -1;
      break;
    }
    // False means the grain is not done: the player stays on it and runs it again next step.
    if (!grain->Execute(*this)) return false;
    if (m_state != kPlayerReady) {
      Advance();
      m_state = kPlayerReady;
    }
    // Offsets are doubled grain indices, hence even, so the odd kNoSkip matches none. On reaching
    // the end of the chosen block, the player goes to the last grain of the last block and
    // advances once, landing behind all blocks or ending the script.
    if (m_current >= 0 && m_skipPending && static_cast<uint8_t>(2 * m_current) == m_skipFrom) {
      GoTo(m_skipTo / 2);
      Advance();
      m_skipPending = 0;
    }
    // The cap keeps a script that loops without waiting from holding up the frame; it carries on
    // from m_current next step.
    if (++ran >= kGrainsPerStep) return false;
  }
  if (m_firstChild) {
    if (m_state == kPlayerFinished) m_state = kPlayerChildrenStarted;
    return false;
  }
  if (!busy && endedBefore) {
    if (m_releaseWhenDone) Finish(0);
    m_state = kPlayerFinished;
    return true;
  }
  m_state = kPlayerEnded;
  return false;
}

bool SoundScriptPlayer::StepChildren() {
  SoundScriptPlayer** link = &m_firstChild;
  while (SoundScriptPlayer* child = *link) {
    if (child->Step()) {
      *link = child->m_nextSibling;
      child->m_nextSibling = nullptr;
      // Detaches the child from its parent and marks it for release, which Update then carries
      // out.
      child->Finish(0);
    } else {
      link = &child->m_nextSibling;
    }
  }
  if (!m_firstChild) m_state = kPlayerFinished;
  return m_firstChild == nullptr;
}

// With the current grain at 0, three blocks of length 2 and choice 1, the blocks are grains 1-2,
// 3-4 and 5-6. Play goes to 3, m_skipFrom is 10 (grain 5) and m_skipTo is 12 (grain 6), so after
// grain 4 Step continues at 7. The offsets are stored in bytes, so the grains they name must lie
// below index 128.
void SoundScriptPlayer::SelectBlock(int32_t choice, int32_t blockLength, int32_t blockCount) {
  const int32_t k = m_current;
  m_skipFrom = static_cast<uint8_t>(2 * (k + 1 + (choice + 1) * blockLength));
  m_skipTo = static_cast<uint8_t>(2 * (k + blockCount * blockLength));
  GoTo(k + 1 + choice * blockLength);
  m_skipPending = 1;
}

// ---- system ----

SoundScriptSystem::SoundScriptSystem() {
  std::fill(std::begin(m_voiceTable), std::end(m_voiceTable), -1);
}

SoundScriptSystem& SoundScriptSystem::Get() {
  static SoundScriptSystem* system = new SoundScriptSystem;
  return *system;
}

int32_t SoundScriptSystem::SoundClock() {
  return CFrameTimer::IsAnyPauseSet() ? CFrameTimer::m_realTimeMs
                                      : static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
}

SoundBankSlot* SoundScriptSystem::LoadBank(int32_t bankIndex, bool overlapped) {
  for (SoundBankSlot& slot : m_slots) {
    if (slot.m_inUse) continue;
    return slot.Load(bankIndex, overlapped) ? &slot : nullptr;
  }
  return nullptr;
}

int32_t SoundScriptSystem::GetSlotIndex(const SoundBankSlot* slot) const {
  if (!slot || slot < m_slots || slot >= m_slots + kSoundBankSlots) return -1;
  return static_cast<int32_t>(slot - m_slots);
}

// Blocks the caller, stepping the reads in a tight loop until no slot is waiting to start, reading
// or being cancelled.
void SoundScriptSystem::WaitForLoads() {
  for (;;) {
    bool any = false;
    for (SoundBankSlot& slot : m_slots) {
      if (!slot.m_inUse) continue;
      if (slot.m_state == kSlotReadToStart || slot.m_state == kSlotReading ||
          slot.m_state == kSlotCancelRequested) {
        any = true;
        slot.StepRead();
      }
    }
    if (!any) return;
  }
}

void SoundScriptSystem::UnloadBank(SoundBankSlot* slot) {
  const int32_t index = GetSlotIndex(slot);
  if (index < 0) return;
  for (SoundScriptPlayer& p : m_players)
    if (p.m_inUse && p.m_bankSlot == index) {
      // Both calls are made here, so grains after an on-stop marker do not run when the bank goes.
      // Release needs the records to lower the instance count.
      p.Finish(0);
      p.Release();
    }
  if (slot->m_state == kSlotReading)
    slot->Request(3);
  else
    slot->Release();
}

void SoundScriptSystem::Update() {
  for (SoundBankSlot& slot : m_slots)
    if (slot.m_inUse && slot.m_state != kSlotReady) slot.StepRead();
  for (int32_t i = 0; i < m_playersTop; ++i) {
    SoundScriptPlayer& p = m_players[i];
    if (!p.m_inUse) continue;
    // m_releaseWhenDone alone is not enough, since a finished player may still have grains to run
    // after its on-stop marker. Players with a parent are left out below because the parent's step
    // already runs them.
    if (p.m_releaseWhenDone && p.m_state == kPlayerFinished && p.m_current < 0)
      p.Release();
    else if (!p.m_parent)
      p.Step();
  }
  for (SoundBankSlot& slot : m_slots) {
    if (!slot.m_inUse || slot.m_state != kSlotReady) continue;
    if ((slot.m_waveBankId != -1 && QMXact_GetWaveBankStatus(slot.m_waveBankId) == kQMXactAbsent) ||
        (slot.m_soundBankId != -1 &&
         QMXact_GetSoundBankStatus(slot.m_soundBankId) == kQMXactAbsent))
      UnloadBank(&slot);  // its players go first: they read the slot's records
  }
}

void SoundScriptSystem::FreeBankImages() {
  for (int i = kSoundBankSlots - 1; i >= 0; --i) {
    delete[] m_slots[i].m_image;
    m_slots[i].m_image = nullptr;
  }
}

SoundScriptPlayer* SoundScriptSystem::PlaySoundById(uint32_t key, bool releaseWhenDone,
                                                    const float* levels, int count) {
  for (SoundBankSlot& slot : m_slots) {
    if (!slot.m_inUse || slot.m_state != kSlotReady) continue;
    const uint16_t sound = slot.FindSound(key);
    if (sound == kNoSound) continue;
    // The first ready slot holding the key decides: if no player is free, later banks are not
    // tried.
    SoundScriptPlayer* p = PlaySoundInBank(&slot, sound, levels, count);
    // Set after the call because Init clears the flag.
    if (p && releaseWhenDone) p->m_releaseWhenDone = 1;
    return p;
  }
  return nullptr;
}

SoundScriptPlayer* SoundScriptSystem::PlaySoundInBank(SoundBankSlot* slot, uint16_t soundIndex,
                                                      const float* levels, int count) {
  const int32_t index = GetSlotIndex(slot);
  if (soundIndex == kNoSound || index < 0) return nullptr;
  SoundScriptPlayer* p =
      AllocatePlayer(static_cast<int16_t>(index), static_cast<int16_t>(soundIndex), nullptr);
  if (!p) return nullptr;
  p->SetLevels(levels, count);
  // With a sound bank present, the first grains run now rather than at the next Update. Without
  // one, the player is still returned and waits for Update.
  if (slot->m_soundBankId != -1) {
    p->m_soundBankId = slot->m_soundBankId;
    p->Step();
  }
  return p;
}

// Only records the parent. The caller must also link the player with AddChild, since Update skips
// players that have a parent.
SoundScriptPlayer* SoundScriptSystem::AllocatePlayer(int16_t bankSlot, int16_t soundIndex,
                                                     SoundScriptPlayer* parent) {
  for (int32_t i = 0; i < kSoundScriptPlayers; ++i) {
    SoundScriptPlayer& p = m_players[i];
    if (p.m_inUse) continue;
    p.Init(bankSlot, soundIndex, parent);
    if (i >= m_playersTop) m_playersTop = i + 1;
    return &p;
  }
  return nullptr;
}

// Does not reserve the entry: it stays free until the caller stores a cue id, so two calls in a
// row give the same index.
int32_t SoundScriptSystem::AllocateVoiceSlot() {
  for (int32_t i = 0; i < kSoundScriptVoices; ++i)
    if (m_voiceTable[i] == -1) return i;
  return -1;
}

void SoundScriptSystem::PauseAll(uint8_t pause) {
  for (SoundScriptPlayer& p : m_players)
    if (p.m_inUse) p.Pause(pause);
}

void SoundScriptSystem::ResetAll() {
  for (SoundBankSlot& slot : m_slots) {
    const int32_t index = GetSlotIndex(&slot);
    for (SoundScriptPlayer& p : m_players)
      if (p.m_inUse && p.m_bankSlot == index) p.m_inUse = 0;
    slot.m_inUse = 1;  // so the release runs whatever state it was left in
    // Must precede the assignment below, which overwrites the owned image pointer without freeing
    // it.
    slot.Release();
    slot = SoundBankSlot{};
  }
  for (SoundScriptPlayer& p : m_players) {
    const uint32_t use = p.m_use;  // a sound item may still hold an older use
    p = SoundScriptPlayer{};
    p.m_use = use;
  }
  std::fill(std::begin(m_voiceTable), std::end(m_voiceTable), -1);
  std::fill(std::begin(m_globalRegisters), std::end(m_globalRegisters), int8_t{0});
}

uint64_t SoundScriptSystem::HashState(uint64_t h) const {
  auto mix = [&h](uint64_t v) {
    // Takes the value byte by byte from the low end, so the result does not depend on the
    // machine's byte order.
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  for (int8_t r : m_globalRegisters) mix(static_cast<uint8_t>(r));
  for (int32_t v : m_voiceTable) mix(static_cast<uint32_t>(v));
  for (const SoundBankSlot& s : m_slots) {
    mix(s.m_inUse);
    mix(static_cast<uint32_t>(s.m_state));
    mix(static_cast<uint32_t>(s.m_soundCount));
  }
  for (const SoundScriptPlayer& p : m_players) {
    mix(p.m_inUse);
    // A free player adds only its flag, so fields left over from its last sound do not change the
    // hash.
    if (!p.m_inUse) continue;
    mix(static_cast<uint32_t>(p.m_state));
    mix(static_cast<uint32_t>(p.m_current));
    mix(static_cast<uint16_t>(p.m_soundIndex));
    mix(static_cast<uint32_t>(p.m_deadline));
  }
  return h;
}

void ResetSoundScriptState() { SoundScriptSystem::Get().ResetAll(); }
uint64_t HashSoundScriptState(uint64_t h) { return SoundScriptSystem::Get().HashState(h); }

/*
 * Runs the ambient sounds around the listener: positioned emitters, unpositioned sounds tied to
 * triggers, and one stream chosen among competing points. Each queue update first advances what is
 * already running, then, unless stopped, scans the trigger table, the script slots and the area's
 * point list and starts what passes its tests. The scans repeat every update, so the start methods
 * drop duplicates. Stream points are only proposed here; StreamEmitter::Update turns the winner
 * into a request to the second stream player and empties the choice for the next round.
 */
#include "audio/emitter_queue.h"

#include <cmath>
#include <string>

#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/sound_conditions.h"
#include "audio/streams/sound_stream.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"
#include "world/region/point_lists.h"

namespace {

constexpr const char* kTriggerEmitterFile = "audio\\config\\trigemit.txt";
constexpr int32_t kEmitterCategory = 6;
constexpr int32_t kEmitterVolumeCategory = 3;
constexpr float kSamePosition = 0.0001f;
// A squared distance: SetNearestPointEnabled reaches about 1.41 units from the entity.
constexpr float kNearPointSquared = 2.0f;
constexpr uint16_t kNoBank = 0xFFFF;

EmitterQueue g_queue;

float CurveRange(int32_t curve) { return static_cast<float>(VolumeTable::GetCutOff(curve)); }

// A sound reaches as far as its volume curve's cut-off; a listener exactly at the cut-off is out
// of range.
bool InRange(const CVector& at, int32_t curve) {
  return (at - cSNDAudioManager::GetListenerPosition()).Magnitude() < CurveRange(curve);
}

bool WeatherPasses(uint8_t mask) { return mask == 0 || MatchesWeather(mask); }

const char* CurrentAreaName() { return svc::Shell().AreaName(cSNDBankManager::GameAreaCode()); }

// The point list is looked up by name, "SP_" plus the area's name. Callers must accept null, which
// an area without a name gives.
PointList* CurrentSoundPoints() {
  const char* area = CurrentAreaName();
  if (!area) return nullptr;
  const std::string name = std::string("SP_") + area;
  return GetPointListByName(name.c_str());
}

bool PointDisabled(const Point& p) { return (p.flags & Point::kFlagReset) != 0; }

// The points keep signed values in unsigned bytes: 0xFF reads as -1.
int8_t SignedByte(uint8_t b) { return static_cast<int8_t>(b); }

}  // namespace

EmitterQueue& Emitters() { return g_queue; }

// Decides whether a point tied to a mission passes now. For mission 5, an unflagged point passes
// only while 5 is current, a "bang" point only while it isn't, and a "dash" point at both times
// but quieter during 5. With both flags set, the bang wins. `quieter` is only ever set to true, so
// the caller must clear it first; it may be null.
bool EmitterMissionPasses(int32_t mission, uint8_t flags, bool* quieter) {
  if (mission == kAnyMission) return true;
  if (mission == kNoMissionActive) return !svc::Story().AnyMissionActive();
  // Must come after the two special values above, since every other negative number is refused
  // here.
  if (mission == kNeverMission || mission < 0) return false;
  if (svc::Story().CurrentMission() == mission) {
    if (flags & Point::kFlagMissionBang) return false;
    if ((flags & Point::kFlagMissionDash) && quieter) *quieter = true;
    return true;
  }
  return (flags & (Point::kFlagMissionBang | Point::kFlagMissionDash)) != 0;
}

// Refreshes a playing emitter from its distance. The stop test uses the curve's volume before
// category and occlusion are applied, so a muted category or a full occlusion silences the item
// without ending it. Once the item is gone, Emitter::Update finds the handle empty and frees the
// emitter.
void EmitterSoundCallback(float distance, float change, CEntity*, SFXItem* item) {
  if (!item) return;
  const int32_t value = VolumeTable::GetVolume(distance, item->GetCurve());
  if (value <= 0) {
    item->Stop();
    return;
  }
  const float volume = ApplyCategoryVolume(static_cast<float>(value), kEmitterVolumeCategory) *
                       item->GetOcclusionFactor();
  item->PanCues(static_cast<int32_t>(volume), item->StepPan());
  const float pitch = DopplerSemitones(change, cSNDAudioManager::GetFrameSeconds());
  item->SetCuesPitch(pitch);
}

// ---- emitters ----

bool Emitter::HasPosition() const {
  // The position doubles as the mark of use: an emitter counts as unplaced only when all three
  // coordinates hold the special value that Stop writes.
  return !(position.x == kNoEmitterPosition && position.y == kNoEmitterPosition &&
           position.z == kNoEmitterPosition);
}

void Emitter::Start(const Setup& s) {
  position = s.position;
  soundId = s.soundId;
  bank = static_cast<int16_t>(s.bank);
  curve = s.curve;
  startHour = s.startHour;
  endHour = s.endHour;
  weatherMask = s.weatherMask;
  occlusion = s.occlusion;
  id = s.id;
  mission = s.mission;
  distance = 1000.0f;
  // Without a bank of its own the emitter skips the loading state and can play at its first
  // update.
  state = bank >= 0 ? kWaitingForBank : kToStart;
}

// Makes at most one state change a call. An emitter with a bank asks for the load in one update
// and plays in a later one, once the bank is in, so it needs two updates at the least.
void Emitter::Update(const EmitterQueue& queue) {
  switch (state) {
    case kWaitingForBank:
      // The load is put off, not dropped: the state stays as it is and the test is made again at
      // the next update.
      if (svc::Peds().PlayerInVehicleAboveLevel()) return;
      BankManager().LoadManualBank(bank, true, true);
      state = kToStart;
      return;
    case kToStart: {
      if (bank >= 0 && !BankManager().IsBankLoaded(bank)) return;
      SFXItem* item = cSNDAudioManager::PlaySFX(
          soundId, &position, curve, &position, 0, 125, 126, 127, EmitterSoundCallback,
          svc::Peds().PlayerPedEntity(), kEmitterCategory, true, 1.0f);
      SFXItemHandle::Set(&sound, item);
      if (item) item->SetOcclusionTest(occlusion != 0);
      // Entered even when PlaySFX gave no item. The next update then finds the handle empty and
      // calls Stop, which gives back the bank and the slot.
      state = kPlaying;
      return;
    }
    case kPlaying: {
      // A sound that ended by itself frees its emitter here; the queue's scans may start it afresh
      // if its conditions still hold.
      if (!sound.Get()) {
        Stop();
        return;
      }
      if (!InRange(position, curve) || queue.Stopped()) {
        Stop();
        return;
      }
      if (!HoursPass(startHour, endHour)) return;
      if (!WeatherPasses(weatherMask)) {
        Stop();
        return;
      }
      if (mission >= 0 && svc::Story().CurrentMission() != mission) Stop();
      return;
    }
    default:
      return;
  }
}

void Emitter::Stop() {
  // Read before the state is overwritten below: an emitter still waiting has not asked for its
  // bank yet, so unloading it would answer a load that was never made.
  const bool waiting = state == kWaitingForBank;
  position = CVector(kNoEmitterPosition, kNoEmitterPosition, kNoEmitterPosition);
  distance = 1000.0f;
  // The item is stopped before its bank is unloaded further down; keep that order, as the item
  // plays from the bank.
  if (SFXItem* item = sound.Get()) item->Stop();
  sound.Clear();
  slot = -1;
  weatherMask = 0;
  mission = kAnyMission;
  if (bank >= 0 && !waiting) BankManager().UnloadManualBank(bank, true, true);
  bank = -1;
  state = kFree;
}

// ---- trigger sounds ----

void TriggerSound::Start(uint32_t key, int32_t id, uint8_t mask, int32_t at) {
  SFXItem* item = cSNDAudioManager::PlaySFX(id, nullptr, 1, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                                            kEmitterCategory, true, 1.0f);
  SFXItemHandle::Set(&sound, item);
  triggerKey = key;
  soundId = id;
  weatherMask = mask;
  slot = at;
}

// Ends the sound but leaves the key set; the queue's next update sees the empty handle and calls
// Free, which reopens the slot.
void TriggerSound::Update(const EmitterQueue& queue) {
  if (queue.Stopped() || !SoundTriggerHolds(triggerKey, cSNDAudioManager::GetListenerPosition()) ||
      !WeatherPasses(weatherMask)) {
    if (SFXItem* item = sound.Get()) item->Stop();
    sound.Clear();
  }
}

void TriggerSound::Free() {
  if (SFXItem* item = sound.Get()) item->Stop();
  sound.Clear();
  // A zero key is what FindFreeTriggerSound takes as a free slot.
  triggerKey = 0;
  soundId = 0;
  weatherMask = 0;
  distance = 1000.0f;
  slot = -1;
}

// ---- stream points ----

bool StreamEmitter::MayReplace(bool mission) const {
  // A mission choice yields only to another mission point; an empty or plain one yields to any.
  // Callers also require a smaller distance, so with squared distances a mission point at 400
  // doesn't displace a plain one at 100, nor a plain one at 50 a mission point at 100.
  return mission || !(m_chosen.flags & StreamPointRecord::kValid) ||
         !(m_chosen.flags & StreamPointRecord::kMission);
}

void StreamEmitter::Propose(uint32_t key, float squared, const CVector& position, float volume,
                            int32_t curve, bool mission, uint16_t fadeIn, uint16_t fadeOut,
                            bool loop) {
  if (!(squared < m_best) || !MayReplace(mission)) return;
  m_chosen.key = key;
  m_chosen.position = position;
  m_chosen.volume = volume;
  m_chosen.curve = curve;
  m_chosen.fadeIn = fadeIn;
  m_chosen.fadeOut = fadeOut;
  m_chosen.flags = StreamPointRecord::kValid | (mission ? StreamPointRecord::kMission : 0) |
                   (loop ? StreamPointRecord::kLoop : 0);
  m_best = squared;
}

// Takes the record whole, so flags that Propose has no parameter for, such as kPreload, survive.
void StreamEmitter::ProposeRecord(const StreamPointRecord& r, float squared) {
  if (!(squared < m_best) || !MayReplace((r.flags & StreamPointRecord::kMission) != 0)) return;
  m_chosen = r;
  m_chosen.flags |= StreamPointRecord::kValid;
  m_best = squared;
}

// Takes the first free entry and returns false when there is none. Keys aren't compared: the same
// key added twice fills two entries, and RemoveExtraPoint clears both.
bool StreamEmitter::AddExtraPoint(const StreamPointRecord& r) {
  for (StreamPointRecord& e : m_extra)
    if (!(e.flags & StreamPointRecord::kValid)) {
      e = r;
      e.flags |= StreamPointRecord::kValid;
      return true;
    }
  return false;
}

void StreamEmitter::RemoveExtraPoint(uint32_t key) {
  for (StreamPointRecord& e : m_extra)
    if ((e.flags & StreamPointRecord::kValid) && e.key == key) e = StreamPointRecord{};
}

void StreamEmitter::Reset() {
  m_best = kNoneSquared;
  m_chosen = StreamPointRecord{};
  m_playing = StreamPointRecord{};
  for (StreamPointRecord& e : m_extra) e = StreamPointRecord{};
  for (uint32_t& k : m_refused) k = 0;
  m_refusedNext = 0;
}

// Looks in the playlists first, so a key refused earlier plays as soon as a playlist holds it. The
// refused keys only keep the log line from repeating every update; they form a ring, so a key
// pushed out by newer ones can be logged again.
bool StreamEmitter::Playable(uint32_t key) {
  PlaylistHit hit;
  if (cSNDStreamManager::Get().Playlists().FindByKey(key, &hit)) return true;
  for (uint32_t k : m_refused)
    if (k == key) return false;
  m_refused[m_refusedNext] = key;
  m_refusedNext = (m_refusedNext + 1) % kRefusedKeys;
  plat::Log("audio: no playlist holds stream %08x; its stream point stays silent", key);
  return false;
}

// Acts on the best proposal since the last call. Each way out clears the choice and its distance,
// so a point must be proposed again before every call to keep its stream going; with no proposal
// the playing stream fades.
void StreamEmitter::Update() {
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  for (const StreamPointRecord& e : m_extra) {
    if (!(e.flags & StreamPointRecord::kValid)) continue;
    const float squared = (e.position - listener).MagnitudeSqr();
    if (squared < m_best && MayReplace((e.flags & StreamPointRecord::kMission) != 0)) {
      m_chosen = e;
      m_best = squared;
    }
  }
  cSNDStreamPlayer& player = cSNDAudioManager::SecondPlayer();
  // While the emitters are stopped (a cutscene) no stream point starts and the playing one fades.
  if (!Emitters().Stopped() && player.GetPriority() <= kStreamPriorityEmitter &&
      (m_chosen.flags & StreamPointRecord::kValid)) {
    // The same stream is already playing at emitter priority: only its source is moved, since a
    // new request would be made for a stream already under way. If the player has dropped to a
    // lower priority, the branches below request it again.
    if ((m_playing.flags & StreamPointRecord::kValid) && m_playing.key == m_chosen.key &&
        player.GetPriority() == kStreamPriorityEmitter) {
      cSNDStreamPlayer::SetEmitterSource(m_chosen.position, m_chosen.curve);
      if (cSNDStream* slot = cSNDStreamManager::Get().GetSlot(player.GetSlot()))
        slot->SetPosition(m_chosen.position, m_chosen.curve);
    } else if (!Playable(m_chosen.key)) {
      m_chosen.flags &= static_cast<uint8_t>(~StreamPointRecord::kValid);
      m_best = kNoneSquared;
      return;
    } else if (!svc::Peds().PlayerInVehicleAboveLevel()) {
      cSNDStreamPlayer::SetEmitterSource(m_chosen.position, m_chosen.curve);
      const uint32_t locator = cSNDStreamManager::Get().Playlists().GetLocator(m_chosen.key);
      const uint8_t loop = (m_chosen.flags & StreamPointRecord::kLoop) ? 1 : 0;
      if (m_chosen.flags & StreamPointRecord::kPreload)
        player.RequestPreload(m_chosen.key, locator, m_chosen.volume, loop, kStreamPriorityEmitter,
                              m_chosen.fadeIn, m_chosen.fadeOut);
      else
        player.RequestPlay(m_chosen.key, locator, m_chosen.volume, loop, kStreamPriorityEmitter,
                           m_chosen.fadeIn, m_chosen.fadeOut);
    }
    m_playing = m_chosen;
    m_chosen.flags &= static_cast<uint8_t>(~StreamPointRecord::kValid);
    m_best = kNoneSquared;
    return;
  }
  if (m_playing.flags & StreamPointRecord::kValid) {
    // Fades only a stream that still has emitter priority, so one that has taken over the player
    // since is left alone.
    if (player.GetPriority() == kStreamPriorityEmitter)
      player.FadeOutStream(kStreamPriorityEmitter, m_playing.fadeOut);
    m_playing.flags &= static_cast<uint8_t>(~StreamPointRecord::kValid);
  }
  m_chosen.flags &= static_cast<uint8_t>(~StreamPointRecord::kValid);
  m_best = kNoneSquared;
}

// ---- the queue ----

void EmitterQueue::Construct() {
  for (int i = 0; i < kEmitterCount; ++i) {
    m_emitters[i].Stop();
  }
  for (TriggerSound& t : m_triggerSounds) t.Free();
  for (ScriptEmitterSlot& s : m_scriptSlots) s = ScriptEmitterSlot{};
  m_freeEmitter = m_freeTriggerSound = -1;
  m_stopped = false;
  m_heldStopped = false;
  m_streams.Reset();
  m_soundingLastUpdate = 0;
}

void EmitterQueue::LoadTriggerEmitters() {
  const std::string text = LoadConfigText(kTriggerEmitterFile);
  ReadTriggerEmitters(text.data(), static_cast<uint32_t>(text.size()));
}

// Reads lines of trigger name, area, sound and optional weather letters, and returns the number of
// entries kept. A bad line is reported and skipped while the rest are still read. The count starts
// from zero, so a second read replaces the first.
int32_t EmitterQueue::ReadTriggerEmitters(const char* text, uint32_t size) {
  m_triggerEmitterCount = 0;
  ConfigReport report("trigemit.txt");
  for (const ConfigLine& l : SplitConfigText(text, size, 8, report)) {
    if (l.fields.size() < 3) {
      report.Refuse(l.number, "a field is missing");
      continue;
    }
    if (l.fields[0].empty() || l.fields[0].size() > kConfigNameMax ||
        l.fields[1].size() > kConfigNameMax || l.fields[2].size() > kConfigNameMax) {
      report.Refuse(l.number, "a name is empty or longer than 63 characters");
      continue;
    }
    const int32_t area = FindSoundArea(l.fields[1].c_str(), true);
    if (area < 0) {
      report.Refuse(l.number, "unknown area \"" + l.fields[1] + "\"");
      continue;
    }
    // Tested after the other checks, so refused lines use up no entry.
    if (m_triggerEmitterCount >= kTriggerEmitterEntries) {
      report.Refuse(l.number, "past the 130 entries");
      continue;
    }
    TriggerEmitterEntry& e = m_triggerEmitters[m_triggerEmitterCount++];
    e.triggerKey = ComputeNameHash(l.fields[0].c_str());
    e.area = area;
    e.soundId = cSNDAudioManager::GetSoundId(l.fields[2].c_str());
    e.weatherMask = ParseWeatherLetters(l.fields.size() > 3 ? l.fields[3].c_str() : "");
    cSNDAudioManager::RegisterTrigger(e.triggerKey);
  }
  report.Log();
  return m_triggerEmitterCount;
}

int32_t EmitterQueue::FindFreeEmitter() {
  if (m_freeEmitter >= 0 && m_emitters[m_freeEmitter].state == Emitter::kFree &&
      !m_emitters[m_freeEmitter].HasPosition())
    return m_freeEmitter;
  for (int32_t i = 0; i < kEmitterCount; ++i)
    if (m_emitters[i].state == Emitter::kFree && !m_emitters[i].HasPosition()) return i;
  return -1;
}

int32_t EmitterQueue::FindFreeTriggerSound() {
  for (int32_t i = 0; i < kTriggerSoundCount; ++i)
    if (m_triggerSounds[i].triggerKey == 0) return i;
  return -1;
}

// Two emitters never start at exactly the same position, whatever their sounds. Exact comparison
// is enough for the scans, which pass the same stored coordinates each time. With no free emitter
// the request is dropped, and the next scan makes it again.
void EmitterQueue::StartEmitter(const Emitter::Setup& s) {
  for (const Emitter& e : m_emitters)
    if (e.HasPosition() && e.position.x == s.position.x && e.position.y == s.position.y &&
        e.position.z == s.position.z)
      return;
  const int32_t i = FindFreeEmitter();
  if (i < 0) return;
  m_emitters[i].Start(s);
  m_emitters[i].slot = i;
  m_freeEmitter = -1;
}

void EmitterQueue::StopEmitterById(int32_t id) {
  for (Emitter& e : m_emitters)
    if (e.HasPosition() && e.id == id) e.Stop();
}

// A duplicate is the same key with the same sound, so one trigger can hold several different
// sounds at once.
void EmitterQueue::StartTriggerSound(uint32_t key, int32_t soundId, uint8_t mask) {
  for (const TriggerSound& t : m_triggerSounds)
    if (t.triggerKey == key && t.soundId == soundId) return;
  const int32_t i = FindFreeTriggerSound();
  if (i < 0) return;
  m_triggerSounds[i].Start(key, soundId, mask, i);
}

// Running sounds go first, so a slot they free can be filled by the scans in the same update.
// While the queue is stopped the scans are skipped, and playing sounds end themselves when they
// see Stopped().
void EmitterQueue::Update() {
  for (Emitter& e : m_emitters)
    if (e.HasPosition()) e.Update(*this);
  for (TriggerSound& t : m_triggerSounds) {
    if (t.triggerKey == 0) continue;
    if (!t.sound.Get())
      t.Free();
    else
      t.Update(*this);
  }
  if (!m_stopped) {
    UpdateTriggerEmitters();
    UpdateScriptEmitters();
    UpdateSoundPoints();
  }
  m_soundingLastUpdate = Sounding();
}

void EmitterQueue::UpdateTriggerEmitters() {
  const int32_t area = cSNDBankManager::GameAreaCode();
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  for (int32_t i = 0; i < m_triggerEmitterCount; ++i) {
    const TriggerEmitterEntry& e = m_triggerEmitters[i];
    if (e.area != area || !WeatherPasses(e.weatherMask)) continue;
    if (!SoundTriggerHolds(e.triggerKey, listener)) continue;
    StartTriggerSound(e.triggerKey, e.soundId, e.weatherMask);
  }
}

void EmitterQueue::UpdateScriptEmitters() {
  for (int32_t i = 0; i < kScriptEmitterSlots; ++i) {
    const ScriptEmitterSlot& s = m_scriptSlots[i];
    if (s.soundId == 0 || !InRange(s.position, s.curve)) continue;
    Emitter::Setup setup;
    // The complement gives each slot its own negative id: slot 0 is -1, slot 3 is -4.
    // StopScriptEmitter computes the same id to find the emitter, so the two must agree.
    setup.id = ~i;
    setup.position = s.position;
    setup.soundId = s.soundId;
    setup.curve = s.curve;
    setup.startHour = 0;
    setup.endHour = 23;
    setup.occlusion = s.occlusion != 0;
    StartEmitter(setup);
  }
}

void EmitterQueue::UpdateSoundPoints() {
  PointList* list = CurrentSoundPoints();
  if (!list) return;
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  // Read once before the scan: while the second player has a stream above emitter priority, stream
  // points aren't considered, but the others still start.
  const bool streamsUsable =
      cSNDAudioManager::SecondPlayer().GetPriority() <= kStreamPriorityEmitter;
  const Point* candidate = nullptr;
  float candidateSquared = 0.0f;
  bool quieter = false;
  for (Point* p = list->GetFirstPoint(); p; p = list->GetNextPoint()) {
    if (PointDisabled(*p)) continue;
    const int32_t curve = SignedByte(p->soundKind);
    const float squared = (p->position - listener).MagnitudeSqr();
    if (!(std::sqrt(squared) < CurveRange(curve))) continue;
    if (!HoursPass(p->startHour, p->endHour) || !WeatherPasses(p->weatherMask)) continue;
    bool pointQuieter = false;
    if (!EmitterMissionPasses(p->mission, p->flags, &pointQuieter)) continue;
    if (pointQuieter) quieter = true;
    if (!(p->flags & Point::kFlagStream)) {
      // A sound point packs two numbers: 0x00120034 means table index 52 in bank 18, and 0xFFFF in
      // the upper half means no bank. For a stream point the same word, unsplit, is the stream's
      // key.
      const uint16_t index = static_cast<uint16_t>(p->sound & 0xFFFF);
      const uint16_t bank = static_cast<uint16_t>(p->sound >> 16);
      const int32_t soundId = cSNDAudioManager::GetSoundIdFromTable(index);
      if (soundId == 0) continue;
      Emitter::Setup setup;
      setup.id = static_cast<int32_t>(p->labelKey);
      setup.position = p->position;
      setup.soundId = soundId;
      setup.bank = bank == kNoBank ? -1 : bank;
      setup.curve = curve;
      setup.startHour = p->startHour;
      setup.endHour = p->endHour;
      setup.weatherMask = p->weatherMask;
      setup.occlusion = (p->flags & Point::kFlagOcclusion) != 0;
      setup.mission = p->mission;
      StartEmitter(setup);
      continue;
    }
    if (!streamsUsable) continue;
    const bool mission = p->mission >= 0;
    const bool candidateMission = candidate && candidate->mission >= 0;
    // A mission point beats a plain one at any distance; between equals the nearer wins. With
    // squared distances, a mission point at 400 replaces a plain one at 100, and a plain one at 50
    // then can't take it back.
    if (!candidate || (mission && !candidateMission) ||
        (mission == candidateMission && squared < candidateSquared)) {
      candidate = p;
      candidateSquared = squared;
    }
  }
  if (!candidate) return;
  // The volume is stored in percent: 80 becomes 0.8.
  float volume = static_cast<float>(SignedByte(candidate->volume)) * 0.01f;
  if (quieter) volume *= 0.3f;
  m_streams.Propose(candidate->sound, candidateSquared, candidate->position, volume,
                    SignedByte(candidate->soundKind), candidate->mission >= 0,
                    static_cast<uint16_t>(candidate->fadeIn * 128),
                    static_cast<uint16_t>(candidate->fadeOut * 128), true);
}

// Silences everything but keeps the script slots and the trigger table, so unless the queue is
// stopped the next Update starts again whatever still passes.
void EmitterQueue::StopAll() {
  for (Emitter& e : m_emitters)
    if (e.HasPosition() || e.state != Emitter::kFree) e.Stop();
  for (TriggerSound& t : m_triggerSounds) t.Free();
}

void EmitterQueue::Destroy() {
  StopAll();
  for (ScriptEmitterSlot& s : m_scriptSlots) s = ScriptEmitterSlot{};
  m_triggerEmitterCount = 0;
  m_streams.Reset();
  m_stopped = false;
}

// Only records the request; the sound begins when a scan finds the listener in range. Sound id 0
// marks a free slot and is therefore refused. Returns false when all slots are taken.
bool EmitterQueue::StartScriptEmitter(const CVector& at, int32_t soundId, int32_t curve,
                                      bool occlusion) {
  if (soundId == 0) return false;
  for (ScriptEmitterSlot& s : m_scriptSlots) {
    if (s.soundId != 0) continue;
    s.position = at;
    s.soundId = soundId;
    s.curve = static_cast<uint8_t>(curve);
    s.occlusion = occlusion;
    s.startHour = 0;
    s.endHour = 23;
    s.id = -1;
    return true;
  }
  return false;
}

// Clears every slot with this sound whose coordinates each differ by less than kSamePosition.
// Clearing the slot matters as much as stopping the emitter: the next scan would start it again.
void EmitterQueue::StopScriptEmitter(const CVector& at, int32_t soundId) {
  for (int32_t i = 0; i < kScriptEmitterSlots; ++i) {
    ScriptEmitterSlot& s = m_scriptSlots[i];
    if (s.soundId == 0 || s.soundId != soundId) continue;
    if (std::fabs(s.position.x - at.x) >= kSamePosition ||
        std::fabs(s.position.y - at.y) >= kSamePosition ||
        std::fabs(s.position.z - at.z) >= kSamePosition)
      continue;
    StopEmitterById(~i);
    s = ScriptEmitterSlot{};
  }
}

// Changes only the first point with this label. The flag is written into the point itself, which
// keeps the next scan from restarting the emitter just stopped.
void EmitterQueue::EnableNamedEmitters(int32_t id, bool enable) {
  PointList* list = CurrentSoundPoints();
  if (!list) return;
  for (Point* p = list->GetFirstPoint(); p; p = list->GetNextPoint()) {
    if (static_cast<int32_t>(p->labelKey) != id) continue;
    if (enable) {
      p->flags &= static_cast<uint8_t>(~Point::kFlagReset);
    } else {
      StopEmitterById(id);
      p->flags |= Point::kFlagReset;
    }
    return;
  }
}

void EmitterQueue::SetNearestPointEnabled(const CEntity* entity, bool enable) {
  if (!entity) return;
  PointList* list = CurrentSoundPoints();
  if (!list) return;
  const CVector at = entity->GetPosition();
  Point* nearest = nullptr;
  float best = kNearPointSquared;
  // Disabled points aren't skipped here, as they are in UpdateSoundPoints; otherwise a disabled
  // point could never be found to be enabled again.
  for (Point* p = list->GetFirstPoint(); p; p = list->GetNextPoint()) {
    const float squared = (p->position - at).MagnitudeSqr();
    if (!(squared < best)) continue;
    if (!HoursPass(p->startHour, p->endHour) || !WeatherPasses(p->weatherMask)) continue;
    if (!EmitterMissionPasses(p->mission, p->flags, nullptr)) continue;
    nearest = p;
    best = squared;
  }
  if (!nearest) return;
  if (enable)
    nearest->flags &= static_cast<uint8_t>(~Point::kFlagReset);
  else
    nearest->flags |= Point::kFlagReset;
}

// Counts only what has a live item; emitters still waiting for a bank are left out.
int32_t EmitterQueue::Sounding() const {
  int32_t n = 0;
  for (const Emitter& e : m_emitters)
    if (e.state == Emitter::kPlaying && e.sound.Get()) ++n;
  for (const TriggerSound& t : m_triggerSounds)
    if (t.triggerKey != 0 && t.sound.Get()) ++n;
  return n;
}

uint64_t EmitterQueue::Hash(uint64_t h) const {
  // The multiplication after each xor makes the order count, so swapping two slots' contents
  // changes the result.
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const Emitter& e : m_emitters) {
    mix(static_cast<uint64_t>(e.state));
    // Going through 32 bits first keeps a negative number from filling the upper half: -1 is mixed
    // in as 0xFFFFFFFF.
    mix(static_cast<uint64_t>(static_cast<uint32_t>(e.soundId)));
    mix(static_cast<uint64_t>(static_cast<uint32_t>(e.id)));
  }
  for (const TriggerSound& t : m_triggerSounds)
    mix(uint64_t{t.triggerKey} << 32 | static_cast<uint32_t>(t.soundId));
  for (const ScriptEmitterSlot& s : m_scriptSlots) mix(static_cast<uint32_t>(s.soundId));
  mix(static_cast<uint64_t>(m_triggerEmitterCount));
  mix(m_streams.Playing().key);
  return h;
}

/*
 * Turns the game's calls on the audio service into calls on the audio manager, the bank manager,
 * the streams, the speech manager, the loops and the emitters. Most methods only translate: a name
 * becomes a sound id, a ped its entity, a missing object a neutral answer, and the manager behind
 * does the work. Little is kept between calls: the loop handles, by slot, and a table of speech
 * callbacks that RequestTrackSpeech fills and TrackSpeechCallback reads when a line completes. Two
 * steps depend on order: an area change compares areas before the banks move, and a speech request
 * reads the submission counter before it asks.
 */
#include "audio/audio_provider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/audio_manager.h"
#include "audio/bike_sounds.h"
#include "audio/car_sounds.h"
#include "audio/streams/interactive_music.h"
#include "audio/emitter_queue.h"
#include "audio/positional_loops.h"
#include "audio/rat_sounds.h"
#include "audio/skateboard_sounds.h"
#include "audio/speech/speech_event_names.h"
#include "audio/speech/speech_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/bank_manager.h"
#include "audio/streams/sound_stream.h"
#include "audio/volume_rules.h"
#include "services/ped_service.h"
#include "services/track_speech_request.h"
#include "world/entities/entity.h"
#include "world/entities/object_data.h"

// The world's placement files ask: a point's sound is its place in the manager's table.
void AudioProvider::StartMissionBanks(int32_t mission) { BankManager().OnMissionStart(mission); }
void AudioProvider::EndMissionBanks(int32_t mission) { BankManager().OnMissionEnd(mission); }

bool AudioProvider::LoadedBankSound(const char* name, uint32_t& sound) {
  const int32_t index = cSNDAudioManager::AddSoundIdToTable(cSNDAudioManager::GetSoundId(name));
  // Tested before the cast, since -1 would turn into 4294967295 and pass for a real index. On
  // failure the caller's value stays as it was.
  if (index < 0) return false;
  sound = static_cast<uint32_t>(index);
  return true;
}

// The leading :: picks the free function. Without it the name would resolve to this method, which
// would call itself without end.
void AudioProvider::PlayObjectSound(uint32_t sound, const CVector& at, uint8_t sizeClass) {
  ::PlayObjectSound(sound, at, sizeClass);
}
// True says only that the request was passed on, whatever came of it; IsObjectBankLoaded answers
// whether the bank is in.
bool AudioProvider::LoadObjectBank(uint16_t bank) {
  BankManager().LoadManualBank(bank, true, true);
  return true;
}
void AudioProvider::UnloadObjectBank(uint16_t bank) {
  BankManager().UnloadManualBank(bank, true, true);
}
bool AudioProvider::IsObjectBankLoaded(uint16_t bank) { return BankManager().IsBankLoaded(bank); }
// The number returned is the handle that StopObjectSound and IsObjectSoundPlaying expect, so the
// object has to keep it for as long as it wants to control the loop.
int32_t AudioProvider::PlayObjectLoop(uint32_t sound, const CVector& at, uint8_t sizeClass,
                                      int32_t cutOff) {
  return StartObjectLoop(sound, at, sizeClass, cutOff);
}
void AudioProvider::StopObjectSound(int32_t handle) { StopObjectLoop(handle); }
void AudioProvider::AttachObjectEmitter(CEntity* object) {
  Emitters().SetNearestPointEnabled(object, true);
}
void AudioProvider::DetachObjectEmitter(CEntity* object) {
  Emitters().SetNearestPointEnabled(object, false);
}
bool AudioProvider::IsObjectSoundPlaying(int32_t handle) { return IsObjectLoopPlaying(handle); }
// The size class serves as the curve number in the volume table, and the curve's cut-off is the
// distance returned.
float AudioProvider::SizeClassMaxDistance(uint8_t sizeClass) {
  return static_cast<float>(VolumeTable::GetCutOff(sizeClass));
}
void AudioProvider::UpdateObjectStream(uint32_t nameHash, float distanceSquared, const CVector& at,
                                       float volume, uint8_t sizeClass) {
  // The negated >= also turns away NaN, for which every comparison is false; a plain test for less
  // than zero would let it through. A hash of 0 means the object has no stream.
  if (nameHash == 0 || !(distanceSquared >= 0.0f)) return;
  // The volume is held to 0 to 1 before the offer, so 1.5 is proposed as 1.0.
  Emitters().Streams().Propose(nameHash, distanceSquared, at, std::clamp(volume, 0.0f, 1.0f),
                               sizeClass, false, 200, 2000, true);
}

void AudioProvider::PlayPropHitSound(CPropAnim* prop, const CVector& at) {
  PlayPropRecordSound(prop, true, at);
}
void AudioProvider::PlayPropBreakSound(CPropAnim* prop, const CVector& at) {
  PlayPropRecordSound(prop, false, at);
}
void AudioProvider::PlaySoundAt(const char* name, const CVector& at) { PlayNamedSound(name, at); }
// A record without a sound holds 0: none.
void AudioProvider::PlayHitSound(int32_t sound, const CVector& at) {
  // Zero is the empty value only here; the entity and point loops below use -1 for no sound.
  if (sound != 0) cSNDAudioManager::PlaySFXAt(sound, nullptr, at, 0);
}
// A null ped, a ped without an entity or a null name plays nothing. The voice sounds from where
// the entity stands at the time of the call.
void AudioProvider::PlayHitVoice(const char* name, const CPed* at) {
  CEntity* e = at ? svc::Peds().PedEntity(const_cast<CPed*>(at)) : nullptr;
  if (e && name) PlayNamedSound(name, e->GetPosition());
}
void AudioProvider::RatDied(CEntity* rat) { RatSounds::Get().OnRatDeath(rat); }
void AudioProvider::OnSkateFrame(CEntity* ped) { SkateboardSounds::Get().OnSkateFrame(ped); }
void AudioProvider::PlayVehicleCollisionSound(CEntity* vehicle, CEntity* other, float impulse,
                                              bool bump) {
  VehicleCollisionSound(vehicle, other, impulse, bump);
}
void AudioProvider::StartEntityLoop(CEntity* on, int32_t sound, int32_t curve, CEntity* owner) {
  if (!on || sound == -1) return;
  // Peds and other entities go in through different calls. StopEntityLoop makes the same split, so
  // a change to one has to be made in the other.
  if (on->IsPed())
    PositionalLoops::Get().PlayOnPed(on, sound, curve, owner);
  else
    PositionalLoops::Get().PlayOnEntity(on, sound, curve, owner);
}
void AudioProvider::StartPointLoop(const CVector* at, int32_t sound, int32_t curve,
                                   CEntity* owner) {
  if (sound == -1) return;
  // With no point given, the loop goes where the listener is now. The position is read once, so it
  // does not follow the listener afterwards.
  const CVector point = at ? *at : cSNDAudioManager::GetListenerPosition();
  // One NaN or infinite coordinate is enough to drop the request, so distances are not worked out
  // from such a point.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
  PositionalLoops::Get().PlayAtPoint(point, sound, curve, owner);
}
// A ped is passed as the second argument of Stop, anything else as the first. The prop counts only
// when the entity is null: given both a car and a prop, the car's loop is the one stopped.
void AudioProvider::StopEntityLoop(CEntity* entity, CEntity* prop, int32_t sound) {
  if (entity && entity->IsPed())
    PositionalLoops::Get().Stop(nullptr, entity, sound);
  else
    PositionalLoops::Get().Stop(entity ? entity : prop, nullptr, sound);
}
bool AudioProvider::HasOwnedLoops(CEntity* ped) {
  return PositionalLoops::Get().Requested(ped) > 0;
}
void AudioProvider::CleanupOwnedLoops(CEntity* ped) {
  PositionalLoops::Get().StopForRequester(ped);
}
void AudioProvider::PlayVehicleSkidSound(CEntity* vehicle, uint8_t surface, float) {
  PlayBikeSkid(vehicle, surface);
}

// Despite its name, the variation goes in as the curve of both plays. For a movement sound the
// surface under the entity chooses the variation.
void AudioProvider::PlayMovementSound(CEntity* entity, const char* name, int32_t variation) {
  if (!entity || !name) return;
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  if (cSNDAudioManager::IsMovementSound(id)) {
    cSNDAudioManager::PlayFootstep(entity, id, variation);
    return;
  }
  // Other sounds play half a unit above the entity's position: from (10, 20, 3) the sound comes
  // from (10, 20, 3.5). The entity itself is not passed, only the point.
  const CVector at = entity->GetPosition() + CVector(0.0f, 0.0f, 0.5f);
  cSNDAudioManager::PlaySFXAt(id, nullptr, at, variation);
}

int32_t AudioProvider::SoundId(const char* name) { return cSNDAudioManager::GetSoundId(name); }

float AudioProvider::ElapsedMs() { return static_cast<float>(cSNDAudioManager::GetElapsedTime()); }

uint16_t AudioProvider::ObjectSoundBank(const char* fileName) {
  const int32_t bank = BankManager().FindBankByFileName(fileName);
  // The return type is unsigned, so a negative "not found" has to be replaced by the object data's
  // own marker before the cast.
  return bank < 0 ? kObjectDataNone : static_cast<uint16_t>(bank);
}

bool AudioProvider::IsBankLoaded(const char* fileName) {
  const int32_t bank = BankManager().FindBankByFileName(fileName);
  // The sign is checked first, so a file name without a bank never reaches the loaded test as a
  // negative index.
  return bank >= 0 && BankManager().IsBankLoaded(bank);
}

void AudioProvider::ReleaseAudioUsers() { cSNDAudioManager::Shutdown(); }

// The sound banks and their scripts ask:
bool AudioProvider::SoundBankInfo(int32_t bankIndex, SoundBankInfoRef& out) {
  // The caller gets pointers into the bank's record, not copies: writing through flags, cachedSize
  // or cachedHandle changes the record itself. They hold only while that record exists. For an
  // unknown bank nothing is filled in.
  BankRecord* r = BankManager().Bank(bankIndex);
  if (!r) return false;
  out.name = r->name;
  out.flags = &r->flags;
  out.cachedSize = &r->fileSize;
  out.cachedHandle = &r->fileHandle;
  return true;
}

int32_t AudioProvider::SoundEffectVolumeLevel() { return cSNDAudioManager::GetVolumeLevel(4); }

// The answer is true even for an empty slot; callers tell that case by a wave bank of -1.
bool AudioProvider::LoadedBankWaveBank(int32_t slotIndex, int32_t& waveBank) {
  const SoundBankSlot* object = BankManager().LoadedSlotObject(slotIndex);
  waveBank = object ? object->m_waveBankId : -1;
  return true;
}

// Area transitions tell: the old area's sounds stop and the streams wait before the banks move
// to the new one.
void AudioProvider::AreaChanged() {
  // Taken before ChangeArea moves the banks, because afterwards the old area could no longer be
  // compared with the game's.
  const bool moved = BankManager().CurrentArea() != cSNDBankManager::GameAreaCode();
  cSNDAudioManager::StopSoundsForAreaChange();
  BankManager().ChangeArea();
  // When the area is the same, the stop and the bank change have still been asked for, but the
  // streams are neither told of a move nor resumed.
  if (!moved) return;
  cSNDStreamManager::Get().NoteAreaChange();
  // The new area's banks are in: the music paused for the move goes on.
  cSNDStreamManager::Get().ResumeAfterTransition(false);
}

// The menus ask:
void AudioProvider::PlayFrontEndSound(int32_t kind) { cSNDAudioManager::PlayFrontEndSound(kind); }
void AudioProvider::UpdateOnce() { cSNDAudioManager::Update(); }

// The menus' streams go to the music player; the number they give is the
// request's priority (6, the scripts' and menus').
void AudioProvider::PlayStream(int32_t player, const char* name, float volume, bool loop) {
  cSNDAudioManager::MusicPlayer().PlayStream(name, volume, loop ? 1 : 0, player);
}
void AudioProvider::FadeOutStream(int32_t player, int32_t ms) {
  cSNDAudioManager::MusicPlayer().FadeOutStream(player, ms);
}

// The streams ask:
float AudioProvider::StreamCategoryVolume(float volume, int32_t category) {
  return ApplyCategoryVolume(volume, category);
}

bool AudioProvider::StreamPositionLevel(const CVector& source, int32_t curve, float volume,
                                        int32_t& level, int32_t& azimuth) {
  const float distance = (source - cSNDAudioManager::GetListenerPosition()).Magnitude();
  // The table's volume is scaled by the stream's own and brought to 0 to 1, then returned in steps
  // of 1024. A table value of 512 at volume 0.5 gives 0.25 and level 256; at volume 3.0 it gives
  // 1.5, is cut to 1.0 and returns 1024.
  const float gain = std::clamp(
      static_cast<float>(VolumeTable::GetVolume(distance, curve)) * volume / 1024.0f, 0.0f, 1.0f);
  level = static_cast<int32_t>(gain * 1024.0f);
  azimuth = GetPanAngle(source);
  return true;
}

bool AudioProvider::AudioPaused() { return cSNDAudioManager::IsPaused(); }
// Lifts the minigame's pause alone; the scripts' pause and the window's are set through other
// calls.
void AudioProvider::ClearAudioPauseFlag() { cSNDAudioManager::SetMinigamePause(false); }
// The first stream of the table: the music player's slot.
bool AudioProvider::FirstStreamCanPause() {
  // The slot can be empty. These four calls then answer that the stream can't pause and isn't
  // paused, and pausing or resuming does nothing.
  const cSNDStream* s = cSNDStreamManager::Get().GetSlot(0);
  return s && s->CanPause();
}
bool AudioProvider::FirstStreamPaused() {
  const cSNDStream* s = cSNDStreamManager::Get().GetSlot(0);
  return s && s->IsHeld();
}
void AudioProvider::PauseFirstStream() {
  if (cSNDStream* s = cSNDStreamManager::Get().GetSlot(0)) s->Pause();
}
void AudioProvider::ResumeFirstStream() {
  if (cSNDStream* s = cSNDStreamManager::Get().GetSlot(0)) s->Resume();
}
int32_t AudioProvider::CurrentSoundArea() { return BankManager().CurrentArea(); }
bool AudioProvider::MusicDuringCutscenes() { return cSNDAudioManager::MusicDuringCutscenes(); }
void AudioProvider::DelayMusicDecision(int32_t ms) { InteractiveMusic::Get().DelayDecision(ms); }
bool AudioProvider::InteractiveMusicHoldsPlayer() {
  return InteractiveMusic::Get().HoldsMusicPlayer();
}

int32_t AudioProvider::SpeechEventNumber(const char* name) { return SpeechEventNumberOf(name); }
int32_t AudioProvider::CurrentSpeechChannel() { return cSNDSpeechManager::Get().CurrentChannel(); }
bool AudioProvider::SpeechChannelIdle(int32_t channel) {
  return cSNDSpeechManager::Get().ChannelIdle(channel);
}
// Null asks whether anyone speaks, which no exchange means.
bool AudioProvider::IsPedSpeaking(CEntity* speaker) {
  return speaker && cSNDSpeechManager::Get().IsPedSpeaking(speaker, -1, -1);
}

namespace {
// A track's callback is kept by its hold slot; the manager hands the slot back as its data word.
constexpr int32_t kTrackCallbackSlots = 32;
// An entry stays until a later request with the same slot replaces it, so a completion reaches the
// function registered last for its slot.
bool (*g_trackCallbacks[kTrackCallbackSlots])(int32_t, int32_t) = {};

// Unpacks the slot from the data word and calls the track's function with 1 or 0 for whether there
// is a speaker, then the slot: data 5 with a speaker calls entry 5 with (1, 5). A slot out of
// range or without a function answers true.
bool TrackSpeechCallback(CEntity* speaker, void* data) {
  const auto slot = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
  if (slot < 0 || slot >= kTrackCallbackSlots || !g_trackCallbacks[slot]) return true;
  return g_trackCallbacks[slot](speaker ? 1 : 0, slot);
}
}  // namespace

bool AudioProvider::CanSpeak(CEntity* speaker, int32_t event) {
  return cSNDSpeechManager::Get().CanRequest(speaker, event);
}

// Passes a track's line on and returns a result code. Whether the request was taken is read from
// the speech manager's submission counter: if it moved, the last result is returned, otherwise the
// checks at the end work out the reason for the refusal.
int32_t AudioProvider::RequestTrackSpeech(const TrackSpeechRequest& q) {
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  SpeechCompletion callback = nullptr;
  void* data = nullptr;
  // Without a function or a valid slot the line is still requested, only with no completion call.
  if (q.done && q.slot >= 0 && q.slot < kTrackCallbackSlots) {
    // Stored before the request is made, so that the function is in place even if the completion
    // comes during the call.
    g_trackCallbacks[q.slot] = q.done;
    callback = &TrackSpeechCallback;
    // Slot 0 becomes a null pointer here, so a null data word is a valid slot and must not be read
    // as "no callback".
    data = reinterpret_cast<void*>(static_cast<intptr_t>(q.slot));
  }
  const uint32_t before = m.Submissions();
  // A request by line names the exact line and carries a priority; the other form names only the
  // event and passes a position when the track is positional.
  if (q.byLine) {
    m.RequestScriptedLine(q.event, q.line, q.speaker, q.priority, callback, data, false, false,
                          false);
  } else {
    const CVector at(q.position[0], q.position[1], q.position[2]);
    m.RequestSpeechEvent(q.speaker, nullptr, q.event, callback, data, false, q.positional, q.kind,
                         q.positional ? &at : nullptr);
  }
  if (m.Submissions() != before) return m.LastResult();
  // The range is checked before the handler is looked up, so an event of -1 gets the out-of-range
  // code and never reaches the lookup.
  if (q.event < 0 || q.event >= kSpeechEvents) return kSpeechEventOutOfRange;
  if (!m.Handler(q.event)) return kSpeechNoHandler;
  return kSpeechCannotSpeak;  // its handler refused it
}

void AudioProvider::ReleaseSpeaker(CEntity* speaker) {
  if (speaker) cSNDSpeechManager::Get().DropCallbacks(speaker);
}
void AudioProvider::RemoveQueuedSpeech(int32_t model, int32_t kind, int32_t limit) {
  cSNDSpeechManager::Get().Library().RemoveSpeaker(model, kind, limit);
}
void AudioProvider::ClearSpeechFilter() { cSNDSpeechManager::Get().ResetFilter(); }
void AudioProvider::StopPedSpeech(CPed* ped, int32_t mode, int32_t priority) {
  if (CEntity* entity = ped ? svc::Peds().PedEntity(ped) : nullptr)
    cSNDSpeechManager::Get().StopPedSpeech(entity, mode, priority);
}

bool AudioProvider::ListenerPosition(CVector& out) {
  out = cSNDAudioManager::GetListenerPosition();
  return true;
}
bool AudioProvider::SpeechDisabled() { return cSNDAudioManager::SpeechDisabled(); }

int32_t AudioProvider::CutsceneStreamState() {
  // Slot 2 is the cutscene's. An empty slot reads as idle, so callers need no separate case for a
  // missing stream.
  const cSNDStream* slot = cSNDStreamManager::Get().GetSlot(2);
  return slot ? slot->State() : kStreamIdle;
}

bool AudioProvider::MusicPreloadReady() {
  cSNDStreamPlayer& music = cSNDAudioManager::MusicPlayer();
  // A preload counts only while the music player is held at the scripts' priority; one made at
  // another priority answers false.
  return music.GetPriority() == kStreamPriorityScript && music.IsPreloadReady();
}

// A name is hashed and then looked up, so only streams in the playlists succeed. Otherwise the
// caller's value is left alone.
bool AudioProvider::StreamHash(const char* name, uint32_t& out) {
  if (!name) return false;
  const uint32_t key = HashSoundName(name);
  if (!cSNDStreamManager::Get().Playlists().FindByKey(key, nullptr)) return false;
  out = key;
  return true;
}

void AudioProvider::KeepSoundLoop(int32_t slot, const char* name, const CVector& at, int32_t level,
                                  int32_t pitch) {
  // Slots run from 0 to 15, and each has one handle that carries its loop from one frame's request
  // to the next. Users that need separate loops need separate slots.
  if (slot < 0 || slot >= kLoopSlots || !name) return;
  cSNDAudioManager::PlayLoop3D(&loops_[slot], cSNDAudioManager::GetSoundId(name), at, 0, level,
                               pitch, false, false);
}

void AudioProvider::StopSoundLoop(int32_t slot) {
  if (slot >= 0 && slot < kLoopSlots) SFXItemHandle::Set(&loops_[slot], nullptr);
}

void AudioProvider::StartPropLoop(CEntity* prop, const char* name) {
  constexpr int32_t kPropLoopCurve = 3;
  if (!name) return;
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  if (prop)
    PositionalLoops::Get().PlayOnEntity(prop, id, kPropLoopCurve, nullptr);
  else
    PositionalLoops::Get().PlayAtPoint(CVector(), id, kPropLoopCurve, nullptr);  // unpositioned
}

void AudioProvider::StopPropLoop(CEntity* prop, const char* name) {
  // The name is turned into an id again, so it has to be the name the loop was started with. A
  // null prop leaves both targets null, which matches a loop started without one.
  if (name) PositionalLoops::Get().Stop(prop, nullptr, cSNDAudioManager::GetSoundId(name));
}

void AudioProvider::PlaySound2D(const char* name) {
  if (!name) return;
  // With no position, no entity and the flat switch on, the sound has no place in the world; the
  // scale of 1.0 leaves its volume unchanged.
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(name), nullptr, 1, nullptr, 0, 0, 0, 0,
                            nullptr, nullptr, 4, true, 1.0f);
}
